// Renders the overlays as the window shows them, at 100, 125 and 150 %: a
// banner over a toolbar strip, a dialog's content and a help bubble over a
// window. Checks a few pixels; with VELL_RENDER_DIR set it also writes the
// pictures there as PNG files, to be looked at.
#include "framework/editor/overlays/DynamicHelpOverlay.h"
#include "framework/editor/overlays/InfoBanner.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// The old file is deleted first because a FileOutputStream on an existing file writes after its
// current end, so a rerun would otherwise leave the previous bytes in front.
void writeIfAsked (const juce::Image& image, const juce::String& name)
{
    if (const char* dir = std::getenv ("VELL_RENDER_DIR"))
    {
        const auto file = juce::File (dir).getChildFile (name + ".png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

// Turns a scale into a file-name suffix: 1.0, 1.25 and 1.5 give "100", "125" and "150".
juce::String percent (float scale) { return juce::String (juce::roundToInt (scale * 100.0f)); }

// A minimal window overlay whose paint draws the framed window with its title, one shadowed line
// and one embossed heading. Offsets such as 30.5 * scale are truncated, so at 125 % the line sits
// 38 pixels below contentY.
struct SampleDialog : WindowOverlay
{
    SampleDialog() : WindowOverlay ("SAMPLE DIALOG") {}
    void paint (juce::Graphics& g) override
    {
        paintWindow (g, title);
        drawShadowedText (g, "Copy & paste the following code to share (or recall) the current plug-in state.",
                          contentX, contentY + (int) (30.5 * scale), contentWidth, juce::Colours::black);
        drawEmbossedText (g, "Embossed heading", contentX, (int) (60.5 * scale), contentWidth, (int) (20.5 * scale),
                          true, juce::Justification::centredLeft, true, juce::Colour (0xff333333), 16.0f * scale);
    }
};
} // namespace

TEST (OverlayRendering, BannerDialogAndBubbleAtThreeScales)
{
    for (const float scale : { 1.0f, 1.25f, 1.5f })
    {
        // Comparing floats exactly works because 1.25 and 1.5 are exact in binary; each height is
        // 28 times the scale.
        const int toolbar = scale == 1.25f ? 35 : (scale == 1.5f ? 42 : 28);
        // At 150 % the window is 1245 by 897: 830 × 1.5, and 570 × 1.5 = 855 plus the 42-pixel
        // strip.
        const int width = juce::roundToInt (830 * scale), height = juce::roundToInt (570 * scale) + toolbar;

        // A banner over a black toolbar strip.
        {
            InfoBanner banner (juce::Colour (0xff9acd32), "Version 2.1.0 now available! Click here to open the product page.",
                               "updateNotificationBanner_download", 0);
            banner.setScale (scale);
            banner.setBounds (0, 0, width, toolbar);
            // A snapshot factor of 1 maps component coordinates one to one onto image pixels,
            // which the pixel checks below rely on.
            const auto image = banner.createComponentSnapshot (banner.getLocalBounds(), true, 1.0f);
            // Two pixels in from the left at mid-height lies inside the banner's fill.
            EXPECT_EQ (image.getPixelAt (2, toolbar / 2).getARGB(), 0xffddeebau);
            writeIfAsked (image, "banner" + percent (scale));
        }

        // A dialog's content.
        {
            SampleDialog dialog;
            dialog.setScale (scale);
            // The casts truncate, so at 125 % the dialog is 425 by 200 (from 425.625 and 200.625).
            dialog.setSize ((int) (340.5 * scale), (int) (160.5 * scale));
            const auto image = dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 1.0f);
            // Three pixels in from the bottom-right corner lies on the content background, away
            // from the frame.
            EXPECT_EQ (image.getPixelAt (dialog.getWidth() - 3, dialog.getHeight() - 3).getARGB(), 0xffeeeeeeu);
            writeIfAsked (image, "dialog" + percent (scale));
        }

        // A help bubble over a dark window, below a control.
        {
            juce::Component window;
            window.setSize (width, height);
            DynamicHelpOverlay help;
            // As a child of the window, the overlay is painted by paintEntireComponent below.
            window.addAndMakeVisible (help);
            help.setScale (scale);
            help.setBounds (window.getLocalBounds());
            const juce::Rectangle<int> control ((int) (300 * scale), (int) (200 * scale), (int) (50 * scale), (int) (50 * scale));
            help.addHelpRegion (control, "thresholdSlider", 0, 0);
            help.updateForMousePosition (control.getCentre());
            // ASSERT ends the whole test, skipping the remaining scales, because the bubble bounds
            // below mean nothing without an open bubble.
            ASSERT_EQ (help.getBubbleRegion(), 0);

            // The image starts transparent; the dark fill and the round control are drawn first,
            // and the window with its overlay child is then painted on top.
            juce::Image image (juce::Image::ARGB, width, height, true);
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff2b2f33));
            g.setColour (juce::Colour (0xff4a525a));
            g.fillEllipse (control.toFloat());
            window.paintEntireComponent (g, true);

            const auto bubble = help.getBubbleBounds (0);
            // Six pixels in from the bubble's bottom-right corner, its face must be opaque white.
            EXPECT_EQ (image.getPixelAt (bubble.getRight() - 6, bubble.getBottom() - 6).getARGB(), 0xffffffffu);
            writeIfAsked (image, "help" + percent (scale));
        }
    }
}
