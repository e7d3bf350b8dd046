// The editor's answers to menus, keys, toolbar clicks, overlay messages and
// the update check in their plainest form: each moves to the file of the
// feature that gives it its real behaviour.
#include "framework/editor/QuellwoodLabsEditor.h"

#include "framework/editor/AbstractOverlay.h"
#include "framework/editor/DynamicHelpOverlay.h"
#include "framework/editor/InfoBanner.h"
#include "framework/editor/ZMKDialog.h"

void QuellwoodLabsEditor::buttonClicked (juce::Button*) {}
void QuellwoodLabsEditor::comboBoxChanged (juce::ComboBox*) {}
void QuellwoodLabsEditor::actionListenerCallback (const juce::String&) {}
void QuellwoodLabsEditor::urlTextReceived (AsyncUrl*, const juce::String&) {}
void QuellwoodLabsEditor::urlFailed (AsyncUrl*, const juce::String&) {}
void QuellwoodLabsEditor::startUpdateCheck (bool) {}
void QuellwoodLabsEditor::compareWithLatestVersion() {}
void QuellwoodLabsEditor::openDialog (AbstractOverlay*) {}
void QuellwoodLabsEditor::handleMenuResult (int, juce::Component*) {}

void QuellwoodLabsEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (banner != nullptr && source == banner.get())
    {
        removeBanner();
    }
    else if (helpOverlay != nullptr && source == helpOverlay.get())
    {
        removeChildComponent (helpOverlay.get());
        helpOverlay.reset();

        if (! tooltipWindow.isEnabled())
            tooltipWindow.setEnabled (true);
    }

    if (dialog != nullptr)
    {
        dialog.reset();
        openOverlay = nullptr;
    }
}

void QuellwoodLabsEditor::dialogClosed (ZMKDialog*)
{
    dialog.reset();
    openOverlay = nullptr;
}
