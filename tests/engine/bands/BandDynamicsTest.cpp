#include "tests/engine/BandDriver.h"
#include "tests/engine/EngineDriver.h"

#include <gtest/gtest.h>

using namespace vell;
using namespace vell::test;

namespace
{
/** Puts a detector's gain away from rest, as a running band would leave it. */
template <typename Detector>
void disturb (Detector& d)
{
    for (int c = 0; c < static_cast<int> (sizeof (d.gainX1) / sizeof (double)); ++c)
    {
        d.gainX1[c] = d.gainY1[c] = 0.25;
        d.followY1[c] = 3.0;
    }
}

template <typename Detector>
bool atRest (const Detector& d)
{
    for (int c = 0; c < static_cast<int> (sizeof (d.gainX1) / sizeof (double)); ++c)
        if (d.gainX1[c] != 1.0 || d.gainY1[c] != 1.0 || d.followY1[c] != 0.0)
            return false;
    return true;
}
} // namespace

//==============================================================================
TEST (DynamicBandSet, StateFollowsActiveModeAndSplit)
{
    struct Case { bool active; int mode; bool split; int32_t state; };
    const Case cases[] = {
        { false, 0, true, bandInactive },  { false, 1, true, bandInactive }, // "On" on an inactive band
        { false, 2, false, bandInactive }, { true, 0, true, bandStatic },
        { true, 2, true, bandSticky },     { true, 2, false, bandSticky },
        { true, 1, true, bandDynamicSplit }, { true, 1, false, bandDynamicLinked },
        { true, 7, true, bandStatic },     { true, -1, false, bandStatic }, // unknown modes are static
    };
    for (const auto& c : cases)
    {
        DynamicBandSet<2> set;
        set.setBand (1, c.active, c.mode, c.split);
        EXPECT_EQ (set.state[1], c.state) << c.active << " " << c.mode << " " << c.split;
        EXPECT_EQ (set.anyDynamics(), c.state > bandSticky);
        for (int b : { 0, 2, 3, 4 })
            EXPECT_EQ (set.state[b], 0);
    }
}

TEST (DynamicBandSet, EnteringAStateResetsItsDetectorOnce)
{
    DynamicBandSet<2> set;
    disturb (set.ownDetector[0]);
    disturb (set.linkedDetector[0]);

    set.setBand (0, 1, 1, 1); // split on: the own detector starts from rest
    EXPECT_TRUE (atRest (set.ownDetector[0]));
    EXPECT_FALSE (atRest (set.linkedDetector[0]));

    disturb (set.ownDetector[0]);
    set.setBand (0, 1, 1, 1); // the same call again leaves the running state alone
    EXPECT_FALSE (atRest (set.ownDetector[0]));

    set.setBand (0, 1, 1, 0); // split off: the linked detector starts from rest
    EXPECT_TRUE (atRest (set.linkedDetector[0]));
    EXPECT_FALSE (atRest (set.ownDetector[0])); // kept for when split comes back

    set.setBand (0, 1, 1, 1); // back: no stale gain from the first use
    EXPECT_TRUE (atRest (set.ownDetector[0]));

    disturb (set.ownDetector[0]);
    set.setBand (0, 1, 0, 1); // to static: both keep their state
    EXPECT_FALSE (atRest (set.ownDetector[0]));
}

TEST (DynamicBandSet, WideNormaliserFollowsTheBandsTakenOut)
{
    EngineDriver d (44100.0, 2);
    setBell (d.engine, 1, 1000.0, 1.0, 6.0);
    auto& set = d.engine.stereoEngine.chain.dynamicBands;
    EXPECT_EQ (set.wideNormaliser, 1.0);

    // Sticky and dynamic bands remove their region from the wide band's
    // side-chain, which then carries less power.
    set.setBand (1, 1, 2, 1);
    const double sticky = set.wideNormaliser;
    EXPECT_GT (sticky, 1.0);
    set.setBand (1, 1, 1, 0);
    EXPECT_DOUBLE_EQ (set.wideNormaliser, sticky);

    // Static and inactive bands leave it whole.
    set.setBand (1, 1, 0, 1);
    EXPECT_EQ (set.wideNormaliser, 1.0);
    set.setBand (1, 1, 2, 1);
    EXPECT_DOUBLE_EQ (set.wideNormaliser, sticky);
    set.setBand (1, 0, 2, 1);
    EXPECT_EQ (set.wideNormaliser, 1.0);

    // The measure itself: the side-chain filter of a band against a flat one.
    EXPECT_GT (measureBandResponse (set, 1), 0.0);
    EXPECT_LT (measureBandResponse (set, 1), 1.0);
}

TEST (DynamicBandSet, WideBandTouchesOnlyItsOwnState)
{
    DynamicBandSet<1> set;
    set.setBand (2, 1, 2, 1);
    set.wideNormaliser = 0.75; // a value the band design left
    disturb (set.ownDetector[4]);
    for (int mode : { 1, 5, 0 })
    {
        set.setBand (4, 0, mode, 0); // the active argument is ignored
        EXPECT_EQ (set.state[4], mode != 0 ? 1 : 0);
        EXPECT_EQ (set.state[2], bandSticky);
        EXPECT_EQ (set.wideNormaliser, 0.75);
        EXPECT_FALSE (atRest (set.ownDetector[4]));
    }
}

