#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Item ids of the preset list's menu and of the editor's context menu; one
    handler, QuellwoodLabsEditor::handleMenuResult, serves both. */
struct PresetMenuId
{
    enum : int
    {
        resetPreset         = 1,
        saveAsNewUserPreset = 2,
        overwriteUserPreset = 3,
        deleteUserPreset    = 4,
        copyState           = 5,
        pasteState          = 6,
        shareState          = 7,
        saveAsDefault       = 8,
        revertDefault       = 9,
        scale100            = 20,
        scale125            = 21,
        scale150            = 22,
        renameInstance      = 99
    };
};

/** The texts of the two menus' items. The shortcuts name the keys this
    platform uses ("command" is Ctrl here). */
namespace MenuTexts
{
    constexpr const char* scaleHeader = "User Interface Scale";
    constexpr const char* instancePrefix = "Instance: ";
    constexpr const char* resetPreset = "Reset to Original State";
    constexpr const char* saveAsNewUserPreset = "Save As New Global User Preset...";
    constexpr const char* overwriteUserPreset = "Overwrite/Rename Selected User Preset...";
    constexpr const char* deleteUserPreset = "Delete Selected User Preset";
    constexpr const char* saveAsDefault = "Save As Default State";
    constexpr const char* revertDefault = "Revert Default State To Factory Setting";
   #if JUCE_MAC
    constexpr const char* copyState = "Copy State (Cmd+C)";
    constexpr const char* pasteState = "Paste State (Cmd+V)";
   #else
    constexpr const char* copyState = "Copy State (Ctrl+C)";
    constexpr const char* pasteState = "Paste State (Ctrl+V)";
   #endif
    constexpr const char* shareState = "Share State...";
}

/** What a menu item id asks for. */
enum class MenuAction
{
    none,
    resetPreset,
    saveAsNewUserPreset,
    overwriteUserPreset,
    deleteUserPreset,
    copyState,
    pasteState,
    shareState,
    saveAsDefault,
    revertDefault,
    setScale,
    renameInstance
};

namespace EditorMenus
{
    /** The action of an item id; none for 0 (a dismissed menu) and every id
        the menus do not use. */
    MenuAction actionFor (int menuId) noexcept;

    /** The interface scale of ids 20, 21, 22; 0 for any other id. */
    float scaleFor (int menuId) noexcept;

    /** The editor's context menu: the scale section (the item of exactly the
        current scale ticked), this instance's name, and copy, paste and
        share. */
    juce::PopupMenu buildContextMenu (float currentScale, const juce::String& instanceName);

    /** The clicks that open the context menu: the right button, or the left
        one with Ctrl held (JUCE's own popup test takes only the right one
        here). */
    bool isContextMenuClick (const juce::ModifierKeys& mods) noexcept;

    /** The editor's two shortcuts: Ctrl+C copies and Ctrl+V pastes the state
        (the command key; Shift, Alt or more held as well do not matter). The
        key code is compared without regard to case: X11 reports Ctrl+C as
        'c' and Ctrl+Shift+C as 'C'. */
    enum class Shortcut { none, copyState, pasteState };
    Shortcut shortcutFor (const juce::KeyPress& key) noexcept;
}
