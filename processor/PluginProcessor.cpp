#include "processor/PluginProcessor.h"

QuellwoodLabsTemplateAudioProcessor::QuellwoodLabsTemplateAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                          .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false))
{
}

const juce::String QuellwoodLabsTemplateAudioProcessor::getName() const
{
    return JucePlugin_Name;
}

bool QuellwoodLabsTemplateAudioProcessor::isLayoutAccepted (const BusesLayout& layouts)
{
    if (layouts.inputBuses.size() < 1 || layouts.outputBuses.size() != 1)
        return false;

    const auto mainIn = layouts.getMainInputChannelSet();
    const auto mainOut = layouts.getMainOutputChannelSet();

    if (mainOut != juce::AudioChannelSet::mono() && mainOut != juce::AudioChannelSet::stereo())
        return false;

    if (mainIn != mainOut)
        return false;

    if (layouts.inputBuses.size() > 2)
        return false;

    if (layouts.inputBuses.size() == 2)
    {
        const auto sideChain = layouts.inputBuses[1];
        if (! sideChain.isDisabled() && sideChain != mainIn)
            return false;
    }

    return true;
}

bool QuellwoodLabsTemplateAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return isLayoutAccepted (layouts);
}

void QuellwoodLabsTemplateAudioProcessor::prepareToPlay (double, int) {}

template <typename Sample>
void QuellwoodLabsTemplateAudioProcessor::passThrough (juce::AudioBuffer<Sample>& buffer)
{
    // Input channels beyond the main bus (the side-chain) share the buffer;
    // output only ever has the main bus's channels, which already hold the input.
    const int outputs = getMainBusNumOutputChannels();
    for (int channel = outputs; channel < buffer.getNumChannels(); ++channel)
        if (channel >= getTotalNumInputChannels())
            buffer.clear (channel, 0, buffer.getNumSamples());
}

void QuellwoodLabsTemplateAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    passThrough (buffer);
}

void QuellwoodLabsTemplateAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    passThrough (buffer);
}

void QuellwoodLabsTemplateAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
}

void QuellwoodLabsTemplateAudioProcessor::setStateInformation (const void*, int) {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuellwoodLabsTemplateAudioProcessor();
}
