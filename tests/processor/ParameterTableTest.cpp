/*
 * Checks the product's parameter table as addProductParameters builds it into a ParamList. Each
 * slot's id, name, class, unit, digits, labels, flags, range and starting value is compared with a
 * hand-written expected table. Further tests check step counts and snap lists by class, where the
 * scaled axes put known values, and the display and typed-text conversions of each class. The
 * fixture rebuilds the list before every test, so values set in one test never reach another.
 * Classes are told apart by exact type, so the table pins the concrete class of each slot.
 */
#include "framework/processor/parameters/ParameterTypes.h"
#include "processor/ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <typeinfo>
#include <vector>

namespace
{
// One tag per concrete parameter class that a table row may name.
enum class Kind { plain, boolean, discrete, decibel, frequency, log, powerTime, logTime, ratio };

// Compares exact dynamic types rather than using dynamic_cast, so a derived class never counts as
// its base: a DecibelParameter fails a row that expects Kind::plain.
bool isKind (const Parameter& p, Kind kind)
{
    switch (kind)
    {
        case Kind::plain:     return typeid (p) == typeid (Parameter);
        case Kind::boolean:   return typeid (p) == typeid (BooleanParameter);
        case Kind::discrete:  return typeid (p) == typeid (DiscreteParameter);
        case Kind::decibel:   return typeid (p) == typeid (DecibelParameter);
        case Kind::frequency: return typeid (p) == typeid (FrequencyParameter);
        case Kind::log:       return typeid (p) == typeid (LogParameter);
        case Kind::powerTime: return typeid (p) == typeid (PowerTimeParameter);
        case Kind::logTime:   return typeid (p) == typeid (LogTimeParameter);
        case Kind::ratio:     return typeid (p) == typeid (RatioParameter);
    }
    // Reached only for a value outside the enumerators.
    return false;
}

// One expected slot. constructorDefault is both the stored default and the value a fresh parameter
// starts at.
struct Row
{
    int index;
    std::string id, name;
    Kind kind;
    const char* unit;
    int digits;
    // Labels are compared joined by '|', so "|inf" means an empty first label followed by "inf".
    const char* labels; // "" for none
    // Compared as one whole value, so a single extra or missing bit fails the row.
    juce::uint32 flags;
    double min, max, constructorDefault;
};

// Four band blocks of 12 rows, then 25 rows for the filters, wide band, output and display, 73 in
// all. Each row carries its index explicitly.
std::vector<Row> expectedTable()
{
    std::vector<Row> rows;
    const double bandFrequencies[] = { 50.0, 120.0, 340.0, 1200.0 };

    for (int b = 0; b < 4; ++b)
    {
        const auto n = std::to_string (b + 1);
        const auto band = "Band " + n + " ";
        // Band b holds indices 12b to 12b + 11; band 4 ends at 47, where the master rows take over
        // at 48.
        const int base = 12 * b;
        const std::vector<Row> block {
            { base + 0, "bandSelected_" + n, band + "selected", Kind::boolean, "", 0, "Off|On", 0x10, 0, 1, 0 },
            { base + 1, "bandActive_" + n, band + "Active", Kind::boolean, "", 0, "Off|On", 0, 0, 1, 0 },
            { base + 2, "bandGain_" + n, band + "Gain", Kind::decibel, "dB", 1, "", 0x800, -18, 18, 0 },
            { base + 3, "bandQ_" + n, band + "Q", Kind::log, "", 2, "", 0, 0.1, 6, 1.0 },
            { base + 4, "bandFreq_" + n, band + "Frequency", Kind::frequency, "Hz", 0, "", 0x8, 10, 40000, bandFrequencies[b] },
            { base + 5, "bandType_" + n, band + "Type", Kind::discrete, "", 0, "Low S|Bell|High S", 0, 0, 2, 1 },
            { base + 6, "bandDynActive_" + n, band + "Dyn", Kind::discrete, "", 0, "Off|On|Sticky", 0, 0, 2, 0 },
            { base + 7, "bandDynThreshold_" + n, band + "Threshold", Kind::decibel, "dB", 1, "", 0x800, -50, 0, 0 },
            { base + 8, "bandDynRatio_" + n, band + "Ratio", Kind::ratio, ":1", 1, "|inf", 0, 0.5, 11, 2.0 },
            { base + 9, "bandDynSplit_" + n, band + "Split", Kind::boolean, "", 0, "Off|On", 0, 0, 1, 1 },
            { base + 10, "bandDynAttack_" + n, band + "Attack", Kind::powerTime, "ms", 2, "", 0x8, 0.1, 500, 10 },
            { base + 11, "bandDynRelease_" + n, band + "Release", Kind::logTime, "ms", 0, "", 0x8, 10, 3000, 80 },
        };
        rows.insert (rows.end(), block.begin(), block.end());
    }

    const std::vector<Row> rest {
        { 48, "hpSelected_master", "HP Selected", Kind::boolean, "", 0, "Off|On", 0, 0, 1, 0 },
        { 49, "hpActive_master", "HP Active", Kind::boolean, "", 0, "Off|On", 0x800, 0, 1, 0 },
        { 50, "hpFreq_master", "HP Frequency", Kind::frequency, "Hz", 0, "", 0x8, 10, 40000, 50 },
        { 51, "hpType_master", "HP Type", Kind::discrete, "", 0, "6dB/oct|12dB/oct|24dB/oct|72dB/oct", 0, 0, 3, 1 },
        { 52, "lpSelected_master", "LP Selected", Kind::boolean, "", 0, "Off|On", 0, 0, 1, 0 },
        { 53, "lpActive_master", "LP Active", Kind::boolean, "", 0, "Off|On", 0x800, 0, 1, 0 },
        { 54, "lpFreq_master", "LP Frequency", Kind::frequency, "Hz", 0, "", 0x8, 10, 40000, 10000 },
        { 55, "lpType_master", "LP Type", Kind::discrete, "", 0, "6dB/oct|12dB/oct|24dB/oct|72dB/oct", 0, 0, 3, 1 },
        { 56, "bandGain_wide", "Wide Band Gain", Kind::decibel, "dB", 1, "", 0x800, -18, 18, 0 },
        { 57, "bandDynActive_wide", "Wide Band Dyn", Kind::boolean, "", 0, "Off|On", 0, 0, 1, 0 },
        { 58, "bandDynThreshold_wide", "Wide Band Threshold", Kind::decibel, "dB", 1, "", 0x800, -50, 0, 0 },
        { 59, "bandDynRatio_wide", "Wide Band Ratio", Kind::ratio, ":1", 1, "|inf", 0, 0.5, 11, 2.0 },
        { 60, "bandDynAttack_wide", "Wide Band Attack", Kind::powerTime, "ms", 2, "", 0x8, 0.1, 500, 10 },
        { 61, "bandDynRelease_wide", "Wide Band Release", Kind::logTime, "ms", 0, "", 0x8, 10, 3000, 80 },
        { 62, "bypass_master", "Master bypass", Kind::boolean, "", 0, "Off|On", 0x10, 0, 1, 0 },
        { 63, "delta_master", "Dynamic delta", Kind::boolean, "", 0, "Off|On", 0, 0, 1, 0 },
        { 64, "dryMix_master", "Dry Mix", Kind::plain, "%", 1, "", 0x800, 0, 100, 0 },
        { 65, "gain_master", "Output Gain", Kind::decibel, "dB", 1, "", 0x800, -20, 20, 0 },
        { 66, "eqAutoGainParam", "EQ Auto Gain", Kind::boolean, "", 0, "Off|On", 0x10, 0, 1, 1 },
        { 67, "qualityParam", "Quality", Kind::discrete, "", 0, "Eco|Precise|Precise-", 0x300, 0, 2, 2 },
        { 68, "channelsParam", "Channels", Kind::discrete, "", 0, "Mono|Stereo|Sum|Diff|Left|Right|Dual Mono", 0, 0, 6, 1 },
        { 69, "analyzerModeParam", "Analyzer Mode", Kind::discrete, "", 0,
          "Analyzer: In|Analyzer: Out|Analyzer: SC|Analyzer: Off|Display: Hidden", 0x110, 0, 4, 1 },
        { 70, "displayEqRangeParam", "Display EQ Range", Kind::discrete, "", 0, "-/+ 12 dB|-/+ 24 dB", 0x110, 0, 1, 0 },
        { 71, "displayFFTRangeParam", "Display FFT Floor", Kind::discrete, "", 0, "48 dB|96 dB", 0x110, 0, 1, 0 },
        { 72, "sidechainModeParam", "Sidechain Mode", Kind::discrete, "", 0, "Int SC|Ext SC|Int SC (Flat)", 0, 0, 2, 0 },
    };
    rows.insert (rows.end(), rest.begin(), rest.end());
    return rows;
}

struct TableFixture : ::testing::Test
{
    // Sized to paramCount and refilled in SetUp, so every test starts from a freshly built table
    // at its constructor defaults.
    ParamList list { paramCount };
    void SetUp() override { addProductParameters (list); }
};
} // namespace

