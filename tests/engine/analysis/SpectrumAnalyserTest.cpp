#include "engine/analysis/SpectrumAnalyser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using vell::SpectrumAnalyser;

namespace
{
constexpr double twoPi = 6.283185307179586476925287;
constexpr int numBands = SpectrumAnalyser::numBands;

std::vector<double> levels (const SpectrumAnalyser& analyser)
{
    std::vector<double> out (numBands);
    analyser.copySmoothedLevelsDb (out.data());
    return out;
}

std::vector<double> frequencies (const SpectrumAnalyser& analyser)
{
    std::vector<double> out (numBands);
    analyser.copyDisplayFrequencies (out.data());
    return out;
}

/** Feeds `seconds` of a signal in 32-frame chunks; `signal` gives the left and
    right sample of frame t. */
void feedStereo (SpectrumAnalyser& analyser, double seconds, const std::function<std::pair<double, double> (long)>& signal)
{
    const long total = long (seconds * analyser.getSampleRate());
    double chunk[64];
    for (long start = 0; start < total; start += 32)
    {
        const int frames = int (std::min<long> (32, total - start));
        for (int i = 0; i < frames; ++i)
        {
            const auto lr = signal (start + i);
            chunk[2 * i] = lr.first;
            chunk[2 * i + 1] = lr.second;
        }
        analyser.pushStereo (chunk, frames);
    }
}

void feedMono (SpectrumAnalyser& analyser, double seconds, const std::function<double (long)>& signal)
{
    const long total = long (seconds * analyser.getSampleRate());
    double chunk[32];
    for (long start = 0; start < total; start += 32)
    {
        const int frames = int (std::min<long> (32, total - start));
        for (int i = 0; i < frames; ++i)
            chunk[i] = signal (start + i);
        analyser.pushMono (chunk, frames);
    }
}

/** Half a grid step either side of a band's centre, in Hz. */
double bandEdge (const std::vector<double>& centres, int band, double side)
{
    const double step = std::log (centres[1] / centres[0]);
    return centres[size_t (band)] * std::exp (side * 0.5 * step);
}

int bandContaining (const std::vector<double>& centres, double f)
{
    for (int i = 0; i < numBands; ++i)
        if (f >= bandEdge (centres, i, -1.0) && f < bandEdge (centres, i, 1.0))
            return i;
    return -1;
}

int loudestBand (const std::vector<double>& l)
{
    return int (std::max_element (l.begin(), l.end()) - l.begin());
}

/** Mean and mean square of the analyser's window, in double precision. */
void windowMoments (const SpectrumAnalyser& analyser, double& mean, double& meanSquare)
{
    mean = meanSquare = 0.0;
    const uint32_t n = analyser.getTransformSize();
    for (uint32_t i = 0; i < n; ++i)
    {
        mean += analyser.getWindow()[i];
        meanSquare += double (analyser.getWindow()[i]) * analyser.getWindow()[i];
    }
    mean /= n;
    meanSquare /= n;
}
} // namespace

TEST (SpectrumAnalyser, TransformAndHopSizesForCommonRates)
{
    struct Case
    {
        double rate;
        uint32_t size, hop;
    };
    const Case cases[] = {
        { 8000, 960, 80 },       { 22050, 2560, 256 },    { 32000, 3840, 320 },    { 44100, 5120, 512 },
        { 48000, 5760, 480 },    { 88200, 10240, 1024 },  { 96000, 11520, 960 },   { 176400, 20000, 2000 },
        { 192000, 21600, 2160 }, { 384000, 43200, 4320 },
    };

    for (const auto& c : cases)
    {
        SpectrumAnalyser analyser;
        ASSERT_TRUE (analyser.prepare (c.rate)) << c.rate;
        EXPECT_EQ (analyser.getTransformSize(), c.size) << c.rate;
        EXPECT_EQ (analyser.getHopSize(), c.hop) << c.rate;
        EXPECT_EQ ((c.size / 2) % c.hop, 0u) << c.rate;
        EXPECT_GE (c.size, std::ceil (0.5 * c.rate / 4.5)) << c.rate;
    }
}

// Below about 290 Hz the plain power-of-two rule would ask the transform for
// fewer than 32 points, which it cannot do.
TEST (SpectrumAnalyser, VeryLowRatesStillGetAWorkingTransform)
{
    for (const double rate : { 100.0, 150.0, 250.0, 300.0, 1000.0 })
    {
        SpectrumAnalyser analyser;
        ASSERT_TRUE (analyser.prepare (rate)) << rate;
        const uint32_t n = analyser.getTransformSize();
        EXPECT_GE (n, 32u) << rate;
        EXPECT_EQ (n % 32, 0u) << rate;
        EXPECT_GE (analyser.getHopSize(), 1u) << rate;
        feedMono (analyser, 2.0, [rate] (long t) { return std::sin (twoPi * 0.1 * rate * t / rate); });
        for (const double l : levels (analyser))
            EXPECT_TRUE (std::isfinite (l)) << rate;
    }
}

