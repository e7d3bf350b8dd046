// The editor base without a desktop: construction from the stored settings,
// the toolbar layout and the interface scale, the mouse settings, banners,
// the refresh's steps and the timer thread's life.
#include "framework/editor/actions/EditorMenus.h"
#include "framework/editor/overlays/InfoBanner.h"
#include "framework/editor/widgets/PresetComboBox.h"
#include "framework/processor/settings/GlobalSettings.h"
#include "tests/framework/CommaLocale.h"
#include "tests/framework/DataFolderFixture.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestProductEditor.h"

#include <gtest/gtest.h>

#include <algorithm>

#if defined (__x86_64__) || defined (__i386__)
 #include <xmmintrin.h>
#endif

namespace
{
// All helpers and tests share this one settings object, so a value one case stores is what the
// next editor built in the same test reads. SetUp resets only the scale.
GlobalSettings& settings()
{
    return GlobalSettings::getShared();
}

// The result starts as an empty String and holds whatever getValue writes into it. Tests therefore
// compare the raw stored text, not a parsed number.
juce::String stored (const char* element, const char* key)
{
    juce::String v;
    settings().getValue (element, key, v);
    return v;
}

// Sets one global parameter by index from a plain value. toNormalised maps the value into the
// parameter's normalised range before setValue receives it.
void setGlobal (TestProductProcessor& p, int entry, double plain)
{
    auto& param = p.getGlobalParamList().getParameter (entry);
    param.setValue (true, param.toNormalised (plain));
}

class EditorBaseTest : public DataFolderFixture
{
protected:
    // Each test gets a fresh processor and a stored scale of 1.00. An editor built in the test
    // therefore never starts from a scale an earlier test left behind.
    void SetUp() override
    {
        DataFolderFixture::SetUp();
        processorOwner = std::make_unique<TestProductProcessor>();
        settings().setValue ("ui_scale", "scale", "1.00");
        setGlobal (processor(), 2, 0); // software drawing
        setGlobal (processor(), 3, 0); // no automatic update check
    }

    /** Runs ticks as the timer thread's message does. */
    static void ticks (TestProductEditor& e, int n)
    {
        // Each call is one refresh phase. Tests that count phases depend on calling it exactly n
        // times, such as the curtain at tick three and the update check at tick 100.
        for (int i = 0; i < n; ++i)
            e.runRefreshTick();
    }

    void TearDown() override
    {
        // The processor is released before the fixture's own teardown, the reverse of the order
        // SetUp builds them in.
        processorOwner.reset();
        DataFolderFixture::TearDown();
    }

    TestProductProcessor& processor() { return *processorOwner; }

    // Held through a pointer so the processor can be built after the fixture's setup and destroyed
    // before its teardown.
    std::unique_ptr<TestProductProcessor> processorOwner;
};
} // namespace

TEST_F (EditorBaseTest, TheStoredScaleIsReadAsTheSettingsHoldIt)
{
    struct Case
    {
        const char* text;
        float scale;
        const char* storedAfter;
    };

    // Trace of the bare base: "1,25" reads as 1.25, "1.3" is kept as 1.3, "0.8" rises to 1.0, "2"
    // falls to 1.5 and "abc" gives 1.0. The stored text is left as written, except the empty
    // entry, which is rewritten as "1.0".
    const Case cases[] = {
        { "1,25", 1.25f, "1,25" }, { "0.8", 1.0f, "0.8" }, { "2", 1.5f, "2" },
        { "abc", 1.0f, "abc" },    { "1.3", 1.3f, "1.3" }, { "", 1.0f, "1.0" },
    };

    for (const auto& c : cases)
    {
        settings().setValue ("ui_scale", "scale", c.text);

        // The bare base, before any product sets a scale.
        QuellwoodLabsEditor editor (processor(), makeTestServices());
        EXPECT_FLOAT_EQ (editor.getUiScale(), c.scale) << c.text;
        EXPECT_EQ (stored ("ui_scale", "scale"), c.storedAfter) << c.text;
        // The toolbar height stays 28 in every case, even at 1.25, because the bare base has not
        // applied its scale to the layout.
        EXPECT_EQ (editor.getToolbarHeight(), 28) << c.text;
    }
}

