// The periodic refresh: the processor's parameters and data into the
// controls and the display, every 50 ms on the message thread.

#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
// The editor's own bit of ParameterChangeMask, passed to testAndClearChanged so that each check
// below reports a parameter change to the editor once and consumes only that bit; the Q sliders
// test the subRange bit separately.
constexpr juce::uint32 editorBit = ParameterChangeMask::editor;
// Stands for "no extent": inactive bands and unselected filters store this pair. Since -inf equals
// -inf, a band that stays off does not dirty the layout every tick, while switching it on always
// does, because any real extent differs.
constexpr float negativeInfinity = -std::numeric_limits<float>::infinity();

/** Sets a knob's ring and redraws it only when it moved. */
bool setRing (RotaryVUSlider& knob, float start, float end)
{
    // Exact float comparison, so the return value is true only when the ring really moved; callers
    // redraw only on true, which keeps the 50 ms tick from repainting every knob.
    if (knob.ringStart == start && knob.ringEnd == end)
        return false;

    knob.ringStart = start;
    knob.ringEnd = end;
    return true;
}

// Lets the meter loops skip the redraw for hidden or disabled knobs; the ring values are still
// stored by setRing.
bool isShownAndEnabled (const juce::Component& c)
{
    return c.isVisible() && c.isEnabled();
}
} // namespace

template <typename T>
void QuellwoodLabsTemplateAudioProcessorEditor::storeBandValue (FlaggedValue<T>& field, T value)
{
    // Writes only on a real difference, so a parameter that reports a change but keeps the same
    // value leaves display.layoutDirty alone.
    if (field.value != value)
    {
        field.value = value;
        display.layoutDirty = true;
    }
}

void QuellwoodLabsTemplateAudioProcessorEditor::mirrorSlider (BetterSlider& slider, int index)
{
    // Snaps as when not dragging and sends no notification, so the slider's listeners do not see
    // the update as a user edit and write it back to the parameter.
    slider.setValue (slider.snapValue (parameterAt (index).getValue(), juce::Slider::notDragging),
                     juce::dontSendNotification);
}

bool QuellwoodLabsTemplateAudioProcessorEditor::displayShown() const noexcept
{
    // False only when analyser mode 4 and the display has no area together: mode 4 with an area,
    // or any other mode without one, still count as shown.
    return ! (processorAnalyzerMode == 4 && ! displayHasArea);
}

//==============================================================================
void QuellwoodLabsTemplateAudioProcessorEditor::refreshFromProcessor()
{
    // After shutdown nothing is polled, read or requested.
    if (isShutDown())
        return;

    // Answers are fetched and read first, so the bands and the display below work on this tick's
    // processor data.
    pollModifierKeys();
    vellProcessor.pollData();
    refreshProcessorData();

    // Collected by both refresh passes and consumed later: anyChange makes refreshDisplay
    // recompute the curve extents, handlesChanged repaints the routing graph, dynChanged goes to
    // the band control visibility.
    bool anyChange = false, handlesChanged = false, dynChanged = false;
    refreshBands (anyChange, handlesChanged, dynChanged);

    // Counts the selected bands; selectedBand keeps the last selected index, which matters only
    // when exactly one is selected.
    int selectedCount = 0, selectedBand = -1;
    for (int b = 0; b < numBands; ++b)
        if (parameterAt (bandParam (b, paramBandSelected)).getBool())
        {
            ++selectedCount;
            selectedBand = b;
        }

    // One selected band passes its index, none passes 5, two or more pass 4; e.g. bands 1 and 3
    // selected gives a count of 2 and therefore 4.
    updateBandControlVisibility (selectedCount == 1 ? selectedBand : selectedCount == 0 ? 5 : 4, dynChanged);

    // Filters and globals come after the bands so the frequency order found there is used for the
    // order button, and the display is refreshed only after every flag is set.
    refreshFiltersAndGlobals (anyChange, handlesChanged);
    storeEditorSizeFromState();
    refreshDisplay (anyChange, handlesChanged);
    // Requests are made last, so they follow the analyser mode and dynamics state just read.
    requestNextData();

    QuellwoodLabsEditor::refreshFromProcessor();
}

