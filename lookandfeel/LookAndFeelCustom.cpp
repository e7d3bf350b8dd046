/*
 * Draws the editor's own skinned controls from scaled images and embedded fonts: three-slice
 * button and toggle skins, film-strip knobs, value boxes behind labels, combo boxes and menus.
 * LookAndFeelCustom installs its colour table on construction and holds the shared helpers. Each
 * subclass replaces one draw method, mostly by passing a different ToggleSkin to
 * drawSkinnedToggle, a different strip stem to drawKnob, or a different bar and text area to
 * drawValueBoxLabel. A disabled control's skin is dimmed through the context opacity, and the text
 * drawn after it is dimmed through its own colour's alpha.
 */
#include "lookandfeel/LookAndFeelCustom.h"

#include "lookandfeel/ColourTables.h"
#include "lookandfeel/Fonts.h"

namespace
{
// JUCE loses an opacity set on the context as soon as the next colour is
// set, so everything a disabled control draws after its skin carries the
// dimming in its own colour.
constexpr float disabledOpacity = 0.3f;

// True if the label opens its editor on either a single or a double click. The drawLabel overrides
// use this to choose between the value box and plain shadowed text.
bool isEditable (const juce::Label& label)
{
    return label.isEditableOnSingleClick() || label.isEditableOnDoubleClick();
}

// Draws one slice of the image stretched into the destination, without keeping proportions. Any
// non-positive size skips the call, so a combo box narrower than its two 10-pixel caps loses its
// middle slice instead of passing a negative width.
void drawStretched (juce::Graphics& g, const juce::Image& image,
                    int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh)
{
    if (dw > 0 && dh > 0 && sw > 0 && sh > 0)
        g.drawImage (image, dx, dy, dw, dh, sx, sy, sw, sh, false);
}

// The text colour's alpha by state: full when lit and enabled, 0x66 when lit
// but disabled or unlit but enabled, 0x33 when neither.
juce::Colour stateTextColour (juce::Colour colour, bool lit, bool enabled)
{
    if (lit && enabled)
        return colour;

    // Worked case: a pressed but disabled button gets alpha 0x66 here, and drawButtonText then
    // multiplies that by 0.3, leaving about 0x1e.
    return colour.withAlpha ((juce::uint8) (lit || enabled ? 0x66 : 0x33));
}
} // namespace

// Installs this skin's colour table, so the findColour lookups in the draw methods below resolve
// to it. Subclasses without their own constructor keep the same colours.
LookAndFeelCustom::LookAndFeelCustom()
{
    applyColourTable (customColourTable);
}

// Returning no shadower leaves every component using this look-and-feel without a drop shadow.
std::unique_ptr<juce::DropShadower> LookAndFeelCustom::createDropShadowerForComponent (juce::Component&)
{
    return nullptr;
}

int LookAndFeelCustom::getMenuWindowFlags()
{
    return 0; // menus of this skin have no shadow either
}

//==============================================================================
void LookAndFeelCustom::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool, bool isButtonDown)
{
    // The opacity covers only the skin image drawn next; the text colour is dimmed separately in
    // drawButtonText.
    if (isDisabled (button))
        g.setOpacity (disabledOpacity);

    // The skin is the pressed or released image, sliced with skinCaps-sized caps at both ends and
    // stretched to the button's bounds.
    const int caps = skinCaps();
    drawThreeSliceImage (g, getScaledImage (isButtonDown ? "buttonOn" : "buttonOff", scale),
                         button.getLocalBounds(), { caps, 0, caps, 0 }, false);
}

void LookAndFeelCustom::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isButtonDown)
{
    const bool enabled = ! isDisabled (button);

    g.setFont (getCustomBoldFont (13.0f * scale));
    // The down state counts as lit. Disabled text gets the state alpha and then the 0.3 dim on top
    // of it.
    g.setColour (stateTextColour (button.findColour (juce::ToggleButton::textColourId), isButtonDown, enabled)
                     .withMultipliedAlpha (enabled ? 1.0f : disabledOpacity));
    // The text area stops scaledInt(2.5) short of the bottom, so the text sits a little above the
    // skin's vertical centre.
    drawFitted (g, button.getButtonText(), { 0, 0, button.getWidth(), button.getHeight() - scaledInt (2.5f) },
                juce::Justification::centred, 2, 0.7f);
}