TEST_F (EditorBaseTest, AChangedProductVersionRewritesBothVersionEntries)
{
    // The stored current version differs from the product's 2.0.2. Construction therefore
    // overwrites both entries and drops the newer 2.1.0 recorded as last checked.
    settings().setValue ("current_version", "version", "1.9.0");
    settings().setValue ("last_update_check", "version", "2.1.0");
    {
        TestProductEditor editor (processor());
        EXPECT_EQ (stored ("current_version", "version"), "2.0.2");
        EXPECT_EQ (stored ("last_update_check", "version"), "2.0.2");
        EXPECT_EQ (editor.latestVersion, "2.0.2");
    }

    // The same version keeps the last checked one; an empty one never shows
    // as an empty version.
    settings().setValue ("last_update_check", "version", "2.1.0");
    // current_version now matches 2.0.2, so the stored 2.1.0 survives construction and becomes
    // latestVersion.
    EXPECT_EQ (TestProductEditor (processor()).latestVersion, "2.1.0");
    settings().setValue ("last_update_check", "version", "");
    // An empty last-checked entry falls back to the product's own version.
    EXPECT_EQ (TestProductEditor (processor()).latestVersion, "2.0.2");
}

TEST_F (EditorBaseTest, TheToolbarIsLaidOutAsTheScaleAndWidthGiveIt)
{
    TestProductEditor editor (processor());

    using R = juce::Rectangle<int>;
    editor.setSize (400, 328);
    // At scale 1.0 a button is 24 × 22 with a margin of 3 and a gap of 1, so redo starts at 3 + 24
    // + 1 = 28.
    EXPECT_EQ (editor.undoButton.getBounds(), R (3, 3, 24, 22));
    EXPECT_EQ (editor.redoButton.getBounds(), R (28, 3, 24, 22));
    // At width 400 the list gets only the room between its fixed start at 66 and the controls
    // after it: 129 pixels, ending at 195. The prev/next pair then follows at 196.
    EXPECT_EQ (editor.presetComboBox->getBounds(), R (66, 3, 129, 22));
    EXPECT_EQ (editor.presetPrevButton.getBounds(), R (196, 3, 24, 11));
    EXPECT_EQ (editor.presetNextButton.getBounds(), R (196, 14, 24, 11));
    EXPECT_EQ (editor.stateAButton.getBounds(), R (234, 3, 36, 22));
    // Both state buttons, and both copy buttons below, share one slot. Only one of each pair is
    // visible at a time.
    EXPECT_EQ (editor.stateBButton.getBounds(), R (234, 3, 36, 22));
    EXPECT_EQ (editor.copyAToBButton.getBounds(), R (271, 3, 36, 22));
    EXPECT_EQ (editor.copyBToAButton.getBounds(), R (271, 3, 36, 22));
    EXPECT_EQ (editor.helpButton.getBounds(), R (322, 3, 24, 22));
    EXPECT_EQ (editor.settingsButton.getBounds(), R (347, 3, 24, 22));
    // The curtain covers the whole editor until the refresh removes it.
    EXPECT_EQ (editor.curtain.getBounds(), R (0, 0, 400, 328));

    editor.setSize (830, 328);
    // At 830 there is more room than the list uses, so its width stops at 214, the same width as
    // in the 1000-wide cases below.
    EXPECT_EQ (editor.presetComboBox->getWidth(), 214);

    // Too narrow for the list: it keeps width 0 instead of going negative.
    editor.setSize (200, 328);
    EXPECT_EQ (editor.presetComboBox->getWidth(), 0);

    // The insets move the ends of the toolbar.
    editor.toolbarLeftInset = 10;
    editor.toolbarRightInset = 20;
    editor.setSize (830, 328);
    EXPECT_EQ (editor.undoButton.getX(), 13);
    // The insets add to the margins. Undo moves to 3 + 10 = 13, and settings sits at 830 − 20 − 3
    // − 2 × 24 − 2 × 1 = 757.
    EXPECT_EQ (editor.settingsButton.getX(), 830 - 20 - 3 - 48 - 2);

    struct Case
    {
        float scale;
        R undo, list, next, ab, settings;
        int width, height;
    };

    // 1.25: bw 30, bh 28, hh 14, aw 45, m 4, g 1, p 18, lw 268; 1.5: 36, 33, 17, 54, 5, 2, 21, 321.
    const Case cases[] = {
        { 1.0f, R (3, 3, 24, 22), R (66, 3, 214, 22), R (281, 14, 24, 11), R (319, 3, 36, 22), R (0, 3, 24, 22), 400, 328 },
        { 1.25f, R (4, 4, 30, 28), R (83, 4, 268, 28), R (352, 18, 30, 14), R (400, 4, 45, 28), R (0, 4, 30, 28), 500, 410 },
        { 1.5f, R (5, 5, 36, 33), R (100, 5, 321, 33), R (423, 22, 36, 17), R (480, 5, 54, 33), R (0, 5, 36, 33), 600, 492 },
    };

    // Insets are cleared so the cases' positions start from the bare margin.
    editor.toolbarLeftInset = editor.toolbarRightInset = 0;

    for (const auto& c : cases)
    {
        // setUiScale resizes the window to 400 × 328 times the scale: 500 × 410 at 1.25 and 600 ×
        // 492 at 1.5.
        editor.setUiScale (c.scale);
        EXPECT_EQ (editor.getWidth(), c.width) << c.scale;
        EXPECT_EQ (editor.getHeight(), c.height) << c.scale;

        // A window wide enough for the full list.
        editor.setSize (1000, c.height);
        EXPECT_EQ (editor.undoButton.getBounds(), c.undo) << c.scale;
        EXPECT_EQ (editor.presetComboBox->getBounds(), c.list) << c.scale;
        EXPECT_EQ (editor.presetNextButton.getBounds(), c.next) << c.scale;
        EXPECT_EQ (editor.stateAButton.getBounds(), c.ab) << c.scale;
        // The preset list receives the same scale as the toolbar.
        EXPECT_EQ (editor.presetComboBox->scale, c.scale);

        const int bw = c.settings.getWidth();
        const int m = c.undo.getX();
        const int g = c.scale == 1.5f ? 2 : 1;
        // The settings button is anchored to the right edge. At 1.5 its x is 1000 − 5 − 2 × 36 − 2
        // × 2 = 919, and at 1.0 it is 1000 − 3 − 48 − 2 = 947.
        EXPECT_EQ (editor.settingsButton.getBounds(), R (1000 - m - 2 * bw - 2 * g, m, bw, c.settings.getHeight()));
    }
}

