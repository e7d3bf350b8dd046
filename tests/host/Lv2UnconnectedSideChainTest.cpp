// The LV2 build run by a bare host that never connects the optional
// side-chain ports, or connects them to nothing: JUCE's own LV2 host always
// passes every port through connect_port, so this one talks to the entry
// point directly.
#include "BuiltPlugins.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// One block length serves the buffers, the run calls and the maxBlockLength option; with the
// 184-frame latency, output in the second block comes partly from the first.
constexpr uint32_t frames = 256;

// Port numbers as the bundle's description declares them: main input 0-1,
// side-chain 2-3, outputs 4-5, then the event ports and the control ports.
enum Port : uint32_t
{
    mainLeft = 0,
    mainRight = 1,
    sideChainLeft = 2,
    sideChainRight = 3,
    outLeft = 4,
    outRight = 5,
    eventsIn = 6,
    eventsOut = 7,
};

// Hands out ids by position plus one, so they start at 1 as LV2 requires; a URI already seen gets
// its earlier id back, a new one is appended.
struct UridMap
{
    std::vector<std::string> uris;

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& uris = static_cast<UridMap*> (handle)->uris;
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID) (i + 1);
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }
};

struct EventBuffer
{
    // Atoms in a sequence are 8-byte aligned, so the buffer is too; its byte count is the port's
    // capacity.
    alignas (8) unsigned char bytes[16384] = {};
    LV2_Atom_Sequence* get() { return reinterpret_cast<LV2_Atom_Sequence*> (bytes); }
};

class BareLv2Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        library = dlopen (VELL_BUILT_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (library, nullptr) << dlerror();
        auto entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor"));
        ASSERT_NE (entry, nullptr);
        // The library holds one plug-in: index 0 must give it and index 1 must give null.
        descriptor = entry (0);
        ASSERT_NE (descriptor, nullptr);
        EXPECT_EQ (entry (1), nullptr);

        // The feature data are fixture members, so they outlive the instance that receives
        // pointers to them.
        mapFeatureData = { &uridMap, &UridMap::map };
        maxBlock = (int32_t) frames;
        // The option's value points at maxBlock, typed as an atom Int of int32 size; the all-zero
        // second entry ends the list.
        options[0] = { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &maxBlock };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        mapFeature = { LV2_URID__map, &mapFeatureData };
        optionsFeature = { LV2_OPTIONS__options, options };
        // Carries no data; it promises that run never gets more frames than maxBlockLength.
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        features = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

        // instantiate gets the bundle as the binary's directory with its trailing slash.
        const auto bundle = std::string (VELL_BUILT_LV2_BINARY).substr (0, std::string (VELL_BUILT_LV2_BINARY).rfind ('/') + 1);
        handle = descriptor->instantiate (descriptor, 48000.0, bundle.c_str(), features.data());
        ASSERT_NE (handle, nullptr);
    }

    void TearDown() override
    {
        // An ASSERT failing in SetUp can leave handle or library null, so each is released only
        // when set.
        if (handle != nullptr)
            descriptor->cleanup (handle);
        if (library != nullptr)
            dlclose (library);
    }

    LV2_URID map (const char* uri) { return UridMap::map (&uridMap, uri); }

    // Connects the main input, the outputs and the event ports; the
    // side-chain ports are left as they are.
    void connectEverythingButTheSideChain()
    {
        for (uint32_t i = 0; i < frames; ++i)
        {
            // Left and right carry different signals, so swapped or mixed channels would fail the
            // comparison.
            left[i] = 0.5f * std::sin (0.05f * (float) i);
            right[i] = 0.25f * std::cos (0.03f * (float) i);
        }

        auto* in = eventsInBuffer.get();
        in->atom.type = map (LV2_ATOM__Sequence);
        // The input sequence is empty: its size covers only the body header, so no events are
        // delivered.
        in->atom.size = sizeof (LV2_Atom_Sequence_Body);
        in->body.unit = 0;
        in->body.pad = 0;

        descriptor->connect_port (handle, mainLeft, left);
        descriptor->connect_port (handle, mainRight, right);
        descriptor->connect_port (handle, outLeft, outL);
        descriptor->connect_port (handle, outRight, outR);
        descriptor->connect_port (handle, eventsIn, in);
        descriptor->connect_port (handle, eventsOut, eventsOutBuffer.get());
    }

    void runOneBlock()
    {
        // The output sequence's size is its capacity until the plug-in writes it.
        auto* out = eventsOutBuffer.get();
        // Reset before every run, because the previous run overwrote the header with the sequence
        // it wrote.
        out->atom.type = map (LV2_ATOM__Chunk);
        out->atom.size = (uint32_t) (sizeof (eventsOutBuffer.bytes) - sizeof (LV2_Atom));
        descriptor->run (handle, frames);
    }

    // The last of two blocks of the same input: neutral settings give the
    // input back delayed by the latency at 48 kHz, up to rounding.
    void expectInputBack() const
    {
        constexpr uint32_t latency = 184;
        for (uint32_t i = 0; i < frames; ++i)
        {
            // Both blocks carry the same input, so a delay wraps into the previous block: with 256
            // frames and latency 184, output frame 0 is input frame (0 + 256 - 184) % 256 = 72,
            // and frame 184 is input frame 0.
            const uint32_t source = (i + frames - latency) % frames;
            ASSERT_NEAR (outL[i], left[source], 1.0e-5f) << i;
            ASSERT_NEAR (outR[i], right[source], 1.0e-5f) << i;
        }
    }

    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;

    UridMap uridMap;
    LV2_URID_Map mapFeatureData {};
    int32_t maxBlock = 0;
    LV2_Options_Option options[2] {};
    LV2_Feature mapFeature {}, optionsFeature {}, boundedFeature {};
    std::vector<const LV2_Feature*> features;

    float left[frames] {}, right[frames] {}, outL[frames] {}, outR[frames] {};
    EventBuffer eventsInBuffer, eventsOutBuffer;
};
}

