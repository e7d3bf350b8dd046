/*
 * Tests the pass-filter design functions: how corners are clamped and exchanged, how they are
 * normalised to the rate each filter runs at, single sections checked against their bilinear
 * analog prototypes, how cascades choose sections and where they sit at the corner, when a
 * redesign clears filter history, and stability over a grid of corners, slopes, rates and
 * qualities. The helpers take frequencies in cycles per sample, so 0.5 is Nyquist.
 */
#include "processor/PassFilterDesign.h"

#include "DesignTestSupport.h"

#include <gtest/gtest.h>

using namespace DesignTest;

namespace
{
// The half-power level, magnitude √0.5, that every corner check compares against.
const double minusThreeDb = 20.0 * std::log10 (std::sqrt (0.5)); // -3.0103 dB

template <typename Section>
double cascadeMagnitude (const vell::BiquadVector<Section>& cascade, double f)
{
    // Starting at 1 makes an empty cascade read as unity; cascaded sections multiply their
    // magnitudes.
    double m = 1.0;
    for (int i = 0; i < cascade.size(); ++i)
        m *= magnitude (cascade[i], f);
    return m;
}

double firstOrderMagnitude (const vell::FirstOrderSection<1>& s, double f)
{
    // The unit delay evaluated on the unit circle, e^(-j2πf).
    const Complex z1 = std::polar (1.0, -2.0 * pi * f);
    // The feedback term is subtracted, so the pole lies at z = a1; the stability check further
    // down therefore asks only for |a1| < 1.
    return std::abs ((s.b0 + s.b1 * z1) / (1.0 - s.a1 * z1));
}

PassFilterRate rateAt (double sampleRate, int factor, bool eco = false)
{
    PassFilterRate r;
    r.sampleRate = sampleRate;
    r.oversamplingFactor = factor;
    // Under eco the high-pass rate ratio equals the oversampling factor, so the high-pass runs at
    // the host rate while the low-pass stays at the oversampled rate.
    r.highPassRateRatio = eco ? factor : 1.0;
    r.preparedForEco = eco;
    return r;
}
} // namespace

TEST (PassFilterCorners, AreClampedAndExchangedOnlyWhenBothFiltersRun)
{
    struct Case { bool hpOn; double hp; bool lpOn; double lp; double wantHp, wantLp; };
    // Clamping happens before the comparison. In the seventh row, 15000 Hz becomes 10000 Hz and 12
    // Hz becomes 20 Hz; the high-pass then lies above the low-pass, so the two are exchanged and
    // the result is 20 Hz and 10000 Hz.
    const Case cases[] = {
        { true, 12000, false, 30000, 10000, 30000 },  // high-pass at most 10 kHz
        { false, 50, true, 10, 50, 20 },              // low-pass at least 20 Hz
        { true, 5000, true, 2000, 2000, 5000 },       // crossed: exchanged
        { true, 5000, false, 2000, 5000, 2000 },      // low-pass off: kept
        { false, 5000, true, 2000, 5000, 2000 },      // high-pass off: kept
        { true, 40000, true, 15000, 10000, 15000 },   // clamped first, then compared
        { true, 15000, true, 12, 20, 10000 },
        { true, 1000, true, 1000, 1000, 1000 },
    };
    for (const auto& c : cases)
    {
        PassFilterSettings s;
        s.highPassActive = c.hpOn; s.highPassHz = c.hp;
        s.lowPassActive = c.lpOn; s.lowPassHz = c.lp;
        const auto corners = passFilterCorners (s);
        // The comparison is exact, and the streamed corners name the failing row.
        EXPECT_EQ (corners.highPassHz, c.wantHp) << c.hp << " " << c.lp;
        EXPECT_EQ (corners.lowPassHz, c.wantLp) << c.hp << " " << c.lp;
    }
}

TEST (PassFilterCorners, NormaliseAtTheRateEachFilterRunsAt)
{
    EXPECT_DOUBLE_EQ (highPassNormalisedFrequency (1000.0, rateAt (48000, 4)), 1000.0 / 192000.0);
    // Eco runs the high-pass at the host rate.
    EXPECT_DOUBLE_EQ (highPassNormalisedFrequency (1000.0, rateAt (48000, 2, true)), 1000.0 / 48000.0);
    // 10 kHz over 22050 Hz would be about 0.45. The expected 0.25 means the eco high-pass value is
    // capped at a quarter.
    EXPECT_DOUBLE_EQ (highPassNormalisedFrequency (10000.0, rateAt (22050, 2, true)), 0.25);
    // The low-pass has no such cap here: it is divided by 22050 × 2 and gives about 0.68.
    EXPECT_DOUBLE_EQ (lowPassNormalisedFrequency (30000.0, rateAt (22050, 2, true)), 30000.0 / 44100.0);
}

