/*
 * Percent-escapes query names and values byte by byte on their UTF-8 form and joins the escaped
 * pairs into a query string.
 */
#include "framework/editor/network/UrlEscaping.h"

juce::String escapeUrlParameter (const juce::String& text)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    static constexpr const char* keptMarks = "_-.*!'()";

    const auto utf8 = text.toStdString();
    std::string out;
    // At worst every byte becomes three characters.
    out.reserve (utf8.size() * 3);

    for (unsigned char c : utf8)
    {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                          || (c != 0 && std::strchr (keptMarks, c) != nullptr);

        if (kept)
        {
            out += (char) c;
        }
        else
        {
            out += '%';
            // High nibble, then low nibble: "&" (0x26) becomes "%26".
            out += hexDigits[c >> 4];
            out += hexDigits[c & 15];
        }
    }

    return juce::String (out);
}

juce::String buildUrlQuery (const juce::StringPairArray& parameters)
{
    juce::StringArray parts;

    for (int i = 0; i < parameters.size(); ++i)
        parts.add (escapeUrlParameter (parameters.getAllKeys()[i]) + "=" + escapeUrlParameter (parameters.getAllValues()[i]));

    return parts.joinIntoString ("&");
}
