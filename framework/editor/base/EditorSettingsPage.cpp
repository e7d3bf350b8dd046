// The settings page, opened from the toolbar's settings button.
#include "framework/editor/base/QuellwoodLabsEditor.h"
#include "framework/editor/overlays/SettingsOverlay.h"
#include "framework/editor/overlays/SettingsPageTexts.h"

void QuellwoodLabsEditor::openSettingsPage()
{
    if (isShutDown())
        return;

    compareWithLatestVersion();

    auto page = std::make_unique<SettingsOverlay> ("SETTINGS", (int) labsProcessor.wrapperType,
                                                   &labsProcessor.getFrontEnd(), this);
    page->initialiseFromProcessor (labsProcessor, uiScale, updateAvailable);

    // A latency change the host has not taken yet is the one that will be
    // in force: the page names it rather than the old one.
    if (labsProcessor.isLatencyChangePending())
    {
        page->latencySamples = labsProcessor.getRequestedLatency();
        page->processingText.setText (SettingsPageTexts::processing (page->latencySamples, page->sampleRate), false);
    }

    openDialog (page.release());
}
