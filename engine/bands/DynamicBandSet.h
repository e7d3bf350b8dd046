#pragma once

#include "engine/dynamics/BandDetector.h"
#include "engine/dynamics/DynamicsMeters.h"
#include "engine/filters/FilterBank.h"
#include "engine/dynamics/SideChainWeighting.h"
#include "engine/analysis/WeightingTable.h"

#include <cstdint>
#include <type_traits>

namespace vell
{

/** Index of the wide band in the five-entry arrays. */
constexpr int wideBandIndex = 4;

/** What the dynamics of one band do (bands 0..3). The wide band uses only
    inactive (off) and static (on). */
enum BandDynamicsState : int32_t
{
    bandInactive = 0,      // the band does not act at all
    bandStatic = 1,        // fixed gain, riding on the wide band's dynamic gain
    bandSticky = 2,        // fixed gain, out of the wide band's detector and gain
    bandDynamicSplit = 3,  // own ratio, attack and release
    bandDynamicLinked = 4  // the wide band's ratio, attack and release
};

/** The complement 1 − D of a unit difference section D: it removes the band's
    region from a signal. Same denominator; coefficients only. */
template <typename Section>
inline void makeComplementSection (Section& complement, const Section& d) noexcept
{
    complement.b0 = 1.0 - d.b0;
    complement.b1 = -(d.b1 + d.a1);
    complement.b2 = -(d.b2 + d.a2);
    complement.a0 = 1.0;
    complement.a1 = d.a1;
    complement.a2 = d.a2;
}

/** Everything the dynamics of the four bands and the wide band keep between
    chunks: states, side-chain and complement filters, detectors, thresholds,
    normalisers and meters. One per engine variant. */
template <int Channels>
struct DynamicBandSet
{
    using Section = std::conditional_t<Channels == 2, StereoBiquad, Biquad>;
    using Detector = BandDetector<Channels>;

    /** D_b with its own state: isolates the band's region of the side-chain. */
    Section sideChainFilter[numEqBands] {};
    /** 1 − D_b: removes the band's region from the wide band's side-chain. */
    Section complementFilter[numEqBands] {};
    int32_t state[5] = { 0, 0, 0, 0, 0 };
    double inverseThreshold[5] = { 1.0, 1.0, 1.0, 1.0, 1.0 };
    double threshold[5] = { 1.0, 1.0, 1.0, 1.0, 1.0 };
    Detector ownDetector[5];
    Detector linkedDetector[numEqBands];
    SideChainWeighting<Channels> weighting; // the bands' copy of the side-chain, oversampled rate
    uint8_t weightingEnabled = 1;           // side-chain mode "Int SC"
    double bandNormaliser[numEqBands] = { 1.0, 1.0, 1.0, 1.0 };
    double wideNormaliser = 1.0;
    LevelMeter<Channels> levelMeter[5];
    GainMeter<Channels> gainMeter[5];
    WeightingTable bandMeasureTable; // 10 Hz .. 40 kHz, unweighted
    WeightingGrid bandMeasureGrid;   // the table at the oversampled rate
    /** The last measures of bands 1-4 and of the wide band at two rates
        (recallOrMeasureBandResponse). */
    MeasureMemory<CascadeSnapshot> measureMemory[5];

    DynamicBandSet() noexcept;

    /** Derives band b's state from its switches (b = 4: the wide band, on
        when mode is not 0). A detector is reset when its band enters the
        state that uses it; the wide band's normaliser follows the states
        (with measureWide false the caller measures it later, see
        measureWideNormaliser). */
    void setBand (int band, uint8_t active, int32_t mode, uint8_t split, bool measureWide = true) noexcept;

    /** Some band is dynamic or the wide band is on. */
    bool anyDynamics() const noexcept
    {
        // Also asked by the editor's data channel beside a running block.
        return loadShared (state[0]) > bandSticky || loadShared (state[1]) > bandSticky
            || loadShared (state[2]) > bandSticky || loadShared (state[3]) > bandSticky
            || loadShared (state[wideBandIndex]) != 0;
    }

    /** Detectors, meters, side-chain weighting and the measuring grid for the
        oversampled rate. */
    void prepare (double oversampledRate) noexcept;

    /** Running state of filters, detectors and meters; coefficients, curves
        and states stay. */
    void reset() noexcept;

    /** Every meter at rest: levels −200 dB, gain change 0 dB. */
    void restMeters() noexcept;
};

/** Weighted RMS magnitude of band b's side-chain filter (b = 0..3), or of the
    wide band's side-chain filtering (b = 4: the complements of every band
    taken out of the wide band's region, 1 when there is none). */
template <int Channels>
double measureBandResponse (const DynamicBandSet<Channels>& set, int band) noexcept;

/** measureBandResponse, taken from the set's measureMemory when the same
    filtering was measured at this rate before; a new measure is kept there. */
template <int Channels>
double recallOrMeasureBandResponse (DynamicBandSet<Channels>& set, int band) noexcept;

/** 1 / measure, the normaliser of a side-chain filter; 1 when the measure is
    zero or not a number. */
double normaliserOf (double measure) noexcept;

extern template struct DynamicBandSet<1>;
extern template struct DynamicBandSet<2>;

} // namespace vell
