#pragma once

#include "framework/editor/overlays/AbstractOverlay.h"

/** A one-line message strip over the toolbar, with a close glyph at its right
    end, an optional action and an optional display time.

    It ends with one change message, sent when its display time runs out, its
    close glyph is pressed or its body is clicked while it has no action; the
    owner then deletes it. A click on the body of a banner with an action sends
    that action string and keeps the banner. */
class InfoBanner : public AbstractOverlay,
                   public juce::Timer
{
public:
    /** displayMs 0: the banner stays until it is closed or clicked. */
    InfoBanner (juce::Colour colour, const juce::String& text, const juce::String& action, int displayMs);
    ~InfoBanner() override;

    /** The base behaviour, then the close glyph's look-and-feel scale (also
        when unchanged) and a repaint. */
    void setScale (float newScale) override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& e) override;
    void buttonClicked (juce::Button* button) override;

    /** Stops the timer and asks to be closed. */
    void timerCallback() override;

    /** The strip's fill: each of red, green and blue moved two thirds of the
        way towards white, alpha kept. */
    static juce::Colour fillColourFor (juce::Colour colour);

    /** Where the text and the close glyph go in a banner of that size. */
    static juce::Rectangle<int> textBoxFor (int width, int height, float s);
    static juce::Rectangle<int> closeButtonBoundsFor (int width, int height, float s);

    /** Presses that start this close to the right edge belong to the close
        glyph (at every scale). */
    static constexpr int closeZoneWidth = 34;

    const juce::String& getText() const noexcept { return text; }
    const juce::String& getAction() const noexcept { return action; }
    juce::Colour getColour() const noexcept { return colour; }
    juce::ToggleButton& getCloseButton() noexcept { return closeButton; }

private:
    juce::ToggleButton closeButton;
    LookAndFeelOverlaySymbol closeButtonLookAndFeel;
    juce::Colour colour;
    juce::String action;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoBanner)
};
