#include "engine/dynamics/BandDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793;
constexpr double rate = 176400.0; // 44.1 kHz, four times oversampled

double dbToAmp (double db) { return std::pow (10.0, db / 20.0); }
double ampToDb (double a) { return 20.0 * std::log10 (a); }
int samplesOf (double ms) { return static_cast<int> (std::lround (ms * rate / 1000.0)); }

// The pole of the unwarped bilinear one-pole for a time constant in ms.
double expectedPole (double ms)
{
    const double g = pi * 1.151292546497023 / (2.0 * pi * ms / 1000.0) / rate;
    return (1.0 - g) / (1.0 + g);
}

template <int Channels>
struct Run
{
    std::vector<double> level[Channels];
    std::vector<double> gain[Channels];
    std::vector<double> gainFreq;
};

// Feeds `length` samples of amplitude(i, channel) through the detector in
// chunks of 32 and records everything it puts out.
template <int Channels>
Run<Channels> run (vell::BandDetector<Channels>& detector, int length,
                   const std::function<double (int, int)>& amplitude, double inverseThreshold = 1.0)
{
    Run<Channels> out;
    vell::AudioChunk<Channels> in, level, gain;
    for (int start = 0; start < length; start += vell::maxChunkFrames)
    {
        in.count = std::min (vell::maxChunkFrames, length - start);
        for (int i = 0; i < in.count; ++i)
            for (int c = 0; c < Channels; ++c)
                in.samples[i * Channels + c] = amplitude (start + i, c);
        detector.process (in, level, gain, inverseThreshold);
        for (int i = 0; i < in.count; ++i)
        {
            for (int c = 0; c < Channels; ++c)
            {
                out.level[c].push_back (level.samples[i * Channels + c]);
                out.gain[c].push_back (gain.samples[i * Channels + c]);
            }
        }
        out.gainFreq.push_back (detector.gainFreq);
    }
    return out;
}

template <int Channels>
vell::BandDetector<Channels> makeDetector (double ratio, bool infinite, double attackMs, double releaseMs)
{
    vell::BandDetector<Channels> d;
    d.prepare (rate);
    d.setTimes (attackMs, releaseMs, rate);
    vell::setBandCurves (d, infinite, ratio);
    d.reset();
    return d;
}

// The per-sample pole with which y approaches `target` over [from, to).
double measuredPole (const std::vector<double>& y, double target, int from, int to)
{
    return std::pow ((y[static_cast<size_t> (to)] - target) / (y[static_cast<size_t> (from)] - target), 1.0 / (to - from));
}

// First sample at or after `from` where y has covered all but 10^(-1/2) of
// its way from y[from] to target: the time constant the one-pole frequency
// f = 1.1513 / (2π·t) stands for.
double crossingMs (const std::vector<double>& y, double target, int from)
{
    const double start = y[static_cast<size_t> (from)];
    const double mark = target + (start - target) * std::pow (10.0, -0.5);
    for (size_t i = static_cast<size_t> (from); i < y.size(); ++i)
        if ((start > target) ? y[i] <= mark : y[i] >= mark)
            return (static_cast<double> (i) - from) * 1000.0 / rate;
    return -1.0;
}
} // namespace

TEST (BandDetector, SilenceAfterResetKeepsUnityGain)
{
    auto d = makeDetector<2> (4.0, false, 1.0, 50.0);
    const auto out = run (d, 2000, [] (int, int) { return 0.0; });
    for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i < out.gain[c].size(); ++i)
        {
            ASSERT_EQ (out.level[c][i], 0.0);
            ASSERT_NEAR (out.gain[c][i], 1.0, 1e-12); // the one-pole's coefficients sum to 1 within rounding
        }
}

TEST (BandDetector, FirstPowerAfterSilenceIsTakenAtOnce)
{
    auto d = makeDetector<1> (2.0, false, 10.0, 100.0);
    const double b0 = d.powerSmoother.b0;
    const auto out = run (d, 64, [] (int i, int) { return i < 8 ? 0.0 : 1.0; });
    EXPECT_EQ (out.level[0][7], 0.0);
    // The follower passes the smoothed power of the first non-zero sample unchanged.
    EXPECT_DOUBLE_EQ (out.level[0][8] * out.level[0][8], b0);
    // ...and keeps up with the Bessel rise: within 0.3 ms the level is there.
    EXPECT_NEAR (out.level[0][8 + samplesOf (0.3)], 1.0, 0.01);
}

