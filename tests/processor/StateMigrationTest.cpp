// Restoring states saved by versions before 1.3.0: ±12 dB gain ranges that
// keep the dB value, and under AAX the legacy automation factors and the
// warning, all belonging to the restored state rather than to the instance.
#include "framework/processor/host/AaxParameterRegistration.h"
#include "framework/processor/host/HostExtensions.h"
#include "processor/PluginProcessor.h"
#include "processor/StateMigration.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr int band1Gain = bandParam (0, paramBandGain);
constexpr int band3Gain = bandParam (2, paramBandGain);

/** A processor made as the given wrapper would make it. */
std::unique_ptr<QuellwoodLabsTemplateAudioProcessor> makeProcessor (
    juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_VST)
{
    ScopedWrapperTypeForNewProcessors scope (wrapper);
    return std::make_unique<QuellwoodLabsTemplateAudioProcessor>();
}

/** A state of this product, saved by version (nullptr: without "info"),
    with the given gains in dB. */
juce::MemoryBlock stateOf (const char* version, double band1Db, double band3Db, double wideDb)
{
    auto source = makeProcessor();
    juce::MemoryBlock block;
    source->getStateInformation (block);

    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    EXPECT_NE (xml, nullptr);

    auto& manager = source->getManager();
    xml->setAttribute (manager.getParameter (band1Gain).getId(), band1Db);
    xml->setAttribute (manager.getParameter (band3Gain).getId(), band3Db);
    xml->setAttribute (manager.getParameter (paramWideGain).getId(), wideDb);
    xml->deleteAllChildElementsWithTagName ("logical"); // the attributes are the values read

    if (auto* info = xml->getChildByName ("info"))
    {
        if (version != nullptr)
            info->setAttribute ("version", version);
        else
            xml->removeChildElement (info, true);
    }

    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (*xml, out);
    return out;
}

void restore (juce::AudioProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

/** The gain in dB; the value travels as a float normalised value. */
double dbOf (QuellwoodLabsTemplateAudioProcessor& p, int index)
{
    return p.getManager().getParameter (index).getPlainValue();
}

double rangeOf (QuellwoodLabsTemplateAudioProcessor& p, int index)
{
    return p.getManager().getParameter (index).getMaximum();
}

float hostSets (juce::AudioProcessor& p, int hostIndex, float value, int readIndex)
{
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    p.setParameter (hostIndex, value);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    return dynamic_cast<QuellwoodLabsTemplateAudioProcessor&> (p).getManager().getParameter (readIndex).getValue();
}

struct ScopedForceOldBehaviour
{
    explicit ScopedForceOldBehaviour (bool on) : saved (aaxSteppedForceOldBehavior.load()) { aaxSteppedForceOldBehavior = on; }
    ~ScopedForceOldBehaviour() { aaxSteppedForceOldBehavior = saved; }
    bool saved;
};
} // namespace

TEST (StateMigration, VersionsAndGains)
{
    struct Case
    {
        const char* version; // nullptr: no "info" element
        bool migrated;
    };

    const Case cases[] {
        { "1.2.9", true },  // 1.002009
        { "1.3.0", false }, // 1.003
        { "1.10.0", false }, // 1.010
        { "2.0.2", false },
        { "", true },
        { nullptr, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.version != nullptr ? c.version : "(no info)");
        auto processor = makeProcessor();
        restore (*processor, stateOf (c.version, -15.0, 6.0, 15.0));

        const double limit = c.migrated ? 12.0 : 18.0;
        for (const int index : GainRangeMigration::gainIndices)
        {
            const auto& gain = processor->getManager().getParameter (index);
            EXPECT_EQ (gain.getMinimum(), -limit) << index;
            EXPECT_EQ (gain.getMaximum(), limit) << index;
        }

        // A gain beyond the old range reads as its end; one inside keeps its
        // dB value with a new normalised value.
        EXPECT_NEAR (dbOf (*processor, band1Gain), c.migrated ? -12.0 : -15.0, 1e-5);
        EXPECT_NEAR (dbOf (*processor, band3Gain), 6.0, 1e-5);
        EXPECT_NEAR (dbOf (*processor, paramWideGain), c.migrated ? 12.0 : 15.0, 1e-5);
        EXPECT_NEAR (processor->getManager().getParameter (band3Gain).getValue(), c.migrated ? 0.75f : 2.0f / 3.0f, 1e-6);
    }
}

TEST (StateMigration, ANewerStateAfterAnOldOneKeepsItsGains)
{
    auto processor = makeProcessor();
    restore (*processor, stateOf ("1.2.9", -15.0, 6.0, 3.0));
    ASSERT_EQ (rangeOf (*processor, band1Gain), 12.0);

    restore (*processor, stateOf ("2.0.2", -15.0, 17.5, -18.0));
    for (const int index : GainRangeMigration::gainIndices)
        EXPECT_EQ (rangeOf (*processor, index), 18.0) << index;

    EXPECT_NEAR (dbOf (*processor, band1Gain), -15.0, 1e-5);
    EXPECT_NEAR (dbOf (*processor, band3Gain), 17.5, 1e-5);
    EXPECT_NEAR (dbOf (*processor, paramWideGain), -18.0, 1e-5);

    // And an old state again narrows again.
    restore (*processor, stateOf ("1.0.0", 9.0, 6.0, 3.0));
    EXPECT_EQ (rangeOf (*processor, band1Gain), 12.0);
    EXPECT_NEAR (dbOf (*processor, band1Gain), 9.0, 1e-5);
}

