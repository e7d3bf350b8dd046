/*
 * Checks the preset list's context menu. It checks which items buildPresetMenu returns, in what
 * order and with which IDs and enabled states as the public flags change. It also checks which
 * modifier combinations isMenuClick treats as a request for that menu. itemsOf flattens a menu
 * into id, text and enabled records and counts separators apart from them.
 */
#include "framework/editor/widgets/PresetComboBox.h"

#include <gtest/gtest.h>

namespace
{
struct Item { int id; juce::String text; bool enabled; };

// Resets separators first, so each call reports the count for its own menu.
std::vector<Item> itemsOf (const juce::PopupMenu& menu, int& separators)
{
    std::vector<Item> items;
    separators = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            ++separators;
        else
            items.push_back ({ item.itemID, item.text, item.isEnabled });
    }
    return items;
}
} // namespace

TEST (PresetList, MenuItemsFollowTheFlags)
{
    PresetComboBox list;
    int separators = 0;

    // Without user slots: the reset item only.
    auto items = itemsOf (list.buildPresetMenu(), separators);
    ASSERT_EQ (items.size(), 1u);
    EXPECT_EQ (items[0].id, 1);
    EXPECT_FALSE (items[0].enabled);
    EXPECT_EQ (separators, 0);

    list.userPresetsAvailable = true;
    struct Case { bool reset, overwrite, del, revert; };
    for (const auto& c : { Case { false, false, false, false }, Case { true, true, false, true }, Case { true, true, true, false } })
    {
        list.resetEnabled = c.reset;
        list.overwriteEnabled = c.overwrite;
        list.deleteEnabled = c.del;
        list.revertDefaultEnabled = c.revert;
        items = itemsOf (list.buildPresetMenu(), separators);

        // IDs are not in menu order (8 and 9 sit before 5). Only items 1, 3, 4 and 9 follow flags;
        // the rest are always enabled, with three separators between them.
        const std::vector<Item> expected {
            { 1, "Reset to Original State", c.reset },
            { 2, "Save As New Global User Preset...", true },
            { 3, "Overwrite/Rename Selected User Preset...", c.overwrite },
            { 4, "Delete Selected User Preset", c.del },
            { 8, "Save As Default State", true },
            { 9, "Revert Default State To Factory Setting", c.revert },
            { 5, "Copy State (Ctrl+C)", true },
            { 6, "Paste State (Ctrl+V)", true },
            { 7, "Share State...", true },
        };
        ASSERT_EQ (items.size(), expected.size());
        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ (items[i].id, expected[i].id);
            EXPECT_EQ (items[i].text, expected[i].text);
            EXPECT_EQ (items[i].enabled, expected[i].enabled) << items[i].text;
        }
        EXPECT_EQ (separators, 3);
    }
}

TEST (PresetList, RightClickAndCtrlClickAskForTheMenuOnly)
{
    using MK = juce::ModifierKeys;
    // Right button, or left with ctrl, asks for the menu; plain left and shift-left do not.
    EXPECT_TRUE (PresetComboBox::isMenuClick (MK (MK::rightButtonModifier)));
    EXPECT_TRUE (PresetComboBox::isMenuClick (MK (MK::leftButtonModifier | MK::ctrlModifier)));
    EXPECT_FALSE (PresetComboBox::isMenuClick (MK (MK::leftButtonModifier)));
    EXPECT_FALSE (PresetComboBox::isMenuClick (MK (MK::leftButtonModifier | MK::shiftModifier)));
}
