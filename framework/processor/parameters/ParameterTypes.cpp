/*
 * Gives each parameter kind its text, parsing, processing value and, for some, its own curve
 * between the normalised 0..1 position and the plain value. Every textToValue first sets the
 * result to the current plain value. It then reads a leading number, falls back to valueForLabel
 * when none is found, and clamps any number it accepts to the range. The text functions pass the
 * value through finiteForText and check the end labels before any number formatting. The frequency
 * and time kinds switch units at fixed thresholds: 2500 Hz for frequency and 500 ms for time. The
 * ratio and power-time kinds replace the axis mapping with their own curves.
 */
#include "framework/processor/parameters/ParameterTypes.h"

#include "framework/processor/parameters/NumberText.h"

#include <cmath>

namespace
{
    // ln (10) / 20: decibels to the natural exponent of a gain factor.
    const double decibelsToGainExponent = std::log (10.0) / 20.0;
}

//==============================================================================
BooleanParameter::BooleanParameter (const char* idText, const char* nameText, const char* labelText,
                                    juce::uint32 flagWord, double defaultPlain)
    : Parameter (idText, nameText, nullptr, 0, labelText, flagWord, 0.0, 1.0, defaultPlain)
{
}

int BooleanParameter::getNumSteps() const
{
    // The two states, 0 and 1, are the only steps.
    return 2;
}

void BooleanParameter::setRange (double, double)
{
    // Whatever range is asked for, the range stays 0..1, so the 0.5 threshold in valueToText
    // always splits it in the middle.
    Parameter::setRange (0.0, 1.0);
}

juce::String BooleanParameter::valueToText (double v) const
{
    // For example, 0.49 shows the first label and 0.5 shows the second.
    return finiteForText (v) < 0.5 ? minText : maxText;
}

//==============================================================================
DiscreteParameter::DiscreteParameter (const char* idText, const char* nameText, const char* unitText, int min, int max,
                                      int defaultPlain, const char* labelText, juce::uint32 flagWord)
    : Parameter (idText, nameText, unitText, 0, labelText, flagWord, (double) min, (double) max, (double) defaultPlain)
{
    // The labels here are the value list, not end or centre labels.
    minText.clear();
    maxText.clear();
    centreText.clear();
}

int DiscreteParameter::getNumSteps() const
{
    // Counts the integer values including both ends. For example, min 1 and max 4 gives floor (4 -
    // 1 + 1) = 4.
    return NumberText::toIntBounded (std::floor (maxValue - minValue + 1.0));
}

double DiscreteParameter::getProcessingValue() const
{
    // Processing receives the plain integer value itself, not a mapped form.
    return getPlainValue();
}

juce::String DiscreteParameter::valueToText (double v) const
{
    v = finiteForText (v);

    if (! labels.isEmpty())
    {
        // Bounded before any conversion to int: a value far outside the
        // range would otherwise become an arbitrary index.
        const double index = std::floor (v - minValue + 0.5);
        // The index is rounded to the nearest value. For example, with min 1, a value of 2.4 gives
        // floor (1.9) = 1, which is the second label. A value that lands outside the list yields
        // empty text rather than a number.
        if (index >= 0.0 && index < (double) labels.size())
            return labels[(int) index];

        return {};
    }

    juce::String label;
    if (endLabelFor (v, label))
        return label;

    // Without a list, the value is rounded half up. For example, 2.5 becomes "3".
    return NumberText::formatInteger (std::floor (v + 0.5));
}

bool DiscreteParameter::textToValue (const juce::String& text, double& v) const
{
    // The current value is preset, so a failed parse returns false with v still set to that value.
    v = getPlainValue();

    double number = 0.0;
    bool ok = NumberText::readLeadingNumber (text, number);
    if (ok)
        v = number;
    else
        ok = valueForLabel (text, false, v);

    // A case-insensitive match with a list entry overrides any number read above. If several
    // entries match, the last one wins. For example, with labels "Off|On" and min 0, "on" gives 1.
    for (int i = 0; i < labels.size(); ++i)
    {
        if (labels[i].isNotEmpty() && labels[i].equalsIgnoreCase (text))
        {
            v = minValue + i;
            ok = true;
        }
    }

    // Clamping is done only when something was accepted, so a failure leaves v untouched.
    if (ok)
        v = NumberText::clampSafe (v, minValue, maxValue);

    return ok;
}

