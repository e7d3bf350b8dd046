/*
 * The context-menu skin draws popup menus, buttons, toggles, labels and tooltips over the colours
 * that the constructor loads from contextMenuColourTable. Text on buttons, toggles and labels is
 * drawn twice: a translucent black copy one pixel right and down, then the real colour on top,
 * which gives a shadow. Button backgrounds, tick boxes and combo box bodies draw nothing. Menu
 * items are sized and drawn with the same capped, scaled font, so that measured and drawn heights
 * agree. Tooltips are laid out by one method for both sizing and drawing.
 */
#include "lookandfeel/LookAndFeelContextMenu.h"

#include "lookandfeel/ColourTables.h"
#include "lookandfeel/Fonts.h"
#include "lookandfeel/LookAndFeelOverlay.h"

LookAndFeelContextMenu::LookAndFeelContextMenu()
{
    // The table is loaded before any drawing, so every findColour below reads its entries unless a
    // component overrides them.
    applyColourTable (contextMenuColourTable);
}

// Empty on purpose: text buttons in this skin show only the text that drawButtonText draws.
void LookAndFeelContextMenu::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool)
{
}

juce::Font LookAndFeelContextMenu::getTextButtonFont (juce::TextButton&, int)
{
    return getCustomFont (14.0f);
}

void LookAndFeelContextMenu::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // getTextButtonFont ignores the height passed in, so the font is always 14 pixels, whatever
    // the button's size.
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);

    const int w = button.getWidth(), h = button.getHeight();
    // For a 100 x 24 button not joined on either side: corner 12, fh = round(14 * 0.6) = 8, each
    // indent min(8, 2 + 6) = 8, yIndent min(4, 7) = 4. That leaves an 84 x 16 text area.
    const int corner = juce::jmin (w, h) / 2;
    const int fh = juce::roundToInt (font.getHeight() * 0.6f);
    const int leftIndent = juce::jmin (fh, 2 + corner / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fh, 2 + corner / (button.isConnectedOnRight() ? 4 : 2));
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int textW = w - leftIndent - rightIndent, textH = h - 2 * yIndent;
    const auto& text = button.getButtonText();

    // The shadow goes first and is offset by one pixel, so the real text drawn next covers all of
    // it except a down-right edge.
    g.setColour (juce::Colour (0x55000000));
    drawFitted (g, text, { leftIndent + 1, yIndent + 1, textW, textH }, juce::Justification::centred, 2, 0.7f);

    const auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                   : juce::TextButton::textColourOffId);
    // A disabled button keeps its text colour at half alpha rather than switching to another
    // colour.
    g.setColour (colour.withMultipliedAlpha (isDisabled (button) ? 0.5f : 1.0f));
    drawFitted (g, text, { leftIndent, yIndent, textW, textH }, juce::Justification::centred, 2, 0.7f);
}

void LookAndFeelContextMenu::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // Fixed sizes: the typeface stays the context's (this skin maps every
    // face to the embedded regular one).
    g.setFont (13.0f);

    // Text starts at x 26 and stays 28 pixels narrower than the button, leaving room where a tick
    // box would sit, even though drawTickBox draws nothing.
    const int w = button.getWidth() - 28, h = button.getHeight();
    const auto& text = button.getButtonText();

    g.setColour (juce::Colour (0x55000000));
    drawFitted (g, text, { 27, 1, w, h }, juce::Justification::centredLeft, 10, 0.7f);
    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    drawFitted (g, text, { 26, 0, w, h }, juce::Justification::centredLeft, 10, 0.7f);
}

void LookAndFeelContextMenu::changeToggleButtonWidthToFitText (juce::ToggleButton& button)
{
    const int h = button.getHeight();
    // The width is measured with JUCE's default typeface at min(13, 0.6 h). With h = 20 that is 12
    // pixels, giving a width of text width + 20 + 8.
    const juce::Font font (juce::jmin (13.0f, (float) h * 0.6f));
    button.setSize (juce::roundToInt (font.getStringWidthFloat (button.getButtonText())) + juce::jmin (h, 24) + 8, h);
}

// Empty: toggles in this skin show their text only.
void LookAndFeelContextMenu::drawTickBox (juce::Graphics&, juce::Component&, float, float, float, float, bool, bool, bool, bool)
{
}

void LookAndFeelContextMenu::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

