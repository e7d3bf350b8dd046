// A processor driven the way a host drives it: bus layout, prepare, blocks of
// any size, and parameters set as the host or the editor sets them.
#pragma once

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace ProcessorTest
{
constexpr double pi = 3.141592653589793;

/** Main bus of mainChannels (1 or 2), the side-chain as wide or off. */
inline bool arrange (juce::AudioProcessor& p, int mainChannels, bool withSideChain)
{
    const auto set = mainChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.inputBuses.add (withSideChain ? set : juce::AudioChannelSet::disabled());
    layout.outputBuses.add (set);
    return p.setBusesLayout (layout);
}

/** Sets a parameter to a plain value as the host would: the value and its
    changed bits; the next block's sweep applies it. */
inline void setPlain (QuellwoodLabsTemplateAudioProcessor& p, int index, double plain)
{
    auto& param = p.getManager().getParameter (index);
    param.setValue (true, param.toNormalised (plain));
}

inline double plainOf (QuellwoodLabsTemplateAudioProcessor& p, int index)
{
    return p.getManager().getParameter (index).getPlainValue();
}

inline juce::AudioBuffer<float> sine (int channels, int frames, double frequency, double rate, float amplitude)
{
    juce::AudioBuffer<float> b (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            b.setSample (ch, i, amplitude * (float) std::sin (2.0 * pi * frequency * i / rate + 0.3 * ch));
    return b;
}

inline juce::AudioBuffer<float> noise (int channels, int frames, float amplitude, juce::int64 seed = 1)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> b (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            b.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return b;
}

/** Runs input (main channels, then the side-chain's) through the processor
    in blocks of blockSize frames; returns the main output. */
template <typename Sample = float>
juce::AudioBuffer<float> render (juce::AudioProcessor& p, const juce::AudioBuffer<float>& input,
                                 int blockSize, const juce::AudioBuffer<float>* sideChain = nullptr)
{
    const int mains = input.getNumChannels();
    const int scs = sideChain != nullptr ? sideChain->getNumChannels() : 0;
    const int frames = input.getNumSamples();
    juce::AudioBuffer<float> out (mains, frames);
    juce::AudioBuffer<Sample> block (mains + scs, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < frames; start += blockSize)
    {
        const int n = std::min (blockSize, frames - start);
        block.setSize (mains + scs, n, false, false, true);
        for (int ch = 0; ch < mains; ++ch)
            for (int i = 0; i < n; ++i)
                block.setSample (ch, i, (Sample) input.getSample (ch, start + i));
        for (int ch = 0; ch < scs; ++ch)
            for (int i = 0; i < n; ++i)
                block.setSample (mains + ch, i, (Sample) sideChain->getSample (ch, start + i));

        p.processBlock (block, midi);

        for (int ch = 0; ch < mains; ++ch)
            for (int i = 0; i < n; ++i)
                out.setSample (ch, start + i, (float) block.getSample (ch, i));
    }
    return out;
}

/** Largest difference between output and the input delayed by latency. */
inline float worstNullError (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int latency)
{
    float worst = 0.0f;
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        for (int i = latency; i < input.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (output.getSample (ch, i) - input.getSample (ch, i - latency)));
    return worst;
}

/** Amplitude of the component at frequency over frames [from, from + count),
    by correlation with a sine and a cosine (count holding whole periods). */
inline double amplitudeAt (const juce::AudioBuffer<float>& b, int channel, double frequency, double rate, int from, int count)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double w = 2.0 * pi * frequency * (from + i) / rate;
        re += b.getSample (channel, from + i) * std::cos (w);
        im += b.getSample (channel, from + i) * std::sin (w);
    }
    return 2.0 * std::hypot (re, im) / count;
}

/** A processor prepared at rate for a main bus of channels with or without
    a side-chain bus. */
class PreparedProcessor : public ::testing::Test
{
protected:
    void prepare (int channels, bool sideChain, double rate, int blockSize = 512)
    {
        processor = std::make_unique<QuellwoodLabsTemplateAudioProcessor>();
        ASSERT_TRUE (arrange (*processor, channels, sideChain));
        processor->prepareToPlay (rate, blockSize);
        sampleRate = rate;
    }

    QuellwoodLabsTemplateAudioProcessor& proc() { return *processor; }

    std::unique_ptr<QuellwoodLabsTemplateAudioProcessor> processor;
    double sampleRate = 48000.0;
};
} // namespace ProcessorTest
