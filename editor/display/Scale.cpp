/*
 * Paints the equaliser display's background into an image that JUCE caches: a black ground, a
 * frequency grid on a decimal-log axis, level lines, edge fades and a middle shade, then frequency
 * labels below the plot, equaliser gain labels on the left and analyser labels on the right.
 * frequencyToX places every grid line and frequency label on the same axis the plot layers draw
 * on, spread over plotWidth from plotX. Each label is drawn in the box axisLabelArea gives it,
 * which grows a box too narrow for its text instead of clipping it. Label texts follow
 * eqRangeIndex and fftFloorIndex.
 */
#include "editor/display/Scale.h"

#include "lookandfeel/Fonts.h"

#include <cmath>

namespace
{
// log10 9 and log10 (44000 / 9) as single-precision values: the axis the
// plot layers draw on, in decimal logarithms.
constexpr double axisStart = 0.9542425274848938;
// 9 Hz maps to plotX and 44000 Hz to plotX + plotWidth; for example, 1000 Hz gives (3 - 0.954) /
// 3.689, about 0.555 of the width.
constexpr double axisSpan = 3.6892101764678955;

const juce::Colour ground (0xFF000000);
const juce::Colour solidLine (0xFF1C1C1C);
const juce::Colour dashedLine (0xFF383838);
const juce::Colour frequencyText (0xCCFFFFFF);
const juce::Colour eqText (0xBBFFFFFF);
const juce::Colour analyserText (0xCC61B0F2);
const juce::Colour middleShade (0xBB000000);
} // namespace

// Index 1 (20 Hz) and index 28 (20000 Hz) are the two lines paint draws dashed.
const double Scale::gridFrequencies[numGridLines] = {
    10, 20, 30, 40, 50, 60, 70, 80, 90,
    100, 200, 300, 400, 500, 600, 700, 800, 900,
    1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000,
    10000, 20000, 30000, 40000
};

// Entries 0 to 5 print as plain hertz and later ones in kilohertz, as frequencyLabel decides.
const double Scale::labelFrequencies[numLabels] = { 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 40000 };

Scale::Scale()
{
    // Opaque because paint begins by filling every pixel with the ground colour.
    setOpaque (true);
    setBufferedToImage (true);
    setInterceptsMouseClicks (false, false);
}

float Scale::frequencyToX (double hz) const
{
    return plotX + (float) (plotWidth * (std::log10 (hz) - axisStart) / axisSpan);
}

juce::String Scale::frequencyLabel (int j)
{
    // Only the lookup is clamped; the hertz-or-kilohertz test uses j as passed. For j = 7, 2000 /
    // 1000 + 0.5 truncates to 2, giving "2k".
    const double f = labelFrequencies[juce::jlimit (0, numLabels - 1, j)];
    return j <= 5 ? juce::String ((int) f) : juce::String ((int) (f / 1000.0 + 0.5)) + "k";
}

juce::String Scale::eqLabel (int rangeIndex, int row)
{
    // Rows run from the top: with rangeIndex 1, row 0 reads 24, row 4 reads 0 and row 8 reads -24.
    return juce::String ((rangeIndex + 1) * (12 - 3 * row));
}

juce::String Scale::analyserLabel (int floorIndex, int row)
{
    // j steps from -12 to 48, so with floorIndex 0 the six rows read 12, 0, -12, -24, -36 and -48.
    const int j = -12 + 12 * row;
    return juce::String ((floorIndex + 1) * -j);
}

juce::Rectangle<float> Scale::axisLabelArea (const juce::String& text, int x, int y, int width, int height,
                                             juce::Justification justification, float fontHeight)
{
    // The label boxes are narrower than a three-character label such as
    // "-12": such a label grows out of its box away from the side it is
    // justified to, rather than being cut short.
    auto box = juce::Rectangle<int> (x, y, width, height).toFloat();
    // Rounding up and adding one pixel keeps the box from being even slightly narrower than the
    // text.
    const float needed = std::ceil (getCustomFont (fontHeight).getStringWidthFloat (text)) + 1.0f;

    if (needed > box.getWidth())
    {
        const float extra = needed - box.getWidth();

        // A right-justified box keeps its right edge and a left-justified one its left edge. For a
        // box 18 wide whose text needs 24, a right-justified box starts 6 pixels further left.
        if (justification.testFlags (juce::Justification::right))
            box = box.withLeft (box.getX() - extra);
        else if (justification.testFlags (juce::Justification::left))
            box = box.withWidth (needed);
        else
            box = box.expanded (extra * 0.5f, 0.0f);
    }

    return box;
}

void Scale::drawAxisLabel (juce::Graphics& g, const juce::String& text, int x, int y, int width, int height,
                           juce::Justification justification, juce::Colour colour, float fontHeight)
{
    g.setFont (getCustomFont (fontHeight));
    g.setColour (colour);
    g.drawText (text, axisLabelArea (text, x, y, width, height, justification, fontHeight), justification, true);
}