void LookAndFeelCustom::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // Default toggle: the regular on/off skins, bold text at 13 × scale, no top inset, and a
    // height reduction of scaledInt(1.5).
    drawSkinnedToggle (g, button, { "toggleOn", "toggleOff", false, false,
                                    getCustomBoldFont (13.0f * scale), 0, scaledInt (1.5f) });
}

void LookAndFeelCustom::drawSkinnedToggle (juce::Graphics& g, juce::ToggleButton& button, const ToggleSkin& skin)
{
    const bool enabled = ! isDisabled (button);
    const bool on = button.getToggleState();
    const float dim = enabled ? 1.0f : disabledOpacity;

    if (! enabled)
        g.setOpacity (disabledOpacity);

    // With onOnlyWhenEnabled set, a disabled toggle shows its off skin even when it is on.
    // Otherwise the skin follows the toggle state alone.
    const bool showOn = on && (enabled || ! skin.onOnlyWhenEnabled);
    const int caps = skinCaps();
    drawThreeSliceImage (g, getScaledImage (showOn ? skin.onStem : skin.offStem, scale),
                         button.getLocalBounds(), { caps, 0, caps, 0 }, skin.singleCentreColumn);

    g.setFont (skin.font);

    // The text box starts scaledInt(5.5) from the left and is scaledInt(10.5) narrower than the
    // button. Its top is at topInset and its height loses heightReduction.
    const int x = scaledInt (5.5f), w = button.getWidth() - scaledInt (10.5f);
    const int h = button.getHeight() - skin.heightReduction;
    const auto& text = button.getButtonText();

    // The shadow copy sits one pixel right of and below the text. It is darker (0x66) only for a
    // toggle that is both on and enabled, and both copies share the disabled dim.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) (on && enabled ? 0x66 : 0x33)).withMultipliedAlpha (dim));
    drawFitted (g, text, { x + 1, skin.topInset + 1, w, h }, juce::Justification::centred, 3, 0.7f);

    // The text colour follows the toggle state only; mouse-over and press are ignored.
    g.setColour (stateTextColour (button.findColour (juce::ToggleButton::textColourId), on, enabled).withMultipliedAlpha (dim));
    drawFitted (g, text, { x, skin.topInset, w, h }, juce::Justification::centred, 3, 0.7f);
}

// Draws nothing, so any tick box requested through this look-and-feel stays blank.
void LookAndFeelCustom::drawTickBox (juce::Graphics&, juce::Component&, float, float, float, float, bool, bool, bool, bool)
{
}

void LookAndFeelCustom::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Disabled editors get no outline at all, not a dimmed one.
    if (isDisabled (editor))
        return;

    g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
    g.drawRect (0, 0, width, height, 1);
}

//==============================================================================
void LookAndFeelCustom::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The menu is filled with the table's background and framed by a one-pixel translucent dark
    // border. A faint light line is then drawn over that border along the top and left edges.
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));

    g.setColour (juce::Colour (0x33000000));
    g.drawRect (0, 0, width, height, 1);

    g.setColour (juce::Colour (0x19ffffff));
    g.drawLine (0.0f, 0.0f, (float) width, 0.0f, 1.0f);
    g.drawLine (0.0f, 1.0f, 0.0f, (float) height - 1.0f, 1.0f);
}

juce::Font LookAndFeelCustom::getPopupMenuFont()
{
    return getCustomFont (14.0f * scale);
}

// The bar uses the popup menu's background colour, so it matches the menus that open from it.
void LookAndFeelCustom::drawMenuBarBackground (juce::Graphics& g, int, int, bool, juce::MenuBarComponent& bar)
{
    g.fillAll (bar.findColour (juce::PopupMenu::backgroundColourId));
}

//==============================================================================
void LookAndFeelCustom::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox&)
{
    // Always the 100 % value box, stretched to the box's height; its middle
    // is the column just inside the left cap.
    const auto image = getScaledImage ("valueBox", 1.0f);

    if (! image.isValid())
        return;

    // The caps are a fixed 10 pixels, unscaled, to match the 100 % image. The one-pixel column at
    // x = 10 is stretched across the middle, width - 20 wide. For a 120 by 24 box, the slices land
    // at x 0, 10 and 110, each stretched from the image's height to 24.
    const int Wi = image.getWidth(), Hi = image.getHeight();
    drawStretched (g, image, 0, 0, 10, height, 0, 0, 10, Hi);
    drawStretched (g, image, 10, 0, width - 20, height, 10, 0, 1, Hi);
    drawStretched (g, image, width - 10, 0, 10, height, Wi - 10, 0, 10, Hi);
}

