// The editor's context menu on a real (virtual) desktop: it opens at the
// point asked for, at every scale, with the context-menu skin. With
// VELL_WINDOW_PICTURES naming a folder, each scale's menu is also written
// there as a PNG, to be looked at.
#include "framework/editor/desktop/AsyncUi.h"
#include "framework/editor/actions/EditorMenus.h"
#include "lookandfeel/LookAndFeelContextMenu.h"
#include "tests/xvfb/DesktopWindows.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>


TEST (ContextMenu, OpensWhereTheButtonWentDownAtEveryScale)
{
    juce::Component owner;
    owner.setBounds (100, 100, 500, 400);
    owner.addToDesktop (0);
    owner.setVisible (true);
    ASSERT_TRUE (MessagePump::until ([&] { return owner.isShowing(); }));

    // JUCE takes a menu down at once while none of the program's windows
    // has the focus (on a bare X server nothing gives it one).
    owner.setWantsKeyboardFocus (true);
    owner.grabKeyboardFocus();
    ASSERT_TRUE (MessagePump::until ([&] { return juce::Process::isForegroundProcess(); }));

    for (const float scale : { 1.0f, 1.25f, 1.5f })
    {
        SCOPED_TRACE (scale);
        LookAndFeelContextMenu skin;
        skin.scale = scale;

        auto menu = EditorMenus::buildContextMenu (scale, "ZMK Vell (2)");
        menu.setLookAndFeel (&skin);

        const juce::Point<int> at (260, 240);
        int answer = -1;
        ASSERT_TRUE (AsyncUi::showMenu (menu, owner, juce::PopupMenu::Options().withTargetScreenArea ({ at.x, at.y, 0, 0 }),
                                        [&] (int r) { answer = r; }));

        juce::Component::SafePointer<juce::Component> window;
        ASSERT_TRUE (MessagePump::until ([&] { return (window = newestWindowBesides (owner)) != nullptr; }));
        MessagePump::forMs (100);
        ASSERT_NE (window, nullptr) << "answer " << answer;

        // At the pointer, not at the owner's corner.
        const auto bounds = window->getScreenBounds();
        EXPECT_LE (std::abs (bounds.getX() - at.x), 8) << bounds.toString();
        EXPECT_LE (std::abs (bounds.getY() - at.y), 8) << bounds.toString();

        // Ten entries, each row taller as the scale grows.
        EXPECT_GT (bounds.getHeight(), (int) (150 * scale)) << bounds.toString();

        writeWindowPicture (*window, window->getLocalBounds(), "context-menu-", scale);

        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (MessagePump::until ([&] { return answer == 0; }));
        MessagePump::forMs (50);
    }
}