//==============================================================================
DecibelParameter::DecibelParameter (const char* idText, const char* nameText, const char* unitText, int numDigits,
                                    const char* labelText, juce::uint32 flagWord, double min, double max, double defaultPlain)
    : Parameter (idText, nameText, unitText, numDigits, labelText, flagWord, min, max, defaultPlain)
{
}

double DecibelParameter::getProcessingValue() const
{
    // Computes exp (dB * ln 10 / 20), which equals 10^(dB / 20), after roundToDigits. For example,
    // 0 dB gives 1.0 and -6 dB gives about 0.501.
    return std::exp (roundToDigits (getPlainValue()) * decibelsToGainExponent);
}

bool DecibelParameter::hasLinearSnapSteps() const
{
    return false;
}

//==============================================================================
double FrequencyParameter::getProcessingValue() const
{
    const double p = getPlainValue();
    // Up to 2500 Hz the value is rounded to whole Hz. Above that it is rounded to 0.1 kHz, so 3456
    // gives 3.5 kHz, which is 3500.
    if (p <= 2500.0)
        return roundToDigits (0, p);

    return roundToDigits (1, p / 1000.0) * 1000.0;
}

juce::String FrequencyParameter::formatFrequency (double v, bool unitForm) const
{
    v = finiteForText (v);

    juce::String label;
    if (endLabelFor (v, label))
        return label;

    // Shows the same rounding as getProcessingValue. With unitForm, 3456 shows "3.5". Without it,
    // 3456 shows "3500", always in Hz.
    if (v <= 2500.0)
        return NumberText::formatInteger (std::floor (v + 0.5));

    if (unitForm)
        return NumberText::formatFixed (roundToDigits (1, v / 1000.0), 1);

    return NumberText::formatInteger (std::floor (roundToDigits (1, v / 1000.0) * 1000.0 + 0.5));
}

juce::String FrequencyParameter::valueToText (double v) const
{
    return formatFrequency (v, false);
}

juce::String FrequencyParameter::valueToTextWithUnit (double v) const
{
    // With no unit string, the unit form is still used, so values above 2500 show as kHz numbers
    // with no suffix.
    if (unit.isEmpty())
        return formatFrequency (v, true);

    v = finiteForText (v);

    juce::String label;
    // An end that has a label shows only the label, with no suffix.
    if (endLabelFor (v, label))
        return formatFrequency (v, true);

    // The suffix follows the same 2500 threshold as the number, so 440 shows "440 Hz" and 3456
    // shows "3.5 kHz".
    return formatFrequency (v, true) + (v <= 2500.0 ? " Hz" : " kHz");
}

bool FrequencyParameter::textToValue (const juce::String& text, double& v) const
{
    v = getPlainValue();

    double number = 0.0;
    // A decimal comma is accepted, so "1,2k" is read as 1.2 and becomes 1200. Text without a
    // leading number is looked up as an end label.
    if (! NumberText::readLeadingNumber (text.replaceCharacter (',', '.'), number))
        return valueForLabel (text, false, v);

    // "1.2k" means kHz; a bare "5" on a range starting at 10 Hz was meant as kHz too.
    if (text.containsIgnoreCase ("k"))
        number *= 1000.0;
    else if (number < minValue && number * 1000.0 >= minValue && number * 1000.0 <= maxValue)
        number *= 1000.0;

    // Once a number has been read, the result is always clamped and accepted.
    v = NumberText::clampSafe (number, minValue, maxValue);
    return true;
}

