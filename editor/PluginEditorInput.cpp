// What the editor's controls and the display's edits write to the processor.

#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

#include <cmath>

// Every write from the editor passes here. Clamping to 0..1 lets callers pass sums such as a start
// value plus a delta without checking the range.
void QuellwoodLabsTemplateAudioProcessorEditor::writeParameter (int index, float normalised)
{
    vellProcessor.setParameterFromEditor (index, juce::jlimit (0.0f, 1.0f, normalised));
}

// Maps a value in the parameter's own units, such as a combo item index, to 0..1 through the
// parameter's range. writeParameter then clamps it again.
void QuellwoodLabsTemplateAudioProcessorEditor::writeParameterPlain (int index, double plain)
{
    writeParameter (index, parameterAt (index).toNormalised (plain));
}

//==============================================================================
int QuellwoodLabsTemplateAudioProcessorEditor::bandFieldOf (const juce::Slider* slider, int& band) const
{
    // Linear search over the seven per-band sliders of each band. It sets band and returns the
    // field id on a match, or sets -1 for both when the slider belongs to no band; the W sliders
    // and the filter controls fall through.
    for (int b = 0; b < numBands; ++b)
    {
        const auto u = (size_t) b;
        band = b;

        if (slider == &qSlider[u])         return paramBandQ;
        if (slider == &freqSlider[u])      return paramBandFrequency;
        if (slider == &gainSlider[u])      return paramBandGain;
        if (slider == &thresholdSlider[u]) return paramBandThreshold;
        if (slider == &ratioSlider[u])     return paramBandRatio;
        if (slider == &attackSlider[u])    return paramBandAttack;
        if (slider == &releaseSlider[u])   return paramBandRelease;
    }

    band = -1;
    return -1;
}

// For bound sliders, opens the gesture on the processor and then on the front end. For a band
// slider it also takes a snapshot of that field in every band, selected or not, so
// applyBandSliderChange can offset each one from where it started.
void QuellwoodLabsTemplateAudioProcessorEditor::sliderDragStarted (juce::Slider* slider)
{
    auto* bound = dynamic_cast<BetterSlider*> (slider);

    if (bound == nullptr || bound->getBoundParameter() == nullptr)
        return;

    const int index = bound->getParameterIndex();
    vellProcessor.beginParameterGesture (index);
    frontEnd->beginGesture (index);

    int band = -1;
    const int field = bandFieldOf (slider, band);

    if (field >= 0)
    {
        for (int b = 0; b < numBands; ++b)
            groupDragStartValues[(size_t) b] = parameterAt (bandParam (b, field)).getValue();

        // Marks which slider the snapshot belongs to. Changes from any other slider retake the
        // snapshot.
        groupDragSlider = slider;
    }
}

// Closes the gestures in the reverse of the order sliderDragStarted opened them. groupDragSlider
// is cleared even for an unbound slider, so a stale snapshot is never reused.
void QuellwoodLabsTemplateAudioProcessorEditor::sliderDragEnded (juce::Slider* slider)
{
    if (auto* bound = dynamic_cast<BetterSlider*> (slider); bound != nullptr && bound->getBoundParameter() != nullptr)
    {
        frontEnd->endGesture (bound->getParameterIndex());
        vellProcessor.endParameterGesture (bound->getParameterIndex());
    }

    if (slider == groupDragSlider)
        groupDragSlider = nullptr;
}

// Band sliders never write their own index directly: applyBandSliderChange writes only to selected
// bands. Every other bound slider writes its value straight to its parameter.
void QuellwoodLabsTemplateAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    auto* bound = dynamic_cast<BetterSlider*> (slider);

    if (bound == nullptr || bound->getBoundParameter() == nullptr)
        return;

    int band = -1;

    if (bandFieldOf (slider, band) >= 0)
        applyBandSliderChange (slider);
    else
        writeParameter (bound->getParameterIndex(), (float) slider->getValue());
}

