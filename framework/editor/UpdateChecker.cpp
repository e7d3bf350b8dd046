/*
 * Runs an update check. start builds a request and hands it to the fetcher, and the fetcher's
 * listener callbacks then either store the reply's version and compare it with the program's own
 * version, or report a failure. Each answer or failure ends in finish, which passes the outcome to
 * onFinished. The constructor registers the listener before any fetch can start, and the
 * destructor removes it before cancelling.
 */
#include "framework/editor/UpdateChecker.h"

#include "framework/editor/ProductLinks.h"

UpdateChecker::UpdateChecker (int wrapperTypeToReport) : wrapperType (wrapperTypeToReport)
{
    fetcher.addListener (this);
}

UpdateChecker::~UpdateChecker()
{
    fetcher.removeListener (this);
    fetcher.cancel();
}

bool UpdateChecker::start (bool automatic, juce::int64 machineId)
{
    // A check that is already running keeps going and reports its own end, so this call returns
    // false without calling finish.
    if (fetcher.isThreadRunning())
        return false;

    // The due test and the stored attempt use this one reading. A manual check stores its attempt
    // too, and the next automatic check's due test reads that attempt.
    const auto now = clock();
    if (automatic
        && ! UpdateCheck::isAutomaticCheckDue (UpdateCheck::readStoredTime(), UpdateCheck::readStoredAttempt(), now))
        return false;

    const auto address = ProductLinks::updateCheckAddress();
    if (address.isEmpty() || ! fetcher.start (UpdateCheck::buildRequest (address, wrapperType, figures, machineId),
                                              AsyncUrl::textMode))
    {
        // Nothing to ask: a status waiting for the answer must still end.
        if (! automatic)
            finish (Outcome::failed);
        return false;
    }

    // The attempt is stored only once the request is out, so a check that never started does not
    // delay the next automatic one.
    UpdateCheck::storeAttempt (now);
    return true;
}

void UpdateChecker::compareWithLatestVersion()
{
    const auto comparison = UpdateCheck::compareVersions (UpdateCheck::readStoredVersion(), UpdateCheck::ownVersion);
    updateAvailable = comparison.updateAvailable;
    latestVersion = comparison.latestVersion;
}

void UpdateChecker::urlTextReceived (AsyncUrl*, const juce::String& text)
{
    const auto version = UpdateCheck::versionFromReply (text);
    if (version.isEmpty())
    {
        // A page without a well-formed version (an error page served with
        // status 200, a portal): no answer, and no update known from it.
        updateAvailable = false;
        finish (Outcome::failed);
        return;
    }

    // The answer is stored with its time before the comparison, because compareWithLatestVersion
    // reads the version back from the settings.
    UpdateCheck::storeAnswer (version, clock());
    compareWithLatestVersion();
    finish (Outcome::answered);
}

void UpdateChecker::urlFailed (AsyncUrl*, const juce::String&)
{
    finish (Outcome::failed);
}

void UpdateChecker::finish (Outcome outcome)
{
    // With no handler set, the outcome is dropped.
    if (onFinished)
        onFinished (outcome);
}
