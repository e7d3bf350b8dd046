/*
 * Draws the editor's dark toolbar skin. Buttons, toggles, combo boxes and the A/B switch all paint
 * the same three-layer gradient body through drawToolbarButtonBackground. Their text goes through
 * textBox and drawShadowedText, which draw a dark copy one pixel right and down, then the coloured
 * text over it. Popup menus reuse the base class's item body and add the separator and the
 * shortcut. Tooltips are laid out once to size the window and again to draw it. Sizes are base
 * pixel values multiplied by the inherited scale, read each time a method paints or lays out.
 */
#include "lookandfeel/LookAndFeelToolbar.h"

#include "lookandfeel/ColourTables.h"
#include "lookandfeel/Fonts.h"
#include "lookandfeel/LookAndFeelOverlay.h"

namespace
{
// Picks the on or off text colour by toggle state, then halves the alpha when the button is
// disabled.
juce::Colour textColourFor (const juce::Button& button)
{
    const auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                   : juce::TextButton::textColourOffId);
    return colour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);
}

} // namespace

LookAndFeelToolbar::LookAndFeelToolbar()
{
    // The toolbar's colours are written over the inherited defaults once; a colour id not in the
    // table keeps its LookAndFeel_V3 value.
    applyColourTable (toolbarColourTable);
}

void LookAndFeelToolbar::drawToolbarButtonBackground (juce::Graphics& g, bool pressed, bool enabled, float w, float h)
{
    // Each layer is a vertical gradient between a top and a bottom colour. The layers are body,
    // highlight and face, drawn in that order so each covers most of the one before.
    juce::Colour bodyTop (0xff383838), bodyBottom (0xff191919);
    juce::Colour highTop (0xff666666), highBottom (0xff474747);
    juce::Colour faceTop (0xff424242), faceBottom (0xff212121);

    // Pressing darkens all six colours to 70 % brightness.
    if (pressed)
        for (auto* c : { &bodyTop, &bodyBottom, &highTop, &highBottom, &faceTop, &faceBottom })
            *c = c->withMultipliedBrightness (0.7f);

    // Disabled fades only the body's top colour by alpha and darkens the other five to half
    // brightness. A button that is both pressed and disabled gets both changes.
    if (! enabled)
    {
        bodyTop = bodyTop.withMultipliedAlpha (0.5f);
        for (auto* c : { &bodyBottom, &highTop, &highBottom, &faceTop, &faceBottom })
            *c = c->withMultipliedBrightness (0.5f);
    }

    // The corner radius grows with scale; the one-pixel insets do not.
    const float corner = 2.0f * scale;
    // Clamps width and height at zero, so a button smaller than the insets draws empty rectangles
    // rather than negative ones. For example, a 3-pixel-wide button gives w − 4 = −1, which
    // becomes 0.
    const auto rect = [] (float x, float y, float rw, float rh)
    { return juce::Rectangle<float> (x, y, juce::jmax (0.0f, rw), juce::jmax (0.0f, rh)); };

    g.setGradientFill (juce::ColourGradient (bodyTop, 0.0f, 1.0f, bodyBottom, 0.0f, h - 1.0f, false));
    // Layer rectangles for a 60 × 24 button: body (1,1,58,23), highlight (1,1,56,22), face
    // (2,2,56,21). The highlight then shows only along the top and left, and the body only along
    // the right and bottom.
    g.fillRoundedRectangle (rect (1.0f, 1.0f, w - 2.0f, h - 1.0f), corner);
    g.setGradientFill (juce::ColourGradient (highTop, 0.0f, 1.0f, highBottom, 0.0f, h - 3.0f, false));
    g.fillRoundedRectangle (rect (1.0f, 1.0f, w - 4.0f, h - 2.0f), corner);
    g.setGradientFill (juce::ColourGradient (faceTop, 0.0f, 2.0f, faceBottom, 0.0f, h - 3.0f, false));
    g.fillRoundedRectangle (rect (2.0f, 2.0f, w - 4.0f, h - 3.0f), corner);
}

