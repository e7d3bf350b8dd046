/*
 * Checks the band design in three layers, all through the magnitude and complex response helpers
 * of the test support. The first layer tests the plain design functions. It compares the shelf
 * parts against their analog prototypes, checks the shelves' and matched bell's values at DC,
 * corner and Nyquist, checks how shelf sections reuse the two parts, and checks the clamps on
 * ratio and normalised frequency. A fixture then drives applyBandDesign on a stereo and a mono
 * engine prepared at 44.1 kHz, and a final sweep checks that every design stays stable.
 */
#include "processor/BandDesign.h"

#include "engine/filters/FilterDesign.h"

#include "DesignTestSupport.h"

#include <gtest/gtest.h>

using namespace DesignTest;

namespace
{
/** The band's response at gain g around a unit difference section. */
Complex bandResponse (const vell::Biquad& d, double g, double f)
{
    // A difference section D scaled by g - 1 and added to unity: where D is 1 the band gives g,
    // and where D is 0 it gives 1. So a low shelf, whose part passes DC fully, gives exactly the
    // ratio at DC.
    return 1.0 + (g - 1.0) * response (d, f);
}

// k is the scale handed to bilinearS; q and d are the prototype's coefficients, as written out in
// the expected responses below.
struct ShelfCase { double k, q, d; };
const ShelfCase shelfCases[] = {
    { 10.0, 0.7071, 0.3 }, { 1.0, 0.3, 0.45 }, { 0.2, 1.6, 0.1 }, { 50.0, 0.5, 0.49 },
};
} // namespace

TEST (BandDesign, ShelfPartsAreTheBilinearTransformsOfTheirPrototypes)
{
    for (const auto& c : shelfCases)
    {
        vell::Biquad low, high;
        designLowShelfPart (low, c.k, c.q, c.d);
        designHighShelfPart (high, c.k, c.q, c.d);

        // All below 0.5, where the bilinear map to s is finite.
        for (double f : { 0.001, 0.01, 0.1, 0.2, 0.3, 0.45 })
        {
            const Complex s = bilinearS (c.k, f);
            const Complex den = c.q * s * s + s + c.q;
            const Complex lowExpected = (c.d * s + c.q) / den;
            const Complex highExpected = (c.q * s * s + c.d * s) / den;
            EXPECT_LT (std::abs (response (low, f) - lowExpected), 1e-9) << c.k << " " << f;
            EXPECT_LT (std::abs (response (high, f) - highExpected), 1e-9) << c.k << " " << f;
        }
        // The low part passes DC whole and stops Nyquist; the high part does the reverse. These
        // are the ends that fix each shelf's gain and unity in bandResponse.
        EXPECT_NEAR (magnitude (low, 0.0), 1.0, 1e-12);
        EXPECT_NEAR (magnitude (low, 0.5), 0.0, 1e-12);
        EXPECT_NEAR (magnitude (high, 0.0), 0.0, 1e-12);
        EXPECT_NEAR (magnitude (high, 0.5), 1.0, 1e-12);
    }
}

TEST (BandDesign, ShelvesReachTheirGainAndHalfTheirGainInDecibelsAtTheCorner)
{
    for (double ratio : { 1.01, 2.0, 7.943282347242815 })
        for (double q : { 0.3, 0.7071067811865476, 1.6 })
            for (double fn : { 0.002, 0.05, 0.2, 0.25 })
            {
                SCOPED_TRACE (testing::Message() << ratio << " " << q << " " << fn);
                const auto lowShelf = designBandSections (bandTypeLowShelf, fn, q, ratio);
                const auto highShelf = designBandSections (bandTypeHighShelf, fn, q, ratio);

                EXPECT_NEAR (std::abs (bandResponse (lowShelf.staticSection, ratio, 0.0)), ratio, 1e-9);
                EXPECT_NEAR (std::abs (bandResponse (lowShelf.staticSection, ratio, 0.5)), 1.0, 1e-9);
                // Half the gain in decibels is the square root of the ratio: at ratio 2 the corner
                // gives about 1.414, roughly 3 dB of 6 dB.
                EXPECT_NEAR (std::abs (bandResponse (lowShelf.staticSection, ratio, fn)), std::sqrt (ratio), 1e-9);

                EXPECT_NEAR (std::abs (bandResponse (highShelf.staticSection, ratio, 0.0)), 1.0, 1e-9);
                EXPECT_NEAR (std::abs (bandResponse (highShelf.staticSection, ratio, 0.5)), ratio, 1e-9);
                EXPECT_NEAR (std::abs (bandResponse (highShelf.staticSection, ratio, fn)), std::sqrt (ratio), 1e-9);
            }
}

