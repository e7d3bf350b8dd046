#include "lookandfeel/SettingsGlyphs.h"

#include "lookandfeel/Fonts.h"

void MenuMarker::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();

    g.setColour (juce::Colour (0xff0084f2));
    g.fillEllipse (area);
    g.setColour (juce::Colours::white);
    drawIconGlyph (g, 0xf12a, area, area.getHeight());
}

void MouseToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const int w = getWidth(), h = getHeight();
    const bool on = getToggleState();
    const juce::String leftText (on ? "Continuous" : "Stepped");
    const juce::String rightText (on ? "Stepped" : "Continuous");
    const int leftEnd = (int) (0.3 * w), rightStart = (int) (0.7 * w);

    g.setFont (getCustomFont ((float) (h / 4)));

    g.setColour (juce::Colours::white);
    g.drawSingleLineText (leftText, leftEnd, h / 3 - 1, juce::Justification::right);
    g.drawSingleLineText (rightText, rightStart, h / 3 - 1, juce::Justification::left);

    g.setColour (juce::Colours::black);
    g.drawSingleLineText (leftText, leftEnd, h / 3, juce::Justification::right);
    g.drawSingleLineText (rightText, rightStart, h / 3, juce::Justification::left);

    if (g.getClipBounds().isEmpty() || mouseOutline.isEmpty())
        return;

    const juce::Rectangle<float> box ((float) (int) (0.2 * w), 0.0f, (float) (int) (0.6 * w), (float) h);
    g.setColour (juce::Colour (0xff202020));
    g.fillPath (mouseOutline, mouseOutline.getTransformToScaleToFit (box, true, juce::Justification::centred));
}

juce::Path createMouseOutlinePath()
{
    juce::Path mouse;

    // The cable, a gentle S from the top edge down to its collar.
    juce::Path cable;
    cable.startNewSubPath (127.0f, 0.0f);
    cable.cubicTo (160.0f, 20.0f, 94.0f, 50.0f, 127.0f, 90.0f);
    juce::PathStrokeType (10.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (mouse, cable);

    mouse.addRoundedRectangle (115.0f, 84.0f, 24.0f, 26.0f, 6.0f);

    // The left button, domed towards the outer edge; the right one mirrors it.
    juce::Path left;
    left.startNewSubPath (103.0f, 118.0f);
    left.lineTo (103.0f, 245.0f);
    left.lineTo (0.0f, 245.0f);
    left.lineTo (0.0f, 225.0f);
    left.cubicTo (0.0f, 160.0f, 30.0f, 118.0f, 103.0f, 118.0f);
    left.closeSubPath();
    mouse.addPath (left);
    mouse.addPath (left, juce::AffineTransform::scale (-1.0f, 1.0f).translated (254.0f, 0.0f));

    // The wheel in the gap between the buttons.
    mouse.addRoundedRectangle (113.0f, 132.0f, 28.0f, 72.0f, 14.0f);

    // The lower part of the body, rounded at the bottom.
    mouse.startNewSubPath (0.0f, 257.0f);
    mouse.lineTo (254.0f, 257.0f);
    mouse.lineTo (254.0f, 355.0f);
    mouse.cubicTo (254.0f, 440.0f, 205.0f, 475.0f, 127.0f, 475.0f);
    mouse.cubicTo (49.0f, 475.0f, 0.0f, 440.0f, 0.0f, 355.0f);
    mouse.closeSubPath();

    mouse.setUsingNonZeroWinding (true);
    return mouse;
}
