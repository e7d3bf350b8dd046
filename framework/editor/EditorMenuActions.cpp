// What the editor's context menu and the preset list's menu do.
#include "framework/editor/EditorMenus.h"
#include "framework/editor/EditorParameterActions.h"
#include "framework/editor/QuellwoodLabsEditor.h"
#include "framework/editor/SharePresetOverlay.h"
#include "framework/editor/StateCode.h"

// The menu result arrives with the component the menu was shown for. That component is cast back
// to an editor, and the call ends without action when it is not one or the editor is already shut
// down.
void QuellwoodLabsEditor::handleMenuResult (int result, juce::Component* component)
{
    auto* editor = dynamic_cast<QuellwoodLabsEditor*> (component);
    if (editor == nullptr || editor->isShutDown())
        return;

    auto& processor = editor->labsProcessor;

    // EditorMenus::actionFor turns the raw menu id into an action. The preset, default and
    // instance actions listed last fall through and do nothing here.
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
            share->setCode (StateCode::write (processor.getFrontEnd()));

            // The share overlay can outlive the editor. Its callbacks therefore hold a SafePointer
            // and do nothing once the editor is gone.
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

            // Ownership of the overlay passes to openDialog through the released pointer.
            editor->openDialog (share.release());
            break;
        }

        case MenuAction::setScale:
            // scaleFor reads the scale from the same result id that selected setScale.
            editor->setUiScale (EditorMenus::scaleFor (result));
            break;

        case MenuAction::saveAsNewUserPreset:
        case MenuAction::overwriteUserPreset:
        case MenuAction::deleteUserPreset:
        case MenuAction::saveAsDefault:
        case MenuAction::revertDefault:
        case MenuAction::renameInstance:
        case MenuAction::none:
            break;
    }
}
