// The editor's dialogs, context menu and toolbar as real windows on the
// virtual desktop. With VELL_WINDOW_PICTURES naming a folder, the toolbar at
// each scale is written there as a PNG, to be looked at.
#include "framework/editor/overlays/DynamicHelpOverlay.h"
#include "framework/editor/actions/EditorMenus.h"
#include "framework/editor/actions/EditorSettingsActions.h"
#include "framework/editor/overlays/InfoBanner.h"
#include "framework/editor/overlays/SettingsOverlay.h"
#include "framework/editor/overlays/SharePresetOverlay.h"
#include "framework/editor/actions/StateCode.h"
#include "framework/processor/settings/GlobalSettings.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestProductEditor.h"
#include "tests/xvfb/DesktopWindows.h"
#include "tests/editorframework/ScopedFullDisk.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{
// Each test gets its own processor and an editor that openEditorOnDesktop has put on the desktop
// with its curtain gone and the keyboard focus held, so menus and dialogs open as real windows.
class EditorDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This is written before the editor is built, so every test starts at scale 1.00 whatever
        // an earlier test chose. The context-menu test checks getUiScale() against 1.0 and the
        // settings test expects the 100% button to be on.
        GlobalSettings::getShared().setValue ("ui_scale", "scale", "1.00");

        editor = openEditorOnDesktop (processor);
    }

    void TearDown() override
    {
        // The window goes first, and the message loop then runs briefly so its teardown is handled
        // before the next test opens another one.
        editor.reset();
        MessagePump::forMs (20);
    }

    // This goes through the same menu handler as the preset menu's share entry. It returns null
    // when no overlay opened or the open one is not a share overlay.
    SharePresetOverlay* openShare()
    {
        QuellwoodLabsEditor::handleMenuResult (PresetMenuId::shareState, editor.get());
        return dynamic_cast<SharePresetOverlay*> (editor->openOverlay);
    }

    // Members are destroyed in reverse order, so the processor, declared first, outlives the
    // editor that refers to it.
    TestProductProcessor processor;
    std::unique_ptr<TestProductEditor> editor;
};

} // namespace

TEST_F (EditorDialogs, ShareShowsTheCodeCopyCopiesAndItsButtonsReachTheClipboardAndTheMailProgram)
{
    processor.setPlainValue (TestProductProcessor::gain, 3.5);
    QuellwoodLabsEditor::handleMenuResult (PresetMenuId::copyState, editor.get());
    const auto copied = editor->clipboard().text;
    // Clearing the clipboard means the later wait for non-empty text succeeds only once the
    // dialog's Copy button has written to it.
    editor->clipboard().text.clear();

    auto* share = openShare();
    ASSERT_NE (share, nullptr);
    ASSERT_NE (editor->dialog, nullptr);
    EXPECT_EQ (editor->dialog->getName(), "SHARE PRESET");
    EXPECT_EQ (share->getCode(), copied);
    EXPECT_TRUE (editor->dialog->isShowing());
    EXPECT_TRUE (editor->dialog->isCurrentlyModal());

    // Centred on the plug-in window.
    const auto centre = editor->getScreenBounds().getCentre();
    // The two-pixel tolerance allows for rounding when an odd-sized dialog is centred.
    const auto dialogCentre = editor->dialog->getScreenBounds().getCentre();
    EXPECT_LE (std::abs (centre.x - dialogCentre.x), 2);
    EXPECT_LE (std::abs (centre.y - dialogCentre.y), 2);

    share->getCopyButton().triggerClick();
    ASSERT_TRUE (MessagePump::until ([&] { return editor->clipboard().text.isNotEmpty(); }));
    EXPECT_EQ (editor->clipboard().text, copied);

    share->getEmailButton().triggerClick();
    ASSERT_TRUE (MessagePump::until ([&] { return editor->launcher().opened.size() == 1; }));
    EXPECT_TRUE (editor->launcher().opened[0].startsWith ("mailto:?subject="));

    // Neither button closes the dialog; its close button does.
    EXPECT_NE (editor->dialog, nullptr);
    // Closing is synchronous: both the dialog and openOverlay are checked at once, with no
    // pumping.
    editor->dialog->closeButtonPressed();
    EXPECT_EQ (editor->dialog, nullptr);
    EXPECT_EQ (editor->openOverlay, nullptr);
}

TEST_F (EditorDialogs, AFailedMailLaunchIsReported)
{
    auto* share = openShare();
    ASSERT_NE (share, nullptr);

    // The test launcher now reports failure, and the report arrives as a banner, which is waited
    // for rather than expected at once.
    editor->launcher().openSucceeds = false;
    share->getEmailButton().triggerClick();
    ASSERT_TRUE (MessagePump::until ([&] { return editor->banner != nullptr; }));
}