TEST (BandDesign, ShelfSectionsPairTheTwoPartsAtReciprocalScales)
{
    const double fn = 0.03, q = 0.6, ratio = 3.0;
    // K is the cotangent of pi times fn, the scale a corner at fn maps to.
    const double K = 1.0 / std::tan (pi * fn);
    // With ratio 3, d = (1.732 - 1) / 2 ≈ 0.366.
    const double d = (std::sqrt (ratio) - 1.0) / (ratio - 1.0);
    vell::Biquad lowPart, highPart;
    // The two scales sit a quarter power of the ratio above and below K, so their product is K
    // squared.
    designLowShelfPart (lowPart, K * std::pow (ratio, 0.25), q, d);
    designHighShelfPart (highPart, K * std::pow (ratio, -0.25), q, d);

    const auto expectSame = [] (const vell::Biquad& a, const vell::Biquad& b)
    {
        EXPECT_DOUBLE_EQ (a.b0, b.b0); EXPECT_DOUBLE_EQ (a.b1, b.b1); EXPECT_DOUBLE_EQ (a.b2, b.b2);
        EXPECT_DOUBLE_EQ (a.a1, b.a1); EXPECT_DOUBLE_EQ (a.a2, b.a2);
    };

    // A low shelf uses the low part for its static and first dynamic sections and the high part
    // for the second; a high shelf mirrors this.
    const auto low = designBandSections (bandTypeLowShelf, fn, q, ratio);
    expectSame (low.staticSection, lowPart);
    expectSame (low.dynamicSection1, lowPart);
    expectSame (low.dynamicSection2, highPart);

    const auto high = designBandSections (bandTypeHighShelf, fn, q, ratio);
    expectSame (high.staticSection, highPart);
    expectSame (high.dynamicSection1, highPart);
    expectSame (high.dynamicSection2, lowPart);
}

TEST (BandDesign, MatchedBellHitsCentreDcAndTheAnalogBellAtNyquist)
{
    for (double ratio : { 1.01, 1.995262314968879, 7.943282347242815 })
        for (double q : { 0.1, 0.7, 6.0 })
            for (double fn : { 0.001, 0.02, 0.1, 0.25 })
            {
                SCOPED_TRACE (testing::Message() << ratio << " " << q << " " << fn);
                const auto bell = designBandSections (bandTypeBell, fn, q, ratio);
                const auto& d = bell.staticSection;

                // The tolerance grows with the ratio, since the response at the centre is the
                // ratio itself.
                EXPECT_NEAR (std::abs (bandResponse (d, ratio, fn)), ratio, 1e-9 * ratio);
                EXPECT_NEAR (std::abs (bandResponse (d, ratio, 0.0)), 1.0, 1e-9);

                // The prototype's magnitude at ω = π, the centre unwarped.
                const double w = 2.0 * pi * fn;
                // Evaluating at s = j·pi keeps the centre w = 2·pi·fn unwarped.
                const Complex s (0.0, pi);
                const double r = std::sqrt (ratio);
                // r goes into the numerator's damping term and 1/r into the denominator's, so at s
                // = jw the ratio of the two terms is r squared, which is the full ratio.
                const Complex analog = (s * s + s * r * w / q + w * w) / (s * s + s * w / (r * q) + w * w);
                EXPECT_NEAR (std::abs (bandResponse (d, ratio, 0.5)), std::abs (analog), 1e-7 * ratio);

                // The second dynamic section is the complement 1 - D.
                for (double f : { 0.0, 0.5 * fn, fn, 0.4 })
                    EXPECT_LT (std::abs (response (bell.dynamicSection2, f) - (1.0 - response (d, f))), 1e-8);
            }
}

