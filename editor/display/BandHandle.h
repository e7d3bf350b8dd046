#pragma once

#include "editor/ScalableComp.h"

/** Which sheet, column and row of the handle sprite sheets a handle draws:
    sheet 0 = A (Bell, HP, LP), 1 = B (Low S), 2 = C (High S). */
struct SpriteCell
{
    int sheet = 0, column = 0, row = 0;

    bool operator== (const SpriteCell& o) const noexcept { return sheet == o.sheet && column == o.column && row == o.row; }
};

/** One of the seven handles of the equaliser display: a numbered picture of
    a band that also shows its shape and how hard its dynamics work, the
    "HP"/"LP" picture of a filter, or the wide band's small marker. Deaf to
    the mouse: the display takes every event. */
class BandHandle : public ScalableComp
{
public:
    BandHandle();

    void paint (juce::Graphics& g) override;
    void resized() override {}

    /** The sprite sheet of a handle of this index and type. */
    juce::Image getHandleImage() const;

    /** The cell a band or filter handle draws (bands: dynamics row and
        selected column; filters: column 2/3, row 0). */
    static SpriteCell spriteCell (int handleIndex, int type, int dynMode, bool split, float ratio, float wideRatio,
                                  bool selected, float ratioHigh, float ratioLow);

    /** Where the wide band's marker is drawn, in the handle's pixels. */
    juce::Rectangle<int> markerArea() const;

    /** The handle's picture size in pixels at a scale: 40, 50 or 60. */
    static int sizeFor (float scale) noexcept { return (int) (40.5f * scale); }

    /** The normalised position of a ratio below 2:1 on the band ratio scale
        (0.5:1 at 0, 2:1 at 0.5). */
    static float normalisedRatio (double ratio) noexcept { return (float) ((2.0 - 1.0 / ratio) / 3.0); }

    int handleIndex = 0;
    int type = 0;
    bool active = false;
    bool selected = false;
    float ratio = 0.0f;
    float wideRatio = 0.0f;
    int dynMode = 0;
    bool split = false;
    float ratioHighThreshold = normalisedRatio (1.05);
    float ratioLowThreshold = normalisedRatio (0.95);

private:
    void paintFallback (juce::Graphics& g, const SpriteCell& cell, int size, int dy);
};

/** The translucent rubber band of a selection drag. */
class SelectionRect : public ScalableComp
{
public:
    SelectionRect();

    void paint (juce::Graphics& g) override;
    void resized() override {}
};

/** "I", "II", ... by the greedy table of Roman numerals. */
juce::String toRomanNumeral (int n);
