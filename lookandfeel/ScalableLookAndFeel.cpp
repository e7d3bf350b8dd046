#include "lookandfeel/ScalableLookAndFeel.h"

void ScalableLookAndFeel::applyColourTable (const ColourTableEntry* entries, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        setColour (entries[i].id, juce::Colour (entries[i].argb));
}
