/*
 * Draws a strip filled with a lightened colour, with its text on the left and a close glyph on the
 * right. Every way of closing it runs through timerCallback, which stops the timer and sends the
 * one change message its owner waits for.
 */
#include "framework/editor/overlays/InfoBanner.h"

namespace
{
    // The cast truncates towards zero, so 40.5 × 1.5 = 60.75 gives 60, and at scale 1 the extra
    // half is dropped (40.5 gives 40).
    int truncated (double v) noexcept { return static_cast<int> (v); }
}

InfoBanner::InfoBanner (juce::Colour colourToUse, const juce::String& textToShow, const juce::String& actionToSend,
                        int displayMs)
    : closeButton (juce::String::charToString (static_cast<juce::juce_wchar> (0xf00d))),
      colour (colourToUse),
      action (actionToSend),
      text (textToShow)
{
    // The close button has no look-and-feel of its own, so it inherits the symbol look-and-feel
    // set on the banner.
    setLookAndFeel (&closeButtonLookAndFeel);
    addAndMakeVisible (closeButton);
    closeButton.addListener (this);
    setOpaque (true);

    if (displayMs != 0)
        startTimer (displayMs);
}

InfoBanner::~InfoBanner()
{
    // closeButtonLookAndFeel is declared after closeButton, so it is destroyed first; clearing
    // both look-and-feel pointers here keeps the button from referring to it once it is gone.
    stopTimer();
    closeButton.removeListener (this);
    closeButton.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

juce::Colour InfoBanner::fillColourFor (juce::Colour c)
{
    const auto lighten = [] (juce::uint8 v)
    {
        // Worked example: 0 gives 255 − 255 × ⅓ = 170, 90 gives 255 − 55 = 200, and 255 stays 255.
        return static_cast<juce::uint8> (static_cast<int> (255.0f - (255.0f - static_cast<float> (v)) * 0.33333334f));
    };
    return juce::Colour (lighten (c.getRed()), lighten (c.getGreen()), lighten (c.getBlue()), c.getAlpha());
}

juce::Rectangle<int> InfoBanner::textBoxFor (int width, int height, float s)
{
    // At width 300, height 26 and scale 1 this gives {6, 3, 260, 20}.
    return { 6, 3, width - truncated (40.5 * s), height - truncated (6.5 * s) };
}

juce::Rectangle<int> InfoBanner::closeButtonBoundsFor (int width, int height, float s)
{
    // At width 300, height 26 and scale 1 this gives size 20 and inset 3, so the glyph sits at
    // {277, 3, 20, 20}.
    const int size = truncated (20.5 * s);
    const int inset = truncated (3.5 * s);
    return { width - size - inset, inset, size, height - truncated (6.5 * s) };
}

void InfoBanner::setScale (float newScale)
{
    AbstractOverlay::setScale (newScale);
    closeButtonLookAndFeel.scale = newScale;
    repaint();
}

void InfoBanner::paint (juce::Graphics& g)
{
    g.setColour (fillColourFor (colour));
    g.fillRect (0, 0, getWidth(), getHeight());

    const auto box = textBoxFor (getWidth(), getHeight(), scale);
    drawEmbossedText (g, text, box.getX(), box.getY(), box.getWidth(), box.getHeight(), false,
                      juce::Justification::centredLeft, true, juce::Colour (0xff000000), 15.0f * scale);
}

void InfoBanner::resized()
{
    closeButton.setBounds (closeButtonBoundsFor (getWidth(), getHeight(), scale));
}

void InfoBanner::mouseUp (const juce::MouseEvent& e)
{
    // The press position is tested, not the release position. At width 300, a press with x ≥ 266
    // is left to the glyph, however the zone compares with the glyph's scaled bounds.
    if (e.getMouseDownX() >= getWidth() - closeZoneWidth)
        return;

    if (action.isNotEmpty())
        sendActionMessage (action);
    else
        timerCallback();
}

void InfoBanner::buttonClicked (juce::Button* button)
{
    // While the window animates (a banner sliding in), a click on the glyph
    // is not yet meant for it.
    if (juce::Desktop::getInstance().getAnimator().isAnimating())
        return;

    if (button == &closeButton)
        timerCallback();
}

void InfoBanner::timerCallback()
{
    // The timer is stopped first, so that after a click no later tick sends a second change
    // message.
    stopTimer();
    sendChangeMessage();
}
