#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/** The few functions of REAPER's extension API that the processor uses,
    looked up by name. The host answers each name with the address of its
    function, or null when it has none; only functions found are ever called. */
struct ReaperApi
{
    /** REAPER's track-attribute text accessor: (track, attribute, buffer, set). */
    using TrackInfoStringFunction = bool (*) (void* track, const char* attribute, char* buffer, bool setNewValue);
    /** Non-zero while REAPER's audio engine runs. */
    using AudioIsRunningFunction = int (*)();

    /** Answers the address the host gives for a function name, or null. */
    using Lookup = std::function<void* (const char* functionName)>;

    TrackInfoStringFunction getSetMediaTrackInfoString = nullptr;
    AudioIsRunningFunction audioIsRunning = nullptr;

    /** The host offered "GetCursorPosition"; without it the API is taken as
        absent and the processor behaves as in any other host. */
    bool hasCursorPosition = false;

    /** Looks the functions up through lookup, once each. */
    static ReaperApi resolve (const Lookup& lookup);

    /** The process-wide table: looked up by the first caller only, later
        callers (and callers on other threads at the same time) share it. */
    static const ReaperApi& resolveShared (const Lookup& lookup);
};

/** What one instance living in REAPER holds: the host callback bound to its
    own effect and the shared function table. */
class ReaperExtensions
{
public:
    /** The VST2 host callback as the wrapper hands it over, with the instance's
        effect already bound: (opcode, index, value, pointer, opt). */
    using HostCallback = std::function<juce::VSTCallbackHandler::VstHostCallbackType>;

    ReaperExtensions (HostCallback callback, const ReaperApi& api);

    /** Builds the object for an instance in REAPER: resolves the shared table
        through the host callback (the first time in the process) and answers
        null when the host lacks "GetCursorPosition". */
    static std::unique_ptr<ReaperExtensions> attach (HostCallback callback);

    /** Whether the host names itself REAPER in its product string. JUCE's
        host detection recognises REAPER by its executable on macOS and
        Windows only; on Linux it never does, so the host's own answer to
        the product-string query is asked as well. */
    static bool hostReportsReaper (const HostCallback& callback);

    /** The name lookup the host callback offers: opcode 0xdeadbeef, index
        0xdeadf00d, the function name as the pointer. */
    static ReaperApi::Lookup makeLookup (HostCallback callback);

    /** The instance's track as REAPER answers it (null when it does not). */
    void* getTrack() const;

    /** Reads the track's name; false when the function is missing, the host
        has no track for the instance, the call fails or the name is not
        valid UTF-8. */
    bool readTrackName (juce::String& name) const;

    /** REAPER's answer whether its audio runs; fallback when it offers no answer. */
    bool isAudioRunning (bool fallback) const;

    const ReaperApi& getApi() const noexcept { return api; }

    static constexpr int trackNameBufferSize = 2048;

private:
    HostCallback hostCallback;
    const ReaperApi& api;

    JUCE_DECLARE_NON_COPYABLE (ReaperExtensions)
};

/** The name the state writer asks for in REAPER: the product title, then a
    blank and the track name in double quotes when one could be read. */
juce::String reaperInstanceNameRequest (const ReaperExtensions& reaper, const juce::String& productTitle);
