#pragma once

#include "lookandfeel/ScalableLookAndFeel.h"

/** Text-only buttons, toggles and small labels of the overlay panels: dark
    Semibold text over a white copy of it one pixel lower. */
class LookAndFeelOverlayButton : public ScalableLookAndFeel
{
public:
    LookAndFeelOverlayButton();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOver, bool isButtonDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isMouseOver, bool isButtonDown) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

/** The large heading label of an overlay panel; JUCE's default colours. */
class LookAndFeelBigLabel : public ScalableLookAndFeel
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

/** The labels of both: background, a white copy one pixel lower, then the
    text; only the text dims when the label is disabled. */
void drawOverlayHeadingLabel (juce::Graphics&, juce::Label&, float fontHeight);