TEST (BandDetector, BesselSmootherHasUnityDcAndItsCornerAtMinus3Db)
{
    vell::PowerSmoother<1> s;
    const double f = 7440.476190476191 / rate;
    s.designBessel (f);
    auto response = [&s] (double fr) {
        const std::complex<double> z = std::polar (1.0, -2.0 * pi * fr);
        const auto num = s.b0 + z * (s.b1 + z * (s.b2 + z * s.b3));
        const auto den = 1.0 - z * (s.a1 + z * (s.a2 + z * s.a3));
        return std::abs (num / den);
    };
    EXPECT_NEAR (response (0.0), 1.0, 1e-12);
    EXPECT_NEAR (ampToDb (response (f)), -3.0103, 0.01);
    s.designBessel (0.5);
    EXPECT_EQ (s.b0, 1.0);
    EXPECT_EQ (s.a1, 0.0);
}

// The gain moves in the attack direction with the attack frequency and back
// with the release frequency, f = 1.1513 / (2π·t), in both curve directions.
TEST (BandDetector, StepResponsesFollowAttackAndReleaseTimes)
{
    struct Case { double ratio; bool infinite; double lowDb; double highDb; double attackMs; double releaseMs; };
    const Case cases[] = {
        { 2.0, false, 0.0, 20.0, 20.0, 200.0 },  // compression
        { 0.5, false, 0.0, 6.0, 5.0, 80.0 },     // upward expansion: a rising level raises the gain
        { 1.0, true, -10.0, 10.0, 2.0, 50.0 },   // limiter
    };
    for (const auto& c : cases)
    {
        auto d = makeDetector<1> (c.ratio, c.infinite, c.attackMs, c.releaseMs);
        // The last 2.5 % of a move in the attack direction go at the release
        // frequency, so settling takes several release times.
        const int stepUp = samplesOf (10.0 * c.releaseMs);
        const int stepDown = stepUp + samplesOf (10.0 * c.releaseMs);
        const int end = stepDown + samplesOf (10.0 * c.releaseMs);
        const double lo = dbToAmp (c.lowDb), hi = dbToAmp (c.highDb);
        const auto out = run (d, end, [&] (int i, int) { return (i >= stepUp && i < stepDown) ? hi : lo; });
        const auto& g = out.gain[0];
        const double gLow = d.curve.eval (lo, 1.0), gHigh = d.curve.eval (hi, 1.0);
        SCOPED_TRACE (testing::Message() << "ratio " << c.ratio << (c.infinite ? " inf" : ""));

        EXPECT_NEAR (g[static_cast<size_t> (stepUp - 1)], gLow, 1e-4 * gLow);
        EXPECT_NEAR (g[static_cast<size_t> (stepDown - 1)], gHigh, 1e-4 * gHigh);
        EXPECT_NEAR (g[static_cast<size_t> (end - 1)], gLow, 1e-4 * gLow);

        // Far from the target the attack one-pole acts alone (the level has
        // settled after a few ms of the 1 ms follower).
        const int a0 = stepUp + samplesOf (0.2 * c.attackMs + 2.0), a1 = stepUp + samplesOf (0.8 * c.attackMs + 2.0);
        EXPECT_NEAR (measuredPole (g, gHigh, a0, a1), expectedPole (c.attackMs), 1e-5);
        const int r0 = stepDown + samplesOf (0.1 * c.releaseMs + 15.0), r1 = stepDown + samplesOf (c.releaseMs + 15.0);
        EXPECT_NEAR (measuredPole (g, gLow, r0, r1), expectedPole (c.releaseMs), 1e-7);

        // The stated time is the one-pole's time for all but −10 dB of the way.
        EXPECT_NEAR (crossingMs (g, gHigh, stepUp), c.attackMs, 0.02 * c.attackMs + 0.3);
        EXPECT_NEAR (crossingMs (g, gLow, stepDown), c.releaseMs, 0.02 * c.releaseMs + 1.0);
    }
}