juce::Rectangle<int> LookAndFeelToolbar::textBox (const juce::Component& c, int dx)
{
    // The vertical inset is 30 % of the height, capped at 4. A 24-high button gets 4 (7.2 rounds
    // to 7, then the cap applies); a 10-high one gets 3.
    const int yIndent = juce::jmin (4, c.proportionOfHeight (0.3f));
    // Only x moves with dx; the width stays the component's less 2. A shifted box therefore moves
    // its centred text by exactly dx.
    return { 1 + dx, yIndent, c.getWidth() - 2, c.getHeight() - 2 * yIndent };
}

void LookAndFeelToolbar::drawShadowedText (juce::Graphics& g, const juce::Component& c, const juce::String& text,
                                           juce::Colour shadow, juce::Colour colour, int dx)
{
    const auto box = textBox (c, dx);
    g.setColour (shadow);
    // Allows up to two lines, squeezed horizontally to 70 % before truncating. The shadow goes
    // first so the text lies over it.
    drawFitted (g, text, box.translated (1, 1), juce::Justification::centred, 2, 0.7f);
    g.setColour (colour);
    drawFitted (g, text, box, juce::Justification::centred, 2, 0.7f);
}

void LookAndFeelToolbar::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool isButtonDown)
{
    // The colour argument and the hover state are ignored: only pressed and enabled change the
    // body.
    drawToolbarButtonBackground (g, isButtonDown, ! isDisabled (button), (float) button.getWidth(), (float) button.getHeight());
}

juce::Font LookAndFeelToolbar::getTextButtonFont (juce::TextButton&, int)
{
    // Returns an unscaled font here; drawButtonText replaces its height with 14 × scale.
    return getCustomFont (14.0f);
}

void LookAndFeelToolbar::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()).withHeight (14.0f * scale));
    drawShadowedText (g, button, button.getButtonText(), juce::Colour (0x55000000), textColourFor (button));
}

void LookAndFeelToolbar::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool isButtonDown)
{
    // Toggles get the same body as text buttons and no tick box. Their state shows only through
    // the on or off text colour.
    drawToolbarButtonBackground (g, isButtonDown, ! isDisabled (button), (float) button.getWidth(), (float) button.getHeight());
    g.setFont (getCustomFont (14.0f * scale));
    drawShadowedText (g, button, button.getButtonText(), juce::Colour (0x55000000), textColourFor (button));
}

void LookAndFeelToolbar::changeToggleButtonWidthToFitText (juce::ToggleButton& button)
{
    const int h = button.getHeight();
    // Measures with a default font of 60 % of the height, capped at 13, then adds min(24, h) + 8.
    // For h = 20 the font is 12 high and the width is the text's plus 28.
    const juce::Font font (juce::jmin (13.0f, (float) h * 0.6f));
    button.setSize (juce::roundToInt (font.getStringWidthFloat (button.getButtonText())) + juce::jmin (24, h) + 8, h);
}

// Left empty, so nothing is drawn where JUCE would put a tick.
void LookAndFeelToolbar::drawTickBox (juce::Graphics&, juce::Component&, float, float, float, float, bool, bool, bool, bool)
{
}

void LookAndFeelToolbar::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    // The corner radius of 2 is not scaled.
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 2.0f);
}

void LookAndFeelToolbar::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The outline comes from LookAndFeel_V2's version.
    LookAndFeel_V2::drawTextEditorOutline (g, width, height, editor);
}

//==============================================================================
void LookAndFeelToolbar::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // Draws a one-pixel dark frame round the menu, then lighter lines along the top and left edges
    // over it, giving a bevel lit from above.
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x33));
    g.drawRect (0, 0, width, height, 1);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    g.drawLine (0.0f, 0.0f, (float) width, 0.0f, 1.0f);
    g.drawLine (0.0f, 1.0f, 0.0f, (float) height - 1.0f, 1.0f);
}

