// Parameters: value mappings, text forms, ranges, changed bits and the
// fallback for bad indices; hostile texts under a comma-decimal locale.
#include "framework/processor/parameters/NumberText.h"
#include "framework/processor/parameters/ParamList.h"
#include "framework/processor/parameters/ParameterTypes.h"
#include "tests/framework/CommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <thread>
#include <memory>

namespace
{
using Make = std::function<std::unique_ptr<Parameter>()>;

// Builders return a Make, so each case or loop pass gets a fresh parameter and no value or snap
// list set in one case leaks into another.
Make base (double min, double max, double def, int digits = 1, const char* unit = nullptr,
           const char* labels = nullptr, juce::uint32 flags = 0)
{
    // Argument order used throughout: id, name, unit, digits, labels, flags, min, max, default; a
    // null name falls back to the id text, as IdentityDefaultsAndLabels shows.
    return [=] { return std::make_unique<Parameter> ("p", nullptr, unit, digits, labels, flags, min, max, def); };
}

Make decibel (double min = -18.0, double max = 18.0)
{
    return [=] { return std::make_unique<DecibelParameter> ("gain", nullptr, "dB", 1, nullptr, 0, min, max, 0.0); };
}

Make frequency()
{
    return [] { return std::make_unique<FrequencyParameter> ("freq", nullptr, "Hz", 0, nullptr, 8, 10.0, 40000.0, 1000.0); };
}

Make logQ()
{
    return [] { return std::make_unique<LogParameter> ("q", nullptr, nullptr, 2, nullptr, 0, 0.1, 6.0, 1.0); };
}

Make logTime()
{
    return [] { return std::make_unique<LogTimeParameter> ("release", nullptr, "ms", 0, nullptr, 0, 10.0, 3000.0, 100.0); };
}

Make powerTime()
{
    return [] { return std::make_unique<PowerTimeParameter> ("attack", nullptr, "ms", 2, nullptr, 0, 0.1, 500.0, 10.0, 4.0); };
}

Make ratio (bool withInfinity = true)
{
    // Only the infinity label and the maximum 11 are passed; the minimum 0.5 comes from the class,
    // as the mapping cases show.
    return [=] { return std::make_unique<RatioParameter> ("ratio", nullptr, withInfinity, 11.0); };
}

Make slope()
{
    // Range 0..3 with default 1 and four labels, so getNumSteps gives 4.
    return [] { return std::make_unique<DiscreteParameter> ("slope", nullptr, nullptr, 0, 3, 1,
                                                            "6dB/oct|12dB/oct|24dB/oct|72dB/oct", 0); };
}

Make toggle()
{
    return [] { return std::make_unique<BooleanParameter> ("active", nullptr, "Off|On", 0, 1.0); };
}

// setValue takes a normalised position, so the plain value goes through the parameter's own
// mapping; passing true sets every changed bit, as ChangedBits shows.
void setPlain (Parameter& p, double v)
{
    p.setValue (true, p.toNormalised (v));
}
}

//==============================================================================
TEST (ParameterMapping, ExamplesInBothDirections)
{
    // toPlainOnly marks positions whose plain value gets rounded, so mapping back cannot return
    // the same position.
    enum Direction { both, toPlainOnly };
    struct Case { const char* what; Make make; double plain; float normalised; Direction direction; };

    // Centres show the curves: 632.4555 is sqrt(10 * 40000) and 173.205 is sqrt(10 * 3000), both
    // logarithmic; the ratio puts 1 at one third and 2 at the middle, and inverted 0..100 puts 25
    // at 0.75.
    const Case cases[] = {
        { "frequency 1 kHz",        frequency(),  1000.0,     0.5552378f, both },
        { "frequency centre",       frequency(),  632.4555,   0.5f,       both },
        { "log Q 1.0",              logQ(),       1.0,        0.5623819f, both },
        { "log time 80 ms",         logTime(),    80.0,       0.3645724f, both },
        { "log time centre",        logTime(),    173.205,    0.5f,       both },
        { "power time 10 ms",       powerTime(),  10.0,       0.3751354f, both },
        { "power time centre",      powerTime(),  31.34375,   0.5f,       both },
        { "ratio minimum",          ratio(),      0.5,        0.0f,       both },
        { "ratio 1:1",              ratio(),      1.0,        1.0f / 3.0f, both },
        { "ratio 2:1 at centre",    ratio(),      2.0,        0.5f,       both },
        { "ratio 4:1",              ratio(),      4.0,        0.8055556f, both },
        { "ratio maximum",          ratio(),      11.0,       1.0f,       both },
        { "ratio rounds to 3.4",    ratio(),      3.4,        0.75f,      toPlainOnly },
        { "ratio rounds to 0.8",    ratio(),      0.8,        0.25f,      toPlainOnly },
        { "base linear",            base (0, 100, 0), 50.0,   0.5f,       both },
        { "inverted at 0",          base (0, 100, 0, 1, nullptr, nullptr, ParameterFlags::inverted), 100.0, 0.0f, both },
        { "inverted at 25",         base (0, 100, 0, 1, nullptr, nullptr, ParameterFlags::inverted), 25.0, 0.75f, both },
        { "decibel +6",             decibel(),    6.0,        0.6666667f, both },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto p = c.make();
        // The tolerance grows with large plain values: 1e-4 times |plain| above 1, so 1000 Hz
        // allows 0.1 Hz.
        EXPECT_NEAR (p->toPlain (c.normalised), c.plain, 1.0e-4 * std::max (1.0, std::abs (c.plain)));
        if (c.direction == both)
        {
            EXPECT_NEAR (p->toNormalised (c.plain), c.normalised, 1.0e-6);
        }
    }
}

