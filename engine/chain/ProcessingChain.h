#pragma once

#include "engine/bands/BandProcessing.h"
#include "engine/bands/DynamicBandSet.h"
#include "engine/chain/EngineTypes.h"
#include "engine/filters/FilterBank.h"
#include "engine/dynamics/GainSmoother.h"

#include <initializer_list>
#include <type_traits>

namespace vell
{

/** The per-variant record that band processing, the display's response
    evaluation and the auto gain share. One per engine variant: the
    two-channel variant's sections run both channels side by side.

    It holds the filter records, the band dynamics, the gains the processor
    writes with their smoothers, the quality and rate copies that prepare
    keeps, dry mix, auto gain and the delta, solo and selection copies. */
template <int Channels>
struct ProcessingChain
{
    using Section = std::conditional_t<Channels == 2, StereoBiquad, Biquad>;
    using Chunk = AudioChunk<Channels>;

    /** The variant's quality after prepare (0 in Eco), twice: one copy for
        the chunk path, one for band processing. */
    int32_t chainQuality[2] = { 1, 1 };
    double ecoFactor = 1.0;           // the oversampling factor in Eco, else 1
    double oversampledRate = 44100.0; // factor x host rate

    BandFilterBank<Section> bandFilters;      // live band sections
    BandFilterBank<Section> thresholdFilters; // copy the threshold curve is drawn from
    HighPassFilter<Section> highPass;
    LowPassFilter<Section> lowPass;

    /** Linear target gains of bands 1-4 and of the wide band (index 4). */
    double gainTarget[5] = { 1.0, 1.0, 1.0, 1.0, 1.0 };
    /** The gains in use, moving towards gainTarget at 20 Hz. */
    GainSmoother gainSmoother[5];

    DynamicBandSet<Channels> dynamicBands;

    double dryMix = 0.0;             // dry share 0..1
    uint8_t autoGainEnabled = 1;
    double autoGainEstimate = 1.0;   // target auto-gain factor
    GainSmoother autoGainSmoother;   // its value is kept in autoGainCurrent
    double autoGainCurrent = 0.0;    // smoothed factor in use; reset sets it
    WeightingTable autoGainTable;    // 20 Hz .. 20480 Hz, C-weighted
    WeightingGrid autoGainGrid;      // the table at the oversampled rate
    MeasureMemory<ChainSnapshot> autoGainMemory; // the last estimates at two rates

    uint8_t delta = 0;               // copy of the variant's delta
    uint8_t solo[2] = { 0, 0 };      // copies of the variant's solo
    uint8_t selected[4] = { 0, 0, 0, 0 }; // which bands a solo lets through
    uint8_t stereoLinked = 0;        // two-channel variant: channel mode is Stereo

    ProcessingChain() noexcept
    {
        initFilterBank (bandFilters);
        initFilterBank (thresholdFilters);
        buildWeightingTable (autoGainTable, true, 20.0, 20480.0);
        autoGainGrid.build (autoGainTable, oversampledRate);
    }

    /** Rate-dependent set-up at the oversampled rate, called by the variant's
        prepare: detectors, meters, side-chain weighting, tracker and the 20 Hz
        smoothers, and the auto gain's measuring grid. */
    void prepare (double rate) noexcept
    {
        oversampledRate = rate;
        prepareBandStage (*this);
        autoGainGrid.build (autoGainTable, rate);
    }

    /** Whether any band runs dynamics or the wide band is on: decides the
        analyser's detector view and the interpolators' pure-delay shortcut. */
    bool anyDynamics() const noexcept { return dynamicBands.anyDynamics(); }

    /** Clears every running filter state; coefficients stay. The gain
        smoothers jump to their targets and the auto gain restarts from its
        estimate unless delta or solo is heard. */
    void reset() noexcept
    {
        for (auto* bank : { &bandFilters, &thresholdFilters })
            for (auto& s : bank->sectionsA)
                clearState (s);
        for (int ch = 0; ch < Channels; ++ch)
            highPass.single.x1[ch] = highPass.single.y1[ch] = 0.0;
        highPass.sections.clearStates();
        clearState (lowPass.single);
        lowPass.sections.clearStates();
        resetBandStage (*this);
    }

    /** Band processing of one sub-block of the oversampled signal, in place. */
    void processBands (Chunk& main, const Chunk& sideChain) noexcept
    {
        processBandStage (*this, main, sideChain);
    }
};

} // namespace vell
