#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The round attention marker the settings page shows beside a tab while a
    newer product version is known: a blue disc with a white exclamation mark. */
class MenuMarker : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
    void resized() override {}
};

/** A picture of a computer mouse between two labels telling which mouse
    button drags controls continuously and which in steps; a click swaps them.
    The picture depends only on the toggle state and the size. */
class MouseToggleButton : public juce::ToggleButton
{
public:
    /** The mouse outline, in its own units (non-zero winding). The settings
        page fills it in, normally with loadMouseOutline(). */
    juce::Path mouseOutline;

    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
    void resized() override {}
};

/** The mouse outline compiled into the program (about 254 × 475 units, six
    shapes: the cable, where it enters the body, the two buttons, the wheel
    and the lower part of the body). */
juce::Path loadMouseOutline();
