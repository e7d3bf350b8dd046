#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A combo box whose selection steps by dragging vertically (one item per
    51 pixels, downwards to later items) or turning the wheel; a click opens
    the list on release; an alt-click selects the reset item. */
class ComboSlider : public juce::ComboBox
{
public:
    ComboSlider();
    ~ComboSlider() override;

    int resetItemIndex = 0;

    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    static constexpr int pixelsPerItem = 51;
    static constexpr int clickTolerance = 4;

private:
    bool isBlocked() const;

    juce::Point<int> dragAnchor, lastMousePosition, pressPosition;
    bool mouseIsDown = false;
    bool movedSincePress = false;
    bool listOpenedByClick = false;
    bool resetByAltClick = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboSlider)
};
