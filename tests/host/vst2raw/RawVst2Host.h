#pragma once

// A VST2 host of our own, without JUCE's hosting: it loads the built plug-in
// binary, calls its entry with a host callback written here and talks to the
// effect record directly, so that the tests see exactly what a VST2 host
// sees. The callback can pretend to be REAPER, including the private lookups
// of REAPER's extension API and the track of an effect.
#include <pluginterfaces/vst2.x/aeffectx.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace rawvst2
{
// REAPER's private host-callback requests: one opcode, the index says which.
constexpr int reaperOpcode = (int) 0xdeadbeefu;
constexpr int reaperFunctionLookup = (int) 0xdeadf00du;
constexpr int reaperTrackOfEffect = (int) 0xdeadf00eu;

/** One call the plug-in made to the host. */
struct HostCall
{
    AEffect* effect;
    int opcode;
    int index;
    VstIntPtr value;
    std::string text; ///< the function name of a REAPER lookup, else empty
};

/** What the fake host answers. */
struct HostBehaviour
{
    /** The answer to the version query; 0 means "no VST2 host". */
    VstIntPtr version = 2400;

    /** Answer as REAPER does: product "REAPER", vendor "Cockos", the
        extension-API lookups and the track of an effect. */
    bool pretendReaper = false;

    /** REAPER's function table: which names the lookups resolve. */
    bool offerCursorPosition = true;
    bool offerTrackInfoString = true;
    bool offerAudioIsRunning = true;

    std::string trackName = "Drum Bus";
    bool audioRunning = false;
};

/** The host side of every loaded effect. The VST2 callback carries no
    pointer of the host's own, so one host is current at a time; tests use
    them one after another. */
class FakeHost
{
public:
    explicit FakeHost (HostBehaviour behaviour = {});
    ~FakeHost();

    FakeHost (const FakeHost&) = delete;
    FakeHost& operator= (const FakeHost&) = delete;

    HostBehaviour behaviour;

    std::vector<HostCall> calls() const;
    std::vector<HostCall> callsWithOpcode (int opcode) const;
    void clearCalls();

    /** The callback handed to the plug-in's entry. */
    static VstIntPtr callback (AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt);

    /** The track REAPER reports for an effect; the track-name function only
        knows this one. */
    static void* fakeTrack();

private:
    VstIntPtr answer (AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr);
    static void* lookupReaperFunction (const HostBehaviour& behaviour, const char* name);

    mutable std::mutex lock;
    std::vector<HostCall> recorded;
};

/** The plug-in binary, opened once per process and never closed: JUCE keeps
    process-wide objects alive in it. */
class PluginLibrary
{
public:
    using Entry = AEffect* (*) (audioMasterCallback);

    /** Empty entry and a message in error when the binary cannot be opened. */
    static Entry open (const char* path, std::string& error);
};

/** One effect made by the plug-in's entry, closed on destruction. */
class Effect
{
public:
    /** Calls the entry with the fake host's callback; isValid() tells whether
        an effect came back. */
    Effect (PluginLibrary::Entry entry, FakeHost& host);
    ~Effect();

    Effect (const Effect&) = delete;
    Effect& operator= (const Effect&) = delete;

    bool isValid() const noexcept { return effect != nullptr; }
    AEffect* get() const noexcept { return effect; }

    VstIntPtr dispatch (int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);

    /** effOpen, rate, block size, precision, then resume. */
    void start (double sampleRate, int blockSize, bool doublePrecision);

    int canDo (const char* capability);
    VstIntPtr vendorSpecific (int index, VstIntPtr value, void* ptr, float opt);

    /** The whole state chunk (effGetChunk, not only the program). */
    std::string stateChunk();

    void process (std::vector<std::vector<float>>& inputs, std::vector<std::vector<float>>& outputs, int frames);
    void process (std::vector<std::vector<double>>& inputs, std::vector<std::vector<double>>& outputs, int frames);

private:
    AEffect* effect = nullptr;
};

/** The XML text of a state chunk: magic 0x21324356, a length, the text. Empty
    when the chunk is not one. */
std::string xmlOfStateChunk (const std::string& chunk);

/** The value of attribute name on the first element tag in xml; empty when
    either is missing. Enough for the flat attributes the tests read. */
std::string attributeOf (const std::string& xml, const std::string& tag, const std::string& name);
} // namespace rawvst2