// Unscaled 14-point font, while positionComboBoxText gives the text label a scaled 13-point font.
juce::Font LookAndFeelCustom::getComboBoxFont (juce::ComboBox&)
{
    return getCustomFont (14.0f);
}

void LookAndFeelCustom::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label is inset one pixel on every side, so the skin's edge stays visible around it.
    label.setBounds (1, 1, box.getWidth() - 2, box.getHeight() - 2);
    label.setFont (getCustomFont (13.0f * scale));
}

//==============================================================================
juce::Colour LookAndFeelCustom::labelTextColour (const juce::Label& label)
{
    // A disabled label drops to half alpha. Every label path in this family draws its main text in
    // this colour.
    return label.findColour (juce::Label::textColourId).withMultipliedAlpha (isDisabled (label) ? 0.5f : 1.0f);
}

void LookAndFeelCustom::drawLabelText (juce::Graphics& g, const juce::Label& label, juce::Rectangle<int> area,
                                       juce::Justification justification)
{
    // Draws one line with a minimum horizontal scale of 1.0, so no horizontal squeezing is
    // allowed.
    drawFitted (g, label.getText(), area, justification, 1, 1.0f);
}

void LookAndFeelCustom::drawValueBox (juce::Graphics& g, int width)
{
    // The cap width follows the scale, unlike the fixed 10-pixel caps of drawComboBox. The box
    // height comes from bySet, not from the label's own height.
    const int caps = scaledInt (10.5f);
    drawThreeSliceImage (g, getScaledImage ("valueBox", scale), { 0, 0, width, bySet (21, 26, 31) },
                         { caps, 0, caps, 0 }, true);
}

void LookAndFeelCustom::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The text is drawn also while the label's editor is open: the editor's
    // opaque background covers it.
    if (isEditable (label))
        drawValueBoxLabel (g, label, std::nullopt, label.getLocalBounds());
    else
        drawShadowedLabel (g, label, 14.0f * scale);
}

// The font reported for the label itself; drawValueBoxLabel and drawShadowedLabel set their own
// fonts when drawing.
juce::Font LookAndFeelCustom::getLabelFont (juce::Label&)
{
    return getCustomFont (14.0f * scale);
}

//==============================================================================
void LookAndFeelCustom::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float minSliderPos, float maxSliderPos,
                                          juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Bar sliders show only their value box.
    if (style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical)
        return;

    // The background is drawn first so the thumb is painted over the track.
    drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

// Takes a square of side 2r, where r is half the smaller dimension, and shifts it one pixel left.
// It then moves the frame right by half the area's spare width. Example: x = y = 0, a 60 by 40
// area and a 40-pixel strip give r = 20, x0 = 9 and y0 = 0, so the frame starts at (19, 0) instead
// of the centred 10. A 40 by 40 area gives (-1, 0).
juce::Point<int> LookAndFeelCustom::knobFrameOrigin (int x, int y, int width, int height, int stripWidth)
{
    const float r = juce::jmin ((float) width * 0.5f, (float) height * 0.5f);
    const int x0 = (int) ((float) x + (float) width * 0.5f - r - 1.0f);
    const int y0 = (int) ((float) y + (float) height * 0.5f - r);
    return { x0 + (width - stripWidth) / 2, y0 };
}

void LookAndFeelCustom::drawKnob (juce::Graphics& g, int x, int y, int width, int height,
                                  juce::Slider& slider, const char* stem)
{
    // The strip is fetched for the current scale and its frame count read from it. A strip with
    // fewer than one frame draws nothing.
    const auto strip = getScaledImage (stem, scale);
    const int frames = filmStripFrameCount (strip);

    if (frames < 1)
        return; // a strip that did not decode leaves the knob's square empty

    // filmStripFrame picks the frame from the slider's value within its minimum..maximum range.
    const int frame = filmStripFrame (slider.getValue(), slider.getMinimum(), slider.getMaximum(), frames);
    const auto origin = knobFrameOrigin (x, y, width, height, strip.getWidth());
    drawFilmStripFrame (g, strip, frame, origin.x, origin.y);
}

