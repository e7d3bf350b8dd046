#include "lookandfeel/ScalableLookAndFeel.h"

#include "framework/processor/EmbeddedFonts.h"

void ScalableLookAndFeel::applyColourTable (const ColourTableEntry* entries, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        setColour (entries[i].id, juce::Colour (entries[i].argb));
}

juce::Typeface::Ptr ScalableLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (auto* fonts = EmbeddedFonts::getInstance())
        return fonts->regularTypeface;

    return LookAndFeel_V3::getTypefaceForFont (font);
}

juce::Rectangle<int> ScalableLookAndFeel::drawPopupMenuItemBody (juce::Graphics& g, juce::Rectangle<int> r,
                                                                 const juce::Font& font, bool isActive,
                                                                 bool isHighlighted, bool isTicked, bool hasSubMenu,
                                                                 const juce::String& text, const juce::Drawable* icon,
                                                                 const juce::Colour* textColour, int rightGap)
{
    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId));
    }

    if (! isActive)
        g.setOpacity (0.3f);

    g.setFont (font);

    const int e = scaledInt (4.5f);
    const auto strip = r.removeFromLeft (juce::jmin (r.getWidth(), (r.getHeight() * 5) / 4));
    const auto iconArea = nonNegative (strip.getX() + e, strip.getY() + e, strip.getWidth() - 2 * e,
                                       strip.getHeight() - 2 * e).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea, true));
    }

    if (hasSubMenu)
    {
        const float arrowH = 0.6f * getPopupMenuFont().getAscent();
        const float ax = (float) r.removeFromRight ((int) arrowH).getX();
        const float cy = (float) (r.getY() + r.getHeight() / 2);

        juce::Path arrow;
        arrow.addTriangle (ax, cy - arrowH * 0.5f, ax, cy + arrowH * 0.5f, ax + arrowH * 0.6f, cy);
        g.fillPath (arrow);
    }

    r.removeFromRight (rightGap);
    drawFitted (g, text, r, juce::Justification::centredLeft, 1, 0.7f);
    return r;
}
