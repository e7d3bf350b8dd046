#include "framework/processor/support/XmlLookups.h"

juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const juce::String& tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    return nullptr;
}

namespace
{
    /** Calls visit (name, value) for each attribute in order, in one walk,
        until it returns true. NamedValueSet is the one reader of JUCE that
        walks an element's attributes as a list; it takes names beginning
        "base64:" whose value decodes as binary data, which no document of
        ours holds, so those are passed over. */
    template <typename Visit>
    bool forEachAttribute (const juce::XmlElement& element, Visit&& visit)
    {
        juce::NamedValueSet attributes;
        attributes.setFromXmlAttributes (element);

        for (const auto& attribute : attributes)
            if (! attribute.value.isBinaryData() && visit (attribute.name.toString(), attribute.value.toString()))
                return true;

        return false;
    }
}

bool findAttributeIgnoringCase (const juce::XmlElement& element, const juce::String& name, juce::String& value)
{
    if (name.isEmpty())
        return false;

    return forEachAttribute (element, [&] (const juce::String& attributeName, const juce::String& attributeValue)
    {
        if (! attributeName.equalsIgnoreCase (name))
            return false;

        value = attributeValue;
        return true;
    });
}

void setAttributeIgnoringCase (juce::XmlElement& element, const juce::String& name, const juce::String& value)
{
    juce::String existing;
    forEachAttribute (element, [&] (const juce::String& attributeName, const juce::String&)
    {
        if (! attributeName.equalsIgnoreCase (name))
            return false;

        existing = attributeName;
        return true;
    });

    element.setAttribute (juce::Identifier (existing.isNotEmpty() ? existing : name), value);
}

AttributesIgnoringCase::AttributesIgnoringCase (const juce::XmlElement& element)
{
    forEachAttribute (element, [this] (const juce::String& name, const juce::String& value)
    {
        byLowerCaseName.emplace (name.toLowerCase(), value);
        return false;
    });
}

bool AttributesIgnoringCase::find (const juce::String& name, juce::String& value) const
{
    const auto it = byLowerCaseName.find (name.toLowerCase());
    if (name.isEmpty() || it == byLowerCaseName.end())
        return false;

    value = it->second;
    return true;
}

bool AttributesIgnoringCase::contains (const juce::String& name) const
{
    juce::String ignored;
    return find (name, ignored);
}

juce::String AttributesIgnoringCase::get (const juce::String& name) const
{
    juce::String value;
    find (name, value);
    return value;
}
