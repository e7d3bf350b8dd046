// What the editor's controls and the display's edits write to the processor.

#include "editor/PluginEditor.h"

#include "framework/editor/EditorRegistry.h"
#include "processor/PluginProcessor.h"

void QuellwoodLabsTemplateAudioProcessorEditor::writeParameter (int index, float normalised)
{
    vellProcessor.setParameterFromEditor (index, juce::jlimit (0.0f, 1.0f, normalised));
}

void QuellwoodLabsTemplateAudioProcessorEditor::writeParameterPlain (int index, double plain)
{
    writeParameter (index, parameterAt (index).toNormalised (plain));
}

//==============================================================================
int QuellwoodLabsTemplateAudioProcessorEditor::bandFieldOf (const juce::Slider* slider, int& band) const
{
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

void QuellwoodLabsTemplateAudioProcessorEditor::sliderDragStarted (juce::Slider* slider)
{
    auto* bound = dynamic_cast<BetterSlider*> (slider);

    if (bound == nullptr || bound->getBoundParameter() == nullptr)
        return;

    int band = -1;
    const int field = bandFieldOf (slider, band);

    if (field >= 0)
    {
        for (int b = 0; b < numBands; ++b)
            groupDragStartValues[(size_t) b] = parameterAt (bandParam (b, field)).getValue();

        groupDragSlider = slider;
    }

    vellProcessor.beginParameterGesture (bound->getParameterIndex());
}

void QuellwoodLabsTemplateAudioProcessorEditor::sliderDragEnded (juce::Slider* slider)
{
    if (auto* bound = dynamic_cast<BetterSlider*> (slider); bound != nullptr && bound->getBoundParameter() != nullptr)
        vellProcessor.endParameterGesture (bound->getParameterIndex());

    if (slider == groupDragSlider)
        groupDragSlider = nullptr;
}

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
    const auto value = (float) slider->getValue();

    // A change without a drag of this very slider (keys, a typed value)
    // starts from the values the bands hold now.
    if (slider != groupDragSlider)
        for (int b = 0; b < numBands; ++b)
            groupDragStartValues[(size_t) b] = parameterAt (bandParam (b, field)).getValue();

    const float delta = value - groupDragStartValues[(size_t) band];
    bool anySelected = false;

    for (int b = 0; b < numBands; ++b)
    {
        if (! parameterAt (bandParam (b, paramBandSelected)).getBool())
            continue;

        anySelected = true;
        writeParameter (bandParam (b, field), b == band ? value : groupDragStartValues[(size_t) b] + delta);
    }

    if (! anySelected)
        writeParameter (bandParam (band, field), value);
}