TEST (BandDesign, MagnitudeRatioIsAtLeastJustAboveUnity)
{
    // Ratios below 1 are folded to their reciprocal (0.5 gives 2), and anything at or below 1.01
    // is raised to 1.01. Zero and NaN also give 1.01.
    EXPECT_DOUBLE_EQ (bandMagnitudeRatio (1.0), 1.01);
    EXPECT_DOUBLE_EQ (bandMagnitudeRatio (2.0), 2.0);
    EXPECT_DOUBLE_EQ (bandMagnitudeRatio (0.5), 2.0);
    EXPECT_DOUBLE_EQ (bandMagnitudeRatio (0.0), 1.01);
    EXPECT_DOUBLE_EQ (bandMagnitudeRatio (std::nan ("")), 1.01);
}

TEST (BandDesign, NormalisedFrequencyStopsAtAQuarterOfTheOversampledRate)
{
    // The frequency is divided by the rate times the factor and capped at 0.25. 40000 / 44100 ≈
    // 0.907 and 30000 / 88200 ≈ 0.34 are both capped.
    EXPECT_DOUBLE_EQ (bandNormalisedFrequency (1000.0, 48000.0, 4), 1000.0 / 192000.0);
    EXPECT_DOUBLE_EQ (bandNormalisedFrequency (40000.0, 44100.0, 1), 0.25);
    EXPECT_DOUBLE_EQ (bandNormalisedFrequency (30000.0, 44100.0, 2), 0.25);
}

//==============================================================================
namespace
{
// Each test gets fresh engines and zeroed records, so band indices from one test never leak into
// another.
struct VariantFixture : ::testing::Test
{
    vell::StereoEngine stereo;
    vell::MonoEngine mono;
    BandRecord stereoRecord, monoRecord;

    void SetUp() override
    {
        // At this quality the bands are designed at four times the rate, as the expected fn in the
        // next test assumes.
        stereo.settings.quality = mono.settings.quality = qualityPrecise;
        stereo.prepare (44100.0);
        mono.prepare (44100.0);
    }

    // Converts decibels to linear: 6 dB gives 10^0.3 ≈ 1.995, and -20 dB gives 0.1.
    static BandSettings band (double hz, double q, int type, double gainDb, double thresholdDb = 0.0)
    {
        return { hz, q, type, std::pow (10.0, gainDb / 20.0), std::pow (10.0, thresholdDb / 20.0) };
    }
};
} // namespace

TEST_F (VariantFixture, DesignWritesTheLiveSectionGainAndThreshold)
{
    applyBandDesign (stereo, stereoRecord, 1, band (1000.0, 2.0, bandTypeBell, 6.0, -20.0));

    const double fn = 1000.0 / (44100.0 * 4);
    vell::Biquad expected;
    vell::designMatchedBell (expected, fn, 2.0, std::pow (10.0, 0.3));
    const auto& live = stereo.chain.bandFilters.sectionsA[1];
    EXPECT_DOUBLE_EQ (live.b0, expected.b0);
    EXPECT_DOUBLE_EQ (live.a1, expected.a1);
    // The threshold filter of the band gets the same section as the band filter.
    EXPECT_DOUBLE_EQ (stereo.chain.thresholdFilters.sectionsA[1].a2, expected.a2);
    EXPECT_DOUBLE_EQ (stereo.chain.gainTarget[1], std::pow (10.0, 0.3));
    EXPECT_NEAR (stereoRecord.threshold, 0.1, 1e-15);
    EXPECT_NEAR (stereoRecord.inverseThreshold, 10.0, 1e-12);
    EXPECT_EQ (stereoRecord.type, bandTypeBell);
    // Both grids are flagged, so each channel's curve is redrawn.
    EXPECT_TRUE (stereo.grids[0].curveChanged && stereo.grids[1].curveChanged && stereo.grids[0].thresholdCurveChanged);

    // The other bands are untouched.
    EXPECT_DOUBLE_EQ (stereo.chain.bandFilters.sectionsA[0].b0, 1.0);
    EXPECT_DOUBLE_EQ (stereo.chain.gainTarget[0], 1.0);
}