TEST_F (EditorDialogs, ASecondDialogClosesTheFirst)
{
    ASSERT_NE (openShare(), nullptr);
    // The SafePointer turns null only when the first dialog's window is deleted, so a hidden but
    // living window would fail the check at 376.
    const juce::Component::SafePointer<juce::Component> first (editor->dialog.get());

    ASSERT_NE (openShare(), nullptr);
    EXPECT_EQ (first, nullptr);
    EXPECT_NE (editor->dialog, nullptr);

    // A banner that closes meanwhile leaves the dialog open.
    editor->showInfoBanner (juce::Colours::orange, "note", {}, 1);
    // The banner goes away by itself; the check after it shows its closing does not take the
    // dialog with it.
    ASSERT_TRUE (MessagePump::until ([&] { return editor->banner == nullptr; }));
    EXPECT_NE (editor->dialog, nullptr);
}

TEST_F (EditorDialogs, ARightClickOpensTheContextMenuUnderThePointerAndAPlainClickNothing)
{
    using M = juce::ModifierKeys;
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> at (150.0f, 120.0f);
    const auto now = juce::Time::getCurrentTime();

    // This builds a mouse-down at `at` in the editor's own coordinates, with the editor as both
    // event and originating component and only the modifier flags varying.
    const auto press = [&] (int mods)
    {
        return juce::MouseEvent (source, at, M (mods), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, editor.get(), editor.get(), now, at,
                                 now, 1, false);
    };

    // A plain left press must open no window; the 100 ms pump gives any asynchronous menu time to
    // appear before the check.
    editor->mouseDown (press (M::leftButtonModifier));
    MessagePump::forMs (100);
    EXPECT_EQ (newestWindowBesides (*editor), nullptr);

    // The context menu opens on both a right press and a Ctrl+left press. The cast makes both list
    // items ints.
    for (const int mods : { (int) M::rightButtonModifier, M::leftButtonModifier | M::ctrlModifier })
    {
        SCOPED_TRACE (mods);
        editor->mouseDown (press (mods));

        juce::Component::SafePointer<juce::Component> menu;
        ASSERT_TRUE (MessagePump::until ([&] { return (menu = newestWindowBesides (*editor)) != nullptr; }));

        // `at` is editor-local, so it is converted to screen space before the menu's top-left is
        // compared within 8 pixels.
        const auto pointer = editor->localPointToGlobal (at.roundToInt());
        EXPECT_LE (std::abs (menu->getScreenX() - pointer.x), 8);
        EXPECT_LE (std::abs (menu->getScreenY() - pointer.y), 8);

        // Dismissed: nothing happens.
        juce::PopupMenu::dismissAllActiveMenus();
        // Dismissing hands the menu no item, so no dialog may open and the scale must stay at the
        // 1.0 that SetUp wrote.
        MessagePump::forMs (100);
        EXPECT_EQ (editor->dialog, nullptr);
        EXPECT_EQ (editor->getUiScale(), 1.0f);
    }

    // A disabled editor opens nothing.
    editor->setEnabled (false);
    editor->mouseDown (press (M::rightButtonModifier));
    MessagePump::forMs (100);
    EXPECT_EQ (newestWindowBesides (*editor), nullptr);
}

TEST_F (EditorDialogs, TheToolbarAtEveryScale)
{
    // Each menu id is paired with the scale it must set, and the ASSERT_EQ checks that the handler
    // applied it.
    for (const auto& [id, scale] : { std::pair<int, float> { 20, 1.0f }, { 21, 1.25f }, { 22, 1.5f } })
    {
        SCOPED_TRACE (scale);
        QuellwoodLabsEditor::handleMenuResult (id, editor.get());
        ASSERT_EQ (editor->getUiScale(), scale);
        MessagePump::forMs (50);

        // Only the toolbar strip plus 40 pixels below it is pictured.
        writeWindowPicture (*editor, editor->getLocalBounds().withHeight (editor->getToolbarHeight() + 40), "toolbar-", scale);
    }
}