TEST (BandDetector, ShortSpikeShortensTheRelease)
{
    // A 0.5 ms spike after silence: while the follower stays 13 dB above its
    // 20 ms average the release is the 1 ms one, so the gain recovers part of
    // the way at once instead of creeping back with the plain 1 s release.
    auto spike = [] (int i, int) { return (i >= 1000 && i < 1000 + samplesOf (0.5)) ? 1.0 : 0.0; };
    auto withProgram = makeDetector<1> (4.0, false, 0.2, 1000.0);
    auto plain = makeDetector<1> (4.0, false, 0.2, 1000.0);
    plain.programRelease = 0;
    const double invThreshold = 1.0 / dbToAmp (-10.0);
    const auto a = run (withProgram, 1000 + samplesOf (20.0), spike, invThreshold);
    const auto b = run (plain, 1000 + samplesOf (20.0), spike, invThreshold);

    double lowest = 1.0;
    for (double g : a.gain[0])
        lowest = std::min (lowest, g);
    EXPECT_LT (ampToDb (lowest), -4.0); // the spike did pull the gain down

    bool usedFastRelease = false;
    for (double f : a.gainFreq)
        usedFastRelease = usedFastRelease || f == withProgram.fastReleaseFreq;
    EXPECT_TRUE (usedFastRelease);

    const double recoveredWith = ampToDb (a.gain[0].back()), recoveredWithout = ampToDb (b.gain[0].back());
    EXPECT_GT (recoveredWith, recoveredWithout + 0.5);
}

TEST (BandDetector, SteadyLoudnessKeepsTheSetRelease)
{
    // After a long loud passage the follower falls below its average, so the
    // program-dependent release never engages and the release is the set one.
    auto d = makeDetector<1> (2.0, false, 5.0, 100.0);
    const int drop = samplesOf (300.0);
    const auto out = run (d, drop + samplesOf (100.0), [&] (int i, int) { return i < drop ? dbToAmp (20.0) : 1.0; });
    const double releaseFreq = d.releaseFreq;
    for (size_t k = static_cast<size_t> (drop / 32 + 2); k < out.gainFreq.size(); ++k)
        ASSERT_EQ (out.gainFreq[k], releaseFreq) << k;
}

TEST (BandDetector, LinkedChannelsShareTheMixingWeight)
{
    // Left jumps up, right stays: the left weight is 1, the right 0, so both
    // use the frequency halfway between release and attack; the right gain
    // stays on its own target.
    auto d = makeDetector<2> (3.0, false, 10.0, 100.0);
    d.programRelease = 0;
    const int step = samplesOf (2000.0);
    const double right = dbToAmp (8.0);
    const auto out = run (d, step + samplesOf (10.0), [&] (int i, int c) { return c == 1 ? right : (i < step ? right : dbToAmp (24.0)); });
    const double halfway = 0.5 * (d.attackFreq + d.releaseFreq);
    EXPECT_DOUBLE_EQ (out.gainFreq.back(), halfway);

    const double rightTarget = d.curve.eval (right, 1.0);
    for (size_t i = static_cast<size_t> (step); i < out.gain[1].size(); ++i)
        ASSERT_NEAR (out.gain[1][i], rightTarget, 1e-9);

    const double g = pi * halfway;
    const double leftTarget = d.curve.eval (dbToAmp (24.0), 1.0);
    EXPECT_NEAR (measuredPole (out.gain[0], leftTarget, step + samplesOf (3.0), step + samplesOf (8.0)), (1.0 - g) / (1.0 + g), 1e-6);
}