TEST_F (EditorBaseTest, SetUiScaleMapsStoresAndResizes)
{
    TestProductEditor editor (processor());

    struct Case
    {
        float in, scale;
        int toolbar;
        const char* text;
        int w, h;
    };

    // Only 1.0, 1.25 and 1.5 are accepted. Here 1.3, 2.0 and 0.0 all become 1.0, unlike the
    // constructor, which kept 1.3 and clamped 2 to 1.5. The toolbar is 28 times the scale (35,
    // 42), and the stored text always has two decimals.
    const Case cases[] = {
        { 1.3f, 1.0f, 28, "1.00", 400, 328 },
        { 1.25f, 1.25f, 35, "1.25", 500, 410 },
        { 1.5f, 1.5f, 42, "1.50", 600, 492 },
        { 2.0f, 1.0f, 28, "1.00", 400, 328 },
        { 0.0f, 1.0f, 28, "1.00", 400, 328 },
    };

    const ScopedCommaLocale commaLocale; // the stored text never follows the locale

    for (const auto& c : cases)
    {
        editor.setUiScale (c.in);
        EXPECT_FLOAT_EQ (editor.getUiScale(), c.scale) << c.in;
        EXPECT_EQ (editor.getToolbarHeight(), c.toolbar) << c.in;
        EXPECT_EQ (stored ("ui_scale", "scale"), c.text) << c.in;
        EXPECT_EQ (editor.getWidth(), c.w) << c.in;
        EXPECT_EQ (editor.getHeight(), c.h) << c.in;
        EXPECT_FLOAT_EQ (editor.toolbarLookAndFeel.scale, c.scale) << c.in;
        // Both look-and-feels carry the scale, so the toolbar and the overlays draw at the same
        // size.
        EXPECT_FLOAT_EQ (editor.overlayLookAndFeel.scale, c.scale) << c.in;
    }

    // The scale in force again: same size, the settings file is not written.
    const auto count = settings().getChangeCount();
    editor.reapplyUiScale();
    EXPECT_EQ (settings().getChangeCount(), count);
}