void LookAndFeelCustom::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float, float, float, juce::Slider& slider)
{
    // Uses the medium strip. LookAndFeelSmallSlider and LookAndFeelBigSlider take the small and
    // large strips through the same path.
    drawKnob (g, x, y, width, height, slider, "knobMedium");
}

void LookAndFeelSmallSlider::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                               float, float, float, juce::Slider& slider)
{
    drawKnob (g, x, y, width, height, slider, "knobSmall");
}

void LookAndFeelBigSlider::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                             float, float, float, juce::Slider& slider)
{
    drawKnob (g, x, y, width, height, slider, "knobLarge");
}

// A fixed 8-pixel thumb radius, not scaled, whatever the slider's size.
int LookAndFeelCustom::getSliderThumbRadius (juce::Slider&)
{
    return 8;
}

juce::Label* LookAndFeelCustom::createSliderTextBox (juce::Slider& slider)
{
    // The text box's outline takes the slider's own outline colour, and the box is sized
    // scaledInt(50.5) by scaledInt(20.5).
    return makeSliderTextBox (slider, slider.findColour (juce::Slider::textBoxOutlineColourId), scaledInt (50.5f), scaledInt (20.5f));
}

// Empty, so tab buttons under this skin show no text.
void LookAndFeelCustom::drawTabButtonText (juce::TabBarButton&, juce::Graphics&, bool, bool)
{
}

//==============================================================================
void LookAndFeelMedButton::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // The medium skins, with a larger height reduction (scaledInt(4.5)) than the default toggle.
    drawSkinnedToggle (g, button, { "medButtonOn", "medButtonOff", false, false,
                                    getCustomBoldFont (13.0f * scale), 0, scaledInt (4.5f) });
}

void LookAndFeelBigButton::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    drawSkinnedToggle (g, button, { "bigButtonOn", "bigButtonOff", false, false,
                                    getCustomBoldFont (13.0f * scale), 0, scaledInt (4.5f) });
}

void LookAndFeelMedButtonBigTypo::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // Only the on skin differs from LookAndFeelMedButton; the off skin is shared, and the font
    // grows to 19 × scale.
    drawSkinnedToggle (g, button, { "medButtonTypoOn", "medButtonOff", false, false,
                                    getCustomBoldFont (19.0f * scale), 0, scaledInt (4.5f) });
}

void LookAndFeelRegularButton::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // The regular skins, with the text moved down by a scaledInt(2.0) top inset.
    drawSkinnedToggle (g, button, { "buttonOn", "buttonOff", false, false,
                                    getCustomBoldFont (13.0f * scale), scaledInt (2.0f), scaledInt (5.5f) });
}

void LookAndFeelYellowButton::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    drawSkinnedToggle (g, button, { "buttonYellowOn", "buttonOff", false, false,
                                    getCustomBoldFont (13.0f * scale), scaledInt (2.0f), scaledInt (5.5f) });
}

void LookAndFeelTextLinkSymbolButton::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // Both flags are set: a disabled toggle always shows the off skin, and the skin is drawn with
    // singleCentreColumn.
    drawSkinnedToggle (g, button, { "squareButtonOn", "squareButtonOff", true, true,
                                    getCustomBoldFont (13.0f * scale), scaledInt (2.0f), scaledInt (5.5f) });
}

void LookAndFeelSmallButtonSymbol::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // Uses the symbol font at 11 × scale instead of the bold face.
    drawSkinnedToggle (g, button, { "squareButtonOn", "squareButtonOff", false, false,
                                    getSymbolFont (11.0f * scale), 0, scaledInt (4.5f) });
}

