/*
 * Draws the equaliser display's handles. A band or filter handle takes one cell of a sprite sheet
 * chosen by spriteCell, or a vector disc when the sheet image is missing, and writes its Roman
 * numeral or "HP"/"LP" over it. Handle index 6 draws the marker image, or a triangle when the
 * image is missing. toRomanNumeral supplies the numerals, while getHandleImage and markerArea pick
 * pictures and positions by the exact interface scale. SelectionRect paints the dashed rubber band
 * of a selection. Every drawing reads only the handle's public fields, which the owner sets before
 * a repaint.
 */
#include "editor/display/BandHandle.h"

#include "lookandfeel/Fonts.h"
#include "lookandfeel/SlicedImages.h"

#include <algorithm>

// Each table row is taken as often as it still fits before moving on. Example: 14 takes "X", then
// "IV", giving "XIV". A value of zero or below returns an empty string.
juce::String toRomanNumeral (int n)
{
    static const struct { int value; const char* text; } table[] = {
        { 1000, "M" }, { 900, "CM" }, { 500, "D" }, { 400, "CD" }, { 100, "C" }, { 90, "XC" }, { 50, "L" },
        { 40, "XL" }, { 10, "X" }, { 9, "IX" }, { 5, "V" }, { 4, "IV" }, { 1, "I" }
    };

    juce::String result;

    for (const auto& row : table)
        while (n >= row.value)
        {
            result << row.text;
            n -= row.value;
        }

    return result;
}

//==============================================================================
BandHandle::BandHandle()
{
    setInterceptsMouseClicks (false, false);
}

SpriteCell BandHandle::spriteCell (int index, int bandType, int mode, bool isSplit, float bandRatio, float wideBandRatio,
                                   bool isSelected, float hi, float lo)
{
    // Indices 4 and 5 are the filters: sheet 0, row 0, column 2 when selected and 3 otherwise.
    if (index == 4 || index == 5)
        return { 0, isSelected ? 2 : 3, 0 };

    SpriteCell cell;
    cell.sheet = bandType == 0 ? 1 : bandType == 2 ? 2 : 0;
    // Row 5 is the neutral middle row. It is used for every mode other than 1, and for ratios
    // between the two thresholds.
    cell.row = 5;

    if (mode == 1)
    {
        // A split band shows its own ratio; any other band shows the wide band's ratio.
        const float v = isSplit ? bandRatio : wideBandRatio;

        // With the default thresholds (hi ≈ 0.349, lo ≈ 0.316), v = 0.5 gives (0.151 / 0.651) × 4
        // + 1 ≈ 1.93, so row 6, and v = 1 reaches row 10. Below lo, v = 0.15 gives 4 − 0.525 × 4 =
        // 1.9, so row 1, and v = 0 gives row 0.
        if (v >= hi)
            cell.row = std::min ((int) ((v - hi) / (1.0f - hi) * 4.0f + 1.0f) + 5, 10);
        else if (v <= lo)
            cell.row = std::max (0, std::min ((int) (4.0f - (1.0f - v / lo) * 4.0f), 5));
    }

    // Split bands and modes of 0 or below use the column pair 6/7; other bands use 0/1. The odd
    // column of each pair is the unselected one.
    cell.column = (isSplit || mode <= 0) ? 6 : 0;

    if (! isSelected)
        cell.column += 1;

    return cell;
}

juce::Image BandHandle::getHandleImage() const
{
    // Filters and the marker (index 4 and up) use sheet A. Bands pick the sheet by type, the same
    // mapping as spriteCell's sheet number.
    const char* stem = "bandSheetA";

    if (handleIndex < 4)
        stem = type == 0 ? "bandSheetB" : type == 2 ? "bandSheetC" : "bandSheetA";

    return getScaledImage (stem, scale);
}

// The scale is compared exactly, so any value other than 1.25 or 1.5 gets the 100 % rectangle.
juce::Rectangle<int> BandHandle::markerArea() const
{
    // The marker pictures are 23 x 25, 29 x 32 and 35 x 38.
    if (scale == 1.5f)
        return { 12, 11, 35, 38 };

    if (scale == 1.25f)
        return { 10, 9, 29, 32 };

    return { 8, 8, 23, 25 };
}