TEST (ParameterMapping, ConstructionUsesTheClassOwnMapping)
{
    // Linear position of 1.0 in 0.1..6 would be 0.1525424.
    EXPECT_NEAR (logQ()()->getValue(), 0.5623819f, 1.0e-6);
    // The default 1000 Hz sits at its log position, not the linear (1000 - 10) / 39990.
    EXPECT_NEAR (frequency()()->getValue(), 0.5552378f, 1.0e-6);
    // The ratio's default 2 lands on the centre.
    EXPECT_NEAR (ratio()()->getValue(), 0.5f, 1.0e-7);
}

TEST (ParameterMapping, ProcessingValuesStepsAndRanges)
{
    auto f = frequency()();
    // The class rounds processing values: 2612.3 gives 2600, while 1234.4 only loses its fraction.
    setPlain (*f, 2612.3);
    EXPECT_DOUBLE_EQ (f->getProcessingValue(), 2600.0);
    setPlain (*f, 1234.4);
    EXPECT_DOUBLE_EQ (f->getProcessingValue(), 1234.0);

    auto g = decibel()();
    setPlain (*g, 6.04);
    // 0.1151292546497023 is ln(10) / 20, so the processing value is the linear gain of the rounded
    // 6.0 dB, not of 6.04.
    EXPECT_DOUBLE_EQ (g->getProcessingValue(), std::exp (6.0 * 0.1151292546497023));

    EXPECT_EQ (slope()()->getNumSteps(), 4);
    EXPECT_EQ (toggle()()->getNumSteps(), 2);
    // A continuous parameter reports 0 steps.
    EXPECT_EQ (frequency()()->getNumSteps(), 0);

    auto b = toggle()();
    // A boolean keeps 0..1 whatever range is asked for.
    b->setRange (-5.0, 7.0);
    EXPECT_EQ (b->getMinimum(), 0.0);
    EXPECT_EQ (b->getMaximum(), 1.0);

    // Normalised input outside 0..1 clamps: a negative one to the ratio's 0.5, anything above 1 to
    // 11.
    for (float n : { -3.0f, 1.5f, 100.0f })
    {
        auto r = ratio()();
        r->setValue (true, n);
        EXPECT_EQ (r->getPlainValue(), n < 0 ? 0.5 : 11.0);
    }
}

//==============================================================================
namespace
{
struct TextCase { double plain; bool withUnit; const char* text; };
struct ReadCase { const char* text; bool ok; double plain; };

// One instance serves all cases, since each check only renders a text.
void checkTexts (const Make& make, std::initializer_list<TextCase> cases)
{
    const auto p = make();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.plain) + (c.withUnit ? " with unit" : ""));
        EXPECT_EQ ((c.withUnit ? p->valueToTextWithUnit (c.plain) : p->valueToText (c.plain)), juce::String (c.text));
    }
}

// Each read gets a fresh parameter set to the current value, so one case cannot change the value
// that a later failing case is checked against.
void checkReads (const Make& make, double current, std::initializer_list<ReadCase> cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("\"") + c.text + "\"");
        const auto p = make();
        setPlain (*p, current);
        // The sentinel shows that a failing textToValue still writes the current plain value into
        // v, which the next check expects.
        double v = -12345.0;
        EXPECT_EQ (p->textToValue (c.text, v), c.ok);
        EXPECT_NEAR (v, c.ok ? c.plain : p->getPlainValue(), 1.0e-9 * std::max (1.0, std::abs (c.plain)));
    }
}
}