void LookAndFeelDirectionButton::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const bool enabled = ! isDisabled (button);
    const bool on = button.getToggleState();
    const int caps = skinCaps();

    if (! enabled)
        g.setOpacity (disabledOpacity);

    // The skin image follows the enabled state, not the toggle state; the toggle state only
    // decides which segment is lit.
    drawThreeSliceImage (g, getScaledImage (enabled ? "squareButtonOn" : "squareButtonOff", scale),
                         button.getLocalBounds(), { caps, 0, caps, 0 }, false);

    const auto black = juce::Colours::black, white = juce::Colours::white;
    // none is fully transparent, so the unlit segment's shadow pass still runs but leaves no mark.
    const auto none = black.withMultipliedAlpha (0.0f);
    const auto dimShadow = black.withMultipliedAlpha (0.3f), dimWhite = white.withMultipliedAlpha (0.3f);

    // Shadow and fill of the upper segment, then of the lower one.
    const juce::Colour upperShadow = enabled && ! on ? dimShadow : none;
    const juce::Colour upperFill = enabled && ! on ? white : dimWhite;
    const juce::Colour lowerShadow = enabled && on ? dimShadow : none;
    const juce::Colour lowerFill = enabled && on ? white : dimWhite;

    // c is half the height and is used for both axes, so the segments are centred only in a square
    // button. The angles are radians, clockwise from 12 o'clock: the upper wedge spans about -85°
    // to 85°, and the lower about 95° to 265°. A zero inner radius makes each wedge solid.
    const float s = scale, c = (float) button.getHeight() * 0.5f;
    juce::Path upper, lower;
    upper.addPieSegment (c - 5.0f * s, c - 5.0f * s, 10.0f * s, 6.5f * s, -1.48353f, 1.48353f, 0.0f);
    lower.addPieSegment (c - 5.0f * s, c - 3.5f * s, 10.0f * s, 6.5f * s, 1.65806f, 4.62512f, 0.0f);

    // Each shadow is the same path moved one pixel right and down, filled before its segment.
    const auto shadowOffset = juce::AffineTransform::translation (1.0f, 1.0f);
    g.setColour (upperShadow);
    g.fillPath (upper, shadowOffset);
    g.setColour (upperFill);
    g.fillPath (upper);
    g.setColour (lowerShadow);
    g.fillPath (lower, shadowOffset);
    g.setColour (lowerFill);
    g.fillPath (lower);
}

//==============================================================================
void LookAndFeelCustom::drawValueBoxLabel (juce::Graphics& g, juce::Label& label,
                                           std::optional<juce::Rectangle<float>> greyBar, juce::Rectangle<int> textArea)
{
    // The box height comes from drawValueBox, not from the label.
    drawValueBox (g, label.getWidth());

    if (greyBar.has_value())
    {
        const float a = isDisabled (label) ? 0.5f : 1.0f;
        // The grey bar's alpha is 255 when enabled and 128 when disabled (255 × 0.5, rounded).
        g.setColour (juce::Colour (0xff666666).withAlpha ((juce::uint8) juce::roundToInt (255.0f * a)));
        g.fillRoundedRectangle (*greyBar, 1.0f);
    }

    g.setFont (getCustomFont (14.0f * scale));
    g.setColour (labelTextColour (label));
    // The text uses the label's justification inside textArea.
    drawLabelText (g, label, textArea, label.getJustificationType());
}

void LookAndFeelCustom::drawShadowedLabel (juce::Graphics& g, juce::Label& label, float fontHeight)
{
    // The shadow goes at y 2 and the text at y 1. Both use the left border as a horizontal inset,
    // and the height still loses the top and bottom borders. The shadow's alpha is 0.5, or 0.25
    // when disabled.
    const float a = isDisabled (label) ? 0.5f : 1.0f;
    const int hb = label.getBorderSize().getLeft(), vb = label.getBorderSize().getTop();
    const int w = label.getWidth() - 2 * hb, h = label.getHeight() - 2 * vb;
    const auto justification = label.getJustificationType();

    g.setFont (getCustomFont (fontHeight));
    g.setColour (juce::Colours::black.withMultipliedAlpha (0.5f * a));
    drawLabelText (g, label, { hb, 2, w, h }, justification);
    g.setColour (labelTextColour (label));
    drawLabelText (g, label, { hb, 1, w, h }, justification);
}

juce::Rectangle<int> LookAndFeelCustom::greyTextArea (const juce::Label& label, int leftInset, int rightInset) const
{
    const int hb = label.getBorderSize().getLeft(), vb = label.getBorderSize().getTop();
    const int border = scaledInt (2.5f);
    // border multiplies the label's borders. With hb 2, vb 1 and border 2, the width is the label
    // width minus rightInset minus 4, and the height is the label height minus 2. The top is fixed
    // at 1.
    return { hb + leftInset, 1, label.getWidth() - rightInset - hb * border, label.getHeight() - vb * border };
}

juce::Rectangle<float> LookAndFeelCustom::greySliderBar (const juce::Label& label) const
{
    // These sizes stay fractional. At scale 1.5, the bar starts at (7.5, 7.5), is 4.5 wide, and is
    // 16.5 shorter than the label.
    return { 5.0f * scale, 5.0f * scale, 3.0f * scale, (float) label.getHeight() - 11.0f * scale };
}