TEST (SpectrumAnalyser, DisplayGridSpansTwelveAndAQuarterOctaves)
{
    SpectrumAnalyser analyser;
    const auto f = frequencies (analyser);
    EXPECT_NEAR (f.front(), 9.290681, 1e-5);
    EXPECT_NEAR (f.back(), 45254.839, 1e-3);
    EXPECT_NEAR (std::log2 (f.back() / f.front()), 12.25, 1e-6);
    for (int i = 1; i < numBands; ++i)
        EXPECT_NEAR (f[size_t (i)] / f[size_t (i - 1)], f[1] / f[0], 1e-12);
}

// A sine peaks in the band that contains its frequency; where the band is wide
// enough to hold the window's whole main lobe, the band reads the sine's full
// power: A^2 (mean w^2 / mean w) scaled by the 34.962 dB calibration.
TEST (SpectrumAnalyser, SineLandsInItsBandAtTheWindowsLevel)
{
    struct Case
    {
        double rate, frequency;
        bool wholeLobe;
    };
    const Case cases[] = { { 44100, 1000, false }, { 44100, 2345, false }, { 44100, 7000, true }, { 48000, 440, false },
                           { 48000, 5000, true },  { 48000, 12000, true }, { 96000, 30000, true } };
    const double amplitude = 0.5;

    for (const auto& c : cases)
    {
        SpectrumAnalyser analyser;
        ASSERT_TRUE (analyser.prepare (c.rate));
        const auto centres = frequencies (analyser);
        // For the level the sine sits in the middle of its band, so that the lobe stays inside.
        const double f = c.wholeLobe ? centres[size_t (bandContaining (centres, c.frequency))] : c.frequency;
        feedMono (analyser, 3.0, [&] (long t) { return amplitude * std::sin (twoPi * f * t / c.rate); });

        const auto l = levels (analyser);
        EXPECT_EQ (loudestBand (l), bandContaining (centres, f)) << c.rate << " Hz rate, " << f << " Hz";

        if (c.wholeLobe)
        {
            double mean, meanSquare;
            windowMoments (analyser, mean, meanSquare);
            const double expected = 10.0 * std::log10 (amplitude * amplitude * meanSquare / mean) + 34.962;
            EXPECT_NEAR (l[size_t (loudestBand (l))], expected, 0.2) << c.rate << " Hz rate, " << f << " Hz";
        }

        for (int i = 0; i < numBands; ++i)
        {
            if (bandEdge (centres, i, -1.0) > c.rate / 2)
            {
                ASSERT_NEAR (l[size_t (i)], -100.0, 1e-9) << "band above Nyquist, " << centres[size_t (i)] << " Hz";
            }
        }
    }
}

// The bands integrate power over their width, so white noise reads the power
// density times the band width in bins: once the width is taken off, the
// levels are flat (and rise 3 dB per octave before that).
TEST (SpectrumAnalyser, WhiteNoiseReadsItsDensityTimesBandWidth)
{
    const double rate = 48000;
    SpectrumAnalyser analyser;
    ASSERT_TRUE (analyser.prepare (rate));
    const uint32_t n = analyser.getTransformSize();
    const auto centres = frequencies (analyser);

    std::mt19937 rng (7);
    std::uniform_real_distribution<double> noise (-1.0, 1.0); // variance 1/3
    auto source = [&] (long) { return noise (rng); };
    feedMono (analyser, 2.0, source);

    // Average the smoothed levels over 4 s of snapshots to tame the noise.
    std::vector<double> average (numBands, 0.0);
    const int snapshots = 40;
    for (int s = 0; s < snapshots; ++s)
    {
        feedMono (analyser, 0.1, source);
        const auto l = levels (analyser);
        for (int i = 0; i < numBands; ++i)
            average[size_t (i)] += l[size_t (i)] / snapshots;
    }

    double mean, meanSquare;
    windowMoments (analyser, mean, meanSquare);
    const double s = analyser.getScaleFactor();
    const double density = s * s * (1.0 / 3.0) * n * meanSquare; // per bin
    const double binsPerHz = (n / 2 + 1) / (rate / 2);

    const int first = bandContaining (centres, 6000), last = bandContaining (centres, 20000);
    double lowest = 1e9, highest = -1e9;
    for (int i = first; i <= last; ++i)
    {
        const double widthInBins = (bandEdge (centres, i, 1.0) - bandEdge (centres, i, -1.0)) * binsPerHz;
        const double flattened = average[size_t (i)] - 10.0 * std::log10 (widthInBins);
        lowest = std::min (lowest, flattened);
        highest = std::max (highest, flattened);
        EXPECT_NEAR (flattened, 10.0 * std::log10 (density), 1.0) << centres[size_t (i)] << " Hz";
    }
    EXPECT_LT (highest - lowest, 1.5);
}

