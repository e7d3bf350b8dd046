/*
 * A desktop window that owns one WindowOverlay as its content and tells its listeners when its
 * close button is pressed. openFor is the usual way to build one: it scales the window and the
 * overlay, sizes the window to the overlay, positions it, shows it modally and hands ownership of
 * the window to the caller.
 */
#include "framework/editor/overlays/ZMKDialog.h"

ZMKDialog::ZMKDialog (const juce::String& name)
    : juce::DocumentWindow (name, juce::Colour (0xffeeeeee), juce::DocumentWindow::closeButton, true)
{
}

ZMKDialog::~ZMKDialog()
{
    // A menu opened from the content would otherwise outlive its window.
    juce::PopupMenu::dismissAllActiveMenus();
    // Deletes the owned overlay; the look-and-feel is cleared next because the window's own skin
    // member is destroyed after this body runs.
    clearContentComponent();
    setLookAndFeel (nullptr);
}

std::unique_ptr<ZMKDialog> ZMKDialog::openFor (std::unique_ptr<WindowOverlay> overlay, float newScale,
                                               juce::Component* centreAround)
{
    jassert (overlay != nullptr);

    auto dialog = std::make_unique<ZMKDialog> (overlay->getTitle());
    dialog->setResizable (false, false);
    // Both scales are set before setContentOwned, which resizes the window to fit the overlay's
    // current size.
    dialog->setScale (newScale);
    overlay->setScale (newScale);
    overlay->setBufferedToImage (true);
    dialog->setLookAndFeel (&dialog->lookAndFeel);
    dialog->setTitleBarTextCentred (false);
    dialog->repaint (dialog->getTitleBarArea());
    dialog->setUsingNativeTitleBar (false);
    dialog->setContentOwned (overlay.release(), true);
    dialog->setResizable (false, false);
    dialog->setDropShadowEnabled (true);
    dialog->setOpaque (true);
    dialog->setAlwaysOnTop (true);

    // With no showing component and no primary display, the window keeps its default position.
    if (centreAround != nullptr && centreAround->isShowing())
    {
        dialog->centreAroundComponent (centreAround, dialog->getWidth(), dialog->getHeight());
    }
    else if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        const auto area = display->userArea;
        dialog->setTopLeftPosition (area.getX() + area.getWidth() / 2 - dialog->getWidth() / 2,
                                    area.getY() + area.getHeight() / 2 - dialog->getHeight() / 2);
    }

    dialog->setVisible (true);
    // Keyboard focus stays where it was, and no callback runs when the modal state ends.
    dialog->enterModalState (false, nullptr, false);
    return dialog;
}

void ZMKDialog::setScale (float newScale)
{
    // A call with the current scale changes nothing, not even the layout.
    if (newScale == scale)
        return;

    scale = newScale;
    lookAndFeel.scale = newScale;
    setTitleBarHeight (titleBarHeightFor (newScale));
    resized();
    repaint (getTitleBarArea());
    resized();
}

void ZMKDialog::addListener (Listener* listener)
{
    listeners.addIfNotAlreadyThere (listener);
}

void ZMKDialog::removeListener (Listener* listener)
{
    listeners.removeAllInstancesOf (listener);
}

void ZMKDialog::closeButtonPressed()
{
    // A listener usually deletes this window: work from a copy of the list
    // and never touch the window again once it is gone.
    const juce::Component::SafePointer<ZMKDialog> self (this);
    const auto toNotify = listeners;

    for (int i = toNotify.size(); --i >= 0;)
    {
        if (self == nullptr)
            return;
        // A listener that an earlier listener removed is skipped.
        if (listeners.contains (toNotify[i]))
            toNotify[i]->dialogClosed (this);
    }
}

int ZMKDialog::getDesktopWindowStyleFlags() const
{
    return juce::DocumentWindow::getDesktopWindowStyleFlags() & ~juce::ComponentPeer::windowAppearsOnTaskbar;
}

WindowOverlay* ZMKDialog::getOverlay() const
{
    return dynamic_cast<WindowOverlay*> (getContentComponent());
}
