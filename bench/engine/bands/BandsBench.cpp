#include "bench/engine/EngineBenchSupport.h"
#include "engine/chain/DspEngine.h"
#include "engine/filters/FilterDesign.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// Cost of the whole engine with the equaliser bands in use, for one second of
// stereo audio at 48 kHz in the processor's chunks of 32 frames. The counter
// "cpu_s_per_audio_s" is the CPU time one second of audio takes on one core.
//
// Band sets: 0 the "Default" preset's bands (all four active at 0 dB, no
// dynamics; the high shelf is stood in for by a bell at the same frequency),
// 1 the same bands at 0 dB plus a few dB of boost and cut with all four
// dynamic (two with their own times, two linked) and the wide band on.
namespace
{
struct BandSetting { double hz, q, db; };

void writeBand (vell::DspEngine& e, int b, const BandSetting& s, double thresholdDb)
{
    auto apply = [&] (auto& chain)
    {
        const double g = std::pow (10.0, s.db / 20.0);
        vell::Biquad d;
        vell::designMatchedBell (d, std::min (0.25, s.hz / chain.oversampledRate), s.q,
                                 g > 1.0 ? g : (g < 1.0 ? 1.0 / g : 1.01));
        vell::setBandSection (chain, b, d);
        chain.dynamicBands.threshold[b] = std::pow (10.0, thresholdDb / 20.0);
        chain.dynamicBands.inverseThreshold[b] = 1.0 / chain.dynamicBands.threshold[b];
        chain.gainTarget[b] = g;
    };
    apply (e.stereoEngine.chain);
    apply (e.monoEngine.chain);
}
} // namespace

static void bandsStereo48k (benchmark::State& state)
{
    const double rate = 48000.0;
    const int quality = static_cast<int> (state.range (0));
    const bool dynamic = state.range (1) != 0;

    auto engine = std::make_unique<vell::DspEngine>();
    engine->stereoEngine.settings.quality = engine->monoEngine.settings.quality = quality;
    engine->prepare (rate);
    engine->stereoEngine.chain.stereoLinked = 1;

    const BandSetting defaults[4] = { { 80.0, 0.4, 0.0 }, { 400.0, 0.6, 0.0 }, { 2200.0, 0.5, 0.0 }, { 6000.0, 0.6, 0.0 } };
    const BandSetting shaped[4] = { { 80.0, 0.4, 3.0 }, { 400.0, 0.6, -2.0 }, { 2200.0, 0.5, 2.0 }, { 6000.0, 0.6, -3.0 } };
    for (int b = 0; b < 4; ++b)
    {
        writeBand (*engine, b, dynamic ? shaped[b] : defaults[b], -24.0);
        engine->setBandDynamics (b, true, dynamic ? 1 : 0, b < 2);
        engine->setBandTimes (b, false, 2.0, 5.0, 150.0);
    }
    engine->setBandDynamics (4, true, dynamic ? 1 : 0, true);
    engine->setBandTimes (4, false, 1.5, 8.0, 200.0);
    // The wide band's threshold at −20 dB.
    engine->stereoEngine.chain.dynamicBands.threshold[4] = engine->monoEngine.chain.dynamicBands.threshold[4] = 0.1;
    engine->stereoEngine.chain.dynamicBands.inverseThreshold[4] = engine->monoEngine.chain.dynamicBands.inverseThreshold[4] = 10.0;
    engine->reset();

    vellbench::runEngineSecond (state, *engine, rate, vell::analyserModeNone, 1);
}
BENCHMARK (bandsStereo48k)
    ->ArgNames ({ "quality", "dynamic" })
    ->ArgsProduct ({ { 2, 0, 1 }, { 0, 1 } })
    ->ComputeStatistics ("min", vellbench::fastestRepetition)
    ->Unit (benchmark::kMillisecond);
