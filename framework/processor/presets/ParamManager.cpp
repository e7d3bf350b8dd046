/*
 * Keeps the preset slots beside the live parameter list, with a working and a stored copy of each,
 * and maps slot indices to preset numbers and back. The constructor builds every slot with its
 * default name and makes the stored copies equal to the working ones. Live values flow into the
 * current slot and the A/B states through syncPresetState, and to and from XML through temporary
 * PresetState objects. isCurrentPresetModified compares the live values, not the working copy,
 * with the stored copy.
 */
#include "framework/processor/presets/ParamManager.h"

namespace
{
    juce::String defaultSlotName (int slot, int numFactoryPresets)
    {
        // Slot 0 is "Default". With 13 factory slots, slot 5 is "PRST005" and slot 13 is the first
        // user slot, "USER001".
        if (slot == 0)
            return "Default";

        const bool user = slot >= numFactoryPresets;
        const int number = user ? slot - (numFactoryPresets - 1) : slot;
        return (user ? "USER" : "PRST") + juce::String (number).paddedLeft ('0', 3);
    }
}

// At least one factory slot is kept, so slot 0 always exists for "Default" and for
// initialisePresetsFromLiveValues.
ParamManager::ParamManager (int numParams, int factoryCount, int userCount)
    : ParamList (numParams),
      numFactoryPresets (juce::jmax (1, factoryCount)),
      numUserPresets (juce::jmax (0, userCount)),
      stateA (numParams),
      stateB (numParams)
{
    const int slots = numFactoryPresets + numUserPresets;
    workingPresets.assign ((size_t) slots, PresetState (numParams));

    for (int s = 0; s < slots; ++s)
        workingPresets[(size_t) s].name = defaultSlotName (s, numFactoryPresets);

    storedPresets = workingPresets;
}

ParamManager::~ParamManager() = default;

int ParamManager::presetNumberForSlot (int slot) const noexcept
{
    // With 13 factory slots, slot 0 is number 1, slot 12 is 13 and slot 13 is 1000.
    return slot < numFactoryPresets ? slot + 1 : slot + 1000 - numFactoryPresets;
}

int ParamManager::slotForPresetNumber (int number) const noexcept
{
    int slot = -1;
    // With 13 factory and 10 user slots, 1009 maps to slot 22 and 1010 gives -1. Numbers between
    // numFactoryPresets + 1 and 999, and numbers below 1, also give -1.
    if (number >= 1000)
        slot = number - 1000 < numUserPresets ? number - 1000 + numFactoryPresets : -1;
    else if (number >= 1 && number <= numFactoryPresets)
        slot = number - 1;

    // Finally keeps the slot within workingPresets' current size.
    return slot < getNumPresets() ? slot : -1;
}

void ParamManager::initialisePresetsFromLiveValues()
{
    for (auto& preset : workingPresets)
    {
        for (int i = 0; i < capacity; ++i)
            preset.setValue (i, getParameter (i).getValue());
        preset.modified = false;
    }

    storedPresets = workingPresets;
    // A and B both start as unnamed copies of slot 0.
    stateA = workingPresets[0];
    stateB = workingPresets[0];
    stateA.name.clear();
    stateB.name.clear();
}

void ParamManager::writeStateToXml (juce::XmlElement& element, bool withPlainValues)
{
    PresetState live (capacity);
    for (int i = 0; i < capacity; ++i)
        live.setValue (i, getParameter (i).getValue());

    writePresetStateToXml (*this, live, element, withPlainValues);
}

void ParamManager::applyStateFromXml (const juce::XmlElement& element)
{
    PresetState scratch (capacity);
    for (int i = 0; i < capacity; ++i)
    {
        const auto& p = getParameter (i);
        // Unmentioned parameters start from their factory default, converted to a normalised
        // value, before the element is read over them.
        scratch.setValue (i, p.toNormalised (p.getFactoryDefault()));
    }

    readPresetStateFromXml (*this, scratch, element);
    applyHeldValues (scratch);
}

void ParamManager::applyHeldValues (const PresetState& state)
{
    for (int i = 0; i < capacity; ++i)
        if (state.isHeld (i))
            getParameter (i).setValue (true, state.getValue (i));
}

void ParamManager::syncPresetState()
{
    // When the current slot is out of range, only A and B receive the live values.
    const bool haveSlot = currentPreset >= 0 && currentPreset < getNumPresets();

    for (int i = 0; i < capacity; ++i)
    {
        const float v = getParameter (i).getValue();

        if (haveSlot)
            workingPresets[(size_t) currentPreset].setValue (i, v);

        // When A and B are unlinked, an activeSlot other than 0 or 1 updates neither state.
        if (abLinked || activeSlot == 0)
            stateA.setValue (i, v);
        if (abLinked || activeSlot == 1)
            stateB.setValue (i, v);
    }
}

bool ParamManager::isCurrentPresetModified() const
{
    if (currentPreset < 0 || currentPreset >= getNumPresets())
        return false;

    const auto& working = workingPresets[(size_t) currentPreset];
    const auto& stored = storedPresets[(size_t) currentPreset];

    // A renamed slot counts as modified even if all its values match.
    if (working.name != stored.name)
        return true;

    for (int i = 0; i < capacity; ++i)
        if (! (getParameter (i).getValue() == stored.getValue (i)))
            return true;

    return false;
}