// The two-channel detector runs its own vector form of every curve region;
// with equal channels it must give the one-channel results bit for bit, for
// upward, downward and limiting curves and levels that visit every region,
// in its SSE2 build (a limit of one detector per vector) and in the one the
// processor's own limit chooses.
TEST (BandDetector, OneChannelMatchesTwoIdenticalChannels)
{
    struct Case { double ratio; bool infinite; double attackMs, releaseMs, inverseThreshold; };
    const Case cases[] = { { 2.5, false, 3.0, 60.0, 1.0 }, { 0.5, false, 1.0, 200.0, 4.0 },
                           { 10.9, false, 0.3, 30.0, 12.0 }, { 4.0, true, 0.1, 80.0, 2.0 },
                           { 1.0, false, 5.0, 100.0, 1.0 } };
    const int limits[] = { 1, 4 };
    for (const int limit : limits)
    {
        SCOPED_TRACE (vell::limitDetectorsPerVector (limit));
        for (const auto& c : cases)
        {
            auto mono = makeDetector<1> (c.ratio, c.infinite, c.attackMs, c.releaseMs);
            auto stereo = makeDetector<2> (c.ratio, c.infinite, c.attackMs, c.releaseMs);
            std::mt19937 rng (7);
            std::uniform_real_distribution<double> noise (-1.0, 1.0);
            std::vector<double> signal (60000);
            double level = 1.0;
            for (size_t i = 0; i < signal.size(); ++i)
            {
                if (i % 1500 == 0)
                    level = dbToAmp (60.0 * noise (rng) - 20.0);
                signal[i] = level * (std::sin (static_cast<double> (i) * 0.01) + 0.3 * noise (rng));
            }
            auto input = [&] (int i, int) { return signal[static_cast<size_t> (i)]; };
            const auto a = run (mono, 60000, input, c.inverseThreshold);
            const auto b = run (stereo, 60000, input, c.inverseThreshold);
            for (size_t i = 0; i < a.gain[0].size(); ++i)
            {
                ASSERT_EQ (a.gain[0][i], b.gain[0][i]) << c.ratio << " at " << i;
                ASSERT_EQ (a.gain[0][i], b.gain[1][i]) << c.ratio << " at " << i;
                ASSERT_EQ (a.level[0][i], b.level[1][i]) << c.ratio << " at " << i;
            }
        }
    }
    vell::limitDetectorsPerVector (4);
}

TEST (BandDetector, TimesTooShortForTheRatePassTheTargetThrough)
{
    struct Case { double attackMs; double releaseMs; };
    const Case cases[] = { { 0.0, 0.0 }, { 1e-4, 1e-4 }, { -5.0, NAN }, { 0.001, 0.001 } };
    for (const auto& c : cases)
    {
        auto d = makeDetector<1> (4.0, false, c.attackMs, c.releaseMs);
        d.programRelease = 0; // else a transient borrows the 1 ms release
        EXPECT_EQ (d.attackB0, 1.0);
        EXPECT_EQ (d.attackA1, 0.0);
        const auto out = run (d, 4000, [] (int i, int) { return (i / 500) % 2 ? 4.0 : 0.5; });
        for (size_t i = 0; i < out.gain[0].size(); ++i)
            ASSERT_DOUBLE_EQ (out.gain[0][i], d.curve.eval (out.level[0][i], 1.0)) << c.attackMs << " at " << i;
    }
}

TEST (BandDetector, ResetRestoresRestingState)
{
    auto d = makeDetector<2> (4.0, false, 1.0, 50.0);
    run (d, 5000, [] (int i, int) { return 3.0 * std::sin (i * 0.05); });
    d.reset();
    const auto out = run (d, 64, [] (int, int) { return 0.0; });
    EXPECT_NEAR (out.gain[0].back(), 1.0, 1e-12);
    EXPECT_NEAR (out.gain[1].back(), 1.0, 1e-12);
    EXPECT_EQ (out.level[0].back(), 0.0);
}

