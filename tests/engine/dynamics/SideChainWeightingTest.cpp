#include "engine/dynamics/SideChainWeighting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;

// Runs a sine of `hz` (on channel c at hz·(c + 1)) through the weighting for
// a second to settle, then measures each channel's gain in dB over one more
// second (a whole number of periods) by a single-bin DFT.
template <int Channels>
void measureDb (vell::SideChainWeighting<Channels>& w, double rate, double hz, double (&db)[Channels])
{
    const int settle = static_cast<int> (rate), length = static_cast<int> (rate);
    double re[Channels] = {}, im[Channels] = {};
    vell::AudioChunk<Channels> chunk;
    for (int start = 0; start < settle + length; start += vell::maxChunkFrames)
    {
        chunk.count = vell::maxChunkFrames;
        for (int i = 0; i < chunk.count; ++i)
            for (int c = 0; c < Channels; ++c)
                chunk.samples[i * Channels + c] = std::sin (2.0 * pi * hz * (c + 1) * (start + i) / rate);
        w.process (chunk);
        for (int i = 0; i < chunk.count; ++i)
        {
            const int n = start + i - settle;
            if (n < 0 || n >= length)
                continue;
            for (int c = 0; c < Channels; ++c)
            {
                const double phase = 2.0 * pi * hz * (c + 1) * n / rate;
                re[c] += chunk.samples[i * Channels + c] * std::sin (phase);
                im[c] += chunk.samples[i * Channels + c] * std::cos (phase);
            }
        }
    }
    for (int c = 0; c < Channels; ++c)
        db[c] = 20.0 * std::log10 (2.0 * std::hypot (re[c], im[c]) / length);
}
} // namespace

TEST (SideChainWeighting, MagnitudesAt44100Hz)
{
    struct Case { double hz; double expectedDb; double tolerance; };
    const Case cases[] = {
        { 10000.0, -0.001, 0.0005 }, { 1000.0, -0.16, 0.005 }, { 100.0, -5.9, 0.05 },
        { 50.0, -9.2, 0.05 }, { 10.0, -16.1, 0.05 }, { 1.0, -26.9, 0.05 },
    };
    for (const auto& c : cases)
    {
        vell::SideChainWeighting<1> w;
        w.prepare (44100.0);
        double db[1];
        measureDb (w, 44100.0, c.hz, db);
        EXPECT_NEAR (db[0], c.expectedDb, c.tolerance) << c.hz << " Hz";
    }
}

TEST (SideChainWeighting, ChannelsAreIndependentAndMatchTheOneChannelForm)
{
    vell::SideChainWeighting<2> stereo;
    stereo.prepare (44100.0);
    double both[2];
    measureDb (stereo, 44100.0, 50.0, both); // left 50 Hz, right 100 Hz
    EXPECT_NEAR (both[0], -9.17, 0.01);
    EXPECT_NEAR (both[1], -5.88, 0.01);
}

TEST (SideChainWeighting, BlocksDcAndRestartsFromSilenceAfterReset)
{
    vell::SideChainWeighting<1> w;
    w.prepare (176400.0);
    vell::MonoChunk chunk;
    for (int k = 0; k < 176400 * 2 / 32; ++k)
    {
        chunk.count = 32;
        for (auto& s : chunk.samples)
            s = 1.0;
        w.process (chunk);
    }
    EXPECT_LT (std::abs (chunk.samples[31]), 1e-6);

    w.reset();
    chunk.count = 1;
    chunk.samples[0] = 1.0;
    w.process (chunk);
    // A step from silence: every high-pass passes its first sample at b0.
    EXPECT_NEAR (chunk.samples[0], w.sections[0].b0 + w.sections[1].b0 + w.sections[2].b0, 1e-15);
    EXPECT_NEAR (chunk.samples[0], 1.0, 0.01);
}

TEST (SideChainWeighting, SectionsAboveNyquistOutputNothing)
{
    vell::SideChainWeighting<1> w;
    w.prepare (300.0); // 200 Hz is above this rate's Nyquist frequency
    EXPECT_EQ (w.sections[0].b0, 0.0);
    EXPECT_EQ (w.sections[0].b1, 0.0);
    EXPECT_EQ (w.sections[0].a1, 0.0);
}