void LookAndFeelGrey::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Same layout as greySliderBar, but each value is rounded through scaledInt.
    const juce::Rectangle<int> bar (scaledInt (5.5f), scaledInt (5.5f), scaledInt (3.5f), label.getHeight() - scaledInt (11.5f));
    drawValueBoxLabel (g, label, bar.toFloat(), greyTextArea (label, scaledInt (4.5f), scaledInt (3.5f)));
}

void LookAndFeelGreySmallSlider::drawLabel (juce::Graphics& g, juce::Label& label)
{
    drawValueBoxLabel (g, label, greySliderBar (label), greyTextArea (label, scaledInt (4.5f), scaledInt (3.5f)));
}

void LookAndFeelGreyBigSlider::drawLabel (juce::Graphics& g, juce::Label& label)
{
    drawValueBoxLabel (g, label, greySliderBar (label), greyTextArea (label, scaledInt (4.5f), scaledInt (3.5f)));
}

void LookAndFeelGreyTextSlider::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Editable labels get the grey value box with a wider left inset; read-only ones get shadowed
    // text at 13 × scale.
    if (isEditable (label))
        drawValueBoxLabel (g, label, greySliderBar (label), greyTextArea (label, scaledInt (5.5f), scaledInt (2.5f)));
    else
        drawShadowedLabel (g, label, 13.0f * scale);
}

void LookAndFeelTextSlider::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const int hb = label.getBorderSize().getLeft(), vb = label.getBorderSize().getTop();
    // No grey bar; the text spans the label minus its borders, from y 1.
    drawValueBoxLabel (g, label, std::nullopt, { hb, 1, label.getWidth() - 2 * hb, label.getHeight() - 2 * vb });
}

//==============================================================================
void LookAndFeelNakedButton::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool)
{
}

void LookAndFeelNakedButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Never dimmed, right-aligned at the top.
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));

    // Every state uses the on-colour, and the text keeps a one-pixel margin on each side.
    g.setFont (getCustomFont (14.0f * scale));
    g.setColour (button.findColour (juce::TextButton::textColourOnId));
    drawFitted (g, button.getButtonText(), { 1, yIndent, button.getWidth() - 2, button.getHeight() - 2 * yIndent },
                juce::Justification (juce::Justification::right), 2, 0.7f);
}

void LookAndFeelNakedButton::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // The colour follows the toggle state and dims to 0.3 when disabled. No skin or shadow is
    // drawn, and over-long text gets ellipses.
    const auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                    : juce::TextButton::textColourOffId);

    g.setFont (getCustomBoldFont (14.0f * scale));
    g.setColour (colour.withMultipliedAlpha (isDisabled (button) ? disabledOpacity : 1.0f));
    g.drawText (button.getButtonText(), button.getLocalBounds().toFloat(), juce::Justification::centred, true);
}

void LookAndFeelNakedButton::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const float a = isDisabled (label) ? 0.5f : 1.0f;
    const auto justification = label.getJustificationType();

    g.setFont (getCustomBoldFont (13.0f * scale));
    // The black copy sits exactly under the text, not offset, so it shows only where the text
    // colour is translucent, such as a disabled label at half alpha.
    g.setColour (juce::Colours::black.withMultipliedAlpha (a));
    drawLabelText (g, label, label.getLocalBounds(), justification);
    g.setColour (labelTextColour (label));
    drawLabelText (g, label, label.getLocalBounds(), justification);
}

void LookAndFeelNakedButtonBig::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const float a = isDisabled (label) ? 0.5f : 1.0f;
    const int hb = label.getBorderSize().getLeft(), vb = label.getBorderSize().getTop();
    const int w = label.getWidth() - 2 * hb, h = label.getHeight() - 2 * vb;

    // Bold 16 × scale text, always centred at the top whatever the label's justification, with the
    // black copy one pixel right and down.
    g.setFont (getCustomBoldFont (16.0f * scale));
    g.setColour (juce::Colours::black.withMultipliedAlpha (a));
    drawLabelText (g, label, { hb + 1, 2, w, h }, juce::Justification::centredTop);
    g.setColour (labelTextColour (label));
    drawLabelText (g, label, { hb, 1, w, h }, juce::Justification::centredTop);
}
