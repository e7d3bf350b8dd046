#pragma once

#include "framework/processor/presets/ParamManager.h"

/** The user-preset store in the product settings file: a "presets" element
    whose "preset" children are numbered by "_No_" (factory slots 1..13, user
    slots from 1000) and marked deleted by "_Deleted_".

    Writers read the file afresh and replace it whole under the file's writer
    lock, so presets and settings saved by other instances or processes in
    the meantime survive; a failed write leaves the previous file intact.
    Readers take every entry that is valid and skip the rest: a broken
    neighbour never costs a preset. */

/** Reads the "preset" children into the working copies. Entries that are
    deleted, numbered outside the slots, or repeat a number already read are
    skipped. With skipActive the slot named by "active" takes only its name. */
void loadPresetFromStore (ParamManager& manager, const juce::XmlElement& presets, bool skipActive);

/** Reads the user presets of the file into the working copies (what a new
    instance does); false when the file holds none that can be read. */
bool loadUserPresetsFromFile (ParamManager& manager, const juce::String& fileName);

/** Saves the current slot into the file. True only when the file was
    written; only then does the slot count as holding a saved preset. */
bool savePresetToStore (ParamManager& manager, const juce::String& fileName);

/** Marks the slot's entry deleted; the file is rewritten even when no entry
    matched. True when the file was written. */
bool deleteUserPreset (ParamManager& manager, const juce::String& fileName, int slot);

/** The lowest user slot no live entry of the file claims, or -1. */
int findFreeUserPresetSlot (ParamManager& manager, const juce::String& fileName);