TEST (ParameterText, Base)
{
    // Halves round upward: 2.25 shows 2.3 but -2.25 shows -2.2, and with no digits 2.5 shows 3 and
    // -2.5 shows -2.
    checkTexts (base (-10, 10, 0, 1), { { 2.25, false, "2.3" }, { -2.25, false, "-2.2" } });
    checkTexts (base (-10, 10, 0, 0), { { 2.5, false, "3" }, { -2.5, false, "-2" } });
    checkTexts (base (0, 100, 0, 1, "%"), { { 12.5, true, "12.5 %" } });
    // Two labels sit at the ends, with the number and unit in between; three labels on 0..2 name
    // each integer, but four labels on 0..3 show the numbers instead.
    checkTexts (base (0, 100, 0, 1, "%", "Off|On"), { { 0.0, true, "Off" }, { 100.0, true, "On" }, { 50.0, true, "50.0 %" } });
    checkTexts (base (0, 2, 0, 0, nullptr, "Low S|Bell|High S"), { { 1.0, false, "Bell" }, { 0.0, false, "Low S" } });
    checkTexts (base (0, 3, 0, 0, nullptr, "a|b|c|d"), { { 0.0, false, "0" }, { 3.0, false, "3" } });

    // Reads accept a comma decimal, leading spaces, a trailing unit and a plus sign; 25 clamps to
    // the maximum 10.
    checkReads (base (-10, 10, 0, 1), 3.0, {
        { "1,5", true, 1.5 },
        { "  7dB", true, 7.0 },
        { "+2", true, 2.0 },
        { "25", true, 10.0 },
        { "letters", false, 0.0 },
    });
    // Labels match without regard to case; an unknown word fails.
    checkReads (base (0, 2, 0, 0, nullptr, "Low S|Bell|High S"), 2.0, {
        { "bell", true, 1.0 }, { "LOW S", true, 0.0 }, { "high s", true, 2.0 }, { "Shelf", false, 0.0 } });
}

TEST (ParameterText, Frequency)
{
    // Exactly 2500 stays in Hz while 2500.4 switches to kHz; without unit, 12345 shows three
    // significant digits as 12300, and 999.6 shows 1000.
    checkTexts (frequency(), {
        { 2500.0, true, "2500 Hz" },
        { 2500.4, true, "2.5 kHz" },
        { 12345.0, true, "12.3 kHz" },
        { 12345.0, false, "12300" },
        { 999.6, false, "1000" },
    });
    // '5' and even '5 Hz' read as 5000, and 50000 clamps to the 40000 maximum.
    checkReads (frequency(), 1000.0, {
        { "1.2k", true, 1200.0 },
        { "1,2 KHZ", true, 1200.0 },
        { "5", true, 5000.0 },
        { "5 Hz", true, 5000.0 },
        { "50000", true, 40000.0 },
        { "Hz", false, 0.0 },
    });
}

TEST (ParameterText, Time)
{
    // Decimals shrink as values grow: 0.50, 5.0, then none from 80.
    checkTexts (powerTime(), {
        { 0.5, true, "0.50 ms" }, { 5.0, true, "5.0 ms" }, { 80.0, true, "80 ms" }, { 500.0, true, "500 ms" } });
    // At 501 ms the shown text switches to seconds with one decimal, while the stored text stays
    // in ms.
    checkTexts (logTime(), {
        { 501.0, true, "0.5 sec" }, { 1500.0, true, "1.5 sec" }, { 1500.0, false, "1500" }, { 80.4, false, "80" } });

    // A bare or 's'-suffixed 1.5 reads as seconds here, while '1.5 ms' clamps up to the 10 ms
    // minimum.
    checkReads (logTime(), 100.0, {
        { "1.5 s", true, 1500.0 }, { "1.5 SEC", true, 1500.0 }, { "1.5", true, 1500.0 },
        { "1.5s", true, 1500.0 }, { "1.5 ms", true, 10.0 }, { "ms", false, 0.0 } });
    // For this class a bare 1.5 and '1.5s' both stay 1.5 ms, and only 'sec' scales by 1000.
    checkReads (powerTime(), 10.0, {
        { "1.5 ms", true, 1.5 }, { "1.5", true, 1.5 }, { "1.5s", true, 1.5 }, { "0,25 sec", true, 250.0 } });
}

TEST (ParameterText, Ratio)
{
    // At its maximum 11 the ratio shows 'inf', with or without unit; without infinity it shows
    // 11.0:1.
    checkTexts (ratio(), { { 2.0, true, "2.0:1" }, { 11.0, true, "inf" }, { 11.0, false, "inf" }, { 0.5, true, "0.5:1" } });
    checkTexts (ratio (false), { { 11.0, true, "11.0:1" } });
    // A bare number is a ratio to one, 0.25 clamps to the 0.5 minimum, and '-inf' fails.
    checkReads (ratio(), 2.0, {
        { "4:1", true, 4.0 }, { "INF", true, 11.0 }, { "0.25", true, 0.5 }, { "2,5:1", true, 2.5 }, { "-inf", false, 0.0 } });
}

TEST (ParameterText, DiscreteAndBoolean)
{
    // Positions that round outside 0..3 give an empty text: 3.6 rounds to 4 and -0.6 to -1.
    checkTexts (slope(), { { 2.0, false, "24dB/oct" }, { 3.6, false, "" }, { -0.6, false, "" }, { 1.0e300, false, "" } });
    // '12' is read as a number and clamps to 3 rather than matching the 12dB/oct label, and '1,9'
    // gives 1, not the nearer 2.
    checkReads (slope(), 1.0, {
        { "72DB/OCT", true, 3.0 }, { "24dB/oct", true, 2.0 }, { "12", true, 3.0 }, { "0", true, 0.0 }, { "1,9", true, 1.0 },
        { "slope", false, 0.0 } });

    // Below the middle shows Off and above it On.
    checkTexts (toggle(), { { 0.3, false, "Off" }, { 0.7, false, "On" } });
    checkReads (toggle(), 0.0, { { "On", true, 1.0 }, { "OFF", true, 0.0 }, { "1", true, 1.0 }, { "maybe", false, 0.0 } });
}