void LookAndFeelContextMenu::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                                bool hasSubMenu, const juce::String& text,
                                                const juce::String& shortcutKeyText,
                                                const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        // The separator is inset 4 pixels each side, with its width clamped at 0, and moved to the
        // middle row. For a 10-pixel area, rows 0 to 3 are skipped, row 4 gets the dark line and
        // row 5 the light one.
        auto r = juce::Rectangle<int> (area.getX() + 4, area.getY(), juce::jmax (0, area.getWidth() - 8), area.getHeight());
        r.removeFromTop (juce::jmax (0, area.getHeight() / 2 - 1));

        g.setColour (juce::Colour (0x20000000));
        g.fillRect (r.removeFromTop (1));
        g.setColour (juce::Colour (0x10ffffff));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto font = getPopupMenuFont();
    // The font is capped so that an item is at least 1.3 font heights tall. For a 20-pixel item
    // the cap is about 15.4, so 14 * scale is cut down once scale exceeds 1.1.
    const float maxFontHeight = (float) area.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    // The rectangle returned here is where any shortcut text is right-aligned below.
    const auto r = drawPopupMenuItemBody (g, area.reduced (1), font, isActive, isHighlighted, isTicked, hasSubMenu,
                                          text, icon, textColour, 3);

    if (shortcutKeyText.isNotEmpty())
    {
        // Shortcut text is three quarters of the item font's height and 95 percent of its width.
        auto shortcutFont = font.withHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font LookAndFeelContextMenu::getPopupMenuFont()
{
    // This is the only font in the skin that follows scale; the other fonts here are fixed sizes.
    return getCustomFont (14.0f * scale);
}

void LookAndFeelContextMenu::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    drawMenuScrollArrow (g, width, height, isScrollUpArrow, findColour (juce::PopupMenu::backgroundColourId),
                         findColour (juce::PopupMenu::textColourId));
}

void LookAndFeelContextMenu::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                        int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // With no standard height given, a separator is 10 pixels tall; otherwise it is half the
        // standard item height.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    auto font = getPopupMenuFont();

    // This applies the same 1.3 cap as drawPopupMenuItem, so the measured height matches the drawn
    // font.
    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
        font.setHeight ((float) standardMenuItemHeight / 1.3f);

    // With a 14-pixel font, the item is 21 pixels tall and text width + 42 pixels wide. The two
    // extra heights leave room for the tick and the submenu arrow.
    idealHeight = juce::roundToInt (font.getHeight() * 1.5f);
    idealWidth = juce::roundToInt (font.getStringWidthFloat (text)) + idealHeight * 2;
}

void LookAndFeelContextMenu::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&)
{
}

juce::Font LookAndFeelContextMenu::getComboBoxFont (juce::ComboBox& box)
{
    // For a 16-pixel box, the font is min(15, 13.6) = 13.6 pixels.
    return getCustomFont (juce::jmin (15.0f, (float) box.getHeight() * 0.85f));
}

juce::Label* LookAndFeelContextMenu::createComboBoxTextBox (juce::ComboBox&)
{
    // A plain label, with no colours or font set; positionComboBoxText gives it its font.
    return new juce::Label();
}

void LookAndFeelContextMenu::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label is inset 1 pixel on every side.
    label.setBounds (1, 1, box.getWidth() - 2, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void LookAndFeelContextMenu::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The background is filled first, under both the text and the outline.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (! label.isBeingEdited())
    {
        const float alpha = isDisabled (label) ? 0.5f : 1.0f;
        const auto font = getLabelFont (label);
        const int hb = label.getBorderSize().getLeft(), vb = label.getBorderSize().getTop();
        const int w = label.getWidth() - 2 * hb, h = label.getHeight() - 2 * vb;
        // The line count is how many whole font heights fit in the label, at least one. A 40-pixel
        // label with a 14-pixel font gets 2 lines.
        const int lines = juce::jmax (1, (int) ((float) label.getHeight() / font.getHeight()));
        const float minScale = label.getMinimumHorizontalScale();

        g.setFont (font);
        g.setColour (juce::Colour (0x55000000));
        drawFitted (g, label.getText(), { hb + 1, vb + 1, w, h }, label.getJustificationType(), lines, minScale);
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        drawFitted (g, label.getText(), { hb, vb, w, h }, label.getJustificationType(), lines, minScale);
        // The outline colour is only chosen here; the drawRect at the end draws it in whatever
        // colour was last set.
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (! isDisabled (label))
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    // A one-pixel rectangle around the whole label, drawn in both the edited and the non-edited
    // case.
    g.drawRect (label.getLocalBounds(), 1);
}

juce::Font LookAndFeelContextMenu::getLabelFont (juce::Label&)
{
    return getCustomFont (14.0f);
}

juce::TextLayout LookAndFeelContextMenu::layoutContextMenuTooltip (const juce::String& text, juce::Colour colour) const
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, getCustomFont (14.0f), colour);

    juce::TextLayout layout;
    // Lines are balanced to at most 200 pixels, so a long tip wraps into lines of similar length
    // rather than one long line and a short one.
    layout.createLayoutWithBalancedLineLengths (s, 200.0f);
    return layout;
}

juce::Point<int> LookAndFeelContextMenu::getTooltipSize (const juce::String& text) const
{
    // Colour does not change the layout's size, so black is used here for measuring only.
    const auto layout = layoutContextMenuTooltip (text, juce::Colours::black);
    // The 6 pixels are padding. A tip that lays out no lines still gets a height of 6. Both sizes
    // are truncated, not rounded.
    return { (int) (layout.getWidth() + 6.0f), layout.getNumLines() == 0 ? 6 : (int) (layout.getHeight() + 6.0f) };
}

juce::Rectangle<int> LookAndFeelContextMenu::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                               juce::Rectangle<int> parentArea)
{
    return placeTooltip (getTooltipSize (tipText), screenPos, parentArea);
}

void LookAndFeelContextMenu::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));
    // The text is laid out again, this time in the real tooltip colour, with the same font and
    // wrap width that getTooltipSize measured.
    layoutContextMenuTooltip (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, { (float) width, (float) height });
}
