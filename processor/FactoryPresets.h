#pragma once

#include <juce_core/juce_core.h>

/** Number of factory presets (slots 0..12) and of user preset slots (13..22). */
constexpr int numFactoryPresets = 13;
constexpr int numUserPresets = 10;
constexpr int numPresetSlots = numFactoryPresets + numUserPresets;

/** The factory preset document compiled into the program, byte for byte
    (UTF-8, CRLF line ends): a root "presets" with one "preset" per factory
    slot in slot order, each carrying "_Name_" and one "QuellwoodLabs" child
    whose attributes hold the parameters' value texts. */
juce::String getFactoryPresetDocument();

/** The initial name of a preset slot before any document names it:
    "Default" for slot 0, "PRST001".."PRST012" for the other factory slots,
    "USER001".."USER010" for the user slots; empty outside 0..22. */
juce::String initialPresetSlotName (int slot);
