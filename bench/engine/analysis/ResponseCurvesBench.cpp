#include "engine/analysis/AutoGain.h"
#include "engine/chain/DspEngine.h"
#include "engine/filters/FilterDesign.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
/** Every band active at different gains, a 72 dB/oct high-pass and low-pass:
    the most sections a curve can have. */
std::unique_ptr<vell::DspEngine> busyEngine()
{
    auto engine = std::make_unique<vell::DspEngine>();
    engine->prepare (44100.0);
    auto& chain = engine->stereoEngine.chain;
    const double rate = chain.oversampledRate;
    for (int b = 0; b < vell::numEqBands; ++b)
    {
        vell::Biquad d;
        vell::designMatchedBell (d, (100.0 * std::pow (5.0, b)) / rate, 1.0, 2.0);
        vell::copyCoefficients (chain.bandFilters.sectionsA[b], d);
        chain.bandFilters.bandActive[b] = 1;
        chain.gainTarget[b] = b % 2 == 0 ? 2.0 : 0.5;
    }
    vell::setCascadeSections (chain.highPass.sections, vell::makeHighpassSections (6), 40.0 / rate);
    chain.highPass.kind = vell::passFilterCascade;
    vell::setCascadeSections (chain.lowPass.sections, vell::makeChebyshevSections (6), 15000.0 / rate);
    chain.lowPass.kind = vell::passFilterCascade;

    std::vector<double> f (512);
    for (int i = 0; i < 512; ++i)
        f[static_cast<size_t> (i)] = 10.0 * std::pow (4000.0, i / 511.0);
    engine->stereoEngine.grids[0].setFrequencies (f.data(), 512, chain.oversampledRate);
    return engine;
}
} // namespace

// One display curve of 512 points (message thread, on request).
static void responseCurve512 (benchmark::State& state)
{
    auto engine = busyEngine();
    std::vector<double> curve;
    for (auto _ : state)
    {
        engine->evaluateResponseCurves (0, curve, state.range (0) != 0);
        benchmark::DoNotOptimize (curve.data());
    }
}
BENCHMARK (responseCurve512)->Arg (0)->Arg (1);

// One auto-gain estimate: runs in the parameter dispatcher, possibly on the
// audio thread, after every equaliser change.
static void autoGainEstimate (benchmark::State& state)
{
    auto engine = busyEngine();
    for (auto _ : state)
    {
        vell::estimateAutoGain (engine->stereoEngine.chain);
        benchmark::DoNotOptimize (engine->stereoEngine.chain.autoGainEstimate);
    }
}
BENCHMARK (autoGainEstimate);
