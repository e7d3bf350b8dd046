#pragma once

#include "framework/editor/network/AsyncUrl.h"
#include "framework/editor/network/UpdateCheck.h"

#include <functional>
#include <optional>

/** The editor's update check, on the editor's own background fetcher: asks
    the product page, and turns its reply into a stored answer.

    The editor starts it, hands it the fetcher's text when one arrives
    (takeReply) and ends the check itself on the fetcher's failure; every
    start that does not ask and is not a check already running is a check
    that failed at once, so a "Searching" status always ends. Deleting the
    fetcher (the editor closing) cancels a running fetch: nothing is reported
    after that.

    Message thread only. */
class UpdateChecker
{
public:
    enum class Outcome
    {
        answered, // a version was found and stored
        failed    // nothing stored: the stored result is the old one
    };

    enum class Start
    {
        asked,   // the request went out
        running, // a check is under way; it reports as usual
        notDue,  // automatic, and the last request or answer is not a day old
        failed   // nothing can be asked (no address configured)
    };

    /** wrapperType: the processor's wrapper type (the request's "format"). */
    UpdateChecker (AsyncUrl& fetcher, int wrapperType);

    /** automatic: the refresh's own check, which asks only when the last
        request or answer is a day old or more; the settings page's button
        asks always. A request that goes out is recorded as an attempt. */
    Start start (bool automatic, juce::int64 machineId);

    /** The reply of a check: stored when it names a well-formed version
        (then compare again); a reply without one is a failed check. */
    Outcome takeReply (const juce::String& text);

    /** Seams for tests: the clock (milliseconds since 1970) and the
        computer's figures (this computer's when none are given). */
    std::function<juce::int64()> clock = [] { return juce::Time::currentTimeMillis(); };
    std::optional<SystemFigures> figures;

private:
    AsyncUrl& fetcher;
    const int wrapperType;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};
