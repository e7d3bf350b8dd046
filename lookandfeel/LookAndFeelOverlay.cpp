/*
 * Draws a light overlay skin from vector shapes instead of images: rounded gradient buttons and
 * combo boxes, round tick boxes, alert panels, bevelled text fields, tooltips, menus, and a window
 * title bar with only a close button. Free helpers place tooltips, draw menu scroll arrows and
 * detect arrow glyphs. drawOverlayButtonBackground, drawOverlayLabel and layoutOverlayTooltip are
 * shared paths that other methods and variants reuse. The text editor, bubble editor and checkbox
 * variants each install their own colour table in the constructor and override only backgrounds,
 * outlines, labels or the tick box. The symbol variant draws button text in the symbol font.
 */
#include "lookandfeel/LookAndFeelOverlay.h"

#include "lookandfeel/ColourTables.h"
#include "lookandfeel/Fonts.h"

namespace
{
// Keeps the position but clamps width and height at zero, so insets larger than a tiny component
// give an empty shape instead of a negative one.
juce::Rectangle<float> nonNegativeF (float x, float y, float w, float h)
{
    return { x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h) };
}

// The on-colour when toggled, the off-colour otherwise.
juce::Colour byToggle (const juce::Button& button)
{
    return button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                      : juce::TextButton::textColourOffId);
}

// The number of text lines that fit: label height over font height, truncated, at least 1. A
// 40-pixel label with a 14-pixel font gets 2; a 10-pixel label gets 1.
int labelLines (const juce::Label& label, const juce::Font& font)
{
    return juce::jmax (1, (int) ((float) label.getHeight() / font.getHeight()));
}
} // namespace

// True only for a one-character string equal to one of the listed code points, so empty or longer
// text never counts. LookAndFeelOverlaySymbol draws such glyphs a point smaller.
bool isArrowGlyph (const juce::String& text)
{
    static const juce::juce_wchar arrows[] = { 0xf060, 0xf061, 0xf062, 0xf063, 0xf0d7, 0xf0d8 };

    if (text.length() != 1)
        return false;

    for (auto arrow : arrows)
        if (text[0] == arrow)
            return true;

    return false;
}

void drawMenuScrollArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow,
                          juce::Colour background, juce::Colour text)
{
    const float w = (float) width, h = (float) height;

    g.setGradientFill (juce::ColourGradient (background, 0.0f, h * 0.5f,
                                             background.withAlpha ((juce::uint8) 0), 0.0f, isScrollUpArrow ? h : 0.0f,
                                             false));
    g.fillRect (nonNegative (1, 1, width - 2, height - 2));

    // For the up arrow, the base is at 0.6 h and the tip at 0.3 h, so it points up; the down arrow
    // swaps them.
    const float y1 = h * (isScrollUpArrow ? 0.6f : 0.3f);
    const float y2 = h * (isScrollUpArrow ? 0.3f : 0.6f);

    juce::Path arrow;
    arrow.addTriangle (w * 0.5f - h * 0.3f, y1, w * 0.5f + h * 0.3f, y1, w * 0.5f, y2);
    g.setColour (text.withAlpha ((juce::uint8) 0x7f));
    g.fillPath (arrow);
}

// The tooltip goes left of the cursor when the cursor is right of the parent's centre, and above
// it when the cursor is below the centre. The result is then pushed inside parentArea. Example:
// with a parent spanning 0..1000 and a tooltip 200 wide, a cursor at x 800 gives x = 588, and a
// cursor at x 300 gives x = 324.
juce::Rectangle<int> placeTooltip (juce::Point<int> size, juce::Point<int> screenPos, juce::Rectangle<int> parentArea)
{
    const int w = size.x, h = size.y;
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6,
                                 w, h)
        .constrainedWithin (parentArea);
}

//==============================================================================
LookAndFeelOverlay::LookAndFeelOverlay()
{
    // Installs the overlay colour table that the findColour lookups below resolve to.
    applyColourTable (overlayColourTable);
}

