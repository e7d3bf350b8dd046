#pragma once

#include "editor/ScalableComp.h"

/** The ground of the equaliser display: the logarithmic frequency grid with
    its labels, the decibel grid, the equaliser range's labels on the left and
    the analyser's on the right, shadows along the plot's sides and a
    darkening towards its middle. Opaque, kept in an image, deaf to the mouse;
    repainted when the layout or one of the two ranges changes. */
class Scale : public ScalableComp
{
public:
    Scale();

    void paint (juce::Graphics& g) override;
    void resized() override {}

    /** The x of a frequency in the Scale's pixels: 9 Hz at the plot's left
        edge, 44 kHz at its right. */
    float frequencyToX (double hz) const;

    /** The text of frequency label j (0..11): "10" ... "500", "1k" ... "40k". */
    static juce::String frequencyLabel (int j);
    /** The texts of the left (equaliser) and right (analyser) labels, top to bottom. */
    static juce::String eqLabel (int rangeIndex, int row);
    static juce::String analyserLabel (int floorIndex, int row);

    /** Draws a label in the regular face; a label wider than its box grows
        out of it on the side away from its justification. */
    static void drawAxisLabel (juce::Graphics& g, const juce::String& text, int x, int y, int width, int height,
                               juce::Justification justification, juce::Colour colour, float fontHeight);

    /** The area a label takes when drawn: its box, grown as drawAxisLabel grows it. */
    static juce::Rectangle<float> axisLabelArea (const juce::String& text, int x, int y, int width, int height,
                                                 juce::Justification justification, float fontHeight);

    /** The area of the left (equaliser) label of a row, 0 at the top to 8 at
        the bottom, at the current range. */
    juce::Rectangle<float> eqLabelArea (int row) const;

    static constexpr int numGridLines = 31;
    static constexpr int numLabels = 12;
    static const double gridFrequencies[numGridLines];
    static const double labelFrequencies[numLabels];

    float plotX = 0.0f, plotY = 0.0f, plotWidth = 0.0f, plotHeight = 0.0f;
    int eqRangeIndex = 0;
    int fftFloorIndex = 0;

private:
    /** The box of the left label of a row, before it grows for a long text. */
    juce::Rectangle<int> eqLabelBox (int row) const;
};
