/*
 * Tests the overlay skin and the classes built on it by drawing single parts into images and
 * checking their pixels: disabled and pressed button text, the tick box, where toggle text begins,
 * the alert panel's shading, the dialog's close button, tooltips and popup menu item sizes. Later
 * tests cover the checkbox, bubble, text editor, symbol and overlay button variants, each for what
 * sets it apart from the base skin. Scaled cases repeat at 1, 1.25 and 1.5 so that rounding of
 * scaled values is checked at each size. Disabling is done by adding the component to a
 * DisabledParent between two draws of the same setup.
 */
#include "SkinTestSupport.h"

#include "lookandfeel/Fonts.h"
#include "lookandfeel/LookAndFeelOverlay.h"
#include "lookandfeel/LookAndFeelOverlayButton.h"

#include <gtest/gtest.h>

using namespace skintest;

namespace
{
// Nearly opaque dark pixels, used to find dark text ink while skipping pale copies and
// backgrounds.
bool isDark (juce::Colour c) { return c.getAlpha() > 200 && c.getPerceivedBrightness() < 0.3f; }
} // namespace

TEST (LookAndFeelOverlay, DisabledButtonHalvesItsTextButNotItsFace)
{
    LookAndFeelOverlay lf;
    lf.scale = 3.0f; // text large enough for whole pixels of ink
    DisabledParent parent;
    juce::TextButton button ("HHHH");
    button.setBounds (0, 0, 300, 72);
    const UsingSkin skin (button, lf);

    // The face is drawn before and after disabling, so the two images must not differ at all.
    const auto face = [&] { return render (300, 72, [&] (juce::Graphics& g) { lf.drawButtonBackground (g, button, {}, false, false); }); };
    // On white, so that the text's white copy does not show: the darkest
    // pixel is the text's colour at its alpha over white.
    const auto darkest = [&]
    {
        const auto image = render (300, 72, [&] (juce::Graphics& g)
        {
            g.fillAll (juce::Colours::white);
            lf.drawButtonText (g, button, false, false);
        });
        int best = 255;
        for (int y = 0; y < 72; ++y)
            for (int x = 0; x < 300; ++x)
                best = juce::jmin (best, (int) image.getPixelAt (x, y).getRed());
        return best;
    };

    const auto enabledFace = face();
    // Enabled, the darkest pixel is 0x11; disabled, half alpha over white gives (0x11 + 0xff) / 2
    // = 136.
    EXPECT_NEAR (darkest(), 0x11, 2);
    parent.addAndMakeVisible (button);

    EXPECT_EQ (maxDifference (face(), enabledFace), 0);
    EXPECT_NEAR (darkest(), (0x11 + 0xff) / 2, 2);
}

TEST (LookAndFeelOverlay, PressedButtonTextMovesDownOnePixel)
{
    LookAndFeelOverlay lf;
    juce::TextButton button ("HHHH");
    const UsingSkin skin (button, lf);

    // Heights 10, 20 and 24 include buttons lower than the text, where a centred text could be
    // clipped.
    for (int height : { 10, 20, 24 })
    {
        button.setBounds (0, 0, 100, height);
        // With room above and below, so that text taller than a low button is
        // not cut off at the picture's edge.
        const auto top = [&] (bool down)
        {
            return inkBounds (render (100, height + 8, [&] (juce::Graphics& g)
                                      {
                                          // The origin is moved 4 down into an image 8 taller, so
                                          // ink above or below the button still lands in the
                                          // picture.
                                          g.setOrigin ({ 0, 4 });
                                          lf.drawButtonText (g, button, false, down);
                                      }),
                              isDark).getY();
        };
        SCOPED_TRACE (height);
        EXPECT_EQ (top (true), top (false) + 1);
    }
}