void BandHandle::paint (juce::Graphics& g)
{
    const int size = sizeFor (scale);

    // The wide band's marker is drawn whether or not the handle is active, and skips the sprite
    // and text.
    if (handleIndex == 6)
    {
        const auto marker = getScaledImage (selected ? "handleMarkerB" : "handleMarkerA", scale);
        const auto area = markerArea().toFloat();

        if (marker.isValid())
        {
            g.drawImageAt (marker, (int) area.getX(), (int) area.getY());
        }
        else
        {
            juce::Path p;
            // The fallback triangle points right, filling the marker area's full height.
            p.addTriangle (area.getX(), area.getY(), area.getRight(), area.getCentreY(), area.getX(), area.getBottom());
            g.setColour (selected ? juce::Colours::white : juce::Colour (0xFF9A9A9A));
            g.fillPath (p);
        }

        return;
    }

    // An inactive band or filter handle draws nothing at all.
    if (! active)
        return;

    const bool isFilter = handleIndex == 4 || handleIndex == 5;
    const auto cell = spriteCell (handleIndex, type, dynMode, split, ratio, wideRatio, selected,
                                  ratioHighThreshold, ratioLowThreshold);
    // Band handles, but not filters, are drawn one pixel lower at scale 1.
    const int dy = (! isFilter && scale == 1.0f) ? 1 : 0;
    const auto sheet = getHandleImage();

    if (sheet.isValid())
        g.drawImage (sheet, 0, dy, size, size, cell.column * size, cell.row * size, size, size);
    else
        paintFallback (g, cell, size, dy);

    if (! selected)
        g.setOpacity (0.7f);

    g.setFont (getCustomBoldFont (11.5f * scale));
    g.setColour (selected ? juce::Colours::white : juce::Colour (0x7FFFFFFF));
    const auto text = isFilter ? juce::String (handleIndex == 4 ? "HP" : "LP") : toRomanNumeral (handleIndex + 1);
    g.drawText (text, juce::Rectangle<int> (0, dy, size, size), juce::Justification::centred, false);

    if (isFilter)
        g.setOpacity (1.0f);
}

void BandHandle::paintFallback (juce::Graphics& g, const SpriteCell& cell, int size, int dy)
{
    // Drawn only while the program carries no sprite sheet: a disc whose ring
    // shows the selection and, as an arc, the dynamics' strength.
    const bool isSelected = (cell.column % 2) == 0;
    const auto area = juce::Rectangle<float> (0.0f, (float) dy, (float) size, (float) size).reduced ((float) size * 0.2f);
    const juce::Colour tint = cell.column == 2 || cell.column == 3 ? juce::Colour (0xFFB0B0B0)
                            : cell.sheet == 1 ? juce::Colour (0xFF8FD16A)
                            : cell.sheet == 2 ? juce::Colour (0xFFE07B5A)
                                              : juce::Colour (0xFFFECA23);
    g.setColour (juce::Colour (0xE0202020));
    g.fillEllipse (area);
    g.setColour (isSelected ? tint : tint.withMultipliedAlpha (0.55f));
    g.drawEllipse (area, isSelected ? 2.0f * scale : 1.2f * scale);

    // Only band rows away from the neutral row get an arc. amount runs from −1 (row 0) to +1 (row
    // 10), so row 10 sweeps half a turn, in orange for positive amounts and blue for negative
    // ones.
    if (cell.row != 5 && cell.column != 2 && cell.column != 3)
    {
        const float amount = (float) (cell.row - 5) / 5.0f;
        juce::Path arc;
        arc.addCentredArc (area.getCentreX(), area.getCentreY(), area.getWidth() * 0.5f + 2.5f * scale,
                           area.getHeight() * 0.5f + 2.5f * scale, 0.0f, 0.0f,
                           amount * juce::MathConstants<float>::pi, true);
        g.setColour (amount > 0 ? juce::Colour (0xFFFF8A3D) : juce::Colour (0xFF4FC3F7));
        g.strokePath (arc, juce::PathStrokeType (1.6f * scale));
    }
}

//==============================================================================
SelectionRect::SelectionRect()
{
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
}

void SelectionRect::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    // A drag of zero width or height paints nothing.
    if (w <= 0.0f || h <= 0.0f)
        return;

    g.fillAll (juce::Colour (0x1987CEFA));
    g.setColour (juce::Colour (0x7F87CEFA));
    const float s = scale;
    // Dashes and gaps are 3 scaled pixels each, and every edge is s thick.
    const float dash[] = { 3.0f * s, 3.0f * s };
    g.drawDashedLine ({ 1.0f, 0.0f, w - 2.0f, 0.0f }, dash, 2, s);
    g.drawDashedLine ({ w, 0.0f, w, h }, dash, 2, s);
    g.drawDashedLine ({ 1.0f, h, w - 2.0f, h }, dash, 2, s);
    g.drawDashedLine ({ 0.0f, 0.0f, 0.0f, h }, dash, 2, s);
}
