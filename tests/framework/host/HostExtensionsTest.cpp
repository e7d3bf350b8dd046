#include "framework/processor/host/HostExtensions.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

namespace
{
/** Two parameters as the vendor-specific calls see them: 0 a gain of
    -12..12 dB shown with two decimals, 1 a switch labelled "Off|On"; any other
    index is the invalid parameter (continuous, shown as "0"). */
struct FakeParameters : VendorParameterAccess
{
    juce::String normalisedToText (int index, float normalised) override
    {
        lastIndex = index;
        lastNormalised = normalised;
        if (index == 0)
            return juce::String (-12.0 + 24.0 * normalised, 2);
        if (index == 1)
            return normalised >= 0.5f ? "On" : "Off";
        return longText.isNotEmpty() ? longText : "0";
    }

    bool textToNormalised (int index, const juce::String& text, float& normalised) override
    {
        lastIndex = index;
        lastText = text;
        normalised = 0.25f; // the current value's position, also when the text is not understood
        if (index == 1 && (text == "On" || text == "Off"))
            return (normalised = text == "On" ? 1.0f : 0.0f), true;
        if (index == 0 && text.containsOnly ("-0123456789."))
            return (normalised = (float) ((text.getDoubleValue() + 12.0) / 24.0)), true;
        return false;
    }

    int getNumSteps (int index) override
    {
        lastIndex = index;
        return index == 1 ? 2 : 0;
    }

    int lastIndex = -99;
    float lastNormalised = -1.0f;
    juce::String lastText, longText;
};

using Buffer = std::array<char, 300>;

Buffer makeBuffer (const char* text)
{
    Buffer buffer;
    buffer.fill ('#'); // bytes after the first 256 must stay as they are
    std::strcpy (buffer.data(), text);
    return buffer;
}
} // namespace

TEST (HostExtensions, CanDoAnswersOnlyTheCockosExtensions)
{
    EXPECT_EQ (answerHostCanDo ("hasCockosExtensions"), (int) 0xbeef0000u);

    for (const char* text : { "receiveVstEvents", "hasCockosViewAsConfig", "hasCockosExtensionsX", "hascockosextensions", "" })
        EXPECT_EQ (answerHostCanDo (text), 0) << text;

    EXPECT_EQ (answerHostCanDo (nullptr), 0);
}

TEST (HostExtensions, VendorSpecificParameterCalls)
{
    struct Case
    {
        int index;
        juce::pointer_sized_int value;
        const char* bufferIn;
        float opt;
        juce::pointer_sized_int result;
        const char* bufferOut;
    };

    const Case cases[] = {
        { 7, 0, "", 0.5f, 0xbeef, "0.00" },          // text of the middle position of the gain
        { 7, 0, "", 1.0f, 0xbeef, "12.00" },
        { 7, 1, "", 1.0f, 0xbeef, "On" },
        { 7, 72, "", 0.3f, 0xbeef, "0" },            // outside the list: the invalid parameter
        { 8, 1, "x", 0.0f, 0xbeef, "x" },            // a switch is stepped
        { 8, 0, "x", 0.0f, 0, "x" },                 // a continuous parameter is not
        { 27, 1, "On", 0.0f, 0xbeef, "1.000000" },
        { 27, 1, "Off", 0.0f, 0xbeef, "0.000000" },
        { 27, 0, "6", 0.0f, 0xbeef, "0.750000" },
        { 27, 1, "Maybe", 0.0f, 0xbeef, "" },        // not understood: an empty text, still handled
        { 9, 0, "x", 0.5f, 0, "x" },                 // other indices are not ours
        { -1, 0, "x", 0.5f, 0, "x" },
    };

    for (const auto& c : cases)
    {
        FakeParameters parameters;
        auto buffer = makeBuffer (c.bufferIn);
        EXPECT_EQ (answerHostVendorSpecific (c.index, c.value, buffer.data(), c.opt, parameters), c.result)
            << "index " << c.index << ", parameter " << c.value;
        EXPECT_STREQ (buffer.data(), c.bufferOut) << "index " << c.index << ", parameter " << c.value;
        EXPECT_EQ (buffer[299], '#');
    }
}

TEST (HostExtensions, VendorSpecificValuesFromTheHostAreKeptInRange)
{
    FakeParameters parameters;

    // A null buffer is never written; 7 and 27 still count as handled.
    EXPECT_EQ (answerHostVendorSpecific (7, 0, nullptr, 0.5f, parameters), 0xbeef);
    EXPECT_EQ (answerHostVendorSpecific (27, 0, nullptr, 0.5f, parameters), 0xbeef);

    // A parameter number that does not fit an int addresses no parameter
    // instead of wrapping round onto one.
    if (sizeof (juce::pointer_sized_int) > sizeof (int))
    {
        const auto huge = (juce::pointer_sized_int) ((juce::int64) 1 << 32) + 1;
        EXPECT_EQ (answerHostVendorSpecific (8, huge, nullptr, 0.0f, parameters), 0);
        EXPECT_EQ (parameters.lastIndex, -1);
    }

    // Normalised values from the host reach the parameter inside 0..1.
    auto buffer = makeBuffer ("");
    const std::pair<float, float> optCases[] = { { std::nanf (""), 0.0f }, { 2.0f, 1.0f }, { -3.0f, 0.0f }, { 0.125f, 0.125f } };
    for (const auto& [opt, expected] : optCases)
    {
        answerHostVendorSpecific (7, 0, buffer.data(), opt, parameters);
        EXPECT_EQ (parameters.lastNormalised, expected) << opt;
    }

    // Text to parse: each byte is one character of that code.
    buffer = makeBuffer ("\xb5s \xff");
    answerHostVendorSpecific (27, 1, buffer.data(), 0.0f, parameters);
    EXPECT_EQ (parameters.lastText, juce::String (juce::CharPointer_UTF8 ("\xc2\xb5s \xc3\xbf")));

    // A text without terminator is read no further than 255 bytes.
    buffer.fill ('7');
    answerHostVendorSpecific (27, 0, buffer.data(), 0.0f, parameters);
    EXPECT_EQ (parameters.lastText.length(), vendorTextBufferSize - 1);

    // A long text is cut at 256 bytes with its terminator, on a whole character.
    parameters.longText = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 400);
    buffer = makeBuffer ("");
    answerHostVendorSpecific (7, 50, buffer.data(), 0.5f, parameters);
    EXPECT_EQ (std::strlen (buffer.data()), 254u);
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (buffer.data(), 254));
    EXPECT_EQ (buffer[256], '#');
}

