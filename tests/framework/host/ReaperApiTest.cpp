/*
 * Checks how ReaperApi and ReaperExtensions work through a host callback. FakeReaper answers
 * function lookups by name from its map, and answers the track query with the address of a static
 * char. Each test resolves an api from that callback, then builds extensions from the same
 * callback and api. The tests cover which functions resolve, how a track name becomes a plain and
 * then a unique instance name, the fallback when the audio-running function is absent, and
 * attach's shared table. FakeReaper's static members outlive each instance, so every case resets
 * the ones it relies on.
 */
#include "framework/processor/host/InstanceRegistry.h"
#include "framework/processor/host/ReaperApi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace
{
/** REAPER as far as the processor sees it: a host callback that looks
    functions up by name and answers the instance's track, and the functions. */
struct FakeReaper
{
    // How trackInfoString answers. fills copies trackName, fillsUnterminated writes
    // trackNameBufferSize bytes of 'a' with no terminator, and fails returns false without
    // writing.
    enum class NameReply { fills, fillsUnterminated, fails };

    static inline std::string trackName;
    static inline NameReply nameReply = NameReply::fills;
    // Counts every call, refused ones included; the name test resets it per case to check whether
    // the function was asked at all.
    static inline int nameCalls = 0;
    // What audioIsRunning returns; any nonzero value reads as running.
    static inline int running = 0;
    // Only the address matters: the track query hands it out, and trackInfoString refuses any
    // other pointer.
    static inline char track = 0; // its address stands for the track

    static bool trackInfoString (void* forTrack, const char* attribute, char* buffer, bool setNewValue)
    {
        ++nameCalls;
        // Answers only a read of P_NAME for the fake's own track; a set request or another
        // attribute returns false, and that call still counts.
        if (forTrack != &track || std::strcmp (attribute, "P_NAME") != 0 || setNewValue)
            return false;
        if (nameReply == NameReply::fails)
            return false;
        // Filling the whole buffer forces readTrackName to cut the text itself; the length comes
        // from ReaperExtensions, so it matches the buffer the caller passes.
        if (nameReply == NameReply::fillsUnterminated)
            std::memset (buffer, 'a', ReaperExtensions::trackNameBufferSize);
        else
            std::strcpy (buffer, trackName.c_str());
        return true;
    }

    static int audioIsRunning() { return running; }
    static int cursorPosition() { return 0; }

    // Kept per instance so a test can erase entries and act as a host that does not offer a
    // function; the values are the static functions cast to void*.
    std::map<std::string, void*> functions {
        { "GetCursorPosition", reinterpret_cast<void*> (&cursorPosition) },
        { "GetSetMediaTrackInfo_String", reinterpret_cast<void*> (&trackInfoString) },
        { "Audio_IsRunning", reinterpret_cast<void*> (&audioIsRunning) },
    };
    // When false, the track query answers 0, as for an instance without a track.
    bool hasTrack = true;
    // Counts name lookups; TheSharedTableIsLookedUpOncePerProcess expects three on the first
    // attach and none on the second.
    int lookups = 0;
    int trackQueries = 0;

    ReaperExtensions::HostCallback callback()
    {
        // Captures this, so the callback must not outlive the FakeReaper that made it.
        return [this] (juce::int32 opcode, juce::int32 index, juce::pointer_sized_int value, void* ptr, float) -> juce::pointer_sized_int
        {
            // Every other opcode answers 0.
            if (opcode != (juce::int32) 0xdeadbeefu)
                return 0;

            // Function lookup: ptr holds the name, and an unknown name answers 0, which resolve
            // treats as an absent function.
            if (index == (juce::int32) 0xdeadf00du && ptr != nullptr)
            {
                ++lookups;
                const auto found = functions.find (static_cast<const char*> (ptr));
                return found == functions.end() ? 0 : reinterpret_cast<juce::pointer_sized_int> (found->second);
            }

            // Track query, answered only for value 1 with a null ptr.
            if (index == (juce::int32) 0xdeadf00eu && value == 1 && ptr == nullptr)
            {
                ++trackQueries;
                return hasTrack ? reinterpret_cast<juce::pointer_sized_int> (&track) : 0;
            }

            return 0;
        };
    }

    // Resolves a new api from the current map each time, so entries erased before the call come
    // back missing.
    ReaperApi resolve() { return ReaperApi::resolve (ReaperExtensions::makeLookup (callback())); }
};
} // namespace

TEST (ReaperApi, FunctionsAreResolvedByName)
{
    FakeReaper reaper;
    const auto api = reaper.resolve();
    EXPECT_TRUE (api.hasCursorPosition);
    EXPECT_EQ (api.getSetMediaTrackInfoString, &FakeReaper::trackInfoString);
    EXPECT_EQ (api.audioIsRunning, &FakeReaper::audioIsRunning);

    // The second resolve reads the smaller map, while the first api keeps what it found.
    reaper.functions.erase ("Audio_IsRunning");
    reaper.functions.erase ("GetCursorPosition");
    const auto partial = reaper.resolve();
    EXPECT_FALSE (partial.hasCursorPosition);
    EXPECT_EQ (partial.audioIsRunning, nullptr);
    EXPECT_NE (partial.getSetMediaTrackInfoString, nullptr);

    // An empty lookup resolves nothing.
    EXPECT_FALSE (ReaperApi::resolve ({}).hasCursorPosition);
}