TEST_F (BareLv2Host, RunsWithTheSideChainNeverConnected)
{
    connectEverythingButTheSideChain();
    // Ports are connected before activate, and two blocks run so that the second is preceded by a
    // full block of the same input.
    descriptor->activate (handle);
    runOneBlock();
    runOneBlock();
    descriptor->deactivate (handle);
    expectInputBack();
}

TEST_F (BareLv2Host, RunsWithTheSideChainDisconnectedAfterUse)
{
    connectEverythingButTheSideChain();
    // A constant side-chain signal fed during the first block only.
    float key[frames];
    std::fill (std::begin (key), std::end (key), 0.75f);
    descriptor->connect_port (handle, sideChainLeft, key);
    descriptor->connect_port (handle, sideChainRight, key);
    descriptor->activate (handle);
    runOneBlock();

    // Connecting a port to null is how the second block runs with the side-chain taken away after
    // use.
    descriptor->connect_port (handle, sideChainLeft, nullptr);
    descriptor->connect_port (handle, sideChainRight, nullptr);
    runOneBlock();
    descriptor->deactivate (handle);
    expectInputBack();
}

// The LV2 entry's guard takes ports 0-3 to be the audio inputs; the bundle's
// own description must agree, with the side-chain (2-3) the optional ones.
TEST (Lv2Description, DeclaresTheAudioInputsTheEntryGuards)
{
    LilvWorld* world = lilv_world_new();
    const auto binary = std::string (VELL_BUILT_LV2_BINARY);
    // The bundle URI is the binary's directory with a trailing slash, as for the bare host.
    LilvNode* bundle = lilv_new_file_uri (world, nullptr, binary.substr (0, binary.rfind ('/') + 1).c_str());
    lilv_world_load_bundle (world, bundle);

    const LilvPlugins* plugins = lilv_world_get_all_plugins (world);
    ASSERT_EQ (lilv_plugins_size (plugins), 1u);
    const LilvPlugin* plugin = lilv_plugins_get (plugins, lilv_plugins_begin (plugins));

    LilvNode* audio = lilv_new_uri (world, LV2_CORE__AudioPort);
    LilvNode* input = lilv_new_uri (world, LV2_CORE__InputPort);
    LilvNode* optional = lilv_new_uri (world, LV2_CORE__connectionOptional);

    std::vector<uint32_t> audioInputs, optionalInputs;
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        // A port counts only when it is both an audio port and an input port.
        if (lilv_port_is_a (plugin, port, audio) && lilv_port_is_a (plugin, port, input))
        {
            audioInputs.push_back (i);
            if (lilv_port_has_property (plugin, port, optional))
                optionalInputs.push_back (i);
        }
    }

    // The indices must equal the Port values the bare host connects by, with only the side-chain
    // pair optional.
    EXPECT_EQ (audioInputs, (std::vector<uint32_t> { mainLeft, mainRight, sideChainLeft, sideChainRight }));
    EXPECT_EQ (optionalInputs, (std::vector<uint32_t> { sideChainLeft, sideChainRight }));

    // Nodes are freed before the world that made them.
    for (auto* node : { audio, input, optional, bundle })
        lilv_node_free (node);
    lilv_world_free (world);
}
