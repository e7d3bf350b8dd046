// Which controls have an effect right now, shown by their opacity: full for
// an active feature, faint for one that is off, bypassed or overridden. A
// faint control stays usable; only the band selection buttons and the solo
// button are also disabled.

#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

namespace
{
// Opacity of a control whose feature has an effect; a dimmed one is drawn at 0.3, so it stays
// visible and, since only alpha changes, still takes clicks and drags.
constexpr float fullAlpha = 1.0f;
constexpr float dimAlpha = 0.3f;

// Changes only the alpha. Enablement is left as it is, so a faint control stays usable unless a
// caller also disables it.
inline void setOpacity (juce::Component& c, bool full)
{
    c.setAlpha (full ? fullAlpha : dimAlpha);
}
} // namespace

// Sets a band's five dynamics controls from its dynamics mode and its link button. In the shown
// code it is reached only from applyBandDimming when that band is at full opacity, so a band that
// is off never reaches these rules.
void QuellwoodLabsTemplateAudioProcessorEditor::applyBandDynamicsDimming (int band)
{
    const auto u = (size_t) band;
    const int mode = bandDynMode[u];
    const bool linked = bandWidebandButton[u].getToggleState();

    if (mode == bandDynOn)
    {
        // Linked to the wide band, the band keeps only its threshold: the
        // wide band's timing and ratio govern it.
        setOpacity (thresholdSlider[u], true);
        setOpacity (bandWidebandButton[u], true);
        setOpacity (ratioSlider[u], ! linked);
        setOpacity (attackSlider[u], ! linked);
        setOpacity (releaseSlider[u], ! linked);
    }
    else
    {
        // Any mode other than bandDynOn fades all five, the link button included, whatever the
        // link button's state.
        for (juce::Component* c : { (juce::Component*) &thresholdSlider[u], (juce::Component*) &ratioSlider[u],
                                    (juce::Component*) &attackSlider[u], (juce::Component*) &releaseSlider[u],
                                    (juce::Component*) &bandWidebandButton[u] })
            setOpacity (*c, false);
    }
}

// full says whether the band is heard at all. withLabel is false only from the viewMode 4 branch
// of updateControlDimming, which leaves bandLabel's opacity as the last pass set it.
void QuellwoodLabsTemplateAudioProcessorEditor::applyBandDimming (int band, bool full, bool withLabel)
{
    const auto u = (size_t) band;

    if (withLabel)
        setOpacity (bandLabel[u], full);

    for (juce::Component* c : { (juce::Component*) &bandDynButton[u], (juce::Component*) &qSlider[u],
                                (juce::Component*) &freqSlider[u], (juce::Component*) &gainSlider[u],
                                (juce::Component*) &shapeButtons[shapeLowShelf][u],
                                (juce::Component*) &shapeButtons[shapeBell][u],
                                (juce::Component*) &shapeButtons[shapeHighShelf][u] })
        setOpacity (*c, full);

    // A faint band fades its dynamics controls without consulting the dynamics mode, so switching
    // the band off outranks an active dynamics mode.
    if (full)
    {
        applyBandDynamicsDimming (band);
    }
    else
    {
        for (juce::Component* c : { (juce::Component*) &bandWidebandButton[u], (juce::Component*) &thresholdSlider[u],
                                    (juce::Component*) &ratioSlider[u], (juce::Component*) &attackSlider[u],
                                    (juce::Component*) &releaseSlider[u] })
            setOpacity (*c, false);
    }
}

