#include "engine/support/FlushToZero.h"
#include "engine/oversampling/HalfBandKernels.h"
#include "engine/oversampling/Oversampling.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// Cost of one oversampler chain, up and down, for one second of audio fed in
// 32-frame chunks as the engine feeds it: the CPU time per iteration is the
// CPU time per second of audio (1 ms = 0.1 % of one core in real time).
// Arguments: quality selector, sample rate, kernel set (0 SSE2, 1 widest).
template <int Channels>
static void upDownChain (benchmark::State& state)
{
    const int selector = static_cast<int> (state.range (0));
    const double rate = static_cast<double> (state.range (1));
    vell::halfband::useWidestKernels (state.range (2) != 0);

    auto stages = std::make_unique<vell::OversamplingStages<Channels>>();
    const int factor = stages->choose (selector, rate);

    const int frames = static_cast<int> (rate);
    std::vector<double> input (static_cast<size_t> (frames * Channels)), output (input.size());
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin (0.001 * static_cast<double> (i * i % 100003));
    alignas (64) double up[4 * 32 * Channels];

    vell::ScopedFlushToZero ftz;
    for (auto _ : state)
    {
        for (int done = 0; done < frames; done += 32)
        {
            const int n = std::min (32, frames - done);
            stages->upsample (input.data() + done * Channels, n, up, false);
            stages->downsample (up, n, output.data() + done * Channels);
        }
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }

    state.SetLabel (std::string ("x") + std::to_string (factor) + " " + vell::halfband::kernelName());
    vell::halfband::useWidestKernels (true);
}

static void chainArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "quality", "rate", "wide" });
    for (int wide : { 0, 1 })
    {
        b->Args ({ 0, 44100, wide });  // Eco: x2, 345 taps
        b->Args ({ 2, 44100, wide });  // Precise: x4, 345 then 51 taps
        b->Args ({ 2, 48000, wide });
        b->Args ({ 2, 96000, wide });  // Precise: x2, 51 taps
    }
    b->Unit (benchmark::kMillisecond);
}

BENCHMARK_TEMPLATE (upDownChain, 2)->Apply (chainArguments);
BENCHMARK_TEMPLATE (upDownChain, 1)->Apply (chainArguments);
