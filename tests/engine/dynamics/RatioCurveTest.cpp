/*
 * Checks RatioCurve, which init (infinite, ratio) builds from one row of RatioCurveTable and eval
 * (amplitude, factor) turns into a linear gain. The tests pin gains at worked levels, the points
 * where the range limits start, how ratios pick their row, and that re-running init on a kept
 * curve matches a curve built afresh by make. They also bound each row's polynomial against its
 * power law, pin some table entries, and sweep every row for monotonic, step-free and kink-free
 * gains. The helpers move between dB and amplitude and evaluate a row's polynomial directly.
 */
#include "engine/dynamics/RatioCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using vell::RatioCurve;
using vell::RatioCurveTable;

namespace
{
double dbToAmp (double db) { return std::pow (10.0, db / 20.0); }
double ampToDb (double a) { return 20.0 * std::log10 (a); }

RatioCurve makeCurve (bool infinite, double ratio)
{
    RatioCurve c;
    c.init (infinite, ratio);
    return c;
}

// The level is taken against a unit threshold (factor 1.0) and the linear gain is read back in dB;
// for example ratio 2 at +40 dB gives −12 dB.
double gainDb (const RatioCurve& c, double levelDb) { return ampToDb (c.eval (dbToAmp (levelDb), 1.0)); }

// Horner over columns 1 to 9 gives c1 + c2·x + … + c9·x⁸; column 0 holds the row's ratio and
// column 10 the upper end of the polynomial's span, so neither enters the sum.
double tablePoly (int row, double x)
{
    double p = 0.0;
    for (int i = 9; i >= 1; --i)
        p = p * x + RatioCurveTable[row][i];
    return p;
}

// The general form divides by n − 1, so n = 1 uses its limit: ln(3/(4 − n))/(n − 1) tends to 1/3
// there, giving e^(1/3). For ratio 2 (n = 0.5): (3/3.5)^(−2) ≈ 1.361.
double kneeEndFor (double n) { return n == 1.0 ? std::exp (1.0 / 3.0) : std::pow (3.0 / (4.0 - n), 1.0 / (n - 1.0)); }
} // namespace

// Tolerances are tight where a case lies on a flat part of the curve (ratio 2 held at −12 dB,
// ratio 0.5 at +12 dB, the limiter at −level above its knee) and looser where it lies inside the
// knee.
TEST (RatioCurve, WorkedExamplesMatchTheirLevels)
{
    struct Case { double ratio; bool infinite; double levelDb; double expectedDb; double tolerance; };
    const Case cases[] = {
        { 2.0, false, 0.0, -0.542, 0.0005 },
        { 2.0, false, 10.0, -5.013, 0.0005 },
        { 2.0, false, 20.0, -10.531, 0.0005 },
        { 2.0, false, -20.0, -0.001, 0.0005 },
        { 2.0, false, ampToDb (28.5277), -12.0, 1e-6 },
        { 2.0, false, 40.0, -12.0, 1e-12 },
        { 0.5, false, 0.0, 1.2, 0.05 },
        { 0.5, false, 6.0, 6.0, 0.05 },
        { 0.5, false, 23.0, 12.0, 1e-12 },
        { 0.5, false, 60.0, 12.0, 1e-12 },
        { 1.0, true, -60.0, 0.0, 0.0 },
        { 1.0, true, -3.02, 0.0, 0.0 },
        { 1.0, true, 0.0, -0.489, 0.0005 },
        { 1.0, true, 2.2256, -2.2256, 1e-3 },
        { 1.0, true, 10.0, -10.0, 1e-12 },
        { 1.0, true, 80.0, -80.0, 1e-12 },
    };
    for (const auto& c : cases)
    {
        const auto curve = makeCurve (c.infinite, c.ratio);
        EXPECT_NEAR (gainDb (curve, c.levelDb), c.expectedDb, c.tolerance)
            << "ratio " << c.ratio << (c.infinite ? " (inf)" : "") << " at " << c.levelDb << " dB";
    }
}

