/*
 * Provides the shared parts every skin builds on. It writes colour tables, gives every font the
 * embedded regular face, and builds slider value boxes. It draws a popup menu row's highlight,
 * icon or tick, sub-menu arrow and text; derived skins call this from drawPopupMenuItem and draw
 * their extras in the area it returns. It also hands each new menu window to MenuCover.
 */
#include "lookandfeel/ScalableLookAndFeel.h"

#include "lookandfeel/MenuCover.h"

#include "framework/processor/support/EmbeddedFonts.h"
#include "lookandfeel/Fonts.h"

void ScalableLookAndFeel::applyColourTable (const ColourTableEntry* entries, std::size_t count)
{
    // Entries are written in order, so a repeated id ends up with its later value.
    for (std::size_t i = 0; i < count; ++i)
        setColour (entries[i].id, juce::Colour (entries[i].argb));
}

juce::Typeface::Ptr ScalableLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // While EmbeddedFonts exists, every font resolves to the embedded regular face whatever its
    // style; otherwise the V3 lookup applies.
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

    // Opacity applies to the current colour, so an inactive item's icon, tick, arrow and text are
    // all dimmed.
    if (! isActive)
        g.setOpacity (0.3f);

    g.setFont (font);

    const int e = scaledInt (4.5f);
    // The strip is 5/4 of the row height but no wider than the row, so a 20-high row gets 25
    // pixels. The icon area loses e = 4, 5 or 6 pixels on each side, leaving 17 × 12 at scale 1.
    const auto strip = r.removeFromLeft (juce::jmin (r.getWidth(), (r.getHeight() * 5) / 4));
    const auto iconArea = nonNegative (strip.getX() + e, strip.getY() + e, strip.getWidth() - 2 * e,
                                       strip.getHeight() - 2 * e).toFloat();

    // An icon takes precedence over the tick, and is centred and only ever shrunk.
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
        // The right-pointing arrow is 0.6 of the menu font's ascent high and 0.6 of that wide. Its
        // slot is cut before rightGap is taken.
        const float arrowH = 0.6f * getPopupMenuFont().getAscent();
        const float ax = (float) r.removeFromRight ((int) arrowH).getX();
        const float cy = (float) (r.getY() + r.getHeight() / 2);

        juce::Path arrow;
        arrow.addTriangle (ax, cy - arrowH * 0.5f, ax, cy + arrowH * 0.5f, ax + arrowH * 0.6f, cy);
        g.fillPath (arrow);
    }

    r.removeFromRight (rightGap);
    // The text gets one line, squeezed to 70 % before truncating. The remaining r is returned for
    // the caller's shortcut.
    drawFitted (g, text, r, juce::Justification::centredLeft, 1, 0.7f);
    return r;
}

juce::Label* ScalableLookAndFeel::makeSliderTextBox (juce::Slider& slider, juce::Colour outline, int width, int height)
{
    auto* label = new juce::Label();
    // On a LinearBar the label's background is clear, and its editor's background has alpha 0xb3
    // instead of 0xff.
    const bool bar = slider.getSliderStyle() == juce::Slider::LinearBar;

    label->setFont (getCustomFont (14.0f));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, slider.findColour (juce::Label::textColourId));
    label->setColour (juce::Label::backgroundColourId,
                      bar ? juce::Colours::transparentBlack : slider.findColour (juce::Slider::textBoxBackgroundColourId));
    label->setColour (juce::Label::outlineColourId, outline);
    label->setColour (juce::TextEditor::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setColour (juce::TextEditor::backgroundColourId,
                      slider.findColour (juce::Slider::textBoxBackgroundColourId).withAlpha ((juce::uint8) (bar ? 0xb3 : 0xff)));
    label->setColour (juce::TextEditor::outlineColourId, outline);
    label->setSize (width, height);
    // The label is newly allocated; the caller must take ownership.
    return label;
}

void ScalableLookAndFeel::preparePopupMenuWindow (juce::Component& menuWindow)
{
    // Each menu window is watched until it is deleted.
    MenuCover::watch (menuWindow);
}
