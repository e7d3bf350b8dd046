// The dialog window on a real (virtual) desktop: its title bar at each scale,
// modal and always on top without a task-bar entry, closed through its
// listener; and pictures of whole dialogs, title bar included.
#include "framework/editor/overlays/SharePresetOverlay.h"
#include "framework/editor/overlays/ZMKDialog.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** Deletes the dialog when told it was closed, as the editor does. */
struct Owner : ZMKDialog::Listener, juce::ChangeListener, juce::ActionListener
{
    // Counts every call but deletes only its own dialog, from inside the dialog's own
    // notification; that works only if the owner is the last listener called.
    void dialogClosed (ZMKDialog* closed) override
    {
        ++closedCalls;
        if (closed == dialog.get())
            dialog.reset();
    }
    // Every change or action message from the overlay is recorded, so the close test can check
    // that closing sends none.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { messages.add ("change"); }
    void actionListenerCallback (const juce::String& a) override { messages.add ("action:" + a); }

    std::unique_ptr<ZMKDialog> dialog;
    int closedCalls = 0;
    juce::StringArray messages;
};

// Builds a share overlay with a fixed code, routes its messages to the owner, opens it at the
// given scale and pumps until it has a peer on screen; the caller keeps the dialog, usually in
// owner.dialog so dialogClosed can delete it.
std::unique_ptr<ZMKDialog> openShareDialog (float scale, Owner& owner)
{
    auto overlay = std::make_unique<SharePresetOverlay> ("SHARE PRESET");
    overlay->setCode ("<ZMKVell bandGain_1=\"2.5\" bandFreq_1=\"120\" gain_master=\"0.0\"/>");
    overlay->addChangeListener (&owner);
    overlay->addActionListener (&owner);
    auto dialog = ZMKDialog::openFor (std::move (overlay), scale, nullptr);
    dialog->addListener (&owner);
    MessagePump::until ([&] { return dialog->isShowing() && dialog->getPeer() != nullptr; });
    return dialog;
}
} // namespace

TEST (ZMKDialog, TitleBarModalStateAndStyleAtEachScale)
{
    // Expected sizes grow with scale from the 1.0 row and are rounded: 340 × 1.25 = 425, 310 ×
    // 1.25 = 387.5 → 388, 30 × 1.5 = 45.
    struct Case { float scale; int titleBar; int contentWidth, contentHeight; };
    for (const auto& c : { Case { 1.0f, 30, 340, 310 }, Case { 1.25f, 38, 425, 388 }, Case { 1.5f, 45, 510, 465 } })
    {
        Owner owner;
        owner.dialog = openShareDialog (c.scale, owner);
        auto& dialog = *owner.dialog;

        EXPECT_EQ (dialog.getTitleBarHeight(), c.titleBar) << c.scale;
        EXPECT_EQ (dialog.getName(), "SHARE PRESET");
        ASSERT_NE (dialog.getOverlay(), nullptr);
        EXPECT_EQ (dialog.getOverlay()->getWidth(), c.contentWidth) << c.scale;
        EXPECT_EQ (dialog.getOverlay()->getHeight(), c.contentHeight) << c.scale;
        // The window fits its content: title bar and the window's frame around it.
        const auto frame = dialog.getContentComponentBorder();
        // The top border is the title bar plus the same frame edge as the bottom, so their
        // difference is the title bar alone.
        EXPECT_EQ (frame.getTop() - frame.getBottom(), c.titleBar) << c.scale;
        EXPECT_EQ (dialog.getHeight(), c.contentHeight + frame.getTopAndBottom()) << c.scale;
        EXPECT_EQ (dialog.getWidth(), c.contentWidth + frame.getLeftAndRight()) << c.scale;
        EXPECT_TRUE (dialog.isCurrentlyModal());
        EXPECT_TRUE (dialog.isAlwaysOnTop());
        EXPECT_FALSE (dialog.isResizable());
        // The dialog must be kept off the task bar, so this style bit has to be clear.
        EXPECT_EQ (dialog.getDesktopWindowStyleFlags() & juce::ComponentPeer::windowAppearsOnTaskbar, 0);

        // Pictures are written only when VELL_RENDER_DIR is set, named by scale in percent, for
        // example 1.25 → shareDialog125.png.
        if (const char* dir = std::getenv ("VELL_RENDER_DIR"))
        {
            const auto image = dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 1.0f);
            const auto file = juce::File (dir).getChildFile ("shareDialog" + juce::String (juce::roundToInt (c.scale * 100)) + ".png");
            file.getParentDirectory().createDirectory();
            // JUCE's FileOutputStream appends to an existing file, so an old picture is deleted
            // first.
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
    }
}

TEST (ZMKDialog, TheCloseButtonTellsTheOwnerWhoDeletesItWithoutAnAction)
{
    Owner owner, second;
    owner.dialog = openShareDialog (1.0f, owner);
    owner.dialog->addListener (&owner); // once only
    owner.dialog->addListener (&second);

    // This pointer turns null once the overlay is deleted together with the dialog.
    const juce::Component::SafePointer<juce::Component> content (owner.dialog->getOverlay());
    // The newest listener first: second, then the owner, who deletes it.
    owner.dialog->closeButtonPressed();
    EXPECT_EQ (second.closedCalls, 1);
    EXPECT_EQ (owner.closedCalls, 1);
    EXPECT_EQ (owner.dialog, nullptr);
    EXPECT_EQ (content.getComponent(), nullptr);

    // A message still queued by the deleted overlay would show up in messages after this pump;
    // none may arrive.
    MessagePump::forMs (50);
    EXPECT_TRUE (owner.messages.isEmpty());
}

TEST (ZMKDialog, AScaleChangeWhileOpenResizesTitleBarAndContent)
{
    Owner owner;
    owner.dialog = openShareDialog (1.5f, owner);
    auto& dialog = *owner.dialog;

    // The dialog and the overlay each take the new scale; the window height then follows the
    // overlay's height of 388 at 1.25.
    dialog.setScale (1.25f);
    dialog.getOverlay()->setScale (1.25f);
    EXPECT_EQ (dialog.getTitleBarHeight(), 38);
    EXPECT_EQ (dialog.getOverlay()->getWidth(), 425);
    EXPECT_EQ (dialog.getHeight(), 388 + dialog.getContentComponentBorder().getTopAndBottom());

    // The same scale again changes nothing.
    dialog.setTitleBarHeight (50);
    // The scale equals the current one, so the title bar height set by hand is kept rather than
    // recomputed.
    dialog.setScale (1.25f);
    EXPECT_EQ (dialog.getTitleBarHeight(), 50);
}
