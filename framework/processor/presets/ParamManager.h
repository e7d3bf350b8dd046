#pragma once

#include "framework/processor/parameters/ParamList.h"
#include "framework/processor/presets/PresetState.h"

#include <vector>

/** The product's parameter list with its preset slots (factory slots first,
    then user slots), each with a working and a stored copy, the current slot
    and the A/B states.

    None of its operations locks: every caller holds the parameter front
    end's lock. The preset-store operations that touch the settings file
    take the file's writer locks themselves. */
class ParamManager : public ParamList
{
public:
    ParamManager (int numParams, int numFactoryPresets = 13, int numUserPresets = 10);
    ~ParamManager() override;

    int getNumPresets() const noexcept { return (int) workingPresets.size(); }

    /** Factory slot s is number s + 1; user slot s is s + 1000 - numFactoryPresets. */
    int presetNumberForSlot (int slot) const noexcept;

    /** The slot of a preset number, or -1 for a number that names no slot
        (only 1..numFactoryPresets and the user numbers from 1000 are slots). */
    int slotForPresetNumber (int number) const noexcept;

    /** Gives every slot, A and B the live values (all held), clears their
        modified flags and makes the stored copies equal to the working ones:
        the start of a freshly built manager. */
    void initialisePresetsFromLiveValues();

    /** Writes the live values in the attribute form. */
    void writeStateToXml (juce::XmlElement& element, bool withPlainValues);

    /** Sets the live parameters from an element: those it does not mention
        return to their factory default unless it is marked partial. */
    void applyStateFromXml (const juce::XmlElement& element);

    /** Copies the live values into the current slot's working copy and the
        live A/B state (both while linked). */
    void syncPresetState();

    /** The current slot's working copy becomes its stored copy and is applied. */
    void revertCurrentPreset();

    /** Revert, then read the current slot's entry from the user-preset file. */
    void reloadPresetFromStore (const juce::String& fileName);

    bool isCurrentPresetModified() const;

    /** Sets every value the state holds into the live parameters (forced). */
    void applyHeldValues (const PresetState& state);

    std::vector<PresetState> workingPresets;
    std::vector<PresetState> storedPresets;
    int numFactoryPresets = 13;
    int numUserPresets = 10;
    int currentPreset = 0;
    PresetState stateA;
    PresetState stateB;
    juce::uint8 activeSlot = 0;
    bool abLinked = true;
    bool presetNamesChanged = false;
    bool currentPresetChanged = true;
    bool presetLoaded = false;
};
