#include "bench/engine/EngineBenchSupport.h"
#include "engine/chain/DspEngine.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>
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

    vellbench::runEngineSecond (state, *engine, rate, vell::analyserModeNone, 1);
}
BENCHMARK (dspEngineStereo)
    ->ArgNames ({ "rate", "quality" })
    ->ArgsProduct ({ { 44100, 48000 }, { 0, 1, 2 } })
    ->ComputeStatistics ("min", vellbench::fastestRepetition)
    ->Unit (benchmark::kMillisecond);