// Layers from the outside in: a translucent dark rounded rect (plus an offset copy only when
// released), a white ring one pixel in, then a gradient face two pixels in. A released button is
// one pixel shorter (hp = h - 1), so pressing lets the face reach the full height and drops the
// lower shadow.
void LookAndFeelOverlay::drawOverlayButtonBackground (juce::Graphics& g, float x, float y, float w, float h,
                                                      bool isMouseOver, bool isButtonDown, bool)
{
    const float s = scale;
    const float hp = isButtonDown ? h : h - 1.0f;

    g.setColour (juce::Colour (0x33000000));
    g.fillRoundedRectangle (nonNegativeF (x, y, w, hp), 3.0f * s);

    if (! isButtonDown)
        g.fillRoundedRectangle (nonNegativeF (x + 0.5f, y + 0.5f, w, hp), 4.0f * s);

    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (nonNegativeF (x + 1.0f, y + 1.0f, w - 2.0f, hp - 2.0f), 3.0f * s);

    // Pressed is darkest and hover lightest. The gradient runs from y 2 to h - 4 in the context's
    // coordinates.
    const auto top = isButtonDown ? juce::Colour (0xffe7e7e7) : (isMouseOver ? juce::Colour (0xfff9f9f9) : juce::Colour (0xffeaeaea));
    const auto bottom = isButtonDown ? juce::Colour (0xffd9d9d9) : (isMouseOver ? juce::Colour (0xffebebeb) : juce::Colour (0xffdddddd));
    g.setGradientFill (juce::ColourGradient (top, 0.0f, 2.0f, bottom, 0.0f, h - 4.0f, false));
    g.fillRoundedRectangle (nonNegativeF (x + 2.0f, y + 2.0f, w - 4.0f, hp - 4.0f), 3.0f * s);
}

void LookAndFeelOverlay::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool isMouseOver, bool isButtonDown)
{
    drawOverlayButtonBackground (g, 0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(),
                                 isMouseOver, isButtonDown, ! isDisabled (button));
}

juce::Font LookAndFeelOverlay::getTextButtonFont (juce::TextButton&, int)
{
    return getCustomFont (14.0f * scale);
}

void LookAndFeelOverlay::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isButtonDown)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));

    // The indent is 30 % of the height, capped at 4 pixels; a 10-pixel-high button gets 3.
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int d = isButtonDown ? 1 : 0;
    const int w = button.getWidth() - 2, h = button.getHeight() - 2 * yIndent;
    const auto& text = button.getButtonText();

    g.setColour (juce::Colours::white);
    // A white copy one pixel below the coloured text serves as a highlight. Pressing moves both
    // copies down one pixel.
    drawFitted (g, text, { 1, yIndent - 1 + d, w, h }, juce::Justification::centred, 2, 0.7f);

    // The text colour follows the toggle state and drops to half alpha when disabled.
    g.setColour (byToggle (button).withMultipliedAlpha (isDisabled (button) ? 0.5f : 1.0f));
    drawFitted (g, text, { 1, yIndent - 2 + d, w, h }, juce::Justification::centred, 2, 0.7f);
}

void LookAndFeelOverlay::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool isButtonDown)
{
    const float box = 15.0f * scale;
    // The tick box is a 15 × scale square at (0, 2). isMouseOver is always passed as true, so the
    // box shows its light gradient unless pressed.
    drawTickBox (g, button, 0.0f, 2.0f, box, box, button.getToggleState(), ! isDisabled (button), true, isButtonDown);

    g.setFont (getCustomFont (14.0f * scale));

    // The text starts scaledInt(4.5) right of the box's reserved width and may use up to 10 lines.
    // The white copy sits one pixel above the coloured one.
    const int textX = scaledInt (15.0f) + scaledInt (3.5f);
    const int left = textX + scaledInt (4.5f);
    const int w = button.getWidth() - textX, h = button.getHeight();
    const auto& text = button.getButtonText();

    g.setColour (juce::Colours::white);
    drawFitted (g, text, { left, 0, w, h }, juce::Justification::centredLeft, 10, 0.7f);
    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    drawFitted (g, text, { left, 1, w, h }, juce::Justification::centredLeft, 10, 0.7f);
}

void LookAndFeelOverlay::changeToggleButtonWidthToFitText (juce::ToggleButton& button)
{
    const int h = button.getHeight();
    // Measures the text with a default-typeface font of min(13, 0.6 × height), then adds room for
    // the tick box and a margin. At scale 1 with height 20, the font is 12, the box adds (int)
    // 20.5 = 20, and scaledInt(8.5) follows.
    const juce::Font font (juce::jmin (13.0f, (float) h * 0.6f));
    const int width = juce::roundToInt (font.getStringWidthFloat (button.getButtonText()))
                      + (int) (scale * ((float) juce::jmin (h, 24) + 0.5f)) + scaledInt (8.5f);
    button.setSize (width, h);
}

