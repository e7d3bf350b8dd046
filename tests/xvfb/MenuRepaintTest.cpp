// A closed menu leaves no picture behind: whatever closes it (dismissed from
// code, by a click elsewhere, or by a choice), the X server's own pixels
// under it are the window's again. On X11 without compositing JUCE leaves
// the hide unsent and the expose events of a destroyed menu unhandled until
// the pointer moves, so each case here keeps the pointer still after the
// menu closed.
#include "editor/PluginEditor.h"
#include "lookandfeel/ScalableLookAndFeel.h"
#include "framework/editor/widgets/PresetComboBox.h"
#include "framework/processor/settings/GlobalSettings.h"
#include "processor/PluginProcessor.h"
#include "tests/support/MessagePump.h"
#include "tests/xvfb/DesktopWindows.h"
#include "tests/xvfb/ScreenProbe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace
{
/** Whether two pixels differ by more than the rounding of a partial
    repaint (a gradient row or an edge can come out a level or two apart). */
bool differs (juce::Colour a, juce::Colour b)
{
    constexpr int tolerance = 8;
    return std::abs (a.getRed() - b.getRed()) > tolerance || std::abs (a.getGreen() - b.getGreen()) > tolerance
        || std::abs (a.getBlue() - b.getBlue()) > tolerance;
}

/** The number of pixels in which two pictures differ. */
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < juce::jmin (a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < juce::jmin (a.getWidth(), b.getWidth()); ++x)
            n += differs (a.getPixelAt (x, y), b.getPixelAt (x, y)) ? 1 : 0;
    return n;
}

/** Where two pictures differ. */
juce::Rectangle<int> differenceBounds (const juce::Image& a, const juce::Image& b)
{
    juce::Rectangle<int> r;
    for (int y = 0; y < juce::jmin (a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < juce::jmin (a.getWidth(), b.getWidth()); ++x)
            if (differs (a.getPixelAt (x, y), b.getPixelAt (x, y)))
                r = r.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : r.getUnion ({ x, y, 1, 1 });
    return r;
}

/** Somewhere no window of the tests lies: the pointer rests there so that
    no hover changes what a window shows. */
const juce::Point<int> pointerPark (1270, 1015);

/** Waits for the newest window besides owner (the menu) and gives it time
    to be drawn; null when none came. */
juce::Component* waitForMenu (const juce::Component& owner)
{
    juce::Component* window = nullptr;
    if (! MessagePump::until ([&] { return (window = newestWindowBesides (owner)) != nullptr; }, 3000))
        return nullptr;
    MessagePump::forMs (300);
    return window;
}

/** A plain window of one colour. */
struct PlainWindow : juce::Component
{
    PlainWindow()
    {
        setOpaque (true);
        setBounds (100, 100, 500, 400);
        addToDesktop (0);
        setVisible (true);
        // JUCE takes a menu down at once while none of the program's
        // windows has the focus.
        setWantsKeyboardFocus (true);
        grabKeyboardFocus();
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::seagreen); }
};

enum class Closing { fromCode, byClickElsewhere, byChoice };
} // namespace

TEST (ClosedMenu, WhatItCoveredIsOnTheScreenAgain)
{
    ASSERT_TRUE (ScreenProbe::isAvailable());

    const struct
    {
        Closing closing;
        int answer;
        const char* name;
    } cases[] = {
        { Closing::fromCode, 0, "dismissed from code" },
        { Closing::byClickElsewhere, 0, "dismissed by a click elsewhere" },
        { Closing::byChoice, 2, "chosen" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScreenProbe::click (pointerPark, 2); // the middle button: nothing of ours reacts
        PlainWindow owner;
        ASSERT_TRUE (MessagePump::until ([&] { return juce::Process::isForegroundProcess() && owner.isShowing(); }));
        MessagePump::forMs (200);
        const auto clean = ScreenProbe::grab (owner.getScreenBounds());

        // The plainest of our skins: what it adds to JUCE's menus is the
        // repaint under them.
        ScalableLookAndFeel look;
        juce::PopupMenu menu;
        menu.setLookAndFeel (&look);
        menu.addItem (1, "First");
        menu.addItem (2, "Second");
        menu.addItem (3, "Third");

        int answer = -1;
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&owner).withTargetScreenArea ({ 300, 300, 0, 0 }),
                            [&] (int r) { answer = r; });

        auto* window = waitForMenu (owner);
        ASSERT_NE (window, nullptr);
        const auto menuArea = window->getScreenBounds();
        ASSERT_GT (differingPixels (clean, ScreenProbe::grab (owner.getScreenBounds())), menuArea.getWidth())
            << "the menu was never on the screen";

        switch (c.closing)
        {
            case Closing::fromCode:         juce::PopupMenu::dismissAllActiveMenus(); break;
            case Closing::byClickElsewhere: ScreenProbe::click (owner.getScreenBounds().getBottomRight() - juce::Point<int> (20, 20)); break;
            case Closing::byChoice:
            {
                // The second row; the pointer then rests on the window, which
                // shows no hover.
                auto* second = window->getChildren()[1];
                ASSERT_NE (second, nullptr);
                ScreenProbe::click (second->getScreenBounds().getCentre());
                break;
            }
        }

        ASSERT_TRUE (MessagePump::until ([&] { return answer >= 0; }, 3000));
        EXPECT_EQ (answer, c.answer);
        MessagePump::forMs (400);
        EXPECT_EQ (differingPixels (clean, ScreenProbe::grab (owner.getScreenBounds())), 0) << menuArea.toString();
    }
}

