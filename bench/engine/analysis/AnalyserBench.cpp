#include "bench/engine/EngineBenchSupport.h"
#include "engine/chain/DspEngine.h"
#include "engine/analysis/RealFft.h"
#include "engine/analysis/SpectrumAnalyser.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace
{
// One transform of each length the analyser picks (8 kHz .. 384 kHz).
void realFftTransform (benchmark::State& state)
{
    const auto n = static_cast<uint32_t> (state.range (0));
    vell::RealFftSetupPtr setup (vell::RealFft::createSetup (n));
    vell::AlignedArray<float> input, output, work;
    input.allocate (n);
    output.allocate (n);
    work.allocate (n);

    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (uint32_t i = 0; i < n; ++i)
        input[i] = dist (rng);

    for (auto _ : state)
    {
        vell::RealFft::transform (*setup.get(), input.data(), output.data(), work.data());
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * n);
}
BENCHMARK (realFftTransform)->Arg (960)->Arg (2560)->Arg (3840)->Arg (5120)->Arg (5760)->Arg (10240)
    ->Arg (11520)->Arg (20000)->Arg (21600)->Arg (43200)->Unit (benchmark::kMicrosecond);

// One second of audio through the analyser in 32-frame chunks, the way the
// engine feeds it: the cost the analyser adds per audio-second.
void analyserPerAudioSecond (benchmark::State& state)
{
    const double rate = static_cast<double> (state.range (0));
    const bool stereo = state.range (1) != 0;
    vell::SpectrumAnalyser analyser;
    analyser.prepare (rate);

    const int frames = static_cast<int> (rate);
    std::vector<double> audio (size_t (frames) * 2);
    std::mt19937 rng (2);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    for (auto& s : audio)
        s = dist (rng);

    for (auto _ : state)
    {
        for (int start = 0; start + 32 <= frames; start += 32)
        {
            if (stereo)
                analyser.pushStereo (audio.data() + 2 * start, 32);
            else
                analyser.pushMono (audio.data() + start, 32);
        }
        benchmark::ClobberMemory();
    }
    state.counters["audio_s_per_s"] = benchmark::Counter (double (state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK (analyserPerAudioSecond)->ArgNames ({ "rate", "stereo" })
    ->Args ({ 48000, 1 })->Args ({ 48000, 0 })->Args ({ 44100, 1 })->Args ({ 96000, 1 })
    ->Unit (benchmark::kMillisecond);

// One second of stereo audio through the whole engine at 48 kHz in "Eco",
// with the analyser off, fed the input ("Analyzer: Out") and fed the weighted
// detector view ("Analyzer: SC" in "Int SC"); the differences are what the
// analyser adds to the engine's own cost.
void engineEcoWithAnalyser (benchmark::State& state)
{
    const double rate = 48000.0;
    const int analyserMode = static_cast<int> (state.range (0));

    auto engine = std::make_unique<vell::DspEngine>();
    engine->stereoEngine.settings.quality = engine->monoEngine.settings.quality = 0;
    engine->prepare (rate);
    engine->reset();

    vellbench::runEngineSecond (state, *engine, rate, analyserMode, 3);
}
BENCHMARK (engineEcoWithAnalyser)->ArgName ("analyserMode")
    ->Arg (vell::analyserModeNone)->Arg (vell::analyserModeOutput)->Arg (vell::analyserModeSideChain)
    ->Unit (benchmark::kMillisecond);
} // namespace