void LookAndFeelOverlay::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                      bool ticked, bool, bool isMouseOver, bool isButtonDown)
{
    const float s = scale;
    // The box grows by 2 × scale each way and moves down by scale. Two translucent ellipses below
    // it and to the right form a soft shadow.
    const float X = x, Y = y + s, W = w + 2.0f * s, H = h + 2.0f * s;

    g.setColour (juce::Colour (0x22000000));
    g.fillEllipse (nonNegativeF (X + 1.5f, Y + 2.0f, W - 2.0f, H - 2.0f));
    g.fillEllipse (nonNegativeF (X + 2.5f, Y + 3.0f, W - 4.0f, H - 4.0f));

    g.setColour (juce::Colours::white);
    g.fillEllipse (nonNegativeF (X + 2.0f, Y + 2.0f, W - 4.0f, H - 4.0f));

    // Hover without a press gives the light gradient; every other state gives the darker one.
    const bool light = isMouseOver && ! isButtonDown;
    g.setGradientFill (juce::ColourGradient (juce::Colour (light ? 0xfff9f9f9 : 0xffe7e7e7), 0.0f, 2.0f,
                                             juce::Colour (light ? 0xffebebeb : 0xffd9d9d9), 0.0f, h - 4.0f, false));
    g.fillEllipse (nonNegativeF (X + 3.5f, Y + 3.5f, W - 7.0f, H - 7.0f));

    // A ticked box gets a black dot inset 6 × scale from each side, over a translucent copy one
    // pixel right and down.
    if (ticked)
    {
        const float d = 6.0f * s;
        g.setColour (juce::Colour (0x22000000));
        g.fillEllipse (nonNegativeF (X + d + 1.0f, Y + d + 1.0f, W - 2.0f * d, H - 2.0f * d));
        g.setColour (juce::Colours::black);
        g.fillEllipse (nonNegativeF (X + d, Y + d, W - 2.0f * d, H - 2.0f * d));
    }
}

//==============================================================================
juce::AlertWindow* LookAndFeelOverlay::createAlertWindow (const juce::String& title, const juce::String& message,
                                                          const juce::String& button1, const juce::String& button2,
                                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                                          int numButtons, juce::Component* associatedComponent)
{
    // JUCE's standard buttons and shortcuts, on a window with round corners.
    auto* window = LookAndFeel_V2::createAlertWindow (title, message, button1, button2, button3,
                                                      iconType, numButtons, associatedComponent);
    // With the window non-opaque, the area outside drawAlertPanel's rounded corners stays
    // transparent.
    window->setOpaque (false);
    return window;
}

void LookAndFeelOverlay::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                       const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    drawAlertPanel (g, alert.getWidth(), alert.getHeight(), textArea, textLayout);
}