void QuellwoodLabsTemplateAudioProcessorEditor::refreshProcessorData()
{
    auto& channel = vellProcessor;

    // Each id is read only when isFresh reports a new answer; otherwise the previous value stays.
    if (channel.isFresh (18))
    {
        const auto text = channel.getValue (18).toString();

        // An empty text shows nothing. Id 18 is requested only while no banner exists, so one
        // banner is up at a time.
        if (text.isNotEmpty())
            showInfoBanner (juce::Colours::red, text, {}, 0);
    }

    if (channel.isFresh (4))
    {
        // Also decides in refreshDisplay whether the meter rings follow the processor or are
        // cleared, and in requestNextData whether ids 14, 15, 12 and 16 are asked for.
        anyDynamicsActive = (bool) channel.getValue (4);
        feed.setDynamicsActive (anyDynamicsActive);
    }

    if (channel.isFresh (5))
        processorAnalyzerMode = (int) channel.getValue (5);

    if (channel.isFresh (6))
        analyzerOnInput = (bool) channel.getValue (6);

    // The display points until a complete answer has come (the constructor's
    // request may have found none).
    if (! feed.hasDisplayFrequencies() && channel.isFresh (7))
        feed.takeDisplayFrequencies (channel.getValue (7));

    if (channel.isFresh (10))
        feed.takeStaticCurve (channel.getValue (10));

    if (channel.isFresh (12))
        feed.takeDynamicCurve (channel.getValue (12));

    // Copies DisplayFeed::meterCount values; refreshDisplay reads entries 0 to numBands of
    // detectorLevels and gainChanges, the last one for the wide band.
    if (channel.isFresh (14))
        DisplayFeed::copyDataAnswer (channel.getValue (14), detectorLevels.data(), DisplayFeed::meterCount);

    if (channel.isFresh (15))
        DisplayFeed::copyDataAnswer (channel.getValue (15), gainChanges.data(), DisplayFeed::meterCount);

    if (channel.isFresh (16))
        feed.takeThresholdCurve (channel.getValue (16));

    // The spectrum of the analyser's source.
    const int m = processorAnalyzerMode;

    // Picks the spectrum source: mode 2 off the input reads id 9; mode 3, or a hidden display, off
    // the input clears it; every other case reads id 8. E.g. mode 3 with analyzerOnInput true
    // falls to the third branch and reads 8. requestNextData repeats these conditions so only the
    // id read here is asked for.
    if (m == 2 && ! analyzerOnInput)
    {
        if (channel.isFresh (9))
            feed.takeSpectrum (channel.getValue (9));
    }
    else if ((m == 3 || ! displayShown()) && ! analyzerOnInput)
    {
        feed.clearSpectrum();
    }
    else if (channel.isFresh (8))
    {
        feed.takeSpectrum (channel.getValue (8));
    }

    if (channel.isFresh (17))
        autoGainDb = (double) channel.getValue (17);

    // Read every tick without an isFresh check, and id 2 is requested every tick; only a change
    // against hostBypassed does any work.
    const bool bypassedByHost = (bool) channel.getValue (2);

    if (bypassedByHost != hostBypassed)
    {
        hostBypassed = bypassedByHost;

        // The routing graph keeps its own copy, so it repaints only when that copy differs.
        if (routingGraph.hostBypassed != bypassedByHost)
        {
            routingGraph.hostBypassed = bypassedByHost;
            routingGraph.repaint();
        }

        dimmingDirty = true;
    }
}

