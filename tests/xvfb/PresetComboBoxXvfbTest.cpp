// The preset list's mouse routing on a desktop: a right click and a
// Ctrl-click open the preset menu and not the list, a plain click the list
// and not the menu, and a disabled list opens nothing.
#include "framework/editor/widgets/PresetComboBox.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
juce::MouseEvent press (juce::Component& c, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> pos (10.0f, 8.0f);
    return { juce::Desktop::getInstance().getMainMouseSource(), pos, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, now, pos, now, 1, false };
}
} // namespace

TEST (PresetListOnDesktop, CtrlClickOpensOnlyTheMenu)
{
    juce::Component editor;
    editor.setBounds (100, 100, 400, 100);
    editor.addToDesktop (0);
    editor.setVisible (true);

    PresetComboBox list;
    for (int i = 1; i <= 3; ++i)
        list.addItem ("Preset " + juce::String (i), i);
    list.setSelectedId (1, juce::dontSendNotification);
    list.setBounds (10, 10, 200, 24);
    list.userPresetsAvailable = true;
    editor.addAndMakeVisible (list);

    juce::Array<int> results;
    juce::Component* parentSeen = nullptr;
    list.onMenuResult = [&] (int r, juce::Component* parent) { results.add (r); parentSeen = parent; };

    using MK = juce::ModifierKeys;
    const MK clicks[] = { MK (MK::leftButtonModifier | MK::ctrlModifier), MK (MK::rightButtonModifier) };
    for (const auto& mods : clicks)
    {
        results.clear();
        list.mouseDown (press (list, mods));
        MessagePump::forMs (50);
        EXPECT_FALSE (list.isPopupActive());

        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (MessagePump::until ([&] { return results.size() == 1; }));
        EXPECT_EQ (results[0], 0);
        EXPECT_EQ (parentSeen, &editor);
    }

    // A plain click opens the list and not the menu.
    results.clear();
    list.mouseDown (press (list, MK (MK::leftButtonModifier)));
    EXPECT_TRUE (list.isPopupActive());
    list.hidePopup();
    MessagePump::forMs (50);
    EXPECT_TRUE (results.isEmpty());

    // Disabled: nothing at all.
    list.setEnabled (false);
    list.mouseDown (press (list, MK (MK::rightButtonModifier)));
    MessagePump::forMs (50);
    juce::PopupMenu::dismissAllActiveMenus();
    MessagePump::forMs (50);
    EXPECT_TRUE (results.isEmpty());
}