// Scales picked from the menu one after another, in every order: each step
// gives its scale's size and the way back ends at the size it started from.
TEST_F (EditorBaseTest, ScaleRoundTripsComeBackToTheirSize)
{
    struct Step
    {
        float scale;
        // Each size is the 100 % size 830 × 598 (570 plus the 28-pixel toolbar) times the scale,
        // rounded. For example, 830 × 1.25 = 1037.5 gives 1038, and 598 × 1.25 = 747.5 gives 748.
        int menuId, width, height;
    };

    // The product's base size: 830 x 570 below the toolbar at 100 %.
    const Step steps[] = { { 1.0f, PresetMenuId::scale100, 830, 598 },
                           { 1.25f, PresetMenuId::scale125, 1038, 748 },
                           { 1.5f, PresetMenuId::scale150, 1245, 897 } };
    // The order starts sorted, so next_permutation visits all six orders before it returns false.
    int order[] = { 0, 1, 2 };

    do
    {
        TestProductEditor editor (processor());
        editor.baseWidth = 830;
        editor.baseHeight = 570;
        // The first scale is set directly. The loop then reaches the other two through the menu
        // and returns to the first one last.
        editor.setUiScale (steps[order[0]].scale);

        for (const int i : { order[1], order[2], order[0] })
        {
            // The menu handler is static and is given the editor to act on, as a menu callback
            // would be.
            QuellwoodLabsEditor::handleMenuResult (steps[i].menuId, &editor);
            ticks (editor, 2); // the refresh applies the setting it wrote
            EXPECT_FLOAT_EQ (editor.getUiScale(), steps[i].scale);
            EXPECT_EQ (editor.getWidth(), steps[i].width) << "from " << steps[order[0]].scale << " to " << steps[i].scale;
            EXPECT_EQ (editor.getHeight(), steps[i].height) << "from " << steps[order[0]].scale << " to " << steps[i].scale;
        }
    } while (std::next_permutation (std::begin (order), std::end (order)));
}

TEST_F (EditorBaseTest, MouseSettingsReachEveryRegisteredSlider)
{
    TestProductEditor editor (processor());
    auto& s = editor.slider;

    struct Case
    {
        int mode, sensitivity, increment;
        bool velocity, stepped;
        int dragPixels;
        double velocitySensitivity;
    };

    // Drag distance is 950 − 4 × sensitivity and velocity sensitivity is 0.6 + 0.0075 ×
    // sensitivity. So 100 gives 550 and 1.35, and 1 gives 946 and 0.6075. Sensitivity is clamped
    // to 1..200, so 300 behaves like 200 and −5 like 1. Mode 0 with increment 0 uses velocity. An
    // increment of 1 makes the slider stepped, and mode 1 never uses velocity.
    const Case cases[] = {
        { 0, 100, 0, true, false, 550, 1.35 },
        { 0, 1, 0, true, false, 946, 0.6075 },
        { 0, 200, 0, true, false, 150, 2.1 },
        { 0, 100, 1, false, true, 550, 1.35 },
        { 1, 100, 0, false, false, 550, 1.35 },
        { 1, 100, 1, false, true, 550, 1.35 },
        // A hand-edited file: outside 1..200 the distance would turn negative.
        { 0, 300, 0, true, false, 150, 2.1 },
        { 0, -5, 0, true, false, 946, 0.6075 },
    };

    for (const auto& c : cases)
    {
        editor.applyMouseSettings (c.mode, c.sensitivity, c.increment);
        EXPECT_EQ (s.getVelocityBasedMode(), c.velocity) << c.mode << " " << c.sensitivity << " " << c.increment;
        EXPECT_EQ (s.stepped, c.stepped) << c.mode << " " << c.increment;
        EXPECT_EQ (s.getMouseDragSensitivity(), c.dragPixels) << c.sensitivity;
        EXPECT_NEAR (s.getVelocitySensitivity(), c.velocitySensitivity, 1.0e-6) << c.sensitivity;
        EXPECT_EQ (s.getVelocityThreshold(), 1);
        EXPECT_NEAR (s.getVelocityOffset(), 0.02, 1.0e-9);
        EXPECT_FALSE (s.getVelocityModeIsSwappable());
    }

    // The value boxes become read-only and keep their place.
    ASSERT_TRUE (s.isTextBoxEditable());
    editor.refreshSliders();
    // refreshSliders makes the value boxes read-only while their position and size stay as before.
    EXPECT_FALSE (s.isTextBoxEditable());
    EXPECT_EQ (s.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_EQ (s.getTextBoxWidth(), 60);
    EXPECT_EQ (s.getTextBoxHeight(), 18);
}

TEST_F (EditorBaseTest, ABannerCoversTheToolbarAndReplacesTheOneShown)
{
    TestProductEditor editor (processor());
    editor.setUiScale (1.25f);

    editor.showInfoBanner (juce::Colours::red, "first", "first_action", 0);
    // A SafePointer turns null when its component is deleted, which lets the test see that the
    // first banner is really gone.
    juce::Component::SafePointer<juce::Component> first (editor.banner.get());
    ASSERT_NE (first, nullptr);
    // At 1.25 the banner spans the window's 500-pixel width and the 35-pixel toolbar.
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (0, 0, 500, 35));

    editor.showInfoBanner (juce::Colours::green, "second", {}, 0);
    EXPECT_EQ (first, nullptr); // removed and deleted
    ASSERT_NE (editor.banner, nullptr);
    EXPECT_EQ (editor.banner->getText(), "second");
    EXPECT_EQ (editor.banner->getParentComponent(), &editor);

    // It keeps covering the toolbar when the window changes scale.
    editor.setUiScale (1.5f);
    EXPECT_EQ (editor.banner->getBounds(), juce::Rectangle<int> (0, 0, 600, 42));

    // A banner with a display time closes itself after it.
    editor.showInfoBanner (juce::Colours::blue, "brief", {}, 50);
    // The self-close happens as messages are dispatched, so the test pumps messages for up to 3000
    // ms until the banner is gone.
    EXPECT_TRUE (MessagePump::until ([&] { return editor.banner == nullptr; }, 3000));
}