TEST (LookAndFeelOverlay, TickBoxGeometry)
{
    LookAndFeelOverlay lf;
    juce::ToggleButton owner;
    // The tick box is drawn at x 0, y 2 with size 15, ticked and enabled.
    const auto image = render (30, 30, [&] (juce::Graphics& g) { lf.drawTickBox (g, owner, 0.0f, 2.0f, 15.0f, 15.0f, true, true, false, false); });

    // The dot: the ellipse (6, 9, 5, 5).
    const auto dot = inkBounds (image, [] (juce::Colour c) { return c.getAlpha() > 128 && c.getPerceivedBrightness() < 0.2f; });
    EXPECT_GE (dot.getX(), 6);
    EXPECT_GE (dot.getY(), 9);
    // The dot must stay inside the ellipse (6, 9, 5, 5), that is x up to 11 and y up to 14, and be
    // at least 3 pixels wide.
    EXPECT_LE (dot.getRight(), 11);
    EXPECT_LE (dot.getBottom(), 14);
    EXPECT_GE (dot.getWidth(), 3);

    // The outer shadow: the ellipse (1.5, 5, 15, 15).
    const auto all = anyInk (image);
    // The shadow ellipse starts at x 1.5, so anti-aliasing gives ink from pixel 1; it ends at x
    // 16.5 and y 20, giving right 17 and bottom 20.
    EXPECT_EQ (all.getX(), 1);
    EXPECT_EQ (all.getBottom(), 20);
    EXPECT_EQ (all.getRight(), 17);

    const auto unticked = render (30, 30, [&] (juce::Graphics& g) { lf.drawTickBox (g, owner, 0.0f, 2.0f, 15.0f, 15.0f, false, true, false, false); });
    // Without the tick no dark pixel is drawn at all.
    EXPECT_TRUE (inkBounds (unticked, [] (juce::Colour c) { return c.getAlpha() > 128 && c.getPerceivedBrightness() < 0.2f; }).isEmpty());
}

TEST (LookAndFeelOverlay, ToggleTextStartsAfterTheTickBox)
{
    for (float s : { 1.0f, 1.25f, 1.5f })
    {
        LookAndFeelOverlay lf;
        lf.scale = s;
        juce::ToggleButton toggle ("HHHH");
        toggle.setBounds (0, 0, 200, (int) (24 * s));
        const UsingSkin skin (toggle, lf);
        const auto image = render (200, toggle.getHeight(), [&] (juce::Graphics& g)
        {
            g.fillAll (juce::Colour (0xff808080)); // the white copy shows only on a darker ground
            lf.drawToggleButton (g, toggle, false, false);
        });

        // 22, 27 and 33 pixels: ⌊15 s⌋ + ⌊3.5 s⌋ + ⌊4.5 s⌋.
        const int left = (int) (15 * s) + (int) (3.5f * s) + (int) (4.5f * s);
        // The clip starts 3 pixels before the expected edge, so text starting too early would
        // still be seen; adding left − 3 converts back to image coordinates.
        const auto text = inkBounds (image.getClippedImage ({ left - 3, 0, 150, image.getHeight() }),
                                     [] (juce::Colour c) { return c.getPerceivedBrightness() < 0.2f; });
        SCOPED_TRACE (s);
        EXPECT_GE (text.getX() + left - 3, left);
        // Up to 2 pixels after the edge are allowed for the glyph's own side spacing.
        EXPECT_LE (text.getX() + left - 3, left + 2);
    }
}

TEST (LookAndFeelOverlay, AlertBoxHasThreeShadingRowsAtOneAndFourOtherwise)
{
    for (float s : { 1.0f, 1.25f, 1.5f })
    {
        LookAndFeelOverlay lf;
        lf.scale = s;
        juce::TextLayout empty;
        const auto image = render (240, 200, [&] (juce::Graphics& g) { lf.drawAlertPanel (g, 240, 200, { 10, 60, 200, 80 }, empty); });

        // Below the white line, rows darker than the body until the body shows.
        const juce::Colour body (0xffeeeeee);
        // The white line is expected at row 34, 42 or 50 for the three scales.
        int row = (int) (32.0f * s + 2.5f);
        EXPECT_EQ (image.getPixelAt (120, row), juce::Colours::white);

        int shaded = 0;
        // Counts rows below the line that differ from the body colour; the cap of 10 stops the
        // loop if the body never appears.
        for (++row; image.getPixelAt (120, row) != body && shaded < 10; ++row)
            ++shaded;

        SCOPED_TRACE (s);
        EXPECT_EQ (shaded, s == 1.0f ? 3 : 4);
    }
}