void LookAndFeelToolbar::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                            bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                                            const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        // The line is inset by 15, 19 or 23 pixels at scales 1, 1.25 and 1.5, since 15.5 × scale
        // is truncated.
        const int inset = scaledInt (15.5f);
        auto r = nonNegative (area.getX() + inset, area.getY(), area.getWidth() - 2 * inset, area.getHeight());
        // Drops to just above the middle: a 10-high row loses 4 rows, so the dark line lands on
        // row 4 and the light one on row 5. jlimit stops a 0- or 1-high row from removing a
        // negative amount.
        r.removeFromTop (juce::jlimit (0, r.getHeight(), r.getHeight() / 2 - 1));

        g.setColour (juce::Colour (0x33000000));
        g.fillRect (r.removeFromTop (1));
        g.setColour (juce::Colour (0x22ffffff));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // The body gets the row less its one-pixel border and leaves the text colour and any reduced
    // opacity set, so the shortcut below matches it. rightGap is 3, 4 or 5 pixels by scale.
    const auto r = drawPopupMenuItemBody (g, area.reduced (1), getCustomFont (14.0f * scale), isActive, isHighlighted,
                                          isTicked, hasSubMenu, text, icon, textColour, scaledInt (3.5f));

    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont (getCustomFont (11.0f * scale));
        // Right-aligned in the area the label used, in a smaller 11 × scale font.
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font LookAndFeelToolbar::getPopupMenuFont()
{
    return getCustomFont (14.0f * scale);
}

void LookAndFeelToolbar::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    drawMenuScrollArrow (g, width, height, isScrollUpArrow, findColour (juce::PopupMenu::backgroundColourId),
                         findColour (juce::PopupMenu::textColourId));
}

void LookAndFeelToolbar::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                    int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // A separator is half a standard row, or 10 when the menu gives no standard height.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    const auto font = getCustomFont (14.0f * scale);
    // Row height is 1.5 font heights, and the width adds two row heights to the text. A 14-high
    // font gives a height of 21 and a width of the text plus 42.
    idealHeight = juce::roundToInt (font.getHeight() * 1.5f);
    idealWidth = juce::roundToInt (font.getStringWidthFloat (text)) + 2 * idealHeight;
}

//==============================================================================
void LookAndFeelToolbar::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // The body is never drawn pressed. The arrow-button area is ignored, so this method draws no
    // arrow.
    drawToolbarButtonBackground (g, false, ! isDisabled (box), (float) width, (float) height);
}

juce::Font LookAndFeelToolbar::getComboBoxFont (juce::ComboBox&)
{
    return getCustomFont (14.0f * scale);
}

juce::Label* LookAndFeelToolbar::createComboBoxTextBox (juce::ComboBox&)
{
    // Returns a plain Label; the ComboBox takes ownership of it.
    return new juce::Label();
}

void LookAndFeelToolbar::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Insets the text by 2 or 3 pixels on the left and by 4, 5 or 6 pixels across in total, plus
    // one pixel top and bottom. The font is set here as well, so each layout picks up the current
    // scale.
    label.setBounds (scaledInt (2.5f), 1, box.getWidth() - scaledInt (4.5f), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void LookAndFeelToolbar::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While the label is being edited, its editor shows the text, so only the outline is chosen
    // here.
    if (! label.isBeingEdited())
    {
        // Disabled labels draw their shadow, text and outline at half alpha.
        const float alpha = isDisabled (label) ? 0.5f : 1.0f;
        const auto font = getLabelFont (label);
        // The line count is how many font heights fit, at least one: a 40-high label with a
        // 14-high font allows 2.
        const int lines = juce::jmax (1, (int) ((float) label.getHeight() / font.getHeight()));
        // The left and top border sizes are used for both sides.
        const int hb = label.getBorderSize().getLeft(), vb = label.getBorderSize().getTop();
        const juce::Rectangle<int> box (hb, vb, label.getWidth() - 2 * hb, label.getHeight() - 2 * vb);
        const float minScale = label.getMinimumHorizontalScale();

        g.setFont (font);
        // The shadow's alpha of 85 matches the buttons' 0x55, and is roughly halved when disabled.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) juce::roundToInt (85.0f * alpha)));
        drawFitted (g, label.getText(), box.translated (1, 1), label.getJustificationType(), lines, minScale);
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        drawFitted (g, label.getText(), box, label.getJustificationType(), lines, minScale);
        // Only sets the outline colour; the frame itself is drawn once after both branches.
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (! isDisabled (label))
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds(), 1);
}

juce::Font LookAndFeelToolbar::getLabelFont (juce::Label&)
{
    return getCustomFont (14.0f * scale);
}

