/*
 * A preset selector that keeps the plain ComboBox behaviour for ordinary clicks and opens a
 * preset-management popup menu on a right-click or Ctrl-click. The menu is rebuilt on each opening
 * from the box's enable flags. Its chosen item id goes, with the box's parent, to onMenuResult or,
 * when that is unset, to QuellwoodLabsEditor::handleMenuResult.
 */
#include "framework/editor/PresetComboBox.h"

#include "framework/editor/QuellwoodLabsEditor.h"

PresetComboBox::PresetComboBox() : juce::ComboBox (juce::String())
{
}

PresetComboBox::~PresetComboBox() = default;

void PresetComboBox::resized()
{
    juce::ComboBox::resized();
    // Copied here so the popup menu's look-and-feel matches the box's latest scale; setScale
    // reaches it through resized.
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
        juce::ComboBox::mouseDown (e);
        return;
    }

    // A disabled box swallows menu clicks instead of passing them on to the ComboBox.
    if (! isEnabled())
        return;

    showPresetMenu();
}

juce::PopupMenu PresetComboBox::buildPresetMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (const_cast<LookAndFeelContextMenu*> (&menuLookAndFeel));

    menu.addItem (resetId, "Reset to Original State", resetEnabled);
    // Without user presets the menu holds only the reset item.
    if (! userPresetsAvailable)
        return menu;

    menu.addSeparator();
    menu.addItem (saveNewId, "Save As New Global User Preset...", true);
    menu.addItem (overwriteId, "Overwrite/Rename Selected User Preset...", overwriteEnabled);
    menu.addItem (deleteId, "Delete Selected User Preset", deleteEnabled);
    menu.addSeparator();
    menu.addItem (saveDefaultId, "Save As Default State", true);
    menu.addItem (revertDefaultId, "Revert Default State To Factory Setting", revertDefaultEnabled);
    menu.addSeparator();
    menu.addItem (copyId, "Copy State (Ctrl+C)", true);
    menu.addItem (pasteId, "Paste State (Ctrl+V)", true);
    menu.addItem (shareId, "Share State...", true);
    return menu;
}

void PresetComboBox::showPresetMenu()
{
    // The parent is held through a SafePointer, so the handler receives nullptr if the parent was
    // deleted while the menu was open; a dismissed menu still calls the handler, with result 0.
    auto handler = onMenuResult ? onMenuResult : std::function<void (int, juce::Component*)> (&QuellwoodLabsEditor::handleMenuResult);

    buildPresetMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                     [parent = juce::Component::SafePointer<juce::Component> (getParentComponent()),
                                      handler] (int result) { handler (result, parent.getComponent()); });
}
