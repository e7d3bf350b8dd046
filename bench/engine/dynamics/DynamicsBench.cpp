/*
 * Dynamics pieces are timed one at a time at a fixed rate of 4 × 44100. The band detector runs
 * over 32-frame chunks for one and two channels, with both curve settings. The ratio curve is
 * evaluated over 256 levels, the stereo side-chain weighting over one chunk, and the gain and
 * level meters together. All inputs come from programChunk and are built before timing.
 */
#include "engine/dynamics/BandDetector.h"
#include "engine/dynamics/DynamicsMeters.h"
#include "engine/dynamics/SideChainWeighting.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double rate = 176400.0;

template <int Channels>
vell::AudioChunk<Channels> programChunk (int offset)
{
    vell::AudioChunk<Channels> chunk;
    chunk.count = vell::maxChunkFrames;
    for (int i = 0; i < vell::maxChunkFrames; ++i)
        for (int c = 0; c < Channels; ++c)
        {
            // The envelope swings between 0.3 and 1.0 and repeats about every 15708 frames. Adding
            // c to the phase gives each channel a different signal.
            const int n = offset + i;
            // A tone whose loudness swings across the threshold, so the gain
            // moves and its coefficients are recomputed often.
            chunk.samples[i * Channels + c] = (0.3 + 0.7 * std::abs (std::sin (n * 2e-4))) * std::sin (n * 0.05 + c);
        }
    return chunk;
}

// One band-processing call's detector work: 32 oversampled frames.
template <int Channels>
void detectorChunk (benchmark::State& state)
{
    vell::BandDetector<Channels> detector;
    detector.prepare (rate);
    detector.setTimes (5.0, 80.0, rate);
    detector.curve.init (state.range (0) != 0, 3.0);
    vell::AudioChunk<Channels> inputs[64];
    for (int k = 0; k < 64; ++k)
        inputs[k] = programChunk<Channels> (k * 32 * 97);
    vell::AudioChunk<Channels> level, gain;
    int k = 0;
    for (auto _ : state)
    {
        // Masking with 63 cycles through the 64 prepared chunks in order.
        detector.process (inputs[k++ & 63], level, gain, 2.0);
        benchmark::DoNotOptimize (gain.samples);
    }
    state.SetItemsProcessed (state.iterations() * vell::maxChunkFrames);
}
BENCHMARK_TEMPLATE (detectorChunk, 1)->Arg (0)->Arg (1);
BENCHMARK_TEMPLATE (detectorChunk, 2)->Arg (0)->Arg (1);

void ratioCurveEval (benchmark::State& state)
{
    vell::RatioCurve curve;
    curve.init (false, 4.0);
    double levels[256];
    // The levels run from −40 dB to +30 dB in 255 equal steps of about 0.27 dB, converted to
    // linear amplitude.
    for (int i = 0; i < 256; ++i)
        levels[i] = std::pow (10.0, (-40.0 + 70.0 * i / 255.0) / 20.0);
    for (auto _ : state)
    {
        double sum = 0.0;
        for (double level : levels)
            sum += curve.eval (level, 1.0);
        benchmark::DoNotOptimize (sum);
    }
    state.SetItemsProcessed (state.iterations() * 256);
}
BENCHMARK (ratioCurveEval);

void sideChainWeightingChunk (benchmark::State& state)
{
    vell::SideChainWeighting<2> weighting;
    weighting.prepare (rate);
    auto chunk = programChunk<2> (0);
    for (auto _ : state)
    {
        weighting.process (chunk);
        benchmark::DoNotOptimize (chunk.samples);
    }
    state.SetItemsProcessed (state.iterations() * vell::maxChunkFrames);
}
BENCHMARK (sideChainWeightingChunk);

void metersUpdate (benchmark::State& state)
{
    vell::GainMeter<2> gainMeter;
    vell::LevelMeter<2> levelMeter;
    gainMeter.prepare (rate);
    levelMeter.prepare (rate);
    // Gain and level take different stretches of the test signal, starting at frames 0 and 1000.
    auto gain = programChunk<2> (0), level = programChunk<2> (1000);
    for (auto _ : state)
    {
        gainMeter.update (gain, false);
        levelMeter.update (level);
        benchmark::DoNotOptimize (gainMeter.value + levelMeter.value);
    }
}
BENCHMARK (metersUpdate);
} // namespace
