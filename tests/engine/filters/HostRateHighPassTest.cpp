/*
 * Tests the high-pass stage run at the host rate through processHighPass, which takes an audio
 * chunk, a filter kind and a quality. At qualities 1 and 2, and with the default kind, chunks pass
 * unchanged; a first-order section gives −3 dB at its cutoff on each channel. Cascades built by
 * setCascadeSections give −3 dB at the cutoff and a steeper slope with more sections. The
 * sineGainDb helper feeds a sine in chunks of at most maxChunkFrames and measures the steady-state
 * gain by correlation.
 */
#include "engine/filters/FilterDesign.h"
#include "engine/filters/HostRateHighPass.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;

// Gain in dB of each channel for a sine at normalised frequency f (channel c
// at amplitude c + 1), after enough chunks to settle (a whole number of
// periods measured).
template <typename Section>
void sineGainDb (vell::HighPassFilter<Section>& filter, double f, int quality, double* db)
{
    constexpr int channels = Section::channels;
    // Skipping 20000 frames lets the start-up transient decay before measuring. About 200 whole
    // periods are then measured so the cross terms cancel; for f = 100/44100 that is 88200 frames.
    const int settle = 20000, length = static_cast<int> (std::lround (200.0 / f));
    double re[channels] = {}, im[channels] = {};
    vell::AudioChunk<channels> chunk;
    for (int start = 0; start < settle + length; start += vell::maxChunkFrames)
    {
        chunk.count = std::min (vell::maxChunkFrames, settle + length - start);
        for (int i = 0; i < chunk.count; ++i)
            for (int c = 0; c < channels; ++c)
                chunk.samples[i * channels + c] = (c + 1) * std::sin (2.0 * pi * f * (start + i));
        vell::processHighPass (filter, chunk, quality);
        for (int i = 0; i < chunk.count; ++i)
        {
            const int n = start + i;
            if (n < settle)
                continue;
            for (int c = 0; c < channels; ++c)
            {
                re[c] += chunk.samples[i * channels + c] * std::sin (2.0 * pi * f * n);
                im[c] += chunk.samples[i * channels + c] * std::cos (2.0 * pi * f * n);
            }
        }
    }
    for (int c = 0; c < channels; ++c)
        db[c] = 20.0 * std::log10 (2.0 * std::hypot (re[c], im[c]) / length / (c + 1));
}

void makeFirstOrder (vell::FirstOrderSection<2>& s, double f)
{
    // This is the bilinear first-order high-pass, prewarped by k = cot(πf), with a zero at DC (b1
    // = −b0) and a pole at a1 = (k−1)/(k+1). For f = 0.01, k ≈ 31.82, b0 ≈ 0.970 and a1 ≈ 0.939.
    const double k = 1.0 / std::tan (pi * f);
    s.b0 = k / (1.0 + k);
    s.b1 = -s.b0;
    s.a1 = (k - 1.0) / (k + 1.0);
}
} // namespace

TEST (HostRateHighPass, OnlyEcoQualityFilters)
{
    vell::HighPassFilter<vell::StereoBiquad> filter;
    filter.kind = vell::passFilterSingle;
    // A real section is set up so that unchanged output shows the quality setting bypassing it,
    // rather than an empty filter.
    makeFirstOrder (filter.single, 0.01);
    for (int quality : { 1, 2 })
    {
        vell::StereoChunk chunk;
        chunk.count = 32;
        for (int i = 0; i < 64; ++i)
            chunk.samples[i] = 1.0 + i;
        const vell::StereoChunk before = chunk;
        vell::processHighPass (filter, chunk, quality);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (chunk.samples[i], before.samples[i]) << quality;
    }
}

TEST (HostRateHighPass, OffKindPassesUnchanged)
{
    vell::HighPassFilter<vell::Biquad> filter;
    vell::MonoChunk chunk;
    chunk.count = 32;
    for (int i = 0; i < 32; ++i)
        chunk.samples[i] = std::sin (i * 0.3);
    const vell::MonoChunk before = chunk;
    vell::processHighPass (filter, chunk, 0);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ (chunk.samples[i], before.samples[i]);
}

TEST (HostRateHighPass, FirstOrderSectionIsMinus3DbAtCutoffOnBothChannels)
{
    vell::HighPassFilter<vell::StereoBiquad> filter;
    filter.kind = vell::passFilterSingle;
    const double cutoff = 100.0 / 44100.0;
    makeFirstOrder (filter.single, cutoff);
    double db[2];
    sineGainDb (filter, cutoff, 0, db);
    EXPECT_NEAR (db[0], -3.0103, 0.005);
    EXPECT_NEAR (db[1], -3.0103, 0.005); // twice the amplitude, same gain: own state per channel
}

TEST (HostRateHighPass, CascadeRunsEverySection)
{
    for (int n : { 1, 2, 6 })
    {
        vell::HighPassFilter<vell::Biquad> filter;
        filter.kind = vell::passFilterCascade;
        const double cutoff = 200.0 / 44100.0;
        vell::setCascadeSections (filter.sections, vell::makeHighpassSections (n), cutoff);
        double atCutoff[1], octaveBelow[1];
        sineGainDb (filter, cutoff, 0, atCutoff);
        sineGainDb (filter, cutoff / 2.0, 0, octaveBelow);
        EXPECT_NEAR (atCutoff[0], -3.01, 0.05) << n << " sections";
        // Order 2n: roughly 12·n dB per octave below the cutoff.
        EXPECT_LT (octaveBelow[0], -3.01 - 12.0 * n + 6.0) << n << " sections";
    }
}
