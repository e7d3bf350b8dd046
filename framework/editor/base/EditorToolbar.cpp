// What the toolbar's buttons do.
#include "framework/editor/overlays/DynamicHelpOverlay.h"
#include "framework/editor/actions/EditorParameterActions.h"
#include "framework/editor/base/QuellwoodLabsEditor.h"

namespace
{
/** The tooltip window stays, but shows nothing while the help layer is up:
    its tips would cover the help bubbles. */
constexpr int tooltipDelayMs = 700;
// This is 24 hours in milliseconds, a delay no pointer waits out, so tips stop without disabling
// the tooltip window.
constexpr int tooltipsOffDelayMs = 24 * 60 * 60 * 1000;
}

void QuellwoodLabsEditor::buttonClicked (juce::Button* button)
{
    if (button == nullptr || isShutDown())
        return;

    namespace Actions = EditorParameterActions;
    auto& labs = labsProcessor;

    if (button == &undoButton)
    {
        Actions::undo (labs);
    }
    else if (button == &redoButton)
    {
        Actions::redo (labs);
    }
    else if (button == &presetPrevButton || button == &presetNextButton)
    {
        // One call serves both arrows and is passed true only for the next arrow.
        Actions::stepPreset (labs, button == &presetNextButton);
    }
    else if (button == &stateAButton || button == &stateBButton)
    {
        // Both buttons make the same call, which does not know which of the two was clicked.
        Actions::switchAB (labs);
    }
    else if (button == &copyAToBButton)
    {
        Actions::copyAToB (labs);
    }
    else if (button == &copyBToAButton)
    {
        Actions::copyBToA (labs);
    }
    else if (button == &helpButton)
    {
        const auto closeHelp = [this]
        {
            if (helpOverlay == nullptr)
                return;

            removeChildComponent (helpOverlay.get());
            helpOverlay.reset();
            tooltipWindow.setMillisecondsBeforeTipAppears (tooltipDelayMs);
        };

        // Any open layer is closed first. Whether the button is now on decides if a fresh one
        // replaces it, so layers never stack.
        closeHelp();

        if (helpButton.getToggleState())
        {
            // The layer lets every click through to the editor below it.
            auto overlay = std::make_unique<DynamicHelpOverlay>();
            registerHelpRegions (overlay.get());
            overlay->setScale (uiScale);

            helpOverlay = std::move (overlay);
            // Its change message reaches changeListenerCallback, which removes the layer, turns
            // the help button off and restores the tooltip delay.
            helpOverlay->addChangeListener (this);
            helpOverlay->addActionListener (this);
            // The layer covers the whole editor, and layOutToolbar keeps it that size.
            helpOverlay->setBounds (getLocalBounds());
            addAndMakeVisible (helpOverlay.get());

            tooltipWindow.hideTip();
            tooltipWindow.setMillisecondsBeforeTipAppears (tooltipsOffDelayMs);
        }
    }
    else if (button == &settingsButton)
    {
        openSettingsPage();
    }
}