void QuellwoodLabsTemplateAudioProcessorEditor::applyBandSliderChange (juce::Slider* slider)
{
    int band = -1;
    const int field = bandFieldOf (slider, band);

    // A change outside a drag of this very slider (keys, a typed value, a
    // double click) starts from the values the bands hold now.
    if (slider != groupDragSlider)
        for (int b = 0; b < numBands; ++b)
            groupDragStartValues[(size_t) b] = parameterAt (bandParam (b, field)).getValue();

    // Every selected band moves by the same amount from where it stood when
    // the drag began, so clamping one band never bends the others' offsets.
    const float delta = (float) slider->getValue() - groupDragStartValues[(size_t) band];

    for (int b = 0; b < numBands; ++b)
    {
        if (! bandSelectionButton[(size_t) b].getToggleState())
            continue;

        // Example: start values 0.2 and 0.9, and band 0's slider moves to 0.4, so delta is 0.2.
        // Band 1 gives 1.1 and is written as 1.0. Moving back to 0.2 makes delta 0 and restores
        // 0.9. Stepping by increments instead would have left 0.8.
        float x = groupDragStartValues[(size_t) b] + delta;
        // NaN is tested first because every comparison with NaN is false: jmin and the later
        // jlimit would both pass it through unchanged. Here it becomes 0.
        x = (x < 0.0f || std::isnan (x)) ? 0.0f : juce::jmin (x, 1.0f);
        writeParameter (bandParam (b, field), x);
    }
}

//==============================================================================
void QuellwoodLabsTemplateAudioProcessorEditor::comboBoxChanged (juce::ComboBox* box)
{
    // A negative index means no item is selected, and nothing is written.
    const int item = box->getSelectedItemIndex();

    if (item < 0)
        return;

    // The selected item index is passed as a plain value, so item k goes through each parameter's
    // range. Boxes not listed here go to the base class.
    if (box == &hpSlopeSlider)            writeParameterPlain (paramHpType, item);
    else if (box == &lpSlopeSlider)       writeParameterPlain (paramLpType, item);
    else if (box == &channelsCombo)       writeParameterPlain (paramChannels, item);
    else if (box == &sidechainModeCombo)  writeParameterPlain (paramSideChainMode, item);
    else                                  QuellwoodLabsEditor::comboBoxChanged (box);
}

//==============================================================================
void QuellwoodLabsTemplateAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // The base class handles the click first. A left click in the strip from 250 down to 160
    // scaled pixels above the bottom, or on wideBandLabel, writes 0 to parameters 0, 12, 24 and 36
    // and to paramHpSelected and paramLpSelected. At scale 1 and height 598 that strip is y 348 to
    // 437.
    QuellwoodLabsEditor::mouseDown (e);

    const int x = e.x, y = e.y, W = getWidth(), H = getHeight();
    const bool rightButton = e.mods.isRightButtonDown();
    const int stripTop = H - scaled (250);

    if (! rightButton
        && ((x >= 0 && x < W && y >= stripTop && y < stripTop + scaled (90)) || wideBandLabel.getBounds().contains (x, y)))
    {
        for (const int index : { 0, 12, 24, 36, (int) paramHpSelected, (int) paramLpSelected })
            writeParameter (index, 0.0f);
    }

    lastMousePosition = { x, y };
    const int c = scaled (30);
    // A left press in the scaled 30-pixel square at the bottom right corner starts a resize drag.
    // Any other press ends one.
    resizeDragActive = ! rightButton && x >= W - c && x < W && y >= H - c && y < H;
}

// The size grows by the movement since the previous event, not since the press. Example: width
// 830, with the pointer moving from x 820 to 840, asks for 850.
void QuellwoodLabsTemplateAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (resizeDragActive)
        setEditorSize (getWidth() + e.x - lastMousePosition.x, getHeight() + e.y - lastMousePosition.y);

    lastMousePosition = { e.x, e.y };
}

void QuellwoodLabsTemplateAudioProcessorEditor::mouseUp (const juce::MouseEvent&)
{
    resizeDragActive = false;
}