//==============================================================================
juce::TextLayout LookAndFeelToolbar::layoutToolbarTooltip (const juce::String& text, juce::Colour colour) const
{
    // Centred text in one font and colour, wrapped at 360, 450 or 540 pixels at scales 1, 1.25 and
    // 1.5.
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, getCustomFont (13.0f * scale), colour);

    juce::TextLayout layout;
    layout.createLayout (s, (float) scaledInt (360.5f));
    return layout;
}

juce::Point<int> LookAndFeelToolbar::getTooltipSize (const juce::String& text) const
{
    // Measured in black: the colour does not change the size, and drawTooltip lays the text out
    // again in the real text colour.
    const auto layout = layoutToolbarTooltip (text, juce::Colours::black);
    // Each layout dimension is truncated, the padding is added, and the sum is truncated again. At
    // scale 1.25, a width of 100.7 gives (int)(100 + 20) = 120, and a height of 30.4 gives
    // (int)(10 + 30) = 40.
    return { (int) ((float) (int) layout.getWidth() + 16.0f * scale),
             (int) (8.0f * scale + (float) (int) layout.getHeight()) };
}

juce::Rectangle<int> LookAndFeelToolbar::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                           juce::Rectangle<int> parentArea)
{
    // placeTooltip decides the position; this skin only supplies the size.
    return placeTooltip (getTooltipSize (tipText), screenPos, parentArea);
}

void LookAndFeelToolbar::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));
    // Drawn from the window's top-left in the window's text colour, over the filled background.
    layoutToolbarTooltip (text, findColour (juce::TooltipWindow::textColourId)).draw (g, { (float) width, (float) height });
}

//==============================================================================
float LookAndFeelToolbarSymbol::glyphHeight (const juce::String& text)
{
    // Texts that isArrowGlyph accepts get 10 before scaling.
    if (isArrowGlyph (text))
        return 10.0f;

    // Only the single character U+F27E gets 13; every other text falls through to 12.4.
    if (text.length() == 1 && text[0] == (juce::juce_wchar) 0xf27e)
        return 13.0f;

    return 12.4f;
}

void LookAndFeelToolbarSymbol::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool isButtonDown)
{
    drawToolbarButtonBackground (g, isButtonDown, ! isDisabled (button), (float) button.getWidth(), (float) button.getHeight());

    const auto& text = button.getButtonText();
    // Uses the symbol font at glyphHeight × scale, e.g. 12.4 × 1.5 = 18.6 for an ordinary glyph.
    g.setFont (getSymbolFont (glyphHeight (text) * scale));
    // Glyphs get a darker shadow than text: alpha 0x99 against 0x55.
    drawShadowedText (g, button, text, juce::Colour (0x99000000), textColourFor (button));
}

void LookAndFeelToolbar::drawLetterPair (juce::Graphics& g, juce::ToggleButton& button, bool aIsLive, bool isButtonDown)
{
    const bool enabled = ! isDisabled (button);
    drawToolbarButtonBackground (g, isButtonDown, enabled, (float) button.getWidth(), (float) button.getHeight());
    g.setFont (getCustomFont (14.0f * scale));

    // The letters sit d = 5, 6 or 8 pixels left and right of the centre (5.5 × scale, truncated).
    const int d = scaledInt (5.5f);
    // The live letter is white, with half alpha when disabled. The other letter gets alpha 0x7f,
    // or 0x40 when disabled, so it stays dimmer in both states.
    const auto bright = juce::Colours::white.withMultipliedAlpha (enabled ? 1.0f : 0.5f);
    const auto dim = juce::Colours::white.withAlpha ((juce::uint8) (enabled ? 0x7f : 0x40));
    const juce::Colour shadow (0x55000000);

    // Each letter gets the full centred text box moved by ∓d, with the same shadow.
    drawShadowedText (g, button, "A", shadow, aIsLive ? bright : dim, -d);
    drawShadowedText (g, button, "B", shadow, aIsLive ? dim : bright, d);
}

void LookAndFeelToolbarAB::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool isButtonDown)
{
    drawLetterPair (g, button, true, isButtonDown);
}

void LookAndFeelToolbarBA::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool isButtonDown)
{
    drawLetterPair (g, button, false, isButtonDown);
}
