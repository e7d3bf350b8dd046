/*
 * Gives the display plain and bold JUCE fonts at a height, and its pictures. image appends
 * "100_png", "125_png" or "150_png", chosen by exact scale, to the stem, looks the name up among
 * the embedded resources, and decodes it through JUCE's image cache. It returns an invalid image
 * when no resource is found.
 */
#include "editor/display/DisplayArt.h"

#include "VellResources.h"

namespace DisplayArt
{
juce::Font regularFont (float height)
{
    return juce::Font (height);
}

juce::Font boldFont (float height)
{
    return juce::Font (height, juce::Font::bold);
}

juce::Image image (const char* stem, float scale)
{
    const char* suffix = scale == 1.5f ? "150_png" : scale == 1.25f ? "125_png" : "100_png";
    const auto name = juce::String (stem) + suffix;
    int size = 0;

    if (const auto* data = VellResources::getNamedResource (name.toRawUTF8(), size); data != nullptr && size > 0)
        return juce::ImageCache::getFromMemory (data, size);

    return {};
}
} // namespace DisplayArt
