#include "engine/dynamics/DynamicsMeters.h"
#include "engine/dynamics/FastDecibels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
constexpr double rate = 176400.0;
constexpr double pi = 3.141592653589793;

template <int Channels>
vell::AudioChunk<Channels> filled (double value, int count = vell::maxChunkFrames)
{
    vell::AudioChunk<Channels> chunk;
    chunk.count = count;
    for (int i = 0; i < count * Channels; ++i)
        chunk.samples[i] = value;
    return chunk;
}

// The meters' one-pole: 0.3 s at one update per 32 samples, prewarped.
double meterPole()
{
    const double t = std::tan (pi * 0.5305164769729844 / (rate / 32.0));
    return (1.0 - t) / (1.0 + t);
}

// Updates until the shown value has covered all but 1/e of its way from
// `from` to `to`, in seconds: the meters' times are plain RC time constants
// (0.3 s is 5/(3π) Hz).
template <typename Step>
double secondsToCover (double from, double to, const Step& step)
{
    const double mark = to + (from - to) * std::exp (-1.0);
    for (int k = 1; k < 100000; ++k)
        if ((from < to) ? step() >= mark : step() <= mark)
            return k * 32.0 / rate;
    return -1.0;
}
} // namespace

TEST (FastDecibels, PolynomialValuesAndFloors)
{
    struct Case { double x; double expected; double tolerance; };
    const Case cases[] = {
        { 1.0, -0.05279, 1e-5 },      // unity reads −0.053 dB
        { 0.1, -19.932, 1e-3 },       // 0.1 still uses the polynomial
        { 0.0999, 20.0 * std::log10 (0.0999), 1e-12 },
        { 1.011, 20.0 * std::log10 (1.011), 1e-12 },
        { 4.0, 20.0 * std::log10 (4.0), 1e-12 },
        { 0.0, -100.0, 1e-12 },        // floor at 1e-5
        { 1e-9, -100.0, 1e-12 },
        { -3.0, -100.0, 1e-12 },
        { std::numeric_limits<double>::quiet_NaN(), -100.0, 1e-12 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (vell::fastAmplitudeToDb (c.x), c.expected, c.tolerance) << c.x;

    for (int k = 0; k <= 1000; ++k)
    {
        const double x = 0.1 + 0.91 * k / 1000.0;
        ASSERT_NEAR (vell::fastAmplitudeToDb (x), 20.0 * std::log10 (x), 0.09) << x;
    }
    EXPECT_NEAR (vell::powerToDb (1.0), -0.026, 0.0005);
    EXPECT_NEAR (vell::powerToDb (0.0), -50.0, 1e-12);
}

TEST (GainMeter, ShowsUnityAndFloor)
{
    vell::GainMeter<2> meter;
    meter.prepare (rate);
    meter.update (filled<2> (1.0), false);
    EXPECT_NEAR (meter.value, -0.053, 0.0005);

    vell::GainMeter<1> silent;
    silent.prepare (rate);
    // A gain of 0 reaches the meter through its 0.5 ms smoothing; after 40 ms it reads the floor.
    for (int k = 0; k < 220; ++k)
        silent.update (filled<1> (0.0), false);
    EXPECT_NEAR (silent.value, -100.0, 1e-9);
}

TEST (GainMeter, AttackShownAtOnceReturnSmoothed)
{
    struct Case { bool expansion; double moved; };
    const Case cases[] = { { false, 0.25 }, { true, 4.0 } };
    for (const auto& c : cases)
    {
        vell::GainMeter<1> meter;
        meter.prepare (rate);
        for (int k = 0; k < 200; ++k)
            meter.update (filled<1> (c.moved), c.expansion);
        const double movedDb = vell::fastAmplitudeToDb (c.moved);
        EXPECT_NEAR (meter.value, movedDb, 1e-9) << c.expansion;

        const double restDb = vell::fastAmplitudeToDb (1.0);
        // The smoothed gain takes a few updates to get back; then the one-pole carries the value.
        const double seconds = secondsToCover (movedDb, restDb, [&] { meter.update (filled<1> (1.0), c.expansion); return meter.value; });
        EXPECT_NEAR (seconds, 0.3, 0.006) << c.expansion; // plus the 0.5 ms smoothing

        const double before = meter.value, previousInput = meter.meterX1;
        meter.update (filled<1> (1.0), c.expansion);
        EXPECT_NEAR (meter.value - restDb, meterPole() * (before - restDb) + (1.0 - meterPole()) * 0.5 * (previousInput - restDb), 1e-9);
    }
}

TEST (GainMeter, TwoChannelsShowTheMeanOfTheirMinima)
{
    vell::GainMeter<2> meter; // unprepared: pass-through smoothing, so the minima are the inputs'
    vell::StereoChunk chunk;
    chunk.count = 3;
    const double frames[3][2] = { { 0.9, 0.5 }, { 0.4, 0.8 }, { 0.7, 0.6 } };
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 2; ++c)
            chunk.samples[2 * i + c] = frames[i][c];
    meter.update (chunk, false);
    EXPECT_DOUBLE_EQ (meter.value, vell::fastAmplitudeToDb (0.45));
}

TEST (GainMeter, IdleDropsFromAboveAtOnceAndRisesFromBelowSmoothly)
{
    vell::GainMeter<1> meter;
    meter.prepare (rate);
    for (int k = 0; k < 50; ++k)
        meter.update (filled<1> (2.0), true);
    ASSERT_GT (meter.value, 5.0);
    meter.idle();
    EXPECT_EQ (meter.value, vell::gainMeterRestDb);
    EXPECT_EQ (meter.meterX1, vell::gainMeterRestDb);

    vell::GainMeter<1> reducing;
    reducing.prepare (rate);
    for (int k = 0; k < 50; ++k)
        reducing.update (filled<1> (0.5), false);
    const double shown = reducing.value;
    reducing.idle();
    EXPECT_GT (reducing.value, shown);
    EXPECT_LT (reducing.value, shown + 0.1);
}

TEST (LevelMeter, RisesAtOnceFallsSmoothlyAndRestsAtTheFloor)
{
    vell::LevelMeter<2> meter;
    meter.prepare (rate);
    EXPECT_EQ (meter.value, -200.0);

    // Silence on a meter at rest stays at the floor at once.
    meter.update (filled<2> (0.0));
    EXPECT_EQ (meter.value, -200.0);

    // A rise is shown at once: the mean of both channels' means.
    vell::StereoChunk chunk = filled<2> (0.0, 4);
    for (int i = 0; i < 4; ++i)
    {
        chunk.samples[2 * i] = 0.2;
        chunk.samples[2 * i + 1] = 0.6;
    }
    meter.update (chunk);
    EXPECT_NEAR (meter.value, 20.0 * std::log10 (0.4), 1e-12);

    // Silence after that falls with the one-pole, not to −200 at once.
    meter.update (filled<2> (0.0));
    EXPECT_GT (meter.value, -200.0);
    EXPECT_LT (meter.value, 20.0 * std::log10 (0.4));

    meter.reset();
    EXPECT_EQ (meter.value, -200.0);
    EXPECT_EQ (meter.meterX1, -200.0);
}

TEST (LevelMeter, FallFollowsTheMeterTimeConstant)
{
    vell::LevelMeter<1> meter;
    meter.prepare (rate);
    meter.update (filled<1> (1.0));
    ASSERT_EQ (meter.value, 0.0);
    const double seconds = secondsToCover (0.0, -20.0, [&] { meter.update (filled<1> (0.1)); return meter.value; });
    EXPECT_NEAR (seconds, 0.3, 0.002);
}

TEST (LevelMeter, OneFrameChunksStillUpdateAndEmptyOnesDoNot)
{
    vell::LevelMeter<1> meter;
    meter.prepare (rate);
    meter.update (filled<1> (-0.5, 1)); // the mean's absolute value
    EXPECT_NEAR (meter.value, 20.0 * std::log10 (0.5), 1e-12);

    meter.update (filled<1> (1.0, 0));
    EXPECT_NEAR (meter.value, 20.0 * std::log10 (0.5), 1e-12);

    vell::GainMeter<1> gain;
    gain.prepare (rate);
    gain.update (filled<1> (0.5, 1), false);
    EXPECT_LT (gain.value, vell::fastAmplitudeToDb (1.0)); // moved below the unity reading
}

TEST (LevelMeter, IdleFallsToTheFloorThenStays)
{
    vell::LevelMeter<1> meter;
    meter.prepare (rate);
    meter.update (filled<1> (1.0));
    meter.idle();
    EXPECT_LT (meter.value, 0.0);
    EXPECT_GT (meter.value, -200.0);
    for (int k = 0; k < 20000; ++k)
        meter.idle();
    EXPECT_NEAR (meter.value, -200.0, 0.01); // 3.6 s of a 0.3 s fall

    // Once at the floor it stays exactly there.
    meter.reset();
    meter.idle();
    EXPECT_EQ (meter.value, -200.0);
    EXPECT_EQ (meter.meterY1, -200.0);
}

// The band stage updates all sections' meters in one call; each meter must
// show exactly what its own updates would, whether the chunks share a frame
// count (run side by side, in vector lanes of each width the processor has)
// or not (run one by one), for every number of sections (the vector paths
// fill unused lanes with the last section) and sections with coefficients of
// their own.
TEST (DynamicsMeters, UpdatedTogetherMatchUpdatedAlone)
{
    for (int bits : { 128, 256, 512 })
    {
        if (vell::limitMeterWidth (bits) != bits)
            continue;
        for (int sections = 1; sections <= vell::maxMeterJobs; ++sections)
        {
            SCOPED_TRACE (testing::Message() << bits << " bits, " << sections << " sections");
            std::mt19937 rng (5);
            std::uniform_real_distribution<double> unit (0.0, 1.0);
            vell::LevelMeter<2> levelsTogether[vell::maxMeterJobs], levelsAlone[vell::maxMeterJobs];
            vell::GainMeter<2> gainsTogether[vell::maxMeterJobs], gainsAlone[vell::maxMeterJobs];
            for (int k = 0; k < sections; ++k)
            {
                levelsTogether[k].prepare (rate * (1 + k));
                gainsTogether[k].prepare (rate * (1 + k));
                levelsAlone[k] = levelsTogether[k];
                gainsAlone[k] = gainsTogether[k];
            }
            for (int update = 0; update < 200; ++update)
            {
                const int n = 1 + static_cast<int> (unit (rng) * vell::maxChunkFrames) % vell::maxChunkFrames;
                vell::StereoChunk level[vell::maxMeterJobs], gain[vell::maxMeterJobs];
                vell::MeterJob<2> jobs[vell::maxMeterJobs];
                for (int k = 0; k < sections; ++k)
                {
                    // Every tenth update one section's chunks are a frame short.
                    level[k].count = gain[k].count = (update % 10 == 9 && k == sections / 2) ? n - 1 : n;
                    const double scale = std::pow (10.0, 4.0 * unit (rng) - 3.0);
                    for (int i = 0; i < 2 * level[k].count; ++i)
                    {
                        level[k].samples[i] = scale * unit (rng);
                        gain[k].samples[i] = 0.1 + 2.0 * unit (rng);
                    }
                    const bool expansion = k == 3;
                    jobs[k] = { &levelsTogether[k], &gainsTogether[k], &level[k], &gain[k], expansion };
                    levelsAlone[k].update (level[k]);
                    gainsAlone[k].update (gain[k], expansion);
                }
                vell::updateMeters (jobs, sections);
                for (int k = 0; k < sections; ++k)
                {
                    ASSERT_EQ (levelsTogether[k].value, levelsAlone[k].value) << update << " section " << k;
                    ASSERT_EQ (gainsTogether[k].value, gainsAlone[k].value) << update << " section " << k;
                    for (int c = 0; c < 2; ++c)
                    {
                        ASSERT_EQ (gainsTogether[k].smoothX1[c], gainsAlone[k].smoothX1[c]);
                        ASSERT_EQ (gainsTogether[k].smoothY1[c], gainsAlone[k].smoothY1[c]);
                    }
                    ASSERT_EQ (gainsTogether[k].meterY1, gainsAlone[k].meterY1);
                }
            }
        }
    }
    vell::limitMeterWidth (512);
}