void QuellwoodLabsTemplateAudioProcessorEditor::refreshBands (bool& anyChange, bool& handlesChanged, bool& dynChanged)
{
    auto& st = display.bandState;
    // The lambda clears the editor bit as it tests, so each change below is handled in exactly one
    // refresh.
    auto changed = [this] (int index) { return parameterAt (index).testAndClearChanged (editorBit); };

    for (int b = 0; b < numBands; ++b)
    {
        const auto u = (size_t) b;
        auto p = [&] (int offset) -> Parameter& { return parameterAt (bandParam (b, offset)); };

        // Switching a band also sets dimmingDirty and handlesChanged, since activity affects both
        // the dimming and the routing graph.
        if (changed (bandParam (b, paramBandActive)))
        {
            const bool v = p (paramBandActive).getBool();
            bandActiveButton[u].setToggleState (v, juce::dontSendNotification);
            storeBandValue (st.active[u], v);
            dimmingDirty = anyChange = handlesChanged = true;

            // A band switched off leaves the selection, without an undo step.
            if (! v && p (paramBandSelected).getBool())
            {
                frontEnd->setParameterFromHost (bandParam (b, paramBandSelected), 0.0f);
                vellProcessor.notifyHostOfChangedParameters();
            }
        }

        if (changed (bandParam (b, paramBandSelected)))
        {
            const bool v = p (paramBandSelected).getBool();
            bandSelectionButton[u].setToggleState (v, juce::dontSendNotification);

            // The handle comes to the front only when the band becomes selected; the layout is
            // marked dirty either way.
            if (st.selected[u].value != v)
            {
                st.selected[u].value = v;

                if (v)
                    display.getHandle (b).toFront (false);
            }

            display.layoutDirty = true;
            dimmingDirty = anyChange = handlesChanged = true;
        }

        if (changed (bandParam (b, paramBandDynMode)))
        {
            const int m = p (paramBandDynMode).getProcessingInt();

            // Only modes 0 to 2 relabel the button: 2 shows STICKY, 1 and 0 THRESHOLD, with 0
            // unpressed. Any other value is still stored in bandDynMode and the band state.
            if (m >= 0 && m <= 2)
            {
                bandDynButton[u].setButtonText (m == 2 ? "STICKY" : "THRESHOLD");
                bandDynButton[u].setToggleState (m != 0, juce::dontSendNotification);
            }

            bandDynMode[u] = m;
            storeBandValue (st.dynMode[u], m);
            dimmingDirty = anyChange = handlesChanged = dynChanged = true;
        }

        if (changed (bandParam (b, paramBandSplit)))
        {
            const bool v = p (paramBandSplit).getBool();
            // The wideband button is shown pressed when split is off, the inverse of the
            // parameter.
            bandWidebandButton[u].setToggleState (! v, juce::dontSendNotification);
            storeBandValue (st.split[u], v);
            dimmingDirty = anyChange = handlesChanged = dynChanged = true;
        }

        if (changed (bandParam (b, paramBandGain)))
        {
            mirrorSlider (gainSlider[u], bandParam (b, paramBandGain));
            storeBandValue (st.gain[u], p (paramBandGain).getValue());
        }

        // Rebinding the slider to its own parameter picks up a changed Q range; this is checked
        // before the value so that, when both changed in one tick, the value is mirrored into the
        // rebound slider.
        if (p (paramBandQ).testAndClearChanged (ParameterChangeMask::subRange))
        {
            qSlider[u].setParameter (qSlider[u].getBoundParameter(), qSlider[u].getParameterIndex());
            qSlider[u].updateText();
            qSlider[u].repaint();
            anyChange = true;
        }

        if (changed (bandParam (b, paramBandQ)))
        {
            mirrorSlider (qSlider[u], bandParam (b, paramBandQ));
            storeBandValue (st.q[u], p (paramBandQ).getValue());
            anyChange = true;
        }

        if (changed (bandParam (b, paramBandFrequency)))
        {
            mirrorSlider (freqSlider[u], bandParam (b, paramBandFrequency));
            storeBandValue (st.frequency[u], p (paramBandFrequency).getValue());
            anyChange = true;

            // Active bands must have non-decreasing frequencies in index order; inactive bands are
            // skipped. E.g. active bands at 100, 250 and 80 end false, which enables the order
            // button below.
            float previous = -1.0f;
            bandsInFrequencyOrder = true;

            for (int j = 0; j < numBands; ++j)
            {
                if (! parameterAt (bandParam (j, paramBandActive)).getBool())
                    continue;

                const float f = parameterAt (bandParam (j, paramBandFrequency)).getValue();
                bandsInFrequencyOrder = bandsInFrequencyOrder && f >= previous;
                previous = f;
            }
        }

        if (changed (bandParam (b, paramBandThreshold)))
            mirrorSlider (thresholdSlider[u], bandParam (b, paramBandThreshold));

        if (changed (bandParam (b, paramBandRatio)))
        {
            mirrorSlider (ratioSlider[u], bandParam (b, paramBandRatio));
            storeBandValue (st.ratio[u], p (paramBandRatio).getValue());
        }

        if (changed (bandParam (b, paramBandAttack)))
            mirrorSlider (attackSlider[u], bandParam (b, paramBandAttack));

        if (changed (bandParam (b, paramBandRelease)))
            mirrorSlider (releaseSlider[u], bandParam (b, paramBandRelease));

        if (changed (bandParam (b, paramBandType)))
        {
            // The shape buttons act as a radio group: only the one whose index equals the type is
            // pressed.
            const int t = p (paramBandType).getProcessingInt();

            for (int shape = 0; shape < numShapeButtons; ++shape)
                shapeButtons[(size_t) shape][u].setToggleState (t == shape, juce::dontSendNotification);

            storeBandValue (st.type[u], t);
            anyChange = true;
        }
    }
}

