// What the editor's buttons do, and the Quality menu. A click writes
// parameters; the refresh mirrors them back into the buttons on its next
// tick, so no handler restyles a button from a parameter itself.

#include "editor/PluginEditor.h"

#include "framework/processor/host/InstanceRegistry.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <vector>

namespace
{
enum QualityMenuItem { qualityEcoItem = 1, qualityPrecisePlusItem = 2, qualityPreciseItem = 3, qualityAllItem = 10 };
}

void QuellwoodLabsTemplateAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    QuellwoodLabsEditor::buttonClicked (button);

    const auto mods = juce::ModifierKeys::currentModifiers;
    const bool altHeld = mods.isAltDown();
    const float state = button->getToggleState() ? 1.0f : 0.0f;

    // The dynamics, link and shape buttons act on the selected bands: the
    // buttons shown are those of the band edited or of the group's reference.
    auto forSelectedBands = [this] (auto&& write)
    {
        for (int j = 0; j < numBands; ++j)
            if (bandSelectionButton[(size_t) j].getToggleState())
                write (j);
    };

    for (int b = 0; b < numBands; ++b)
    {
        const auto u = (size_t) b;

        if (button == &bandSelectionButton[u])
            return bandSelectionClicked (b, mods.isShiftDown() && ! mods.isCommandDown());

        if (button == &bandActiveButton[u])
            return bandActiveClicked (b);

        if (button == &bandDynButton[u])
        {
            const int mode = altHeld ? bandDynSticky : button->getToggleState() ? bandDynOn : bandDynOff;
            forSelectedBands ([&] (int j) { writeParameterPlain (bandParam (j, paramBandDynMode), mode); });
            return;
        }

        if (button == &bandWidebandButton[u])
        {
            // The button shows the link to the wide band; the parameter is the split.
            forSelectedBands ([&] (int j) { writeParameter (bandParam (j, paramBandSplit), 1.0f - state); });
            return;
        }

        for (int shape = 0; shape < numShapeButtons; ++shape)
        {
            if (button == &shapeButtons[(size_t) shape][u])
            {
                if (! button->getToggleState())
                    button->setToggleState (true, juce::dontSendNotification);

                forSelectedBands ([&] (int j) { writeParameter (bandParam (j, paramBandType), 0.5f * (float) shape); });
                return;
            }
        }
    }

    if (button == &bandDynButtonW)        writeParameter (paramWideDynActive, state);
    else if (button == &hpActiveButton)   writeParameter (paramHpActive, state);
    else if (button == &lpActiveButton)   writeParameter (paramLpActive, state);
    else if (button == &deltaButton)      writeParameter (paramDelta, state);
    else if (button == &eqGainButton)     writeParameter (paramEqAutoGain, state);
    else if (button == &soloButton)       setBandSolo (button->getToggleState(), false);
    else if (button == &orderByFreqButton) orderBandsByFrequency();
    else if (button == &analyzerIn)       writeParameterPlain (paramAnalyserMode, 0.0);
    else if (button == &analyzerOut)      writeParameterPlain (paramAnalyserMode, 1.0);
    else if (button == &analyzerSC)       writeParameterPlain (paramAnalyserMode, 2.0);
    else if (button == &analyzerOff)      writeParameterPlain (paramAnalyserMode, 3.0);
    else if (button == &bypassButton)
    {
        if (altHeld)
            resetGains();
        else
            writeParameter (paramBypass, state);
    }
    else if (button == &displayModeCombo)
    {
        if (button->getToggleState())
        {
            writeParameterPlain (paramAnalyserMode, lastAnalyzerMode);
            // The curves again, for a display that has shown nothing for a while.
            vellProcessor.sendCommand (2, {});
            vellProcessor.sendCommand (4, {});
        }
        else
        {
            writeParameterPlain (paramAnalyserMode, 4.0);
        }
    }
    else if (button == &qualityCombo)
    {
        qualityCombo.setToggleState (false, juce::dontSendNotification);
        showQualityMenu();
    }
}

void QuellwoodLabsTemplateAudioProcessorEditor::bandSelectionClicked (int band, bool shiftOnly)
{
    auto& button = bandSelectionButton[(size_t) band];

    if (shiftOnly)
    {
        // Shift adds to the selection and never takes away.
        button.setToggleState (true, juce::dontSendNotification);
        writeParameter (bandParam (band, paramBandSelected), 1.0f);
    }
    else
    {
        for (int j = 0; j < numBands; ++j)
            if (j != band && bandSelectionButton[(size_t) j].getToggleState())
                writeParameter (bandParam (j, paramBandSelected), 0.0f);

        writeParameter (bandParam (band, paramBandSelected), button.getToggleState() ? 1.0f : 0.0f);
    }

    setBandSolo (bandSoloOn, true);
}

