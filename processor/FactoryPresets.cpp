/*
 * Turns the compiled factory preset bytes into a UTF-8 string.
 */
#include "processor/FactoryPresets.h"

#include <VellResources.h>

juce::String getFactoryPresetDocument()
{
    return juce::String::fromUTF8 (VellResources::FactoryPresets_xml, VellResources::FactoryPresets_xmlSize);
}
