#include "engine/chain/OutputStage.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{
using namespace vell;

constexpr double pi = 3.141592653589793;

SaturatorState preparedSaturator (double rate)
{
    SaturatorState s;
    s.prepare (rate);
    return s;
}
} // namespace

// Small signals see only the linear part: Y = c (1 - z^-1) / ((1 + a) - a z^-1) X,
// a first-order high-pass near 5 Hz with unity gain at Nyquist.
TEST (Saturator, SmallSignalsFollowTheLinearHighPass)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        auto s = preparedSaturator (rate);
        EXPECT_NEAR (s.a, 0.5 / std::tan (pi * 5.0 / rate), 1e-12);
        const double a = s.a, c = s.c;
        double xPrev = 0.0, yPrev = 0.0;
        for (int i = 0; i < 4000; ++i)
        {
            const double x = 1.0e-4 * std::sin (2.0 * pi * 440.0 * i / rate) + 0.5e-4;
            const double linear = (c * (x - xPrev) + a * yPrev) / (1.0 + a);
            xPrev = x;
            yPrev = linear;
            // The cubic term of the shaping is ~(x/R)^2/3 below the signal.
            ASSERT_NEAR (saturateTanh (s, x), linear, 2.0e-10) << i;
        }
    }
}

TEST (Saturator, DcDecaysToZeroAndLoudSignalsStayBounded)
{
    auto s = preparedSaturator (44100.0);
    double y = 0.0;
    for (int i = 0; i < 44100 * 2; ++i)
        y = saturateTanh (s, 0.8);
    EXPECT_LT (std::abs (y), 1e-6);

    // Far above the reference level the internal value runs on the straight
    // continuation of the shaping; the output stays finite and bounded.
    auto loud = preparedSaturator (44100.0);
    double peak = 0.0;
    for (int i = 0; i < 2000; ++i)
    {
        const double out = saturateTanh (loud, 20.0 * std::sin (2.0 * pi * 1000.0 * i / 44100.0));
        ASSERT_TRUE (std::isfinite (out));
        peak = std::max (peak, std::abs (out));
    }
    EXPECT_GT (peak, 0.1);
    EXPECT_LT (peak, 40.0);
}

// One frame of the output stage at a time: which steps run for quality, delta and solo.
TEST (OutputStage, SaturationAndGainOnlyWhenNeitherDeltaNorSolo)
{
    struct Case
    {
        int quality;
        bool delta, solo;
        bool saturates, gains;
    };
    const Case cases[] = {
        { 1, false, false, true, true },  { 2, false, false, false, true }, { 0, false, false, false, true },
        { 1, true, false, false, false }, { 1, false, true, false, false }, { 2, true, true, false, false },
    };
    for (const auto& c : cases)
    {
        EngineSettings settings;
        settings.quality = c.quality;
        settings.delta = c.delta;
        settings.solo = c.solo;
        settings.outputGain = 2.0;
        SaturatorState sat[2];
        sat[0].prepare (44100.0);
        sat[1].prepare (44100.0);

        StereoChunk dry, wet;
        dry.count = wet.count = 3;
        for (int i = 0; i < 6; ++i)
            wet.samples[i] = 0.1 * (i + 1);
        const StereoChunk before = wet;
        processOutputStage<2> (settings, sat, dry, wet, false);

        SaturatorState reference[2];
        reference[0].prepare (44100.0);
        reference[1].prepare (44100.0);
        for (int i = 0; i < 6; ++i)
        {
            double expected = before.samples[i];
            if (c.saturates)
                expected = saturateTanh (reference[i % 2], expected);
            if (c.gains)
                expected *= 2.0;
            EXPECT_DOUBLE_EQ (wet.samples[i], expected) << "quality " << c.quality << " sample " << i;
        }
        EXPECT_EQ (sat[0].tPrev != 0.0, c.saturates);
        EXPECT_EQ (settings.bypassRamp, 0);
    }
}

// The crossfade: the dry share is ramp/1600 in each frame, then the ramp steps
// towards the bypass state; a switch mid-ramp reverses it where it stands.
TEST (OutputStage, BypassCrossfadeMovesOneStepPerFrame)
{
    struct Case
    {
        int32_t rampStart;
        bool bypass, hostBypass;
        int frames;
        int32_t rampEnd;
    };
    const Case cases[] = {
        { 0, true, false, 32, 32 },       // into bypass: first frame fully processed
        { 0, false, true, 32, 32 },       // the host's bypass does the same
        { 1600, false, false, 32, 1568 }, // out of bypass: first frame fully dry
        { 800, true, false, 32, 832 },
        { 800, false, false, 32, 768 },   // reversed mid-ramp
        { 1590, true, false, 32, 1600 },  // stops at the end
        { 5, false, false, 32, 0 },
        { 0, false, false, 32, 0 },       // at rest: nothing to do
        { 700, true, false, 0, 700 },     // an empty chunk changes nothing
    };
    for (const auto& c : cases)
    {
        EngineSettings settings;
        settings.quality = 2;
        settings.bypass = c.bypass;
        settings.bypassRamp = c.rampStart;
        SaturatorState sat[1];
        MonoChunk dry, wet;
        dry.count = wet.count = c.frames;
        for (int i = 0; i < maxChunkFrames; ++i)
        {
            dry.samples[i] = 1.0;
            wet.samples[i] = 3.0;
        }
        processOutputStage<1> (settings, sat, dry, wet, c.hostBypass);
        EXPECT_EQ (settings.bypassRamp, c.rampEnd) << c.rampStart;
        for (int i = 0; i < c.frames; ++i)
        {
            const double g = bypassShare (c.rampStart, c.bypass || c.hostBypass, i);
            ASSERT_DOUBLE_EQ (wet.samples[i], (1.0 - g) * 3.0 + g) << c.rampStart << " frame " << i;
        }
        for (int i = c.frames; i < maxChunkFrames; ++i)
            ASSERT_EQ (wet.samples[i], 3.0); // frames beyond count untouched
    }
}