// Works in two parts: three rules applied on every call, then the rest only when dimmingDirty is
// set. The flag is cleared before the work, so a change flagged while this pass runs is picked up
// on the next call rather than lost.
void QuellwoodLabsTemplateAudioProcessorEditor::updateControlDimming()
{
    // Cheap rules, every tick: they follow data the processor reports.
    setOpacity (deltaButton, anyDynamicsActive);
    setOpacity (channelsCombo, ! (bool) vellProcessor.getValue (1));
    setOpacity (sidechainModeCombo, (bool) vellProcessor.getValue (0));

    if (! dimmingDirty)
        return;

    dimmingDirty = false;

    // Either the editor's bypass button or the host's bypass is enough to fade everything below.
    const bool dimAll = bypassButton.getToggleState() || hostBypassed;
    // The host can change the selection between the refresh's count and
    // here, so the band-dependent rules are skipped without a reference band.
    const int r = referenceBand();

    // Sets the four wide-band dynamics knobs, plus whatever labels the caller passes in extra, to
    // one opacity.
    auto setWideDynamics = [this] (bool full, std::initializer_list<juce::Component*> extra)
    {
        for (juce::Component* c : { (juce::Component*) &thresholdSliderW, (juce::Component*) &ratioSliderW,
                                    (juce::Component*) &attackSliderW, (juce::Component*) &releaseSliderW })
            setOpacity (*c, full);

        for (auto* c : extra)
            setOpacity (*c, full);
    };

    // A viewMode from 0 to numBands - 1 sets every band, each from its own active button and with
    // its label, not only the band on view.
    if (viewMode >= 0 && viewMode < numBands)
    {
        for (int j = 0; j < numBands; ++j)
            applyBandDimming (j, bandActiveButton[(size_t) j].getToggleState() && ! dimAll, true);

        if (r >= 0)
            setWideDynamics (bandDynMode[(size_t) r] == bandDynOn && ! dimAll, { &wideBandLabel, &groupLabel });
    }
    else if (viewMode == 4)
    {
        if (r >= 0)
        {
            const auto u = (size_t) r;
            applyBandDimming (r, bandActiveButton[u].getToggleState() && ! dimAll, false);

            // The W knobs are touched only while bandDynButtonW is on. Threshold and groupLabel
            // follow the band's mode alone. Ratio, attack and release also need the band's link
            // button on, the reverse of applyBandDynamicsDimming, where linking fades the band's
            // own knobs.
            if (bandDynButtonW.getToggleState())
            {
                const bool dynOn = bandDynMode[u] == bandDynOn;
                setOpacity (thresholdSliderW, dynOn);
                setOpacity (groupLabel, dynOn);

                for (juce::Component* c : { (juce::Component*) &ratioSliderW, (juce::Component*) &attackSliderW,
                                            (juce::Component*) &releaseSliderW })
                    setOpacity (*c, dynOn && bandWidebandButton[u].getToggleState());
            }
        }
    }
    else
    {
        // Outside the band and group views, the wide band's own controls fade only on bypass.
        for (juce::Component* c : { (juce::Component*) &bandDynButtonW, (juce::Component*) &wideBandLabel,
                                    (juce::Component*) &gainSliderW })
            setOpacity (*c, ! dimAll);

        setWideDynamics (bandDynButtonW.getToggleState() && ! dimAll, { &groupLabel });
    }

    // Collected for the solo rule below: solo is worth enabling when at least one band is
    // selected.
    bool anySelected = false;

    for (int j = 0; j < numBands; ++j)
    {
        const auto u = (size_t) j;
        anySelected = anySelected || bandSelectionButton[u].getToggleState();

        // Selection buttons are really disabled when bypassed or when their band is off. The
        // active buttons only fade, so a band can still be switched back on.
        bandSelectionButton[u].setEnabled (! dimAll && bandActiveButton[u].getToggleState());
        setOpacity (bandActiveButton[u], ! dimAll);
    }

    if (dimAll)
    {
        for (juce::Component* c : { (juce::Component*) &hpSlopeSlider, (juce::Component*) &hpFreqSlider,
                                    (juce::Component*) &hpActiveButton, (juce::Component*) &orderByFreqButton,
                                    (juce::Component*) &lpSlopeSlider, (juce::Component*) &lpFreqSlider,
                                    (juce::Component*) &lpActiveButton, (juce::Component*) &dryMixSlider,
                                    (juce::Component*) &outGainSlider, (juce::Component*) &eqGainButton })
            setOpacity (*c, false);

        soloButton.setEnabled (false);
    }
    else
    {
        // The filter on buttons stay at full opacity so a filter can be turned on. Its slope and
        // frequency fade while it is off.
        setOpacity (hpActiveButton, true);
        setOpacity (hpSlopeSlider, hpActiveButton.getToggleState());
        setOpacity (hpFreqSlider, hpActiveButton.getToggleState());
        // Solo stays enabled while bandSoloOn is set even with no band selected, so it can always
        // be switched off again.
        soloButton.setEnabled (anySelected || bandSoloOn);

        setOpacity (orderByFreqButton, true);
        setOpacity (lpActiveButton, true);
        setOpacity (lpSlopeSlider, lpActiveButton.getToggleState());
        setOpacity (lpFreqSlider, lpActiveButton.getToggleState());

        // While the difference signal is monitored the output stage is not heard.
        const bool outputHeard = ! deltaButton.getToggleState();
        setOpacity (dryMixSlider, outputHeard);
        setOpacity (outGainSlider, outputHeard);
        setOpacity (eqGainButton, outputHeard);
    }

    // Captions copy their controls' final opacity and visibility, so this must come after every
    // rule above.
    followControlsWithCaptions();
}

// Each caption with a captionedControl mirrors that control's alpha and visibility. Comparing
// first skips the setter calls when nothing differs. Within updateControlDimming it runs only on a
// dirty pass.
void QuellwoodLabsTemplateAudioProcessorEditor::followControlsWithCaptions()
{
    for (auto* caption : controlLabels)
    {
        if (auto* control = caption->captionedControl)
        {
            if (caption->getAlpha() != control->getAlpha())
                caption->setAlpha (control->getAlpha());

            if (caption->isVisible() != control->isVisible())
                caption->setVisible (control->isVisible());
        }
    }
}
