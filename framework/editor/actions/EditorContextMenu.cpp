// The editor's right-click menu and its copy and paste shortcuts.
#include "framework/editor/actions/EditorMenus.h"
#include "framework/editor/actions/EditorParameterActions.h"
#include "framework/editor/base/QuellwoodLabsEditor.h"
#include "framework/editor/actions/StateCode.h"

namespace
{
/** The banner of a paste that found nothing, or not everything, to load. */
const juce::Colour noticeColour (0xffe0a030);
constexpr int noticeMs = 6000;
}

void QuellwoodLabsEditor::mouseDown (const juce::MouseEvent& e)
{
    // isEnabled is false as well when a parent is disabled.
    if (isShutDown() || ! isEnabled() || ! EditorMenus::isContextMenuClick (e.mods))
        return;

    auto menu = EditorMenus::buildContextMenu (uiScale, labsProcessor.getInstanceName());
    menu.setLookAndFeel (&contextMenuLookAndFeel);

    // Where the button went down, through the event's own component: a
    // press the display hands over opens the menu under the pointer too.
    const auto at = e.getMouseDownScreenPosition();
    const auto options = juce::PopupMenu::Options().withTargetScreenArea ({ at.x, at.y, 0, 0 });

    // The answer comes only while the editor lives; a closed editor's menu
    // is taken down with it.
    AsyncUi::showMenu (std::move (menu), *this, options,
                       [safeThis = juce::Component::SafePointer<QuellwoodLabsEditor> (this)] (int result)
                       { handleMenuResult (result, safeThis.getComponent()); },
                       &menuBusy);
}

bool QuellwoodLabsEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    switch (EditorMenus::shortcutFor (key))
    {
        case EditorMenus::Shortcut::copyState:  copyStateToClipboard();    return true;
        case EditorMenus::Shortcut::pasteState: pasteStateFromClipboard(); return true;
        case EditorMenus::Shortcut::none:       break;
    }

    return false;
}

void QuellwoodLabsEditor::copyStateToClipboard()
{
    services->clipboard().setText (StateCode::write (labsProcessor.getFrontEnd()));
}

void QuellwoodLabsEditor::pasteStateFromClipboard()
{
    if (const auto notice = EditorParameterActions::pasteFromClipboard (labsProcessor, services->clipboard());
        notice.isNotEmpty())
        showInfoBanner (noticeColour, notice, {}, noticeMs);
}
