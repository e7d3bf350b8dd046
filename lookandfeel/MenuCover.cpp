// The X headers come with JUCE's window system class, which holds the
// display connection of JUCE's windows.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "lookandfeel/MenuCover.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace MenuCover
{
namespace
{
/** Repaints what a screen area covered of the program's desktop windows. */
void repaintUnder (juce::Rectangle<int> screenArea, const juce::Component* except)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != except && window->isShowing())
            if (const auto area = window->getLocalArea (nullptr, screenArea).getIntersection (window->getLocalBounds());
                ! area.isEmpty())
                window->repaint (area);
}

/** Follows one menu window until it is deleted, then deletes itself. */
class Watcher : private juce::ComponentListener
{
public:
    explicit Watcher (juce::Component& window)
    {
        window.addComponentListener (this);
    }

private:
    void componentVisibilityChanged (juce::Component& c) override
    {
        if (! c.isVisible())
            repaintLater (c);
    }

    void componentBeingDeleted (juce::Component& c) override
    {
        // A chosen menu goes without being hidden first; its native window
        // goes after its listeners were told.
        if (c.isVisible())
            repaintLater (c);

        c.removeComponentListener (this);
        delete this;
    }

    static void repaintLater (juce::Component& window)
    {
        juce::MessageManager::callAsync ([covered = window.getScreenBounds(),
                                          menu = juce::Component::SafePointer<juce::Component> (&window)]
        {
            settleWindowSystem();
            repaintUnder (covered, menu.getComponent());
        });
    }
};
} // namespace

void watch (juce::Component& menuWindow)
{
    new Watcher (menuWindow); // deletes itself with the window
}

void settleWindowSystem()
{
#if JUCE_LINUX || JUCE_BSD
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
        if (auto* display = windowSystem->getDisplay())
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (
                juce::X11Symbols::getInstance()->xConnectionNumber (display));
#endif
}
} // namespace MenuCover