TEST (SingleSectionDesigns, MatchTheirBilinearPrototypes)
{
    for (double f : { 0.0005, 0.01, 0.1, 0.25, 0.4 })
    {
        SCOPED_TRACE (f);
        // K = cot(πf) prewarps the bilinear map so the analog corner s = j lands exactly on f.
        const double K = 1.0 / std::tan (pi * f);

        vell::FirstOrderSection<1> hp;
        designFirstOrderHighpass (hp, f);
        vell::Biquad lp;
        designFirstOrderLowpass (lp, f);
        for (double g : { 0.0001, 0.3 * f, f, 0.45 })
        {
            const Complex s = bilinearS (K, g);
            EXPECT_NEAR (firstOrderMagnitude (hp, g), std::abs (s / (s + 1.0)), 1e-9);
            // The low-pass is compared as a complex response, phase included; the high-pass is
            // compared by magnitude only.
            EXPECT_LT (std::abs (response (lp, g) - 1.0 / (s + 1.0)), 1e-9);
        }
        // At g = f the prototypes sit at |s| = 1, which is the -3 dB point.
        EXPECT_NEAR (toDb (firstOrderMagnitude (hp, f)), minusThreeDb, 1e-9);
        EXPECT_NEAR (toDb (magnitude (lp, f)), minusThreeDb, 1e-9);

        // The Bessel section: bilinear with K = cot (w / 2), w = 2πf / 1.361654.
        if (f < 0.68)
        {
            vell::Biquad bessel;
            designBesselLowpass2 (bessel, f);
            const double w = 2.0 * pi * f / 1.361654;
            const double Kb = 1.0 / std::tan (0.5 * w);
            for (double g : { 0.0001, 0.5 * f, f, 0.45 })
            {
                const Complex s = bilinearS (Kb, g);
                // The second-order Bessel prototype 3 / (s² + 3s + 3); at s = 0 it gives 3/3,
                // which is why DC is unity.
                EXPECT_LT (std::abs (response (bessel, g) - 3.0 / (s * s + 3.0 * s + 3.0)), 1e-9);
            }
            EXPECT_NEAR (magnitude (bessel, 0.0), 1.0, 1e-9);
        }
    }

    // Far below the rate the Bessel corner sits on the half-power point.
    vell::Biquad bessel;
    designBesselLowpass2 (bessel, 0.001);
    EXPECT_NEAR (toDb (magnitude (bessel, 0.001)), minusThreeDb, 0.001);
}

TEST (SingleSectionDesigns, PassTheSignalWhereTheyHaveNoCorner)
{
    // Identity means a pass-through section: b0 is exactly 1 and every other coefficient is
    // exactly 0.
    const auto isIdentity = [] (const vell::Biquad& s)
    { return s.b0 == 1.0 && s.b1 == 0.0 && s.b2 == 0.0 && s.a1 == 0.0 && s.a2 == 0.0; };

    vell::Biquad s;
    // A corner at or above Nyquist has nothing to cut, so the design passes the signal unchanged.
    designFirstOrderLowpass (s, 0.5);
    EXPECT_TRUE (isIdentity (s));
    designFirstOrderLowpass (s, 0.9);
    EXPECT_TRUE (isIdentity (s));
    // Between 0.67 and 0.681 lies the point above which the Bessel design becomes identity.
    designBesselLowpass2 (s, 0.681);
    EXPECT_TRUE (isIdentity (s));
    designBesselLowpass2 (s, 0.67);
    EXPECT_FALSE (isIdentity (s));
}

TEST (SingleSectionDesigns, EcoLowpassIsUnityAtDcAndHoldsItsCornerAtAQuarter)
{
    for (double f : { 1e-5, 0.001, 0.05, 0.2, 0.25 })
    {
        vell::Biquad s;
        designEcoLowpass (s, f);
        EXPECT_NEAR (magnitude (s, 0.0), 1.0, 1e-6) << f;
        // Nyquist must come out quieter than half the corner, so the section actually attenuates.
        EXPECT_LT (magnitude (s, 0.5), magnitude (s, 0.5 * f)) << f;
        EXPECT_TRUE (polesInside (s.a1, s.a2)) << f;
    }
    vell::Biquad quarter, above;
    designEcoLowpass (quarter, 0.25);
    designEcoLowpass (above, 0.7);
    // Equal coefficients at 0.25 and 0.7 show that the eco design clamps its corner at a quarter.
    EXPECT_EQ (quarter.b0, above.b0);
    EXPECT_EQ (quarter.a2, above.a2);
    EXPECT_NEAR (toDb (magnitude (quarter, 0.25)), minusThreeDb, 1e-9);
}

