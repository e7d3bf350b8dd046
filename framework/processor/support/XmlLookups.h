#pragma once

#include <juce_core/juce_core.h>

#include <map>

/** Element and attribute names in the documents the plug-in reads (state
    chunks, presets, settings files, state codes) are matched without regard
    to case. An attribute lookup walks the element's attributes once (JUCE reaches an attribute by index only by walking from
    the first, so a loop over indices would cost the square of the count). */
juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const juce::String& tag);
bool findAttributeIgnoringCase (const juce::XmlElement& element, const juce::String& name, juce::String& value);

/** Sets an attribute, replacing in place one whose name matches in any case. */
void setAttributeIgnoringCase (juce::XmlElement& element, const juce::String& name, const juce::String& value);

/** The attributes of one element gathered in one walk, for many lookups by
    name in any case; of names that differ only in case the first wins. */
class AttributesIgnoringCase
{
public:
    explicit AttributesIgnoringCase (const juce::XmlElement& element);

    bool find (const juce::String& name, juce::String& value) const;
    bool contains (const juce::String& name) const;

    /** The value, or an empty text when there is none. */
    juce::String get (const juce::String& name) const;

private:
    std::map<juce::String, juce::String> byLowerCaseName;
};