TEST (LookAndFeelOverlay, DialogCloseButtonPlacementAndNoOtherButtons)
{
    LookAndFeelOverlay lf;
    juce::DocumentWindow window ("x", juce::Colours::white, juce::DocumentWindow::closeButton, false);
    juce::TextButton close;

    // The title bar is 200 wide from x 4 and 30 high, only a close button is given and buttons go
    // on the right, so the close button sits at x 168, y 10, 27 by 11.
    lf.positionDocumentWindowButtons (window, 4, 0, 200, 30, nullptr, nullptr, &close, false);
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (4 + 200 - 36, 10, 27, 11));

    // The returned buttons are owned by unique_ptr; minimise and maximise give none, only close is
    // created, and it is named "close".
    EXPECT_EQ (std::unique_ptr<juce::Button> (lf.createDocumentWindowButton (juce::DocumentWindow::minimiseButton)), nullptr);
    EXPECT_EQ (std::unique_ptr<juce::Button> (lf.createDocumentWindowButton (juce::DocumentWindow::maximiseButton)), nullptr);
    std::unique_ptr<juce::Button> closeButton (lf.createDocumentWindowButton (juce::DocumentWindow::closeButton));
    ASSERT_NE (closeButton, nullptr);
    EXPECT_EQ (closeButton->getName(), "close");
}

TEST (LookAndFeelOverlay, TooltipIsExactlyItsText)
{
    LookAndFeelOverlay lf;
    // An empty tooltip has no size at all, with no margin around it.
    EXPECT_EQ (lf.getTooltipSize ({}), juce::Point<int> (0, 0));

    const int wordWidth = (int) getCustomFont (14.0f).getStringWidthFloat ("Settings");
    // A short tooltip is as wide as its text in the 14-point custom font, within one pixel.
    EXPECT_NEAR (lf.getTooltipSize ("Settings").x, wordWidth, 1);

    juce::String longText;
    for (int i = 0; i < 40; ++i)
        longText << "word ";

    for (float s : { 1.0f, 1.25f, 1.5f })
    {
        lf.scale = s;
        const auto size = lf.getTooltipSize (longText);
        SCOPED_TRACE (s);
        // Long text wraps within 300, 375 or 450 pixels and takes more than two lines of height.
        EXPECT_LE (size.x, (int) (300.5f * s));
        EXPECT_GT (size.y, (int) (14.0f * s) * 2);
    }

    // Placed beside the pointer, kept on screen.
    lf.scale = 1.0f;
    const auto bounds = lf.getTooltipBounds ("Settings", { 10, 10 }, { 0, 0, 800, 600 });
    // With the pointer at (10, 10) the tooltip goes 24 pixels right and 6 down.
    EXPECT_EQ (bounds.getPosition(), juce::Point<int> (34, 16));
    const auto flipped = lf.getTooltipBounds ("Settings", { 790, 590 }, { 0, 0, 800, 600 });
    // Near the bottom-right corner it moves to the pointer's left, its right edge 12 pixels before
    // the pointer.
    EXPECT_EQ (flipped.getRight(), 790 - 12);
}

