#include "framework/processor/host/ReaperApi.h"

#include "framework/processor/support/OutsideText.h"

#include <cstring>
#include <mutex>

namespace
{
// REAPER's private host-callback calls: one opcode, the index names the request.
constexpr auto reaperOpcode = (juce::int32) 0xdeadbeefu;
constexpr auto reaperFunctionLookup = (juce::int32) 0xdeadf00du;
constexpr auto reaperTrackOfEffect = (juce::int32) 0xdeadf00eu;

// The VST2 host's product-string query; the answer fills a 64-byte buffer.
constexpr juce::int32 hostProductStringOpcode = 33;
constexpr int hostProductStringSize = 64;

template <typename Function>
Function asFunction (void* address)
{
    return reinterpret_cast<Function> (address);
}
} // namespace

ReaperApi ReaperApi::resolve (const Lookup& lookup)
{
    ReaperApi api;

    if (! lookup)
        return api;

    api.hasCursorPosition = lookup ("GetCursorPosition") != nullptr;
    api.getSetMediaTrackInfoString = asFunction<TrackInfoStringFunction> (lookup ("GetSetMediaTrackInfo_String"));
    api.audioIsRunning = asFunction<AudioIsRunningFunction> (lookup ("Audio_IsRunning"));
    return api;
}

const ReaperApi& ReaperApi::resolveShared (const Lookup& lookup)
{
    static ReaperApi shared;
    static std::once_flag resolved;
    std::call_once (resolved, [&] { shared = resolve (lookup); });
    return shared;
}

ReaperExtensions::ReaperExtensions (HostCallback callback, const ReaperApi& apiToUse)
    : hostCallback (std::move (callback)), api (apiToUse)
{
}

bool ReaperExtensions::hostReportsReaper (const HostCallback& callback)
{
    if (! callback)
        return false;

    // Room beyond the 64 bytes the interface allows, for hosts that write more.
    char product[4 * hostProductStringSize] = {};
    callback (hostProductStringOpcode, 0, 0, product, 0.0f);
    product[hostProductStringSize - 1] = 0;

    return OutsideText::decodeReplacing (product, std::strlen (product)).trim().startsWithIgnoreCase ("REAPER");
}

ReaperApi::Lookup ReaperExtensions::makeLookup (HostCallback callback)
{
    return [callback = std::move (callback)] (const char* name) -> void*
    {
        if (! callback)
            return nullptr;

        return reinterpret_cast<void*> (callback (reaperOpcode, reaperFunctionLookup, 0, const_cast<char*> (name), 0.0f));
    };
}

std::unique_ptr<ReaperExtensions> ReaperExtensions::attach (HostCallback callback)
{
    const auto& api = ReaperApi::resolveShared (makeLookup (callback));

    if (! api.hasCursorPosition)
        return nullptr;

    return std::make_unique<ReaperExtensions> (std::move (callback), api);
}

void* ReaperExtensions::getTrack() const
{
    if (! hostCallback)
        return nullptr;

    return reinterpret_cast<void*> (hostCallback (reaperOpcode, reaperTrackOfEffect, 1, nullptr, 0.0f));
}

bool ReaperExtensions::readTrackName (juce::String& name) const
{
    if (api.getSetMediaTrackInfoString == nullptr)
        return false;

    // Without a track REAPER has nothing to read; the function is not asked
    // to cope with a null track.
    auto* track = getTrack();

    if (track == nullptr)
        return false;

    char buffer[trackNameBufferSize] = {};

    if (! api.getSetMediaTrackInfoString (track, "P_NAME", buffer, false))
        return false;

    // The host promises a terminated text; a missing terminator must not make
    // the read run past the buffer.
    buffer[trackNameBufferSize - 1] = 0;
    const auto length = std::strlen (buffer);

    // The name is kept in the state as the instance's name: a text that is
    // not strict UTF-8 is not taken at all.
    juce::String text;
    if (! OutsideText::decode (buffer, length, text))
        return false;

    name = text;
    return true;
}

bool ReaperExtensions::isAudioRunning (bool fallback) const
{
    if (api.audioIsRunning == nullptr)
        return fallback;

    return api.audioIsRunning() != 0;
}

juce::String reaperInstanceNameRequest (const ReaperExtensions& reaper, const juce::String& productTitle)
{
    juce::String trackName;

    if (reaper.readTrackName (trackName) && trackName.isNotEmpty())
        return productTitle + " \"" + trackName + "\"";

    return productTitle;
}
