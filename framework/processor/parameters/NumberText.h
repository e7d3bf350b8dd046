#pragma once

#include <juce_core/juce_core.h>

/** Numbers to and from text without the C locale.

    Hosts may run with a comma decimal separator in LC_NUMERIC; printf and
    sscanf would then write and read "1,5" where our documents hold "1.5".
    Everything here goes through std::to_chars / std::from_chars, which are
    locale-free by definition, and nothing here ever yields a non-finite
    number: "nan", "inf" and overflowing texts count as no number at all. */
namespace NumberText
{
    /** Like "%.*f": fixed notation with the given number of decimals. */
    juce::String formatFixed (double value, int decimals);

    /** Like "%d" of an already rounded value; bounded to the int range. */
    juce::String formatInteger (double roundedValue);

    /** Like "%.*g": the shortest of fixed/exponent form with that many
        significant digits, trailing zeros dropped. */
    juce::String formatSignificant (double value, int significantDigits = 20);

    /** Like sscanf "%lf": skips leading white space, takes the longest
        leading number and ignores the rest ("12 dB" gives 12). Returns false
        for no number and for anything non-finite. */
    bool readLeadingNumber (const juce::String& text, double& result);

    /** The reader for plain values stored in documents: a text that holds
        no finite number gives false. */
    inline bool readPlainValue (const juce::String& text, double& result) { return readLeadingNumber (text, result); }

    /** The boolean attribute rule: true when the first non-blank character
        is '1', 't', 'T', 'y' or 'Y'. */
    bool isTrueText (const juce::String& text);

    /** Leading integer of a text ("12abc" gives 12), 0 when there is none;
        bounded to the int range. */
    int readLeadingInt (const juce::String& text);

    /** value limited to [lo, hi]; a NaN gives lo. */
    inline double clampSafe (double value, double lo, double hi) noexcept
    {
        if (! (value >= lo)) return lo;
        if (! (value <= hi)) return hi;
        return value;
    }

    /** floor-free conversion of an already rounded double to int without
        undefined behaviour: NaN gives 0, anything beyond the int range the
        nearest end. */
    int toIntBounded (double value) noexcept;
}
