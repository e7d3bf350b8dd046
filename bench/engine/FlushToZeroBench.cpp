/*
 * Argument 0 halves 1.0 4096 times in the default floating-point mode, and argument 1 runs the
 * same loop under flush-to-zero.
 */
#include "engine/FlushToZero.h"

#include <benchmark/benchmark.h>

// A decaying one-pole, the typical denormal trap, with and without flush-to-zero.
static void decayingOnePole (benchmark::State& state)
{
    const bool flush = state.range (0) != 0;
    for (auto _ : state)
    {
        if (flush)
        {
            // The scope is built inside the timed loop, so its setup and restore are timed on
            // every iteration.
            vell::ScopedFlushToZero ftz;
            double y = 1.0;
            for (int i = 0; i < 4096; ++i)
                y *= 0.5;
            benchmark::DoNotOptimize (y);
        }
        else
        {
            double y = 1.0;
            for (int i = 0; i < 4096; ++i)
                y *= 0.5;
            benchmark::DoNotOptimize (y);
        }
    }
}
BENCHMARK (decayingOnePole)->Arg (0)->Arg (1);