TEST_F (TableFixture, EveryParameterHasItsIdentityRangeAndConstructorDefault)
{
    const auto rows = expectedTable();
    // Stops before the index-based checks if the expected table and paramCount disagree.
    ASSERT_EQ ((int) rows.size(), paramCount);

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.id);
        const auto& p = list.getParameter (r.index);
        EXPECT_EQ (p.getId(), juce::String (r.id));
        EXPECT_EQ (p.getName(), juce::String (r.name));
        EXPECT_TRUE (isKind (p, r.kind));
        EXPECT_EQ (p.getUnit(), juce::String (r.unit));
        EXPECT_EQ (p.getDigits(), r.digits);
        EXPECT_EQ (p.getLabels().joinIntoString ("|"), juce::String (r.labels));
        EXPECT_EQ (p.getFlags(), r.flags);
        EXPECT_DOUBLE_EQ (p.getMinimum(), r.min);
        EXPECT_DOUBLE_EQ (p.getMaximum(), r.max);
        EXPECT_DOUBLE_EQ (p.getDefault(), r.constructorDefault);
        // A fresh parameter's current value must equal its default. The tolerance is relative plus
        // 1e-12, so 10000 Hz allows 1e-5 and a zero default allows almost nothing.
        EXPECT_NEAR (p.getPlainValue(), r.constructorDefault, 1e-9 * std::abs (r.constructorDefault) + 1e-12);
    }

    // One past the last index still yields a parameter, and its id is "invalid".
    EXPECT_EQ (list.getParameter (paramCount).getId(), "invalid");
}