void QuellwoodLabsTemplateAudioProcessorEditor::refreshFiltersAndGlobals (bool& anyChange, bool& handlesChanged)
{
    auto& st = display.bandState;
    auto changed = [this] (int index) { return parameterAt (index).testAndClearChanged (editorBit); };

    // Pass 0 handles the HP filter and pass 1 the LP filter; each has four parameters from
    // paramHpSelected + 4 * j (selected, active, frequency, slope), and its handle index is
    // hpHandle + j.
    for (int j = 0; j < 2; ++j)
    {
        const auto h = (size_t) (VellDisplay::hpHandle + j);
        const int base = paramHpSelected + 4 * j;
        auto& activeButton = j == 0 ? hpActiveButton : lpActiveButton;
        auto& freq = j == 0 ? hpFreqSlider : lpFreqSlider;
        auto& slope = j == 0 ? hpSlopeSlider : lpSlopeSlider;

        if (changed (base))
        {
            const bool v = parameterAt (base).getBool();

            if (st.selected[h].value != v)
            {
                st.selected[h].value = v;

                if (v)
                    display.getHandle ((int) h).toFront (false);
            }

            display.layoutDirty = true;
            dimmingDirty = anyChange = handlesChanged = true;
        }

        if (changed (base + 1))
        {
            const bool v = parameterAt (base + 1).getBool();
            activeButton.setToggleState (v, juce::dontSendNotification);
            storeBandValue (st.active[h], v);
            dimmingDirty = anyChange = handlesChanged = true;
        }

        if (changed (base + 2))
        {
            mirrorSlider (freq, base + 2);
            storeBandValue (st.frequency[h], parameterAt (base + 2).getValue());
            anyChange = true;
        }

        if (changed (base + 3))
        {
            const int s = parameterAt (base + 3).getProcessingInt();
            slope.setSelectedItemIndex (s, juce::dontSendNotification);
            storeBandValue (st.type[h], s);
            anyChange = true;
        }
    }

    // Enabled only when neither the plug-in nor the host bypasses and the active bands are out of
    // frequency order.
    orderByFreqButton.setEnabled (! (bypassButton.getToggleState() || bandsInFrequencyOrder || hostBypassed));
    soloButton.setToggleState (bandSoloOn, juce::dontSendNotification);

    // The wide band.
    if (changed (paramWideGain))
    {
        mirrorSlider (gainSliderW, paramWideGain);
        storeBandValue (st.gain[VellDisplay::wideHandle], parameterAt (paramWideGain).getValue());
    }

    if (changed (paramWideThreshold))
        mirrorSlider (thresholdSliderW, paramWideThreshold);

    if (changed (paramWideRatio))
    {
        mirrorSlider (ratioSliderW, paramWideRatio);
        storeBandValue (st.ratio[VellDisplay::wideHandle], parameterAt (paramWideRatio).getValue());
    }

    if (changed (paramWideAttack))
        mirrorSlider (attackSliderW, paramWideAttack);

    if (changed (paramWideRelease))
        mirrorSlider (releaseSliderW, paramWideRelease);

    if (changed (paramWideDynActive))
    {
        const bool v = parameterAt (paramWideDynActive).getBool();
        bandDynButtonW.setToggleState (v, juce::dontSendNotification);
        // The wide band has no sticky mode, so its switch is stored as dynamics mode 1 or 0.
        storeBandValue (st.dynMode[VellDisplay::wideHandle], v ? 1 : 0);
        dimmingDirty = handlesChanged = true;
    }

    // The global parameters.
    if (changed (paramDryMix))
        mirrorSlider (dryMixSlider, paramDryMix);

    if (changed (paramOutputGain))
        mirrorSlider (outGainSlider, paramOutputGain);

    if (changed (paramBypass))
    {
        bypassButton.setToggleState (parameterAt (paramBypass).getBool(), juce::dontSendNotification);
        dimmingDirty = handlesChanged = true;
    }

    if (changed (paramDelta))
    {
        deltaButton.setToggleState (parameterAt (paramDelta).getBool(), juce::dontSendNotification);
        dimmingDirty = handlesChanged = true;
    }

    if (changed (paramEqAutoGain))
        eqGainButton.setToggleState (parameterAt (paramEqAutoGain).getBool(), juce::dontSendNotification);

    if (changed (paramQuality))
    {
        const int q = parameterAt (paramQuality).getProcessingInt();

        if (q == 0)
            qualityCombo.setButtonText ("Eco");
        else if (q == 1)
            qualityCombo.setButtonText ("Precise+");
        else if (q == 2)
            qualityCombo.setButtonText ("Precise");

        // Eco forces the LP slope to item 0 and disables it; the other qualities show the stored
        // LP type again.
        qualityCombo.setToggleState (false, juce::dontSendNotification);
        display.qualityEco = q == 0;
        display.resized();
        display.layoutDirty = true;
        lpSlopeSlider.setSelectedItemIndex (q == 0 ? 0 : parameterAt (paramLpType).getProcessingInt(),
                                            juce::dontSendNotification);
        lpSlopeSlider.setEnabled (q != 0);
        handlesChanged = true;
    }

    // Both are tested before the if, so a change in either clears both bits; with || the second
    // check could be skipped and its change seen a tick late.
    const bool eqRangeChangedNow = changed (paramDisplayEqRange);
    const bool fftRangeChangedNow = changed (paramDisplayFftFloor);

    if (eqRangeChangedNow || fftRangeChangedNow)
    {
        int r = parameterAt (paramDisplayEqRange).getProcessingInt();
        const int f = parameterAt (paramDisplayFftFloor).getProcessingInt();

        // The ±12 dB range cannot show a band beyond 12 dB: ask for ±24 dB
        // instead, and apply nothing until that arrives.
        if (eqRangeChangedNow && r == 0 && display.maxActiveBandGainDb() > 12.0f)
        {
            eqRangeChanged (&display, 1);
            r = display.eqRangeIndex;
        }

        display.setRanges (r, f);
        display.layoutDirty = true;
    }

    if (changed (paramChannels))
        channelsCombo.setSelectedItemIndex (parameterAt (paramChannels).getProcessingInt(), juce::dontSendNotification);

    if (changed (paramAnalyserMode))
    {
        const int m = parameterAt (paramAnalyserMode).getProcessingInt();
        displayModeCombo.setToggleState (m != 4, juce::dontSendNotification);
        displayModeCombo.setButtonText (m != 4 ? "Display: On" : "Display: Off");

        // Modes 1 to 3 are remembered; mode 0 and mode 4 leave lastAnalyzerMode as it was.
        if (m >= 1 && m <= 3)
            lastAnalyzerMode = m;

        analyzerIn.setToggleState (m == 0, juce::dontSendNotification);
        analyzerOut.setToggleState (m == 1, juce::dontSendNotification);
        analyzerSC.setToggleState (m == 2, juce::dontSendNotification);
        analyzerOff.setToggleState (m == 3, juce::dontSendNotification);

        for (auto* button : { &analyzerIn, &analyzerOut, &analyzerSC, &analyzerOff })
            button->setVisible (m != 4);

        background.displayHidden = m == 4;
        background.repaint();

        // The display's visibility changes the window's layout, so the stored size is applied
        // again.
        applyStoredSize();
    }

    if (changed (paramSideChainMode))
    {
        const int s = parameterAt (paramSideChainMode).getProcessingInt();
        sidechainModeCombo.setSelectedItemIndex (s, juce::dontSendNotification);
        display.sidechainInternal = s == 0;
        display.layoutDirty = true;
    }
}