TEST_F (EditorBaseTest, TheCurtainFadesAtTickThreeAndGoesAtTickFour)
{
    TestProductEditor editor (processor());
    editor.timerThread.signalThreadShouldExit(); // ticks by hand only
    ASSERT_EQ (editor.curtain.getParentComponent(), &editor);

    ticks (editor, 2);
    // After two ticks the curtain is still fully opaque. At tick three the alpha is about half,
    // within one 8-bit step.
    EXPECT_FLOAT_EQ (editor.curtain.getAlpha(), 1.0f);
    ticks (editor, 1);
    EXPECT_NEAR (editor.curtain.getAlpha(), 0.5f, 1.0f / 255.0f);
    EXPECT_EQ (editor.curtain.getParentComponent(), &editor);
    ticks (editor, 1);
    EXPECT_EQ (editor.curtain.getParentComponent(), nullptr);

    ticks (editor, 60);
    // Four ticks plus sixty more would be 64, yet tickCount reads 50, so the count stops at 50.
    EXPECT_EQ (editor.tickCount, 50);
}

TEST_F (EditorBaseTest, ASettingsChangeElsewhereAppliesTheStoredScale)
{
    TestProductEditor editor (processor());

    struct Case
    {
        const char* text;
        float scale;
    };

    const Case cases[] = { { "1,25", 1.25f }, { "0.5", 1.0f }, { "1.5", 1.5f }, { "3", 1.0f }, { "", 1.0f } };

    for (const auto& c : cases)
    {
        // Each case starts from a scale other than the one it expects, so one tick must change it:
        // 1.5 when the case expects 1.25, otherwise 1.25.
        editor.setUiScale (1.25f == c.scale ? 1.5f : 1.25f);
        settings().setValue ("ui_scale", "scale", c.text);
        // A single tick reads the stored text. "3" gives 1.0 here, not the 1.5 the constructor
        // gave for "2".
        editor.runRefreshTick();
        EXPECT_FLOAT_EQ (editor.getUiScale(), c.scale) << c.text;
    }
}

TEST_F (EditorBaseTest, TheRefreshLeavesTheCallersFloatingPointModeAlone)
{
#if defined (__x86_64__) || defined (__i386__)
    TestProductEditor editor (processor());
    processor().setPlainValue (TestProductProcessor::gain, 3.0); // a pending change to sweep

    // _mm_getcsr reads the SSE control register, which holds the rounding and denormal modes. The
    // tick must return it exactly as found.
    const auto before = _mm_getcsr();
    editor.runRefreshTick();
    EXPECT_EQ (_mm_getcsr(), before);
    // The pending change is consumed, which shows the register check covers a tick that did real
    // work.
    EXPECT_FALSE (processor().param (TestProductProcessor::gain).hasChanged (ParameterChangeMask::processing));
#else
    GTEST_SKIP() << "x86 only";
#endif
}

