#pragma once

#include "framework/processor/parameters/ParamList.h"
#include "framework/processor/presets/ParamManager.h"
#include "processor/ParamIndex.h"

#include <memory>

/** Value lists of the discrete and switch parameters, '|' between entries. */
namespace ParamLabels
{
    constexpr const char* offOn = "Off|On";
    constexpr const char* bandType = "Low S|Bell|High S";
    constexpr const char* dynMode = "Off|On|Sticky";
    constexpr const char* ratioInfinity = "|inf";
    constexpr const char* slope = "6dB/oct|12dB/oct|24dB/oct|72dB/oct";
    constexpr const char* quality = "Eco|Precise|Precise-";
    constexpr const char* channels = "Mono|Stereo|Sum|Diff|Left|Right|Dual Mono";
    constexpr const char* analyserMode = "Analyzer: In|Analyzer: Out|Analyzer: SC|Analyzer: Off|Display: Hidden";
    constexpr const char* eqRange = "-/+ 12 dB|-/+ 24 dB";
    constexpr const char* fftFloor = "48 dB|96 dB";
    constexpr const char* sideChain = "Int SC|Ext SC|Int SC (Flat)";
}

/** Highest ratio of the ratio parameters; it reads "inf". */
constexpr double maxRatioValue = 11.0;

/** Exponent of the attack times' power axis. */
constexpr double attackAxisExponent = 4.0;

/** Builds the product's 73 parameters with their constructor defaults and
    stores each at its ParamIndex in list (which needs room for paramCount).
    The output gain is built before the dry mix, as the product always did,
    although the dry mix sits at the lower index. Continuous parameters get
    the automatic snap list of their range and digits. The values a new
    instance starts with come afterwards from the "Default" factory preset. */
void addProductParameters (ParamList& list);

/** The product's parameter manager: the 73 parameters at their ParamIndex,
    23 preset slots (13 factory presets read from the compiled document, 10
    user slots), current preset 0 ("Default"), A and B linked. The "Default"
    preset's values are applied to the parameters (all of them, also those a
    user's preset selection leaves alone) and become their defaults;
    parameters the presets do not name keep their constructor values.
    Reads nothing outside the program. */
std::unique_ptr<ParamManager> createParamManager();