//==============================================================================
void QuellwoodLabsTemplateAudioProcessorEditor::bandsChanged (VellDisplay*)
{
    // Only the fields a display gesture can change are forwarded; the others'
    // flags are left alone.
    auto& st = display.bandState;
    // Reads and clears a field's changed flag, so each display edit is forwarded once.
    auto take = [] (auto& field) { const bool c = field.changed; field.changed = false; return c; };
    // Parameter values for the boolean fields: 1 for true, 0 for false.
    auto flag = [] (bool v) { return v ? 1.0f : 0.0f; };
    bool selectionWritten = false;

    for (int b = 0; b < numBands; ++b)
    {
        const auto u = (size_t) b;

        if (take (st.selected[u]))
        {
            writeParameter (bandParam (b, paramBandSelected), flag (st.selected[u].value));
            selectionWritten = true;
        }

        if (take (st.active[u]))    writeParameter (bandParam (b, paramBandActive), flag (st.active[u].value));
        if (take (st.frequency[u])) writeParameter (bandParam (b, paramBandFrequency), st.frequency[u].value);
        if (take (st.gain[u]))      writeParameter (bandParam (b, paramBandGain), st.gain[u].value);
        if (take (st.q[u]))         writeParameter (bandParam (b, paramBandQ), st.q[u].value);
        if (take (st.type[u]))      writeParameterPlain (bandParam (b, paramBandType), st.type[u].value);
    }

    // j = 0 is the handle at hpHandle and j = 1 the next one, paired with paramLpSelected. Each
    // filter's four fields sit at consecutive indices from its Selected parameter: +1 active, +2
    // frequency, +3 type.
    for (int j = 0; j < 2; ++j)
    {
        const auto u = (size_t) (VellDisplay::hpHandle + j);
        const int base = j == 0 ? paramHpSelected : paramLpSelected;

        if (take (st.selected[u]))  writeParameter (base, flag (st.selected[u].value));
        if (take (st.active[u]))    writeParameter (base + 1, flag (st.active[u].value));
        if (take (st.frequency[u])) writeParameter (base + 2, st.frequency[u].value);
        if (take (st.type[u]))      writeParameterPlain (base + 3, st.type[u].value);
    }

    // Only the gain of the wide handle is forwarded.
    if (take (st.gain[VellDisplay::wideHandle]))
        writeParameter (paramWideGain, st.gain[VellDisplay::wideHandle].value);

    // Band solo follows the new selection.
    if (selectionWritten)
        setBandSolo (bandSoloOn, true);
}

// Bands cover their parameters from gain to release, and each filter from its frequency to its
// type. Any other handle index writes nothing.
void QuellwoodLabsTemplateAudioProcessorEditor::bandUndoPointRequested (int handleIndex)
{
    // Back to the current preset's stored values in one undo step; selection
    // and activation stay as they are.
    int first = -1, last = -1;

    if (handleIndex >= 0 && handleIndex < numBands)
    {
        first = bandParam (handleIndex, paramBandGain);
        last = bandParam (handleIndex, paramBandRelease);
    }
    else if (handleIndex == VellDisplay::hpHandle)
    {
        first = paramHpFrequency;
        last = paramHpType;
    }
    else if (handleIndex == VellDisplay::lpHandle)
    {
        first = paramLpFrequency;
        last = paramLpType;
    }

    if (first < 0)
        return;

    // The range first..last is handed to the front end as one undoable step.
    frontEnd->setParametersWithUndo (first, last);
    // The host hears of the reverted values at once rather than at some later edit.
    vellProcessor.notifyHostOfChangedParameters();
}

// The popup request is passed to the base class's mouseDown in editor coordinates, not to this
// class's mouseDown, so neither the strip deselection nor the resize check runs.
void QuellwoodLabsTemplateAudioProcessorEditor::displayPopupMenuRequested (VellDisplay*, const juce::MouseEvent& e)
{
    QuellwoodLabsEditor::mouseDown (e.getEventRelativeTo (this));
}

// The index is clamped to 0 or 1 before it is written.
void QuellwoodLabsTemplateAudioProcessorEditor::eqRangeChanged (VellDisplay*, int rangeIndex)
{
    writeParameterPlain (paramDisplayEqRange, juce::jlimit (0, 1, rangeIndex));
}

void QuellwoodLabsTemplateAudioProcessorEditor::fftRangeChanged (VellDisplay*, int floorIndex)
{
    writeParameterPlain (paramDisplayFftFloor, juce::jlimit (0, 1, floorIndex));
}