TEST_F (EditorBaseTest, ToolbarButtonsFollowTheHistoryAndTheABState)
{
    TestProductEditor editor (processor());
    auto& fe = processor().getFrontEnd();
    fe.history.clear();
    // Clearing the history and raising undoChanged makes the next tick re-read an empty history.
    fe.undoChanged = true;

    editor.runRefreshTick();
    EXPECT_FALSE (editor.undoButton.isEnabled());
    EXPECT_FALSE (editor.redoButton.isEnabled());
    EXPECT_TRUE (editor.undoButton.getTooltip().isEmpty());

    fe.setParameterWithUndo (TestProductProcessor::gain, 0.75f);
    editor.runRefreshTick();
    EXPECT_TRUE (editor.undoButton.isEnabled());
    EXPECT_FALSE (editor.redoButton.isEnabled());
    EXPECT_TRUE (editor.undoButton.getTooltip().isNotEmpty());

    // Linked slots: the state buttons are off and a copy is offered.
    processor().getManager().abLinked = true;
    editor.runRefreshTick();
    EXPECT_FALSE (editor.stateAButton.isEnabled());
    EXPECT_TRUE (editor.copyAToBButton.isEnabled());

    // Never both state buttons at once.
    for (int slot : { 0, 1, 0 })
    {
        // The slot index is stored as juce::uint8, so the int loop value is narrowed.
        processor().getManager().activeSlot = (juce::uint8) slot;
        editor.runRefreshTick();
        EXPECT_NE (editor.stateAButton.isVisible(), editor.stateBButton.isVisible());
        EXPECT_EQ (editor.stateAButton.isVisible(), slot == 0);
        EXPECT_EQ (editor.copyAToBButton.isVisible(), slot == 0);
        EXPECT_EQ (editor.copyBToAButton.isVisible(), slot == 1);
    }

    // Preset steps: at the first preset only "next"; the user slots are empty.
    processor().getManager().currentPreset = 0;
    editor.runRefreshTick();
    EXPECT_FALSE (editor.presetPrevButton.isEnabled());
    EXPECT_TRUE (editor.presetNextButton.isEnabled());
    processor().getManager().currentPreset = TestProductProcessor::numFactory - 1;
    editor.runRefreshTick();
    EXPECT_TRUE (editor.presetPrevButton.isEnabled());
    EXPECT_FALSE (editor.presetNextButton.isEnabled());
}

TEST_F (EditorBaseTest, TheLatencyNoticeComesOnceAndLeavesOtherBannersAlone)
{
    // A VST2 host running playback: the new latency waits for the next
    // prepare, and the window says so.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST);
    TestProductProcessor vst;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    vst.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    // Preparing the processor and processing one block put it into playback before the editor
    // opens.
    vst.processBlock (buffer, midi);

    TestProductEditor editor (vst);
    vst.updateLatency (64);
    ASSERT_TRUE (vst.isLatencyChangePending());
    editor.runRefreshTick();

    ASSERT_NE (editor.banner, nullptr);
    EXPECT_EQ (editor.banner->getText(), "The plugin latency has been changed to 64 samples. "
                                         "Please restart playback to refresh DAW latency compensation.");
    // The notice has its own colour and is tagged as a latency banner, which lets later ticks
    // remove it without touching other banners.
    EXPECT_EQ (editor.banner->getColour(), juce::Colour (0xffcdff80));
    EXPECT_EQ (editor.getBannerKind(), QuellwoodLabsEditor::BannerKind::latency);

    // Shown once per notice, not on every tick.
    juce::Component::SafePointer<juce::Component> shown (editor.banner.get());
    editor.runRefreshTick();
    EXPECT_EQ (shown.getComponent(), editor.banner.get());

    // Back to the latency the host knows: the notice goes.
    vst.updateLatency (0);
    editor.runRefreshTick();
    EXPECT_EQ (editor.banner, nullptr);

    // Playback prepared, or a latency the host knows: a latency notice
    // goes, an update notice stays.
    editor.showInfoBanner (juce::Colours::yellow, "update", "updateNotificationBanner_download", 0,
                           QuellwoodLabsEditor::BannerKind::update);
    // With editorOpenAtPrepare set, the next ticks treat the latency as known. They still must
    // leave the update banner in place.
    vst.editorOpenAtPrepare = true;
    editor.runRefreshTick();
    vst.updateLatency (0);
    editor.runRefreshTick();
    ASSERT_NE (editor.banner, nullptr);
    EXPECT_EQ (editor.banner->getText(), "update");
}

