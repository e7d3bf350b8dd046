// The overlay base, the dialog content base and the banner: geometry at the
// three interface scales, colours, the messages they send and when.
#include "framework/editor/overlays/AbstractOverlay.h"
#include "framework/editor/overlays/InfoBanner.h"
#include "tests/editorframework/OverlayTestSupport.h"

#include <gtest/gtest.h>

using overlaytest::MessageLog;

namespace
{
// Counts resized calls to tell whether setScale laid the window out again, and exposes the three
// look-and-feel members so their scale fields can be set and read.
struct CountingWindowOverlay : WindowOverlay
{
    CountingWindowOverlay() : WindowOverlay ("TITLE") {}
    void resized() override { WindowOverlay::resized(); ++layouts; }
    LookAndFeelOverlayButton& buttonSkin() { return overlayButtonLookAndFeel; }
    LookAndFeelOverlaySymbol& symbolSkin() { return overlaySymbolLookAndFeel; }
    LookAndFeelOverlay& ownSkin() { return overlayLookAndFeel; }
    int layouts = 0;
};

// Paints the component and its children into a transparent ARGB image of its size, so pixels can
// be checked without a window on screen.
juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

bool isBackground (juce::Colour c) { return c.getARGB() == 0xffeeeeee; }
} // namespace

TEST (WindowOverlay, LayoutValuesFollowTheScale)
{
    struct Case { float scale; int margin, contentWidth; };
    // At 1.5 both values are exactly 1.5 times those at 100 % (21, 588). At 1.25 the margin of
    // 17.5 comes out as 18, while the content width is 489.
    for (const auto& c : { Case { 1.0f, 14, 392 }, Case { 1.25f, 18, 489 }, Case { 1.5f, 21, 588 } })
    {
        CountingWindowOverlay overlay;
        overlay.setScale (c.scale);
        const auto layout = overlay.getLayout();
        EXPECT_EQ (layout.windowMargin, c.margin) << c.scale;
        EXPECT_EQ (layout.contentWidth, c.contentWidth) << c.scale;
        // At every scale, content starts at the margin horizontally and at 0 vertically.
        EXPECT_EQ (layout.contentX, c.margin) << c.scale;
        EXPECT_EQ (layout.contentY, 0) << c.scale;
    }
}

TEST (WindowOverlay, AnUnchangedScaleLaysNothingOutButStillReachesTheSkins)
{
    CountingWindowOverlay overlay;
    overlay.setScale (1.25f);
    // 1.25 differs from the starting scale, so this first call lays out once.
    EXPECT_EQ (overlay.layouts, 1);

    // The skins are set to a stale 3.0 to see whether the repeated call still reaches them.
    overlay.buttonSkin().scale = 3.0f;
    overlay.symbolSkin().scale = 3.0f;
    // The same scale again: no layout, but the button and symbol skins are set back to 1.25.
    overlay.setScale (1.25f);
    EXPECT_EQ (overlay.layouts, 1);
    EXPECT_EQ (overlay.buttonSkin().scale, 1.25f);
    EXPECT_EQ (overlay.symbolSkin().scale, 1.25f);
    // The overlay's own skin keeps its scale; subclasses that need it set it.
    EXPECT_EQ (overlay.ownSkin().scale, 1.0f);
}

TEST (WindowOverlay, BackgroundShadesBelowTheTitleBar)
{
    // Four lines from the left edge at 100 %; five, one pixel in, otherwise.
    for (const float scale : { 1.0f, 1.25f, 1.5f })
    {
        CountingWindowOverlay overlay;
        overlay.setScale (scale);
        overlay.setSize (200, 100);
        const auto image = render (overlay);
        const bool atUnity = scale == 1.0f;

        EXPECT_TRUE (isBackground (image.getPixelAt (100, 50))) << scale;
        for (int row = 1; row <= 3; ++row)
            EXPECT_LT (image.getPixelAt (100, row).getBrightness(), 0.93f) << scale << " row " << row;
        // At 100 % the shading stops after row 3, so row 4 is already background; at 1.25 and 1.5,
        // row 4 is still shaded.
        EXPECT_EQ (isBackground (image.getPixelAt (100, 4)), atUnity) << scale;
        EXPECT_TRUE (isBackground (image.getPixelAt (100, 5))) << scale;
        // Column 0 is shaded at 100 % and left as background at the other scales.
        EXPECT_EQ (isBackground (image.getPixelAt (0, 2)), ! atUnity) << scale;
    }
}

//==============================================================================
TEST (InfoBanner, StripColourIsTwoThirdsTowardsWhite)
{
    struct Case { juce::uint32 base, fill; };
    // Each colour channel moves two thirds of its distance to 255, truncated, and alpha is
    // untouched. For example, 0x80 (128) plus 2/3 of 127 is 212.67, giving 0xd4; 0x32 (50) plus
    // 2/3 of 205 is 186.67, giving 0xba; an alpha of 0x80 stays 0x80.
    for (const auto& c : { Case { 0xff000000, 0xffaaaaaa }, Case { 0xff808080, 0xffd4d4d4 },
                           Case { 0xffffffff, 0xffffffff }, Case { 0xffcdff80, 0xffeeffd4 },
                           Case { 0xff9acd32, 0xffddeeba }, Case { 0x80000000, 0x80aaaaaa } })
        EXPECT_EQ (InfoBanner::fillColourFor (juce::Colour (c.base)).getARGB(), c.fill) << std::hex << c.base;

    InfoBanner banner (juce::Colour (0xff000000), {}, {}, 0);
    banner.setSize (830, 28);
    const auto image = render (banner);
    // A mid-strip pixel shows the derived fill for a black base, not the base itself.
    EXPECT_EQ (image.getPixelAt (400, 14).getARGB(), 0xffaaaaaau);
}

