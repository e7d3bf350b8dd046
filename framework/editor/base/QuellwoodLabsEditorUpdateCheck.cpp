// The editor's update check: started by the refresh (asking at most once a
// day) and by the settings page's button (always), answered on the editor's
// own fetcher, which the editor cancels when it closes.
#include "framework/editor/base/QuellwoodLabsEditor.h"

#include "framework/editor/overlays/SettingsOverlay.h"
#include "framework/editor/network/UpdateChecker.h"

#include <cmath>

namespace
{
    // The machine-wide setting "id": a number drawn once per machine.
    juce::int64 machineIdOf (QuellwoodLabsAudioProcessor& processor)
    {
        return (juce::int64) std::llround (processor.getGlobalParamList().getParameter (6).getPlainValue());
    }

    // An open settings page shows the outcome at once: the new stored result,
    // or a failure in place of its "Searching...".
    void tellSettingsPage (AbstractOverlay* openOverlay, bool answered)
    {
        if (auto* page = dynamic_cast<SettingsOverlay*> (openOverlay))
            page->showUpdateCheckResult (answered);
    }
}

void QuellwoodLabsEditor::startUpdateCheck (bool automatic)
{
    UpdateChecker checker (asyncUrl, (int) labsProcessor.wrapperType);
    if (checker.start (automatic, machineIdOf (labsProcessor)) != UpdateChecker::Start::failed)
        return;

    tellSettingsPage (openOverlay, false);
    if (onUpdateCheckFinished)
        onUpdateCheckFinished (false);
}

void QuellwoodLabsEditor::urlTextReceived (AsyncUrl* source, const juce::String& text)
{
    if (source != &asyncUrl)
        return;

    UpdateChecker checker (asyncUrl, (int) labsProcessor.wrapperType);
    const bool answered = checker.takeReply (text) == UpdateChecker::Outcome::answered;

    // A page without a well-formed version announces nothing.
    if (answered)
        compareWithLatestVersion();
    else
        updateAvailable = false;

    tellSettingsPage (openOverlay, answered);
    if (onUpdateCheckFinished)
        onUpdateCheckFinished (answered);
}

void QuellwoodLabsEditor::urlFailed (AsyncUrl* source, const juce::String&)
{
    // The stored result and the flags stay; the page shows the failure.
    if (source != &asyncUrl)
        return;

    tellSettingsPage (openOverlay, false);
    if (onUpdateCheckFinished)
        onUpdateCheckFinished (false);
}

void QuellwoodLabsEditor::compareWithLatestVersion()
{
    const auto comparison = UpdateCheck::compareVersions (UpdateCheck::readStoredVersion(), UpdateCheck::ownVersion);
    updateAvailable = comparison.updateAvailable;
    latestVersion = comparison.latestVersion;
}