// rangeEnd is an amplitude relative to the threshold, not a level in dB, which is why the ratio
// 0.5 check converts it before comparing.
TEST (RatioCurve, RangeLimitsStartWhereTheyShould)
{
    // Ratio 2 reaches −12 dB at x = 28.5277 (+29.1 dB); ratio 0.5 +12 dB at about +22.9 dB.
    EXPECT_NEAR (makeCurve (false, 2.0).rangeEnd, 28.5277, 1e-4);
    EXPECT_NEAR (ampToDb (makeCurve (false, 0.5).rangeEnd), 22.9, 0.05);
    // The limiter's knee ends at 2 − a = +2.2256 dB.
    EXPECT_NEAR (makeCurve (true, 1.0).rangeEnd, 1.292054215615862, 1e-15);
}

// Ratio 1 puts both range markers at 1000 (+60 dB) with a zero coefficient; the sweep runs on to
// +80 dB, past them, so unity must hold on both sides.
TEST (RatioCurve, RatioOneIsUnityEverywhere)
{
    const auto curve = makeCurve (false, 1.0);
    for (double db = -120.0; db <= 80.0; db += 0.01)
        ASSERT_NEAR (gainDb (curve, db), 0.0, 1e-9) << db;
    EXPECT_EQ (curve.rangeStart, 1000.0);
    EXPECT_EQ (curve.rangeEnd, 1000.0);
    EXPECT_EQ (curve.rangeCoef, 0.0);
}

// The cases show the rounding: 0.69 lands on row 1 (ratio 0.6), so a ratio between steps goes to
// the step below; 11 and +∞ clamp to row 104; 0, negatives and −∞ go to row 0; NaN lands on row 5,
// ratio 1.0.
TEST (RatioCurve, RatiosAreQuantisedAndClamped)
{
    struct Case { double ratio; int row; };
    const Case cases[] = {
        { 0.45, 0 }, { 0.5, 0 }, { 0.0, 0 }, { -3.0, 0 }, { 0.69, 1 }, { 2.0, 15 }, { 2.3, 18 },
        { 10.9, 104 }, { 11.0, 104 }, { 25.0, 104 }, { std::numeric_limits<double>::infinity(), 104 },
        { -std::numeric_limits<double>::infinity(), 0 }, { std::numeric_limits<double>::quiet_NaN(), 5 },
    };
    for (const auto& c : cases)
    {
        const auto curve = makeCurve (false, c.ratio);
        EXPECT_EQ (curve.row, c.row) << c.ratio;
        // invRatio comes from the row, not from the ratio passed in: 2.3 gives row 18 and so 1/2.3
        // computed as 1/(1.8 + 0.5).
        EXPECT_EQ (curve.invRatio, 1.0 / (c.row / 10.0 + 0.5)) << c.ratio;
        EXPECT_EQ (curve.infinite, 0);
    }
    // Every one-decimal ratio lands on its own row.
    for (int r = 0; r < vell::ratioCurveTableRows; ++r)
        EXPECT_EQ (makeCurve (false, (r + 5) / 10.0).row, r);

    // With the infinite flag the ratio no longer shapes the gain: invRatio is 0.
    const auto inf = makeCurve (true, 11.0);
    EXPECT_EQ (inf.infinite, 1);
    EXPECT_EQ (inf.invRatio, 0.0);
    // A fresh curve is that of ratio 1.1.
    EXPECT_EQ (RatioCurve().row, 6);
}