// Three nested rounded rects build an outer shadow, a white rim and the grey body. A title-band
// gradient is painted over the body next.
void LookAndFeelOverlay::drawAlertPanel (juce::Graphics& g, int width, int height,
                                         juce::Rectangle<int> textArea, const juce::TextLayout& textLayout)
{
    const float s = scale;
    const float W = (float) width, H = (float) height;

    g.setColour (juce::Colour (0x22000000));
    g.fillRoundedRectangle (nonNegativeF (1.0f, 2.0f, W - 2.0f, H - 2.0f), 6.0f * s);
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (nonNegativeF (2.0f, 2.0f, W - 4.0f, H - 4.0f), 5.0f * s);
    g.setColour (juce::Colour (0xffeeeeee));
    g.fillRoundedRectangle (nonNegativeF (3.0f, 3.0f, W - 6.0f, H - 6.0f), 4.0f * s);

    // The title band, its lower half covered again by the body colour.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffeeeeee), 0.0f, (float) scaledInt (6.5f) + 2.0f,
                                             juce::Colour (0xffd1d1d1), 0.0f, (float) scaledInt (32.5f) + 2.0f, false));
    g.fillRoundedRectangle (nonNegativeF (3.0f, 3.0f, W - 6.0f, (float) scaledInt (40.5f)), 4.0f * s);
    g.setColour (juce::Colour (0xffeeeeee));
    g.fillRect (nonNegativeF (3.5f, 33.0f * s + 2.0f, W - 6.0f, 40.0f * s));

    // A white line at the bottom of the title band, then dark rows below it with fading alphas.
    // There are three rows when scale is exactly 1 and four at any other scale.
    const float y0 = 32.0f * s + 2.5f;
    g.setColour (juce::Colours::white);
    g.drawLine (2.5f, y0, W - 2.5f, y0, 1.0f);

    static const juce::uint8 atOne[] = { 0x55, 0x22, 0x11 };
    static const juce::uint8 atOther[] = { 0x55, 0x22, 0x15, 0x10 };
    const bool one = s == 1.0f;
    const auto* alphas = one ? atOne : atOther;
    const int rows = one ? 3 : 4;

    for (int i = 0; i < rows; ++i)
    {
        g.setColour (juce::Colours::black.withAlpha (alphas[i]));
        g.drawLine (3.0f, y0 + (float) (i + 1), W - 3.5f, y0 + (float) (i + 1), 1.0f);
    }

    // The message layout keeps its size but moves down scaledInt(5.5) from the text area's top.
    textLayout.draw (g, textArea.toFloat().withY ((float) (textArea.getY() + scaledInt (5.5f))));
}

// Zero, so the alert window gets none of JUCE's peer style flags.
int LookAndFeelOverlay::getAlertBoxWindowFlags()
{
    return 0;
}

// The button height follows the scale.
int LookAndFeelOverlay::getAlertWindowButtonHeight()
{
    return scaledInt (22.5f);
}

juce::Font LookAndFeelOverlay::getAlertWindowMessageFont()
{
    return getCustomFont (12.0f * scale);
}

juce::Font LookAndFeelOverlay::getAlertWindowFont()
{
    return getCustomFont (12.0f * scale);
}

//==============================================================================
void LookAndFeelOverlay::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    // A flat grey background that ignores the editor's colours.
    g.setColour (juce::Colour (0xffe0e0e0));
    g.fillRect (0, 0, width, height);
}

void LookAndFeelOverlay::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (isDisabled (editor))
        return;

    // A focused, writable editor gets the focused outline colour. A read-only or unfocused one
    // gets the normal outline at 75 % alpha.
    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
        g.setColour (editor.findColour (juce::TextEditor::focusedOutlineColourId));
    else
        g.setColour (editor.findColour (juce::TextEditor::outlineColourId).withMultipliedAlpha (0.75f));

    g.drawRect (0, 0, width, height, 1);

    const auto shadow = editor.findColour (juce::TextEditor::shadowColourId);
    // The bevel is given one extra pixel of height, so its outermost bottom row falls below the
    // editor.
    LookAndFeel_V2::drawBevel (g, 0, 0, width, height + 1, 2, shadow, shadow);
}

//==============================================================================
void LookAndFeelOverlay::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    // A flat fill with no border, unlike LookAndFeelCustom's menus.
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

juce::Font LookAndFeelOverlay::getPopupMenuFont()
{
    return getCustomFont (14.0f * scale);
}

void LookAndFeelOverlay::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    drawMenuScrollArrow (g, width, height, isScrollUpArrow, findColour (juce::PopupMenu::backgroundColourId),
                         findColour (juce::PopupMenu::textColourId));
}

void LookAndFeelOverlay::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                    int& idealWidth, int& idealHeight)
{
    // Separators are scaledInt(50.5) wide and half a standard item tall, or 10 pixels tall when no
    // standard height is set.
    if (isSeparator)
    {
        idealWidth = scaledInt (50.5f);
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    auto font = getPopupMenuFont();

    // The font shrinks until 1.3 × its height fits the standard item height. With no standard
    // height, the item is 1.3 × the font height tall. Example: no standard height and a 14-pixel
    // font give height 18 and width text + 36.
    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
        font.setHeight ((float) standardMenuItemHeight / 1.3f);

    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt (font.getHeight() * 1.3f);
    idealWidth = juce::roundToInt (font.getStringWidthFloat (text)) + idealHeight * 2;
}

//==============================================================================
void LookAndFeelOverlay::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                       int buttonX, int buttonY, int, int, juce::ComboBox& box)
{
    // Reuses the button background, never in its hover state, at the button's origin but with the
    // whole box's width and height.
    drawOverlayButtonBackground (g, (float) buttonX, (float) buttonY, (float) width, (float) height,
                                 false, isButtonDown, ! isDisabled (box));
}

