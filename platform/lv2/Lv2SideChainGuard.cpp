// The LV2 entry of the plug-in.
//
// JUCE 7.0.5's LV2 wrapper marks the side-chain ports lv2:connectionOptional
// but copies every audio input port on each run without checking for null, so
// a host that leaves the side-chain unconnected (as it may) makes it read
// through a null pointer. We export our own lv2_descriptor in front of JUCE's
// (renamed at compile time to juce_lv2_descriptor) and make sure no audio
// input port is ever null inside the wrapper: every instance starts with all
// its audio inputs on a shared block of silence, and a host's null connection
// is replaced by that block. The instance handle stays JUCE's, so state and
// every other extension pass through untouched.
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

extern "C" const LV2_Descriptor* juce_lv2_descriptor (uint32_t index);

namespace
{
// Main input (2) followed by the side-chain (2); the wrapper numbers audio
// inputs from port 0, outputs follow them.
constexpr uint32_t audioInputPorts = 4;

// Silence shared by all instances. It only grows, at instantiation (never on
// the audio thread); superseded blocks are kept because instances made
// earlier may still read them.
class Silence
{
public:
    void ensureLength (int64_t frames)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (frames <= length)
            return;

        blocks.push_back (std::make_unique<float[]> ((size_t) frames)); // value-initialised: zeros
        length = frames;
        current.store (blocks.back().get(), std::memory_order_release);
    }

    float* get() const noexcept { return current.load (std::memory_order_acquire); }

private:
    std::mutex mutex;
    std::vector<std::unique_ptr<float[]>> blocks;
    int64_t length = 0;
    std::atomic<float*> current { nullptr };
};

Silence& silence()
{
    static Silence s;
    return s;
}

const void* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}

// The host's maximum block length, read the way the wrapper reads it; 0 when absent.
int64_t maxBlockLength (const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*> (findFeature (features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*> (findFeature (features, LV2_OPTIONS__options));
    if (map == nullptr || options == nullptr)
        return 0;

    const auto key = map->map (map->handle, LV2_BUF_SIZE__maxBlockLength);
    const auto intType = map->map (map->handle, LV2_ATOM__Int);
    const auto longType = map->map (map->handle, LV2_ATOM__Long);
    const auto floatType = map->map (map->handle, LV2_ATOM__Float);
    const auto doubleType = map->map (map->handle, LV2_ATOM__Double);

    for (auto* o = options; o->key != 0 || o->value != nullptr; ++o)
    {
        if (o->key != key || o->value == nullptr)
            continue;
        if (o->type == intType)    return *static_cast<const int32_t*> (o->value);
        if (o->type == longType)   return *static_cast<const int64_t*> (o->value);
        if (o->type == floatType)  return (int64_t) *static_cast<const float*> (o->value);
        if (o->type == doubleType) return (int64_t) *static_cast<const double*> (o->value);
    }
    return 0;
}

const LV2_Descriptor& wrapped()
{
    return *juce_lv2_descriptor (0);
}

LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char* bundle, const LV2_Feature* const* features)
{
    const auto& inner = wrapped();
    LV2_Handle handle = inner.instantiate (&inner, rate, bundle, features);
    if (handle == nullptr)
        return nullptr;

    // A floor for hosts that overstep their own bound now and then.
    silence().ensureLength (std::max<int64_t> (maxBlockLength (features), 8192));
    for (uint32_t port = 0; port < audioInputPorts; ++port)
        inner.connect_port (handle, port, silence().get());
    return handle;
}

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    if (data == nullptr && port < audioInputPorts)
        data = silence().get();
    wrapped().connect_port (handle, port, data);
}

const LV2_Descriptor& descriptor()
{
    static const LV2_Descriptor d = [] {
        LV2_Descriptor copy = wrapped();
        copy.instantiate = instantiate;
        copy.connect_port = connectPort;
        return copy;
    }();
    return d;
}
}

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 && juce_lv2_descriptor (0) != nullptr ? &descriptor() : nullptr;
}
