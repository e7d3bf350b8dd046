// The editor's dialog window, the closing of what it shows over and beside
// itself, and the preset list's selection.
#include "framework/editor/overlays/DynamicHelpOverlay.h"
#include "framework/editor/actions/EditorParameterActions.h"
#include "framework/editor/overlays/InfoBanner.h"
#include "framework/editor/widgets/PresetComboBox.h"
#include "framework/editor/base/QuellwoodLabsEditor.h"

void QuellwoodLabsEditor::openDialog (AbstractOverlay* content)
{
    std::unique_ptr<AbstractOverlay> owned (content);
    auto* windowContent = dynamic_cast<WindowOverlay*> (content);
    if (windowContent == nullptr || isShutDown())
        return;

    // One dialog at a time: the previous window goes with its content (any
    // message it still had queued goes with it).
    dialog.reset();
    openOverlay = nullptr;

    owned.release();
    dialog = ZMKDialog::openFor (std::unique_ptr<WindowOverlay> (windowContent), uiScale, this);
    openOverlay = windowContent;

    windowContent->addChangeListener (this);
    windowContent->addActionListener (this);
    dialog->addListener (this);
}

void QuellwoodLabsEditor::dialogClosed (ZMKDialog* window)
{
    if (window != nullptr && window == dialog.get())
    {
        dialog.reset();
        openOverlay = nullptr;
    }
}

void QuellwoodLabsEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == nullptr)
        return;

    if (banner != nullptr && source == banner.get())
    {
        removeBanner();
    }
    else if (helpOverlay != nullptr && source == helpOverlay.get())
    {
        removeChildComponent (helpOverlay.get());
        helpOverlay.reset();
        helpButton.setToggleState (false, juce::dontSendNotification);
        tooltipWindow.setMillisecondsBeforeTipAppears (700);
    }
    else if (dialog != nullptr && source == openOverlay)
    {
        // Only the dialog's own content closes it: a banner that times out
        // must not take the user's open dialog down with it.
        dialog.reset();
        openOverlay = nullptr;
    }
}

void QuellwoodLabsEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box == nullptr || box != presetComboBox.get() || isShutDown())
        return;

    const int id = box->getSelectedId();
    if (id != 0)
        EditorParameterActions::selectPreset (labsProcessor, id - 1);
}