TEST_F (EditorDialogs, TheSettingsButtonOpensThePageAndItsActionsWriteTheSettings)
{
    auto& globals = processor.getGlobalParamList();
    const auto global = [&globals] (int index) { return globals.getParameter (index).getProcessingInt(); };

    // The suite's other tests share the settings files: they get back what
    // they had.
    juce::String modeBefore;
    GlobalSettings::getShared().getValue ("sliderIncrement", "mode", modeBefore);
    const std::array<int, 5> before { global (0), global (1), global (2), global (3), global (4) };
    const bool highestBefore = processor.isAlwaysHighestQuality();
    // Its destructor runs when the test ends, even after an ASSERT returns early. It writes back
    // the five globals, the increment mode (stored as "1" or otherwise) and the quality flag.
    struct Restore
    {
        ~Restore()
        {
            for (int i = 0; i < 5; ++i)
                EditorSettingsActions::writeGlobalSetting (p, i, (double) values[(size_t) i]);
            EditorSettingsActions::setSliderIncrementMode (mode == "1");
            EditorSettingsActions::setHighestQualityRendering (p, highest);
        }

        QuellwoodLabsAudioProcessor& p;
        std::array<int, 5> values;
        juce::String mode;
        bool highest;
    } restore { processor, before, modeBefore, highestBefore };

    // Without the page open, its actions do nothing.
    editor->actionListenerCallback ("changeSettings_sliderMode");
    // With no settings page open, the action is ignored and global 0 keeps its old value.
    EXPECT_EQ (global (0), before[0]);

    editor->buttonClicked (&editor->settingsButton);
    auto* page = dynamic_cast<SettingsOverlay*> (editor->openOverlay);
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (editor->dialog->getName(), "SETTINGS");
    EXPECT_TRUE (page->scale100Button.getToggleState());
    EXPECT_FALSE (page->scale125Button.getToggleState());

    // Notifications are off, so nothing changes until actionListenerCallback reads the page's
    // controls. This shows the action takes its value from the page: on gives 1 and off gives 0.
    page->linearButton.setToggleState (true, juce::dontSendNotification);
    editor->actionListenerCallback ("changeSettings_sliderMode");
    EXPECT_EQ (global (0), 1);
    page->linearButton.setToggleState (false, juce::dontSendNotification);
    editor->actionListenerCallback ("changeSettings_sliderMode");
    EXPECT_EQ (global (0), 0);

    page->dragSensitivitySlider.setValue (137.0, juce::dontSendNotification);
    editor->actionListenerCallback ("changeSettings_mouseSensitivity");
    EXPECT_EQ (global (1), 137);

    // Turning off the daily check sets both global 3 and global 4 to 0.
    page->checkDailyToggle.setToggleState (false, juce::dontSendNotification);
    editor->actionListenerCallback ("changeSettings_checkForUpdate");
    EXPECT_EQ (global (3), 0);
    EXPECT_EQ (global (4), 0);

    page->mouseToggle.setToggleState (true, juce::dontSendNotification);
    editor->actionListenerCallback ("changeSettings_sliderIncrementMode");
    juce::String mode;
    GlobalSettings::getShared().getValue ("sliderIncrement", "mode", mode);
    // With mouseToggle on, the stored increment mode reads "0".
    EXPECT_EQ (mode, "0");

    page->highestQualityToggle.setToggleState (true, juce::dontSendNotification);
    editor->actionListenerCallback ("changeSettings_useHighestQualityRendering");
    EXPECT_TRUE (processor.isAlwaysHighestQuality());

    // The scale: the page stays open, at the new scale.
    page->scale100Button.setToggleState (false, juce::dontSendNotification);
    page->scale125Button.setToggleState (true, juce::dontSendNotification);
    editor->actionListenerCallback ("changeSettings_scale");
    EXPECT_EQ (editor->getUiScale(), 1.25f);
    ASSERT_NE (editor->dialog, nullptr);
    EXPECT_EQ (editor->dialog->getScale(), 1.25f);

    // An unknown action does nothing.
    editor->actionListenerCallback ("changeSettings_somethingElse");
    editor->actionListenerCallback ("editInstanceNamerOverlay_rename");
    EXPECT_NE (editor->dialog, nullptr);

    writeWindowPicture (*editor->dialog, editor->dialog->getLocalBounds(), "settings-", 1.25f);
}

TEST_F (EditorDialogs, ASettingTheDiskRefusesIsReported)
{
    editor->buttonClicked (&editor->settingsButton);
    auto* page = dynamic_cast<SettingsOverlay*> (editor->openOverlay);
    ASSERT_NE (page, nullptr);

    page->dragSensitivitySlider.setValue (20.0, juce::dontSendNotification);
    {
        // The banner is checked right after the full-disk scope ends, with no pumping, so the
        // failed write must be reported inside the callback itself.
        const ScopedFullDisk fullDisk;
        editor->actionListenerCallback ("changeSettings_mouseSensitivity");
    }

    ASSERT_NE (editor->banner, nullptr);
    EXPECT_TRUE (editor->banner->getText().contains ("could not be saved"));
}

TEST_F (EditorDialogs, HelpModeStaysInTheEditorWhileTheSettingsPageOpensInItsOwnWindow)
{
    // The toggle is set first because buttonClicked reads the button's state rather than flipping
    // it.
    editor->helpButton.setToggleState (true, juce::dontSendNotification);
    editor->buttonClicked (&editor->helpButton);
    ASSERT_NE (editor->helpOverlay, nullptr);

    editor->buttonClicked (&editor->settingsButton);
    EXPECT_NE (dynamic_cast<SettingsOverlay*> (editor->openOverlay), nullptr);
    EXPECT_NE (editor->helpOverlay, nullptr);
    // The help overlay stays a child of the editor while the settings page lives in its own dialog
    // window, and switching help off later leaves that dialog open.
    EXPECT_EQ (editor->helpOverlay->getParentComponent(), editor.get());

    editor->helpButton.setToggleState (false, juce::dontSendNotification);
    editor->buttonClicked (&editor->helpButton);
    EXPECT_EQ (editor->helpOverlay, nullptr);
    EXPECT_NE (editor->dialog, nullptr);
}