TEST_F (EditorBaseTest, TheUpdateNoticeIsShownAtMostOncePerDay)
{
    // One day in milliseconds: 24 × 60 × 60 × 1000.
    const juce::int64 day = 86400000;
    const juce::int64 now = 1'800'000'000'000LL;

    struct Case
    {
        const char* name;
        bool available, helpOpen, bannerShown;
        int notificationsSetting;
        juce::String lastPopup;
        bool shown;
    };

    // "due" was last shown one millisecond more than a day ago, and "within a day" 1000 ms less
    // than a day ago. A stored time after the clock's now is not treated as due. Any banner
    // already shown blocks the notice.
    const Case cases[] = {
        { "due", true, false, false, 1, juce::String (now - day - 1), true },
        { "never shown", true, false, false, 1, "", true },
        { "not newer", false, false, false, 1, "", false },
        { "notifications off", true, false, false, 0, "", false },
        { "within a day", true, false, false, 1, juce::String (now - day + 1000), false },
        { "in the future", true, false, false, 1, juce::String (now + day), false },
        { "another banner", true, false, true, 1, "", false },
    };

    for (const auto& c : cases)
    {
        auto clock = std::make_unique<ManualClock>();
        clock->wall = now;
        auto services = makeTestServices();
        // The manual clock goes into the services before the editor is built, so the editor reads
        // now from it.
        services->setClock (std::move (clock));

        setGlobal (processor(), 4, c.notificationsSetting);
        settings().setValue ("last_update_check", "last_popup_time", c.lastPopup);
        // The current version matches the product's 2.0.2, so the stored 2.1.0 is kept as the
        // version offered.
        settings().setValue ("current_version", "version", "2.0.2");
        settings().setValue ("last_update_check", "version", "2.1.0");

        TestProductEditor editor (processor(), std::move (services));
        editor.updateAvailable = c.available;

        if (c.bannerShown)
            editor.showInfoBanner (juce::Colours::grey, "other", {}, 0);

        ticks (editor, 99);
        EXPECT_EQ (editor.getBannerKind() == QuellwoodLabsEditor::BannerKind::update, false) << c.name;
        // Nothing shows in the first 99 ticks, and the check runs only on tick 100.
        editor.runRefreshTick(); // phase 100

        const bool shown = editor.getBannerKind() == QuellwoodLabsEditor::BannerKind::update;
        EXPECT_EQ (shown, c.shown) << c.name;

        if (shown)
        {
            EXPECT_EQ (editor.banner->getText(), "Version 2.1.0 now available! Click here to open the product page.");
            EXPECT_EQ (editor.banner->getAction(), "updateNotificationBanner_download");
            EXPECT_EQ (editor.banner->getColour(), juce::Colour (0xff9acd32));
            EXPECT_EQ (stored ("last_update_check", "last_popup_time"), juce::String (now));
            // Showing the notice stores now as the last popup time and clears updateAvailable.
            EXPECT_FALSE (editor.updateAvailable);

            // Closed by the user, it does not come back 200 ticks later.
            editor.removeBanner();
            ticks (editor, 200);
            EXPECT_EQ (editor.banner, nullptr) << c.name;
        }
    }
}

