// REAPER's parameter extensions and REAPER's extension API as the built VST2
// binary answers them to a bare host pretending to be REAPER.
#include "BuiltVst2.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
using namespace rawvst2;

// The value the built plug-in returns from effVendorSpecific for a handled request; unhandled ones
// return 0, as the last checks show.
constexpr VstIntPtr vendorHandled = 0xbeef;

// Counts the recorded private-opcode calls with the given index, such as function lookups or track
// queries. Only calls since the host was built or last cleared are seen.
size_t countReaperCalls (const FakeHost& host, int index)
{
    size_t n = 0;

    for (const auto& call : host.callsWithOpcode (reaperOpcode))
        n += call.index == index ? 1 : 0;

    return n;
}
} // namespace

// The host here does not pretend, yet these requests are still answered.
TEST (RawVst2Extensions, VendorSpecificParameterExtensions)
{
    FakeHost host;
    Effect effect (builtEntry(), host);
    ASSERT_TRUE (effect.isValid());
    effect.start (48000.0, 256, false);

    constexpr int bandActive = 1; // "Off|On"
    constexpr int bandGain = 2;   // continuous
    constexpr int bandType = 5;   // "Low S|Bell|High S"

    struct TextCase
    {
        int parameter;
        float value;
        const char* text;
    };

    // Index 7: the text of an arbitrary value, without unit.
    for (const auto& c : { TextCase { bandActive, 0.0f, "Off" }, TextCase { bandActive, 1.0f, "On" },
                           TextCase { bandType, 0.0f, "Low S" }, TextCase { bandType, 1.0f, "High S" } })
    {
        // Pre-filled so that a request that writes nothing fails the text comparison.
        char buffer[256] = "untouched";
        // The float argument carries the value to describe, not the parameter's current one:
        // bandType at 1.0 reads "High S", the last of its three choices.
        EXPECT_EQ (effect.vendorSpecific (effGetParamDisplay, c.parameter, buffer, c.value), vendorHandled);
        EXPECT_STREQ (buffer, c.text) << "parameter " << c.parameter << " at " << c.value;
    }

    // Index 27: a text read into a normalised value, written back with "%f".
    struct ParseCase
    {
        int parameter;
        const char* text;
        const char* answer;
    };

    // "off" in lower case still reads as 0, and "sideways" matches no choice, so the answer is
    // empty while the request still reports handled.
    for (const auto& c : { ParseCase { bandActive, "On", "1.000000" }, ParseCase { bandActive, "off", "0.000000" },
                           ParseCase { bandType, "High S", "1.000000" }, ParseCase { bandActive, "sideways", "" } })
    {
        // snprintf truncates to 255 bytes and terminates, and the plug-in writes its answer over
        // the same buffer.
        char buffer[256] = {};
        std::snprintf (buffer, sizeof (buffer), "%s", c.text);
        EXPECT_EQ (effect.vendorSpecific (27, c.parameter, buffer, 0.0f), vendorHandled);
        EXPECT_STREQ (buffer, c.answer) << "parameter " << c.parameter << " reading \"" << c.text << '"';
    }

    // Index 8: is the parameter stepped.
    EXPECT_EQ (effect.vendorSpecific (8, bandActive, nullptr, 0.0f), vendorHandled);
    EXPECT_EQ (effect.vendorSpecific (8, bandType, nullptr, 0.0f), vendorHandled);
    // The continuous gain answers 0, the same as an unhandled request.
    EXPECT_EQ (effect.vendorSpecific (8, bandGain, nullptr, 0.0f), 0);

    // Anything else is not handled.
    char buffer[256] = "untouched";
    EXPECT_EQ (effect.vendorSpecific (99, bandActive, buffer, 0.5f), 0);
    // An unhandled index leaves the buffer untouched.
    EXPECT_STREQ (buffer, "untouched");
}

//==============================================================================
// REAPER. The plug-in resolves REAPER's functions once per process, so a
// scenario that must see the first lookup runs in a process of its own.

TEST (RawVst2Reaper, TrackNameReachesTheInstanceName)
{
    // Version 2400 with pretendReaper set; every function stays offered by default.
    FakeHost host ({ 2400, true });
    // The quotes and ampersand must survive the state's XML escaping, which attributeOf decodes
    // back.
    host.behaviour.trackName = "Lead \"Vox\" & Pad";
    Effect effect (builtEntry(), host);
    ASSERT_TRUE (effect.isValid());
    effect.start (48000.0, 256, false);

    const auto name = instanceNameOf (effect);
    // rfind at position 0 is a starts-with test, so text after the quoted track name is allowed.
    EXPECT_EQ (name.rfind ("ZMK Vell \"Lead \"Vox\" & Pad\"", 0), 0u) << name;

    // The track is asked for this instance's own effect record.
    bool askedForOwnTrack = false;
    for (const auto& call : host.callsWithOpcode (reaperOpcode))
        askedForOwnTrack |= call.index == reaperTrackOfEffect && call.effect == effect.get() && call.value == 1;

    EXPECT_TRUE (askedForOwnTrack);
}

TEST (RawVst2Reaper, LaterInstancesLookNothingUpButAskForTheirOwnTrack)
{
    FakeHost host ({ 2400, true });
    Effect first (builtEntry(), host);
    ASSERT_TRUE (first.isValid());

    // Clearing leaves only the second instance's calls. The track name is read when asked, so
    // changing it after the first exists still takes effect.
    host.clearCalls();
    host.behaviour.trackName = "Second";
    Effect second (builtEntry(), host);
    ASSERT_TRUE (second.isValid());
    second.start (48000.0, 256, false);
    const auto name = instanceNameOf (second);

    // Relies on the functions being resolved already in this process, by the first instance or an
    // earlier test.
    EXPECT_EQ (countReaperCalls (host, reaperFunctionLookup), 0u);
    EXPECT_EQ (name.rfind ("ZMK Vell \"Second\"", 0), 0u) << name;

    for (const auto& call : host.callsWithOpcode (reaperOpcode))
    {
        if (call.index == reaperTrackOfEffect)
        {
            EXPECT_EQ (call.effect, second.get());
        }
    }
}

TEST (RawVst2Reaper, WithoutGetCursorPositionTheExtensionIsLeftOut)
{
    // The "threadsafe" style runs the child by re-executing the test binary, so its process has
    // made no lookup yet.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    const auto scenario = []
    {
        FakeHost host ({ 2400, true });
        host.behaviour.offerCursorPosition = false;
        bool ok = true;

        {
            Effect effect (builtEntry(), host);
            effect.start (48000.0, 256, false);
            const auto name = instanceNameOf (effect);
            const auto lookups = countReaperCalls (host, reaperFunctionLookup);
            const auto trackQueries = countReaperCalls (host, reaperTrackOfEffect);

            // Lookups must have been tried, but with the cursor function missing, no track query
            // may follow and the name must hold no quoted track name.
            if (! effect.isValid() || lookups == 0 || trackQueries != 0 || name.find ('"') != std::string::npos)
            {
                std::fprintf (stderr, "valid %d, lookups %zu, track queries %zu, name '%s'\n", (int) effect.isValid(),
                              lookups, trackQueries, name.c_str());
                ok = false;
            }
        }

        std::fflush (stderr);
        // _Exit skips exit handlers and does not flush stdio, hence the flush above. The Effect
        // was already closed when its scope ended.
        std::_Exit (ok ? 0 : 1);
    };

    // The empty pattern accepts any stderr, so only exit code 0 decides, and the printed line
    // shows on failure.
    EXPECT_EXIT (scenario(), ::testing::ExitedWithCode (0), "");
}
