// The built plug-in as hosts see it: each binary is loaded through vellhost's
// hosting code and checked for identity, bus layouts, latency, audio and state.
#include "BuiltPlugins.h"
#include "tools/vellhost/PluginHost.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct BuiltPlugin
{
    const char* label;
    vellhost::Format format;
};

void PrintTo (const BuiltPlugin& plugin, std::ostream* os)
{
    *os << plugin.label;
}

juce::File pathOf (vellhost::Format format)
{
    switch (format)
    {
        case vellhost::Format::vst3: // <bundle>/Contents/<arch>/<binary>
            return juce::File (VELL_BUILT_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
        case vellhost::Format::vst2:
            return juce::File (VELL_BUILT_VST2_BINARY);
        case vellhost::Format::lv2: // <bundle>/<binary>
            return juce::File (VELL_BUILT_LV2_BINARY).getParentDirectory();
    }
    return {};
}

// A bus arrangement as a host asks for it: main input, main output, side-chain.
struct Arrangement
{
    int in, out, sideChain;

    juce::String describe() const
    {
        return juce::String (in) + " in / " + juce::String (out) + " out / side-chain " + juce::String (sideChain);
    }
};

const juce::AudioChannelSet& setOf (int channels)
{
    static const juce::AudioChannelSet sets[] = { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::mono(),
                                                  juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create5point1() };
    return sets[channels == 6 ? 3 : channels];
}

class HostedPlugin : public ::testing::TestWithParam<BuiltPlugin>
{
protected:
    void SetUp() override
    {
        path = pathOf (GetParam().format);
        ASSERT_TRUE (path.exists()) << path.getFullPathName();
        plugin = load();
        ASSERT_NE (plugin, nullptr);
    }

    void TearDown() override
    {
        plugin.reset();
    }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = host.load (path, sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    bool isVst2() const { return GetParam().format == vellhost::Format::vst2; }
    bool isLv2() const { return GetParam().format == vellhost::Format::lv2; }

    AEffect& effect() const
    {
        struct Visitor : juce::ExtensionsVisitor
        {
            void visitVSTClient (const VSTClient& client) override { found = static_cast<AEffect*> (client.getAEffectPtr()); }
            AEffect* found = nullptr;
        } visitor;
        plugin->getExtensions (visitor);
        return *visitor.found;
    }

    // Asks the plug-in for an arrangement the way its format lets a host ask.
    bool request (const Arrangement& a)
    {
        if (isVst2())
        {
            // VST2 has no buses: the host offers the main input and output
            // arrangements through the dispatcher.
            VstSpeakerArrangement in {}, out {};
            in.numChannels = a.in;
            out.numChannels = a.out;
            in.type = in.numChannels == 1 ? kSpeakerArrMono : kSpeakerArrStereo;
            out.type = out.numChannels == 1 ? kSpeakerArrMono : kSpeakerArrStereo;
            return effect().dispatcher (&effect(), effSetSpeakerArrangement, 0, (t_fstPtrInt) &in, &out, 0.0f) != 0;
        }

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (setOf (a.in));
        layout.outputBuses.add (setOf (a.out));
        if (plugin->getBusCount (true) > 1)
            layout.inputBuses.add (setOf (a.sideChain));
        else if (a.sideChain > 0)
            return false;
        return vellhost::applyLayout (*plugin, layout);
    }

    vellhost::PluginHost host;
    juce::File path;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_P (HostedPlugin, ShowsTheProductsIdentity)
{
    const auto identity = vellhost::identify (*plugin, path);
    EXPECT_EQ (identity.name, "ZMK Vell");
    EXPECT_EQ (identity.vendor, "Quellwood Labs");
    EXPECT_EQ (identity.version, "2.0.2");
    EXPECT_FALSE (plugin->getPluginDescription().isInstrument);
    EXPECT_FALSE (plugin->acceptsMidi());

    if (isVst2())
    {
        EXPECT_EQ (effect().magic, 0x56737450); // 'VstP'
        EXPECT_EQ (effect().uniqueID, 0x5a6d3561); // 'Zm5a'
        EXPECT_EQ (effect().version, 202);
        EXPECT_EQ (effect().numInputs, 4);
        EXPECT_EQ (effect().numOutputs, 2);
        EXPECT_EQ (effect().flags & effFlagsIsSynth, 0);
        EXPECT_NE (effect().flags & effFlagsCanReplacing, 0);
    }
}

// The plug-in takes main input and output alike, mono or stereo, with an
// optional side-chain as wide as the main input: 4/2, 2/2, 1/1 and 2/1.
TEST_P (HostedPlugin, AcceptsExactlyTheProductsChannelConfigurations)
{
    struct Case
    {
        Arrangement arrangement;
        bool accepted;
    };

    // JUCE 7.0.5's LV2 wrapper publishes one fixed set of ports (the stereo
    // buses, side-chain optional), and its VST2 wrapper applies a host's
    // arrangement to the main bus only while the side-chain stays on: those
    // formats offer the stereo configurations only.
    const bool monoOffered = GetParam().format == vellhost::Format::vst3;
    const Case cases[] = {
        { { 2, 2, 2 }, true },
        { { 2, 2, 0 }, true },
        { { 1, 1, 0 }, monoOffered },
        { { 1, 1, 1 }, monoOffered },
        { { 2, 2, 1 }, false },
        { { 1, 1, 2 }, false },
        { { 1, 2, 0 }, false },
        { { 2, 1, 0 }, false },
        { { 6, 6, 0 }, false },
    };

    for (const auto& c : cases)
    {
        // A VST2 host cannot name a side-chain (it leaves those pins silent),
        // and FST gives surround arrangements no real type values.
        if (isVst2() && (c.arrangement.in > 2 || c.arrangement.sideChain > 0))
            continue;
        EXPECT_EQ (request (c.arrangement), c.accepted) << c.arrangement.describe();
    }
}

// The shell adds no delay of its own, and every format agrees with itself
// before and after processing.
TEST_P (HostedPlugin, ReportsItsLatency)
{
    plugin->prepareToPlay (sampleRate, blockSize);
    const int beforeProcessing = plugin->getLatencySamples();
    const auto input = vellhost::makeTestSignal (2, blockSize, sampleRate);
    vellhost::render (*plugin, input, nullptr, blockSize);

    EXPECT_GE (plugin->getLatencySamples(), 0);
    EXPECT_EQ (plugin->getLatencySamples(), beforeProcessing);
    if (isVst2())
    {
        EXPECT_EQ (effect().initialDelay, plugin->getLatencySamples());
    }
}

// With its default settings the plug-in gives the input back, delayed by the
// latency it reports: stereo and mono, side-chain fed, silent or unconnected.
TEST_P (HostedPlugin, GivesTheInputBackDelayedByItsLatency)
{
    struct Case
    {
        int channels;
        bool sideChainBus, sideChainSignal;
    };
    const Case cases[] = {
        { 2, true, true },
        { 2, true, false },
        { 2, false, false }, // LV2: the side-chain ports are left unconnected
        { 1, true, true },
        { 1, false, false },
    };

    for (const auto& c : cases)
    {
        const Arrangement arrangement { c.channels, c.channels, c.sideChainBus ? c.channels : 0 };
        SCOPED_TRACE (arrangement.describe().toStdString());

        auto instance = load();
        ASSERT_NE (instance, nullptr);
        std::swap (plugin, instance);
        // LV2 and VST2 offer the stereo configurations only (see the layout test).
        const bool offered = GetParam().format == vellhost::Format::vst3 || c.channels == 2;
        ASSERT_EQ (vellhost::arrange (*plugin, c.channels, c.sideChainBus), offered);
        if (! offered)
            continue;

        plugin->prepareToPlay (sampleRate, blockSize);
        const int frames = 10 * blockSize + 37; // a short last block too
        const auto input = vellhost::makeTestSignal (c.channels, frames, sampleRate);
        const auto sideChain = vellhost::makeSideChainSignal (c.channels, frames, sampleRate);
        const auto output = vellhost::render (*plugin, input, c.sideChainSignal ? &sideChain : nullptr, blockSize);
        const int latency = plugin->getLatencySamples();
        plugin->releaseResources();

        ASSERT_EQ (output.getNumChannels(), c.channels);
        ASSERT_LT (latency, frames / 2);

        // Neutral settings change nothing but the delay; the shell is exact,
        // the equaliser is allowed rounding far below audibility.
        const float tolerance = 1.0e-5f;
        float worst = 0.0f;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = latency; i < frames; ++i)
                worst = std::max (worst, std::abs (output.getSample (ch, i) - input.getSample (ch, i - latency)));
        EXPECT_LE (worst, tolerance);
    }
}

// State saved from one instance and restored into a fresh one reproduces the
// same state and the same parameter values.
TEST_P (HostedPlugin, RoundTripsItsState)
{
    plugin->prepareToPlay (sampleRate, blockSize);
    const auto block = vellhost::makeTestSignal (2, blockSize, sampleRate);

    // Move every parameter away from its default where it can go.
    for (auto* p : plugin->getParameters())
        if (p->isAutomatable() && p != plugin->getBypassParameter())
            p->setValueNotifyingHost (std::fmod (p->getDefaultValue() + 0.37f, 1.0f));
    vellhost::render (*plugin, block, nullptr, blockSize); // LV2 applies changes on the next block

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);

    auto restored = load();
    ASSERT_NE (restored, nullptr);
    restored->prepareToPlay (sampleRate, blockSize);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    vellhost::render (*restored, block, nullptr, blockSize);

    juce::MemoryBlock again;
    restored->getStateInformation (again);
    EXPECT_EQ (again, saved);

    ASSERT_EQ (restored->getParameters().size(), plugin->getParameters().size());
    for (int i = 0; i < plugin->getParameters().size(); ++i)
        EXPECT_FLOAT_EQ (restored->getParameters()[i]->getValue(), plugin->getParameters()[i]->getValue())
            << plugin->getParameters()[i]->getName (64);
}

INSTANTIATE_TEST_SUITE_P (BuiltFormats, HostedPlugin,
                          ::testing::Values (BuiltPlugin { "VST3", vellhost::Format::vst3 },
                                             BuiltPlugin { "VST2", vellhost::Format::vst2 },
                                             BuiltPlugin { "LV2", vellhost::Format::lv2 }),
                          [] (const auto& test) { return std::string (test.param.label); });
}