TEST_F (TableFixture, StepsAndSnapListsFollowTheClasses)
{
    for (int i = 0; i < paramCount; ++i)
    {
        const auto& p = list.getParameter (i);
        SCOPED_TRACE (p.getId());
        // Booleans have 2 steps and discrete parameters one per integer of their range (Channels,
        // 0 to 6, has 7); every other class has 0. A snap list is expected empty exactly when the
        // step count is nonzero.
        const int steps = p.getNumSteps();
        if (typeid (p) == typeid (BooleanParameter))
            EXPECT_EQ (steps, 2);
        else if (typeid (p) == typeid (DiscreteParameter))
            EXPECT_EQ (steps, (int) (p.getMaximum() - p.getMinimum()) + 1);
        else
            EXPECT_EQ (steps, 0);

        // Continuous parameters start with the automatic list of their range.
        EXPECT_EQ (p.getSnapValues()->empty(), steps != 0);
    }
}

TEST_F (TableFixture, AxisConstantsPlaceTheKnownValues)
{
    // 2:1 in the middle of every ratio axis, the logarithmic axes by their ends.
    EXPECT_FLOAT_EQ (list.getParameter (bandParam (2, paramBandRatio)).toNormalised (2.0), 0.5f);
    EXPECT_FLOAT_EQ (list.getParameter (paramWideRatio).toNormalised (2.0), 0.5f);
    // A log axis puts its middle at the geometric mean of its ends: sqrt(0.1 * 6) is about 0.775.
    EXPECT_NEAR (list.getParameter (paramBandQ).toPlain (0.5f), std::sqrt (0.1 * 6.0), 1e-6);
    // sqrt(10 * 40000) is about 632.5 Hz.
    EXPECT_NEAR (list.getParameter (paramHpFrequency).toPlain (0.5f), std::sqrt (10.0 * 40000.0), 1e-3);
    // sqrt(10 * 3000) is about 173.2 ms.
    EXPECT_NEAR (list.getParameter (bandParam (3, paramBandRelease)).toPlain (0.5f), std::sqrt (10.0 * 3000.0), 1e-3);
    // The power-time axis is the minimum plus the span times the fourth power of the position: 0.1
    // + 499.9 * 0.0625 = 31.34 ms.
    EXPECT_NEAR (list.getParameter (paramWideAttack).toPlain (0.5f), 0.1 + 499.9 * std::pow (0.5, 4.0), 1e-4);
}