//==============================================================================
TEST (Cascades, AreInverseChebyshevThreeDecibelsDownAtTheCorner)
{
    for (int slope : { passSlope12, passSlope24, passSlope72 })
        for (double f : { 0.0001, 0.01, 0.1, 0.25 })
        {
            SCOPED_TRACE (testing::Message() << slope << " " << f);
            vell::HighPassFilter<vell::Biquad> hp;
            // A 1 Hz rate at factor 1 makes the corner argument already a normalised frequency.
            const auto rate = rateAt (1.0, 1);
            designHighPass (hp, true, slope, f, rate);
            ASSERT_EQ (hp.kind.load(), vell::passFilterCascade);
            // Each biquad gives 12 dB per octave, so the table's slope over 12 is the number of
            // sections.
            ASSERT_EQ (hp.sectionCount(), vell::slopeTable[slope] / 12);
            EXPECT_NEAR (toDb (cascadeMagnitude (hp.sections, f)), minusThreeDb, 1e-6);
            // The high-pass must be unity at Nyquist, just as the low-pass is at DC.
            EXPECT_NEAR (cascadeMagnitude (hp.sections, 0.5), 1.0, 1e-9);
            // Sixty decibels down, never more, well inside the stop band.
            EXPECT_LT (toDb (cascadeMagnitude (hp.sections, f * 0.02)), -59.99);

            if (slope == passSlope12)
                continue; // the 12 dB low-pass is the Bessel section
            vell::LowPassFilter<vell::Biquad> lp;
            designLowPass (lp, true, slope, f, rate);
            ASSERT_EQ (lp.kind.load(), vell::passFilterCascade);
            ASSERT_EQ (lp.sectionCount(), vell::slopeTable[slope] / 12);
            EXPECT_NEAR (toDb (cascadeMagnitude (lp.sections, f)), minusThreeDb, 1e-6);
            EXPECT_NEAR (cascadeMagnitude (lp.sections, 0.0), 1.0, 1e-9);
        }
}

TEST (Cascades, SlopesChooseSectionsAndEcoChoosesOneLowPassSection)
{
    vell::HighPassFilter<vell::StereoBiquad> hp;
    vell::LowPassFilter<vell::StereoBiquad> lp;
    const auto precise = rateAt (48000, 4);
    const auto eco = rateAt (48000, 2, true);

    designHighPass (hp, true, passSlope6, 100.0, precise);
    EXPECT_EQ (hp.kind.load(), vell::passFilterSingle);
    // Under eco, the 12 dB high-pass is a cascade of exactly one section rather than a single
    // section.
    designHighPass (hp, true, passSlope12, 100.0, eco);
    EXPECT_EQ (hp.kind.load(), vell::passFilterCascade);
    EXPECT_EQ (hp.sectionCount(), 1);

    designLowPass (lp, true, passSlope12, 5000.0, precise);
    EXPECT_EQ (lp.kind.load(), vell::passFilterSingle);
    vell::Biquad bessel;
    // 48000 × 4 = 192000. The precise 12 dB low-pass is that single Bessel section.
    designBesselLowpass2 (bessel, 5000.0 / 192000.0);
    EXPECT_EQ (lp.single.b0, bessel.b0);

    vell::Biquad ecoSection;
    // 48000 × 2 = 96000: the eco low-pass runs at the oversampled rate. Every slope then yields
    // this one section.
    designEcoLowpass (ecoSection, 5000.0 / 96000.0);
    for (int slope : { passSlope6, passSlope12, passSlope24, passSlope72 })
    {
        designLowPass (lp, true, slope, 5000.0, eco);
        EXPECT_EQ (lp.kind.load(), vell::passFilterSingle);
        EXPECT_EQ (lp.single.b0, ecoSection.b0);
        EXPECT_EQ (lp.single.a1, ecoSection.a1);
    }
}

