#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

// Cost of the whole processor for one second of stereo audio at 48 kHz in
// host blocks of 512 frames: sweep, chunking, conversion and the engine. The
// counter "cpu_s_per_audio_s" is the CPU time one second of audio takes.
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

enum Setting
{
    defaultPreset = 0,
    allBandsDynamic = 1
};

void setPlain (QuellwoodLabsTemplateAudioProcessor& p, int index, double plain)
{
    auto& param = p.getManager().getParameter (index);
    param.setValue (true, param.toNormalised (plain));
}

void processorStereo (benchmark::State& state)
{
    // Settings stay out of the user's own data folder.
    setenv ("QUELLWOOD_LABS_DATA_DIR", juce::File::getSpecialLocation (juce::File::tempDirectory)
                                           .getChildFile ("vell-bench").getFullPathName().toRawUTF8(), 0);

    const int quality = static_cast<int> (state.range (0));
    const auto setting = static_cast<Setting> (state.range (1));

    auto p = std::make_unique<QuellwoodLabsTemplateAudioProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    p->setBusesLayout (layout);

    setPlain (*p, paramQuality, quality);
    if (setting == allBandsDynamic)
    {
        // Every band acting on its own detector, the wide band on the rest.
        for (int b = 0; b < numParamBands; ++b)
        {
            setPlain (*p, bandParam (b, paramBandGain), b % 2 == 0 ? 4.0 : -4.0);
            setPlain (*p, bandParam (b, paramBandDynMode), bandDynOn);
            setPlain (*p, bandParam (b, paramBandThreshold), -30.0);
        }
        setPlain (*p, paramWideDynActive, 1.0);
        setPlain (*p, paramWideThreshold, -30.0);
    }
    p->prepareToPlay (rate, blockSize);

    const int frames = static_cast<int> (rate);
    juce::AudioBuffer<float> input (2, frames);
    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            input.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        for (int start = 0; start < frames; start += blockSize)
        {
            const int n = std::min (blockSize, frames - start);
            block.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, start, n);
            p->processBlock (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0)[0]);
        }
    }
    state.counters["cpu_s_per_audio_s"] = benchmark::Counter (1.0, benchmark::Counter::kIsIterationInvariantRate
                                                                        | benchmark::Counter::kInvert);
}
} // namespace

// quality: 0 "Eco", 1 legacy, 2 "Precise-"; setting: 0 "Default", 1 four dynamic bands and the wide band.
BENCHMARK (processorStereo)
    ->ArgNames ({ "quality", "setting" })
    ->ArgsProduct ({ { 0, 1, 2 }, { defaultPreset, allBandsDynamic } })
    ->Unit (benchmark::kMillisecond);
