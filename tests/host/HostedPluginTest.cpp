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

    void prepare (double rate, int maximumBlockSize)
    {
        vellhost::prepare (*plugin, rate, maximumBlockSize);
    }

    // Sets a parameter by its name as a host's automation does.
    void setParameter (const char* name, float normalised)
    {
        auto* parameter = vellhost::findParameter (*plugin, name);
        ASSERT_NE (parameter, nullptr) << name;
        parameter->setValueNotifyingHost (normalised);
    }

    // The normalised values of the band parameters' axes: gains linear in dB
    // over -18..+18, frequencies logarithmic over 10 Hz..40 kHz, Q logarithmic
    // over 0.1..6.
    static float gainValue (double db) { return (float) ((db + 18.0) / 36.0); }
    static float frequencyValue (double hz) { return (float) (std::log (hz / 10.0) / std::log (4000.0)); }
    static float qValue (double q) { return (float) (std::log (q / 0.1) / std::log (60.0)); }

    static juce::AudioBuffer<float> tone (int channels, int frames, double frequency, float amplitude)
    {
        juce::AudioBuffer<float> b (channels, frames);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < frames; ++i)
                b.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));
        return b;
    }

    // Amplitude of the component at frequency over whole periods, by correlation.
    static double amplitudeAt (const juce::AudioBuffer<float>& b, int channel, double frequency, int from, int count)
    {
        double re = 0.0, im = 0.0;
        for (int i = 0; i < count; ++i)
        {
            const double w = juce::MathConstants<double>::twoPi * frequency * (from + i) / sampleRate;
            re += b.getSample (channel, from + i) * std::cos (w);
            im += b.getSample (channel, from + i) * std::sin (w);
        }
        return 2.0 * std::hypot (re, im) / count;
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

// The latency is the oversampling chain's at the host's rate, the same in
// every quality, and every format agrees with itself before and after
// processing: once prepared the way vellhost prepares it, JUCE's instance
// has taken in what the plug-in announced.
TEST_P (HostedPlugin, ReportsItsLatencyByRate)
{
    struct Case
    {
        double rate;
        int latency;
    };
    const Case cases[] = { { 44100.0, 184 }, { 48000.0, 184 }, { 88200.0, 25 }, { 96000.0, 25 }, { 192000.0, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        prepare (c.rate, blockSize);
        const int beforeProcessing = plugin->getLatencySamples();
        const auto input = vellhost::makeTestSignal (2, blockSize, c.rate);
        vellhost::render (*plugin, input, nullptr, blockSize);
        const int afterProcessing = plugin->getLatencySamples();
        plugin->releaseResources();

        EXPECT_EQ (beforeProcessing, c.latency);
        EXPECT_EQ (vellhost::reportedLatency (*plugin), c.latency);
        EXPECT_EQ (afterProcessing, c.latency);
        if (isVst2())
        {
            EXPECT_EQ (effect().initialDelay, c.latency);
        }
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

        // Host blocks that are not multiples of the processor's 32-frame chunks.
        for (int hostBlock : { 1, 31, 33, 4097 })
        {
            SCOPED_TRACE (hostBlock);
            prepare (sampleRate, hostBlock);
            const int frames = 9000;
            const auto input = vellhost::makeTestSignal (c.channels, frames, sampleRate);
            const auto sideChain = vellhost::makeSideChainSignal (c.channels, frames, sampleRate);
            const auto output = vellhost::render (*plugin, input, c.sideChainSignal ? &sideChain : nullptr, hostBlock);
            const int latency = plugin->getLatencySamples();
            plugin->releaseResources();

            ASSERT_EQ (output.getNumChannels(), c.channels);
            ASSERT_GT (latency, 0);
            ASSERT_LT (latency, frames / 2);

            // Neutral settings change nothing but the delay, up to rounding
            // far below audibility.
            const float tolerance = 1.0e-5f;
            float worst = 0.0f;
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = latency; i < frames; ++i)
                    worst = std::max (worst, std::abs (output.getSample (ch, i) - input.getSample (ch, i - latency)));
            EXPECT_LE (worst, tolerance);
        }
    }
}

// A +6 dB bell at 1 kHz raises a 1 kHz tone by 6 dB, whatever the format.
TEST_P (HostedPlugin, ABellSetByTheHostActsAtItsFrequency)
{
    plugin->prepareToPlay (sampleRate, blockSize);
    setParameter ("EQ Auto Gain", 0.0f);
    setParameter ("Band 2 Frequency", frequencyValue (1000.0));
    setParameter ("Band 2 Q", qValue (1.0));
    setParameter ("Band 2 Gain", gainValue (6.0));

    const int frames = (int) sampleRate;
    const auto input = tone (2, frames, 1000.0, 0.1f);
    const auto output = vellhost::render (*plugin, input, nullptr, blockSize);
    const int count = (int) sampleRate / 10; // the last 100 periods, settled
    const double gain = amplitudeAt (output, 0, 1000.0, frames - count, count)
                      / amplitudeAt (input, 0, 1000.0, frames - count, count);
    EXPECT_NEAR (20.0 * std::log10 (gain), 6.0, 0.05);
}

// A band gain automated while audio runs moves smoothly: a low tone then
// changes by little from one sample to the next, where a jump would click.
TEST_P (HostedPlugin, AutomatingABandGainMidStreamDoesNotClick)
{
    plugin->prepareToPlay (sampleRate, blockSize);
    setParameter ("EQ Auto Gain", 0.0f);
    setParameter ("Band 1 Frequency", frequencyValue (100.0));

    const float amplitude = 0.2f;
    const int half = (int) sampleRate / 2;
    const auto input = tone (2, 2 * half, 100.0, amplitude);
    juce::AudioBuffer<float> first (2, half), second (2, half);
    for (int ch = 0; ch < 2; ++ch)
    {
        first.copyFrom (ch, 0, input, ch, 0, half);
        second.copyFrom (ch, 0, input, ch, half, half);
    }

    const auto before = vellhost::render (*plugin, first, nullptr, blockSize);
    setParameter ("Band 1 Gain", gainValue (18.0));
    const auto after = vellhost::render (*plugin, second, nullptr, blockSize);

    const double finalGain = std::pow (10.0, 18.0 / 20.0);
    const double cleanStep = finalGain * amplitude * juce::MathConstants<double>::twoPi * 100.0 / sampleRate;
    double worstStep = std::abs (after.getSample (0, 0) - before.getSample (0, half - 1));
    for (int i = 1; i < half; ++i)
        worstStep = std::max (worstStep, (double) std::abs (after.getSample (0, i) - after.getSample (0, i - 1)));
    EXPECT_LT (worstStep, 1.5 * cleanStep);

    const int count = (int) sampleRate / 10;
    EXPECT_NEAR (20.0 * std::log10 (amplitudeAt (after, 0, 100.0, half - count, count) / amplitude), 18.0, 0.1);
}

// State saved from one instance and restored into a fresh one shows the same
// parameter texts; the state keeps values as their display texts, so a
// second round trip reproduces the state and the values exactly.
TEST_P (HostedPlugin, RoundTripsItsState)
{
    plugin->prepareToPlay (sampleRate, blockSize);
    const auto block = vellhost::makeTestSignal (2, blockSize, sampleRate);

    // Move every parameter away from its default where it can go.
    for (auto* p : plugin->getParameters())
        if (p->isAutomatable() && p != plugin->getBypassParameter())
            p->setValueNotifyingHost (std::fmod (p->getDefaultValue() + 0.37f, 1.0f));
    vellhost::render (*plugin, block, nullptr, blockSize); // LV2 applies changes on the next block

    auto roundTrip = [&] (const juce::MemoryBlock& state, juce::MemoryBlock& savedAgain)
    {
        auto instance = load();
        if (instance != nullptr)
        {
            instance->prepareToPlay (sampleRate, blockSize);
            instance->setStateInformation (state.getData(), (int) state.getSize());
            vellhost::render (*instance, block, nullptr, blockSize);
            instance->getStateInformation (savedAgain);
        }
        return instance;
    };

    juce::MemoryBlock saved, again, third;
    plugin->getStateInformation (saved);
    auto restored = roundTrip (saved, again);
    ASSERT_NE (restored, nullptr);
    ASSERT_EQ (restored->getParameters().size(), plugin->getParameters().size());

    // A band's Q read through its shelf type's narrower range reaches the
    // host only when changed parameters are next sent to it (the editor does
    // that); until then a VST3 host shows the Q it set itself.
    const auto narrowedByTheProcessor = [] (const juce::String& name) { return name.endsWith (" Q"); };

    std::vector<float> restoredValues;
    for (int i = 0; i < plugin->getParameters().size(); ++i)
    {
        const auto* original = plugin->getParameters()[i];
        const auto* copy = restored->getParameters()[i];
        restoredValues.push_back (copy->getValue());
        if (narrowedByTheProcessor (original->getName (64)))
            continue;

        // JUCE's LV2 host has no value texts: it shows the normalised value it
        // last set, which the plug-in keeps only to its digits or steps.
        if (isLv2())
        {
            const int steps = original->getNumSteps();
            const bool stepped = original->isDiscrete() && steps > 1;
            const float tolerance = stepped ? 0.5f / (float) (steps - 1) + 1.0e-3f : 2.0e-3f;
            EXPECT_NEAR (copy->getValue(), original->getValue(), tolerance) << original->getName (64);
        }
        else
            EXPECT_EQ (copy->getCurrentValueAsText(), original->getCurrentValueAsText()) << original->getName (64);
    }

    // The second instance gone, the third takes its instance name, so the
    // states compare whole.
    restored.reset();
    auto restoredAgain = roundTrip (again, third);
    ASSERT_NE (restoredAgain, nullptr);
    EXPECT_EQ (third, again);
    for (int i = 0; i < plugin->getParameters().size(); ++i)
        EXPECT_FLOAT_EQ (restoredAgain->getParameters()[i]->getValue(), restoredValues[(size_t) i])
            << plugin->getParameters()[i]->getName (64);
}

INSTANTIATE_TEST_SUITE_P (BuiltFormats, HostedPlugin,
                          ::testing::Values (BuiltPlugin { "VST3", vellhost::Format::vst3 },
                                             BuiltPlugin { "VST2", vellhost::Format::vst2 },
                                             BuiltPlugin { "LV2", vellhost::Format::lv2 }),
                          [] (const auto& test) { return std::string (test.param.label); });
}
