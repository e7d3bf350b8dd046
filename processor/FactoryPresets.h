#pragma once

#include <juce_core/juce_core.h>

/** Number of factory presets (slots 0..12) and of user preset slots (13..22). */
constexpr int factoryPresetCount = 13;
constexpr int userPresetCount = 10;
constexpr int presetSlotCount = factoryPresetCount + userPresetCount;

/** The factory preset document compiled into the program, byte for byte
    (UTF-8, CRLF line ends): a root "presets" with one "preset" per factory
    slot in slot order, each carrying "_Name_" and one "QuellwoodLabs" child
    whose attributes hold the parameters' value texts. */
juce::String getFactoryPresetDocument();

