#pragma once

#include <juce_core/juce_core.h>

/** Escapes a text for a URL's query (a parameter's name or value): every
    byte of its UTF-8 form that is not an ASCII letter or digit or one of
    _ - . * ! ' ( ) becomes %xx in lower-case hexadecimal. A blank becomes
    %20, a line feed %0a, "é" %c3%a9. */
juce::String escapeUrlParameter (const juce::String& text);

/** name=value pairs joined with '&', each side escaped as above, in the
    order given. */
juce::String buildUrlQuery (const juce::StringPairArray& parameters);