TEST (ParameterText, ValueTextValueRoundTripsAcrossEachRange)
{
    // Each class with the largest distance its display rounding may put
    // between a value and what its text reads back as (absolute + relative).
    struct Case { Make make; double absolute; double relative; };
    // The allowed distance is absolute + relative * |v|; for frequency at 12345 Hz that is 0.5 +
    // 0.02 * 12345, about 247 Hz.
    const Case cases[] = {
        { base (-10, 10, 0, 1, "%"), 0.05, 0.0 }, { base (0, 2, 0, 0, nullptr, "Low S|Bell|High S"), 0.5, 0.0 },
        { decibel(), 0.05, 0.0 }, { frequency(), 0.5, 0.02 }, { logQ(), 0.005, 0.0 }, { logTime(), 0.5, 0.0 },
        { powerTime(), 0.5, 0.0 }, { ratio(), 0.05, 0.0 }, { ratio (false), 0.05, 0.0 }, { slope(), 0.5, 0.0 },
        { toggle(), 0.5, 0.0 },
    };

    for (const auto& c : cases)
    {
        const auto p = c.make();
        SCOPED_TRACE (p->getId());

        // 401 evenly spaced normalised positions, both ends included.
        for (int i = 0; i <= 400; ++i)
        {
            const double v = p->toPlain ((float) i / 400.0f);

            // Stored texts: close to the value, and the value read back is a
            // fixed point (its own text reads back to itself).
            const auto text = p->valueToText (v);
            double back = 0.0, again = 0.0;
            ASSERT_TRUE (p->textToValue (text, back)) << text;
            EXPECT_NEAR (back, v, c.absolute + c.relative * std::abs (v) + 1.0e-9) << text;
            ASSERT_TRUE (p->textToValue (p->valueToText (back), again));
            // Exact equality: the value read back must be a fixed point.
            EXPECT_EQ (again, back) << text;

            // Shown texts may hold fewer digits (seconds, kHz), but must read
            // back to a value that shows the same again.
            const auto unitText = p->valueToTextWithUnit (v);
            ASSERT_TRUE (p->textToValue (unitText, back)) << unitText;
            ASSERT_TRUE (p->textToValue (p->valueToTextWithUnit (back), again));
            // Texts are compared rather than values, since a kHz or seconds text may read back to
            // a different value that shows the same.
            EXPECT_EQ (p->valueToTextWithUnit (again), p->valueToTextWithUnit (back)) << unitText;
        }
    }
}

//==============================================================================
TEST (ParameterBasics, IdentityDefaultsAndLabels)
{
    struct Case { const char* idText; const char* id; const char* alias; bool hasAlias; };
    // The id text splits at '|' into id and alias, and an empty alias counts as none; with a null
    // name, getName gives the whole id text, bar included.
    for (const auto& c : { Case { "gain|oldGain", "gain", "oldGain", true }, Case { "gain|", "gain", "", false },
                           Case { "gain", "gain", "", false } })
    {
        Parameter p (c.idText, nullptr, nullptr, 0, nullptr, 0, 0, 1, 0);
        EXPECT_EQ (p.getId(), juce::String (c.id));
        EXPECT_EQ (p.getAlias(), juce::String (c.alias));
        EXPECT_EQ (p.hasAlias(), c.hasAlias);
        EXPECT_EQ (p.getName(), juce::String (c.idText));
    }

    // The default 15 lies outside 0..10: the value clamps to 10 while both defaults keep 15.
    Parameter named ("x", "Gain", "dB", 1, nullptr, 0, 0, 10, 15);
    EXPECT_EQ (named.getName(), "Gain");
    EXPECT_EQ (named.getPlainValue(), 10.0);
    EXPECT_EQ (named.getDefault(), 15.0);
    EXPECT_EQ (named.getFactoryDefault(), 15.0);
}

TEST (ParameterBasics, ChangedBits)
{
    auto p = base (0, 100, 50)();
    EXPECT_EQ (p->getChangedBits(), 0u);

    // With false the value changes but no bit is set; with true the low 16 bits are set.
    p->setValue (false, 0.5f);
    EXPECT_EQ (p->getChangedBits(), 0u);
    p->setValue (true, 0.5f);
    EXPECT_EQ (p->getChangedBits(), 0xffffu);

    // processing is the lowest bit: clearing it leaves 0xfffe, and a second test finds it gone
    // while the host bit remains.
    EXPECT_TRUE (p->testAndClearChanged (ParameterChangeMask::processing));
    EXPECT_EQ (p->getChangedBits(), 0xfffeu);
    EXPECT_FALSE (p->testAndClearChanged (ParameterChangeMask::processing));
    EXPECT_TRUE (p->hasChanged (ParameterChangeMask::host));

    // A set with false still changes the value.
    p->setValue (false, 0.25f);
    EXPECT_EQ (p->getPlainValue(), 25.0);
}