// A curve set again keeps what it made for the same row: at every step of a
// walk through ratios (rows repeated, the limiter and back) it must give the
// gains of a curve made afresh, bit for bit.
TEST (RatioCurve, ACurveSetAgainGivesTheGainsOfOneMadeAfresh)
{
    struct Step { bool infinite; double ratio; };
    const Step walk[] = { { false, 1.1 }, { false, 1.15 }, { false, 4.0 }, { false, 4.05 }, { true, 4.0 },
                          { true, 2.0 }, { false, 0.5 }, { false, 0.52 }, { true, 11.0 }, { false, 1.1 },
                          { false, std::numeric_limits<double>::quiet_NaN() }, { false, 1.0 }, { false, 10.9 } };
    // One curve is kept across the whole walk, so each init starts from what the step before left;
    // the walk repeats rows (1.1 and 1.15, 4.0 and 4.05, 0.5 and 0.52, NaN then 1.0) and switches
    // to and from the limiter.
    RatioCurve kept;
    for (const auto& step : walk)
    {
        kept.init (step.infinite, step.ratio);
        SCOPED_TRACE (testing::Message() << "ratio " << step.ratio << (step.infinite ? " (inf)" : ""));
        EXPECT_EQ (kept.row, makeCurve (step.infinite, step.ratio).row);
        RatioCurve fresh;
        // make builds straight from a row index, with no ratio lookup.
        fresh.make (step.infinite, kept.row);
        EXPECT_EQ (kept.infinite, fresh.infinite);
        EXPECT_EQ (kept.invRatio, fresh.invRatio);
        for (double db = -100.0; db <= 30.0; db += 0.125)
        {
            const double a = kept.eval (dbToAmp (db), 1.0), b = fresh.eval (dbToAmp (db), 1.0);
            // memcmp compares bits, so results that == would accept, such as −0 against +0, still
            // fail here.
            ASSERT_EQ (std::memcmp (&a, &b, sizeof (double)), 0) << db << " dB";
        }
    }
}

// For each row, n = 1/ratio is the exponent, and the polynomial is swept over 2001 points from the
// knee end to column 10; its worst error against xⁿ must stay within 0.07 dB.
TEST (RatioCurveTable, EveryRowApproximatesItsPowerLawWithinBound)
{
    for (int r = 0; r < vell::ratioCurveTableRows; ++r)
    {
        const double* row = RatioCurveTable[r];
        EXPECT_NEAR (row[0], (r + 5) / 10.0, 1e-12) << r;
        const double n = 1.0 / row[0];
        const double b = kneeEndFor (n);
        const double xHi = row[10];
        // Rows 0 and 5 end elsewhere (6.999996508 and 6.217642269, pinned below), so only the
        // other rows' ends must fall between 5.72 and 5.75.
        if (r != 0 && r != 5)
        {
            EXPECT_GT (xHi, 5.72) << r;
            EXPECT_LT (xHi, 5.75) << r;
        }
        double worst = 0.0;
        for (int k = 0; k <= 2000; ++k)
        {
            const double x = b + (xHi - b) * k / 2000.0;
            worst = std::max (worst, std::abs (ampToDb (tablePoly (r, x) / std::pow (x, n))));
        }
        EXPECT_LE (worst, 0.07) << "row " << r;
    }
}

// Exact equality: any change to these stored entries fails here.
TEST (RatioCurveTable, FixedRowsAreKeptAsGiven)
{
    EXPECT_EQ (RatioCurveTable[0][3], 1.0);
    EXPECT_EQ (RatioCurveTable[0][10], 6.999996508);
    EXPECT_EQ (RatioCurveTable[5][10], 6.217642269);
    EXPECT_EQ (RatioCurveTable[15][1], 0.1311476143);
    EXPECT_EQ (RatioCurveTable[15][9], -0.0001399637904);
    EXPECT_EQ (RatioCurveTable[35][5], -1.133122625);
    EXPECT_EQ (RatioCurveTable[104][2], 1.220734585);
    EXPECT_EQ (RatioCurveTable[104][10], 5.733483313);
}