void QuellwoodLabsTemplateAudioProcessorEditor::bandActiveClicked (int band)
{
    const auto u = (size_t) band;
    const bool on = bandActiveButton[u].getToggleState();
    writeParameter (bandParam (band, paramBandActive), on ? 1.0f : 0.0f);

    if (on)
    {
        // A band switched on becomes the one edited.
        for (int j = 0; j < numBands; ++j)
            writeParameter (bandParam (j, paramBandSelected), j == band ? 1.0f : 0.0f);

        return;
    }

    if (! bandSelectionButton[u].getToggleState())
        return;

    if (bandSoloOn)
    {
        bandActiveButton[u].setEnabled (false);

        if (std::none_of (bandActiveButton.begin(), bandActiveButton.end(),
                          [] (const juce::ToggleButton& b) { return b.getToggleState(); }))
            setBandSolo (false, false);
    }

    int selectedCount = 0;
    for (auto& b : bandSelectionButton)
        selectedCount += b.getToggleState() ? 1 : 0;

    if (selectedCount >= 2)
    {
        // Switching off one band of a selection switches off the selection.
        for (int j = 0; j < numBands; ++j)
        {
            if (! bandSelectionButton[(size_t) j].getToggleState())
                continue;

            writeParameter (bandParam (j, paramBandSelected), 0.0f);
            writeParameter (bandParam (j, paramBandActive), 0.0f);
            bandActiveButton[(size_t) j].setToggleState (false, juce::dontSendNotification);
        }
    }
}

void QuellwoodLabsTemplateAudioProcessorEditor::resetGains()
{
    // Every gain-like parameter back to its default, undoable; the click
    // itself leaves bypass as it was.
    for (int i = 0; i < paramCount; ++i)
    {
        auto& p = parameterAt (i);

        if ((p.getFlags() & ParameterFlags::resetByEditor) != 0)
            frontEnd->setParameterWithUndo (i, p.toNormalised (p.getDefault()));
    }

    // The host hears of the reset values now, as after every other write of
    // several parameters.
    vellProcessor.notifyHostOfChangedParameters();
    bypassButton.setToggleState (! bypassButton.getToggleState(), juce::dontSendNotification);
}

void QuellwoodLabsTemplateAudioProcessorEditor::orderBandsByFrequency()
{
    std::vector<int> slots;
    for (int j = 0; j < numBands; ++j)
        if (parameterAt (bandParam (j, paramBandActive)).getBool())
            slots.push_back (j);

    const bool oneBandEdited = viewMode >= 0 && viewMode < numBands;
    const double editedFrequency = oneBandEdited ? parameterAt (bandParam (viewMode, paramBandFrequency)).getPlainValue() : 0.0;

    std::vector<std::pair<float, int>> byFrequency;
    for (int j : slots)
        byFrequency.emplace_back (parameterAt (bandParam (j, paramBandFrequency)).getValue(), j);

    std::stable_sort (byFrequency.begin(), byFrequency.end(),
                      [] (const auto& a, const auto& b) { return a.first < b.first; });

    // Every value is read before the first is written: the bands swap settings.
    std::vector<std::pair<int, float>> writes;
    for (size_t k = 0; k < slots.size(); ++k)
        for (int offset = paramBandActive; offset <= paramBandRelease; ++offset)
            writes.emplace_back (bandParam (slots[k], offset),
                                 parameterAt (bandParam (byFrequency[k].second, offset)).getValue());

    {
        const ParamFrontEnd::ScopedLock hold (frontEnd->lock);

        for (const auto& [index, value] : writes)
            frontEnd->setParameterWithUndo (index, value);

        if (oneBandEdited)
        {
            // The selection follows the band that was being edited.
            for (int j = 0; j < numBands; ++j)
            {
                if (parameterAt (bandParam (j, paramBandActive)).getBool()
                    && parameterAt (bandParam (j, paramBandFrequency)).getPlainValue() == editedFrequency)
                {
                    for (int i = 0; i < numBands; ++i)
                        frontEnd->setParameterWithUndo (bandParam (i, paramBandSelected), i == j ? 1.0f : 0.0f);

                    break;
                }
            }
        }
    }

    vellProcessor.notifyHostOfChangedParameters();
}

//==============================================================================
void QuellwoodLabsTemplateAudioProcessorEditor::showQualityMenu()
{
    const int q = parameterAt (paramQuality).getProcessingInt();

    juce::PopupMenu menu;
    menu.setLookAndFeel (&toolbarLookAndFeel);
    menu.addSectionHeader ("Quality");
    menu.addItem (qualityEcoItem, "Eco", true, q == 0);
    menu.addItem (qualityPreciseItem, "Precise", true, q == 2);
    menu.addItem (qualityPrecisePlusItem, "Precise+", true, q == 1);
    menu.addSeparator();
    menu.addItem (qualityAllItem, "Set quality for all instances");

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&qualityCombo),
                        juce::ModalCallbackFunction::forComponent (qualityMenuCallback,
                                                                   static_cast<juce::Component*> (this)));
}

void QuellwoodLabsTemplateAudioProcessorEditor::qualityMenuCallback (int result, juce::Component* component)
{
    auto* editor = dynamic_cast<QuellwoodLabsTemplateAudioProcessorEditor*> (component);

    if (editor == nullptr || result <= 0)
        return;

    auto& quality = editor->parameterAt (paramQuality);

    if (result <= quality.getMaximumInt() + 1)
        editor->writeParameterPlain (paramQuality, result - 1);
    else if (result == qualityAllItem)
        setQualityOfAllInstances (quality.getProcessingInt());
}

void QuellwoodLabsTemplateAudioProcessorEditor::setQualityOfAllInstances (int quality)
{
    // Every live instance, open window or not; the registry's lock keeps
    // instances from coming or going during the walk. Each write only tries
    // its processor's callback lock, so no audio thread is waited for.
    InstanceRegistry::getInstance().forEachInstance ([quality] (InstanceEntry& entry)
    {
        if (auto* processor = entry.getOwner())
        {
            auto& p = processor->getManager().getParameter (paramQuality);
            processor->setParameterFromEditor (paramQuality, p.toNormalised (quality));
        }
    });
}
