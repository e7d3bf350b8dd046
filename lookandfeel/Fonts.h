#pragma once

#include <juce_graphics/juce_graphics.h>

/** Open Sans Regular at the given height (limited to 0.1 .. 10000). Falls
    back to JUCE's default font at that height when no holder can be had. */
juce::Font getCustomFont (float height);

/** Open Sans Semibold at the given height (limited to 0.1 .. 10000). */
juce::Font getCustomBoldFont (float height);

/** A font of the given face at the given height (limited to 0.1 .. 10000);
    JUCE's default font at that height when there is no face. */
juce::Font fontWithTypeface (const juce::Typeface::Ptr& face, float height);

/** The one icon typeface of the process (FontAwesome 4.7), made on first use
    and kept until the process ends. */
juce::Typeface::Ptr getSymbolTypeface();

/** The icon typeface at the given height (limited to 0.1 .. 10000). */
juce::Font getSymbolFont (float height);

/** Draws one character of the icon font in the context's current colour,
    centred in the area, at the given height, without ellipsis. Leaves the
    icon font set on the context. */
void drawIconGlyph (juce::Graphics& g, int codePoint, juce::Rectangle<float> area, float height);
