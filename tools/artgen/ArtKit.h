#pragma once

// Shared drawing kit of the art generator: the skin's palette, the scale
// helper and the few effects JUCE's renderer does not have (soft shadows,
// hard-edged masks, exact three-slice middles). Everything here is
// deterministic: no time, no randomness without a fixed seed, no system fonts.

#include <juce_graphics/juce_graphics.h>

namespace artgen
{
using juce::Colour;
using juce::Graphics;
using juce::Image;
using juce::Path;
using Rect = juce::Rectangle<float>;

// The scale an image is drawn for: 1.0, 1.25 or 1.5. S() rounds a 100 %
// length the way the editor's layout does, so art lines up with the controls.
struct Scale
{
    float s = 1.0f;
    int S (float c) const { return (int) std::floor (c * s + 0.5f); }
    float f (float c) const { return c * s; }
};

// One dark skin, one warm accent (the amber of the equaliser curve), a cool
// blue for compression and a green for expansion on the band handles.
namespace pal
{
    const Colour ink        { 0xff07080a };   // outlines and the deepest wells
    const Colour bgTop      { 0xff1d2025 };
    const Colour bgBottom   { 0xff16181c };
    const Colour deck       { 0xff1b1e23 };   // the control area under the display
    const Colour panel      { 0xff23272d };   // raised plates
    const Colour panelLow   { 0xff1e2126 };
    const Colour raisedTop  { 0xff3a3f48 };   // buttons
    const Colour raisedBot  { 0xff2a2e35 };
    const Colour pressedTop { 0xff1f2226 };
    const Colour pressedBot { 0xff25282d };
    const Colour field      { 0xff0e1013 };   // value boxes
    const Colour accent     { 0xfff5b630 };
    const Colour accentHi   { 0xffffd36b };
    const Colour accentLo   { 0xffb57f14 };
    const Colour accentDeep { 0xff5a3f0c };
    const Colour compress   { 0xff3f9bff };
    const Colour expand     { 0xff35d39a };
    const Colour grey       { 0xff8a919c };
    const Colour greyDim    { 0xff555b65 };
    const Colour white      { 0xfff4f5f7 };
} // namespace pal

inline Colour withAlpha (Colour c, float a) { return c.withAlpha (a); }

// A soft shadow (or glow) of a filled path: the path's coverage blurred by
// three box passes, drawn in `colour`, offset by (dx, dy).
void drawSoftShadow (Graphics& g, const Path& path, Colour colour, float radius, float dx, float dy);

// The path's coverage as a hard mask: 255 where the antialiased coverage is at
// least one half, else 0. Image buttons use it so that every pixel is either
// clicked or not, whatever JUCE's alpha threshold rounds to.
Image hardMask (const Path& path, int w, int h);

// Keeps only the masked pixels of an opaque drawing: alpha 255 inside the
// mask, fully transparent outside.
Image applyHardMask (const Image& opaque, const Image& mask);

// Copies column `source` over the columns [from, to) so that a three-slice
// middle stretches without any visible change.
void makeColumnsUniform (Image& img, int from, int to, int source);

// An ARGB image of the given size, fully transparent.
Image blankArgb (int w, int h);

// Fills an antialiased ring segment between the radii r0 < r1 around (cx, cy)
// from angle a0 to a1 (radians, clockwise from twelve o'clock).
Path arcBand (float cx, float cy, float r0, float r1, float a0, float a1, bool roundEnds);

juce::MemoryBlock encodePng (const Image& img, bool interlaced = false);

} // namespace artgen