TEST (DynamicBandSet, AMeasureOfNothingGivesANeutralNormaliser)
{
    EXPECT_EQ (normaliserOf (0.0), 1.0);
    EXPECT_EQ (normaliserOf (std::nan ("")), 1.0);
    EXPECT_EQ (normaliserOf (0.5), 2.0);
}

//==============================================================================
TEST (BandSetters, SwitchingABandOnClearsItsHistoryButModeChangesDoNot)
{
    EngineDriver d (44100.0, 2);
    d.engine.stereoEngine.chain.bandFilters.sectionsA[2].y1[0] = 0.5;
    d.engine.monoEngine.chain.bandFilters.sectionsA[2].y1 = 0.5;

    d.engine.setBandDynamics (2, true, 0, true);
    EXPECT_EQ (d.engine.stereoEngine.chain.bandFilters.sectionsA[2].y1[0], 0.0);
    EXPECT_EQ (d.engine.monoEngine.chain.bandFilters.sectionsA[2].y1, 0.0);
    EXPECT_EQ (d.engine.stereoEngine.chain.bandFilters.bandActive[2], 1);
    EXPECT_EQ (d.engine.monoEngine.chain.bandFilters.bandActive[2], 1);

    d.engine.stereoEngine.chain.bandFilters.sectionsA[2].y1[0] = 0.5;
    d.engine.setBandDynamics (2, true, 1, false);
    EXPECT_EQ (d.engine.stereoEngine.chain.bandFilters.sectionsA[2].y1[0], 0.5);
    EXPECT_EQ (d.engine.stereoEngine.chain.dynamicBands.state[2], bandDynamicLinked);
    EXPECT_EQ (d.engine.monoEngine.chain.dynamicBands.state[2], bandDynamicLinked);
    for (const auto& g : d.engine.monoEngine.grids)
        EXPECT_TRUE (g.curveChanged && g.thresholdCurveChanged);
}

TEST (BandSetters, TheLastDynamicsOffBringsEveryMeterToRest)
{
    EngineDriver d (44100.0, 2);
    d.engine.setBandDynamics (0, true, 1, true);
    d.engine.setBandDynamics (4, true, 1, true);
    auto& set = d.engine.stereoEngine.chain.dynamicBands;
    for (int b = 0; b < 5; ++b)
    {
        set.levelMeter[b].value = -12.0;
        set.gainMeter[b].value = -3.0;
    }

    d.engine.setBandDynamics (0, true, 0, true); // the wide band still runs
    EXPECT_EQ (set.levelMeter[0].value, -12.0);
    d.engine.setBandDynamics (4, true, 0, true); // now nothing is dynamic
    for (int b = 0; b < 5; ++b)
    {
        EXPECT_EQ (set.levelMeter[b].value, levelMeterFloorDb);
        EXPECT_EQ (set.levelMeter[b].meterY1, levelMeterFloorDb);
        EXPECT_EQ (set.gainMeter[b].value, 0.0);
        EXPECT_EQ (set.gainMeter[b].smoothY1[1], 1.0);
    }
}

TEST (BandSetters, TimesAndCurvesOfOwnAndLinkedDetectors)
{
    EngineDriver d (44100.0, 2);
    const double rate = d.engine.stereoEngine.chain.oversampledRate;
    ASSERT_EQ (rate, 176400.0);
    auto& set = d.engine.stereoEngine.chain.dynamicBands;

    d.engine.setBandTimes (1, false, 3.0, 10.0, 100.0);
    const double f = 1.151292546497023 / (2.0 * 3.141592653589793 * 0.010);
    EXPECT_NEAR (set.ownDetector[1].attackFreq, f / rate, 1e-15);
    EXPECT_NEAR (set.ownDetector[1].releaseFreq, f / 10.0 / rate, 1e-15);
    const double v = 1.0 / (3.141592653589793 * f / rate);
    EXPECT_NEAR (set.ownDetector[1].attackB0, 1.0 / (v + 1.0), 1e-15);
    EXPECT_NEAR (set.ownDetector[1].attackA1, -(1.0 - v) / (v + 1.0), 1e-12);
    EXPECT_EQ (set.ownDetector[1].programRelease, 1);
    EXPECT_NEAR (set.ownDetector[1].curve.invRatio, 1.0 / 3.0, 1e-12);
    // A band's own times leave its linked detector alone.
    EXPECT_EQ (set.linkedDetector[1].programRelease, 0);

    // The wide band's ratio and times reach every linked detector at once.
    d.engine.setBandTimes (4, true, 11.0, 0.001, 50.0);
    for (const auto* det : { &set.ownDetector[4], &set.linkedDetector[0], &set.linkedDetector[3] })
    {
        EXPECT_EQ (det->curve.infinite, 1); // at its maximum: "inf", whatever the number
        EXPECT_EQ (det->programRelease, 1);
        // Too short for the rate: the attack passes through.
        EXPECT_EQ (det->attackB0, 1.0);
        EXPECT_EQ (det->attackB1, 0.0);
        EXPECT_EQ (det->attackA1, 0.0);
    }
    EXPECT_NEAR (set.ownDetector[1].curve.invRatio, 1.0 / 3.0, 1e-12);
    EXPECT_NEAR (d.engine.monoEngine.chain.dynamicBands.linkedDetector[2].releaseFreq,
                 1.151292546497023 / (2.0 * 3.141592653589793 * 0.050) / rate, 1e-15);
}
