#pragma once

#include "lookandfeel/ScalableLookAndFeel.h"

#include <array>

// The colour tables the skins apply in their constructors. The full tables
// hold the same 97 colour ids in the same order (JUCE's classic default list
// less four ids no skin sets); the two 78-entry tables hold ids 1-76, 96 and 97.

/** The 97 colour ids of a full table, in table order. */
extern const std::array<int, 97> colourTableIds;

extern const std::array<ColourTableEntry, 97> customColourTable;
extern const std::array<ColourTableEntry, 97> overlayColourTable;
extern const std::array<ColourTableEntry, 97> textEditorColourTable;
extern const std::array<ColourTableEntry, 78> overlayCheckboxColourTable;
extern const std::array<ColourTableEntry, 78> bubbleTextEditorColourTable;
extern const std::array<ColourTableEntry, 97> contextMenuColourTable;
extern const std::array<ColourTableEntry, 97> overlayButtonColourTable;
extern const std::array<ColourTableEntry, 97> toolbarColourTable;
