// The AAX registration as records: the master bypass ahead, then one record
// per host index from the processor's host-facing answers.
#include "framework/processor/host/AaxParameterRegistration.h"
#include "framework/processor/host/HostExtensions.h"

#include <gtest/gtest.h>

namespace
{
// One row holds the answers TableProcessor gives for one host index.
struct HostRow
{
    const char* name;
    float value;
    int steps;
    bool automatable;
};

// Answers the indexed host interface from a table, as the processor base
// does from its parameter list.
class TableProcessor : public juce::AudioProcessor
{
public:
    explicit TableProcessor (std::vector<HostRow> rowsToAnswer) : rows (std::move (rowsToAnswer)) {}

    // The host parameter count is the number of rows, so an empty table gives zero parameters.
    int getNumParameters() override { return (int) rows.size(); }
    const juce::String getParameterName (int i) override { return rows[(size_t) i].name; }
    // A processor may answer longer names than asked for; the records must not.
    juce::String getParameterName (int i, int) override { return rows[(size_t) i].name; }
    float getParameter (int i) override { return rows[(size_t) i].value; }
    int getParameterNumSteps (int i) override { return rows[(size_t) i].steps; }
    bool isParameterAutomatable (int i) const override { return rows[(size_t) i].automatable; }

    const juce::String getName() const override { return "table"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    std::vector<HostRow> rows;
};

// Rows with a step count of 2, 3 or 7 are stepped and rows with 0 are continuous. The fourth name
// is longer than both name limits, and the last row is not automatable.
const std::vector<HostRow> hostRows {
    { "Band 1 Active", 1.0f, 2, true },                                   // boolean
    { "Quality", 0.5f, 3, true },                                         // discrete
    { "Band 1 Gain", 0.25f, 0, true },                                    // continuous
    { "A name much longer than any AAX host field", 0.75f, 0, true },     // cut to 31 and 4
    { "Band", 0.0f, 7, false },                                           // not automatable
};

// typeNow and typeOld give the expected type for the same row in the two modes, so one table
// serves both tests.
struct ExpectedRecord
{
    const char* identifier;
    const char* name;
    const char* shortName;
    float initialValue;
    int steps;
    bool automatable;
    AaxParameterType typeNow;      // setting absent or "0"
    AaxParameterType typeOld;      // "AAX_stepped_force_old_behavior" set
};

constexpr auto discrete = AaxParameterType::discrete;
constexpr auto continuous = AaxParameterType::continuous;

// Identifiers are the host index in decimal. Names are cut to 31 characters, so the fourth becomes
// "A name much longer than any AAX", and short names to 4, so "Quality" becomes "Qual". Any row
// with steps is discrete in the current mode. Under the old behaviour every row is continuous but
// keeps its step count, and the non-automatable row is still registered.
const ExpectedRecord expectedRecords[] {
    { "0", "Band 1 Active", "Band", 1.0f, 2, true, discrete, continuous },
    { "1", "Quality", "Qual", 0.5f, 3, true, discrete, continuous },
    { "2", "Band 1 Gain", "Band", 0.25f, 0, true, continuous, continuous },
    { "3", "A name much longer than any AAX", "A na", 0.75f, 0, true, continuous, continuous },
    { "4", "Band", "Band", 0.0f, 7, false, discrete, continuous },
};

// The bypass record is fixed and does not depend on the table: binary taper and display, two
// steps, off at start.
void expectMasterBypass (const AaxParameterRecord& bypass)
{
    EXPECT_EQ (bypass.identifier, "MasterBypassID");
    EXPECT_EQ (bypass.name, "Master Bypass");
    EXPECT_EQ (bypass.initialValue, 0.0f);
    EXPECT_EQ (bypass.taper, AaxTaper::binary);
    EXPECT_EQ (bypass.display, AaxDisplay::binary);
    EXPECT_EQ (bypass.falseText, "bypass");
    EXPECT_EQ (bypass.trueText, "on");
    EXPECT_TRUE (bypass.automatable);
    EXPECT_EQ (bypass.numSteps, 2);
    EXPECT_EQ (bypass.type, AaxParameterType::discrete);
}

void expectRecords (const std::vector<AaxParameterRecord>& records, bool forceOld)
{
    // One more record than rows, because the bypass comes first. ASSERT stops here so the loop
    // never reads past a short result.
    ASSERT_EQ (records.size(), std::size (expectedRecords) + 1);
    expectMasterBypass (records[0]);

    for (size_t i = 0; i < std::size (expectedRecords); ++i)
    {
        const auto& want = expectedRecords[i];
        // Offset by one to skip the leading bypass record.
        const auto& got = records[i + 1];
        // Tags any failure in this iteration with the record's identifier, so you can see which
        // row broke.
        SCOPED_TRACE (want.identifier);

        EXPECT_EQ (got.identifier, want.identifier);
        EXPECT_EQ (got.name, want.name);
        EXPECT_EQ (got.shortName, want.shortName);
        // Checks the length limits directly as well as the exact text, so a change to the expected
        // strings can't hide an overlong name.
        EXPECT_LE (got.name.length(), AaxParameterRecord::maxNameLength);
        EXPECT_LE (got.shortName.length(), AaxParameterRecord::maxShortNameLength);
        EXPECT_EQ (got.initialValue, want.initialValue);
        EXPECT_EQ (got.taper, AaxTaper::linearZeroToOne);
        EXPECT_EQ (got.display, AaxDisplay::numberThreeDigits);
        EXPECT_EQ (got.automatable, want.automatable);
        EXPECT_EQ (got.numSteps, want.steps);
        // Only the type depends on the mode; everything else is the same in both.
        EXPECT_EQ (got.type, forceOld ? want.typeOld : want.typeNow);
    }
}
} // namespace

TEST (AaxParameterRegistration, SteppedParametersAreDiscreteByDefault)
{
    TableProcessor processor (hostRows);
    expectRecords (registerAaxParameters (processor, false), false);
}

TEST (AaxParameterRegistration, OldBehaviourMakesEveryParameterContinuousButKeepsTheSteps)
{
    TableProcessor processor (hostRows);
    expectRecords (registerAaxParameters (processor, true), true);
}

TEST (AaxParameterRegistration, FollowsTheProcessWideSetting)
{
    TableProcessor processor (hostRows);
    // The setting is a process-wide atomic shared by every suite in the executable, so it is saved
    // here and restored at the end. A failed ASSERT inside expectRecords returns only from that
    // helper, so the restore still runs.
    const bool saved = aaxSteppedForceOldBehavior.load();

    for (const bool forceOld : { false, true })
    {
        aaxSteppedForceOldBehavior = forceOld;
        // This overload takes no flag and reads the process-wide setting when it is called.
        expectRecords (registerAaxParameters (processor), forceOld);
    }

    aaxSteppedForceOldBehavior = saved;
}

TEST (AaxParameterRegistration, AProcessorWithoutParametersStillGetsTheMasterBypass)
{
    TableProcessor processor ({});
    // With no rows the loop inside the registration has nothing to add, yet the bypass record is
    // still produced.
    const auto records = registerAaxParameters (processor, false);
    ASSERT_EQ (records.size(), 1u);
    expectMasterBypass (records[0]);
}

TEST (AaxParameterRegistration, WrapperTypeReachesOnlyProcessorsBuiltInsideTheScope)
{
    {
        // Only processors built while this object is alive get the wrapper type.
        ScopedWrapperTypeForNewProcessors aax (juce::AudioProcessor::wrapperType_AAX);
        TableProcessor inside ({});
        EXPECT_EQ (inside.wrapperType, juce::AudioProcessor::wrapperType_AAX);
    }

    // Built after the scope has ended, so it keeps the default wrapper type.
    TableProcessor after ({});
    EXPECT_EQ (after.wrapperType, juce::AudioProcessor::wrapperType_Undefined);
}
