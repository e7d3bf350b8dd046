/*
 * Paints two small settings-page glyphs and loads the mouse picture one of them uses. MenuMarker
 * fills its bounds with a disc and draws an icon glyph over it. MouseToggleButton draws two labels
 * whose order follows the toggle state, then fills the stored outline scaled into its middle.
 * loadMouseOutline decodes that outline from the compiled-in path data.
 */
#include "lookandfeel/SettingsGlyphs.h"

#include "lookandfeel/Fonts.h"

#include "VellResources.h"

void MenuMarker::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();

    g.setColour (juce::Colour (0xff0084f2));
    g.fillEllipse (area);
    g.setColour (juce::Colours::white);
    // The glyph's size is the component's height, so the mark scales with the disc.
    drawIconGlyph (g, 0xf12a, area, area.getHeight());
}

void MouseToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const int w = getWidth(), h = getHeight();
    const bool on = getToggleState();
    const juce::String leftText (on ? "Continuous" : "Stepped");
    const juce::String rightText (on ? "Stepped" : "Continuous");
    // The left label ends at 30% of the width and the right one starts at 70%; at w = 200 they
    // meet x = 60 and x = 140, while the mouse box below spans 20% to 80%.
    const int leftEnd = (int) (0.3 * w), rightStart = (int) (0.7 * w);

    g.setFont (getCustomFont ((float) (h / 4)));

    g.setColour (juce::Colours::white);
    // A white pass one pixel higher, then the black pass below it, gives the text a light edge.
    g.drawSingleLineText (leftText, leftEnd, h / 3 - 1, juce::Justification::right);
    g.drawSingleLineText (rightText, rightStart, h / 3 - 1, juce::Justification::left);

    g.setColour (juce::Colours::black);
    g.drawSingleLineText (leftText, leftEnd, h / 3, juce::Justification::right);
    g.drawSingleLineText (rightText, rightStart, h / 3, juce::Justification::left);

    // Nothing more to paint when the clip is empty or no outline has been set.
    if (g.getClipBounds().isEmpty() || mouseOutline.isEmpty())
        return;

    const juce::Rectangle<float> box ((float) (int) (0.2 * w), 0.0f, (float) (int) (0.6 * w), (float) h);
    g.setColour (juce::Colour (0xff202020));
    // The outline is scaled to fit the box with its proportions kept, and centred.
    g.fillPath (mouseOutline, mouseOutline.getTransformToScaleToFit (box, true, juce::Justification::centred));
}

juce::Path loadMouseOutline()
{
    juce::Path outline;
    outline.loadPathFromData (VellResources::mouseOutline_bin, (size_t) VellResources::mouseOutline_binSize);
    return outline;
}
