/*
 * Builds the product's parameter list and the manager that owns it. addProductParameters fills the
 * list in four blocks: four EQ bands, then the high- and low-pass filters, the wide band and the
 * master section, each parameter placed at its ParamIndex whatever the call order.
 * createParamManager wraps that list with the preset slots, lays the compiled factory document
 * over them, and makes preset 0 the starting state, both applied and installed as the parameters'
 * defaults. The flags chosen here steer the dispatcher: applyQuality re-marks every
 * sampleRateDependent parameter when the oversampled rate changes.
 */
#include "processor/ParameterTable.h"

#include "framework/processor/parameters/ParameterTypes.h"
#include "framework/processor/presets/PresetStore.h"
#include "processor/FactoryPresets.h"

namespace
{
using Flags = ParameterFlags;

// Passed where a parameter needs none of the ParameterFlags bits.
constexpr juce::uint32 noFlags = 0;

// Constructor defaults of the band frequencies; the "Default" preset moves them.
constexpr double bandFrequencyDefaults[numParamBands] = { 50.0, 120.0, 340.0, 1200.0 };

// Fills one band's twelve slots, bandParam (band, 0) to bandParam (band, 11).
void addBand (ParamList& list, int band)
{
    // Bands are numbered from 1 in host IDs and names, so band index 0 is "1".
    const auto n = juce::String (band + 1);
    // For band 0, id ("bandGain") gives "bandGain_1" and name ("Gain") gives "Band 1 Gain".
    const auto id = [&n] (const char* stem) { return (juce::String (stem) + "_" + n).toStdString(); };
    const auto name = [&n] (const char* what) { return ("Band " + n + " " + what).toStdString(); };
    // Maps an offset to the list index: band 2, paramBandGain (2) gives 12 * 2 + 2 = 26.
    const auto at = [band] (int offset) { return bandParam (band, offset); };

    // Selection is not undoable, and the dispatcher answers any band's selection by re-reading all
    // four bands' selections.
    list.setParameter (at (paramBandSelected),
                       new BooleanParameter (id ("bandSelected").c_str(), name ("selected").c_str(),
                                             ParamLabels::offOn, Flags::notUndoable, 0.0));
    list.setParameter (at (paramBandActive),
                       new BooleanParameter (id ("bandActive").c_str(), name ("Active").c_str(),
                                             ParamLabels::offOn, noFlags, 0.0));
    list.setParameter (at (paramBandGain),
                       new DecibelParameter (id ("bandGain").c_str(), name ("Gain").c_str(), "dB", 1, nullptr,
                                             Flags::resetByEditor, -18.0, 18.0, 0.0));
    // The full range 0.1..6 is the bell's; when the type is a shelf, applyQRange narrows reads to
    // 0.3..1.6.
    list.setParameter (at (paramBandQ),
                       new LogParameter (id ("bandQ").c_str(), name ("Q").c_str(), "", 2, nullptr,
                                         noFlags, 0.1, 6.0, 1.0));
    // Flagged sampleRateDependent so that a quality change which alters the oversampled rate marks
    // it for redesign.
    list.setParameter (at (paramBandFrequency),
                       new FrequencyParameter (id ("bandFreq").c_str(), name ("Frequency").c_str(), "Hz", 0, nullptr,
                                               Flags::sampleRateDependent, 10.0, 40000.0,
                                               bandFrequencyDefaults[band]));
    // Values 0..2 follow BandType and the labels: Low S, Bell, High S, starting at Bell.
    list.setParameter (at (paramBandType),
                       new DiscreteParameter (id ("bandType").c_str(), name ("Type").c_str(), "", 0, 2,
                                              bandTypeBell, ParamLabels::bandType, noFlags));
    // The host ID stem says "Active" but the values are the three BandDynMode states Off, On and
    // Sticky, starting Off.
    list.setParameter (at (paramBandDynMode),
                       new DiscreteParameter (id ("bandDynActive").c_str(), name ("Dyn").c_str(), "", 0, 2,
                                              bandDynOff, ParamLabels::dynMode, noFlags));
    list.setParameter (at (paramBandThreshold),
                       new DecibelParameter (id ("bandDynThreshold").c_str(), name ("Threshold").c_str(), "dB", 1,
                                             nullptr, Flags::resetByEditor, -50.0, 0.0, 0.0));
    // The top value 11 reads "inf"; applyBandTimes passes isAtMaximum to the engine alongside the
    // value.
    list.setParameter (at (paramBandRatio),
                       new RatioParameter (id ("bandDynRatio").c_str(), name ("Ratio").c_str(), true, maxRatioValue));
    // Split is the only band switch that starts on.
    list.setParameter (at (paramBandSplit),
                       new BooleanParameter (id ("bandDynSplit").c_str(), name ("Split").c_str(),
                                             ParamLabels::offOn, noFlags, 1.0));
    list.setParameter (at (paramBandAttack),
                       new PowerTimeParameter (id ("bandDynAttack").c_str(), name ("Attack").c_str(), "ms", 2, nullptr,
                                               Flags::sampleRateDependent, 0.1, 500.0, 10.0, attackAxisExponent));
    // Release runs 10..3000 ms on a log axis with no decimals, starting at 80 ms.
    list.setParameter (at (paramBandRelease),
                       new LogTimeParameter (id ("bandDynRelease").c_str(), name ("Release").c_str(), "ms", 0, nullptr,
                                             Flags::sampleRateDependent, 10.0, 3000.0, 80.0));
}

// Slots 48..55; their IDs carry the suffix "_master".
void addPassFilters (ParamList& list)
{
    list.setParameter (paramHpSelected, new BooleanParameter ("hpSelected_master", "HP Selected",
                                                              ParamLabels::offOn, noFlags, 0.0));
    list.setParameter (paramHpActive, new BooleanParameter ("hpActive_master", "HP Active",
                                                            ParamLabels::offOn, Flags::resetByEditor, 0.0));
    // The high-pass starts at 50 Hz and the low-pass at 10000 Hz, both inactive and at 12 dB/oct.
    list.setParameter (paramHpFrequency, new FrequencyParameter ("hpFreq_master", "HP Frequency", "Hz", 0, nullptr,
                                                                 Flags::sampleRateDependent, 10.0, 40000.0, 50.0));
    list.setParameter (paramHpType, new DiscreteParameter ("hpType_master", "HP Type", "", 0, 3, passSlope12,
                                                           ParamLabels::slope, noFlags));

    list.setParameter (paramLpSelected, new BooleanParameter ("lpSelected_master", "LP Selected",
                                                              ParamLabels::offOn, noFlags, 0.0));
    list.setParameter (paramLpActive, new BooleanParameter ("lpActive_master", "LP Active",
                                                            ParamLabels::offOn, Flags::resetByEditor, 0.0));
    list.setParameter (paramLpFrequency, new FrequencyParameter ("lpFreq_master", "LP Frequency", "Hz", 0, nullptr,
                                                                 Flags::sampleRateDependent, 10.0, 40000.0, 10000.0));
    list.setParameter (paramLpType, new DiscreteParameter ("lpType_master", "LP Type", "", 0, 3, passSlope12,
                                                           ParamLabels::slope, noFlags));
}

// Slots 56..61, with the bands' ranges and defaults; the dispatcher routes these to
// vell::wideBandIndex.
void addWideBand (ParamList& list)
{
    list.setParameter (paramWideGain, new DecibelParameter ("bandGain_wide", "Wide Band Gain", "dB", 1, nullptr,
                                                            Flags::resetByEditor, -18.0, 18.0, 0.0));
    list.setParameter (paramWideDynActive, new BooleanParameter ("bandDynActive_wide", "Wide Band Dyn",
                                                                 ParamLabels::offOn, noFlags, 0.0));
    list.setParameter (paramWideThreshold,
                       new DecibelParameter ("bandDynThreshold_wide", "Wide Band Threshold", "dB", 1, nullptr,
                                             Flags::resetByEditor, -50.0, 0.0, 0.0));
    list.setParameter (paramWideRatio, new RatioParameter ("bandDynRatio_wide", "Wide Band Ratio", true, maxRatioValue));
    list.setParameter (paramWideAttack,
                       new PowerTimeParameter ("bandDynAttack_wide", "Wide Band Attack", "ms", 2, nullptr,
                                               Flags::sampleRateDependent, 0.1, 500.0, 10.0, attackAxisExponent));
    list.setParameter (paramWideRelease,
                       new LogTimeParameter ("bandDynRelease_wide", "Wide Band Release", "ms", 0, nullptr,
                                             Flags::sampleRateDependent, 10.0, 3000.0, 80.0));
}

void addMasterSection (ParamList& list)
{
    list.setParameter (paramBypass, new BooleanParameter ("bypass_master", "Master bypass", ParamLabels::offOn,
                                                          Flags::notUndoable, 0.0));
    list.setParameter (paramDelta, new BooleanParameter ("delta_master", "Dynamic delta", ParamLabels::offOn,
                                                         noFlags, 0.0));

    // The output gain has always been built before the dry mix.
    list.setParameter (paramOutputGain, new DecibelParameter ("gain_master", "Output Gain", "dB", 1, nullptr,
                                                              Flags::resetByEditor, -20.0, 20.0, 0.0));
    list.setParameter (paramDryMix, new Parameter ("dryMix_master", "Dry Mix", "%", 1, nullptr,
                                                   Flags::resetByEditor, 0.0, 100.0, 0.0));

    list.setParameter (paramEqAutoGain, new BooleanParameter ("eqAutoGainParam", "EQ Auto Gain", ParamLabels::offOn,
                                                              Flags::notUndoable, 1.0));
    // Quality starts at qualityPrecise and is kept out of presets.
    list.setParameter (paramQuality, new DiscreteParameter ("qualityParam", "Quality", nullptr, 0, 2, qualityPrecise,
                                                            ParamLabels::quality,
                                                            Flags::notInPresets | Flags::notMeta));
    // Default 1 is "Stereo" in the channels label list; parameterChanged clamps the mode to 0..6.
    list.setParameter (paramChannels, new DiscreteParameter ("channelsParam", "Channels", nullptr, 0, 6, 1,
                                                             ParamLabels::channels, noFlags));
    // Default 1 is "Analyzer: Out"; index 4 hides the display.
    list.setParameter (paramAnalyserMode,
                       new DiscreteParameter ("analyzerModeParam", "Analyzer Mode", nullptr, 0, 4, 1,
                                              ParamLabels::analyserMode, Flags::notInPresets | Flags::notUndoable));
    // The two display ranges start at "-/+ 12 dB" and "48 dB"; the dispatcher only clears their
    // processing flag.
    list.setParameter (paramDisplayEqRange,
                       new DiscreteParameter ("displayEqRangeParam", "Display EQ Range", nullptr, 0, 1, 0,
                                              ParamLabels::eqRange, Flags::notInPresets | Flags::notUndoable));
    list.setParameter (paramDisplayFftFloor,
                       new DiscreteParameter ("displayFFTRangeParam", "Display FFT Floor", nullptr, 0, 1, 0,
                                              ParamLabels::fftFloor, Flags::notInPresets | Flags::notUndoable));
    // Only sideChainInternal turns the dynamics' weighting on in the dispatcher.
    list.setParameter (paramSideChainMode,
                       new DiscreteParameter ("sidechainModeParam", "Sidechain Mode", nullptr, 0, 2, sideChainInternal,
                                              ParamLabels::sideChain, noFlags));
}
} // namespace

