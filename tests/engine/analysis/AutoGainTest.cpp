#include "tests/engine/BandDriver.h"
#include "tests/engine/EngineDriver.h"

#include "engine/analysis/AutoGain.h"
#include "engine/analysis/WeightingTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace vell;
using vell::test::EngineDriver;

double db (double x) { return 20.0 * std::log10 (x); }

/** Band b as a static bell (active, dynamics off) in both variants; the
    band setter recomputes the estimate. */
void setStaticBell (EngineDriver& d, int b, double hz, double q, double gainDb)
{
    test::setBell (d.engine, b, hz, q, gainDb);
    d.engine.setBandDynamics (b, true, 0, false);
}

/** What the dispatcher does after a change of the wide band's gain. */
void setWideAndEstimate (EngineDriver& d, double gainDb)
{
    d.setWideGainDb (gainDb);
    estimateAutoGain (d.engine.stereoEngine.chain);
    estimateAutoGain (d.engine.monoEngine.chain);
}

double estimateOf (const EngineDriver& d) { return d.engine.stereoEngine.chain.autoGainEstimate; }

//==============================================================================
TEST (WeightingTable, CWeightingAndTheTableLayout)
{
    // The C weighting's standard values: 0 dB at 1 kHz, -3 dB near 31.5 Hz,
    // -4.4 dB at 10 kHz.
    EXPECT_NEAR (10.0 * std::log10 (cWeightingSquared (1000.0)), 0.0, 0.001);
    EXPECT_NEAR (10.0 * std::log10 (cWeightingSquared (31.5)), -3.0, 0.1);
    EXPECT_NEAR (10.0 * std::log10 (cWeightingSquared (10000.0)), -4.4, 0.1);

    WeightingTable table;
    buildWeightingTable (table, true, 20.0, 20480.0);
    ASSERT_EQ (table.pointCount, 60);
    EXPECT_DOUBLE_EQ (table.frequencies[0], 20.0);
    EXPECT_NEAR (table.frequencies[59], 20480.0, 1e-9);
    EXPECT_NEAR (table.frequencies[1] / table.frequencies[0], std::pow (2.0, 10.0 / 59.0), 1e-12);
    EXPECT_NEAR (table.weights[30] * table.frequencies[30], cWeightingSquared (table.frequencies[30]), 1e-15);

    // A flat magnitude a measures a, exactly for a = 1.
    double ones[60], halves[60];
    for (int i = 0; i < 60; ++i)
    {
        ones[i] = 1.0;
        halves[i] = 0.5;
    }
    EXPECT_EQ (weightedRmsMagnitude (table, ones), 1.0);
    EXPECT_NEAR (weightedRmsMagnitude (table, halves), 0.5, 1e-15);
}

TEST (AutoGain, FlatEqualiserIsExactlyUnity)
{
    EngineDriver d;
    for (int b = 0; b < 4; ++b)
        setStaticBell (d, b, 250.0 * (b + 1), 1.0, 0.0); // active, at the wide gain
    setWideAndEstimate (d, 0.0);
    EXPECT_EQ (estimateOf (d), 1.0);
    EXPECT_EQ (d.engine.monoEngine.chain.autoGainEstimate, 1.0);
}

TEST (AutoGain, WideGainIsMadeUpExactly)
{
    for (double gainDb : { 6.0, -6.0, 12.0 })
    {
        EngineDriver d;
        setWideAndEstimate (d, gainDb);
        EXPECT_NEAR (estimateOf (d), std::pow (10.0, -gainDb / 20.0), 1e-12) << gainDb;
    }
}

TEST (AutoGain, CWeightedEqualLoudness)
{
    // A high-pass at 1 kHz lowers the level: the estimate rises above 1.
    EngineDriver d;
    auto& hp = d.engine.stereoEngine.chain.highPass;
    hp.single.b0 = 1.0 / (1.0 + std::tan (3.141592653589793 * 1000.0 / 176400.0));
    hp.single.b1 = -hp.single.b0;
    hp.single.a1 = 2.0 * hp.single.b0 - 1.0;
    hp.kind = passFilterSingle;
    estimateAutoGain (d.engine.stereoEngine.chain);
    EXPECT_GT (estimateOf (d), 1.5);

    // The same boost counts less at 40 Hz than at 1 kHz.
    EngineDriver low, mid;
    setStaticBell (low, 0, 40.0, 1.0, 6.0);
    setStaticBell (mid, 0, 1000.0, 1.0, 6.0);
    EXPECT_LT (estimateOf (mid), estimateOf (low));
    EXPECT_LT (estimateOf (low), 1.0);
    // A cut is made up by the reciprocal amount to first order.
    EngineDriver cut;
    setStaticBell (cut, 0, 1000.0, 1.0, -6.0);
    EXPECT_GT (estimateOf (cut), 1.0);
}