//==============================================================================
TimeParameter::TimeParameter (const char* idText, const char* nameText, const char* unitText, int numDigits,
                              const char* labelText, juce::uint32 flagWord, double min, double max, double defaultPlain)
    : Parameter (idText, nameText, unitText, numDigits, labelText, flagWord, min, max, defaultPlain)
{
}

juce::String TimeParameter::formatTime (double v, bool unitForm) const
{
    v = finiteForText (v);

    juce::String label;
    if (endLabelFor (v, label))
        return label;

    // Sets the decimal places. For example, 0.5 ms gets two, 5 ms gets one and 50 ms gets none.
    const int d = v < 1.0 ? 2 : (v < 10.0 ? 1 : 0);

    // Only the unit form switches to seconds. For example, 1500 shows "1.5", while the plain form
    // shows "1500".
    if (unitForm && v > 500.0)
        return NumberText::formatFixed (roundToDigits (1, v / 1000.0), 1);

    if (unitForm)
        return formatNumber (v, d);

    return NumberText::formatFixed (roundToDigits (d, v), d);
}

juce::String TimeParameter::valueToText (double v) const
{
    return formatTime (v, false);
}

juce::String TimeParameter::valueToTextWithUnit (double v) const
{
    // Without a unit string the plain form is used, unlike FrequencyParameter, which keeps the
    // unit form.
    if (unit.isEmpty())
        return valueToText (v);

    v = finiteForText (v);

    // An end that carries a label gets no suffix.
    if ((minText.isNotEmpty() && valueIsAtMinimum (v)) || (maxText.isNotEmpty() && valueIsAtMaximum (v)))
        return formatTime (v, true);

    // The 500 ms threshold matches formatTime, so 500 shows as ms and 501 as about "0.5 sec".
    return formatTime (v, true) + (v <= 500.0 ? " ms" : " sec");
}

bool TimeParameter::textToValue (const juce::String& text, double& v) const
{
    v = getPlainValue();

    double number = 0.0;
    if (! NumberText::readLeadingNumber (text.replaceCharacter (',', '.'), number))
        return valueForLabel (text, false, v);

    juce::StringArray tokens;
    // Splits on spaces only. "1.5 s" gives the tokens "1.5" and "s" and becomes 1500, but "1.5s"
    // is a single token and goes through the bare-number rule instead.
    tokens.addTokens (text.trim(), " ", "\"");
    tokens.removeEmptyStrings (true);

    if (tokens.size() >= 2)
    {
        // Any second token other than "s" or "sec", such as "ms", leaves the number in
        // milliseconds.
        if (tokens[1].equalsIgnoreCase ("s") || tokens[1].equalsIgnoreCase ("sec"))
            number *= 1000.0;
    }
    else if (number < minValue && number * 1000.0 >= minValue && number * 1000.0 <= maxValue)
    {
        number *= 1000.0;
    }

    v = NumberText::clampSafe (number, minValue, maxValue);
    return true;
}

//==============================================================================
PowerTimeParameter::PowerTimeParameter (const char* idText, const char* nameText, const char* unitText, int numDigits,
                                        const char* labelText, juce::uint32 flagWord, double min, double max,
                                        double defaultPlain, double curveExponent)
    : TimeParameter (idText, nameText, unitText, numDigits, labelText, flagWord, min, max, defaultPlain),
      exponent (curveExponent > 0.0 && std::isfinite (curveExponent) ? curveExponent : 1.0)
{
    // Both calls run after exponent is set, because during the base constructors virtual calls
    // resolve to the base versions, not this class's curve.
    setRange (min, max);
    updateNormalisedFromPlain();
}

double PowerTimeParameter::toPlain (float normalised) const
{
    // The negated test also sends NaN to the minimum.
    if (! (normalised > 0.0f))
        return minValue;
    if (normalised >= 1.0f)
        return maxValue;

    // For example, min 0.1, max 100, exponent 3 and n = 0.5 give 0.1 + 99.9 * 0.125 = 12.5875.
    return minValue + (maxValue - minValue) * std::pow ((double) normalised, exponent);
}