juce::Rectangle<int> Scale::eqLabelBox (int row) const
{
    const float s = scale;
    // Row lines fall at eighths of the plot height; the box reaches 11.5 scaled pixels above its
    // line and is 20.5 tall.
    return { (int) (7.5f * s), (int) (plotY + (float) (3 * row) * plotHeight / 24.0f + 1.5f) - (int) (11.5f * s),
             (int) (18.5f * s), (int) (20.5f * s) };
}

juce::Rectangle<float> Scale::eqLabelArea (int row) const
{
    const auto box = eqLabelBox (row);
    return axisLabelArea (eqLabel (eqRangeIndex, row), box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                          juce::Justification::right, 15.0f * scale);
}

void Scale::paint (juce::Graphics& g)
{
    const float s = scale;
    const float px = plotX, py = plotY, pw = plotWidth, ph = plotHeight;

    g.fillAll (ground);

    // Frequency grid; 20 Hz and 20 kHz, the edges of hearing, are dashed.
    for (int i = 0; i < numGridLines; ++i)
    {
        // Truncating and adding 0.5 centres the one-pixel line on a single column, so it is not
        // blended across two.
        const float x = (float) (int) frequencyToX (gridFrequencies[i]) + 0.5f;
        const juce::Line<float> line (x, py, x, py + ph);

        if (i == 1 || i == 28)
        {
            const float dash[] = { 3.0f * s, 3.0f * s };
            g.setColour (dashedLine);
            g.drawDashedLine (line, dash, 2, 1.0f);
        }
        else
        {
            g.setColour (solidLine);
            g.drawLine (line, 1.0f);
        }
    }

    g.setColour (dashedLine);

    // Nine lines at eighths of the height, the same rows the equaliser labels use.
    for (int i = 0; i <= 24; i += 3)
    {
        const float y = (float) (int) (py + (float) i * ph / 24.0f) + 0.5f;
        g.drawLine (px, y, px + pw, y);
    }

    // Over e pixels at each side, the ground colour fades to transparent moving inwards, so the
    // grid lines fade out at the plot edges.
    const int e = (int) (6.5f * s);
    g.setGradientFill (juce::ColourGradient (ground, px, 0.0f, ground.withAlpha (0.0f), px + (float) e, 0.0f, false));
    g.fillRect ((int) px, (int) py, e, (int) ph + 1);
    g.setGradientFill (juce::ColourGradient (ground.withAlpha (0.0f), px + pw - (float) e, 0.0f, ground, px + pw, 0.0f, false));
    g.fillRect ((int) (px + pw) - e, (int) py, e, (int) ph + 1);

    // The middle darkening lies over the grid, so the lines fade towards the
    // plot's centre where the curves are read.
    g.setGradientFill (juce::ColourGradient (middleShade.withAlpha (0.0f), px, py, middleShade, px, py + ph * 0.5f, false));
    // The shade grows from transparent at the top to full at the centre; the lower half mirrors it
    // from one pixel below the centre.
    g.fillRect ((int) px, (int) py, (int) pw, (int) ph / 2);
    g.setGradientFill (juce::ColourGradient (middleShade, px, py + ph * 0.5f + 1.0f, middleShade.withAlpha (0.0f), px, py + ph, false));
    g.fillRect ((int) px, (int) (ph * 0.5f + py) + 1, (int) pw, (int) ph / 2);

    const float fontHeight = 15.0f * s;

    for (int j = 0; j < numLabels; ++j)
    {
        const float xl = frequencyToX (labelFrequencies[j]) - 0.5f;
        drawAxisLabel (g, frequencyLabel (j), (int) xl - (int) (20.5f * s), (int) (py + ph) + (int) (9.5f * s),
                       (int) (40.5f * s), (int) (20.5f * s), juce::Justification::centred, frequencyText, fontHeight);
    }

    for (int row = 0; row <= 8; ++row)
    {
        const auto box = eqLabelBox (row);
        drawAxisLabel (g, eqLabel (eqRangeIndex, row), box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                       juce::Justification::right, eqText, fontHeight);
    }

    // The analyser rows start three eighths down the plot and reach the bottom, one eighth apart.
    const float h = ph * 0.5f;

    for (int row = 0; row < 6; ++row)
    {
        const int j = -12 + 12 * row;
        drawAxisLabel (g, analyserLabel (fftFloorIndex, row), (int) (px + pw) + (int) (5.5f * s),
                       (int) (py + (float) j * h / 48.0f + 1.5f + h) - (int) (11.5f * s),
                       (int) (18.5f * s), (int) (20.5f * s), juce::Justification::right, analyserText, fontHeight);
    }
}