TEST_F (EditorBaseTest, AFailedOpenIsReported)
{
    TestProductEditor editor (processor());

    editor.launcher().openSucceeds = false;
    editor.openExternal ("http://quellwoodlabs.example/manual");
    // The failure arrives through the message loop, so messages are pumped until the banner
    // appears.
    ASSERT_TRUE (MessagePump::until ([&] { return editor.banner != nullptr; }));
    EXPECT_EQ (editor.banner->getText(), "Could not open http://quellwoodlabs.example/manual");

    editor.removeBanner();
    editor.openExternal ("--option");
    // The fake launcher receives "--option" too, as the joined list at the end shows, and its
    // failure is reported as well.
    ASSERT_NE (editor.banner, nullptr);

    editor.removeBanner();
    editor.launcher().openSucceeds = true;
    editor.openExternal ("/tmp/manual.pdf");
    MessagePump::forMs (50);
    // On success, 50 ms of message pumping passes with no banner shown.
    EXPECT_EQ (editor.banner, nullptr);
    EXPECT_EQ (editor.launcher().opened.joinIntoString ("|"),
               "http://quellwoodlabs.example/manual|--option|/tmp/manual.pdf");
}

TEST_F (EditorBaseTest, TheTimerThreadRefreshesAndStopsWithinItsBound)
{
    // The counter is shared with the editor, so it outlives the editor and can still be read after
    // the editor is deleted.
    auto counter = std::make_shared<std::atomic<int>> (0);
    auto editor = std::make_unique<TestProductEditor> (processor(), makeTestServices(), counter);

    ASSERT_TRUE (MessagePump::until ([&] { return counter->load() >= 3; }, 3000));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    editor->shutDownEditor();
    // Shutdown must join the timer thread within the editor's stated bound.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, (double) QuellwoodLabsEditor::timerThreadStopBoundMs);
    EXPECT_FALSE (editor->timerThread.isThreadRunning());

    // No refresh after the shutdown, also from a tick that was queued.
    const auto afterStop = counter->load();
    // This tick message holds the editor's pointer and is posted before the editor is deleted.
    // Delivering it later must not refresh anything.
    QuellwoodLabsEditor::TimerThreadMessage::Ptr late (new QuellwoodLabsEditor::TimerThreadMessage (editor.get(), 1));
    late->post();
    editor.reset();
    // Pumping gives the queued message time to be delivered.
    MessagePump::forMs (150);
    EXPECT_EQ (counter->load(), afterStop);
}

TEST_F (EditorBaseTest, ClosingOneOfTwoEditorsLeavesTheOtherRefreshingInItsOwnLook)
{
    for (bool closeFirst : { true, false })
    {
        TestProductProcessor second;
        auto c1 = std::make_shared<std::atomic<int>> (0), c2 = std::make_shared<std::atomic<int>> (0);
        auto e1 = std::make_unique<TestProductEditor> (processor(), makeTestServices(), c1);
        auto e2 = std::make_unique<TestProductEditor> (second, makeTestServices(), c2);

        // The newer one's skin is the default.
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &e2->overlayLookAndFeel);

        auto& closing = closeFirst ? e1 : e2;
        auto& staying = closeFirst ? e2 : e1;
        auto& stayingCount = closeFirst ? c2 : c1;

        closing.reset();
        // Closing either editor hands the default look-and-feel to the one that remains.
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &staying->overlayLookAndFeel);

        const int before = stayingCount->load();
        EXPECT_TRUE (MessagePump::until ([&] { return stayingCount->load() >= before + 3; }, 3000));

        staying.reset();
        // Once the last editor is gone, no overlay look-and-feel is left as the default.
        EXPECT_EQ (dynamic_cast<LookAndFeelOverlay*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    }
}

TEST_F (EditorBaseTest, ClosingDuringAStalledFetchReturnsAtOnceAndNobodyHearsOfIt)
{
    ::unsetenv ("http_proxy");
    LocalHttpServer server ([] (const juce::String&) { return LocalHttpServer::Reply::stalled(); });
    auto editor = std::make_unique<TestProductEditor> (processor());

    ASSERT_TRUE (editor->asyncUrl.start (juce::URL (server.address ("/zmk-vell")), AsyncUrl::textMode));
    // Waiting for a connection ensures the fetch is actually in flight, stalled on the server,
    // before the editor is destroyed.
    ASSERT_TRUE (MessagePump::until ([&] { return server.getNumConnections() > 0; }));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    editor.reset();
    // Destruction must not wait for the stalled fetch: it has to finish within 200 ms.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 200.0);

    // The fetch ends on its own soon after; nothing reaches the gone editor.
    EXPECT_TRUE (AsyncUrl::waitForAllFetches (2000));
    // The extra pumping delivers anything the ended fetch posted, while no editor exists to
    // receive it.
    MessagePump::forMs (100);
}
