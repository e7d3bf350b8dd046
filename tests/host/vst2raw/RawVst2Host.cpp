/*
 * Implements the bare VST2 host for the tests. Each FakeHost callback is recorded under a mutex
 * and then answered: version, product and vendor strings, and process level, plus the private
 * opcode's function lookups and track query when behaviour.pretendReaper is set.
 * PluginLibrary::open yields an entry, and Effect wraps the AEffect that entry builds and drives
 * it through its dispatcher. start must run before process. One file-scope pointer to the newest
 * FakeHost routes the static callback, so only one host answers at a time. xmlOfStateChunk and
 * attributeOf pull a single attribute out of a state chunk.
 */
#include "RawVst2Host.h"

#include <dlfcn.h>

#include <algorithm>

#include <cstring>

namespace rawvst2
{
namespace
{
// Set by each FakeHost's constructor and cleared only by that same host's destructor, so an older
// host destroyed later leaves the newer one current.
FakeHost* currentHost = nullptr;

// REAPER's functions as our fake REAPER provides them.
double fakeGetCursorPosition()
{
    // Returns a fixed position; the tests only vary whether a lookup offers this function at all.
    return 0.0;
}

// Only reads of "P_NAME" on fakeTrack() succeed. Writes, other tracks or attributes, a null buffer
// or no current host return false and leave the buffer as it was.
bool fakeGetSetMediaTrackInfoString (void* track, const char* attribute, char* buffer, bool setNewValue)
{
    if (currentHost == nullptr || track != FakeHost::fakeTrack() || setNewValue || buffer == nullptr
        || std::strcmp (attribute, "P_NAME") != 0)
        return false;

    // REAPER fills a buffer the caller sized; the plug-in passes 2048 bytes.
    std::strncpy (buffer, currentHost->behaviour.trackName.c_str(), 2047);
    // strncpy leaves no terminator when the name is 2047 bytes or longer, so the last byte is set
    // and longer names are cut to 2047 characters.
    buffer[2047] = 0;
    return true;
}

int fakeAudioIsRunning()
{
    return currentHost != nullptr && currentHost->behaviour.audioRunning ? 1 : 0;
}

void copyString (void* destination, const char* text)
{
    // The SDK's product and vendor strings hold 64 bytes.
    std::strncpy (static_cast<char*> (destination), text, 63);
    // Terminated by hand for the same reason: a text of 63 bytes or more is cut to 63.
    static_cast<char*> (destination)[63] = 0;
}
} // namespace

// The host becomes current at once, so an Effect built afterwards is answered by it, and a later
// FakeHost takes over.
FakeHost::FakeHost (HostBehaviour b) : behaviour (std::move (b))
{
    currentHost = this;
}

FakeHost::~FakeHost()
{
    if (currentHost == this)
        currentHost = nullptr;
}

// Returns a copy taken under the lock, because callbacks on other threads may append while a test
// reads.
std::vector<HostCall> FakeHost::calls() const
{
    std::lock_guard<std::mutex> l (lock);
    return recorded;
}

// Filters that copy, so no lock is held during the loop.
std::vector<HostCall> FakeHost::callsWithOpcode (int opcode) const
{
    std::vector<HostCall> result;

    for (const auto& call : calls())
        if (call.opcode == opcode)
            result.push_back (call);

    return result;
}

void FakeHost::clearCalls()
{
    std::lock_guard<std::mutex> l (lock);
    recorded.clear();
}

// The address of a function-local static is stable for the process, and the fake function only
// compares it, never reads through it.
void* FakeHost::fakeTrack()
{
    static int track = 0;
    return &track;
}

// The float argument is ignored. With no current host every request gets 0.
VstIntPtr FakeHost::callback (AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float)
{
    if (currentHost == nullptr)
        return 0;

    return currentHost->answer (effect, opcode, index, value, ptr);
}

// A name resolves only when its offer flag is set. Unknown or null names give null, which is the
// plug-in's only sign that a function is missing.
void* FakeHost::lookupReaperFunction (const HostBehaviour& b, const char* name)
{
    if (name == nullptr)
        return nullptr;

    if (b.offerCursorPosition && std::strcmp (name, "GetCursorPosition") == 0)
        return reinterpret_cast<void*> (&fakeGetCursorPosition);

    if (b.offerTrackInfoString && std::strcmp (name, "GetSetMediaTrackInfo_String") == 0)
        return reinterpret_cast<void*> (&fakeGetSetMediaTrackInfoString);

    if (b.offerAudioIsRunning && std::strcmp (name, "Audio_IsRunning") == 0)
        return reinterpret_cast<void*> (&fakeAudioIsRunning);

    return nullptr;
}

VstIntPtr FakeHost::answer (AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr)
{
    {
        std::lock_guard<std::mutex> l (lock);
        // ptr is read as a C string only for a lookup; for other opcodes it may point at anything.
        const bool isLookup = opcode == reaperOpcode && index == reaperFunctionLookup && ptr != nullptr;
        // Recorded before answering, so unhandled opcodes appear in calls() too.
        recorded.push_back ({ effect, opcode, index, value, isLookup ? std::string (static_cast<const char*> (ptr)) : std::string() });
    }

    switch (opcode)
    {
        case audioMasterVersion:
            // HostBehaviour { 0 } answers 0 here, after which the entry returns no effect and
            // makes no further call.
            return behaviour.version;

        case audioMasterGetProductString:
            if (ptr == nullptr)
                return 0;
            copyString (ptr, behaviour.pretendReaper ? "REAPER" : "raw VST2 test host");
            return 1;

        case audioMasterGetVendorString:
            if (ptr == nullptr)
                return 0;
            copyString (ptr, behaviour.pretendReaper ? "Cockos" : "Quellwood Labs tests");
            return 1;

        case audioMasterGetCurrentProcessLevel:
            return kVstProcessLevelRealtime;

        default:
            break;
    }

    // Without pretendReaper the private opcode falls through to 0. With it, a lookup of
    // "GetCursorPosition" while offerCursorPosition is false still answers 0.
    if (opcode == reaperOpcode && behaviour.pretendReaper)
    {
        if (index == reaperFunctionLookup)
            return reinterpret_cast<VstIntPtr> (lookupReaperFunction (behaviour, static_cast<const char*> (ptr)));

        if (index == reaperTrackOfEffect)
            return reinterpret_cast<VstIntPtr> (fakeTrack());
    }

    return 0;
}

//==============================================================================
PluginLibrary::Entry PluginLibrary::open (const char* path, std::string& error)
{
    // RTLD_NOW resolves every symbol now, so unresolved ones fail here rather than mid-test. The
    // handle is never closed.
    void* handle = dlopen (path, RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        const char* message = dlerror();
        error = message != nullptr ? message : "dlopen failed";
        return nullptr;
    }

    // A missing symbol gives a null entry and a message, and the library stays loaded.
    auto entry = reinterpret_cast<Entry> (dlsym (handle, "VSTPluginMain"));

    if (entry == nullptr)
        error = "no VSTPluginMain in the binary";

    return entry;
}

//==============================================================================
Effect::Effect (PluginLibrary::Entry entry, FakeHost&)
{
    // The host argument is unused: the callback reaches whichever FakeHost is current, so it
    // should be the newest one constructed.
    if (entry != nullptr)
        effect = entry (&FakeHost::callback);
}

Effect::~Effect()
{
    if (effect != nullptr)
    {
        // Suspends before effClose, so an effect that was started is turned off first.
        dispatch (effMainsChanged, 0, 0);
        dispatch (effClose);
    }
}

VstIntPtr Effect::dispatch (int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    // Requires isValid(): effect is dereferenced without a check.
    return effect->dispatcher (effect, opcode, index, value, ptr, opt);
}

void Effect::start (double sampleRate, int blockSize, bool doublePrecision)
{
    dispatch (effOpen);
    // The sample rate travels in the float argument, so it is narrowed; the block size goes in
    // value.
    dispatch (effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
    dispatch (effSetBlockSize, 0, blockSize);
    dispatch (effSetProcessPrecision, 0, doublePrecision ? kVstProcessPrecision64 : kVstProcessPrecision32);
    dispatch (effMainsChanged, 0, 1);
}

int Effect::canDo (const char* capability)
{
    return (int) dispatch (effCanDo, 0, 0, const_cast<char*> (capability));
}

VstIntPtr Effect::vendorSpecific (int index, VstIntPtr value, void* ptr, float opt)
{
    return dispatch (effVendorSpecific, index, value, ptr, opt);
}

std::string Effect::stateChunk()
{
    void* data = nullptr;
    // Index 0 asks for the whole state rather than the current program's. The plug-in sets data to
    // its own buffer, whose bytes are copied below.
    const auto size = dispatch (effGetChunk, 0, 0, &data);

    if (data == nullptr || size <= 0)
        return {};

    return std::string (static_cast<const char*> (data), (size_t) size);
}

namespace
{
// The pointers are valid only while the channel vectors are neither resized nor destroyed.
template <typename Sample>
std::vector<Sample*> pointersTo (std::vector<std::vector<Sample>>& channels)
{
    std::vector<Sample*> pointers;

    for (auto& channel : channels)
        pointers.push_back (channel.data());

    return pointers;
}
} // namespace

void Effect::process (std::vector<std::vector<float>>& inputs, std::vector<std::vector<float>>& outputs, int frames)
{
    auto in = pointersTo (inputs);
    auto out = pointersTo (outputs);
    // The channel vectors must match numInputs and numOutputs, and frames must not exceed any
    // channel's length.
    effect->processReplacing (effect, in.data(), out.data(), frames);
}

void Effect::process (std::vector<std::vector<double>>& inputs, std::vector<std::vector<double>>& outputs, int frames)
{
    auto in = pointersTo (inputs);
    auto out = pointersTo (outputs);
    effect->processDoubleReplacing (effect, in.data(), out.data(), frames);
}

//==============================================================================
std::string xmlOfStateChunk (const std::string& chunk)
{
    // A chunk is a 4-byte magic, a 4-byte length, then the text, read in host byte order.
    constexpr std::uint32_t magic = 0x21324356;

    if (chunk.size() < 9)
        return {};

    std::uint32_t header[2] = {};
    std::memcpy (header, chunk.data(), sizeof (header));

    if (header[0] != magic)
        return {};

    // Clamps the stored length to the bytes present: a header saying 500 over a 300-byte chunk
    // yields 292 bytes.
    const auto length = std::min ((size_t) header[1], chunk.size() - 8);
    const std::string text = chunk.substr (8, length);
    // Stops at the first NUL, so a terminator counted in the length is dropped.
    return text.substr (0, text.find ('\0'));
}

std::string attributeOf (const std::string& xml, const std::string& tag, const std::string& name)
{
    // The trailing space means "<param>" and "<paramX" are not matched.
    const auto start = xml.find ("<" + tag + " ");

    if (start == std::string::npos)
        return {};

    const auto end = xml.find ('>', start);
    const auto element = xml.substr (start, end == std::string::npos ? std::string::npos : end - start);
    // The leading space stops "xinstance=" from matching "instance", and searching only the
    // element ignores later elements.
    const auto at = element.find (" " + name + "=\"");

    if (at == std::string::npos)
        return {};

    // Adds 3 to skip the space, '=' and opening quote: "instance" found at 6 starts the value at 6
    // + 8 + 3 = 17.
    const auto valueStart = at + name.size() + 3;
    const auto valueEnd = element.find ('"', valueStart);
    // Without a closing quote, valueEnd is npos and substr runs to the end of the element.
    std::string value = element.substr (valueStart, valueEnd - valueStart);

    const std::pair<const char*, char> entities[] { { "&quot;", '"' }, { "&apos;", '\'' }, { "&lt;", '<' },
                                                    { "&gt;", '>' }, { "&amp;", '&' } };
    std::string decoded;

    for (size_t i = 0; i < value.size();)
    {
        bool replaced = false;

        // One pass from left to right never rescans decoded output, so "&amp;quot;" becomes the
        // text "&quot;" and not a quote.
        for (const auto& [entity, character] : entities)
        {
            if (value.compare (i, std::strlen (entity), entity) == 0)
            {
                decoded += character;
                i += std::strlen (entity);
                replaced = true;
                break;
            }
        }

        if (! replaced)
            decoded += value[i++];
    }

    return decoded;
}
} // namespace rawvst2