//==============================================================================
void QuellwoodLabsTemplateAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    const auto mods = juce::ModifierKeys::currentModifiers;
    auto selectedBands = [this]
    {
        juce::Array<int> bands;
        for (int b = 0; b < numBands; ++b)
            if (parameterAt (bandParam (b, paramBandSelected)).getBool())
                bands.add (b);
        return bands;
    };

    for (int b = 0; b < numBands; ++b)
    {
        const auto u = (size_t) b;

        if (button == &bandSelectionButton[u])
        {
            if (mods.isShiftDown() && ! mods.isCommandDown())
            {
                button->setToggleState (true, juce::dontSendNotification);
                writeParameter (bandParam (b, paramBandSelected), 1.0f);
            }
            else
            {
                for (int other : selectedBands())
                    if (other != b)
                        writeParameter (bandParam (other, paramBandSelected), 0.0f);

                writeParameter (bandParam (b, paramBandSelected), button->getToggleState() ? 1.0f : 0.0f);
            }

            setBandSolo (bandSoloOn, false);
            return;
        }

        if (button == &bandActiveButton[u])
        {
            const bool on = button->getToggleState();
            writeParameter (bandParam (b, paramBandActive), on ? 1.0f : 0.0f);

            if (on)
                for (int other = 0; other < numBands; ++other)
                    writeParameter (bandParam (other, paramBandSelected), other == b ? 1.0f : 0.0f);

            return;
        }

        if (button == &bandDynButton[u])
        {
            const int mode = button->getToggleState() ? (mods.isAltDown() ? bandDynSticky : bandDynOn) : bandDynOff;

            for (int s : selectedBands())
                writeParameterPlain (bandParam (s, paramBandDynMode), mode);

            return;
        }

        if (button == &bandWidebandButton[u])
        {
            for (int s : selectedBands())
                writeParameter (bandParam (s, paramBandSplit), button->getToggleState() ? 0.0f : 1.0f);

            return;
        }

        for (int shape = 0; shape < numShapeButtons; ++shape)
        {
            if (button == &shapeButtons[(size_t) shape][u])
            {
                button->setToggleState (true, juce::dontSendNotification);

                for (int s : selectedBands())
                    writeParameter (bandParam (s, paramBandType), 0.5f * (float) shape);

                return;
            }
        }
    }

    const auto toggle = button->getToggleState() ? 1.0f : 0.0f;

    if (button == &bandDynButtonW)          writeParameter (paramWideDynActive, toggle);
    else if (button == &hpActiveButton)     writeParameter (paramHpActive, toggle);
    else if (button == &lpActiveButton)     writeParameter (paramLpActive, toggle);
    else if (button == &eqGainButton)       writeParameter (paramEqAutoGain, toggle);
    else if (button == &deltaButton)        writeParameter (paramDelta, toggle);
    else if (button == &soloButton)         setBandSolo (button->getToggleState(), false);
    else if (button == &qualityCombo)       showQualityMenu();
    else if (button == &analyzerIn)         writeParameterPlain (paramAnalyserMode, 0.0);
    else if (button == &analyzerOut)        writeParameterPlain (paramAnalyserMode, 1.0);
    else if (button == &analyzerSC)         writeParameterPlain (paramAnalyserMode, 2.0);
    else if (button == &analyzerOff)        writeParameterPlain (paramAnalyserMode, 3.0);
    else if (button == &bypassButton)
    {
        if (mods.isAltDown())
        {
            // Alt-click: every parameter of the reset set back to its default,
            // as one undoable change each; the switch itself stays as it was.
            for (int i = 0; i < paramCount; ++i)
            {
                auto& p = parameterAt (i);

                if ((p.getFlags() & ParameterFlags::resetByEditor) != 0)
                    frontEnd->setParameterWithUndo (i, p.toNormalised (p.getDefault()));
            }

            vellProcessor.notifyHostOfChangedParameters();
            vellProcessor.applyPendingParameterChanges();
            button->setToggleState (! button->getToggleState(), juce::dontSendNotification);
        }
        else
        {
            writeParameter (paramBypass, toggle);
        }
    }
    else if (button == &orderByFreqButton)
    {
        // Active bands sorted by frequency, their settings moved with them.
        struct BandValues { float values[paramsPerBand]; };
        juce::Array<int> active;
        for (int b = 0; b < numBands; ++b)
            if (parameterAt (bandParam (b, paramBandActive)).getBool())
                active.add (b);

        std::vector<BandValues> values ((size_t) active.size());
        for (int i = 0; i < active.size(); ++i)
            for (int k = 0; k < paramsPerBand; ++k)
                values[(size_t) i].values[k] = parameterAt (bandParam (active[i], k)).getValue();

        std::stable_sort (values.begin(), values.end(), [] (const BandValues& a, const BandValues& b)
                          { return a.values[paramBandFrequency] < b.values[paramBandFrequency]; });

        for (int i = 0; i < active.size(); ++i)
            for (int k = 0; k < paramsPerBand; ++k)
                writeParameter (bandParam (active[i], k), values[(size_t) i].values[k]);
    }
    else if (button == &displayModeCombo)
    {
        if (button->getToggleState())
        {
            writeParameterPlain (paramAnalyserMode, lastAnalyzerMode);
            vellProcessor.sendCommand (2, {});
            vellProcessor.sendCommand (4, {});
        }
        else
        {
            writeParameterPlain (paramAnalyserMode, 4.0);
        }
    }
    else
    {
        QuellwoodLabsEditor::buttonClicked (button);
    }
}

void QuellwoodLabsTemplateAudioProcessorEditor::comboBoxChanged (juce::ComboBox* box)
{
    const int item = box->getSelectedItemIndex();

    if (item < 0)
        return;

    if (box == &hpSlopeSlider)            writeParameterPlain (paramHpType, item);
    else if (box == &lpSlopeSlider)       writeParameterPlain (paramLpType, item);
    else if (box == &channelsCombo)       writeParameterPlain (paramChannels, item);
    else if (box == &sidechainModeCombo)  writeParameterPlain (paramSideChainMode, item);
    else                                  QuellwoodLabsEditor::comboBoxChanged (box);
}

