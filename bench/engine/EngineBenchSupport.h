#pragma once

#include "engine/chain/DspEngine.h"
#include "engine/support/FlushToZero.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace vellbench
{

/** One second of stereo noise (interleaved), the same for every run of a seed. */
inline std::vector<double> stereoNoiseSecond (double rate, std::uint32_t seed)
{
    std::vector<double> input (static_cast<size_t> (2 * static_cast<int> (rate)));
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> noise (-0.5, 0.5);
    for (auto& x : input)
        x = noise (rng);
    return input;
}

/** Times DspEngine::process over one second of stereo audio in the 32-frame
    chunks the processor hands over, and reports the counter
    "cpu_s_per_audio_s": the CPU time one second of audio takes (0.01 = 1 % of
    one core). */
inline void runEngineSecond (benchmark::State& state, vell::DspEngine& engine, double rate,
                             int analyserMode, std::uint32_t seed)
{
    const int frames = static_cast<int> (rate);
    const auto input = stereoNoiseSecond (rate, seed);

    vell::ScopedFlushToZero ftz;
    vell::StereoChunk chunk;
    for (auto _ : state)
    {
        for (int start = 0; start < frames; start += vell::maxChunkFrames)
        {
            const int n = std::min (vell::maxChunkFrames, frames - start);
            chunk.count = n;
            std::copy (input.begin() + 2 * start, input.begin() + 2 * (start + n), chunk.samples);
            engine.process (chunk, chunk, false, analyserMode);
            benchmark::DoNotOptimize (chunk.samples[0]);
        }
    }
    state.counters["cpu_s_per_audio_s"] = benchmark::Counter (1.0, benchmark::Counter::kIsIterationInvariantRate
                                                                        | benchmark::Counter::kInvert);
}

/** The fastest of a benchmark's repetitions: on a shared machine other work
    only ever adds time, so the minimum is the steadiest figure of the code's
    own cost (run with --benchmark_repetitions=N). */
inline double fastestRepetition (const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::min_element (values.begin(), values.end());
}

} // namespace vellbench