TEST (LookAndFeelOverlay, IdealMenuItemSizes)
{
    struct Row { float scale; bool separator; int standard, width, height; };
    // Separators are 10 high unless a standard height of 26 is given, then 13; their width is 50,
    // 63 or 75 by scale. Items take a given standard height of 26, else 18, 23 or 27; a width of
    // −1 leaves the width unchecked.
    const Row rows[] = {
        { 1.5f, true, 0, 75, 10 },
        { 1.0f, true, 26, 50, 13 },
        { 1.25f, true, 0, 63, 10 },
        { 1.0f, false, 26, -1, 26 },
        { 1.0f, false, 0, -1, 18 },
        { 1.25f, false, 0, -1, 23 },
        { 1.5f, false, 0, -1, 27 },
    };

    for (const auto& row : rows)
    {
        LookAndFeelOverlay lf;
        lf.scale = row.scale;
        int w = 0, h = 0;
        lf.getIdealPopupMenuItemSize ("Item", row.separator, row.standard, w, h);
        SCOPED_TRACE (juce::String (row.scale) + (row.separator ? " separator" : " item"));
        EXPECT_EQ (h, row.height);
        if (row.width >= 0)
        {
            EXPECT_EQ (w, row.width);
        }
    }
}

TEST (LookAndFeelOverlayVariants, CheckboxTickIsTheIconGlyphAndIgnoresEnablement)
{
    LookAndFeelOverlayCheckbox lf;
    DisabledParent parent;
    juce::ToggleButton owner;

    const auto draw = [&] (bool ticked)
    { return render (40, 40, [&] (juce::Graphics& g) { lf.drawTickBox (g, owner, 10.0f, 5.0f, 20.0f, 20.0f, ticked, true, false, false); }); };

    const auto ticked = draw (true);
    EXPECT_FALSE (inkBounds (ticked, isDark).isEmpty());
    EXPECT_TRUE (inkBounds (draw (false), isDark).isEmpty());

    parent.addAndMakeVisible (owner);
    // Disabling the owner leaves the ticked box unchanged to the pixel.
    EXPECT_EQ (maxDifference (draw (true), ticked), 0);
}

TEST (LookAndFeelOverlayVariants, BubbleLabelsAreBlackWhateverTheirColour)
{
    LfBubbleTextEditor lf;
    juce::Label label;
    label.setText ("HHHH", juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, juce::Colours::red);
    label.setBounds (0, 0, 100, 30);
    label.setLookAndFeel (&lf);
    const auto image = paint (label);
    label.setLookAndFeel (nullptr);

    // The label's red text colour must not show; the text must appear dark instead.
    EXPECT_TRUE (inkBounds (image, [] (juce::Colour c) { return c.getRed() > 128 && c.getGreen() < 64; }).isEmpty());
    EXPECT_FALSE (inkBounds (image, isDark).isEmpty());
}

TEST (LookAndFeelOverlayVariants, TextEditorLabelSqueezesByTheLabelsOwnMinimumScale)
{
    const auto inkWidth = [] (juce::LookAndFeel& lf)
    {
        juce::Label label;
        label.setText ("A rather long label text that does not fit", juce::dontSendNotification);
        // The label allows squeezing to half width, so a skin that uses the label's minimum scale
        // can fit the whole text.
        label.setMinimumHorizontalScale (0.5f);
        label.setBounds (0, 0, 200, 22);
        label.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
        label.setLookAndFeel (&lf);
        // With the outline transparent and 2 pixels cut from each side, only the text's ink is
        // measured.
        const auto image = paint (label).getClippedImage ({ 2, 2, 196, 18 });
        label.setLookAndFeel (nullptr);
        return inkBounds (image, isDark).getWidth();
    };

    LookAndFeelOverlay overlay;
    LfTextEditor textEditor;
    // Squeezed, the text fills the label; unsqueezed it is cut short with an ellipsis.
    EXPECT_GT (inkWidth (textEditor), 180);
    EXPECT_LT (inkWidth (overlay), inkWidth (textEditor));
}