namespace
{
// One round trip for a slot: a plain value to its display text, and a typed text to the plain
// value it should give.
struct TextCase
{
    int index;
    double plain;
    const char* withUnit; // the host's display text of plain
    const char* typed;    // a text a host or user may send
    double read;          // what that text gives
};
} // namespace

TEST_F (TableFixture, ValuesAndTextsConvertThroughEachClass)
{
    // The typed column tests parsing: a comma decimal, a k suffix, and labels in any case. It also
    // expects 40 dB clamped to the 18 dB top, and bare numbers read as 5000 Hz by the LP frequency
    // row and as 1500 ms by the release row, while the attack rows read them as milliseconds.
    const TextCase cases[] = {
        { paramBandGain, 6.0, "6.0 dB", "-3.5 dB", -3.5 },                  // decibel
        { paramBandGain, -18.0, "-18.0 dB", "40", 18.0 },                    // clamped
        { paramBandQ, 0.4, "0.40", "1,5", 1.5 },                             // log
        { paramBandFrequency, 1000.0, "1000 Hz", "1.2k", 1200.0 },           // frequency
        { paramLpFrequency, 12345.0, "12.3 kHz", "5", 5000.0 },
        { paramBandType, 2.0, "High S", "bell", 1.0 },                       // discrete with labels
        { paramBandDynMode, 2.0, "Sticky", "STICKY", 2.0 },
        { paramBandRatio, 11.0, "inf", "4:1", 4.0 },                         // ratio
        { paramWideRatio, 2.0, "2.0:1", "INF", 11.0 },
        { paramBandAttack, 0.5, "0.50 ms", "20", 20.0 },                     // power time
        { paramWideAttack, 20.0, "20 ms", "0.18", 0.18 },
        { paramBandRelease, 1500.0, "1.5 sec", "1.5 s", 1500.0 },            // log time
        { paramWideRelease, 200.0, "200 ms", "1.5", 1500.0 },
        { paramDryMix, 17.3, "17.3 %", "12.5", 12.5 },                       // plain
        { paramBypass, 1.0, "On", "off", 0.0 },                              // boolean
        { paramHpType, 2.0, "24dB/oct", "72dB/oct", 3.0 },
        { paramQuality, 2.0, "Precise-", "eco", 0.0 },
        { paramChannels, 6.0, "Dual Mono", "Diff", 3.0 },
        { paramAnalyserMode, 4.0, "Display: Hidden", "Analyzer: Off", 3.0 },
        { paramDisplayEqRange, 1.0, "-/+ 24 dB", "-/+ 12 dB", 0.0 },
        { paramDisplayFftFloor, 1.0, "96 dB", "48 dB", 0.0 },
        { paramSideChainMode, 2.0, "Int SC (Flat)", "INT SC", 0.0 },
    };

    for (const auto& c : cases)
    {
        auto& p = list.getParameter (c.index);
        SCOPED_TRACE (p.getId() + " " + c.withUnit);

        // The value goes in through the normalised form, so the text shown reflects the stored
        // value; 12345 Hz shows as "12.3 kHz".
        p.setValue (true, p.toNormalised (c.plain));
        EXPECT_EQ (p.getTextWithUnit(), juce::String (c.withUnit));
        // The text made from a given normalised value must match the parameter's own display text.
        EXPECT_EQ (p.normalisedToTextWithUnit (p.getValue()), juce::String (c.withUnit));

        // Starts outside 0 to 1, so a parse that reports success without writing gives a wrong
        // value.
        float normalised = -1.0f;
        // ASSERT ends the test when a text is refused, instead of converting a normalised value
        // that was never set.
        ASSERT_TRUE (p.textToNormalised (c.typed, normalised));
        // Relative tolerance with a floor of 1: 1500 ms allows 0.15, and 0.18 allows 1e-4.
        EXPECT_NEAR (p.toPlain (normalised), c.read, 1e-4 * std::max (1.0, std::abs (c.read)));
    }
}

TEST_F (TableFixture, OutputGainIsBuiltFirstButDryMixKeepsTheLowerIndex)
{
    // Slots are pinned by id: dry mix at 64, output gain at 65.
    EXPECT_EQ (list.getParameter (64).getId(), "dryMix_master");
    EXPECT_EQ (list.getParameter (65).getId(), "gain_master");
}