namespace
{
class EditorMenus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (ScreenProbe::isAvailable());
        GlobalSettings::getShared().setValue ("ui_scale", "scale", "1.00");
        processor.prepareToPlay (48000.0, 512);
        ScreenProbe::click (pointerPark, 2);

        editor.reset (processor.createEditorIfNeeded());
        editor->addToDesktop (0);
        editor->setTopLeftPosition (100, 100);
        editor->setVisible (true);
        editor->setWantsKeyboardFocus (true);
        editor->grabKeyboardFocus();
        MessagePump::until ([] { return juce::Process::isForegroundProcess(); }, 2000);
        MessagePump::forMs (800); // the start-up curtain goes after a few ticks
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        MessagePump::forMs (100);
        editor.reset();
        MessagePump::forMs (100);
    }

    /** Opens a menu with open(), checks it is on the screen, dismisses it
        from code and checks that the window looks as before. */
    void expectNoPictureLeft (const std::function<void()>& open)
    {
        const auto area = editor->getScreenBounds();
        const auto clean = ScreenProbe::grab (area);

        open();
        auto* window = waitForMenu (*editor);
        ASSERT_NE (window, nullptr);
        ASSERT_GT (differingPixels (clean, ScreenProbe::grab (area)), 100) << "the menu was never on the screen";

        juce::Component::SafePointer<juce::Component> menu (window);
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (MessagePump::until ([&] { return menu == nullptr; }, 3000));
        MessagePump::forMs (400);

        const auto after = ScreenProbe::grab (area);
        EXPECT_EQ (differingPixels (clean, after), 0) << differenceBounds (clean, after).toString();
    }

    template <typename T>
    T* find (const std::function<bool (T&)>& matches)
    {
        std::function<T* (juce::Component&)> search = [&] (juce::Component& c) -> T*
        {
            for (auto* child : c.getChildren())
            {
                if (auto* t = dynamic_cast<T*> (child); t != nullptr && matches (*t))
                    return t;
                if (auto* found = search (*child))
                    return found;
            }
            return nullptr;
        };
        return search (*editor);
    }

    QuellwoodLabsTemplateAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

juce::MouseEvent rightClickOn (juce::Component& c, juce::Point<float> at)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                             juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, at, now, 1, false);
}
} // namespace

TEST_F (EditorMenus, ContextMenuLeavesNoPicture)
{
    expectNoPictureLeft ([&] { editor->mouseDown (rightClickOn (*editor, { 400.0f, 20.0f })); });
}

TEST_F (EditorMenus, QualityMenuLeavesNoPicture)
{
    auto* quality = find<juce::TextButton> ([] (juce::TextButton& b) { return b.getButtonText() == "Precise"; });
    ASSERT_NE (quality, nullptr);
    expectNoPictureLeft ([&] { quality->triggerClick(); });
}

TEST_F (EditorMenus, PresetListAndPresetMenuLeaveNoPicture)
{
    auto* presets = find<PresetComboBox> ([] (PresetComboBox&) { return true; });
    ASSERT_NE (presets, nullptr);
    expectNoPictureLeft ([&] { presets->showPopup(); });
    expectNoPictureLeft ([&] { presets->mouseDown (rightClickOn (*presets, { 10.0f, 5.0f })); });
}
