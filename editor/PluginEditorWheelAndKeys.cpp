// Band solo, the wheel over the band strip and the Shift+Ctrl solo keys.

#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

void QuellwoodLabsTemplateAudioProcessorEditor::setBandSolo (bool on, bool force)
{
    if (on == bandSoloOn && ! force)
        return;

    bandSoloOn = on;
    vellProcessor.sendCommand (7, on);

    // While solo is on only the selected bands can be switched.
    for (int b = 0; b < numBands; ++b)
        bandActiveButton[(size_t) b].setEnabled (! bandSoloOn || parameterAt (bandParam (b, paramBandSelected)).getBool());
}

void QuellwoodLabsTemplateAudioProcessorEditor::mouseWheelMove (const juce::MouseEvent& e,
                                                                 const juce::MouseWheelDetails& wheel)
{
    // Trackpads scroll smoothly and would race through the bands.
    if (wheel.isSmooth)
        return;

    const auto pos = e.getEventRelativeTo (this).getPosition();
    const int stripTop = getHeight() - scaled (250.0f);

    if (pos.x < 0 || pos.x >= getWidth() || pos.y < stripTop || pos.y >= stripTop + scaled (102.0f))
        return;

    const bool up = (wheel.deltaY > 0.0f && ! wheel.isReversed) || (wheel.deltaY < 0.0f && wheel.isReversed);

    std::vector<int> active;
    for (int b = 0; b < numBands; ++b)
        if (bandActiveButton[(size_t) b].getToggleState())
            active.push_back (b);

    bool change = false;
    int target = -1;

    if (viewMode >= 0 && viewMode < numBands)
    {
        if (up)
        {
            if (active.size() >= 2)
            {
                change = true;
                target = viewMode;

                for (int b : active)
                    if (b > viewMode)
                    {
                        target = b;
                        break;
                    }
            }
        }
        else
        {
            // Below the lowest active band lies the wide band's view.
            change = true;

            for (int b : active)
                if (b < viewMode)
                    target = b;
        }
    }
    else if (viewMode != 4 && up)
    {
        change = true;
        target = active.empty() ? -1 : active.front();
    }

    if (change)
    {
        for (int b = 0; b < numBands; ++b)
            if (bandSelectionButton[(size_t) b].getToggleState())
                writeParameter (bandParam (b, paramBandSelected), 0.0f);

        if (target >= 0)
            writeParameter (bandParam (target, paramBandSelected), 1.0f);
    }

    setBandSolo (bandSoloOn, true);
}

void QuellwoodLabsTemplateAudioProcessorEditor::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    handleSoloKeys (mods);
}

void QuellwoodLabsTemplateAudioProcessorEditor::pollModifierKeys()
{
    // Hosts on Linux often keep the keyboard focus away from the plug-in's
    // window, so the key changes are also looked for on every tick.
    const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
    const int keys = mods.getRawFlags() & (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::commandModifier);

    if (keys != lastPolledSoloKeys)
    {
        lastPolledSoloKeys = keys;
        handleSoloKeys (mods);
    }
}

void QuellwoodLabsTemplateAudioProcessorEditor::handleSoloKeys (const juce::ModifierKeys& mods)
{
    // Pro Tools uses these keys for itself.
    if (juce::PluginHostType().isProTools())
        return;

    const bool shift = mods.isShiftDown(), command = mods.isCommandDown();

    if (shift && command)
    {
        setBandSolo (true, false);
        bandSoloHeldByKeys = true;
    }
    else if (! shift && ! command && bandSoloOn && bandSoloHeldByKeys)
    {
        setBandSolo (false, false);
        bandSoloHeldByKeys = false;
    }
}
