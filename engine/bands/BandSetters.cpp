#include "engine/analysis/AutoGain.h"
#include "engine/chain/DspEngine.h"

namespace vell
{

namespace
{
template <int Channels>
void setVariantBandDynamics (EngineVariant<Channels>& variant, int band, bool active, int dynMode,
                             bool split, bool estimate) noexcept
{
    auto& chain = variant.chain;
    auto& set = chain.dynamicBands;
    // Only 0..4 arrive; anything else is taken as an equaliser band.
    band = band == wideBandIndex ? band : (band < 0 ? 0 : (band > 3 ? 3 : band));

    if (band < numEqBands)
    {
        // A band switched on starts from silence rather than from whatever
        // its section held when it was switched off.
        if (! chain.bandFilters.bandActive[band] && active)
            clearState (chain.bandFilters.sectionsA[band]);
        storeShared (chain.bandFilters.bandActive[band], static_cast<uint8_t> (active ? 1 : 0));
    }

    const bool hadDynamics = set.anyDynamics();
    set.setBand (band, active ? 1 : 0, dynMode, split ? 1 : 0, estimate);

    // The threshold line draws the bands whose dynamics stand apart from the
    // wide band's (Sticky or dynamic); a static band rides on the wide band.
    if (band < numEqBands)
        storeShared (chain.thresholdFilters.bandActive[band], static_cast<uint8_t> (set.state[band] >= bandSticky ? 1 : 0));
    if (hadDynamics && ! set.anyDynamics())
        set.restMeters();

    if (estimate)
        estimateAutoGain (chain);
    for (auto& grid : variant.grids)
        grid.curveChanged = grid.thresholdCurveChanged = 1;
}

template <typename Detector>
void setDetectorTimes (Detector& detector, bool ratioAtMaximum, double ratio, double attackMs,
                       double releaseMs, double rate) noexcept
{
    detector.setTimes (attackMs, releaseMs, rate);
    setBandCurves (detector, ratioAtMaximum, ratio);
}

template <int Channels>
void setVariantBandTimes (EngineVariant<Channels>& variant, int band, bool ratioAtMaximum, double ratio,
                          double attackMs, double releaseMs) noexcept
{
    auto& set = variant.chain.dynamicBands;
    const double rate = variant.chain.oversampledRate;
    const int b = band < 0 ? 0 : (band > wideBandIndex ? wideBandIndex : band);

    setDetectorTimes (set.ownDetector[b], ratioAtMaximum, ratio, attackMs, releaseMs, rate);
    if (b == wideBandIndex)
        for (auto& linked : set.linkedDetector)
            setDetectorTimes (linked, ratioAtMaximum, ratio, attackMs, releaseMs, rate);
}
} // namespace

void DspEngine::setBandDynamics (int band, bool active, int dynMode, bool split, bool estimate)
{
    setVariantBandDynamics (stereoEngine, band, active, dynMode, split, estimate);
    setVariantBandDynamics (monoEngine, band, active, dynMode, split, estimate);
    alignLatencies();
}

void DspEngine::setBandTimes (int band, bool ratioAtMaximum, double ratio, double attackMs,
                              double releaseMs) noexcept
{
    setVariantBandTimes (stereoEngine, band, ratioAtMaximum, ratio, attackMs, releaseMs);
    setVariantBandTimes (monoEngine, band, ratioAtMaximum, ratio, attackMs, releaseMs);
}

} // namespace vell
