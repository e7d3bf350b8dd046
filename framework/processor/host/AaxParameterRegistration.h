#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** The parameters an AAX host is given when it initialises an effect,
    written down as plain records. The AAX SDK cannot be built here, so the
    registration is a function of the processor's host-facing answers; an AAX
    wrapper turns each record into one SDK parameter, and tests read the
    records directly. */

enum class AaxTaper
{
    linearZeroToOne, ///< a float parameter, linear over 0..1
    binary           ///< a two-state bool parameter
};

enum class AaxDisplay
{
    numberThreeDigits, ///< the value as a number with 3 digits
    binary             ///< one of two texts, falseText and trueText
};

enum class AaxParameterType
{
    continuous,
    discrete
};

struct AaxParameterRecord
{
    juce::String identifier;
    juce::String name;      ///< at most maxNameLength characters
    juce::String shortName; ///< at most maxShortNameLength characters
    float initialValue = 0.0f;
    AaxTaper taper = AaxTaper::linearZeroToOne;
    AaxDisplay display = AaxDisplay::numberThreeDigits;
    juce::String falseText, trueText; ///< binary display only
    bool automatable = true;
    int numSteps = 0;
    AaxParameterType type = AaxParameterType::continuous;

    static constexpr int maxNameLength = 31;
    static constexpr int maxShortNameLength = 4;
};

/** The master bypass every AAX effect gets ahead of its own parameters:
    two states, always discrete. */
AaxParameterRecord makeAaxMasterBypassRecord();

/** The master bypass, then one record per host parameter index i of the
    processor: identifier the decimal text of i, the processor's name for i
    cut to 31 and 4 characters, its current normalised value, its automatable
    answer and its number of steps. A stepped parameter is discrete unless
    forceOldBehaviour asks for the earlier registration, in which every
    parameter was continuous (automation recorded then may recall
    differently with discrete parameters). Indices are host indices, so the
    identifiers follow the processor's host order. */
std::vector<AaxParameterRecord> registerAaxParameters (juce::AudioProcessor& processor, bool forceOldBehaviour);

/** The same with the process-wide "AAX_stepped_force_old_behavior" setting
    as the processor base read it. */
std::vector<AaxParameterRecord> registerAaxParameters (juce::AudioProcessor& processor);

/** Makes the processors constructed on this thread while it lives believe
    they were made by the given wrapper (JUCE reads the wrapper type once, in
    the processor's constructor). How tests build the product as an AAX,
    VST2 or AudioUnit instance without that wrapper. */
class ScopedWrapperTypeForNewProcessors
{
public:
    explicit ScopedWrapperTypeForNewProcessors (juce::AudioProcessor::WrapperType type);
    ~ScopedWrapperTypeForNewProcessors();

private:
    JUCE_DECLARE_NON_COPYABLE (ScopedWrapperTypeForNewProcessors)
};