TEST (ParameterBasics, RoundingAndNiceStep)
{
    const auto p = base (0, 100, 0, 1)();
    EXPECT_DOUBLE_EQ (p->roundToDigits (2.25), 2.3);
    EXPECT_DOUBLE_EQ (p->roundToDigits (-2.25), -2.2);
    // With noRounding the value keeps all its digits.
    EXPECT_DOUBLE_EQ (base (0, 100, 0, 1, nullptr, nullptr, ParameterFlags::noRounding)()->roundToDigits (2.25), 2.25);

    // Half the width gives half the step: 0.02 for 0..100 and 0.01 for the 0..50 sub-range that
    // niceStep (true) uses.
    EXPECT_FLOAT_EQ (p->niceStep (false), 0.02f);
    p->setSubRange (1, 0.0, 50.0, 0.0);
    EXPECT_FLOAT_EQ (p->niceStep (true), 0.01f);
}

TEST (ParameterBasics, SetLimits)
{
    // Keeping the plain value: +6 stays +6 and moves to 0.75 of the new range.
    auto g = decibel()();
    setPlain (*g, 6.0);
    // Clears every bit, so the next check sees only what setLimits sets.
    g->testAndClearChanged (0xffffffff);
    // Keeping +6 in -12..12 puts it at (6 + 12) / 24 = 0.75.
    g->setLimits (1, true, -12.0, 12.0, 0.0);
    EXPECT_NEAR (g->getPlainValue(), 6.0, 1.0e-5);
    EXPECT_NEAR (g->getValue(), 0.75f, 1.0e-7);
    // The low 16 value bits plus 0x10000 for limits on slot 1; setSubRange on slot 2 below sets
    // 0x20000.
    EXPECT_EQ (g->getChangedBits(), 0x1ffffu);
    EXPECT_EQ (g->getMinimum(), -12.0);

    // Keeping the normalised position instead: 2/3 of ±12 is +4.
    auto h = decibel()();
    setPlain (*h, 6.0);
    // Two thirds of the way from -12 to 12 is +4; the new factory default 3 leaves the user
    // default at 0.
    h->setLimits (1, false, -12.0, 12.0, 3.0);
    EXPECT_NEAR (h->getPlainValue(), 4.0, 1.0e-5);
    EXPECT_EQ (h->getFactoryDefault(), 3.0);
    EXPECT_EQ (h->getDefault(), 0.0);

    // The same limits again change nothing.
    h->testAndClearChanged (0xffffffff);
    h->setLimits (1, false, -12.0, 12.0, 3.0);
    // Identical limits set no bit.
    EXPECT_EQ (h->getChangedBits(), 0u);
}

TEST (ParameterBasics, SetSubRange)
{
    auto q = logQ()();
    // The value 1.0 already lies inside 0.3..1.6, so only the sub-range bit is set, not the value
    // bits.
    q->setSubRange (2, 0.3, 1.6, 0.7071067811865476);
    EXPECT_EQ (q->getChangedBits(), 0x20000u);
    EXPECT_DOUBLE_EQ (q->getPlainValue(), 1.0);
    EXPECT_EQ (q->getFactoryDefault(), 0.7071067811865476);

    auto q3 = logQ()();
    setPlain (*q3, 3.0);
    q3->testAndClearChanged (0xffffffff);
    // The value 3 lies above 1.6, so it reads as 1.6 and the value bits are set too: 0x2ffff.
    q3->setSubRange (2, 0.3, 1.6, 0.7071067811865476);
    EXPECT_DOUBLE_EQ (q3->getPlainValue(), 1.6);
    EXPECT_EQ (q3->getChangedBits(), 0x2ffffu);
    // The stored value is untouched; only the views are narrowed.
    EXPECT_NEAR (q3->getStoredNormalisedValue(), q3->toNormalised (3.0), 1.0e-6);
    EXPECT_NEAR (q3->getValue(), q3->toNormalised (1.6), 1.0e-6);

    // An upper end beyond the range is kept inside it.
    auto q4 = logQ()();
    // Both ends are clamped to the full range 0.1..6.
    q4->setSubRange (2, 0.05, 60.0, 1.0);
    EXPECT_EQ (q4->getSubRangeMinimum(), 0.1);
    EXPECT_EQ (q4->getSubRangeMaximum(), 6.0);
}