TEST (StateMigration, MigratedGainsReachTheEngine)
{
    auto processor = makeProcessor();
    restore (*processor, stateOf ("1.2.9", -15.0, 6.0, 15.0));

    // Linear gains of -12 dB (clamped) and +12 dB (clamped), both variants.
    for (const double* targets : { processor->engine.stereoEngine.chain.gainTarget, processor->engine.monoEngine.chain.gainTarget })
    {
        EXPECT_NEAR (targets[0], std::pow (10.0, -12.0 / 20.0), 1e-9);
        EXPECT_NEAR (targets[4], std::pow (10.0, 12.0 / 20.0), 1e-9);
    }
}

TEST (StateMigration, UnderAaxOldAutomationIsRescaledAndTheUserWarned)
{
    struct Case
    {
        const char* what;
        juce::AudioProcessor::WrapperType wrapper;
        bool forceOld;
        bool factors;
        bool warned;
    };

    const Case cases[] {
        { "AAX", juce::AudioProcessor::wrapperType_AAX, false, true, true },
        { "AAX with the old behaviour forced", juce::AudioProcessor::wrapperType_AAX, true, true, false },
        { "VST2", juce::AudioProcessor::wrapperType_VST, false, false, false },
        { "AudioUnit", juce::AudioProcessor::wrapperType_AudioUnit, false, false, false },
    };

    // Under AAX the host sees 0..69, then 72, 70, 71.
    constexpr int sideChainHostIndex = 70;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto processor = makeProcessor (c.wrapper);
        const auto oldState = stateOf ("1.2.9", 0.0, 0.0, 0.0);
        const bool aax = c.wrapper == juce::AudioProcessor::wrapperType_AAX;
        {
            // After every constructor, which reads the setting anew.
            ScopedForceOldBehaviour force (c.forceOld);
            restore (*processor, oldState);
        }

        const auto message = processor->getData (18);
        if (c.warned)
            EXPECT_EQ (message.toString(), juce::String (legacyAutomationWarning));
        else
            EXPECT_TRUE (message.isVoid());
        EXPECT_TRUE (processor->getData (18).isVoid()); // handed out once

        // Channels: 0.6 of the old five-step list is "Diff" (3 of 0..6).
        EXPECT_FLOAT_EQ (hostSets (*processor, paramChannels, 0.6f, paramChannels), c.factors ? 0.5f : 0.6f);
        EXPECT_EQ (processor->getManager().getParameter (paramChannels).getProcessingInt(), c.factors ? 3 : 4);

        // Side-chain mode: 1.0 of the old two-step list is "Ext SC" (1 of 0..2).
        EXPECT_FLOAT_EQ (hostSets (*processor, aax ? sideChainHostIndex : paramSideChainMode, 1.0f, paramSideChainMode),
                         c.factors ? 0.5f : 1.0f);

        // Quality's old list ended beyond the current one: factor 1.
        EXPECT_FLOAT_EQ (hostSets (*processor, paramQuality, 0.5f, paramQuality), 0.5f);

        // A newer state drops the factors again.
        restore (*processor, stateOf ("2.0.2", 0.0, 0.0, 0.0));
        EXPECT_FLOAT_EQ (hostSets (*processor, paramChannels, 0.6f, paramChannels), 0.6f);
    }
}

TEST (StateMigration, LegacyFactorsAreTheParametersOwnValuesOfTheOldMaximum)
{
    auto processor = makeProcessor();
    const float expected[] = { 1.0f, 5.0f / 6.0f, 0.75f, 0.5f };

    for (size_t i = 0; i < legacyAutomationFactors.size(); ++i)
        EXPECT_FLOAT_EQ (legacyFactorFor (processor->getManager(), legacyAutomationFactors[i]), expected[i]) << i;
}

TEST (StateMigration, AaxRegistrationFollowsTheHostOrder)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_AAX);
    const auto records = registerAaxParameters (*processor, false);
    ASSERT_EQ (records.size(), (size_t) paramCount + 1);

    auto& manager = processor->getManager();
    for (int host = 0; host < paramCount; ++host)
    {
        const int shown = host < 70 ? host : (host == 70 ? paramSideChainMode : host - 1);
        const auto& record = records[(size_t) host + 1];
        const auto& parameter = manager.getParameter (shown);

        EXPECT_EQ (record.identifier, juce::String (host));
        EXPECT_EQ (record.name, parameter.getName().substring (0, 31)) << host;
        EXPECT_EQ (record.numSteps, parameter.getNumSteps()) << host;
        EXPECT_EQ (record.type, parameter.getNumSteps() > 0 ? AaxParameterType::discrete : AaxParameterType::continuous) << host;
    }
}
