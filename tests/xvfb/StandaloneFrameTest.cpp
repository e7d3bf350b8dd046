// The Standalone's frame on the desktop: its title is clear of the Options
// button, it takes the editor's size when the editor changes it and is
// painted at once, and its Options menu reaches the application's actions.
#include "platform/standalone/StandaloneFrame.h"
#include "tests/support/MessagePump.h"
#include "tests/xvfb/ScreenProbe.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour editorColour (0xff3070c0);

/** Stands in for the plug-in's editor: one colour, its size its own. */
struct PlainEditor : juce::Component
{
    PlainEditor() { setOpaque (true); setSize (830, 598); }
    void paint (juce::Graphics& g) override { g.fillAll (editorColour); }
};

struct Opened
{
    Opened()
    {
        StandaloneFrame::Actions actions;
        actions.showAudioSettings = [this] { called.add ("settings"); };
        actions.saveState = [this] { called.add ("save"); };
        actions.loadState = [this] { called.add ("load"); };
        actions.resetState = [this] { called.add ("reset"); };
        actions.quit = [this] { called.add ("quit"); };

        frame = std::make_unique<StandaloneFrame> ("ZMK Vell", actions);
        auto owned = std::make_unique<PlainEditor>();
        editor = owned.get();
        frame->setEditor (std::move (owned));
        frame->setTopLeftPosition (10, 40);
        frame->setVisible (true);
        MessagePump::until ([&] { return frame->isShowing(); });
        MessagePump::forMs (200);
    }

    juce::StringArray called;
    std::unique_ptr<StandaloneFrame> frame;
    PlainEditor* editor = nullptr;
};
} // namespace

TEST (StandaloneFrame, TitleIsClearOfTheOptionsButton)
{
    Opened o;
    auto& frame = *o.frame;
    const int titleHeight = frame.getTitleBarHeight();
    ASSERT_GT (titleHeight, 10);

    // Where the title bar shows anything but its background, without the
    // button: the title (and the window's own buttons at the right end).
    frame.getOptionsButton().setVisible (false);
    const auto bar = frame.createComponentSnapshot ({ 0, 0, frame.getWidth(), titleHeight }, false, 1.0f);
    frame.getOptionsButton().setVisible (true);

    const auto background = bar.getPixelAt (frame.getWidth() / 4, titleHeight / 2);
    const auto button = frame.getOptionsButton().getBounds();
    int titleColumns = 0, columnsUnderButton = 0;

    for (int x = 0; x < frame.getWidth() * 3 / 4; ++x)
        for (int y = 3; y < titleHeight - 3; ++y) // inside the bar's edge lines
            if (bar.getPixelAt (x, y) != background)
            {
                ++titleColumns;
                columnsUnderButton += (x >= button.getX() - 4 && x < button.getRight() + 4) ? 1 : 0;
                break;
            }

    EXPECT_GT (titleColumns, 20) << "no title drawn";
    EXPECT_EQ (columnsUnderButton, 0) << "the title lies under the Options button " << button.toString();
    EXPECT_GT (button.getWidth(), 40);
    EXPECT_LE (button.getBottom(), titleHeight);
}

TEST (StandaloneFrame, FollowsTheEditorsSizeAndIsPaintedAtOnce)
{
    ASSERT_TRUE (ScreenProbe::isAvailable());

    for (const bool notice : { false, true })
    {
        SCOPED_TRACE (notice ? "with the muted-input notice" : "without a notice");
        Opened o;
        auto& frame = *o.frame;
        frame.setInputMutedNoticeVisible (notice);
        MessagePump::forMs (200);

        const int oldWidth = frame.getWidth();
        auto* content = frame.getContentComponent();
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (content->getWidth(), 830);

        // A new interface scale: the editor takes a new size itself.
        o.editor->setSize (1038, 748);
        MessagePump::forMs (400);

        EXPECT_EQ (content->getWidth(), 1038);
        EXPECT_EQ (content->getHeight(), 748 + (notice ? StandaloneFrame::noticeHeight : 0));
        EXPECT_EQ (frame.getWidth(), 1038 + frame.getContentComponentBorder().getLeftAndRight());
        EXPECT_GT (frame.getWidth(), oldWidth);

        // The part right of the old width shows the editor on the screen.
        const auto editorOnScreen = o.editor->getScreenBounds();
        const auto newStrip = editorOnScreen.withLeft (frame.getScreenX() + oldWidth + 2).withHeight (200);
        const auto pixels = ScreenProbe::grab (newStrip);
        int wrong = 0;
        for (int y = 0; y < pixels.getHeight(); ++y)
            for (int x = 0; x < pixels.getWidth(); ++x)
                wrong += pixels.getPixelAt (x, y) != editorColour ? 1 : 0;
        EXPECT_EQ (wrong, 0) << newStrip.toString();

        if (notice)
        {
            // The notice's button lies at the right end of the new width.
            juce::Button* settings = nullptr;
            for (auto* c : content->getChildren())
                for (auto* cc : c->getChildren())
                    if (auto* b = dynamic_cast<juce::Button*> (cc); b != nullptr && b->getButtonText() == "Settings...")
                        settings = b;
            ASSERT_NE (settings, nullptr);
            EXPECT_TRUE (settings->isShowing());
            EXPECT_GT (settings->getScreenBounds().getX(), frame.getScreenX() + oldWidth);
        }
    }
}

TEST (StandaloneFrame, OptionsMenuReachesTheActions)
{
    Opened o;
    const auto menu = StandaloneFrame::buildOptionsMenu();

    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
        {
            texts.add (it.getItem().text);
            o.frame->handleOptionsChoice (it.getItem().itemID);
        }

    EXPECT_EQ (texts, juce::StringArray ({ "Audio/MIDI Settings...", "Save current state...", "Load a saved state...",
                                           "Reset to default state" }));
    EXPECT_EQ (o.called, juce::StringArray ({ "settings", "save", "load", "reset" }));

    o.frame->handleOptionsChoice (0);
    EXPECT_EQ (o.called.size(), 4);

    o.frame->closeButtonPressed();
    EXPECT_EQ (o.called[4], "quit");
}