TEST_F (VariantFixture, BoostAndCutShareTheirSectionsAndDifferOnlyInGain)
{
    BandRecord cut;
    applyBandDesign (stereo, stereoRecord, 0, band (300.0, 1.0, bandTypeLowShelf, 6.0));
    // The boost goes to the stereo engine and the cut to the mono one. Both share a Precise
    // design, so only the gain can differ: 10^0.3 times 10^-0.3 is 1.
    applyBandDesign (mono, cut, 0, band (300.0, 1.0, bandTypeLowShelf, -6.0));

    EXPECT_DOUBLE_EQ (stereoRecord.sections.staticSection.b0, cut.sections.staticSection.b0);
    EXPECT_DOUBLE_EQ (stereoRecord.sections.staticSection.a2, cut.sections.staticSection.a2);
    EXPECT_DOUBLE_EQ (stereoRecord.sections.dynamicSection2.b1, cut.sections.dynamicSection2.b1);
    EXPECT_NEAR (stereoRecord.gain * cut.gain, 1.0, 1e-15);
}

TEST_F (VariantFixture, OnlyATypeChangeClearsTheRunningState)
{
    applyBandDesign (stereo, stereoRecord, 2, band (2000.0, 1.0, bandTypeBell, 3.0));
    auto& live = stereo.chain.bandFilters.sectionsA[2];
    // Writes nonzero running state so the test can see whether a redesign clears it.
    const auto setState = [&live] { live.x1[0] = 0.25; live.y2[1] = -0.5; };

    setState();
    // Frequency, Q, gain and threshold all change but the type stays a bell, so the state
    // survives.
    applyBandDesign (stereo, stereoRecord, 2, band (2500.0, 0.5, bandTypeBell, -4.0, -10.0));
    EXPECT_EQ (live.x1[0], 0.25);
    EXPECT_EQ (live.y2[1], -0.5);

    applyBandDesign (stereo, stereoRecord, 2, band (2500.0, 0.5, bandTypeHighShelf, -4.0, -10.0));
    EXPECT_EQ (live.x1[0], 0.0);
    EXPECT_EQ (live.y2[1], 0.0);

    setState();
    // A threshold-only change on the same type keeps the state again.
    applyBandDesign (stereo, stereoRecord, 2, band (2500.0, 0.5, bandTypeHighShelf, -4.0, -12.0));
    EXPECT_EQ (live.x1[0], 0.25);
}

TEST_F (VariantFixture, EachVariantDesignsAtItsOwnOversampledRate)
{
    // The mono engine moves to twice the rate while the stereo engine keeps its fourfold rate.
    // Each static section must hit the gain at its own fn.
    mono.settings.oversamplingFactor = 2;
    applyBandDesign (stereo, stereoRecord, 3, band (5000.0, 1.0, bandTypeBell, 6.0));
    applyBandDesign (mono, monoRecord, 3, band (5000.0, 1.0, bandTypeBell, 6.0));

    const double g = std::pow (10.0, 0.3);
    EXPECT_NEAR (std::abs (bandResponse (stereoRecord.sections.staticSection, g, 5000.0 / (4 * 44100.0))), g, 1e-9);
    EXPECT_NEAR (std::abs (bandResponse (monoRecord.sections.staticSection, g, 5000.0 / (2 * 44100.0))), g, 1e-9);
}

TEST (BandDesign, EverySettingIsStable)
{
    // Corners beyond a quarter of the rate are designed at a quarter; sweep
    // the whole normalised range the design can see.
    for (int type : { bandTypeLowShelf, bandTypeBell, bandTypeHighShelf })
        for (double q : { 0.1, 0.3, 1.0, 1.6, 6.0 })
            for (double ratio : { 1.01, 1.5, 7.943282347242815 })
                for (int i = 0; i <= 60; ++i)
                {
                    // A geometric sweep from 10 / 768000 at i = 0 up to 0.25 at i = 60, which is
                    // the cap bandNormalisedFrequency applies.
                    const double fn = 10.0 / 768000.0 * std::pow (0.25 / (10.0 / 768000.0), i / 60.0);
                    const auto s = designBandSections (type, fn, q, ratio);
                    for (const auto* section : { &s.staticSection, &s.dynamicSection1, &s.dynamicSection2 })
                    {
                        ASSERT_TRUE (finiteSection (*section)) << type << " " << q << " " << ratio << " " << fn;
                        // Finite coefficients are not enough: a1 and a2 must also put both poles
                        // strictly inside the unit circle.
                        ASSERT_TRUE (polesInside (section->a1, section->a2)) << type << " " << q << " " << ratio << " " << fn;
                    }
                }
}