TEST (LookAndFeelOverlayVariants, SymbolGlyphHeightsAndMovement)
{
    LookAndFeelOverlaySymbol lf;
    lf.scale = 1.5f;
    juce::ToggleButton toggle;
    toggle.setBounds (0, 0, 30, 30);
    const UsingSkin toggleSkin (toggle, lf);

    const auto heightFor = [&] (int codePoint)
    {
        toggle.setButtonText (juce::String::charToString ((juce::juce_wchar) codePoint));
        juce::Image image (juce::Image::ARGB, 30, 30, true);
        juce::Graphics g (image);
        lf.drawToggleButton (g, toggle, false, false);
        // The font is read back from the Graphics after drawing, so it is the last font the
        // drawing set.
        EXPECT_EQ (g.getCurrentFont().getTypefacePtr(), getSymbolTypeface());
        return g.getCurrentFont().getHeight();
    };
    EXPECT_FLOAT_EQ (heightFor (0xf061), 15.0f);
    EXPECT_FLOAT_EQ (heightFor (0xf0d7), 15.0f);
    // At scale 1.5 two code points get 15, that is 10 per unit of scale, and the third gets 16.5,
    // that is 11.
    EXPECT_FLOAT_EQ (heightFor (0xf013), 16.5f);

    juce::TextButton button (juce::String::charToString ((juce::juce_wchar) 0xf00d));
    button.setBounds (0, 0, 30, 30);
    const UsingSkin buttonSkin (button, lf);
    const auto top = [&] (bool down)
    { return inkBounds (render (30, 30, [&] (juce::Graphics& g) { lf.drawButtonText (g, button, false, down); }), isDark).getY(); };
    // A pressed symbol text button draws its glyph one pixel lower.
    EXPECT_EQ (top (true), top (false) + 1);

    const auto toggleImage = [&] (bool down)
    { return render (30, 30, [&] (juce::Graphics& g) { lf.drawToggleButton (g, toggle, false, down); }); };
    // A pressed symbol toggle draws exactly as when released.
    EXPECT_EQ (maxDifference (toggleImage (true), toggleImage (false)), 0);
}

TEST (LookAndFeelOverlayButton, ToggleTextIsGreyOnlyWhenNeitherOverNorOn)
{
    LookAndFeelOverlayButton lf;
    juce::ToggleButton toggle ("HHHH");
    toggle.setBounds (0, 0, 120, 30);

    const auto darkest = [&] (bool over, bool on)
    {
        toggle.setToggleState (on, juce::dontSendNotification);
        const auto image = render (120, 30, [&] (juce::Graphics& g) { lf.drawToggleButton (g, toggle, over, false); });
        float best = 1.0f;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 120; ++x)
                if (image.getPixelAt (x, y).getAlpha() == 255)
                    best = juce::jmin (best, image.getPixelAt (x, y).getPerceivedBrightness());
        return best;
    };

    // Text is grey, no darker than 0.5, only when neither hovered nor on; any other state makes it
    // nearly black.
    EXPECT_GT (darkest (false, false), 0.5f);
    EXPECT_LT (darkest (true, false), 0.1f);
    EXPECT_LT (darkest (false, true), 0.1f);
    EXPECT_LT (darkest (true, true), 0.1f);
}

TEST (LookAndFeelOverlayButton, LabelBeingEditedShowsOnlyItsBackground)
{
    LookAndFeelOverlayButton lf;
    juce::Label label;
    label.setText ("HHHH", juce::dontSendNotification);
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0xff336699));
    label.setBounds (0, 0, 100, 30);
    label.setLookAndFeel (&lf);
    const auto idle = paint (label);
    label.showEditor();
    // The label still uses the skin here; while its editor is open drawLabel must paint only the
    // background colour.
    const auto editing = render (100, 30, [&] (juce::Graphics& g) { lf.drawLabel (g, label); });
    label.setLookAndFeel (nullptr);

    EXPECT_TRUE (inkBounds (editing, [] (juce::Colour c) { return c != juce::Colour (0xff336699); }).isEmpty());
    EXPECT_FALSE (inkBounds (idle, [] (juce::Colour c) { return c != juce::Colour (0xff336699); }).isEmpty());

    // At scale 1.5 with a button height of 20 the text button font is 21 high.
    EXPECT_FLOAT_EQ ([&] { lf.scale = 1.5f; juce::TextButton b; return lf.getTextButtonFont (b, 20).getHeight(); }(), 21.0f);
}