juce::Font LookAndFeelOverlay::getComboBoxFont (juce::ComboBox& box)
{
    // The font height is 0.85 × the box height, capped at 15: a 16-pixel box gets 13.6 and a
    // 20-pixel box gets 15.
    return getCustomFont (juce::jmin (15.0f, (float) box.getHeight() * 0.85f));
}

juce::Label* LookAndFeelOverlay::createComboBoxTextBox (juce::ComboBox&)
{
    // A plain label with default settings; the combo box takes ownership of it.
    return new juce::Label();
}

void LookAndFeelOverlay::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (1, 1, box.getWidth() - scaledInt (2.5f), box.getHeight() - scaledInt (2.5f));
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
void LookAndFeelOverlay::drawOverlayLabel (juce::Graphics& g, juce::Label& label, float minimumHorizontalScale)
{
    // The background is filled first. When the label is not being edited, the text uses as many
    // lines as labelLines allows, and the frame colour is then set to black.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (! label.isBeingEdited())
    {
        const float alpha = isDisabled (label) ? 0.5f : 1.0f;
        const auto font = getLabelFont (label);
        const int hb = label.getBorderSize().getLeft(), vb = label.getBorderSize().getTop();

        g.setFont (font);
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        drawFitted (g, label.getText(), { hb, vb, label.getWidth() - 2 * hb, label.getHeight() - 2 * vb },
                    label.getJustificationType(), labelLines (label, font), minimumHorizontalScale);
        g.setColour (juce::Colours::black);
    }
    else if (! isDisabled (label))
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    // The one-pixel frame is drawn in every case.
    g.drawRect (label.getLocalBounds(), 1);
}

void LookAndFeelOverlay::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // A minimum horizontal scale of 1.0, so these labels never squeeze their text; LfTextEditor
    // passes the label's own value instead.
    drawOverlayLabel (g, label, 1.0f);
}

juce::Font LookAndFeelOverlay::getLabelFont (juce::Label&)
{
    return getCustomFont (14.0f * scale);
}

void LookAndFeelOverlay::drawLinearSlider (juce::Graphics& g, int, int, int width, int height,
                                           float, float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    // The slider looks like a focused text field; its text box shows the value.
    g.setColour (slider.findColour (juce::TextEditor::focusedOutlineColourId));
    // A 2-pixel frame, then a 4-pixel bevel given two extra pixels of height, so its lower rows
    // fall outside the slider.
    g.drawRect (0, 0, width, height, 2);

    const auto shadow = slider.findColour (juce::TextEditor::shadowColourId).withMultipliedAlpha (0.75f);
    LookAndFeel_V2::drawBevel (g, 0, 0, width, height + 2, 4, shadow, shadow);
}

juce::Label* LookAndFeelOverlay::createSliderTextBox (juce::Slider& slider)
{
    // A transparent outline and a fixed, unscaled 50 by 20 size, unlike LookAndFeelCustom's scaled
    // box.
    return makeSliderTextBox (slider, juce::Colours::transparentBlack, 50, 20);
}

//==============================================================================
juce::TextLayout LookAndFeelOverlay::layoutOverlayTooltip (const juce::String& text, juce::Colour colour) const
{
    // Lines are balanced in length within a width of scaledInt(300.5).
    juce::AttributedString s;
    s.append (text, getCustomFont (14.0f * scale), colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, (float) scaledInt (300.5f));
    return layout;
}

juce::Point<int> LookAndFeelOverlay::getTooltipSize (const juce::String& text) const
{
    // Uses the same font and width as drawTooltip's layout, so the colour given here does not
    // change the measured size. Both sizes are truncated to whole pixels.
    const auto layout = layoutOverlayTooltip (text, juce::Colours::black);
    return { (int) layout.getWidth(), (int) layout.getHeight() };
}

juce::Rectangle<int> LookAndFeelOverlay::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                           juce::Rectangle<int> parentArea)
{
    return placeTooltip (getTooltipSize (tipText), screenPos, parentArea);
}

void LookAndFeelOverlay::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // Fills the background, then draws a fresh layout in the text colour across the whole tooltip.
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));
    layoutOverlayTooltip (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, { (float) width, (float) height });
}