TEST (ReaperApi, TrackNameForTheInstanceName)
{
    using Reply = FakeReaper::NameReply;
    struct Case
    {
        const char* trackName;
        Reply reply;
        bool hasFunction;
        bool hasTrack;
        const char* expected;
    };

    // Each case gives the track name the fake holds, how it answers, whether the function is
    // offered, whether the instance has a track, and the expected name; every failure and every
    // ill-formed name falls back to the plain base name.
    const Case cases[] = {
        { "Drums", Reply::fills, true, true, "ZMK Vell \"Drums\"" },
        { "Gesang \xc3\xbc", Reply::fills, true, true, "ZMK Vell \"Gesang \xc3\xbc\"" },
        { "", Reply::fills, true, true, "ZMK Vell" },              // an unnamed track
        { "Drums", Reply::fails, true, true, "ZMK Vell" },         // the call fails
        { "Drums", Reply::fills, false, true, "ZMK Vell" },        // the function was not offered
        { "Drums", Reply::fills, true, false, "ZMK Vell" },        // no track for this instance
        { "Bad \xc3", Reply::fills, true, true, "ZMK Vell" },      // not UTF-8
        { "\xc0\x80 AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", Reply::fills, true, true, "ZMK Vell" }, // overlong
        { "Bad \xc1\x81", Reply::fills, true, true, "ZMK Vell" },  // overlong 'A'
        { "Bad \xed\xa0\x80", Reply::fills, true, true, "ZMK Vell" }, // a surrogate
    };

    for (const auto& c : cases)
    {
        // A fresh fake per case, but the statics carry over from the last case, hence the resets
        // that follow.
        FakeReaper reaper;
        FakeReaper::trackName = c.trackName;
        FakeReaper::nameReply = c.reply;
        FakeReaper::nameCalls = 0;
        reaper.hasTrack = c.hasTrack;
        // Erased before resolve, so the api lacks the name function.
        if (! c.hasFunction)
            reaper.functions.erase ("GetSetMediaTrackInfo_String");

        const auto api = reaper.resolve();
        const ReaperExtensions extensions (reaper.callback(), api);
        // The expected text goes through CharPointer_UTF8, so non-ASCII names compare as decoded
        // text.
        EXPECT_EQ (reaperInstanceNameRequest (extensions, "ZMK Vell"), juce::String (juce::CharPointer_UTF8 (c.expected)))
            << c.trackName;
        // Without a track the name function is not asked.
        EXPECT_EQ (FakeReaper::nameCalls, c.hasFunction && c.hasTrack ? 1 : 0) << c.trackName;
    }

    // A reply without terminator is cut at the buffer's end.
    FakeReaper reaper;
    // trackName still holds the last case's value, which fillsUnterminated ignores.
    FakeReaper::nameReply = Reply::fillsUnterminated;
    const auto api = reaper.resolve();
    juce::String name;
    EXPECT_TRUE (ReaperExtensions (reaper.callback(), api).readTrackName (name));
    // One byte of the buffer is left for the terminator, so trackNameBufferSize - 1 characters
    // come back.
    EXPECT_EQ (name, juce::String::repeatedString ("a", ReaperExtensions::trackNameBufferSize - 1));
}

TEST (ReaperApi, TrackNameBecomesAUniqueInstanceName)
{
    FakeReaper reaper;
    FakeReaper::trackName = "Drums";
    FakeReaper::nameReply = FakeReaper::NameReply::fills;
    const auto api = reaper.resolve();
    const ReaperExtensions extensions (reaper.callback(), api);

    InstanceRegistry registry;
    InstanceEntry first ("ZMK Vell", registry), second ("ZMK Vell", registry);
    registry.add (first);
    registry.add (second);

    // Both entries ask for the same track-based name, and the test expects the registry to number
    // them (1) and (2) in the order they were added.
    for (auto* entry : { &first, &second })
        registry.makeInstanceNameUnique (*entry, reaperInstanceNameRequest (extensions, "ZMK Vell"), true);

    EXPECT_EQ (first.getName(), "ZMK Vell \"Drums\" (1)");
    EXPECT_EQ (second.getName(), "ZMK Vell \"Drums\" (2)");
}

TEST (ReaperApi, AudioRunningFallsBackWithoutTheFunction)
{
    FakeReaper reaper;
    auto api = reaper.resolve();
    const ReaperExtensions extensions (reaper.callback(), api);

    // While the function is resolved, its answer decides and the argument is ignored.
    FakeReaper::running = 5;
    EXPECT_TRUE (extensions.isAudioRunning (false));
    FakeReaper::running = 0;
    EXPECT_FALSE (extensions.isAudioRunning (true));

    // The checks below rely on extensions seeing this change to api; without the function,
    // isAudioRunning returns its argument.
    api.audioIsRunning = nullptr;
    EXPECT_TRUE (extensions.isAudioRunning (true));
    EXPECT_FALSE (extensions.isAudioRunning (false));
}

TEST (ReaperApi, TheSharedTableIsLookedUpOncePerProcess)
{
    FakeReaper first;
    // The first attach looks up all three functions.
    auto attached = ReaperExtensions::attach (first.callback());
    ASSERT_NE (attached, nullptr);
    EXPECT_EQ (first.lookups, 3);

    // A second instance makes no lookups but gets its own object with its own callback.
    FakeReaper second;
    // Without a track this instance's getTrack is null while the first keeps its track, so each
    // attached object queries through its own callback.
    second.hasTrack = false;
    auto another = ReaperExtensions::attach (second.callback());
    ASSERT_NE (another, nullptr);
    EXPECT_EQ (second.lookups, 0);
    EXPECT_EQ (another->getTrack(), nullptr);
    EXPECT_NE (attached->getTrack(), nullptr);
}
