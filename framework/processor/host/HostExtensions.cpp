#include "framework/processor/host/HostExtensions.h"

#include <cmath>
#include <cstring>
#include <limits>

std::atomic<bool> aaxSteppedForceOldBehavior { false };

namespace
{
// REAPER's vendor-specific requests on parameters.
constexpr int vendorParameterText = 7;
constexpr int vendorParameterIsStepped = 8;
constexpr int vendorParseParameterText = 27;

int toParamIndex (juce::pointer_sized_int value)
{
    // A value that does not fit an int must not wrap round onto a real index.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return -1;

    return (int) value;
}

/** The host's normalised value as the parameters expect it: inside 0..1 and a number. */
float toNormalisedRange (float value)
{
    if (! (value >= 0.0f))
        return 0.0f;

    return juce::jmin (value, 1.0f);
}

void writeText (void* buffer, const juce::String& text)
{
    // Whole UTF-8 characters only, so a cut text is still valid.
    text.copyToUTF8 (static_cast<char*> (buffer), (size_t) vendorTextBufferSize);
}

/** The zero-terminated bytes in buffer, each byte one character of that code,
    read no further than the buffer size the host is assumed to provide. */
juce::String readByteText (const void* buffer)
{
    const auto* bytes = static_cast<const unsigned char*> (buffer);
    juce::juce_wchar characters[vendorTextBufferSize] = {};

    for (int i = 0; i < vendorTextBufferSize - 1 && bytes[i] != 0; ++i)
        characters[i] = (juce::juce_wchar) bytes[i];

    return juce::String (juce::CharPointer_UTF32 (characters));
}
} // namespace

int answerHostCanDo (const char* text)
{
    if (text == nullptr)
        return 0;

    return std::strcmp (text, "hasCockosExtensions") == 0 ? cockosExtensionsAnswer : 0;
}

juce::pointer_sized_int answerHostVendorSpecific (int index, juce::pointer_sized_int value, void* buffer, float opt,
                                                  VendorParameterAccess& parameters)
{
    const int paramIndex = toParamIndex (value);

    switch (index)
    {
        case vendorParameterText:
            if (buffer != nullptr)
                writeText (buffer, parameters.normalisedToText (paramIndex, toNormalisedRange (opt)));

            return vendorCallHandled;

        case vendorParameterIsStepped:
            return parameters.getNumSteps (paramIndex) > 0 ? vendorCallHandled : 0;

        case vendorParseParameterText:
        {
            if (buffer == nullptr)
                return vendorCallHandled;

            float normalised = 0.0f;
            const bool understood = parameters.textToNormalised (paramIndex, readByteText (buffer), normalised)
                                 && std::isfinite (normalised);

            // "%f" without the C library's locale: a host may have switched the
            // decimal separator to a comma.
            writeText (buffer, understood ? juce::String ((double) normalised, 6) : juce::String());
            return vendorCallHandled;
        }

        default:
            return 0;
    }
}

LatencyRoute latencyRouteFor (juce::AudioProcessor::WrapperType wrapper, bool hostIsReaperOrLogic)
{
    switch (wrapper)
    {
        case juce::AudioProcessor::wrapperType_AudioUnit:
            return hostIsReaperOrLogic ? LatencyRoute::reportAtOnce : LatencyRoute::deferWhileRunning;

        case juce::AudioProcessor::wrapperType_VST:
            return LatencyRoute::deferWhileRunning;

        default:
            return LatencyRoute::reportAndFlagWhileRunning;
    }
}

bool LatencyBookkeeping::settle (LatencyRoute route, bool running)
{
    bool reportNow = true;
    bool pending = false;

    switch (route)
    {
        case LatencyRoute::reportAtOnce:
            break;

        case LatencyRoute::deferWhileRunning:
            reportNow = ! running;
            pending = running;
            break;

        case LatencyRoute::reportAndFlagWhileRunning:
            pending = running;
            break;
    }

    latencyChangePending = pending;
    return reportNow;
}

void LatencyBookkeeping::resetTo (int reportedLatency)
{
    requestedLatency = reportedLatency;
    latencyChangePending = false;
}

juce::String latencyBannerText (int samples)
{
    return "The plugin latency has been changed to " + juce::String (samples)
         + " samples. Please restart playback to refresh DAW latency compensation.";
}

double parseVersionNumber (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, ".", "\"");

    double result = 0.0;
    double weight = 1.0;

    // Past a few hundred components the weight is 0 and nothing more can add.
    for (int i = 0; i < tokens.size() && weight > 0.0; ++i, weight *= 0.001)
    {
        const double component = tokens[i].getDoubleValue();

        if (std::isfinite (component))
            result += component * weight;
    }

    return result;
}
