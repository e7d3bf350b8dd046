#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The settings page's two fixed texts, filled in when the page opens. */
namespace SettingsPageTexts
{
    /** " VST2", " VST3", " AU", " AAX", " LV2" or " Standalone" for the
        plug-in format the instance runs in; empty for any other. */
    juce::String formatName (juce::AudioProcessor::WrapperType wrapperType);

    /** "Version: 2.0.2", the build's date and time, the format with the word
        size, then the credits and the rights notice, separated by empty
        lines. */
    juce::String about (juce::AudioProcessor::WrapperType wrapperType);

    /** "Plugin Latency: 64 samples (1.333 ms)" and, after an empty line,
        "I/O Sample-Rate: 48000 Hz". Milliseconds with three decimals; a
        latency or rate that is not positive gives "0.000 ms"; the rate with
        no decimals. */
    juce::String processing (int latencySamples, double sampleRate);
}
