/*
 * Builds the settings page's two fixed texts from the wrapper type, the product version and the
 * processing figures. The functions only format strings and store nothing, so the page calls them
 * again whenever it needs fresh text.
 */
#include "framework/editor/overlays/SettingsPageTexts.h"

#include "framework/processor/parameters/NumberText.h"
#include "framework/processor/host/QuellwoodLabsAudioProcessor.h"

namespace SettingsPageTexts
{
juce::String formatName (juce::AudioProcessor::WrapperType wrapperType)
{
    using W = juce::AudioProcessor::WrapperType;

    // Each name starts with a space because about() appends it straight after "Format:"; an
    // unlisted wrapper gives an empty name, so that line reads "Format: 64bit".
    switch (wrapperType)
    {
        case W::wrapperType_VST:        return " VST2";
        case W::wrapperType_VST3:       return " VST3";
        case W::wrapperType_AudioUnit:  return " AU";
        case W::wrapperType_AAX:        return " AAX";
        case W::wrapperType_LV2:        return " LV2";
        case W::wrapperType_Standalone: return " Standalone";
        default:                        return {};
    }
}

juce::String about (juce::AudioProcessor::WrapperType wrapperType)
{
    // The word size follows the pointer width of this build, and the date and time below are fixed
    // when this file is compiled.
    const juce::String wordSize = sizeof (void*) == 8 ? " 64bit" : " 32bit";

    return juce::String ("Version: ") + QuellwoodLabsAudioProcessor::productVersion + "\n"
         + "Build date: " + __DATE__ + ", " + __TIME__ + "\n"
         + "Format:" + formatName (wrapperType) + wordSize + "\n\n"
         + "Designed, built and tested by the Quellwood Labs team: signal processing, interface and "
           "quality assurance. Thanks to everyone who tried the early builds and told us what to improve."
         + "\n\n"
         + "Copyright Quellwood Labs. Free software under the GNU General Public License version 3.";
}

juce::String processing (int latencySamples, double sampleRate)
{
    // Example: 256 samples at 44100 Hz give 256 × (1000 / 44100) ≈ 5.805 ms.
    const double ms = latencySamples > 0 && sampleRate > 0.0 ? latencySamples * (1000.0 / sampleRate) : 0.0;

    return "Plugin Latency: " + juce::String (latencySamples) + " samples (" + NumberText::formatFixed (ms, 3)
         + " ms)\n\n" + "I/O Sample-Rate: " + NumberText::formatFixed (sampleRate, 0) + " Hz";
}
} // namespace SettingsPageTexts
