#pragma once

// Band settings written into a DspEngine the way the product processor's
// dispatcher writes them: a matched bell per band as its unit difference
// section D_b, threshold and gain target, in both variants.

#include "engine/chain/DspEngine.h"
#include "engine/filters/FilterDesign.h"

#include <algorithm>
#include <cmath>

namespace vell::test
{

inline double dbToGain (double db) { return std::pow (10.0, db / 20.0); }

/** The bell D_b at `hz` for one variant's oversampled rate. */
inline Biquad bellSection (double hz, double q, double gainDb, double oversampledRate)
{
    const double g = dbToGain (gainDb);
    const double magnitude = g > 1.0 ? g : (g < 1.0 ? 1.0 / g : 1.01);
    Biquad d;
    designMatchedBell (d, std::min (0.25, hz / oversampledRate), q, magnitude);
    return d;
}

template <int Channels>
void writeBand (EngineVariant<Channels>& v, int b, double hz, double q, double gainDb, double thresholdDb)
{
    auto& chain = v.chain;
    setBandSection (chain, b, bellSection (hz, q, gainDb, chain.oversampledRate));
    chain.dynamicBands.threshold[b] = dbToGain (thresholdDb);
    chain.dynamicBands.inverseThreshold[b] = 1.0 / chain.dynamicBands.threshold[b];
    chain.gainTarget[b] = dbToGain (gainDb);
}

/** Band b (0..3) as a bell: gain, Q, frequency and threshold in both variants. */
inline void setBell (DspEngine& e, int b, double hz, double q, double gainDb, double thresholdDb = 0.0)
{
    writeBand (e.stereoEngine, b, hz, q, gainDb, thresholdDb);
    writeBand (e.monoEngine, b, hz, q, gainDb, thresholdDb);
}

/** "bandGain_wide" and "bandDynThreshold_wide". */
inline void setWide (DspEngine& e, double gainDb, double thresholdDb = 0.0)
{
    for (auto* chain : { &e.stereoEngine.chain.gainTarget[0], &e.monoEngine.chain.gainTarget[0] })
        chain[wideBandIndex] = dbToGain (gainDb);
    for (auto* set : { &e.stereoEngine.chain.dynamicBands.threshold[0], &e.monoEngine.chain.dynamicBands.threshold[0] })
        set[wideBandIndex] = dbToGain (thresholdDb);
    for (auto* set : { &e.stereoEngine.chain.dynamicBands.inverseThreshold[0],
                       &e.monoEngine.chain.dynamicBands.inverseThreshold[0] })
        set[wideBandIndex] = 1.0 / dbToGain (thresholdDb);
}

/** "sidechainModeParam" value 0 also sets the bands' weighting flag. */
inline void setWeighting (DspEngine& e, bool on)
{
    e.stereoEngine.chain.dynamicBands.weightingEnabled = e.monoEngine.chain.dynamicBands.weightingEnabled = on;
}

/** The chains' selection copies (which bands a solo lets through). */
inline void setSelection (DspEngine& e, int selectedBand)
{
    for (int b = 0; b < 4; ++b)
        e.stereoEngine.chain.selected[b] = e.monoEngine.chain.selected[b] = (b == selectedBand);
}

} // namespace vell::test
