// The built VST2 binary as a bare VST2 host sees it: the entry, the values on
// the effect record, the capability answers and double-precision processing.
#include "BuiltVst2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using namespace rawvst2;

constexpr int cockosAnswer = (int) 0xbeef0000u;
} // namespace

TEST (RawVst2Entry, HostAnsweringZeroToTheVersionQueryGetsNoInstance)
{
    FakeHost host ({ 0 });
    Effect effect (builtEntry(), host);

    EXPECT_FALSE (effect.isValid());
    const auto calls = host.calls();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].opcode, audioMasterVersion);
    EXPECT_EQ (calls[0].effect, nullptr);
}

TEST (RawVst2Entry, EffectRecordCarriesTheProductsIdentity)
{
    FakeHost host;
    Effect effect (builtEntry(), host);
    ASSERT_TRUE (effect.isValid());
    const AEffect& e = *effect.get();

    EXPECT_EQ (e.magic, 0x56737450);
    EXPECT_EQ (e.version, 202);
    EXPECT_EQ (e.uniqueID, CCONST ('Z', 'm', '5', 'a'));
    EXPECT_EQ (e.numInputs, 4);
    EXPECT_EQ (e.numOutputs, 2);
    EXPECT_EQ (e.numParams, 73);
    EXPECT_EQ (e.numPrograms, 23); // the preset slots

    struct Flag
    {
        const char* name;
        VstIntPtr bit;
        bool set;
    };

    const Flag flags[] {
        { "editor", effFlagsHasEditor, true },
        { "process replacing", effFlagsCanReplacing, true },
        { "programs as chunks", effFlagsProgramChunks, true },
        { "synth", effFlagsIsSynth, false },
        // The product answers supportsDoublePrecisionProcessing with true.
        { "double replacing", effFlagsCanDoubleReplacing, true },
    };

    for (const auto& flag : flags)
        EXPECT_EQ ((e.flags & flag.bit) != 0, flag.set) << flag.name;

    EXPECT_EQ (effFlagsCanReplacing, 16);
    EXPECT_EQ (effFlagsProgramChunks, 32);
    EXPECT_EQ (effFlagsCanDoubleReplacing, 4096);
}

TEST (RawVst2Entry, CapabilityQueries)
{
    FakeHost host;
    Effect effect (builtEntry(), host);
    ASSERT_TRUE (effect.isValid());

    struct Case
    {
        const char* capability;
        int answer;
    };

    const Case cases[] {
        { "receiveVstEvents", -1 },
        { "receiveVstMidiEvent", -1 },
        { "receiveVstMidiEvents", -1 },
        { "sendVstEvents", -1 },
        { "sendVstMidiEvent", -1 },
        { "sendVstMidiEvents", -1 },
        { "receiveVstTimeInfo", 1 },
        { "conformsToWindowRules", 1 },
        { "bypass", 1 },
        { "openCloseAnyThread", -1 },
        // REAPER's parameter extensions are answered.
        { "hasCockosExtensions", cockosAnswer },
        // Embedding the editor as a view is a macOS matter; elsewhere the
        // wrapper passes the text on and the processor does not know it.
        { "hasCockosViewAsConfig", 0 },
        { "aCapabilityNobodyKnows", 0 },
        { "", 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (effect.canDo (c.capability), c.answer) << '"' << c.capability << '"';
}

TEST (RawVst2Entry, OutsideReaperNoExtensionCallIsMade)
{
    FakeHost host;
    Effect effect (builtEntry(), host);
    ASSERT_TRUE (effect.isValid());
    effect.start (48000.0, 256, false);
    const auto name = instanceNameOf (effect);

    EXPECT_TRUE (host.callsWithOpcode (reaperOpcode).empty());
    EXPECT_EQ (name.find ('"'), std::string::npos) << name;
}

//==============================================================================
TEST (RawVst2Processing, DoublePrecisionEqualsSinglePrecisionWithinFloatRounding)
{
    constexpr int blockSize = 173; // not a multiple of the 32-frame chunks
    constexpr int blocks = 40;

    FakeHost host;
    Effect single (builtEntry(), host);
    Effect twice (builtEntry(), host);
    ASSERT_TRUE (single.isValid());
    ASSERT_TRUE (twice.isValid());
    ASSERT_NE (twice.get()->processDoubleReplacing, nullptr);

    // A boosted bell with its dynamics on, so the path does real work.
    for (auto* effect : { &single, &twice })
    {
        effect->get()->setParameter (effect->get(), 1, 1.0f);   // band 1 active
        effect->get()->setParameter (effect->get(), 2, 0.8f);   // band 1 gain up
        effect->get()->setParameter (effect->get(), 6, 0.5f);   // band 1 dynamics on
    }

    single.start (48000.0, blockSize, false);
    twice.start (48000.0, blockSize, true);

    std::mt19937 random (7);
    std::normal_distribution<float> noise (0.0f, 0.1f);
    std::vector<std::vector<float>> inF (4, std::vector<float> (blockSize)), outF (2, std::vector<float> (blockSize));
    std::vector<std::vector<double>> inD (4, std::vector<double> (blockSize)), outD (2, std::vector<double> (blockSize));

    double largest = 0.0;
    long sample = 0;

    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i, ++sample)
        {
            for (int ch = 0; ch < 4; ++ch)
            {
                // Main input: a tone with noise; side-chain: silence.
                const float x = ch < 2 ? 0.5f * (float) std::sin (0.05 * (double) sample + ch) + noise (random) : 0.0f;
                inF[(size_t) ch][(size_t) i] = x;
                inD[(size_t) ch][(size_t) i] = x;
            }
        }

        single.process (inF, outF, blockSize);
        twice.process (inD, outD, blockSize);

        for (size_t ch = 0; ch < 2; ++ch)
        {
            for (size_t i = 0; i < (size_t) blockSize; ++i)
            {
                const double d = outD[ch][i];
                ASSERT_TRUE (std::isfinite (d));
                // The single-precision output is the double one rounded once.
                ASSERT_NEAR ((double) outF[ch][i], d, std::abs (d) * 6.0e-8 + 1.0e-30)
                    << "block " << b << " channel " << ch << " frame " << i;
                largest = std::max (largest, std::abs (d));
            }
        }
    }

    EXPECT_GT (largest, 0.1); // the comparison saw signal, not silence
}