//==============================================================================
void LookAndFeelOverlay::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                     int titleSpaceX, int titleSpaceW, const juce::Image*, bool)
{
    const float s = scale;

    // A gradient from white at scaledInt(6.5) to grey at scaledInt(32.5), filled over twice the
    // bar height. A flat grey band from 33 × scale down then covers the lower part, the same
    // banding the alert panel uses.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white, 0.0f, (float) scaledInt (6.5f),
                                             juce::Colour (0xffd1d1d1), 0.0f, (float) scaledInt (32.5f), false));
    g.fillRect (0, 0, w, 2 * h);
    g.setColour (juce::Colour (0xffeeeeee));
    g.fillRect (nonNegativeF (0.5f, 33.0f * s + 0.5f, (float) w - 2.0f, 2.0f * (float) h));

    g.setFont (getCustomBoldFont (16.0f * s));

    // The title starts 10 × scale into the title space. It is drawn first in white one pixel lower
    // as a highlight, then in near-black on top.
    const int tx = (int) ((float) titleSpaceX + 10.0f * s);
    g.setColour (juce::Colours::white);
    g.drawText (window.getName(), tx, (int) (2.0f * s + 1.0f), titleSpaceW, h, juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xff111111));
    g.drawText (window.getName(), tx, (int) (2.0f * s), titleSpaceW, h, juce::Justification::centredLeft, true);
}

juce::Button* LookAndFeelOverlay::createDocumentWindowButton (int buttonType)
{
    // Only the close button is created. Requests for any other button get nullptr, so those
    // buttons do not appear.
    if (buttonType != juce::DocumentWindow::closeButton)
        return nullptr;

    const juce::Colour ink (0xff050505);
    // The same colour for normal, over and down, so the cross does not react to hover or press.
    auto* close = new juce::ShapeButton ("close", ink, ink, ink);

    juce::Path cross;
    cross.addLineSegment ({ 0.25f, 0.25f, 0.75f, 0.75f }, 0.1f);
    cross.addLineSegment ({ 0.75f, 0.25f, 0.25f, 0.75f }, 0.1f);
    // The cross is built in a unit square. setShape resizes the button to fit it, keeps its
    // proportions and adds no drop shadow.
    close->setShape (cross, true, true, false);
    return close;
}

void LookAndFeelOverlay::positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY,
                                                        int titleBarW, int titleBarH,
                                                        juce::Button*, juce::Button*,
                                                        juce::Button* closeButton, bool positionTitleBarButtonsOnLeft)
{
    // bw is the bar height minus an eighth. Right-aligned, the button leaves a gap of a quarter
    // bw. Example: a 30-pixel bar gives bw 27, x = titleBarX + titleBarW - 33, and a close button
    // 11 tall at titleBarY + 10, moved scaledInt(3.5) left.
    const int bw = titleBarH - titleBarH / 8;
    const int x = positionTitleBarButtonsOnLeft ? titleBarX + 6 : titleBarX + titleBarW - bw - bw / 4;

    if (closeButton != nullptr)
    {
        const int bh = (int) ((float) titleBarH / 2.6f);
        closeButton->setBounds (x - scaledInt (3.5f), titleBarY + bh - 1, bw, bh);
    }
}

std::unique_ptr<juce::DropShadower> LookAndFeelOverlay::createDropShadowerForComponent (juce::Component&)
{
    // A black shadow of radius scaledInt(1.5) with no offset.
    return std::make_unique<juce::DropShadower> (juce::DropShadow (juce::Colours::black, scaledInt (1.5f), {}));
}

//==============================================================================
LfTextEditor::LfTextEditor()
{
    // Installs LfTextEditor's own colour table in place of the overlay one.
    applyColourTable (textEditorColourTable);
}

void LfTextEditor::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    // A lighter grey background than LookAndFeelOverlay's editors use.
    g.setColour (juce::Colour (0xffeeeeee));
    g.fillRect (0, 0, width, height);
}

// Empty, so these editors have no outline.
void LfTextEditor::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
}

void LfTextEditor::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Same as the overlay label, but it keeps the label's own minimum horizontal scale, so long
    // text may be squeezed.
    drawOverlayLabel (g, label, label.getMinimumHorizontalScale());
}

