/*
 * Skins overlay buttons and heading labels with text only, and no button face. Each text is drawn
 * twice: first a white copy one pixel lower, then the real colour on top, which leaves a white
 * edge under the glyphs. Font sizes are multiplied by the skin's scale. LookAndFeelBigLabel shares
 * drawOverlayHeadingLabel with LookAndFeelOverlayButton and differs only in its larger font.
 */
#include "lookandfeel/LookAndFeelOverlayButton.h"

#include "lookandfeel/ColourTables.h"
#include "lookandfeel/Fonts.h"

LookAndFeelOverlayButton::LookAndFeelOverlayButton()
{
    applyColourTable (overlayButtonColourTable);
}

// Left empty, so buttons using this skin show only their text over whatever lies behind them.
void LookAndFeelOverlayButton::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool)
{
}

juce::Font LookAndFeelOverlayButton::getTextButtonFont (juce::TextButton&, int)
{
    return getCustomBoldFont (14.0f * scale);
}

void LookAndFeelOverlayButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getCustomBoldFont (14.0f * scale));

    // The indent is 30% of the height, capped at 4 pixels. For a 10-pixel button it is 3, leaving
    // a 4-pixel text band; for a 30-pixel button it is 4, leaving 22.
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int w = button.getWidth() - 2, h = button.getHeight() - 2 * yIndent;
    const auto& text = button.getButtonText();

    g.setColour (juce::Colours::white);
    // The white copy must be drawn first, so the dark text on top covers all of it except the
    // lower edge.
    drawFitted (g, text, { 1, yIndent + 1, w, h }, juce::Justification::centred, 2, 0.7f);
    g.setColour (juce::Colour (0xff111111));
    drawFitted (g, text, { 1, yIndent, w, h }, juce::Justification::centred, 2, 0.7f);
}

void LookAndFeelOverlayButton::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isMouseOver, bool)
{
    g.setFont (getCustomBoldFont (16.0f * scale));

    const int w = button.getWidth(), h = button.getHeight();
    const auto& text = button.getButtonText();

    g.setColour (juce::Colours::white);
    drawFitted (g, text, { 0, 1, w, h }, juce::Justification::centredLeft, 10, 0.7f);
    // The text is black while hovered or toggled on, and grey otherwise.
    g.setColour (isMouseOver || button.getToggleState() ? juce::Colours::black : juce::Colour (0xff999999));
    drawFitted (g, text, { 0, 0, w, h }, juce::Justification::centredLeft, 10, 0.7f);
}

void LookAndFeelOverlayButton::drawLabel (juce::Graphics& g, juce::Label& label)
{
    drawOverlayHeadingLabel (g, label, 16.0f * scale);
}

void LookAndFeelBigLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    drawOverlayHeadingLabel (g, label, 24.0f * scale);
}

void drawOverlayHeadingLabel (juce::Graphics& g, juce::Label& label, float fontHeight)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While editing, the label's editor shows the text, so only the background is filled.
    if (label.isBeingEdited())
        return;

    // The area keeps the label's full size, moved by the borders.
    const int hb = label.getBorderSize().getLeft(), vb = label.getBorderSize().getTop();
    const int w = label.getWidth(), h = label.getHeight();
    const auto justification = label.getJustificationType();

    g.setFont (getCustomBoldFont (fontHeight));
    g.setColour (juce::Colours::white);
    drawFitted (g, label.getText(), { hb, vb + 1, w, h }, justification, 1, 1.0f);
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.5f));
    drawFitted (g, label.getText(), { hb, vb, w, h }, justification, 1, 1.0f);
}
