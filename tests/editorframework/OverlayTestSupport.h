#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace juce
{
    // JUCE's own message loop step: the modal loops that would pump for us
    // are compiled out in this build.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace overlaytest
{
    /** Delivers posted messages until done() holds or timeoutMs passes. */
    inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 2000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        }
        return true;
    }

    /** Delivers whatever is posted within timeoutMs. */
    inline void pumpFor (int timeoutMs)
    {
        pumpUntil ([] { return false; }, timeoutMs);
    }

    /** Records what overlays send, in order. */
    struct MessageLog : juce::ChangeListener, juce::ActionListener
    {
        juce::StringArray messages;

        void changeListenerCallback (juce::ChangeBroadcaster*) override { messages.add ("change"); }
        void actionListenerCallback (const juce::String& action) override { messages.add ("action:" + action); }
    };

    /** A synthetic mouse event at a position in the component's coordinates,
        pressed at mouseDown. */
    inline juce::MouseEvent mouseEventAt (juce::Component& c, juce::Point<float> position, juce::Point<float> mouseDown)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, position, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c,
                                 now, mouseDown, now, 1, false);
    }

    inline juce::Colour pixel (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y);
    }
}