TEST (HostExtensions, LatencyRouteByInterfaceAndHost)
{
    using P = juce::AudioProcessor;
    struct Case
    {
        P::WrapperType wrapper;
        bool reaperOrLogic;
        LatencyRoute route;
    };

    const Case cases[] = {
        { P::wrapperType_AudioUnit, true, LatencyRoute::reportAtOnce },
        { P::wrapperType_AudioUnit, false, LatencyRoute::deferWhileRunning },
        { P::wrapperType_VST, false, LatencyRoute::deferWhileRunning },
        { P::wrapperType_VST, true, LatencyRoute::deferWhileRunning },
        { P::wrapperType_AAX, false, LatencyRoute::reportAndFlagWhileRunning },
        { P::wrapperType_VST3, true, LatencyRoute::reportAndFlagWhileRunning },
        { P::wrapperType_Standalone, false, LatencyRoute::reportAndFlagWhileRunning },
    };

    for (const auto& c : cases)
        EXPECT_EQ (latencyRouteFor (c.wrapper, c.reaperOrLogic), c.route) << (int) c.wrapper << " " << c.reaperOrLogic;
}

TEST (HostExtensions, LatencyChangesReachTheHostOnlyWhenItCanTakeThem)
{
    struct Case
    {
        LatencyRoute route;
        bool running;
        bool reportNow;
        bool pending;
    };

    const Case cases[] = {
        { LatencyRoute::deferWhileRunning, false, true, false },   // VST2 before any block
        { LatencyRoute::deferWhileRunning, true, false, true },    // VST2 after a block: wait for a restart
        { LatencyRoute::reportAndFlagWhileRunning, true, true, true }, // AAX while audio runs
        { LatencyRoute::reportAndFlagWhileRunning, false, true, false },
        { LatencyRoute::reportAtOnce, true, true, false },
    };

    for (const auto& c : cases)
    {
        LatencyBookkeeping latency;
        latency.resetTo (184);
        int queries = 0;
        const auto running = [&] { ++queries; return c.running; };

        EXPECT_EQ (latency.update (25, c.route, running), c.reportNow);
        EXPECT_EQ (latency.getRequestedLatency(), 25);
        EXPECT_EQ (latency.isChangePending(), c.pending);

        // The same request again changes nothing and asks nobody.
        EXPECT_FALSE (latency.update (25, c.route, running));
        EXPECT_EQ (latency.isChangePending(), c.pending);
        EXPECT_EQ (queries, 1);

        EXPECT_EQ (latency.takeChangePending(), c.pending);
        EXPECT_FALSE (latency.isChangePending());
    }

    // A pending change is dropped when the host stops and is told again.
    LatencyBookkeeping latency;
    latency.update (25, LatencyRoute::deferWhileRunning, [] { return true; });
    latency.resetTo (0);
    EXPECT_FALSE (latency.isChangePending());
    EXPECT_EQ (latency.getRequestedLatency(), 0);
}

TEST (HostExtensions, LatencyBannerText)
{
    EXPECT_EQ (latencyBannerText (184),
               "The plugin latency has been changed to 184 samples. Please restart playback to refresh DAW latency compensation.");
}

TEST (HostExtensions, ParseVersionNumber)
{
    const std::pair<const char*, double> cases[] = {
        { "1.3.0", 1.003 },
        { "2.0.2", 2.000002 },
        { "", 0.0 },
        { "2", 2.0 },
        { "1.abc.5", 1.000005 },     // a component that is no number counts 0
        { "1.1000", 2.0 },           // large components overlap the next place
        { "1e999.1", 0.001 },        // an infinite component counts 0
        { "\"1.3\".5", 0.005 },      // a quoted text is one component
    };

    for (const auto& [text, expected] : cases)
        EXPECT_DOUBLE_EQ (parseVersionNumber (text), expected) << text;

    EXPECT_LT (parseVersionNumber ("1.2.9"), parseVersionNumber ("1.3.0"));

    // A hostile text with very many components ends quickly with a finite number.
    const auto many = juce::String::repeatedString (".1", 20000);
    EXPECT_NEAR (parseVersionNumber (many), 1.0 / 999.0, 1e-12);
}
