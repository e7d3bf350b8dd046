/*
 * Each rate and quality pair gets a fresh engine, with the stereo and mono engines' quality set
 * alike before prepare. A second of interleaved noise is generated once from a fixed seed. Each
 * timed iteration then copies that second, chunk by chunk, into one reused StereoChunk and
 * processes it in place with the analyser off.
 */
#include "engine/DspEngine.h"
#include "engine/FlushToZero.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>
#include <random>
#include <vector>

// Cost of DspEngine::process for one second of stereo audio, in the chunks of
// 32 frames the processor hands over. The counter "cpu_s_per_audio_s" is the
// CPU time one second of audio takes (0.01 = 1 % of one core).
static void dspEngineStereo (benchmark::State& state)
{
    const double rate = static_cast<double> (state.range (0));
    const int quality = static_cast<int> (state.range (1));

    auto engine = std::make_unique<vell::DspEngine>();
    engine->stereoEngine.settings.quality = engine->monoEngine.settings.quality = quality;
    engine->prepare (rate);
    engine->reset();

    // The frame count is the rate truncated to an int, and the input holds two interleaved samples
    // per frame.
    const int frames = static_cast<int> (rate);
    std::vector<double> input (static_cast<size_t> (2 * frames));
    std::mt19937 rng (1);
    std::uniform_real_distribution<double> noise (-0.5, 0.5);
    for (auto& x : input)
        x = noise (rng);

    // The scope covers the timed loop, so decaying filter state runs with flush-to-zero in effect.
    vell::ScopedFlushToZero ftz;
    vell::StereoChunk chunk;
    for (auto _ : state)
    {
        for (int start = 0; start < frames; start += vell::maxChunkFrames)
        {
            // At 44100 the last chunk is short: 1378 full chunks of 32 leave 4 frames. At 48000 it
            // divides exactly into 1500.
            const int n = std::min (vell::maxChunkFrames, frames - start);
            chunk.count = n;
            std::copy (input.begin() + 2 * start, input.begin() + 2 * (start + n), chunk.samples);
            engine->process (chunk, chunk, false, vell::analyserModeNone);
            benchmark::DoNotOptimize (chunk.samples[0]);
        }
    }
    // A constant 1 per iteration, as a rate and then inverted, gives seconds per iteration, which
    // is CPU seconds per audio second.
    state.counters["cpu_s_per_audio_s"] = benchmark::Counter (1.0, benchmark::Counter::kIsIterationInvariantRate
                                                                        | benchmark::Counter::kInvert);
}
BENCHMARK (dspEngineStereo)
    ->ArgNames ({ "rate", "quality" })
    ->ArgsProduct ({ { 44100, 48000 }, { 0, 1, 2 } })
    ->Unit (benchmark::kMillisecond);
