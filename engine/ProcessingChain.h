#pragma once

#include "engine/EngineTypes.h"
#include "engine/FilterBank.h"

#include <initializer_list>
#include <type_traits>

namespace vell
{

/** The per-variant record that band processing, the display's response
    evaluation and the auto gain share. One per engine variant: the
    two-channel variant's sections run both channels side by side.

    What is here now: the filter records, the gains the processor writes, the
    quality and rate copies that prepare keeps, dry mix, auto gain and the
    delta, solo and selection copies. Joining with band processing and the
    dynamics: the DynamicBandSet with its detectors, meters and the
    oversampled-rate side-chain weighting, the five gain smoothers, the
    auto-gain smoother and the nonlinear tracker's rate-dependent values.
    Until then processBands is the stand-in below and no band is dynamic. */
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

    double dryMix = 0.0;             // dry share 0..1
    uint8_t autoGainEnabled = 1;
    double autoGainEstimate = 1.0;   // target auto-gain factor
    double autoGainCurrent = 0.0;    // smoothed factor in use; reset sets it

    uint8_t delta = 0;               // copy of the variant's delta
    uint8_t solo[2] = { 0, 0 };      // copies of the variant's solo
    uint8_t selected[4] = { 0, 0, 0, 0 }; // which bands a solo lets through
    uint8_t stereoLinked = 0;        // two-channel variant: channel mode is Stereo

    ProcessingChain() noexcept
    {
        initFilterBank (bandFilters);
        initFilterBank (thresholdFilters);
    }

    /** Rate-dependent set-up at the oversampled rate, called by the variant's
        prepare. The detectors, the band-measure and auto-gain grids, the
        oversampled-rate side-chain weighting, the meters, the tracker and the
        six 20 Hz smoothers are prepared here once they join the chain. */
    void prepare (double rate) noexcept { oversampledRate = rate; }

    /** Whether any band runs dynamics or the wide band is on: decides the
        analyser's detector view and the interpolators' pure-delay shortcut.
        No band can be dynamic until the dynamics states join the chain. */
    bool anyDynamics() const noexcept { return false; }

    /** Clears every running filter state; coefficients stay. The auto gain
        restarts from its estimate unless delta or solo is heard. (Joining:
        the detectors, weighting and smoothers are cleared here, the gain
        smoothers jump to their targets.) */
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
        autoGainCurrent = (autoGainEnabled && ! delta && ! solo[0]) ? autoGainEstimate : 1.0;
    }

    /** Band processing of one sub-block of the oversampled signal, in place.
        Stand-in until band processing joins, for every band inactive and no
        dynamics: the parallel structure reduces to the wide band's gain W on
        the whole signal (the identity at the default W = 1); delta and solo
        then have nothing to let through; the dry mix blends in the input. */
    void processBands (Chunk& main, const Chunk& /*sideChain*/) noexcept
    {
        const int n = main.count * Channels;
        const double m = dryMix;
        const double w = (delta || solo[0]) ? 0.0 : gainTarget[4];
        if (w == 1.0 || m == 1.0)
            return;
        for (int i = 0; i < n; ++i)
            main.samples[i] = m * main.samples[i] + (1.0 - m) * w * main.samples[i];
    }
};

} // namespace vell