TEST (SpectrumAnalyser, LeftChannelAloneReadsThreeDecibelsLower)
{
    const double rate = 48000, f = 3000;
    auto sine = [&] (long t) { return 0.25 * std::sin (twoPi * f * t / rate); };

    SpectrumAnalyser both, leftOnly, mono;
    ASSERT_TRUE (both.prepare (rate) && leftOnly.prepare (rate) && mono.prepare (rate));
    feedStereo (both, 3.0, [&] (long t) { return std::make_pair (sine (t), sine (t)); });
    feedStereo (leftOnly, 3.0, [&] (long t) { return std::make_pair (sine (t), 0.0); });
    feedMono (mono, 3.0, sine);

    const auto lb = levels (both), ll = levels (leftOnly), lm = levels (mono);
    const auto peak = size_t (loudestBand (lb));
    EXPECT_EQ (size_t (loudestBand (ll)), peak);
    EXPECT_NEAR (lb[peak] - ll[peak], 10.0 * std::log10 (2.0), 0.01);
    EXPECT_NEAR (lb[peak], lm[peak], 0.01);
}

TEST (SpectrumAnalyser, SilenceSettlesAtTheFloor)
{
    SpectrumAnalyser analyser;
    ASSERT_TRUE (analyser.prepare (44100));
    for (const double l : levels (analyser))
        ASSERT_EQ (l, -200.0); // fresh from preparation
    feedMono (analyser, 3.0, [] (long) { return 0.0; });
    for (const double l : levels (analyser))
        ASSERT_NEAR (l, -100.0, 1e-6);
}

// The display updates only once the counter exceeds the hop size.
TEST (SpectrumAnalyser, DisplayUpdatesOnlyWhenTheCounterExceedsTheHop)
{
    SpectrumAnalyser analyser;
    ASSERT_TRUE (analyser.prepare (48000));
    const uint32_t hop = analyser.getHopSize(); // 480 = 15 chunks of 32
    std::vector<double> zeros (32, 0.0);
    for (uint32_t fed = 0; fed < hop; fed += 32)
        analyser.pushMono (zeros.data(), 32);
    for (const double l : levels (analyser))
        ASSERT_EQ (l, -200.0);

    analyser.pushMono (zeros.data(), 1);
    for (const double l : levels (analyser))
        ASSERT_GT (l, -200.0);
}

TEST (SpectrumAnalyser, ClearPositionsAndResetStartFromTheFloor)
{
    for (const bool fullReset : { false, true })
    {
        SpectrumAnalyser analyser;
        ASSERT_TRUE (analyser.prepare (48000));
        feedMono (analyser, 1.0, [] (long t) { return std::sin (0.3 * t); });
        const auto before = levels (analyser);
        ASSERT_GT (*std::max_element (before.begin(), before.end()), 0.0);

        if (fullReset)
            analyser.reset();
        else
            analyser.clearPositions();
        for (const double l : levels (analyser))
            ASSERT_EQ (l, -100.0);

        // the last published frame is kept, so the next update shows the sine again
        feedMono (analyser, 0.02, [] (long) { return 0.0; });
        const auto after = levels (analyser);
        EXPECT_GT (*std::max_element (after.begin(), after.end()), -100.0);
    }
}

TEST (SpectrumAnalyser, PreparingAtTheSameRateKeepsTheStorage)
{
    SpectrumAnalyser analyser;
    ASSERT_TRUE (analyser.prepare (48000));
    const float* window = analyser.getWindow();
    feedMono (analyser, 0.5, [] (long t) { return std::sin (0.1 * t); });
    ASSERT_TRUE (analyser.prepare (48000));
    EXPECT_EQ (analyser.getWindow(), window);
    for (const double l : levels (analyser))
        ASSERT_EQ (l, -200.0);
    ASSERT_TRUE (analyser.prepare (96000));
    EXPECT_EQ (analyser.getTransformSize(), 11520u);
}

// A frame that completes is published under the analyser's lock: while a
// reader holds the lock, the audio side waits at the publication and goes on
// as soon as the reader lets go.
TEST (SpectrumAnalyser, PublicationWaitsForAReaderHoldingTheLock)
{
    SpectrumAnalyser analyser;
    ASSERT_TRUE (analyser.prepare (48000));
    const uint32_t n = analyser.getTransformSize();
    std::vector<double> chunk (32, 0.25);
    for (uint32_t fed = 0; fed + 32 < n; fed += 32)
        analyser.pushMono (chunk.data(), 32); // the first frame is one chunk short of full

    std::atomic<bool> pushed { false };
    std::thread audio;
    {
        const std::lock_guard<vell::AnalyserLock> reader (analyser.getLock());
        audio = std::thread ([&] {
            analyser.pushMono (chunk.data(), 32);
            pushed = true;
        });
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        EXPECT_FALSE (pushed.load());

        std::vector<double> copy (numBands);
        analyser.copySmoothedLevelsDb (copy.data()); // the lock is recursive
    }
    audio.join();
    EXPECT_TRUE (pushed.load());

    // Copies on another thread during feeding always see whole, finite arrays.
    std::atomic<bool> stop { false };
    std::thread readerThread ([&] {
        std::vector<double> copy (numBands);
        while (! stop)
        {
            analyser.copySmoothedLevelsDb (copy.data());
            for (const double l : copy)
                ASSERT_TRUE (std::isfinite (l) && l >= -200.0 && l < 100.0);
        }
    });
    feedMono (analyser, 1.0, [] (long t) { return std::sin (0.05 * t); });
    stop = true;
    readerThread.join();
}
