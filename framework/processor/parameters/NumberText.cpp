/*
 * Converts numbers to text and back with std::to_chars and std::from_chars, which use no locale,
 * so neither the output nor the parsing depends on the machine's settings. The readers take a
 * number at the start of a text the way scanf would and ignore whatever follows it. They report
 * failure by a false result or a zero. Every conversion to int goes through toIntBounded, which
 * saturates at the int limits instead of overflowing.
 */
#include "framework/processor/parameters/NumberText.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace NumberText
{
namespace
{
    constexpr int maxDecimals = 30;

    juce::String fromChars (const char* begin, const char* end)
    {
        return juce::String (begin, (size_t) (end - begin));
    }

    bool isBlank (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

    /** Start of the number in the text as scanf would see it: after white
        space and an optional plus sign (from_chars takes neither). Null when
        the text holds a doubled sign. */
    const char* numberStart (const char* p, const char* end) noexcept
    {
        while (p != end && isBlank (*p))
            ++p;

        if (p != end && *p == '+')
        {
            ++p;
            // A second sign after the plus would reach from_chars as "-3" in "+-3" and be
            // accepted; returning null rejects the whole text instead.
            if (p != end && (*p == '+' || *p == '-'))
                return nullptr;
        }

        return p;
    }
}

juce::String formatFixed (double value, int decimals)
{
    decimals = juce::jlimit (0, maxDecimals, decimals);

    // Enough for any double in fixed notation (309 integer digits) plus decimals.
    char buffer[400];
    auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, decimals);

    // When the fixed form fails, general notation with 17 significant digits is written instead.
    if (result.ec != std::errc())
        result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, 17);

    return fromChars (buffer, result.ptr);
}

juce::String formatInteger (double roundedValue)
{
    char buffer[32];
    // Values outside int print as the int limits: 1e12 gives "2147483647" and NaN gives "0".
    auto result = std::to_chars (buffer, buffer + sizeof (buffer), toIntBounded (roundedValue));
    return fromChars (buffer, result.ptr);
}

juce::String formatSignificant (double value, int significantDigits)
{
    significantDigits = juce::jlimit (1, maxDecimals, significantDigits);
    char buffer[128];
    auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, significantDigits);
    return fromChars (buffer, result.ptr);
}

bool readLeadingNumber (const juce::String& text, double& result)
{
    const auto utf8 = text.toStdString();
    const char* const end = utf8.data() + utf8.size();
    const char* const p = numberStart (utf8.data(), end);
    if (p == nullptr)
        return false;

    double value = 0.0;
    // from_chars stops at the first character that cannot continue the number, so "12.5 dB" yields
    // 12.5. It also accepts "inf" and "nan", which the finite check then refuses.
    const auto parsed = std::from_chars (p, end, value, std::chars_format::general);

    if (parsed.ec != std::errc() || ! std::isfinite (value))
        return false;

    result = value;
    return true;
}

bool isTrueText (const juce::String& text)
{
    // An empty or all-blank text reads its terminating 0 here and counts as false; "yes", "True"
    // and "10" count as true.
    const auto c = text.trimStart()[0];
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}

int readLeadingInt (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    const char* const end = utf8.data() + utf8.size();
    const char* const p = numberStart (utf8.data(), end);
    if (p == nullptr)
        return 0;

    long long value = 0;
    // The integer parse stops at a decimal point, so "3.7" reads as 3.
    const auto parsed = std::from_chars (p, end, value);

    if (parsed.ec == std::errc::result_out_of_range)
        return (p != end && *p == '-') ? INT_MIN : INT_MAX;

    if (parsed.ec != std::errc())
        return 0;

    return (int) juce::jlimit ((long long) INT_MIN, (long long) INT_MAX, value);
}

int toIntBounded (double value) noexcept
{
    if (std::isnan (value))
        return 0;

    if (value <= (double) INT_MIN)
        return INT_MIN;

    if (value >= (double) INT_MAX)
        return INT_MAX;

    // The cast truncates toward zero, so -2.9 gives -2.
    return (int) value;
}
}
