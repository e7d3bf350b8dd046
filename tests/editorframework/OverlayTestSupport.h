/*
 * Helpers for overlay tests: waiting on the message loop through MessagePump, a listener that logs
 * change and action broadcasts in the order they arrive, and a builder for synthetic mouse events
 * aimed at a component.
 */
#pragma once

#include "tests/support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace overlaytest
{
    /** Delivers whatever is posted within timeoutMs. */
    inline void pumpFor (int timeoutMs) { MessagePump::forMs (timeoutMs); }

    inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 2000)
    {
        /* Returns whatever MessagePump::until reports, waiting 2000 ms unless the caller passes a
           different limit. */
        return MessagePump::until (done, timeoutMs);
    }

    /** Records what overlays send, in order. */
    struct MessageLog : juce::ChangeListener, juce::ActionListener
    {
        /* Each entry is "change" or "action:" followed by the action text, in the order the
           callbacks ran. */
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
        /* The event comes from the main mouse source, with c as both event and originating
           component, a single click and no drag; its event and press times are both now. */
        return juce::MouseEvent (source, position, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c,
                                 now, mouseDown, now, 1, false);
    }
}
