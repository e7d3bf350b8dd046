#include "framework/processor/host/AaxParameterRegistration.h"

#include "framework/processor/host/HostExtensions.h"

AaxParameterRecord makeAaxMasterBypassRecord()
{
    AaxParameterRecord bypass;
    bypass.identifier = "MasterBypassID";
    bypass.name = "Master Bypass";
    bypass.shortName = bypass.name.substring (0, AaxParameterRecord::maxShortNameLength);
    bypass.initialValue = 0.0f;
    bypass.taper = AaxTaper::binary;
    bypass.display = AaxDisplay::binary;
    bypass.falseText = "bypass";
    bypass.trueText = "on";
    bypass.automatable = true;
    bypass.numSteps = 2;
    bypass.type = AaxParameterType::discrete;
    return bypass;
}

std::vector<AaxParameterRecord> registerAaxParameters (juce::AudioProcessor& processor, bool forceOldBehaviour)
{
    std::vector<AaxParameterRecord> records;
    records.push_back (makeAaxMasterBypassRecord());

    // The indexed host interface is what every wrapper of the processor base
    // answers through (host order and legacy scaling included); JUCE marks it
    // deprecated in favour of parameter objects.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    const int count = processor.getNumParameters();
    records.reserve ((size_t) count + 1);

    for (int i = 0; i < count; ++i)
    {
        AaxParameterRecord record;
        record.identifier = juce::String (i);

        // Cut here as well: the host's fields hold no more, whatever the
        // processor answers.
        record.name = processor.getParameterName (i, AaxParameterRecord::maxNameLength)
                          .substring (0, AaxParameterRecord::maxNameLength);
        record.shortName = processor.getParameterName (i, AaxParameterRecord::maxShortNameLength)
                               .substring (0, AaxParameterRecord::maxShortNameLength);
        record.initialValue = processor.getParameter (i);
        record.taper = AaxTaper::linearZeroToOne;
        record.display = AaxDisplay::numberThreeDigits;
        record.automatable = processor.isParameterAutomatable (i);
        record.numSteps = juce::jmax (0, processor.getParameterNumSteps (i));
        record.type = (record.numSteps != 0 && ! forceOldBehaviour) ? AaxParameterType::discrete
                                                                     : AaxParameterType::continuous;
        records.push_back (record);
    }
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    return records;
}

std::vector<AaxParameterRecord> registerAaxParameters (juce::AudioProcessor& processor)
{
    return registerAaxParameters (processor, aaxSteppedForceOldBehavior.load());
}

ScopedWrapperTypeForNewProcessors::ScopedWrapperTypeForNewProcessors (juce::AudioProcessor::WrapperType type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
}

ScopedWrapperTypeForNewProcessors::~ScopedWrapperTypeForNewProcessors()
{
    // JUCE keeps the type until it is set again; later processors on this
    // thread must not inherit it.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
}