namespace
{
// Gain and output level must never move against the curve's direction, and
// the gain must have no step and no kink at any section boundary.
void expectWellFormed (const RatioCurve& curve, const std::string& what)
{
    // Only a finite curve with invRatio above 1 (ratio under 1, such as 0.5 rising toward +12 dB)
    // must rise; the others must fall.
    const bool rising = curve.infinite == 0 && curve.invRatio > 1.0;
    double previousGain = curve.eval (dbToAmp (-100.0), 1.0);
    double previousOut = previousGain * dbToAmp (-100.0);
    // 130000 steps of 0.001 dB take the sweep from −100 dB to +30 dB.
    for (int k = 1; k <= 130000; ++k)
    {
        const double x = dbToAmp (-100.0 + k * 0.001);
        const double g = curve.eval (x, 1.0);
        const double tol = 1e-13 * (1.0 + g);
        if (rising)
            ASSERT_GE (g, previousGain - tol) << what << " at " << ampToDb (x) << " dB";
        else
            ASSERT_LE (g, previousGain + tol) << what << " at " << ampToDb (x) << " dB";
        // The output level g·x must not fall in either direction, even where the gain does.
        ASSERT_GE (g * x, previousOut - 1e-13 * x) << what << " output at " << ampToDb (x) << " dB";
        previousGain = g;
        previousOut = g * x;
    }

    // The joints are the range markers and, for finite curves, the knee end and the row's
    // polynomial end.
    std::vector<double> joints { curve.rangeStart, curve.rangeEnd };
    if (curve.infinite == 0)
    {
        joints.push_back (curve.kneeEnd);
        joints.push_back (RatioCurveTable[curve.row][10]);
    }
    for (double p : joints)
    {
        // Joints above +30 dB (about 31.62) are skipped, such as ratio 1's markers at 1000.
        if (p <= 0.0 || p > dbToAmp (30.0))
            continue;
        const double h = 1e-6 * p;
        const double left = curve.eval (p - h, 1.0), at = curve.eval (p, 1.0), right = curve.eval (p + h, 1.0);
        // Each slope is a one-sided difference taken wholly on one side of the joint, so a kink
        // shows as the two disagreeing.
        const double slopeLeft = (curve.eval (p - h, 1.0) - curve.eval (p - 2 * h, 1.0)) / h;
        const double slopeRight = (curve.eval (p + 2 * h, 1.0) - curve.eval (p + h, 1.0)) / h;
        EXPECT_NEAR (left, at, 1e-5 * at) << what << " value at joint x=" << p;
        EXPECT_NEAR (right, at, 1e-5 * at) << what << " value at joint x=" << p;
        EXPECT_NEAR (slopeLeft, slopeRight, 1e-4 * (1.0 + std::abs (slopeLeft))) << what << " slope at joint x=" << p;
    }
}
} // namespace

// Besides the sweep, the knee must end before the range starts, and the range must not end before
// it starts.
TEST (RatioCurve, EveryRowIsMonotonicAndSmoothFromMinus100ToPlus30Db)
{
    for (int r = 0; r < vell::ratioCurveTableRows; ++r)
    {
        const auto curve = makeCurve (false, (r + 5) / 10.0);
        EXPECT_LT (curve.kneeEnd, curve.rangeStart) << r;
        EXPECT_LE (curve.rangeStart, curve.rangeEnd) << r;
        expectWellFormed (curve, "row " + std::to_string (r));
    }
    expectWellFormed (makeCurve (true, 11.0), "inf");
}

// The second argument of eval is the reciprocal of the threshold: a level scaled by the threshold,
// with 1/threshold passed, must give the gain of the unscaled level at 1.0.
TEST (RatioCurve, ThresholdScalesTheLevel)
{
    // The same relative level gives the same gain whatever the threshold.
    const auto curve = makeCurve (false, 4.0);
    const double threshold = dbToAmp (-30.0);
    for (double db : { -10.0, 0.0, 3.0, 12.0, 25.0 })
        EXPECT_DOUBLE_EQ (curve.eval (threshold * dbToAmp (db), 1.0 / threshold), curve.eval (dbToAmp (db), 1.0)) << db;
}
