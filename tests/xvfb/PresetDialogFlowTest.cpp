// The preset menu's dialogs from the menu to the preset store, as a user
// goes through them: which dialog each choice opens, what confirming it
// does, and what the user is told when it cannot be done.
#include "framework/editor/actions/EditorMenus.h"
#include "framework/editor/actions/EditorPresetActions.h"
#include "framework/editor/overlays/InfoBanner.h"
#include "framework/editor/overlays/PresetDialogs.h"
#include "framework/processor/settings/GlobalSettings.h"
#include "tests/editorframework/ScopedFullDisk.h"
#include "tests/framework/DataFolderFixture.h"
#include "tests/xvfb/DesktopWindows.h"

#include <gtest/gtest.h>

namespace
{
using P = TestProductProcessor;

// Each test gets a fresh processor and an editor opened on the desktop over the data folder
// fixture. TearDown destroys the editor before the processor it was opened for, and only then lets
// the data fixture clean up.
class PresetDialogFlow : public DataFolderFixture
{
protected:
    void SetUp() override
    {
        DataFolderFixture::SetUp();
        processor = std::make_unique<P>();
        editor = openEditorOnDesktop (*processor);
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
        // Messages posted while the windows closed are handled before the data folder goes away.
        MessagePump::forMs (20);
        DataFolderFixture::TearDown();
    }

    // Runs a preset menu choice the way the menu's callback does, with this editor as target, and
    // without showing any menu.
    void choose (int menuId) { QuellwoodLabsEditor::handleMenuResult (menuId, editor.get()); }

    // The open overlay as the given dialog type; null when none is open or the open one is of
    // another type.
    template <typename Dialog>
    Dialog* openDialog() const { return dynamic_cast<Dialog*> (editor->openOverlay); }

    /** Types a name and presses the dialog's confirm button; waits until the
        dialog has sent its action and asked to be closed. */
    void confirmName (NameDialogOverlay& dialog, const juce::String& name)
    {
        // Passing true sends the change notification, so the dialog reacts to the name as if it
        // had been typed.
        dialog.nameEditor.setText (name, true);
        // The SafePointer turns null once the dialog window is deleted, and the wait below uses
        // that to tell that the dialog closed. The wait's result is ignored: on a timeout the
        // checks that follow fail instead.
        const juce::Component::SafePointer<juce::Component> window (editor->dialog.get());
        dialog.confirmButton.triggerClick();
        MessagePump::until ([&] { return window == nullptr; });
    }

    void confirm (ConfirmationOverlay& dialog)
    {
        const juce::Component::SafePointer<juce::Component> window (editor->dialog.get());
        dialog.confirmButton.triggerClick();
        MessagePump::until ([&] { return window == nullptr; });
    }

    /** A user preset made through the dialog. */
    void createThroughTheDialog (const juce::String& name)
    {
        choose (PresetMenuId::saveAsNewUserPreset);
        auto* add = openDialog<AddUserPresetOverlay>();
        ASSERT_NE (add, nullptr);
        confirmName (*add, name);
    }

    ParamManager& manager() { return processor->getManager(); }
    // A slot is in use when its working preset has content; the index is cast for the vector
    // lookup.
    bool inUse (int slot) { return manager().workingPresets[(size_t) slot].hasContent; }

    std::unique_ptr<P> processor;
    std::unique_ptr<TestProductEditor> editor;
};
} // namespace

TEST_F (PresetDialogFlow, CreatingAPresetThroughItsDialogAndThenTheSlotsRunOut)
{
    processor->setPlainValue (P::gain, 4.0);
    createThroughTheDialog ("Lead Vocal");

    // User slots follow the factory presets, so the first preset created lands at numFactory and
    // becomes current.
    const int first = P::numFactory;
    EXPECT_EQ (manager().currentPreset, first);
    EXPECT_TRUE (inUse (first));
    EXPECT_EQ (manager().workingPresets[(size_t) first].name, "Lead Vocal");
    EXPECT_EQ (editor->dialog, nullptr);

    createThroughTheDialog ("Backing");
    EXPECT_TRUE (inUse (first + 1));

    // Both user slots are taken: the menu says so instead.
    choose (PresetMenuId::saveAsNewUserPreset);
    EXPECT_EQ (openDialog<AddUserPresetOverlay>(), nullptr);
    ASSERT_NE (openDialog<CannotCreatePresetOverlay>(), nullptr);
    // The notice is told apart by its window name.
    EXPECT_EQ (editor->dialog->getName(), "ALL USER PRESET SLOTS IN USE");
}