// Two-channel detectors share a vector where the processor allows (four per
// AVX-512 vector, two per AVX2 one, the rest alone in the AVX build of the
// two-lane form); every detector must come out exactly as from its own
// process() in the SSE2 build, whatever its curve, times, program release and
// signal, in each width this processor has.
TEST (BandDetector, DetectorsRunTogetherMatchEachRunAlone)
{
    if (! vell::wideDetectorsInUse())
        GTEST_SKIP() << "no shared-vector detectors on this processor";

    std::mt19937 rng (11);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    constexpr int numDetectors = 5;
    for (int trial = 0; trial < 8; ++trial)
    {
        // Alternate trials use the widest vectors and pairs.
        const int perVector = vell::limitDetectorsPerVector (trial % 2 == 0 ? 4 : 2);
        SCOPED_TRACE (perVector);
        vell::StereoBandDetector together[numDetectors], alone[numDetectors];
        double inverseThreshold[numDetectors];
        for (int k = 0; k < numDetectors; ++k)
        {
            const double pick = unit (rng);
            const bool infinite = pick < 0.2;
            const double ratio = pick < 0.4 ? 0.5 + 0.5 * unit (rng) : (pick < 0.5 ? 1.0 : 1.0 + 9.0 * unit (rng));
            // Now and then a time too short for the rate (the pass-through);
            // often an attack fast enough to settle inside a short burst, where
            // the release after a transient then shows.
            const double speed = unit (rng);
            const double attackMs = speed < 0.15 ? 1e-4 : (speed < 0.6 ? 0.02 + 0.5 * unit (rng) : 30.0 * unit (rng));
            const double releaseMs = 5.0 + 500.0 * unit (rng);
            together[k] = makeDetector<2> (ratio, infinite, attackMs, releaseMs);
            if (unit (rng) < 0.3)
                together[k].programRelease = 0;
            alone[k] = together[k];
            inverseThreshold[k] = dbToAmp (40.0 * unit (rng));
        }

        // Levels held for random stretches, many of them short bursts: these
        // leave the follower far above its average, the fast release's case.
        double level[numDetectors][2] = {};
        int hold[numDetectors][2] = {};
        for (int start = 0; start < 40000;)
        {
            const int n = 1 + static_cast<int> (unit (rng) * vell::maxChunkFrames) % vell::maxChunkFrames;
            vell::StereoChunk input[numDetectors], levelA[numDetectors], gainA[numDetectors];
            vell::StereoChunk levelB[numDetectors], gainB[numDetectors];
            vell::DetectorJob<2> jobs[numDetectors];
            for (int k = 0; k < numDetectors; ++k)
            {
                input[k].count = n;
                for (int i = 0; i < n; ++i)
                {
                    for (int c = 0; c < 2; ++c)
                    {
                        if (--hold[k][c] <= 0)
                        {
                            level[k][c] = dbToAmp (-70.0 + 80.0 * unit (rng));
                            hold[k][c] = 20 + static_cast<int> (4000.0 * unit (rng) * unit (rng));
                        }
                        input[k].samples[2 * i + c] = level[k][c] * (2.0 * unit (rng) - 1.0);
                    }
                }
                jobs[k] = { &together[k], &input[k], &levelA[k], &gainA[k], inverseThreshold[k] };
            }
            vell::limitDetectorsPerVector (1);
            for (int k = 0; k < numDetectors; ++k)
                alone[k].process (input[k], levelB[k], gainB[k], inverseThreshold[k]);
            vell::limitDetectorsPerVector (perVector);
            vell::processDetectors (jobs, numDetectors);
            for (int k = 0; k < numDetectors; ++k)
            {
                ASSERT_EQ (levelA[k].count, n);
                ASSERT_EQ (gainA[k].count, n);
                for (int i = 0; i < 2 * n; ++i)
                {
                    ASSERT_EQ (levelA[k].samples[i], levelB[k].samples[i]) << trial << " detector " << k << " at " << start;
                    ASSERT_EQ (gainA[k].samples[i], gainB[k].samples[i]) << trial << " detector " << k << " at " << start;
                }
                ASSERT_EQ (together[k].gainFreq, alone[k].gainFreq);
                for (int c = 0; c < 2; ++c)
                {
                    ASSERT_EQ (together[k].averageY1[c], alone[k].averageY1[c]);
                    ASSERT_EQ (together[k].followY1[c], alone[k].followY1[c]);
                    ASSERT_EQ (together[k].powerSmoother.y1[c], alone[k].powerSmoother.y1[c]);
                }
                ASSERT_EQ (together[k].gainB0, alone[k].gainB0);
                ASSERT_EQ (together[k].gainA1, alone[k].gainA1);
            }
            start += n;
        }
    }
    vell::limitDetectorsPerVector (4);
}
