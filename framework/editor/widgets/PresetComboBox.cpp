/*
 * Sends each press on the preset box either to the stock combo box, which opens the list, or to
 * the preset menu. The menu is built from the enable flags and shown asynchronously. The chosen
 * item id then goes to onMenuResult, or to the editor's static handleMenuResult when that is
 * empty, together with the box's parent. setScale and resized keep the menu's look-and-feel scale
 * in step with the box.
 */
#include "framework/editor/widgets/PresetComboBox.h"

#include "framework/editor/actions/EditorMenus.h"
#include "framework/editor/base/QuellwoodLabsEditor.h"

PresetComboBox::PresetComboBox() : juce::ComboBox (juce::String())
{
}

PresetComboBox::~PresetComboBox() = default;

void PresetComboBox::resized()
{
    juce::ComboBox::resized();
    // The menu look-and-feel takes the scale here, so each relayout also passes the current
    // interface scale to the next menu.
    menuLookAndFeel.scale = scale;
}

void PresetComboBox::setScale (float newScale)
{
    // An unchanged scale skips the relayout.
    if (newScale != scale)
    {
        scale = newScale;
        resized();
    }
}

bool PresetComboBox::isMenuClick (const juce::ModifierKeys& mods)
{
    // JUCE counts only the right button as a popup click on Linux; a
    // Ctrl-click asks for the menu too, and then only for the menu.
    return mods.isPopupMenu() || mods.isCtrlDown();
}

void PresetComboBox::mouseDown (const juce::MouseEvent& e)
{
    if (! isMenuClick (e.mods))
    {
        // Plain clicks keep the stock combo box behaviour of opening the preset list.
        juce::ComboBox::mouseDown (e);
        return;
    }

    // A disabled box ignores menu clicks, and it does not open the list either.
    if (! isEnabled())
        return;

    showPresetMenu();
}

juce::PopupMenu PresetComboBox::buildPresetMenu() const
{
    juce::PopupMenu menu;
    // The cast is needed only because this method is const; the menu draws with the box's own
    // look-and-feel member.
    menu.setLookAndFeel (const_cast<LookAndFeelContextMenu*> (&menuLookAndFeel));

    menu.addItem (PresetMenuId::resetPreset, MenuTexts::resetPreset, resetEnabled);
    // Without user presets the menu holds only the reset item.
    if (! userPresetsAvailable)
        return menu;

    menu.addSeparator();
    menu.addItem (PresetMenuId::saveAsNewUserPreset, MenuTexts::saveAsNewUserPreset, true);
    menu.addItem (PresetMenuId::overwriteUserPreset, MenuTexts::overwriteUserPreset, overwriteEnabled);
    menu.addItem (PresetMenuId::deleteUserPreset, MenuTexts::deleteUserPreset, deleteEnabled);
    menu.addSeparator();
    menu.addItem (PresetMenuId::saveAsDefault, MenuTexts::saveAsDefault, true);
    menu.addItem (PresetMenuId::revertDefault, MenuTexts::revertDefault, revertDefaultEnabled);
    menu.addSeparator();
    menu.addItem (PresetMenuId::copyState, MenuTexts::copyState, true);
    menu.addItem (PresetMenuId::pasteState, MenuTexts::pasteState, true);
    menu.addItem (PresetMenuId::shareState, MenuTexts::shareState, true);
    return menu;
}

void PresetComboBox::showPresetMenu()
{
    // The handler is copied into the callback, so later changes to onMenuResult do not affect a
    // menu that is already open.
    auto handler = onMenuResult ? onMenuResult : std::function<void (int, juce::Component*)> (&QuellwoodLabsEditor::handleMenuResult);

    buildPresetMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                     [parent = juce::Component::SafePointer<juce::Component> (getParentComponent()),
                                      handler] (int result) { handler (result, parent.getComponent()); });
}
