#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in's processor. For now an honest pass-through with the product's
    identity and bus layouts; the equaliser replaces it. */
class QuellwoodLabsTemplateAudioProcessor : public juce::AudioProcessor
{
public:
    QuellwoodLabsTemplateAudioProcessor();
    ~QuellwoodLabsTemplateAudioProcessor() override = default;

    /** Main input and output mono or stereo and alike; the side-chain either
        off or as wide as the main bus: 4/2, 2/2, 1/1 and 2/1. */
    static bool isLayoutAccepted (const BusesLayout& layouts);

    const juce::String getName() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    bool supportsDoublePrecisionProcessing() const override { return true; }

    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

private:
    template <typename Sample>
    void passThrough (juce::AudioBuffer<Sample>& buffer);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuellwoodLabsTemplateAudioProcessor)
};