TEST (Cascades, OnlyAChangeOfKindClearsState)
{
    const auto rate = rateAt (44100, 4);
    vell::HighPassFilter<vell::StereoBiquad> hp;
    designHighPass (hp, true, passSlope24, 100.0, rate);
    // History values are planted so that any clearing shows up as zeros.
    hp.sections[0].y1[0] = 0.5;
    hp.sections[1].x2[1] = -0.25;

    // A new corner and more sections: the running sections keep their state.
    designHighPass (hp, true, passSlope72, 120.0, rate);
    ASSERT_EQ (hp.sectionCount(), 6);
    EXPECT_EQ (hp.sections[0].y1[0], 0.5);
    EXPECT_EQ (hp.sections[1].x2[1], -0.25);
    // Sections added by the steeper slope start from zero history.
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ (hp.sections[i].y1[0], 0.0);

    // Through the first-order kind and back: cleared.
    designHighPass (hp, true, passSlope6, 120.0, rate);
    hp.single.y1[1] = 0.75;
    // Same kind with a new corner: the single section keeps its history.
    designHighPass (hp, true, passSlope6, 200.0, rate);
    EXPECT_EQ (hp.single.y1[1], 0.75);
    // Moving from single to cascade is a change of kind, so the history is cleared.
    designHighPass (hp, true, passSlope24, 120.0, rate);
    EXPECT_EQ (hp.sections[0].y1[0], 0.0);
    EXPECT_EQ (hp.sections[1].x2[1], 0.0);

    // Off keeps everything; on again after off clears.
    vell::LowPassFilter<vell::StereoBiquad> lp;
    designLowPass (lp, true, passSlope12, 5000.0, rate);
    lp.single.x1[0] = 0.125;
    const double b0 = lp.single.b0;
    // Switching the filter off changes neither history nor coefficients, even though the corner
    // moved to 9 kHz.
    designLowPass (lp, false, passSlope12, 9000.0, rate);
    EXPECT_EQ (lp.kind.load(), vell::passFilterOff);
    EXPECT_EQ (lp.single.x1[0], 0.125);
    EXPECT_EQ (lp.single.b0, b0);
    // Turning it on again after off counts as a change of kind and clears the history.
    designLowPass (lp, true, passSlope12, 5000.0, rate);
    EXPECT_EQ (lp.single.x1[0], 0.0);
}

TEST (Cascades, LowPassCornerAtOrAboveNyquistPassesTheSignal)
{
    // 40 kHz at a 16 kHz host rate in "Precise" (factor 4): above the
    // Nyquist frequency of the oversampled rate.
    const auto rate = rateAt (16000, 4);
    for (int slope : { passSlope24, passSlope72 })
    {
        vell::LowPassFilter<vell::Biquad> lp;
        designLowPass (lp, true, slope, 40000.0, rate);
        // The kind stays a cascade, yet every section must pass the signal at unity.
        ASSERT_EQ (lp.kind.load(), vell::passFilterCascade);
        for (double f : { 0.0, 0.1, 0.3, 0.49 })
            EXPECT_NEAR (cascadeMagnitude (lp.sections, f), 1.0, 1e-12) << f;
    }
}

//==============================================================================
TEST (PassFilterStability, EveryCornerSlopeRateAndQuality)
{
    const double rates[] = { 8000, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 384000 };

    for (int quality : { qualityEco, qualityLegacy, qualityPrecise })
        for (double sampleRate : rates)
        {
            vell::StereoEngine variant;
            variant.settings.quality = quality;
            // Quality is set before prepare, so the engine prepares for that quality.
            variant.prepare (sampleRate);

            for (int slope : { passSlope6, passSlope12, passSlope24, passSlope72 })
                for (int i = 0; i <= 48; ++i)
                {
                    // At i = 0 this gives 10 Hz and at i = 48 it gives 10 × 4000 = 40 kHz. The 49
                    // corners are spaced evenly on a log scale.
                    const double hz = 10.0 * std::pow (4000.0, i / 48.0); // 10 Hz .. 40 kHz
                    PassFilterSettings s;
                    s.highPassActive = s.lowPassActive = true;
                    s.highPassSlope = s.lowPassSlope = slope;
                    s.highPassHz = s.lowPassHz = hz;
                    applyPassFilterDesign (variant, s);

                    SCOPED_TRACE (testing::Message() << "quality " << quality << " rate " << sampleRate
                                                     << " slope " << slope << " corner " << hz);
                    const auto& hp = variant.chain.highPass;
                    if (hp.kind.load() == vell::passFilterSingle)
                    {
                        // The single high-pass is first order; its pole is a1, so finite
                        // coefficients and |a1| < 1 are enough for stability.
                        ASSERT_TRUE (std::isfinite (hp.single.b0) && std::abs (hp.single.a1) < 1.0);
                    }
                    else
                    {
                        for (int k = 0; k < hp.sectionCount(); ++k)
                            ASSERT_TRUE (finiteSection (hp.sections[k]) && polesInside (hp.sections[k].a1, hp.sections[k].a2));
                    }

                    const auto& lp = variant.chain.lowPass;
                    if (lp.kind.load() == vell::passFilterSingle)
                    {
                        ASSERT_TRUE (finiteSection (lp.single) && polesInside (lp.single.a1, lp.single.a2));
                        // Whatever its kind, the low-pass must hold unity gain at DC; the
                        // high-pass has no matching check.
                        ASSERT_NEAR (magnitude (lp.single, 0.0), 1.0, 1e-6);
                    }
                    else
                    {
                        for (int k = 0; k < lp.sectionCount(); ++k)
                            ASSERT_TRUE (finiteSection (lp.sections[k]) && polesInside (lp.sections[k].a1, lp.sections[k].a2));
                        ASSERT_NEAR (cascadeMagnitude (lp.sections, 0.0), 1.0, 1e-6);
                    }
                }
        }
}