TEST (InfoBanner, TextBoxAndCloseGlyphAtEachScale)
{
    struct Case { float scale; int height; juce::Rectangle<int> text, close; };
    // The close button is 20 times the scale wide, with its right edge 3, 4 and 5 pixels in from
    // 830. The text box loses 10 in width per step, and its height is the banner height minus 6, 8
    // and 9.
    for (const auto& c : { Case { 1.0f, 28, { 6, 3, 790, 22 }, { 807, 3, 20, 22 } },
                           Case { 1.25f, 35, { 6, 3, 780, 27 }, { 801, 4, 25, 27 } },
                           Case { 1.5f, 42, { 6, 3, 770, 33 }, { 795, 5, 30, 33 } } })
    {
        InfoBanner banner (juce::Colours::yellowgreen, "Text", {}, 0);
        banner.setScale (c.scale);
        banner.setSize (830, c.height);
        EXPECT_EQ (InfoBanner::textBoxFor (830, c.height, c.scale), c.text) << c.scale;
        EXPECT_EQ (banner.getCloseButton().getBounds(), c.close) << c.scale;
        EXPECT_EQ (banner.getCloseButton().getButtonText(), juce::String::charToString (0xf00d));
    }
}

TEST (InfoBanner, ClicksSendTheActionOrClose)
{
    struct Case { const char* action; float downX; const char* expected; };
    // On an 830-wide banner the close zone starts at 830 - 34 = 796, judged by the second point's
    // x. At 796 nothing is sent; at 795 the click counts as a click on the strip. An empty action
    // sends the change message, and a non-empty action sends only itself.
    for (const auto& c : { Case { "", 100.0f, "change" },
                           Case { "updateNotificationBanner_download", 100.0f,
                                  "action:updateNotificationBanner_download" },
                           Case { "someAction", 796.0f, "" },  // within 34 pixels of the right edge
                           Case { "", 796.0f, "" },
                           Case { "", 795.0f, "change" } })
    {
        InfoBanner banner (juce::Colours::black, "Text", c.action, 0);
        banner.setSize (830, 28);
        MessageLog log;
        banner.addChangeListener (&log);
        banner.addActionListener (&log);

        banner.mouseUp (overlaytest::mouseEventAt (banner, { 10.0f, 10.0f }, { c.downX, 10.0f }));
        // Messages are posted, so the message loop must run before the log is read.
        overlaytest::pumpFor (50);
        EXPECT_EQ (log.messages.joinIntoString ("|"), juce::String (c.expected)) << c.action << " " << c.downX;
    }
}

TEST (InfoBanner, TheCloseGlyphAsksToBeClosedOnce)
{
    InfoBanner banner (juce::Colours::black, "Text", "someAction", 0);
    MessageLog log;
    banner.addChangeListener (&log);
    banner.addActionListener (&log);
    // Invoked directly: even with an action set, the close glyph sends only the change message,
    // and only once.
    banner.buttonClicked (&banner.getCloseButton());
    overlaytest::pumpFor (50);
    EXPECT_EQ (log.messages.joinIntoString ("|"), "change");
}

TEST (InfoBanner, DisplayTimeEndsTheBannerAndZeroKeepsIt)
{
    MessageLog timedLog, keptLog;
    InfoBanner timed (juce::Colours::black, "Text", {}, 60);
    InfoBanner kept (juce::Colours::black, "Text", {}, 0);
    timed.addChangeListener (&timedLog);
    kept.addChangeListener (&keptLog);

    // pumpUntil's result confirms that the timed banner's change message arrived at all.
    EXPECT_TRUE (overlaytest::pumpUntil ([&] { return timedLog.messages.size() > 0; }));
    overlaytest::pumpFor (200);
    // Pumping a further 200 after the first message must add no second one.
    EXPECT_EQ (timedLog.messages.joinIntoString ("|"), "change"); // the timer stopped after firing
    // A display time of 0 never produces a change message.
    EXPECT_TRUE (keptLog.messages.isEmpty());
}

TEST (InfoBanner, MessagesStillQueuedWhenTheOwnerDeletesItReachNobody)
{
    MessageLog log;
    auto banner = std::make_unique<InfoBanner> (juce::Colours::black, "Text", "act", 0);
    banner->setSize (830, 28);
    banner->addChangeListener (&log);
    banner->addActionListener (&log);

    // mouseUp queues the action and timerCallback queues the change. Deleting the banner before
    // the loop runs means neither reaches the log.
    banner->mouseUp (overlaytest::mouseEventAt (*banner, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
    banner->timerCallback();
    banner.reset();
    overlaytest::pumpFor (50);
    EXPECT_TRUE (log.messages.isEmpty());
}

TEST (InfoBanner, ActionArrivesBeforeTheChangeMessage)
{
    // The editor reads an overlay's action before it deletes the overlay on
    // its change message: both are posted, in this order.
    InfoBanner banner (juce::Colours::black, "Text", "act", 0);
    banner.setSize (830, 28);
    MessageLog log;
    banner.addChangeListener (&log);
    banner.addActionListener (&log);
    banner.mouseUp (overlaytest::mouseEventAt (banner, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
    banner.timerCallback();
    overlaytest::pumpFor (50);
    // Both messages come from the same two calls as above, and the action is delivered first.
    EXPECT_EQ (log.messages.joinIntoString ("|"), "action:act|change");
}