juce::Font LfTextEditor::getLabelFont (juce::Label&)
{
    // 15 × scale, a point larger than the overlay labels.
    return getCustomFont (15.0f * scale);
}

//==============================================================================
LfBubbleTextEditor::LfBubbleTextEditor()
{
    // Installs the bubble editor's colour table.
    applyColourTable (bubbleTextEditorColourTable);
}

void LfBubbleTextEditor::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    // A white background and, below, no outline.
    g.setColour (juce::Colours::white);
    g.fillRect (0, 0, width, height);
}

void LfBubbleTextEditor::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
}

void LfBubbleTextEditor::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // No background fill. The text is always black at 15 × scale, ignoring the label's colours and
    // disabled state. The frame is chosen as in drawOverlayLabel.
    if (! label.isBeingEdited())
    {
        const auto font = getCustomFont (15.0f * scale);
        const int hb = label.getBorderSize().getLeft(), vb = label.getBorderSize().getTop();

        g.setFont (font);
        g.setColour (juce::Colours::black);
        drawFitted (g, label.getText(), { hb, vb, label.getWidth() - 2 * hb, label.getHeight() - 2 * vb },
                    label.getJustificationType(), labelLines (label, font), label.getMinimumHorizontalScale());
    }
    else if (! isDisabled (label))
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds(), 1);
}

juce::Font LfBubbleTextEditor::getLabelFont (juce::Label&)
{
    return getCustomFont (15.0f * scale);
}

//==============================================================================
LookAndFeelOverlayCheckbox::LookAndFeelOverlayCheckbox()
{
    // Installs the checkbox colour table.
    applyColourTable (overlayCheckboxColourTable);
}

void LookAndFeelOverlayCheckbox::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y,
                                              float w, float h, bool ticked, bool, bool isMouseOver, bool isButtonDown)
{
    // The box is a button background moved down 3 pixels, with its enabled flag taken from the
    // component.
    drawOverlayButtonBackground (g, x, y + 3.0f, w, h, isMouseOver, isButtonDown, ! isDisabled (component));

    if (ticked)
    {
        // The tick glyph is drawn at 13 × scale in an area grown by 10 × scale on each side, so it
        // can extend past the box. A translucent copy one pixel right and down sits under the
        // black one.
        const float d = 10.0f * scale, glyph = 13.0f * scale;
        g.setColour (juce::Colour (0x22000000));
        drawIconGlyph (g, 0xf00c, { x - d + 2.0f, y + 3.0f - d - 1.0f, w + 2.0f * d, h + 2.0f * d }, glyph);
        g.setColour (juce::Colours::black);
        drawIconGlyph (g, 0xf00c, { x - d + 1.0f, y + 3.0f - d - 2.0f, w + 2.0f * d, h + 2.0f * d }, glyph);
    }
}

//==============================================================================
void LookAndFeelOverlaySymbol::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isButtonDown)
{
    // Symbol font at 11 × scale. The white copy sits at yIndent + d with the coloured text one
    // pixel above it, one pixel lower than in LookAndFeelOverlay::drawButtonText.
    g.setFont (getSymbolFont (11.0f * scale));

    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int d = isButtonDown ? 1 : 0;
    const int w = button.getWidth() - 2, h = button.getHeight() - 2 * yIndent;
    const auto& text = button.getButtonText();

    g.setColour (juce::Colours::white);
    drawFitted (g, text, { 1, yIndent + d, w, h }, juce::Justification::centred, 2, 0.7f);
    g.setColour (byToggle (button).withMultipliedAlpha (isDisabled (button) ? 0.5f : 1.0f));
    drawFitted (g, text, { 1, yIndent - 1 + d, w, h }, juce::Justification::centred, 2, 0.7f);
}

void LookAndFeelOverlaySymbol::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto& text = button.getButtonText();
    // Arrow glyphs are drawn one point smaller. There is no white copy, and pressing does not move
    // the text.
    g.setFont (getSymbolFont ((isArrowGlyph (text) ? 10.0f : 11.0f) * scale));

    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    g.setColour (byToggle (button).withMultipliedAlpha (isDisabled (button) ? 0.5f : 1.0f));
    drawFitted (g, text, { 1, yIndent, button.getWidth() - 2, button.getHeight() - 2 * yIndent },
                juce::Justification::centred, 2, 0.7f);
}
