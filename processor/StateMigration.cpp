#include "processor/StateMigration.h"

#include "framework/processor/host/HostExtensions.h"
#include "processor/ParamIndex.h"
#include "processor/PluginProcessor.h"

bool stateNeedsMigration (const juce::String& loadedStateVersion)
{
    return parseVersionNumber (loadedStateVersion) < parseVersionNumber (firstVersionWithWideGains);
}

const char* const legacyAutomationWarning =
    "Potentially incompatible automation recall. Set AAX_stepped_force_old_behavior to 1 in ZMK Vell.conf in case of recall problems.";

const std::array<LegacyAutomationFactor, 4> legacyAutomationFactors { {
    { paramQuality, 4.0 },
    { paramChannels, 5.0 },
    { paramAnalyserMode, 3.0 },
    { paramSideChainMode, 1.0 },
} };

float legacyFactorFor (ParamManager& manager, const LegacyAutomationFactor& entry)
{
    return juce::jlimit (0.0f, 1.0f, manager.getParameter (entry.index).toNormalised (entry.legacyMaximum));
}

const std::array<int, 5> GainRangeMigration::gainIndices {
    bandParam (0, paramBandGain), bandParam (1, paramBandGain), bandParam (2, paramBandGain),
    bandParam (3, paramBandGain), paramWideGain
};

void GainRangeMigration::narrow (ParamManager& manager)
{
    if (narrowed)
        return;

    for (size_t i = 0; i < gainIndices.size(); ++i)
    {
        auto& gain = manager.getParameter (gainIndices[i]);
        saved[i] = { gain.getMinimum(), gain.getMaximum(), gain.getFactoryDefault(), gain.getDigits() };
        gain.setLimits (1, true, -legacyLimitDb, legacyLimitDb, 0.0);
    }

    narrowed = true;
}

void GainRangeMigration::widen (ParamManager& manager)
{
    if (! narrowed)
        return;

    for (size_t i = 0; i < gainIndices.size(); ++i)
    {
        const auto& range = saved[i];
        manager.getParameter (gainIndices[i]).setLimits (range.digits, true, range.minimum, range.maximum, range.defaultValue);
    }

    narrowed = false;
}

void PendingMessage::set (const juce::String& text)
{
    const juce::ScopedLock l (lock);
    message = text;
}

juce::String PendingMessage::take()
{
    const juce::ScopedLock l (lock);
    juce::String text;
    std::swap (text, message);
    return text;
}

//==============================================================================
void QuellwoodLabsTemplateAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    bool migrated = false;

    {
        // The restore and its migration are one step for every other thread:
        // a save made meanwhile holds the same lock, so it writes either the
        // state before (with its version and ranges) or the migrated one.
        const ParamFrontEnd::ScopedLock sl (frontEnd.lock);

        // The ranges and factors an older state asked for belong to that
        // state: every restore starts from the full gain ranges and no
        // factors, so a newer state's gains beyond ±12 dB are read as they
        // were saved.
        gainRanges.widen (getManager());
        clearLegacyAutomationFactors();

        restoreState (data, sizeInBytes);

        if (stateNeedsMigration (getStateVersion()))
        {
            migrated = true;
            gainRanges.narrow (getManager());

            if (wrapperType == wrapperType_AAX)
            {
                if (! aaxSteppedForceOldBehavior.load())
                    pendingMessage.set (legacyAutomationWarning);

                for (const auto& entry : legacyAutomationFactors)
                    setLegacyAutomationFactor (entry.index, legacyFactorFor (getManager(), entry));
            }
        }
    }

    // The narrowed gains have new normalised values: the host hears of them,
    // and the bands are designed again.
    handOffChangedParameters();
    if (migrated)
        updateHostDisplay();
}