float PowerTimeParameter::toNormalised (double plain) const
{
    // A zero-width range maps to 0 instead of dividing by zero.
    if (! (maxValue != minValue))
        return 0.0f;

    const double c = NumberText::clampSafe (plain, minValue, maxValue);
    // Inverts toPlain with the 1 / exponent root of the clamped position.
    return (float) std::pow ((c - minValue) / (maxValue - minValue), 1.0 / exponent);
}

bool PowerTimeParameter::hasLinearSnapSteps() const
{
    return false;
}

//==============================================================================
RatioParameter::RatioParameter (const char* idText, const char* nameText, bool withInfinity, double max)
    : Parameter (idText, nameText, ":1", 1, withInfinity ? "|inf" : nullptr, 0, 0.5, max, 2.0)
{
    // The normalised value is recomputed here so that it follows this class's curve rather than
    // the base mapping.
    updateNormalisedFromPlain();
}

double RatioParameter::toPlain (float normalised) const
{
    if (! (normalised > 0.0f))
        return minValue;
    if (normalised >= 1.0f)
        return maxValue;

    const double n = normalised;
    // With min 0.5, a is 1 - 2 = -1. Each half moves 1 - 1/r linearly in n.
    const double a = 1.0 - 1.0 / minValue;
    double r;

    if (n < 0.5)
    {
        // The lower half goes from a at n = 0 to 0.5 at n = 0.5. For example, n = 0.25 gives s =
        // -0.25 and r = 0.8, and n = 0.5 gives r = 2.
        const double s = a + 2.0 * n * (0.5 - a);
        r = 1.0 / (1.0 - s);
    }
    else
    {
        // The upper half moves 1/r from 0.5 down to 1/max. For example, with max 20, n = 0.75
        // gives q = 0.275 and r of about 3.64.
        const double q = 0.5 - 2.0 * (n - 0.5) * (0.5 - 1.0 / maxValue);
        r = 1.0 / q;
    }

    return roundToDigits (r);
}

float RatioParameter::toNormalised (double plain) const
{
    const double r = NumberText::clampSafe (plain, minValue, maxValue);
    const double a = 1.0 - 1.0 / minValue;

    // Inverts the lower half. For example, r = 0.8 gives 0.5 * (-0.25 + 1) / 1.5 = 0.25.
    if (r < 2.0)
        return (float) (0.5 * ((1.0 - 1.0 / r) - a) / (0.5 - a));

    // Inverts the upper half. For example, with max 20, r of about 3.64 gives 0.5 + 0.225 / 0.9 =
    // 0.75.
    return (float) (0.5 + (0.5 - 1.0 / r) / (1.0 - 2.0 / maxValue));
}

juce::String RatioParameter::valueToTextWithUnit (double v) const
{
    if (unit.isEmpty())
        return valueToText (v);

    v = finiteForText (v);

    juce::String label;
    if (endLabelFor (v, label))
        return valueToText (v);

    // Appends ":1" except at an end that has a label, such as "inf", which is shown without it.
    return valueToText (v) + unit;
}

bool RatioParameter::textToValue (const juce::String& text, double& v) const
{
    v = getPlainValue();

    // Removes ":1" and then any other colons, and turns commas into dots, so "1,5:1" is read as
    // 1.5.
    const auto cleaned = text.replace (":1", "").removeCharacters (":").replaceCharacter (',', '.');

    double number = 0.0;
    if (NumberText::readLeadingNumber (cleaned, number))
    {
        v = NumberText::clampSafe (number, minValue, maxValue);
        return true;
    }

    // Text without a number is matched against the labels in its original form, so it can find
    // "inf".
    return valueForLabel (text, false, v);
}

bool RatioParameter::hasLinearSnapSteps() const
{
    return false;
}
