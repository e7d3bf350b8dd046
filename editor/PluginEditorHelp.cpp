// The areas of the window that the help layer explains: the fixed controls,
// the display and its axis strips, the resize corner, the control set on
// view (band, group or wide band) and the selectors of the bottom row.
// Rebuilt on every tick while help is open, so the areas follow the layout.

#include "editor/PluginEditor.h"

#include "framework/editor/overlays/DynamicHelpOverlay.h"
#include "processor/PluginProcessor.h"

namespace
{
enum Placement { below = 0, leftOf = 1, above = 2, rightOf = 3 };

/** The smallest rectangle holding both; an empty one adds nothing. */
juce::Rectangle<int> unite (juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    if (b.getWidth() <= 0 || b.getHeight() <= 0)
        return a;

    if (a.getWidth() <= 0 || a.getHeight() <= 0)
        return b;

    return a.getUnion (b);
}
} // namespace

void QuellwoodLabsTemplateAudioProcessorEditor::registerHelpRegions (DynamicHelpOverlay* overlay)
{
    QuellwoodLabsEditor::registerHelpRegions (overlay);

    if (overlay == nullptr)
        return;

    auto add = [overlay] (juce::Rectangle<int> area, const char* id, int placement)
    { overlay->addHelpRegion (area, id, placement, 0); };

    add (unite (bandSelectionButton[0].getBounds(), bandSelectionButton[numBands - 1].getBounds()),
         "bandSelectionButton", above);
    add (unite (bandActiveButton[0].getBounds(), bandActiveButton[numBands - 1].getBounds()), "bandActiveButton",
         below);

    const std::pair<juce::Component*, const char*> fixed[] = {
        { &hpActiveButton, "hpActiveButton" }, { &lpActiveButton, "lpActiveButton" },
        { &hpFreqSlider, "hpFreqSlider" },     { &lpFreqSlider, "lpFreqSlider" },
        { &hpSlopeSlider, "hpSlopeSlider" },   { &lpSlopeSlider, "lpSlopeSlider" },
        { &dryMixSlider, "dryMixSlider" },     { &outGainSlider, "outGainSlider" },
        { &deltaButton, "deltaButton" },       { &bypassButton, "bypassButton" },
        { &orderByFreqButton, "orderByFreqButton" }, { &soloButton, "soloButton" },
        { &eqGainButton, "eqGainButton" },
    };

    for (const auto& [control, id] : fixed)
        add (control->getBounds(), id, above);

    add (analyzerOff.getBounds(), "analyzerOff", leftOf);
    add (analyzerIn.getBounds(), "analyzerIn", leftOf);
    add (analyzerOut.getBounds(), "analyzerOut", leftOf);
    add (analyzerSC.getBounds(), "analyzerSC", leftOf);

    // The axis strips are 40 pixels at every scale: that is where the
    // display draws its labels.
    const auto d = display.getBounds();
    constexpr int strip = 40;
    add ({ d.getX(), d.getBottom() - strip, d.getWidth(), strip }, "displayVAxis", above);
    add ({ d.getX(), d.getY(), strip, d.getHeight() - strip }, "displayHAxisLeft", rightOf);
    add ({ d.getRight() - strip, d.getY(), strip, d.getHeight() - strip }, "displayHAxisRight", leftOf);
    add ({ d.getX() + strip, d.getY(), juce::jmax (d.getWidth() - 2 * strip, 0), juce::jmax (d.getHeight() - strip, 0) },
         "display", below);

    const int r = scaled (20.0f);
    add ({ getWidth() - r, getHeight() - r, r, r }, "resizeHandle", above);

    // The group's controls are its reference band's; without one (the host
    // changed the selection since the view mode was chosen) there is no
    // group set to explain.
    const int band = viewMode >= 0 && viewMode < numBands ? viewMode : viewMode == 4 ? referenceBand() : -1;

    if (band >= 0)
    {
        const auto u = (size_t) band;
        const bool group = viewMode == 4;
        auto addBand = [&] (juce::Component& c, const juce::String& id, int placement)
        { overlay->addHelpRegion (c.getBounds(), group ? id + "G" : id, placement, 0); };

        addBand (qSlider[u], "qSlider", above);
        addBand (freqSlider[u], "freqSlider", above);
        addBand (gainSlider[u], "gainSlider", above);
        addBand (thresholdSlider[u], "thresholdSlider", above);
        addBand (ratioSlider[u], "ratioSlider", above);
        addBand (attackSlider[u], "attackSlider", above);
        addBand (releaseSlider[u], "releaseSlider", above);
        overlay->addHelpRegion (unite (shapeButtons[shapeLowShelf][u].getBounds(),
                                       shapeButtons[shapeHighShelf][u].getBounds()),
                                group ? "shapeButtonsG" : "shapeButtons", below, 0);
        addBand (bandDynButton[u], "bandDynButton", above);
        addBand (bandWidebandButton[u], "bandWidebandButton", above);
    }
    else if (viewMode != 4)
    {
        add (gainSliderW.getBounds(), "gainSliderW", above);
        add (thresholdSliderW.getBounds(), "thresholdSliderW", above);
        add (ratioSliderW.getBounds(), "ratioSliderW", above);
        add (attackSliderW.getBounds(), "attackSliderW", above);
        add (releaseSliderW.getBounds(), "releaseSliderW", above);
        add (bandDynButtonW.getBounds(), "bandDynButtonW", above);
    }

    add (qualityCombo.getBounds(), "qualityCombo", below);
    add (channelsCombo.getBounds(), "channelsCombo", below);
    add (displayModeCombo.getBounds(), "analyzerModeCombo", below);
    add (sidechainModeCombo.getBounds(), "sidechainModeCombo", below);
}
