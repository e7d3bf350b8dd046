/*
 * Translates between menu item ids and the actions and scales they stand for, and tests the clicks
 * and keys that open the menu or trigger a shortcut. buildContextMenu puts its items under the
 * PresetMenuId values that actionFor and scaleFor later decode. An id added to a menu therefore
 * needs a case in actionFor, or choosing it falls to none.
 */
#include "framework/editor/actions/EditorMenus.h"

namespace EditorMenus
{
MenuAction actionFor (int menuId) noexcept
{
    switch (menuId)
    {
        case PresetMenuId::resetPreset:         return MenuAction::resetPreset;
        case PresetMenuId::saveAsNewUserPreset: return MenuAction::saveAsNewUserPreset;
        case PresetMenuId::overwriteUserPreset: return MenuAction::overwriteUserPreset;
        case PresetMenuId::deleteUserPreset:    return MenuAction::deleteUserPreset;
        case PresetMenuId::copyState:           return MenuAction::copyState;
        case PresetMenuId::pasteState:          return MenuAction::pasteState;
        case PresetMenuId::shareState:          return MenuAction::shareState;
        case PresetMenuId::saveAsDefault:       return MenuAction::saveAsDefault;
        case PresetMenuId::revertDefault:       return MenuAction::revertDefault;
        // The three scale ids share one action, and the handler then asks scaleFor which scale the
        // id means.
        case PresetMenuId::scale100:
        case PresetMenuId::scale125:
        case PresetMenuId::scale150:            return MenuAction::setScale;
        case PresetMenuId::renameInstance:      return MenuAction::renameInstance;
        default:                                return MenuAction::none;
    }
}

float scaleFor (int menuId) noexcept
{
    switch (menuId)
    {
        case PresetMenuId::scale100: return 1.0f;
        case PresetMenuId::scale125: return 1.25f;
        case PresetMenuId::scale150: return 1.5f;
        // 0 is not a usable scale; it is returned only for ids outside the three scale ids.
        default:                     return 0.0f;
    }
}

juce::PopupMenu buildContextMenu (float currentScale, const juce::String& instanceName)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (MenuTexts::scaleHeader);

    // Exact comparisons: the scale is always one of the three values, and
    // at most one item may carry the tick.
    menu.addItem (PresetMenuId::scale100, "100%", true, currentScale == 1.0f);
    menu.addItem (PresetMenuId::scale125, "125%", true, currentScale == 1.25f);
    menu.addItem (PresetMenuId::scale150, "150%", true, currentScale == 1.5f);
    menu.addSeparator();
    // This item is never ticked. Choosing it opens the rename dialog, and the item shows the
    // current instance name after the prefix.
    menu.addItem (PresetMenuId::renameInstance, MenuTexts::instancePrefix + instanceName, true, false);
    menu.addSeparator();
    // These items are enabled and unticked, and the copy and paste texts name the platform's
    // shortcut keys.
    menu.addItem (PresetMenuId::copyState, MenuTexts::copyState);
    menu.addItem (PresetMenuId::pasteState, MenuTexts::pasteState);
    menu.addItem (PresetMenuId::shareState, MenuTexts::shareState);
    return menu;
}

bool isContextMenuClick (const juce::ModifierKeys& mods) noexcept
{
    // The Ctrl test lets a left click with Ctrl held open the menu even when isPopupMenu is false.
    return mods.isPopupMenu() || mods.isRightButtonDown() || (mods.isCtrlDown() && mods.isLeftButtonDown());
}

Shortcut shortcutFor (const juce::KeyPress& key) noexcept
{
    // Without the command key no key is a shortcut, so keyPressed returns false and plain C and V
    // go on to other handlers.
    if (! key.getModifiers().isCommandDown())
        return Shortcut::none;

    // Upper-casing maps 'c' and 'C' to one case. Codes that are not letters pass through unchanged
    // and reach default.
    switch (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode()))
    {
        case 'C': return Shortcut::copyState;
        case 'V': return Shortcut::pasteState;
        default:  return Shortcut::none;
    }
}
} // namespace EditorMenus
