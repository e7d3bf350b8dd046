#pragma once

#include "lookandfeel/LookAndFeelContextMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The preset list in the editor's toolbar: a combo box whose items are the
    product's presets (item id = preset index + 1). A plain click opens the
    list; a right click, or a left click with Ctrl held, opens only the
    preset menu (reset, save, overwrite, delete, default state, copy, paste,
    share), whose choice goes to the editor's menu handler. The editor fills
    the items and keeps text, selection, item states and the menu's flags
    current on every refresh. */
class PresetComboBox : public juce::ComboBox
{
public:
    PresetComboBox();
    ~PresetComboBox() override;

    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;

    /** Takes the interface scale; a changed value lays the box out again. */
    virtual void setScale (float newScale);

    /** The preset menu as the flags stand now. */
    juce::PopupMenu buildPresetMenu() const;

    /** Whether a press opens the preset menu rather than the list. */
    static bool isMenuClick (const juce::ModifierKeys& mods);

    /** Where the menu's choice goes (result 0: dismissed), with the combo
        box's parent, or null when that is gone. Empty: the editor's handler. */
    std::function<void (int result, juce::Component* parent)> onMenuResult;

    LookAndFeelContextMenu menuLookAndFeel;

    // The preset menu's enable flags, set by the editor's refresh.
    bool resetEnabled = false;
    bool overwriteEnabled = false;
    bool deleteEnabled = false;
    bool userPresetsAvailable = false;
    bool revertDefaultEnabled = false;

    float scale = 1.0f;

private:
    void showPresetMenu();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetComboBox)
};
