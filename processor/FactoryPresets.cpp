#include "processor/FactoryPresets.h"

#include <VellResources.h>

juce::String getFactoryPresetDocument()
{
    return juce::String::fromUTF8 (VellResources::FactoryPresets_xml, VellResources::FactoryPresets_xmlSize);
}

juce::String initialPresetSlotName (int slot)
{
    if (slot == 0)
        return "Default";
    if (slot > 0 && slot < numFactoryPresets)
        return juce::String::formatted ("PRST%03d", slot);
    if (slot >= numFactoryPresets && slot < numPresetSlots)
        return juce::String::formatted ("USER%03d", slot - (numFactoryPresets - 1));
    return {};
}
