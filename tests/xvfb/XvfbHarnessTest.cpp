// The desktop parts every window test relies on: desktop windows, modal
// state without modal loops, asynchronous menus and alerts that answer only
// a live owner, and the real clipboard.
#include "framework/editor/desktop/AsyncUi.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
// A small document window with a close button and a title bar drawn by JUCE rather than the native
// one.
struct Window : public juce::DocumentWindow
{
    Window() : juce::DocumentWindow ("test", juce::Colours::grey, juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar (false);
        setSize (200, 100);
    }
};
} // namespace

TEST (XvfbHarness, ADesktopWindowCanBeShownModalAndClosed)
{
    auto window = std::make_unique<Window>();
    window->addToDesktop();
    window->setAlwaysOnTop (true);
    window->setVisible (true);
    // Arguments: no keyboard focus taken, no callback, and not deleted on dismissal, so the
    // unique_ptr keeps ownership; no modal loop is run, so the test goes on at once.
    window->enterModalState (false, nullptr, false);

    EXPECT_TRUE (MessagePump::until ([&] { return window->isShowing() && window->getPeer() != nullptr; }));
    EXPECT_TRUE (window->isCurrentlyModal());

    // Leaves the modal state before deleting the window, so the modal manager holds no entry for
    // it.
    window->exitModalState (0);
    window.reset();
    MessagePump::forMs (20);
}

// While the first menu is open, a second showMenu with the same busy flag must return false and
// show nothing; dismissing all menus then answers the single request with 0 and clears the flag.
TEST (XvfbHarness, AMenuAnswersItsLiveOwnerOnceAndABusyFlagIgnoresASecondClick)
{
    juce::Component owner;
    owner.setBounds (100, 100, 200, 50);
    owner.addToDesktop (0);
    owner.setVisible (true);

    AsyncUi::BusyFlag busy;
    juce::Array<int> answers;
    juce::PopupMenu menu;
    menu.addItem (1, "One");

    ASSERT_TRUE (AsyncUi::showMenu (menu, owner, {}, [&] (int r) { answers.add (r); }, &busy));
    MessagePump::forMs (50);
    EXPECT_FALSE (AsyncUi::showMenu (menu, owner, {}, [&] (int r) { answers.add (r); }, &busy));

    juce::PopupMenu::dismissAllActiveMenus();

    ASSERT_TRUE (MessagePump::until ([&] { return answers.size() == 1; }));
    EXPECT_EQ (answers[0], 0);
    EXPECT_FALSE (busy.isBusy());
}

// The owner is deleted while its menu is open; neither that nor the later dismissal may reach the
// callback, even though answers is still alive.
TEST (XvfbHarness, AMenuWhoseOwnerIsGoneAnswersNobody)
{
    auto owner = std::make_unique<juce::Component>();
    owner->setBounds (100, 100, 200, 50);
    owner->addToDesktop (0);
    owner->setVisible (true);

    int answers = 0;
    juce::PopupMenu menu;
    menu.addItem (1, "One");
    ASSERT_TRUE (AsyncUi::showMenu (menu, *owner, {}, [&] (int) { ++answers; }));
    MessagePump::forMs (50);

    owner.reset();
    MessagePump::forMs (200);
    juce::PopupMenu::dismissAllActiveMenus();
    MessagePump::forMs (100);
    EXPECT_EQ (answers, 0);
}

// Buttons answer by index, so "Yes" is 0 and "No" 1, and cancelling gives the last index.
TEST (XvfbHarness, AnAlertAnswersWithTheButtonIndexAndIsDroppedForAGoneOwner)
{
    juce::Component owner;
    owner.setBounds (100, 100, 300, 200);
    owner.addToDesktop (0);
    owner.setVisible (true);

    int answer = -1;
    ASSERT_TRUE (AsyncUi::showAlert (owner, "Title", "Message", { "Yes", "No" }, [&] (int r) { answer = r; }));
    MessagePump::forMs (50);

    // Dismissing the window (Escape, the host closing it) answers like the
    // last button.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    ASSERT_TRUE (MessagePump::until ([&] { return answer != -1; }));
    EXPECT_EQ (answer, 1);

    // This owner is never put on the desktop and is deleted before the alert is cancelled, so the
    // answer must be dropped and late stays -1.
    auto gone = std::make_unique<juce::Component>();
    int late = -1;
    ASSERT_TRUE (AsyncUi::showAlert (*gone, "T", "M", {}, [&] (int r) { late = r; }));
    gone.reset();
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    MessagePump::forMs (100);
    EXPECT_EQ (late, -1);
}

// Goes through the X server's real clipboard, so it needs a running display.
TEST (XvfbHarness, TheClipboardRoundTripsText)
{
    juce::SystemClipboard::copyTextToClipboard ("<ZMKVell a=\"1\"/>");
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "<ZMKVell a=\"1\"/>");
}