void addProductParameters (ParamList& list)
{
    // The highest index set below is paramSideChainMode, 72, so the list needs paramCount (73)
    // slots.
    jassert (list.capacity >= paramCount);

    for (int band = 0; band < numParamBands; ++band)
        addBand (list, band);

    addPassFilters (list);
    addWideBand (list);
    addMasterSection (list);

    // Runs after every parameter exists, since it walks the whole list.
    list.setDefaultSnapLists();
}

std::unique_ptr<ParamManager> createParamManager()
{
    // Room for all 73 parameters, 13 factory and 10 user preset slots.
    auto manager = std::make_unique<ParamManager> (paramCount, factoryPresetCount, userPresetCount);
    addProductParameters (*manager);

    // Every slot starts from the constructor values; the factory document
    // then names and fills the factory slots.
    manager->initialisePresetsFromLiveValues();

    // If the document does not parse, getDocumentElement returns null and the factory slots keep
    // the constructor values.
    if (const auto presets = juce::XmlDocument (getFactoryPresetDocument()).getDocumentElement())
        loadPresetFromStore (*manager, *presets, false);

    // No factory preset counts as modified.
    for (auto& slot : manager->workingPresets)
        slot.modified = false;
    // The stored copy equals the working copy, so no slot starts with unsaved edits.
    manager->storedPresets = manager->workingPresets;

    // A new instance starts from "Default", including the parameters a
    // preset selection by the user leaves alone (quality, analyser mode).
    manager->currentPreset = 0;
    // start refers into workingPresets; the manager's A/B states get copies of it.
    const PresetState& start = manager->workingPresets[0];
    manager->applyHeldValues (start);
    manager->stateA = start;
    manager->stateB = start;

    // Only the parameters the "Default" preset holds take its normalised value as their default;
    // the rest keep their constructor defaults.
    for (int i = 0; i < paramCount; ++i)
        if (start.isHeld (i))
            manager->getParameter (i).setDefaultFromNormalised (start.getValue (i));

    // Slot A is active with A and B linked, both holding "Default"; the names flag is raised
    // because the factory document has just named the slots.
    manager->activeSlot = 0;
    manager->abLinked = true;
    manager->presetNamesChanged = true;
    return manager;
}
