// The menus' ids, the context menu's items, the clicks and keys that reach
// them, and the settings page's fixed texts.
#include "framework/editor/actions/EditorMenus.h"
#include "framework/editor/overlays/SettingsPageTexts.h"

#include <gtest/gtest.h>

#include <vector>

TEST (EditorMenus, EveryIdHasItsActionAndUnknownIdsNone)
{
    // Known ids are paired with their actions, and the ids 20 to 22 all map to setScale; the rest
    // are unassigned values in the gaps, negative values and a large positive value.
    const std::pair<int, MenuAction> table[] = {
        { 1, MenuAction::resetPreset },        { 2, MenuAction::saveAsNewUserPreset },
        { 3, MenuAction::overwriteUserPreset }, { 4, MenuAction::deleteUserPreset },
        { 5, MenuAction::copyState },           { 6, MenuAction::pasteState },
        { 7, MenuAction::shareState },          { 8, MenuAction::saveAsDefault },
        { 9, MenuAction::revertDefault },       { 20, MenuAction::setScale },
        { 21, MenuAction::setScale },           { 22, MenuAction::setScale },
        { 99, MenuAction::renameInstance },
        // A dismissed menu, and every id in the gaps and beyond.
        { 0, MenuAction::none },  { 10, MenuAction::none },  { 19, MenuAction::none }, { 23, MenuAction::none },
        { 98, MenuAction::none }, { 100, MenuAction::none }, { -1, MenuAction::none }, { -20, MenuAction::none },
        { 1 << 30, MenuAction::none },
    };

    for (const auto& [id, action] : table)
        EXPECT_EQ (EditorMenus::actionFor (id), action) << id;

    // Only the three scale ids give a scale; any other id, such as 5, gives 0.0.
    EXPECT_EQ (EditorMenus::scaleFor (20), 1.0f);
    EXPECT_EQ (EditorMenus::scaleFor (21), 1.25f);
    EXPECT_EQ (EditorMenus::scaleFor (22), 1.5f);
    EXPECT_EQ (EditorMenus::scaleFor (5), 0.0f);
}

TEST (EditorMenus, ContextMenuItemsAndTheTickOfTheCurrentScale)
{
    // A flattened copy of one popup menu item's fields.
    struct Item
    {
        int id;
        juce::String text;
        bool header, separator, enabled, ticked;
    };

    // Walks the menu in order with MenuItemIterator, so section headers and separators appear as
    // items too.
    const auto itemsOf = [] (const juce::PopupMenu& menu)
    {
        std::vector<Item> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& i = it.getItem();
            items.push_back ({ i.itemID, i.text, i.isSectionHeader, i.isSeparator, i.isEnabled, i.isTicked });
        }
        return items;
    };

    const auto items = itemsOf (EditorMenus::buildContextMenu (1.25f, "ZMK Vell (2)"));
    // One header, three scales, one separator, the instance item, another separator and three
    // state items make ten.
    ASSERT_EQ (items.size(), 10u);

    // Section headers and separators carry id 0; a separator also has empty text.
    const std::vector<std::pair<int, juce::String>> expected = {
        { 0, "User Interface Scale" }, { 20, "100%" }, { 21, "125%" }, { 22, "150%" }, { 0, "" },
        { 99, "Instance: ZMK Vell (2)" }, { 0, "" },
        { 5, "Copy State (Ctrl+C)" }, { 6, "Paste State (Ctrl+V)" }, { 7, "Share State..." },
    };

    for (size_t k = 0; k < items.size(); ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_EQ (items[k].id, expected[k].first);
        EXPECT_EQ (items[k].text, expected[k].second);
        // Only the first item is a section header, and only the items at positions 4 and 6 are
        // separators.
        EXPECT_EQ (items[k].header, k == 0);
        EXPECT_EQ (items[k].separator, k == 4 || k == 6);
        // Enabled is checked only on items that have an id.
        if (items[k].id != 0)
        {
            EXPECT_TRUE (items[k].enabled);
        }
    }

    // A scale is ticked only when it exactly matches one of the three menu scales, so 1.3 and 2.0
    // tick nothing.
    const std::pair<float, int> ticks[] = { { 1.0f, 20 }, { 1.25f, 21 }, { 1.5f, 22 }, { 1.3f, 0 }, { 2.0f, 0 } };
    for (const auto& [scale, tickedId] : ticks)
    {
        SCOPED_TRACE (scale);
        for (const auto& item : itemsOf (EditorMenus::buildContextMenu (scale, "x")))
            EXPECT_EQ (item.ticked, item.id == tickedId && tickedId != 0) << item.id;
    }
}