TEST_F (PresetDialogFlow, ASlotTakenWhileTheDialogWasOpenIsReported)
{
    createThroughTheDialog ("Mine");

    choose (PresetMenuId::saveAsNewUserPreset);
    auto* add = openDialog<AddUserPresetOverlay>();
    ASSERT_NE (add, nullptr);

    // Another instance takes the last slot meanwhile.
    {
        P other;
        // A second processor writes to the same data folder and is gone before the confirm, so the
        // open dialog finds the slot taken only when it tries to store.
        ASSERT_EQ (EditorPresetActions::addUserPreset (other, "Theirs"), EditorPresetActions::Result::done);
    }

    const auto current = manager().currentPreset;
    add->nameEditor.setText ("Too Late", true);
    add->confirmButton.triggerClick();
    // The failure shows up after the click is handled, so the test waits for the notice rather
    // than checking at once.
    ASSERT_TRUE (MessagePump::until ([&] { return openDialog<CannotCreatePresetOverlay>() != nullptr; }));
    MessagePump::forMs (50);

    // The notice stays until the user closes it; nothing was stored.
    EXPECT_NE (openDialog<CannotCreatePresetOverlay>(), nullptr);
    EXPECT_EQ (manager().currentPreset, current);
    EXPECT_FALSE (readFile ("ZMK Vell.conf").contains ("Too Late"));
}

TEST_F (PresetDialogFlow, AFailedWriteIsShownAndThePresetIsNotMarkedSaved)
{
    choose (PresetMenuId::saveAsNewUserPreset);
    auto* add = openDialog<AddUserPresetOverlay>();
    ASSERT_NE (add, nullptr);

    {
        // Writes fail only while fullDisk lives, and the confirm runs inside that scope.
        // Afterwards the slot stays empty, preset 0 stays current and the banner carries the
        // save-failed text.
        const ScopedFullDisk fullDisk;
        confirmName (*add, "Lost");
    }

    EXPECT_FALSE (inUse (P::numFactory));
    EXPECT_EQ (manager().currentPreset, 0);
    ASSERT_NE (editor->banner, nullptr);
    EXPECT_EQ (editor->banner->getText(), EditorPresetActions::saveFailedText);
}

TEST_F (PresetDialogFlow, OverwriteRenamesTheCurrentPresetAndDeleteRemovesIt)
{
    createThroughTheDialog ("Drums");
    const int slot = manager().currentPreset;

    choose (PresetMenuId::overwriteUserPreset);
    auto* overwrite = openDialog<OverwriteUserPresetOverlay>();
    ASSERT_NE (overwrite, nullptr);
    EXPECT_EQ (editor->dialog->getName(), "OVERWRITE USER PRESET");
    // The overwrite dialog starts with the current preset's name, and its confirm is already
    // enabled.
    EXPECT_EQ (overwrite->nameEditor.getText(), "Drums");
    EXPECT_TRUE (overwrite->confirmButton.isEnabled());

    processor->setPlainValue (P::gain, -2.0);
    confirmName (*overwrite, "Drum Bus");
    EXPECT_EQ (manager().workingPresets[(size_t) slot].name, "Drum Bus");
    // The stored file holds the new name in its _Name_ entry, and the working preset is renamed
    // too.
    EXPECT_TRUE (readFile ("ZMK Vell.conf").contains ("_Name_=\"Drum Bus\""));

    choose (PresetMenuId::deleteUserPreset);
    auto* deletion = openDialog<DeleteUserPresetOverlay>();
    ASSERT_NE (deletion, nullptr);
    EXPECT_EQ (deletion->presetName, "Drum Bus");
    confirm (*deletion);

    EXPECT_FALSE (inUse (slot));
    // Deleting moves the current preset off the removed slot.
    EXPECT_NE (manager().currentPreset, slot);

    // A factory preset is never offered for deletion.
    choose (PresetMenuId::deleteUserPreset);
    EXPECT_EQ (editor->dialog, nullptr);
}

TEST_F (PresetDialogFlow, TheDefaultStateIsStoredAndRevertedThroughItsDialogs)
{
    processor->setPlainValue (P::gain, 5.0);

    // Storing the default fills slot 0 and makes it current. Reverting empties slot 0 again and
    // brings gain back to 0.0.
    choose (PresetMenuId::saveAsDefault);
    auto* store = openDialog<OverwriteDefaultPresetOverlay>();
    ASSERT_NE (store, nullptr);
    EXPECT_EQ (editor->dialog->getName(), "OVERWRITE DEFAULT PRESET");
    confirm (*store);
    EXPECT_TRUE (inUse (0));
    EXPECT_EQ (manager().currentPreset, 0);

    choose (PresetMenuId::revertDefault);
    auto* revert = openDialog<RevertDefaultPresetOverlay>();
    ASSERT_NE (revert, nullptr);
    EXPECT_EQ (editor->dialog->getName(), "REVERT DEFAULT PRESET");
    confirm (*revert);
    EXPECT_FALSE (inUse (0));
    EXPECT_EQ (processor->plainValue (P::gain), 0.0);
}

TEST_F (PresetDialogFlow, RenameInstanceOpensWithTheInstanceName)
{
    choose (PresetMenuId::renameInstance);
    auto* rename = openDialog<EditInstanceNameOverlay>();
    ASSERT_NE (rename, nullptr);
    EXPECT_EQ (editor->dialog->getName(), "RENAME INSTANCE");
    EXPECT_EQ (rename->nameEditor.getText(), processor->getInstanceName());
    // The confirm stays disabled while the field holds the current name; a new name enables it and
    // is stored on confirm.
    EXPECT_FALSE (rename->confirmButton.isEnabled()); // its own name is taken

    confirmName (*rename, "Snare Top");
    EXPECT_EQ (processor->getInstanceName(), "Snare Top");
}