TEST (AutoGain, OffKeepsTheEstimateOnRecomputes)
{
    EngineDriver d;
    setWideAndEstimate (d, 6.0);
    const double before = estimateOf (d);
    d.setAutoGain (false);
    setWideAndEstimate (d, -6.0); // changed while off: nothing recomputed
    EXPECT_EQ (estimateOf (d), before);
    d.setAutoGain (true);
    EXPECT_NEAR (estimateOf (d), std::pow (10.0, 6.0 / 20.0), 1e-12);
}

// An equaliser with no level at all (solo of a selected band that is not
// active) must not turn into an infinite gain.
TEST (AutoGain, ResponseWithoutLevelGivesTheNeutralEstimate)
{
    EngineDriver d;
    setWideAndEstimate (d, 6.0);
    auto& bank = d.engine.stereoEngine.chain.bandFilters;
    bank.solo = 1;
    bank.selected[2] = 1;
    estimateAutoGain (d.engine.stereoEngine.chain);
    EXPECT_EQ (estimateOf (d), 1.0);
}

// The smoother's target: the estimate while it is heard, 1 while delta or
// solo is; after reset the factor starts at the target without a glide.
TEST (AutoGain, SmootherFollowsItsTarget)
{
    EngineDriver d (44100.0, 2);
    setWideAndEstimate (d, 6.0);
    d.engine.reset();
    const auto& chain = d.engine.stereoEngine.chain;
    const double estimate = estimateOf (d);
    EXPECT_EQ (chain.autoGainCurrent, estimate);
    EXPECT_EQ (autoGainTarget (chain), estimate);

    auto runSeconds = [&d] (double seconds) {
        std::vector<double> l (static_cast<size_t> (seconds * 44100.0), 0.0), r (l);
        d.processStereoBlock (l.data(), r.data(), static_cast<int> (l.size()));
    };

    d.setDelta (true);
    EXPECT_EQ (autoGainTarget (chain), 1.0);
    runSeconds (0.002);
    const double early = chain.autoGainCurrent;
    EXPECT_GT (early, estimate);
    EXPECT_LT (early, 1.0);
    runSeconds (0.3);
    EXPECT_NEAR (chain.autoGainCurrent, 1.0, 1e-6); // a 20 Hz glide
    EXPECT_EQ (estimateOf (d), estimate);

    d.setDelta (false);
    runSeconds (0.3);
    EXPECT_NEAR (chain.autoGainCurrent, estimate, 1e-6);

    d.setSolo (true, 1);
    EXPECT_EQ (autoGainTarget (chain), 1.0);
    d.setSolo (false, -1);
    d.setAutoGain (false);
    EXPECT_EQ (autoGainTarget (chain), 1.0);
    d.engine.reset();
    EXPECT_EQ (chain.autoGainCurrent, 1.0);
}

// With auto gain heard the output level is the level of a flat equaliser:
// a +6 dB wide gain comes out at 0 dB, and the curve of the second grid
// (output gain and auto gain) says so.
TEST (AutoGain, HeardAndShownOnTheSecondGrid)
{
    EngineDriver d (44100.0, 2);
    setWideAndEstimate (d, 6.0);
    d.setOutputGainDb (-2.0);
    d.engine.reset();
    const std::vector<double> f { 1000.0 };
    for (auto* grid : { &d.engine.stereoEngine.grids[1], &d.engine.monoEngine.grids[1] })
        grid->setFrequencies (f.data(), 1, 0.0);
    std::vector<double> curve;
    d.engine.evaluateResponseCurves (1, curve, false);
    EXPECT_NEAR (curve[0], -2.0, 0.05);

    std::vector<double> l (8820), r (8820);
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = r[i] = 0.1 * std::sin (2.0 * 3.141592653589793 * 1000.0 * static_cast<double> (i) / 44100.0);
    d.processStereoBlock (l.data(), r.data(), static_cast<int> (l.size()));
    double peak = 0.0;
    for (size_t i = 4410; i < l.size(); ++i)
        peak = std::max (peak, std::abs (l[i]));
    EXPECT_NEAR (db (peak / 0.1), -2.0, 0.01);
}

} // namespace