//==============================================================================
TEST (SnapLists, ColonForm)
{
    auto g = decibel()();
    // The colon form is ':min:max:step'; empty fields take the parameter's own range.
    ASSERT_TRUE (g->setSnapValues (":::0.5"));
    auto list = g->getSnapValues();
    // 72 float steps of 1/72 add up to more than 1, so +18 is not reached.
    ASSERT_EQ (list->size(), 72u);
    EXPECT_NEAR (list->front(), -18.0, 1.0e-9);
    EXPECT_NEAR (list->back(), 17.5, 1.0e-3);

    auto b = base (0, 100, 0)();
    ASSERT_TRUE (b->setSnapValues (":::1.0"));
    list = b->getSnapValues();
    // Step 1 over 0..100 gives 101 points, both ends included.
    ASSERT_EQ (list->size(), 101u);
    EXPECT_EQ (list->back(), 100.0);

    // Ten equal steps: the float sum of ten 0.1 steps passes 1.
    ASSERT_TRUE (b->setSnapValues (":::10S"));
    list = b->getSnapValues();
    ASSERT_EQ (list->size(), 10u);
    EXPECT_NEAR ((*list)[9], 90.0, 1.0e-4);
    // A count of 0 also yields ten points.
    ASSERT_TRUE (b->setSnapValues (":::0S"));
    EXPECT_EQ (b->getSnapValues()->size(), 10u);

    // The maximum 12 is clamped to 6; even spacing on the log axis, first step 0.1.
    auto q = logQ()();
    ASSERT_TRUE (q->setSnapValues (":0.1:12.0:0.1"));
    list = q->getSnapValues();
    ASSERT_GE (list->size(), 5u);
    EXPECT_NEAR ((*list)[1] - (*list)[0], 0.1, 1.0e-6);
    // Equal ratios between neighbours show geometric spacing.
    EXPECT_NEAR ((*list)[2] / (*list)[1], (*list)[1] / (*list)[0], 1.0e-5);
    EXPECT_LE (list->back(), 6.0);

    // "L": plain steps on a logarithmic axis.
    ASSERT_TRUE (q->setSnapValues (":1:2:0.25L"));
    // With L the plain step is kept on the log axis: 1 to 2 by 0.25 gives five points.
    EXPECT_EQ (*q->getSnapValues(), (std::vector<double> { 1.0, 1.25, 1.5, 1.75, 2.0 }));
}

TEST (SnapLists, ListFormAndDefaults)
{
    auto f = frequency()();
    // Empty and unreadable items are dropped, 1.2k reads as 1200, 90000 clamps to 40000, and order
    // and the repeated 20 are kept.
    ASSERT_TRUE (f->setSnapValues ("20,1.2k,,junk,90000,20"));
    EXPECT_EQ (*f->getSnapValues(), (std::vector<double> { 20.0, 1200.0, 40000.0, 20.0 }));

    auto b = base (0, 100, 0, 1)();
    // On 0..100 the default list is every 10, eleven points.
    b->setDefaultSnapValues();
    std::vector<double> expected;
    for (int i = 0; i <= 10; ++i)
        expected.push_back (10.0 * i);
    EXPECT_EQ (*b->getSnapValues(), expected);

    ParamList list (3);
    list.setParameter (0, slope()().release());
    list.setParameter (1, decibel()().release());
    // The discrete slope gets an empty list while the decibel parameter gets one.
    list.setDefaultSnapLists();
    EXPECT_TRUE (list.getParameter (0).getSnapValues()->empty());
    EXPECT_FALSE (list.getParameter (1).getSnapValues()->empty());
}

TEST (SnapLists, TextsFromSettingsFilesAreBounded)
{
    // Each text exceeds the point limit or has a negative step or count; 0.001 over 0..100 would
    // give 100001 points.
    const char* refused[] = {
        ":::0.001",                 // 100001 points
        ":::-1",                    // negative step
        ":::-3S",                   // negative count
        ":::5000S",
        ":-100:100:0.0000001",
        ":::1e-300L",
    };

    auto b = base (0, 100, 0, 1)();
    b->setDefaultSnapValues();
    const auto before = b->getSnapValues();

    for (auto* text : refused)
    {
        SCOPED_TRACE (text);
        EXPECT_FALSE (b->setSnapValues (text));
        // A refused text leaves the same list object in place, so the pointers compare equal.
        EXPECT_EQ (b->getSnapValues(), before);
    }

    juce::String longList;
    for (int i = 0; i < 5000; ++i)
        longList << i % 100 << ",";
    // 5000 items exceed the limit, and 200000 digits are refused as well.
    EXPECT_FALSE (b->setSnapValues (longList));
    EXPECT_FALSE (b->setSnapValues (juce::String::repeatedString ("1", 200000)));
    EXPECT_EQ (b->getSnapValues(), before);

    // Equal ends give the one point; reversed ends give no point.
    ASSERT_TRUE (b->setSnapValues (":50:50:3S"));
    EXPECT_EQ (*b->getSnapValues(), std::vector<double> { 50.0 });
    ASSERT_TRUE (b->setSnapValues (":60:40:1"));
    EXPECT_TRUE (b->getSnapValues()->empty());
}