TEST (EditorMenus, ContextMenuClicks)
{
    using M = juce::ModifierKeys;
    // A right click counts with any modifier, and a left click counts when Ctrl is held; a left
    // click with Alt or a middle click does not.
    EXPECT_TRUE (EditorMenus::isContextMenuClick (M (M::rightButtonModifier)));
    EXPECT_TRUE (EditorMenus::isContextMenuClick (M (M::rightButtonModifier | M::shiftModifier)));
    EXPECT_TRUE (EditorMenus::isContextMenuClick (M (M::leftButtonModifier | M::ctrlModifier)));
    EXPECT_FALSE (EditorMenus::isContextMenuClick (M (M::leftButtonModifier)));
    EXPECT_FALSE (EditorMenus::isContextMenuClick (M (M::leftButtonModifier | M::altModifier)));
    EXPECT_FALSE (EditorMenus::isContextMenuClick (M (M::middleButtonModifier)));
}

TEST (EditorMenus, CopyAndPasteShortcuts)
{
    using M = juce::ModifierKeys;
    using S = EditorMenus::Shortcut;

    // Each row holds a key code, its modifier bits and the shortcut it must map to.
    const struct
    {
        int keyCode;
        int modifiers;
        S expected;
    } table[] = {
        { 'c', M::ctrlModifier, S::copyState },                    // X11's Ctrl+C
        { 'C', M::ctrlModifier | M::shiftModifier, S::copyState },  // and Ctrl+Shift+C
        { 'C', M::ctrlModifier, S::copyState },
        { 'v', M::ctrlModifier, S::pasteState },
        { 'V', M::ctrlModifier | M::altModifier, S::pasteState },
        { 'c', 0, S::none },
        { 'C', M::shiftModifier, S::none },
        { 'c', M::altModifier, S::none },
        { 'x', M::ctrlModifier, S::none },
        { 'z', M::ctrlModifier, S::none },
    };

    // The failure message prints the key as a character and the modifier bits as a number.
    for (const auto& k : table)
        EXPECT_EQ (EditorMenus::shortcutFor (juce::KeyPress (k.keyCode, M (k.modifiers), 0)), k.expected)
            << (char) k.keyCode << " " << k.modifiers;
}

// For each wrapper type the text must begin with the version and build-date lines, contain that
// wrapper's format line and end with the fixed licence line; an undefined wrapper gives no format
// name.
TEST (SettingsPageTexts, AboutNamesTheFormatOfEveryWrapperThisBuildMakes)
{
    using W = juce::AudioProcessor::WrapperType;
    const std::pair<W, const char*> table[] = {
        { W::wrapperType_VST3, "Format: VST3 64bit\n" },
        { W::wrapperType_LV2, "Format: LV2 64bit\n" },
        { W::wrapperType_VST, "Format: VST2 64bit\n" },
        { W::wrapperType_Standalone, "Format: Standalone 64bit\n" },
        { W::wrapperType_Undefined, "Format: 64bit\n" },
    };

    for (const auto& [wrapper, line] : table)
    {
        const auto text = SettingsPageTexts::about (wrapper);
        EXPECT_TRUE (text.startsWith ("Version: 2.0.2\nBuild date: ")) << text;
        EXPECT_TRUE (text.contains (line)) << text;
        EXPECT_TRUE (text.endsWith ("\n\nCopyright Quellwood Labs. Free software under the GNU General Public License version 3."))
            << text;
    }
}

TEST (SettingsPageTexts, LatencyAndRate)
{
    // Latency in milliseconds is the number of samples divided by the rate, times 1000, shown with
    // three decimals; for example, 64 / 48000 × 1000 gives 1.333.
    EXPECT_EQ (SettingsPageTexts::processing (0, 48000.0),
               "Plugin Latency: 0 samples (0.000 ms)\n\nI/O Sample-Rate: 48000 Hz");
    EXPECT_EQ (SettingsPageTexts::processing (64, 48000.0),
               "Plugin Latency: 64 samples (1.333 ms)\n\nI/O Sample-Rate: 48000 Hz");
    EXPECT_EQ (SettingsPageTexts::processing (441, 44100.0),
               "Plugin Latency: 441 samples (10.000 ms)\n\nI/O Sample-Rate: 44100 Hz");
    // 64 / 1411200 × 1000 gives about 0.04535, which is shown as 0.045.
    EXPECT_EQ (SettingsPageTexts::processing (64, 1411200.0),
               "Plugin Latency: 64 samples (0.045 ms)\n\nI/O Sample-Rate: 1411200 Hz");
    // Never prepared: no division by zero.
    EXPECT_EQ (SettingsPageTexts::processing (64, 0.0), "Plugin Latency: 64 samples (0.000 ms)\n\nI/O Sample-Rate: 0 Hz");
}
