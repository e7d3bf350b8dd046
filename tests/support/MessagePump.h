#pragma once

// Pumping JUCE's message queue in tests without modal loops (the project is
// built with JUCE_MODAL_LOOPS_PERMITTED=0, so runDispatchLoopUntil is not
// there): one message at a time until a condition holds or time runs out.
// Works headless and under Xvfb.

#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
// JUCE's own dispatcher of one message (juce_linux_Messaging.cpp).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace MessagePump
{
/** Dispatches messages until done() is true or timeoutMs have passed;
    returns done()'s last answer. */
inline bool until (const std::function<bool()>& done, int timeoutMs = 5000)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return done();

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

/** Dispatches every message that arrives during ms milliseconds. */
inline void forMs (int ms)
{
    until ([] { return false; }, ms);
}

/** Dispatches what is queued now (and what that posts), without waiting. */
inline void drain()
{
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}
} // namespace MessagePump
