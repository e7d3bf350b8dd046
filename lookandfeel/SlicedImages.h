#pragma once

#include <juce_graphics/juce_graphics.h>

/** Widths in image pixels of the parts of a skin image that are not
    stretched. The three-slice drawing uses left and right only. */
struct SliceBorders
{
    int left = 0, top = 0, right = 0, bottom = 0;
};

/** The bytes of one image compiled into the program (null and 0 when absent). */
struct EmbeddedImage
{
    const char* data = nullptr;
    int size = 0;
};

/** 125 when scale is exactly 1.25, else 150 when exactly 1.5, else 100. */
int imageScalePercent (float scale);

/** The resource name of a design at the image set the scale picks:
    ("knobSmall", 1.25f) gives "knobSmall125_png". */
juce::String imageResourceName (const juce::String& stem, float scale);

/** The compiled-in bytes of a design at the image set the scale picks. */
EmbeddedImage findEmbeddedImage (const juce::String& stem, float scale);

/** The decoded image of compiled-in bytes. Each image is decoded once per
    process and kept (JUCE's own image cache would drop it seconds after its
    last use). Bytes that do not decode give an invalid image. */
juce::Image getEmbeddedImage (const void* data, int size);

/** The decoded image of a design at the image set the scale picks. */
juce::Image getScaledImage (const juce::String& stem, float scale);

/** Nine slices: corners 1:1, the top and bottom edges stretched horizontally,
    the left and right edges vertically and the centre both ways. Drawn with
    the context's current opacity; nothing when the bytes do not decode. */
void drawNineSliceImage (juce::Graphics& g, const void* data, int size, juce::Rectangle<int> area, SliceBorders borders);
void drawNineSliceImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area, SliceBorders borders);

/** Three slices at the image's own height from the area's top (the area's
    height is not used): the left cap, the middle stretched (or, with
    singleCentreColumn, the image's column at width / 2 stretched), the right cap. */
void drawThreeSliceImage (juce::Graphics& g, const void* data, int size, juce::Rectangle<int> area,
                          SliceBorders borders, bool singleCentreColumn);
void drawThreeSliceImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area,
                          SliceBorders borders, bool singleCentreColumn);

/** The film-strip frame (0 .. frames − 1) that shows a value: linear in the
    value, frame 0 at the minimum, the last at the maximum, rounded up.
    An empty or non-finite range shows frame 0; values outside the range are
    held to the first or last frame. */
int filmStripFrame (double value, double minimum, double maximum, int frames);

/** The angle in degrees, clockwise from twelve o'clock, at which the knob art
    draws a frame: −134° at frame 0 to +134° at the last frame. */
double filmStripAngleDegrees (int frame, int frames);

/** Number of square frames in a film strip (height / width), 0 for an image
    that did not decode. */
int filmStripFrameCount (const juce::Image& strip);

/** Draws frame `frame` of a film strip at (x, y), at the strip's own size.
    Nothing for an invalid strip or a frame that does not exist. */
void drawFilmStripFrame (juce::Graphics& g, const juce::Image& strip, int frame, int x, int y);