TEST (SnapLists, ReplacingWhileAnotherThreadReads)
{
    auto p = base (0, 100, 0, 1)();
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 };

    // The reader keeps each list it gets while the writer keeps replacing it; a torn read would
    // show values that do not match the size.
    std::thread reader ([&] {
        while (! stop.load())
        {
            const auto list = p->getSnapValues();
            // Every published list is homogeneous: size n holds only the value n.
            for (double v : *list)
                if (v != (double) list->size())
                    ++torn;
        }
    });

    for (int i = 0; i < 3000; ++i)
    {
        // Sizes cycle through 1..7, and each list holds n copies of n, so any mix is detectable.
        const int n = 1 + i % 7;
        juce::StringArray items;
        for (int k = 0; k < n; ++k)
            items.add (juce::String (n));
        p->setSnapValues (items.joinIntoString (","));
    }

    stop = true;
    reader.join();
    EXPECT_EQ (torn.load(), 0);
}

// Two prepared lists installed once are switched by index alone, so that a
// list following another parameter changes without parsing, allocating or
// locking; they win over later text lists, and bad requests change nothing.
TEST (SnapLists, AlternativeListsSwitchByIndexAndStayInstalled)
{
    auto p = base (0, 100, 0, 1)();
    ASSERT_TRUE (p->setSnapValues ("10,20"));
    const auto first = p->getSnapValues();
    ASSERT_TRUE (p->setSnapValues ("30"));
    const auto second = p->getSnapValues();

    p->selectAlternativeSnapList (1); // nothing installed yet
    EXPECT_EQ (p->getSnapValues(), second);

    // Both lists are required; a null second list is refused.
    EXPECT_FALSE (p->setAlternativeSnapLists (first, nullptr));
    ASSERT_TRUE (p->setAlternativeSnapLists (first, second));
    // Installing selects list 0 at once.
    EXPECT_EQ (p->getSnapValues(), first);
    EXPECT_FALSE (p->setAlternativeSnapLists (second, first)); // installed for good

    p->selectAlternativeSnapList (1);
    EXPECT_EQ (p->getSnapValues(), second);
    // An index past 1 keeps the current selection.
    p->selectAlternativeSnapList (2);
    EXPECT_EQ (p->getSnapValues(), second);
    p->selectAlternativeSnapList (0);
    EXPECT_EQ (*p->getSnapValues(), (std::vector<double> { 10.0, 20.0 }));

    // Later text lists are still accepted, but the installed alternative keeps precedence.
    ASSERT_TRUE (p->setSnapValues ("40"));
    EXPECT_EQ (p->getSnapValues(), first);
}

//==============================================================================
TEST (HostileText, NeverMakesAValueNonFinite)
{
    // Under a comma-decimal locale any reliance on the C locale shows up; without that locale the
    // test still runs under the C locale.
    ScopedCommaLocale locale;
    if (! locale.isActive())
        std::cout << "[ note ] no comma-decimal locale installed; running under the C locale\n";

    const Make makes[] = { base (-10, 10, 3, 1, "%"), decibel(), frequency(), logQ(), logTime(), powerTime(),
                           ratio(), slope(), toggle() };

    // Each text is no number, a non-finite one, or so long that reading it could overflow.
    const juce::String unreadable[] = { "nan", "NaN", "-nan", "-inf", "1e999", "-1e999", "", "abc", "   ", ":", "k",
                                        "nan(0x1)", "infinity", juce::String::repeatedString ("9", 100000),
                                        "1" + juce::String::repeatedString ("0", 400) };

    for (const auto& make : makes)
    {
        for (const auto& text : unreadable)
        {
            const auto p = make();
            SCOPED_TRACE (p->getId() + " <- " + text.substring (0, 20));
            const float before = p->getStoredNormalisedValue();
            const double plainBefore = p->getPlainValue();

            // A failed read leaves the stored normalised and plain values exactly as they were.
            EXPECT_FALSE (p->setFromText (text));
            EXPECT_EQ (p->getStoredNormalisedValue(), before);
            EXPECT_EQ (p->getPlainValue(), plainBefore);
            // The snap text may be accepted or refused, but never with more than maxSnapPoints
            // points.
            EXPECT_FALSE (p->setSnapValues (":::" + text) && p->getSnapValues()->size() > (size_t) Parameter::maxSnapPoints);
        }

        // Very long numbers that do read must still give a value in range.
        const auto p = make();
        // A hundred thousand digits must still read to a finite value.
        p->setFromText ("0." + juce::String::repeatedString ("3", 100000));
        EXPECT_TRUE (std::isfinite (p->getPlainValue()));
        EXPECT_TRUE (std::isfinite (p->getValue()));

        // NaN and infinities handed straight in.
        p->setValue (true, std::numeric_limits<float>::quiet_NaN());
        EXPECT_TRUE (std::isfinite (p->getValue()));
        EXPECT_FALSE (p->valueToText (std::numeric_limits<double>::quiet_NaN()).containsIgnoreCase ("nan"));
        EXPECT_FALSE (p->valueToTextWithUnit (HUGE_VAL).containsIgnoreCase ("infinity"));
        // Infinity clamps to the maximum.
        p->setValue (true, std::numeric_limits<float>::infinity());
        EXPECT_EQ (p->getPlainValue(), p->getMaximum());
    }

    // The one place where "inf" means something: the ratio's label.
    auto r = ratio()();
    // 'inf' is the ratio's label for its maximum, so here it reads.
    EXPECT_TRUE (r->setFromText ("inf"));
    EXPECT_EQ (r->getPlainValue(), 11.0);
}

