/*
 * Drives one update check: start decides whether to ask and hands the request to the shared
 * fetcher, and takeReply turns the fetched text into a stored answer, while the fetch in between
 * and its failure are handled by the editor.
 */
#include "framework/editor/network/UpdateChecker.h"

#include "framework/editor/network/ProductLinks.h"

UpdateChecker::UpdateChecker (AsyncUrl& fetcherToUse, int wrapperTypeToReport)
    : fetcher (fetcherToUse), wrapperType (wrapperTypeToReport)
{
}

UpdateChecker::Start UpdateChecker::start (bool automatic, juce::int64 machineId)
{
    // Tested before anything else, so a second start while a fetch is under way neither asks again
    // nor records an attempt.
    if (fetcher.isThreadRunning())
        return Start::running;

    // Read once, so the due test and the recorded attempt use the same time.
    const auto now = clock();
    if (automatic
        && ! UpdateCheck::isAutomaticCheckDue (UpdateCheck::readStoredTime(), UpdateCheck::readStoredAttempt(), now))
        return Start::notDue;

    const auto address = ProductLinks::updateCheckAddress();
    // An empty address (the check turned off) and a fetcher that refuses the request both give
    // failed, and neither records an attempt.
    if (address.isEmpty()
        || ! fetcher.start (UpdateCheck::buildRequest (address, wrapperType,
                                                            figures ? *figures : SystemFigures::ofThisComputer(),
                                                            machineId), AsyncUrl::textMode))
        return Start::failed;

    // Recorded only after the fetcher accepted the request, so the daily limit counts requests
    // that went out, answered or not.
    UpdateCheck::storeAttempt (now);
    return Start::asked;
}

UpdateChecker::Outcome UpdateChecker::takeReply (const juce::String& text)
{
    const auto version = UpdateCheck::versionFromReply (text);
    if (version.isEmpty())
        return Outcome::failed;

    // The stored time is that of the reply, not of the request.
    UpdateCheck::storeAnswer (version, clock());
    return Outcome::answered;
}
