// What the editor's context menu and the preset list's menu do.
#include "framework/editor/actions/EditorMenus.h"
#include "framework/editor/actions/EditorParameterActions.h"
#include "framework/editor/overlays/PresetDialogs.h"
#include "framework/editor/base/QuellwoodLabsEditor.h"
#include "framework/editor/overlays/SharePresetOverlay.h"
#include "framework/editor/actions/StateCode.h"
#include "framework/processor/settings/GlobalSettings.h"
#include "framework/processor/presets/PresetStore.h"

// The menu's callback calls this without an editor of its own, so the editor comes in as a
// component pointer that may be null. The item id may come from either menu.
void QuellwoodLabsEditor::handleMenuResult (int result, juce::Component* component)
{
    // Nothing happens for a null pointer (the SafePointer of a closed editor), a component of
    // another type, or an editor that is shutting down.
    auto* editor = dynamic_cast<QuellwoodLabsEditor*> (component);
    if (editor == nullptr || editor->isShutDown())
        return;

    auto& processor = editor->labsProcessor;

    switch (EditorMenus::actionFor (result))
    {
        case MenuAction::resetPreset:
            EditorParameterActions::revertPreset (processor);
            break;

        case MenuAction::copyState:
            editor->copyStateToClipboard();
            break;

        case MenuAction::pasteState:
            editor->pasteStateFromClipboard();
            break;

        case MenuAction::shareState:
        {
            auto share = std::make_unique<SharePresetOverlay> ("SHARE PRESET");
            // The code is written once, when the overlay opens, so later parameter changes do not
            // alter what it shows.
            share->setCode (StateCode::write (processor.getFrontEnd()));

            // The overlay's callbacks may run after this function returns. Each one checks the
            // safe pointer first, so an editor that has closed is not touched.
            const juce::Component::SafePointer<QuellwoodLabsEditor> safeEditor (editor);
            share->copyToClipboard = [safeEditor] (const juce::String& code)
            {
                if (safeEditor != nullptr)
                    safeEditor->getServices().clipboard().setText (code);
            };
            share->openAddress = [safeEditor] (const juce::String& address)
            {
                if (safeEditor != nullptr)
                    safeEditor->openExternal (address);
            };

            editor->openDialog (share.release());
            break;
        }

        case MenuAction::setScale:
            // This path is reached only for the three scale ids, because actionFor gives setScale
            // for no others, so scaleFor never returns 0 here.
            editor->setUiScale (EditorMenus::scaleFor (result));
            break;

        case MenuAction::saveAsNewUserPreset:
        {
            // Not reserved: the slot is searched again when the user confirms.
            auto& frontEnd = processor.getFrontEnd();
            int slot = -1;
            {
                // The reload lock is held only for the search, and the dialog opens after it is
                // released.
                const juce::ScopedLock reload (GlobalSettings::getShared().reloadLock);
                slot = findFreeUserPresetSlot (frontEnd.getManager(), frontEnd.productSettingsFileName);
            }

            // A slot of -1 means no slot is free, and the user then gets a notice instead of the
            // naming dialog.
            if (slot >= 0)
                editor->openDialog (new AddUserPresetOverlay ("CREATE USER PRESET", &frontEnd));
            else
                editor->openDialog (new CannotCreatePresetOverlay ("ALL USER PRESET SLOTS IN USE"));
            break;
        }

        case MenuAction::overwriteUserPreset:
        {
            auto& frontEnd = processor.getFrontEnd();
            const int current = PresetNameRules::currentPresetIndex (frontEnd);
            editor->openDialog (new OverwriteUserPresetOverlay ("OVERWRITE USER PRESET", &frontEnd,
                                                                PresetNameRules::currentPresetName (frontEnd), current));
            break;
        }

        case MenuAction::deleteUserPreset:
        {
            // Only a user preset can be deleted: a question naming a factory
            // preset would ask about something that cannot happen.
            auto& frontEnd = processor.getFrontEnd();
            const int current = PresetNameRules::currentPresetIndex (frontEnd);
            // Indices below numFactoryPresets are factory presets. With 3 of them, current 2 ends
            // here without a dialog, while current 3 asks about the first user slot.
            if (current < frontEnd.getManager().numFactoryPresets)
                break;

            editor->openDialog (new DeleteUserPresetOverlay ("DELETE USER PRESET", PresetNameRules::currentPresetName (frontEnd),
                                                             &frontEnd, current));
            break;
        }

        case MenuAction::saveAsDefault:
            editor->openDialog (new OverwriteDefaultPresetOverlay ("OVERWRITE DEFAULT PRESET"));
            break;

        case MenuAction::revertDefault:
            editor->openDialog (new RevertDefaultPresetOverlay ("REVERT DEFAULT PRESET"));
            break;

        case MenuAction::renameInstance:
            editor->openDialog (new EditInstanceNameOverlay ("RENAME INSTANCE", &processor));
            break;

        // A dismissed menu and any unknown id reach this case through actionFor and do nothing.
        case MenuAction::none:
            break;
    }
}