TEST (HostileText, TextsDoNotDependOnTheCLocale)
{
    ScopedCommaLocale locale;

    auto g = decibel()();
    // Output uses a point whatever the locale.
    EXPECT_EQ (g->valueToText (1.5), "1.5");
    // -0.25 shows -0.2 under the same upward half rounding as the base texts.
    EXPECT_EQ (g->valueToTextWithUnit (-0.25), "-0.2 dB");
    ASSERT_TRUE (g->setFromText ("1.5"));
    EXPECT_NEAR (g->getPlainValue(), 1.5, 1.0e-5);
    EXPECT_EQ (frequency()()->valueToTextWithUnit (12345.0), "12.3 kHz");
    EXPECT_EQ (logTime()()->valueToTextWithUnit (1500.0), "1.5 sec");

    // formatSignificant prints the float's exact double value in full, and whole numbers without a
    // fraction.
    EXPECT_EQ (NumberText::formatSignificant ((double) 0.1f), "0.10000000149011611938");
    EXPECT_EQ (NumberText::formatSignificant (50.0), "50");
    EXPECT_EQ (NumberText::formatSignificant (-18.0), "-18");
    double v = 0.0;
    ASSERT_TRUE (NumberText::readLeadingNumber ("2.75", v));
    EXPECT_EQ (v, 2.75);
}

//==============================================================================
TEST (ParamLists, BadIndicesFallBackToTheInvalidParameter)
{
    ParamList list (2);
    list.setParameter (0, decibel()().release());

    // Negative, unset (1), past-capacity (2) and extreme indices all return invalidParameter.
    for (int index : { -1, 1, 2, 1 << 30, -2147483647 - 1 })
    {
        EXPECT_EQ (&list.getParameter (index), &invalidParameter) << index;
        EXPECT_EQ (list.getParameter (index).getId(), "invalid");
    }

    auto* first = &list.getParameter (0);
    // A write past capacity is ignored and a filled slot is not replaced, so slot 0 keeps the
    // gain.
    list.setParameter (2, frequency()().release());
    list.setParameter (0, frequency()().release());
    EXPECT_EQ (&list.getParameter (0), first);
    EXPECT_EQ (list.getParameter (0).getId(), "gain");
    EXPECT_EQ (list.capacity, 2);

    // Writing to the stand-in touches nothing else.
    list.getParameter (9).setValue (true, 0.75f);
    // The write lands on invalidParameter, not on slot 0, and its name stays 'invalid'.
    EXPECT_EQ (list.getParameter (0).getPlainValue(), 0.0);
    EXPECT_EQ (invalidParameter.getName(), "invalid");
}

TEST (ParamLists, GlobalValuesAsXml)
{
    GlobalParamList list (3);
    list.setParameter (0, new DiscreteParameter ("useOpenGL", "useOpenGL", nullptr, 0, 1, 1, "no|yes", 0));
    list.setParameter (1, new DiscreteParameter ("mouseSensitivity", "mouseSensitivity", nullptr, 1, 200, 100, nullptr, 0));
    list.setParameter (2, new DiscreteParameter ("secret", "secret", nullptr, 0, 9, 4, nullptr, ParameterFlags::notInStates));

    // The unrelated element stays, the tag matching useOpenGL without regard to case is updated in
    // place and keeps its child, mouseSensitivity is appended, and the notInStates parameter is
    // not written.
    auto root = juce::parseXML ("<QuellwoodLabs><OtherPlugin>x</OtherPlugin><USEOPENGL>no<keep a=\"1\"/></USEOPENGL></QuellwoodLabs>");
    ASSERT_NE (root, nullptr);
    list.writeValuesToXml (*root);

    ASSERT_EQ (root->getNumChildElements(), 3);
    EXPECT_EQ (root->getChildElement (0)->getAllSubText(), "x");

    auto* gl = root->getChildElement (1);
    EXPECT_EQ (gl->getAllSubText(), "yes");
    EXPECT_NE (gl->getChildByName ("keep"), nullptr);

    auto* mouse = root->getChildElement (2);
    EXPECT_EQ (mouse->getTagName(), "mouseSensitivity");
    EXPECT_EQ (mouse->getAllSubText(), "100");
    EXPECT_EQ (root->getChildByName ("secret"), nullptr);

    // A second write finds all its elements and adds none.
    list.writeValuesToXml (*root);
    EXPECT_EQ (root->getNumChildElements(), 3);
}
