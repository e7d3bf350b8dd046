#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

/** The two help documents compiled into the program (resources/help): one
    entry per help id, the element's name being the id, its "title" attribute
    the headline and its CDATA content the explanation. */
namespace HelpDocuments
{
    /** The shared toolbar's document. */
    juce::String toolbarText();

    /** The product window's document. */
    juce::String productText();

    /** Parses a document's root element; null when the text holds none. */
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** The ids the editor base registers for its toolbar. */
    extern const std::array<const char*, 5> toolbarIds;

    /** Every id the product editor registers, over all its view modes (band,
        group and wideband sets, fixed controls, display strips, selectors). */
    extern const std::array<const char*, 54> productIds;
}
