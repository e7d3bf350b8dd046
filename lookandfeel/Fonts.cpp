#include "lookandfeel/Fonts.h"

#include "framework/processor/support/EmbeddedFonts.h"

#include "VellResources.h"

juce::Font fontWithTypeface (const juce::Typeface::Ptr& face, float height)
{
    if (face == nullptr)
        return juce::Font (height); // JUCE limits the height itself

    juce::Font font (face);
    font.setHeight (height);
    return font;
}

juce::Font getCustomFont (float height)
{
    auto* fonts = EmbeddedFonts::getInstance();
    return fontWithTypeface (fonts != nullptr ? fonts->regularTypeface : nullptr, height);
}

juce::Font getCustomBoldFont (float height)
{
    auto* fonts = EmbeddedFonts::getInstance();
    return fontWithTypeface (fonts != nullptr ? fonts->semiboldTypeface : nullptr, height);
}

juce::Typeface::Ptr getSymbolTypeface()
{
    // Deliberately never released: it must outlive every look-and-feel and
    // every plug-in instance, and a static smart pointer would be destroyed
    // at unload, after JUCE has shut its font engine down.
    static juce::Typeface* const symbol = []
    {
        auto face = EmbeddedFonts::loadTypeface (VellResources::FontAwesome_otf,
                                                 (size_t) VellResources::FontAwesome_otfSize,
                                                 juce::String::charToString ((juce::juce_wchar) 0xf00c));
        if (face != nullptr)
            face->incReferenceCount();

        return face.get();
    }();

    return juce::Typeface::Ptr (symbol);
}

juce::Font getSymbolFont (float height)
{
    return fontWithTypeface (getSymbolTypeface(), height);
}

void drawIconGlyph (juce::Graphics& g, int codePoint, juce::Rectangle<float> area, float height)
{
    g.setFont (getSymbolFont (height));
    g.drawText (juce::String::charToString ((juce::juce_wchar) codePoint), area, juce::Justification::centred, false);
}
