#pragma once

#include "framework/editor/AsyncUrl.h"
#include "framework/editor/UpdateCheck.h"

#include <functional>

/** One editor's update check: asks the product page in the background (its
    own AsyncUrl, so the editor never waits), stores an answer in the shared
    settings and turns the stored version into updateAvailable and
    latestVersion.

    Every check ends with onFinished, answered or failed (no page, an error
    status, a timeout, a reply without a well-formed version), so a "Searching"
    status always ends; a failure never stores anything. Deleting the checker
    (the editor closing) cancels a running fetch: nothing is reported after.

    Message thread only. */
class UpdateChecker : private AsyncUrl::Listener
{
public:
    enum class Outcome
    {
        answered, // a version was found and stored
        failed    // nothing stored: the stored result is the old one
    };

    /** wrapperType: the processor's wrapper type (the request's "format"). */
    explicit UpdateChecker (int wrapperType);
    ~UpdateChecker() override;

    /** Asks the product page unless a check is running (that one reports).
        automatic: the refresh's own check, which asks only when the last
        request or answer is a day old or more; the settings page's button
        asks always. False when no request went out; a check that cannot
        start at all (no address) reports failed at once. */
    bool start (bool automatic, juce::int64 machineId);

    bool isRunning() const noexcept { return fetcher.isThreadRunning(); }

    /** updateAvailable and latestVersion from the stored version. */
    void compareWithLatestVersion();

    /** The stored version is newer than this program; the update banner
        clears it when it has shown it. */
    bool updateAvailable = false;

    /** The program's own version, or the stored one when it differs. */
    juce::String latestVersion { UpdateCheck::ownVersion };

    /** Told of every check's end (the settings page refreshes its status). */
    std::function<void (Outcome)> onFinished;

    /** Seams for tests: the clock (milliseconds since 1970), the computer's
        figures and the fetcher (whose transport a test may replace). */
    std::function<juce::int64()> clock = [] { return juce::Time::currentTimeMillis(); };
    SystemFigures figures = SystemFigures::ofThisComputer();
    AsyncUrl& getFetcher() noexcept { return fetcher; }

private:
    void urlTextReceived (AsyncUrl*, const juce::String& text) override;
    void urlFailed (AsyncUrl*, const juce::String& statusCode) override;
    void finish (Outcome outcome);

    const int wrapperType;
    AsyncUrl fetcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};