void QuellwoodLabsTemplateAudioProcessorEditor::storeEditorSizeFromState()
{
    // A freshly loaded state brings the size the window had when it was saved.
    if (vellProcessor.paramElementLoaded.load() && vellProcessor.editorSizeChanged.exchange (false))
    {
        applyStoredSize();
    }
}

void QuellwoodLabsTemplateAudioProcessorEditor::refreshDisplay (bool anyChange, bool handlesChanged)
{
    auto& st = display.bandState;

    // The output ring shows the auto gain, but not while bypassed.
    if (! bypassButton.getToggleState() && ! hostBypassed)
    {
        // Maps the auto gain onto the ring, from +20 at 0 to -20 at 1 and 0 at the centre; e.g.
        // +10 gives 0.25, a ring from 0.25 to 0.5. While bypassed the ring keeps its last value.
        const auto e = (float) juce::jlimit (0.0, 1.0, (20.0 - autoGainDb) / 40.0);

        if (e < 0.5f ? setRing (outGainSlider, e, 0.5f) : setRing (outGainSlider, 0.5f, e))
            outGainSlider.updateMeter();
    }

    if (anyChange)
    {
        // Extents are plot-area pixels, so a resize of the plot area with no parameter change
        // keeps the old values until a parameter next changes.
        const float w = display.plotArea.getWidth();

        auto storePair = [this] (float& left, float& right, float newLeft, float newRight)
        {
            if (left != newLeft || right != newRight)
            {
                left = newLeft;
                right = newRight;
                display.layoutDirty = true;
            }
        };

        for (int k = 0; k < numBands; ++k)
        {
            const auto u = (size_t) k;
            // The dynamics extent copies the curve extent only for an active band whose dynamics
            // mode is non-zero.
            float left = negativeInfinity, right = negativeInfinity;
            float dynLeft = negativeInfinity, dynRight = negativeInfinity;

            if (parameterAt (bandParam (k, paramBandActive)).getBool())
            {
                const auto extent = DisplayFeed::bandExtent (parameterAt (bandParam (k, paramBandFrequency)).getPlainValue(),
                                                             parameterAt (bandParam (k, paramBandQ)).getPlainValue(), w);
                left = extent.first;
                right = extent.second;

                if (parameterAt (bandParam (k, paramBandDynMode)).getBool())
                {
                    dynLeft = left;
                    dynRight = right;
                }
            }

            storePair (st.curveExtentLeft[u], st.curveExtentRight[u], left, right);
            storePair (st.dynamicsExtentLeft[u], st.dynamicsExtentRight[u], dynLeft, dynRight);
        }

        const bool hpSelected = parameterAt (paramHpSelected).getBool();
        const double hp = parameterAt (paramHpFrequency).getPlainValue();
        // While selected, the HP extent spans the axis positions of 1 and four times its
        // frequency, e.g. 100 gives 1 to 400; the LP extent spans a quarter of its frequency to
        // 44000.
        storePair (st.curveExtentLeft[VellDisplay::hpHandle], st.curveExtentRight[VellDisplay::hpHandle],
                   hpSelected ? (float) (w * DisplayFeed::axisPosition (1.0)) : negativeInfinity,
                   hpSelected ? (float) (w * DisplayFeed::axisPosition (4.0 * hp)) : negativeInfinity);

        const bool lpSelected = parameterAt (paramLpSelected).getBool();
        const double lp = parameterAt (paramLpFrequency).getPlainValue();
        storePair (st.curveExtentLeft[VellDisplay::lpHandle], st.curveExtentRight[VellDisplay::lpHandle],
                   lpSelected ? (float) (w * DisplayFeed::axisPosition (lp / 4.0)) : negativeInfinity,
                   lpSelected ? (float) (w * DisplayFeed::axisPosition (44000.0)) : negativeInfinity);
    }

    const bool shown = displayShown();
    feed.feedCurves (shown);

    // Meter rings: the detector level on the threshold knobs, the gain
    // change on the gain knobs.
    if (anyDynamicsActive)
    {
        for (int i = 0; i <= numBands; ++i)
        {
            auto& knob = i < numBands ? thresholdSlider[(size_t) i] : thresholdSliderW;
            // The detector level is clamped to -50..0 and mapped to 0..1; e.g. -25 fills half the
            // ring.
            const auto e = (float) juce::jlimit (0.0, 1.0, (detectorLevels[(size_t) i] + 50.0) / 50.0);

            if (setRing (knob, 0.0f, e) && isShownAndEnabled (knob))
                knob.updateMeter();
        }

        for (int i = 0; i <= numBands; ++i)
        {
            auto& knob = i < numBands ? gainSlider[(size_t) i] : gainSliderW;
            const double g = parameterAt (i < numBands ? bandParam (i, paramBandGain) : (int) paramWideGain).getPlainValue();
            // The gain ring spans the set gain and the gain after the change, over ±18; e.g. gain
            // 6 with change -4 gives e0 0.667 and e1 0.556, a ring from 0.556 to 0.667. Only fully
            // opaque knobs are redrawn.
            const auto e0 = (float) juce::jlimit (0.0, 1.0, (g + 18.0) / 36.0);
            const auto e1 = (float) juce::jlimit (0.0, 1.0, (g + gainChanges[(size_t) i] + 18.0) / 36.0);

            if (setRing (knob, juce::jmin (e0, e1), juce::jmax (e0, e1)) && isShownAndEnabled (knob)
                && knob.getAlpha() == 1.0f)
                knob.updateMeter();
        }
    }
    else
    {
        // Rings are zeroed once; after that setRing returns false, so the idle knobs are not
        // redrawn on later ticks.
        for (int i = 0; i <= numBands; ++i)
        {
            auto& threshold = i < numBands ? thresholdSlider[(size_t) i] : thresholdSliderW;
            auto& gain = i < numBands ? gainSlider[(size_t) i] : gainSliderW;

            if (setRing (threshold, 0.0f, 0.0f))
                threshold.updateMeter();

            if (setRing (gain, 0.0f, 0.0f))
                gain.updateMeter();
        }
    }

    feed.feedAnalyser (processorAnalyzerMode, shown);

    // Cleared before the handles are updated for this tick.
    display.needsRender = false;
    display.updateBandHandles();

    if (handlesChanged)
        routingGraph.repaint();
}

void QuellwoodLabsTemplateAudioProcessorEditor::requestNextData()
{
    auto& channel = vellProcessor;

    // These ids are asked for on every tick whatever the mode.
    for (int id : { 4, 5, 6, 0, 1, 2 })
        channel.markRequested (id);

    const int m = processorAnalyzerMode;

    // Same conditions as the spectrum branches in refreshProcessorData, so only the id that will
    // be read is requested.
    if (m == 2 && ! analyzerOnInput)
        channel.markRequested (9);
    else if (! ((m == 3 || ! displayShown()) && ! analyzerOnInput))
        channel.markRequested (8);

    // Asked again until a complete answer has come.
    if (! feed.hasDisplayFrequencies())
        channel.markRequested (7);

    // The static curve is asked for only while the display is shown; the dynamic and threshold
    // curves also need active dynamics.
    if (displayShown())
        channel.markRequested (10);

    if (anyDynamicsActive)
    {
        channel.markRequested (14);
        channel.markRequested (15);

        if (displayShown())
        {
            channel.markRequested (12);
            channel.markRequested (16);
        }
    }

    channel.markRequested (17);

    // The banner text is asked for only while no banner exists.
    if (banner == nullptr)
        channel.markRequested (18);
}
