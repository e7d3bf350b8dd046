// One whole refresh tick of the equaliser window: the processor's answers
// polled, parameters mirrored, layers and meters fed, dimming, then the
// whole window painted into an image, with the analyser on the output and
// four bands' dynamics at work, at 100, 125 and 150 % in the default size
// (and the tick alone, without the paint).
// The audio that keeps analyser and detectors moving runs outside the
// timing; "poll_ms" is the part spent answering the data requests (under
// the data channel's own lock, never the callback lock a block needs).
#include "editor/PluginEditor.h"
#include "framework/processor/settings/GlobalSettings.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace
{
void setPlain (QuellwoodLabsTemplateAudioProcessor& p, int index, double plain)
{
    p.setParameterFromEditor (index, p.getManager().getParameter (index).toNormalised (plain));
}

void refreshTick (benchmark::State& state)
{
    const float scale = (float) state.range (0) / 100.0f;
    const int paintMode = (int) state.range (1);
    GlobalSettings::getShared().setValue ("ui_scale", "scale", juce::String (scale, 2));

    QuellwoodLabsTemplateAudioProcessor processor;
    constexpr double rate = 48000.0;
    constexpr int blockSize = 1024;
    processor.prepareToPlay (rate, blockSize);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* product = dynamic_cast<QuellwoodLabsTemplateAudioProcessorEditor*> (editor.get());

    const double hz[] = { 90.0, 420.0, 2600.0, 9000.0 };
    for (int b = 0; b < 4; ++b)
    {
        setPlain (processor, bandParam (b, paramBandActive), 1.0);
        setPlain (processor, bandParam (b, paramBandFrequency), hz[b]);
        setPlain (processor, bandParam (b, paramBandGain), b % 2 == 0 ? 4.0 : -4.0);
        setPlain (processor, bandParam (b, paramBandDynMode), 1.0);
        setPlain (processor, bandParam (b, paramBandThreshold), -36.0);
        setPlain (processor, bandParam (b, paramBandRatio), 2.0);
    }
    setPlain (processor, paramAnalyserMode, 1.0);
    setPlain (processor, bandParam (1, paramBandSelected), 1.0);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (3);
    juce::int64 frame = 0;

    auto runAudio = [&]
    {
        for (int k = 0; k < 3; ++k)
        {
            for (int i = 0; i < blockSize; ++i, ++frame)
            {
                const double t = (double) frame / rate;
                const auto v = (float) (0.3 * std::sin (2.0 * M_PI * 110.0 * t) * (0.6 + 0.4 * std::sin (2.0 * M_PI * 0.9 * t))
                                        + 0.1 * std::sin (2.0 * M_PI * 2637.0 * t) + 0.05 * (random.nextFloat() * 2.0f - 1.0f));
                block.setSample (0, i, v);
                block.setSample (1, i, v);
            }

            processor.processBlock (block, midi);
        }
    };

    for (int i = 0; i < 60; ++i)
    {
        runAudio();
        product->runRefreshTick();
    }

    juce::Image image (juce::Image::ARGB, product->getWidth(), product->getHeight(), true);
    double pollSeconds = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        runAudio();
        // What the tick's poll costs, measured alone on a copy of its requests.
        const auto t0 = std::chrono::steady_clock::now();
        processor.pollData();
        pollSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        for (int id : { 4, 5, 6, 8, 10, 12, 14, 15, 16, 17 })
            processor.markRequested (id);
        state.ResumeTiming();

        product->runRefreshTick();

        if (paintMode != 0)
        {
            juce::Graphics g (image);

            // With the analyser running a tick dirties the display (and small
            // meter rings); a host repaints only that.
            if (paintMode == 2)
                g.reduceClipRegion (product->getDisplay().getBoundsInParent());

            product->paintEntireComponent (g, false);
        }
    }

    state.counters["poll_ms"] = benchmark::Counter (1000.0 * pollSeconds / (double) state.iterations());
    editor.reset();
}
} // namespace

// Second argument: 1 the tick with the whole window painted, 2 with the
// display's area painted, 0 the tick alone.
BENCHMARK (refreshTick)
    ->ArgsProduct ({ { 100, 125, 150 }, { 1, 2, 0 } })
    ->ArgNames ({ "scale", "paint" })
    ->Unit (benchmark::kMillisecond)
    ->MinTime (2.0);
