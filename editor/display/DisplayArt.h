#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where the display takes its faces and pictures from: the skin's embedded
    fonts and its decoded-image holder, with the image set picked by the
    interface scale (exactly 1.25 or 1.5, else 100 %). */
namespace DisplayArt
{
juce::Font regularFont (float height);
juce::Font boldFont (float height);

/** The decoded image of a design at the scale's image set; invalid when the
    program carries none. */
juce::Image image (const char* stem, float scale);
} // namespace DisplayArt