void QuellwoodLabsTemplateAudioProcessorEditor::showQualityMenu()
{
    const int q = parameterAt (paramQuality).getProcessingInt();

    juce::PopupMenu menu;
    menu.setLookAndFeel (&toolbarLookAndFeel);
    menu.addSectionHeader ("Quality");
    menu.addItem (1, "Eco", true, q == 0);
    menu.addItem (3, "Precise", true, q == 2);
    menu.addItem (2, "Precise+", true, q == 1);
    menu.addSeparator();
    menu.addItem (10, "Set quality for all instances");

    juce::Component::SafePointer<QuellwoodLabsTemplateAudioProcessorEditor> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&qualityCombo),
                        [safeThis] (int result)
                        {
                            if (safeThis == nullptr || result == 0)
                                return;

                            if (result >= 1 && result <= 3)
                                safeThis->writeParameterPlain (paramQuality, result - 1);
                            else if (result == 10)
                                safeThis->setQualityOfAll (safeThis->parameterAt (paramQuality).getProcessingInt());
                        });
}

void QuellwoodLabsTemplateAudioProcessorEditor::setQualityOfAll (int quality)
{
    // Every instance whose window is open.
    for (auto* editor : EditorRegistry::getEditors())
        if (auto* product = dynamic_cast<QuellwoodLabsTemplateAudioProcessorEditor*> (editor))
            product->writeParameterPlain (paramQuality, quality);
}

//==============================================================================
void QuellwoodLabsTemplateAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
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
    resizeDragActive = ! rightButton && x >= W - c && x < W && y >= H - c && y < H;
}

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
    auto& st = display.bandState;

    auto take = [] (auto& field) { const bool c = field.changed; field.changed = false; return c; };

    for (int h = 0; h < VellDisplay::numHandles; ++h)
    {
        const auto u = (size_t) h;

        if (h < numBands)
        {
            if (take (st.active[u]))    writeParameter (bandParam (h, paramBandActive), st.active[u].value ? 1.0f : 0.0f);
            if (take (st.selected[u]))  writeParameter (bandParam (h, paramBandSelected), st.selected[u].value ? 1.0f : 0.0f);
            if (take (st.frequency[u])) writeParameter (bandParam (h, paramBandFrequency), st.frequency[u].value);
            if (take (st.gain[u]))      writeParameter (bandParam (h, paramBandGain), st.gain[u].value);
            if (take (st.q[u]))         writeParameter (bandParam (h, paramBandQ), st.q[u].value);
            if (take (st.ratio[u]))     writeParameter (bandParam (h, paramBandRatio), st.ratio[u].value);
            if (take (st.dynMode[u]))   writeParameterPlain (bandParam (h, paramBandDynMode), st.dynMode[u].value);
            if (take (st.split[u]))     writeParameter (bandParam (h, paramBandSplit), st.split[u].value ? 1.0f : 0.0f);
            if (take (st.type[u]))      writeParameterPlain (bandParam (h, paramBandType), st.type[u].value);
        }
        else if (h < VellDisplay::wideHandle)
        {
            const int base = h == VellDisplay::hpHandle ? paramHpSelected : paramLpSelected;

            if (take (st.selected[u]))  writeParameter (base, st.selected[u].value ? 1.0f : 0.0f);
            if (take (st.active[u]))    writeParameter (base + 1, st.active[u].value ? 1.0f : 0.0f);
            if (take (st.frequency[u])) writeParameter (base + 2, st.frequency[u].value);
            if (take (st.type[u]))      writeParameterPlain (base + 3, st.type[u].value);
        }
        else
        {
            take (st.selected[u]);
            take (st.active[u]);
            if (take (st.gain[u]))      writeParameter (paramWideGain, st.gain[u].value);
            if (take (st.ratio[u]))     writeParameter (paramWideRatio, st.ratio[u].value);
            if (take (st.dynMode[u]))   writeParameter (paramWideDynActive, st.dynMode[u].value != 0 ? 1.0f : 0.0f);
        }

        // Flags of fields without a parameter behind them.
        take (st.frequency[u]);
        take (st.gain[u]);
        take (st.q[u]);
        take (st.ratio[u]);
        take (st.dynMode[u]);
        take (st.split[u]);
        take (st.type[u]);
    }
}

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

    frontEnd->setParametersWithUndo (first, last);
    // The host hears of the reverted values at once rather than at some later edit.
    vellProcessor.notifyHostOfChangedParameters();
}

void QuellwoodLabsTemplateAudioProcessorEditor::displayPopupMenuRequested (VellDisplay*, const juce::MouseEvent& e)
{
    QuellwoodLabsEditor::mouseDown (e.getEventRelativeTo (this));
}

void QuellwoodLabsTemplateAudioProcessorEditor::eqRangeChanged (VellDisplay*, int rangeIndex)
{
    writeParameterPlain (paramDisplayEqRange, juce::jlimit (0, 1, rangeIndex));
}

void QuellwoodLabsTemplateAudioProcessorEditor::fftRangeChanged (VellDisplay*, int floorIndex)
{
    writeParameterPlain (paramDisplayFftFloor, juce::jlimit (0, 1, floorIndex));
}
