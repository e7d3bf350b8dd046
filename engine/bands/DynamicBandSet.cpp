#include "engine/bands/DynamicBandSet.h"

#include <cmath>

namespace vell
{

double normaliserOf (double measure) noexcept
{
    // A filter that measures no power at all (or not a number) cannot be
    // normalised; the side-chain then stays as it is rather than turning
    // into infinities.
    return measure > 1.0e-12 ? 1.0 / measure : 1.0;
}

template <int Channels>
DynamicBandSet<Channels>::DynamicBandSet() noexcept
{
    buildWeightingTable (bandMeasureTable, false, 10.0, 40000.0);
    bandMeasureGrid.build (bandMeasureTable, 44100.0);
}

template <int Channels>
void DynamicBandSet<Channels>::setBand (int band, uint8_t active, int32_t mode, uint8_t split, bool measureWide) noexcept
{
    if (band == wideBandIndex)
    {
        // The wide band's state does not enter any normaliser.
        storeShared (state[wideBandIndex], static_cast<int32_t> (mode != 0 ? 1 : 0));
        return;
    }

    const int b = band < 0 ? 0 : (band > 3 ? 3 : band);
    int32_t s = bandStatic;
    if (! active)
        s = bandInactive;
    else if (mode == 1)
        s = split ? bandDynamicSplit : bandDynamicLinked;
    else if (mode == 2)
        s = bandSticky;

    // A detector that comes back into use starts from rest, so no gain left
    // from its earlier use leaks into the signal; staying put resets nothing.
    if (s == bandDynamicSplit && state[b] != bandDynamicSplit)
        ownDetector[b].reset();
    if (s == bandDynamicLinked && state[b] != bandDynamicLinked)
        linkedDetector[b].reset();

    storeShared (state[b], s);
    if (measureWide)
        wideNormaliser = normaliserOf (recallOrMeasureBandResponse (*this, wideBandIndex));
}

template <int Channels>
void DynamicBandSet<Channels>::prepare (double oversampledRate) noexcept
{
    // Every detector runs at the one rate: designed once, copied to the rest.
    ownDetector[0].prepare (oversampledRate);
    for (int b = 1; b <= wideBandIndex; ++b)
        ownDetector[b].prepareLike (ownDetector[0]);
    for (auto& d : linkedDetector)
        d.prepareLike (ownDetector[0]);
    weighting.prepare (oversampledRate);
    for (auto& m : levelMeter)
        m.prepare (oversampledRate);
    for (auto& m : gainMeter)
        m.prepare (oversampledRate);
    bandMeasureGrid.build (bandMeasureTable, oversampledRate);
}

template <int Channels>
void DynamicBandSet<Channels>::reset() noexcept
{
    for (int b = 0; b < numEqBands; ++b)
    {
        clearState (sideChainFilter[b]);
        clearState (complementFilter[b]);
        linkedDetector[b].reset();
    }
    for (auto& d : ownDetector)
        d.reset();
    weighting.reset();
    restMeters();
}

template <int Channels>
void DynamicBandSet<Channels>::restMeters() noexcept
{
    for (auto& m : levelMeter)
        m.reset();
    for (auto& m : gainMeter)
        m.reset();
}

namespace
{
/** Band b's side-chain filter, or what the wide band's side-chain keeps:
    the complements of every band that takes its region out of it. */
template <int Channels>
CascadeSnapshot bandFiltering (const DynamicBandSet<Channels>& set, int band) noexcept
{
    CascadeSnapshot filtering;
    if (band >= 0 && band < numEqBands)
        filtering.append (snapshot (set.sideChainFilter[band]));
    else
        for (int b = 0; b < numEqBands; ++b)
            if (set.state[b] >= bandSticky)
                filtering.append (snapshot (set.complementFilter[b]));
    return filtering;
}

template <int Channels>
double measureFiltering (const DynamicBandSet<Channels>& set, const CascadeSnapshot& filtering) noexcept
{
    double magnitudes[weightingPointCount];
    for (int i = 0; i < weightingPointCount; ++i)
        magnitudes[i] = std::abs (filtering.at (set.bandMeasureGrid.points[i]));
    return weightedRmsMagnitude (set.bandMeasureTable, magnitudes);
}
} // namespace

template <int Channels>
double measureBandResponse (const DynamicBandSet<Channels>& set, int band) noexcept
{
    return measureFiltering (set, bandFiltering (set, band));
}

template <int Channels>
double recallOrMeasureBandResponse (DynamicBandSet<Channels>& set, int band) noexcept
{
    const CascadeSnapshot filtering = bandFiltering (set, band);
    auto& memory = set.measureMemory[band >= 0 && band < numEqBands ? band : wideBandIndex];
    const double rate = set.bandMeasureGrid.rate();
    if (const double* kept = memory.find (rate, filtering))
        return *kept;

    const double measure = measureFiltering (set, filtering);
    memory.keep (rate, filtering, measure);
    return measure;
}

template struct DynamicBandSet<1>;
template struct DynamicBandSet<2>;
template double measureBandResponse (const DynamicBandSet<1>&, int) noexcept;
template double measureBandResponse (const DynamicBandSet<2>&, int) noexcept;
template double recallOrMeasureBandResponse (DynamicBandSet<1>&, int) noexcept;
template double recallOrMeasureBandResponse (DynamicBandSet<2>&, int) noexcept;

} // namespace vell
