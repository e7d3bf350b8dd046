/*
 * Draws every image of the skin and lists them in allDesigns as designs: a name, three widths and
 * three heights for the 1.0, 1.25 and 1.5 scales, a kind and a function that draws one image from
 * a Scale and a size. Most drawing functions take their unit from sc.s, while the band sheets
 * derive it from the cell size. Knob strips and band sheets draw each frame or cell under its own
 * clip with the origin moved to it, so blurred shadows cannot spill into a neighbour. Three-slice
 * skins end with makeColumnsUniform, and the background and bottom panel share the plate insets so
 * their plates line up.
 */
#include "Designs.h"

#include <cmath>

namespace artgen
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// Degrees to radians, for example deg (180) gives pi; angles elsewhere count clockwise from twelve
// o'clock, as arcBand does.
float deg (float d) { return d * pi / 180.0f; }

juce::ColourGradient vertical (Colour top, float y0, Colour bottom, float y1)
{
    // Both points share x = 0, so the colour changes only with y; the final false makes the
    // gradient linear rather than radial.
    return juce::ColourGradient (top, 0.0f, y0, bottom, 0.0f, y1, false);
}

Path roundedRect (Rect r, float radius)
{
    // Returned as a Path, not filled directly, so the same outline can also feed drawSoftShadow
    // and hardMask.
    Path p;
    p.addRoundedRectangle (r, radius);
    return p;
}

// A one-pixel highlight along the straight part of a rounded body's top edge.
void topHighlight (Graphics& g, Rect inner, float radius, Colour c)
{
    g.setColour (c);
    // The line starts 0.6 radius in from each side and is 1.2 radius shorter than the body, so it
    // stays off the rounded corners; for example inner width 74 and radius 2.5 give x + 1.5 and
    // width 71.
    g.fillRect (Rect (inner.getX() + radius * 0.6f, inner.getY(), inner.getWidth() - radius * 1.2f, 1.0f));
}

//==============================================================================
// Buttons, toggles and value boxes (three-slice skins)

enum class Look { off, on, yellow, typoOn };

Image drawButton (const Scale& sc, int w, int h, int cap, Look look)
{
    auto img = blankArgb (w, h);
    Graphics g (img);
    const float u = sc.s;
    const float radius = 3.5f * u;

    // The body leaves its bottom pixel row to a soft contact shadow.
    const Rect body (0.0f, 0.0f, (float) w, (float) h - 1.0f);
    // The shadow is the body moved down one pixel and drawn first; the ink body then covers all of
    // it except the free bottom row.
    g.setColour (Colour (0x66000000));
    g.fillRoundedRectangle (body.translated (0.0f, 1.0f), radius);
    g.setColour (pal::ink);
    g.fillRoundedRectangle (body, radius);

    // Reducing by one pixel leaves the ink as a one-pixel border, and ri = radius - 1 keeps the
    // inner corners concentric with the outer ones.
    const Rect inner = body.reduced (1.0f);
    const float ri = radius - 1.0f;

    switch (look)
    {
        case Look::off:
        {
            g.setGradientFill (vertical (pal::raisedTop, inner.getY(), pal::raisedBot, inner.getBottom()));
            g.fillRoundedRectangle (inner, ri);
            topHighlight (g, inner, ri, Colour (0x24ffffff));
            break;
        }
        case Look::on:
        case Look::typoOn:
        {
            const bool typo = look == Look::typoOn;
            // Pressed in: darker, with the accent drawn as a lit rim and an
            // indicator bar along the bottom.
            const Colour top = typo ? Colour (0xff4a3510) : pal::pressedTop;
            const Colour bot = typo ? Colour (0xff2c2211) : pal::pressedBot;
            g.setGradientFill (vertical (top, inner.getY(), bot, inner.getBottom()));
            g.fillRoundedRectangle (inner, ri);
            // inner top shadow of a pressed button
            g.setGradientFill (vertical (Colour (0x50000000), inner.getY(), Colour (0x00000000), inner.getY() + 4.0f * u));
            g.fillRoundedRectangle (inner, ri);
            // The typo look gets a stronger rim (0.85 against 0.55 alpha) on top of its own fill
            // colours.
            g.setColour (pal::accent.withAlpha (typo ? 0.85f : 0.55f));
            g.drawRoundedRectangle (inner.reduced (0.5f), ri, 1.0f);

            // Low buttons get a thinner bar: a 100 % toggle (h 21 < 24) gets 1.5, a 100 % button
            // (h 26) gets 2.0, and a 125 % toggle (h 26 < 30) gets max (1.5, 1.875) = 1.875.
            const float barH = (float) h < 24.0f * u ? juce::jmax (1.5f, 1.5f * u) : juce::jmax (2.0f, 2.0f * u);
            // The bar sits 4u in from each side of the inner body and 2u above its bottom.
            const Rect bar (inner.getX() + 4.0f * u, inner.getBottom() - barH - 2.0f * u, inner.getWidth() - 8.0f * u, barH);
            g.setColour (pal::accent.withAlpha (0.25f));
            // The glow is the bar grown by 1u on every side, drawn faint and before the solid bar
            // so it shows only around it.
            g.fillRoundedRectangle (bar.expanded (1.0f * u, 1.0f * u), barH);
            g.setColour (pal::accent);
            // A corner radius of half the bar's height gives the bar fully round ends.
            g.fillRoundedRectangle (bar, barH * 0.5f);
            break;
        }
        case Look::yellow:
        {
            g.setGradientFill (vertical (Colour (0xffe0a62a), inner.getY(), Colour (0xffb57a12), inner.getBottom()));
            g.fillRoundedRectangle (inner, ri);
            topHighlight (g, inner, ri, Colour (0x70fff1c8));
            g.setColour (Colour (0x40000000));
            // A dark line along the bottom, shortened by ri at each end so it stays on the
            // straight part of the edge.
            g.fillRect (Rect (inner.getX() + ri, inner.getBottom() - 1.0f, inner.getWidth() - 2.0f * ri, 1.0f));
            break;
        }
    }

    g.setColour (pal::ink);   // crisp frame over the fills' antialiased edges
    // Stroking the rectangle inset by half a pixel puts the one-pixel frame exactly on the
    // outermost pixel row and column.
    g.drawRoundedRectangle (body.reduced (0.5f), radius - 0.5f, 1.0f);

    // Every column from cap to w - cap becomes a copy of the middle column; for a 100 % buttonOn
    // (w 76, cap 10) columns 10 to 65 all repeat column 38, so the caps are the only parts that
    // differ.
    makeColumnsUniform (img, cap, w - cap, w / 2);
    return img;
}

Image drawValueBox (const Scale& sc, int w, int h)
{
    // A recessed field. No sharp horizontal detail near the top or bottom so
    // that the 100 % image also stretches vertically for the combo boxes.
    auto img = blankArgb (w, h);
    Graphics g (img);
    const float u = sc.s;
    const float radius = 3.0f * u;
    const Rect body (0.0f, 0.0f, (float) w, (float) h);

    // The whole body is filled faint first; the well drawn next covers all but the bottom row,
    // which stays as the light lip.
    g.setColour (Colour (0x14ffffff));   // lower lip catches the light
    g.fillRoundedRectangle (body, radius);
    const Rect well (0.0f, 0.0f, (float) w, (float) h - 1.0f);
    g.setColour (pal::ink);
    g.fillRoundedRectangle (well, radius);
    const Rect inner = well.reduced (1.0f);
    g.setGradientFill (vertical (Colour (0xff0b0c0f), inner.getY(), Colour (0xff15181c), inner.getBottom()));
    g.fillRoundedRectangle (inner, radius - 1.0f);

    // The cap is 10, 13 and 15 pixels at 1.0, 1.25 and 1.5 (10.5, 13.125 and 15.75 truncated), the
    // same caps button() uses.
    const int cap = (int) (10.5f * sc.s);
    makeColumnsUniform (img, cap, w - cap, w / 2);
    return img;
}

//==============================================================================
// Knobs (film strips of 150 frames)

enum class KnobKind { small, medium, large };

void drawKnobFrame (Graphics& g, float size, float angle, KnobKind kind, const Scale& sc)
{
    const float u = sc.s;
    // c is the centre and R the radius; both are half of size because each frame is a square of
    // size pixels.
    const float c = size * 0.5f;
    const float R = size * 0.5f;
    // The sweep runs from -134 to +134 degrees, 268 degrees in all, matching the range of
    // knobFrameAngle.
    const float a0 = deg (-134.0f), a1 = deg (134.0f);

    // Value arc in a dark track; the outer band (radius 0.88 R to R) stays
    // free for the level ring and the marker tick that the sliders draw.
    const float arcOuter = 0.815f * R, arcInner = arcOuter - juce::jmax (2.0f, 0.085f * R);
    g.setColour (Colour (0xff0c0d10));
    // The dark track is 0.6 px wider than the value arc on each side, so the arc never shows its
    // edge against the background.
    g.fillPath (arcBand (c, c, arcInner - 0.6f, arcOuter + 0.6f, a0, a1, true));
    g.setColour (Colour (0x0effffff));
    // A faint line just outside the track, from arcOuter + 0.6 to arcOuter + 1.4.
    g.fillPath (arcBand (c, c, arcOuter + 0.6f, arcOuter + 1.4f, a0, a1, false));

    const bool bipolar = kind == KnobKind::large;
    // The large knob is bipolar: its arc runs from twelve o'clock to the angle on either side, for
    // example angle -1.0 gives from -1.0 to 0; the others run from the start of the sweep to the
    // angle.
    const float from = bipolar ? juce::jmin (0.0f, angle) : a0;
    const float to = bipolar ? juce::jmax (0.0f, angle) : angle;
    // Skips an empty arc: at frame 0 a unipolar knob has to == from, and at frame 75 a bipolar
    // knob has from == to == 0.
    if (to - from > 0.002f)
    {
        auto value = arcBand (c, c, arcInner, arcOuter, from, to, true);
        drawSoftShadow (g, value, pal::accent.withAlpha (0.45f), 2.0f * u, 0.0f, 0.0f);
        // The value arc is shaded from accentHi at the knob's top (c - R) to accent at its bottom
        // (c + R).
        g.setGradientFill (juce::ColourGradient (pal::accentHi, c, c - R, pal::accent, c, c + R, false));
        g.fillPath (value);
    }
    if (bipolar)
    {
        // the centre detent
        g.setColour (Colour (0x55ffffff));
        // A short mark of plus and minus 0.012 pi (about 2.16 degrees) around twelve o'clock,
        // drawn after the value arc so it stays visible over it.
        g.fillPath (arcBand (c, c, arcInner, arcOuter, -0.012f * pi, 0.012f * pi, false));
    }

    // The cap: a shadowed, lit disc with a machined bevel and a face.
    const float rc = (kind == KnobKind::small ? 0.60f : 0.62f) * R;
    Path capPath;
    capPath.addEllipse (c - rc, c - rc, 2.0f * rc, 2.0f * rc);
    // The cap's shadow falls 2u downward and blurs over 3.5u.
    drawSoftShadow (g, capPath, Colour (0xc0000000), 3.5f * u, 0.0f, 2.0f * u);

    g.setColour (pal::ink);
    g.fillPath (capPath);
    // The bevel is one pixel smaller than the ink disc, leaving a one-pixel dark outline around
    // the cap.
    const float rb = rc - 1.0f;
    g.setGradientFill (vertical (Colour (0xff5a606b), c - rb, Colour (0xff202328), c + rb));
    g.fillEllipse (c - rb, c - rb, 2.0f * rb, 2.0f * rb);

    // a crisp one-pixel catch light along the top of the rim
    g.setGradientFill (juce::ColourGradient (Colour (0x38ffffff), c, c - rb, Colour (0x00ffffff), c, c - 0.2f * rb, false));
    // A band one pixel wide just inside the bevel's edge from -75 to +75 degrees; its gradient
    // fades out by c - 0.2 rb, so the light stays near the top.
    g.fillPath (arcBand (c, c, rb - 1.0f, rb, deg (-75.0f), deg (75.0f), false));

    // The face sits max (2, 0.1 R) inside the cap; for knobMedium at 100 % that is 21.7 - 3.5 =
    // 18.2.
    const float rf = rc - juce::jmax (2.0f, 0.1f * R);
    g.setGradientFill (vertical (Colour (0xff2b2f35), c - rf, Colour (0xff3b4048), c + rf));
    g.fillEllipse (c - rf, c - rf, 2.0f * rf, 2.0f * rf);
    // A second, transparent-ending gradient over the face, reaching zero at c + 0.2 rf.
    g.setGradientFill (juce::ColourGradient (Colour (0x1affffff), c, c - rf, Colour (0x00ffffff), c, c + rf * 0.2f, false));
    g.fillEllipse (c - rf, c - rf, 2.0f * rf, 2.0f * rf);

    // the indicator: a white line from near the centre to the bevel
    const float lw = juce::jmax (1.7f, 0.075f * R);
    // The line starts at 0.22 R; ending 0.6 line widths short of the face radius keeps its rounded
    // end (half a line width) on the face.
    const float r0 = 0.22f * R, r1 = rf - 0.6f * lw;
    // sin and minus cos make angle 0 point straight up and positive angles turn clockwise; angle
    // pi / 2 gives (1, 0), pointing to three o'clock.
    const float sx = std::sin (angle), sy = -std::cos (angle);
    Path line, indRound;
    line.startNewSubPath (c + r0 * sx, c + r0 * sy);
    line.lineTo (c + r1 * sx, c + r1 * sy);
    juce::PathStrokeType (lw, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (indRound, line);
    g.setColour (Colour (0x80000000));
    // A dark copy 0.7u lower, drawn first, gives the white line a drop shadow.
    g.fillPath (indRound, juce::AffineTransform::translation (0.0f, 0.7f * u));
    g.setColour (pal::white);
    g.fillPath (indRound);
}

Image drawKnobStrip (const Scale& sc, int w, int h, KnobKind kind)
{
    auto img = blankArgb (w, h);
    Graphics g (img);
    // The frames are stacked top to bottom, frame i occupying rows i * w to i * w + w - 1, so the
    // strip must be 150 * w high as knob() sets it.
    for (int i = 0; i < 150; ++i)
    {
        // Clip and origin are saved and restored per frame so they do not accumulate; the clip
        // keeps each frame's blurred shadows out of the frames next to it.
        g.saveState();
        g.reduceClipRegion (0, i * w, w, w);
        g.setOrigin (0, i * w);
        drawKnobFrame (g, (float) w, knobFrameAngle (i), kind, sc);
        g.restoreState();
    }
    return img;
}

//==============================================================================
// Band handles (8 x 11 sheets)

enum class Shape { bell, lowShelf, highShelf };

// A small picture of the band's curve, `width` wide, centred on (cx, cy).
Path shapeCurve (Shape shape, float cx, float cy, float width, float height)
{
    Path p;
    // Sampled at 25 points (i from 0 to 24) and joined by straight lines.
    const int n = 24;
    for (int i = 0; i <= n; ++i)
    {
        const float t = (float) i / (float) n;        // 0..1 across
        float v = 0.0f;                               // 0 flat, 1 full boost
        switch (shape)
        {
            // The bell is 1 at the middle and about 0.0002 at either end (exp (-8.65) at t = 0).
            case Shape::bell:      v = std::exp (-std::pow ((t - 0.5f) / 0.17f, 2.0f)); break;
            // The low shelf is a logistic step from about 0.996 on the left through 0.5 in the
            // middle to about 0.004 on the right; the high shelf is its mirror image.
            case Shape::lowShelf:  v = 1.0f / (1.0f + std::exp ((t - 0.5f) / 0.09f)); break;
            case Shape::highShelf: v = 1.0f / (1.0f + std::exp (-(t - 0.5f) / 0.09f)); break;
        }
        const float x = cx - 0.5f * width + t * width;
        // v = 0 lies on the bottom edge cy + height / 2 and v = 1 on the top edge cy - height / 2.
        const float y = cy + 0.5f * height - v * height;
        if (i == 0) p.startNewSubPath (x, y); else p.lineTo (x, y);
    }
    return p;
}

void drawBandCell (Graphics& g, float C, int column, int row, Shape shape)
{
    // Sizes are given for a 40 px cell; sheets of 320, 400 and 480 px wide give cells of 40, 50
    // and 60 px and u of 1, 1.25 and 1.5.
    const float u = C / 40.0f;
    const float c = C * 0.5f;
    // Even columns (0 and 6 among the drawn ones) are the selected look, odd ones (1 and 7) the
    // unselected one.
    const bool selected = column % 2 == 0;
    const bool followsWide = column <= 1;   // dynamics taken from the wide band: the ring is drawn in segments

    const float r0 = 14.4f * u;
    // twenty segments around the ring, for the clip of a linked band's ring
    Path segments;
    for (int i = 0; i < 20; ++i)
    {
        const float from = 2.0f * pi * (float) i / 20.0f;
        // Each segment is 2 pi / 20 long minus a 0.12 rad gap and spans radii r0 - 2u to r0 + 8u,
        // wider than any ring drawn, so as a clip it cuts only the gaps.
        segments.addPath (arcBand (c, c, r0 - 2.0f * u, r0 + 8.0f * u, from, from + 2.0f * pi / 20.0f - 0.12f, false));
    }

    // dynamics: a ring that grows clockwise with compression (rows 6..10)
    // and anticlockwise with expansion (rows 4..0)
    const int strength = row > 5 ? row - 5 : 5 - row;
    // The ring thickens with strength: 1.8u at strength 1, 3u at strength 5.
    const float r1 = r0 + (1.5f + 0.3f * (float) strength) * u;
    const Colour track = Colour (selected ? 0x30ffffff : 0x1cffffff);
    if (strength > 0)
    {
        const bool comp = row > 5;
        const Colour col = comp ? pal::compress : pal::expand;
        // The arc covers strength fifths of the circle, so strength 5 closes the full ring.
        const float span = 2.0f * pi * (float) strength / 5.0f;
        g.setColour (col.withAlpha (0.18f));
        // A faint full ring in the dynamics colour under the arc shows the ring's whole course.
        g.fillPath (arcBand (c, c, r0, r1, 0.0f, 2.0f * pi, false));
        auto arc = comp ? arcBand (c, c, r0, r1, 0.0f, span, ! followsWide && strength < 5)
                        : arcBand (c, c, r0, r1, -span, 0.0f, ! followsWide && strength < 5);
        // The glow gets stronger with strength: alpha 0.28 at strength 1, 0.6 at strength 5.
        drawSoftShadow (g, arc, col.withAlpha (0.2f + 0.08f * (float) strength), 2.5f * u, 0.0f, 0.0f);
        g.saveState();
        if (followsWide)
            g.reduceClipRegion (segments);
        // Unselected bands mix 30 % grey into the dynamics colour.
        g.setColour (selected ? col : col.interpolatedWith (Colour (0xff808080), 0.3f));
        g.fillPath (arc);
        g.restoreState();
    }
    else if (followsWide)
    {
        g.saveState();
        g.reduceClipRegion (segments);
        // With no dynamics only the linked columns get a ring: a thin segmented track, 1.5u thick,
        // at twice the track alpha.
        g.setColour (track.withMultipliedAlpha (2.0f));
        g.fillPath (arcBand (c, c, r0, r0 + 1.5f * u, 0.0f, 2.0f * pi, false));
        g.restoreState();
    }

    // the disc
    const float rd = 12.4f * u;
    Path disc;
    disc.addEllipse (c - rd, c - rd, 2.0f * rd, 2.0f * rd);
    // The disc's shadow falls 1u downward.
    drawSoftShadow (g, disc, Colour (0xc0000000), 2.5f * u, 0.0f, 1.0f * u);
    if (selected)
    {
        drawSoftShadow (g, disc, pal::accent.withAlpha (0.3f), 3.0f * u, 0.0f, 0.0f);
        g.setColour (pal::accentHi);
        g.fillPath (disc);
        // The selected rim is 1.3u wide, the unselected one 1u.
        const float ri = rd - 1.3f * u;
        g.setGradientFill (vertical (Colour (0xffa26c10), c - ri, Colour (0xff6a4508), c + ri));
        g.fillEllipse (c - ri, c - ri, 2.0f * ri, 2.0f * ri);
    }
    else
    {
        g.setColour (Colour (0xff6f7681));
        g.fillPath (disc);
        const float ri = rd - 1.0f * u;
        g.setGradientFill (vertical (Colour (0xff2a2e35), c - ri, Colour (0xff16181c), c + ri));
        g.fillEllipse (c - ri, c - ri, 2.0f * ri, 2.0f * ri);
    }

    // the band's shape, small, under the numeral
    auto curve = shapeCurve (shape, c, c + 8.0f * u, 8.5f * u, 2.4f * u);
    g.setColour (selected ? Colour (0xf0ffd36b) : Colour (0xa0a5acb6));
    g.strokePath (curve, juce::PathStrokeType (1.0f * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawFilterCell (Graphics& g, float C, bool selected)
{
    const float u = C / 40.0f;
    // A 29u by 19u pill centred in the cell.
    const Rect pill (C * 0.5f - 14.5f * u, C * 0.5f - 9.5f * u, 29.0f * u, 19.0f * u);
    Path p = roundedRect (pill, 6.0f * u);
    drawSoftShadow (g, p, Colour (0xb0000000), 2.5f * u, 0.0f, 1.0f * u);
    if (selected)
    {
        // Only the selected pill gets the accent glow, on top of the dark drop shadow.
        drawSoftShadow (g, p, pal::accent.withAlpha (0.35f), 3.0f * u, 0.0f, 0.0f);
        g.setColour (pal::accentHi);
        g.fillPath (p);
        const Rect in = pill.reduced (1.3f * u);
        g.setGradientFill (vertical (Colour (0xffa8700f), in.getY(), Colour (0xff6e4707), in.getBottom()));
        g.fillRoundedRectangle (in, 4.8f * u);
    }
    else
    {
        g.setColour (Colour (0xff7c838e));
        g.fillPath (p);
        const Rect in = pill.reduced (1.0f * u);
        g.setGradientFill (vertical (Colour (0xff353a42), in.getY(), Colour (0xff1d2025), in.getBottom()));
        g.fillRoundedRectangle (in, 5.0f * u);
    }
}

Image drawBandSheet (int w, int h, Shape shape)
{
    auto img = blankArgb (w, h);
    Graphics g (img);
    // Cells are square with C = w / 8, so the image is expected to be 11 cells high, as sheet()
    // sets: 440 = 11 * 40.
    const int C = w / 8;
    for (int col = 0; col < 8; ++col)
        for (int row = 0; row < 11; ++row)
        {
            // Band cells fill all rows of columns 0, 1, 6 and 7; filter cells appear only in row 0
            // of columns 2 and 3; every other cell stays transparent.
            const bool band = col == 0 || col == 1 || col == 6 || col == 7;
            const bool filter = (col == 2 || col == 3) && row == 0;
            if (! band && ! filter)
                continue;
            // As with the knob strip, each cell is clipped and drawn from its own origin so its
            // glow stays inside it.
            g.saveState();
            g.reduceClipRegion (col * C, row * C, C, C);
            g.setOrigin (col * C, row * C);
            if (band)
                drawBandCell (g, (float) C, col, row, shape);
            else
                drawFilterCell (g, (float) C, col == 2);
            g.restoreState();
        }
    return img;
}

//==============================================================================
// Wide-band marker

Image drawHandleMarker (const Scale& sc, int w, int h, bool selected)
{
    auto img = blankArgb (w, h);
    Graphics g (img);
    const float u = sc.s;
    const float cx = (float) w * 0.5f, cy = (float) h * 0.5f;
    // a tag pointing right, into the plot: the marker sits left of the plot
    // at the height of the wide band's gain
    const float x0 = cx - 8.0f * u, x1 = cx + 2.5f * u, x2 = cx + 9.0f * u;
    const float y0 = cy - 6.5f * u, y1 = cy + 6.5f * u;
    const float r = 6.5f * u;

    Path diamond;
    diamond.startNewSubPath (x0, y0);
    diamond.lineTo (x1, y0);
    diamond.lineTo (x2, cy);
    diamond.lineTo (x1, y1);
    diamond.lineTo (x0, y1);
    diamond.closeSubPath();
    // Corners are rounded after the outline is built, so the point and the back corners are all
    // softened by 2u.
    diamond = diamond.createPathWithRoundedCorners (2.0f * u);

    drawSoftShadow (g, diamond, Colour (0xb0000000), 2.0f * u, 0.0f, 1.0f * u);
    if (selected)
        drawSoftShadow (g, diamond, pal::accent.withAlpha (0.45f), 2.5f * u, 0.0f, 0.0f);

    g.setColour (selected ? pal::accentHi : Colour (0xff8b929d));
    g.fillPath (diamond);
    Path inner;
    {
        // The inner shape is inset by d on the straight sides; the point is pulled in by 1.8 d so
        // the rim stays visible along the slanted edges.
        const float d = 1.3f * u;
        inner.startNewSubPath (x0 + d, y0 + d);
        inner.lineTo (x1 - 0.4f * d, y0 + d);
        inner.lineTo (x2 - 1.8f * d, cy);
        inner.lineTo (x1 - 0.4f * d, y1 - d);
        inner.lineTo (x0 + d, y1 - d);
        inner.closeSubPath();
        inner = inner.createPathWithRoundedCorners (1.2f * u);
    }
    if (selected)
        g.setGradientFill (vertical (Colour (0xffc98d1a), cy - r, Colour (0xff7a500a), cy + r));
    else
        g.setGradientFill (vertical (Colour (0xff3a3f47), cy - r, Colour (0xff1e2126), cy + r));
    g.fillPath (inner);

    // a level bar across: the wide band spans the whole spectrum
    g.setColour (selected ? pal::white : Colour (0xffb3b9c2));
    const float bw = 7.5f * u, bh = juce::jmax (1.5f, 1.5f * u);
    // The bar is 7.5u long, starts 2.5u inside the tag's back edge and is centred on cy.
    g.fillRoundedRectangle (x0 + 2.5f * u, cy - 0.5f * bh, bw, bh, 0.5f * bh);
    return img;
}

//==============================================================================
// Shape selector buttons: hard-edged, the same outline on and off

Image drawShapeButton (const Scale& sc, int w, int h, Shape shape, bool on)
{
    const float u = sc.s;
    const float radius = 4.0f * u;
    const Rect body (0.0f, 0.0f, (float) w, (float) h);

    // The drawing fills the whole rectangle with ink first; the rounded outline comes only from
    // the hard mask applied at the end.
    Image opaque (Image::ARGB, w, h, true);
    {
        Graphics g (opaque);
        g.fillAll (pal::ink);
        const Rect inner = body.reduced (1.0f);
        if (on)
        {
            g.setGradientFill (vertical (Colour (0xff3a2b10), inner.getY(), Colour (0xff251c0e), inner.getBottom()));
            g.fillRoundedRectangle (inner, radius - 1.0f);
            g.setColour (pal::accent.withAlpha (0.75f));
            g.drawRoundedRectangle (inner.reduced (0.5f), radius - 1.0f, 1.0f);
        }
        else
        {
            g.setGradientFill (vertical (pal::raisedTop, inner.getY(), pal::raisedBot, inner.getBottom()));
            g.fillRoundedRectangle (inner, radius - 1.0f);
            topHighlight (g, inner, radius - 1.0f, Colour (0x24ffffff));
        }

        // the curve, with a faint fill down to the 0 dB line
        const float cw = (float) w - 14.0f * u, ch = (float) h * 0.42f;
        const float cx = (float) w * 0.5f, cy = (float) h * 0.5f;
        // base is the curve's v = 0 line, the bottom edge of the box shapeCurve draws in.
        const float base = cy + 0.5f * ch;
        g.setColour (on ? Colour (0x40ffd36b) : Colour (0x30ffffff));
        const float dashes[] = { 1.5f * u, 1.5f * u };
        // A dashed 0 dB line with 1.5u dashes and 1.5u gaps, drawn before the fill so the curve's
        // fill lies over it.
        g.drawDashedLine ({ cx - 0.5f * cw, base, cx + 0.5f * cw, base }, dashes, 2, 1.0f * u);

        auto curve = shapeCurve (shape, cx, cy, cw, ch);
        // The fill closes the curve down to the baseline at the right end and back along it to the
        // left end.
        Path fill (curve);
        fill.lineTo (cx + 0.5f * cw, base);
        fill.lineTo (cx - 0.5f * cw, base);
        fill.closeSubPath();
        g.setGradientFill (vertical ((on ? pal::accent : Colour (0xffc8ced6)).withAlpha (on ? 0.45f : 0.18f), cy - 0.5f * ch,
                                     (on ? pal::accent : Colour (0xffc8ced6)).withAlpha (0.0f), base));
        g.fillPath (fill);
        const juce::PathStrokeType stroke (1.6f * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        if (on)
        {
            Path stroked;
            stroke.createStrokedPath (stroked, curve);
            // Only the on state gets a glow, made from the stroked outline rather than the curve
            // itself so the glow follows the line's width.
            drawSoftShadow (g, stroked, pal::accent.withAlpha (0.6f), 2.0f * u, 0.0f, 0.0f);
        }
        g.setColour (on ? pal::accentHi : Colour (0xffb9c0ca));
        g.strokePath (curve, stroke);
    }

    // Every pixel ends fully opaque or fully transparent, and the on and off images of one shape
    // share the same outline because the mask depends only on w, h and radius.
    return applyHardMask (opaque, hardMask (roundedRect (body, radius), w, h));
}

//==============================================================================
// Editor background (nine-slice) and the band section's panel

// Letters drawn from straight strokes (a geometric logotype, no font), as
// polylines in a box one unit high; width in units follows each letter.
Path wordMark (const juce::String& text, float x, float y, float capHeight, float stroke)
{
    // Each letter has its advance width and one or more polylines, in units of capHeight with y 0
    // at the top and 1 at the bottom.
    struct Letter { juce::juce_wchar ch; float width; std::vector<std::vector<juce::Point<float>>> lines; };
    static const std::vector<Letter> letters {
        { 'Z', 0.68f, { { { 0, 0 }, { 0.68f, 0 }, { 0, 1 }, { 0.68f, 1 } } } },
        { 'M', 0.86f, { { { 0, 1 }, { 0, 0 }, { 0.43f, 0.62f }, { 0.86f, 0 }, { 0.86f, 1 } } } },
        { 'K', 0.66f, { { { 0, 0 }, { 0, 1 } }, { { 0.66f, 0 }, { 0, 0.6f } }, { { 0.22f, 0.42f }, { 0.66f, 1 } } } },
        { 'V', 0.76f, { { { 0, 0 }, { 0.38f, 1 }, { 0.76f, 0 } } } },
        { 'E', 0.58f, { { { 0.58f, 0 }, { 0, 0 }, { 0, 1 }, { 0.58f, 1 } }, { { 0, 0.5f }, { 0.5f, 0.5f } } } },
        { 'L', 0.55f, { { { 0, 0 }, { 0, 1 }, { 0.55f, 1 } } } },
    };
    // Letters are followed by a gap of 0.42 capHeight and a space advances 0.55 capHeight; with
    // capHeight 10 a Z advances (0.68 + 0.42) * 10 = 11.
    const float tracking = 0.42f, space = 0.55f;
    Path out;
    float pen = x;
    for (auto ch : text)
    {
        if (ch == ' ')
        {
            pen += space * capHeight;
            continue;
        }
        // A character that is neither a space nor in the table draws nothing and does not move the
        // pen.
        for (const auto& l : letters)
            if (l.ch == ch)
            {
                for (const auto& line : l.lines)
                {
                    Path p;
                    for (size_t i = 0; i < line.size(); ++i)
                    {
                        const float px = pen + line[i].x * capHeight, py = y + line[i].y * capHeight;
                        if (i == 0) p.startNewSubPath (px, py); else p.lineTo (px, py);
                    }
                    Path stroked;
                    // Each polyline is stroked on its own with mitered joins and square caps, then
                    // added to the result.
                    juce::PathStrokeType (stroke, juce::PathStrokeType::mitered, juce::PathStrokeType::square).createStrokedPath (stroked, p);
                    out.addPath (stroked);
                }
                pen += (l.width + tracking) * capHeight;
            }
    }
    // Non-zero winding makes places where strokes overlap fill solid; even-odd would cut holes
    // there.
    out.setUsingNonZeroWinding (true);
    return out;
}

// The band section's plate inside the bottom panel image, top and bottom insets.
int plateInsetTop (const Scale& sc) { return juce::roundToInt (3.0f * sc.s); }
// At 100 % the insets are 3 and 2 pixels; drawBackground uses the same values so its side sections
// match the plate drawBottomPanel draws.
int plateInsetBottom (const Scale& sc) { return juce::roundToInt (2.0f * sc.s); }

Image drawBackground (const Scale& sc, int w, int h)
{
    // An RGB image is opaque; the background has no transparent parts.
    Image img (Image::RGB, w, h, true);
    Graphics g (img);
    const float u = sc.s;
    // The scale is matched exactly; any value other than 1.25 or 1.5 gets the 100 % height of 28.
    const int tb = sc.s == 1.5f ? 42 : (sc.s == 1.25f ? 35 : 28);   // toolbar height above the background

    g.setGradientFill (vertical (pal::bgTop, 0.0f, pal::bgBottom, (float) h));
    g.fillAll();

    // the display's well, where the layout puts the display
    const int dx = sc.S (10.0f), dy = sc.S (10.0f);
    // At 100 % (830 by 570, tb 28) the display spans x 10 to 819 and y 10 to 332, since 10 + 830 -
    // 21 = 819 and 10 + 570 + 28 - 276 = 332.
    const int dr = sc.S (10.0f) + w - sc.S (21.0f);
    const int db = sc.S (10.0f) + h + tb - sc.S (276.0f);
    const Rect display ((float) dx, (float) dy, (float) (dr - dx), (float) (db - dy));

    // the control deck below the display, a shade lighter, with a lit edge
    const float deckTop = (float) db + 9.0f * u;
    g.setGradientFill (vertical (Colour (0xff22252b), deckTop, Colour (0xff1a1c21), (float) h));
    g.fillRect (Rect (0.0f, deckTop, (float) w, (float) h - deckTop));
    g.setColour (Colour (0x12ffffff));
    g.fillRect (Rect (0.0f, deckTop, (float) w, 1.0f));
    g.setColour (Colour (0x80000000));
    // A dark line just above the deck's lit edge gives the step between the two tones.
    g.fillRect (Rect (0.0f, deckTop - 1.0f, (float) w, 1.0f));

    // recessed frame around the display
    const Rect bezel = display.expanded (4.0f * u);
    g.setColour (Colour (0x10ffffff));
    // A faint rim one pixel outside the bezel, drawn first so the bezel covers all of it but the
    // outer pixel.
    g.fillRoundedRectangle (bezel.expanded (1.0f), 6.0f * u + 1.0f);
    g.setGradientFill (vertical (Colour (0xff08090b), bezel.getY(), Colour (0xff101216), bezel.getBottom()));
    g.fillRoundedRectangle (bezel, 6.0f * u);
    g.setColour (Colour (0xff000000));
    // The display area plus one pixel is filled with solid black, so no bezel shading shows at its
    // edge.
    g.fillRect (display.expanded (1.0f));

    // the filter section (left) and the output section (right)
    auto section = [&] (Rect r)
    {
        Path p = roundedRect (r, 7.0f * u);
        drawSoftShadow (g, p, Colour (0x90000000), 4.0f * u, 0.0f, 2.0f * u);
        g.setColour (pal::ink);
        g.fillPath (p);
        const Rect in = r.reduced (1.0f);
        g.setGradientFill (vertical (Colour (0xff282c33), in.getY(), Colour (0xff1f2227), in.getBottom()));
        g.fillRoundedRectangle (in, 7.0f * u - 1.0f);
        // The highlight is given the outer radius 7u rather than the inner one, which keeps it a
        // little further from the corners.
        topHighlight (g, in, 7.0f * u, Colour (0x16ffffff));
    };
    // the side sections line up with the band section's plate (drawBottomPanel)
    const int panelTop = sc.s == 1.5f ? 223 : (sc.s == 1.25f ? 186 : 150);
    const int panelH = sc.s == 1.5f ? 220 : (sc.s == 1.25f ? 183 : 148);
    const float secTop = (float) (h - panelTop + plateInsetTop (sc));
    const float secBottom = (float) (h - panelTop + panelH - plateInsetBottom (sc));
    // At 100 % (h 570) both sections span y 423 to 566; the left starts at x 8, the right at w -
    // 148, each 140 wide.
    section (Rect ((float) sc.S (8.0f), secTop, (float) (sc.S (148.0f) - sc.S (8.0f)), secBottom - secTop));
    section (Rect ((float) (w - sc.S (148.0f)), secTop, (float) (sc.S (148.0f) - sc.S (8.0f)), secBottom - secTop));

    // the product's word mark, engraved into the deck left of the band selector
    {
        const float capH = 10.0f * u;
        // The mark starts at x 24 (at 100 %) and is vertically centred on h - 202.
        auto mark = wordMark ("ZMK VELL", (float) sc.S (24.0f), (float) (h - sc.S (202.0f)) - 0.5f * capH, capH, 1.6f * u);
        g.setColour (Colour (0x66000000));
        // A dark copy one pixel lower under a faint light fill makes the letters look cut into the
        // deck.
        g.fillPath (mark, juce::AffineTransform::translation (0.0f, 1.0f));
        g.setColour (Colour (0x2effffff));
        g.fillPath (mark);
    }

    // the bypass and delta pair's recess on the right of the selector row
    {
        // At 100 % the recess is 68 by 76 with its top-left at (w - 82, h - 228).
        const Rect r ((float) (w - sc.S (82.0f)), (float) (h - sc.S (228.0f)), (float) sc.S (68.0f), (float) sc.S (76.0f));
        g.setColour (Colour (0x0cffffff));
        // Grown by half a pixel vertically and moved down by half, the light rim keeps its top but
        // reaches one pixel below the recess.
        g.fillRoundedRectangle (r.expanded (0.0f, 0.5f).translated (0.0f, 0.5f), 6.0f * u);
        g.setColour (Colour (0xff131519));
        g.fillRoundedRectangle (r, 6.0f * u);
    }
    return img;
}

Image drawBottomPanel (const Scale& sc, int w, int h)
{
    auto img = blankArgb (w, h);
    Graphics g (img);
    const float u = sc.s;
    const float top = (float) plateInsetTop (sc), bottom = (float) (h - plateInsetBottom (sc));
    // The plate is inset 3u from each side and by the plate insets from top and bottom.
    const Rect plate (3.0f * u, top, (float) w - 6.0f * u, bottom - top);
    Path p = roundedRect (plate, 8.0f * u);
    drawSoftShadow (g, p, Colour (0xa0000000), 4.0f * u, 0.0f, 2.0f * u);
    g.setColour (pal::ink);
    g.fillPath (p);
    const Rect in = plate.reduced (1.0f);
    g.setGradientFill (vertical (Colour (0xff2a2e35), in.getY(), Colour (0xff202328), in.getBottom()));
    g.fillRoundedRectangle (in, 8.0f * u - 1.0f);
    topHighlight (g, in, 8.0f * u, Colour (0x1cffffff));

    // a divider between the equaliser controls and the dynamics controls
    const float x = (float) sc.S (262.0f);
    g.setColour (Colour (0xff121418));
    // A dark line and a light one beside it form a groove, both inset 12u from the plate's top and
    // bottom.
    g.fillRect (Rect (x, in.getY() + 12.0f * u, 1.0f, in.getHeight() - 24.0f * u));
    g.setColour (Colour (0x0fffffff));
    g.fillRect (Rect (x + 1.0f, in.getY() + 12.0f * u, 1.0f, in.getHeight() - 24.0f * u));
    return img;
}

Design button (const char* stem, int w0, int h0, int w1, int h1, int w2, int h2, Look look)
{
    // The three widths and heights are for 1.0, 1.25 and 1.5.
    return { stem, { w0, w1, w2 }, { h0, h1, h2 }, Design::Kind::threeSlice,
             [look] (const Scale& sc, int w, int h)
             {
                 // Caps of 10, 13 and 15 match drawValueBox's rounded caps; the scale is matched
                 // exactly as in drawBackground.
                 const int cap = sc.s == 1.5f ? 15 : (sc.s == 1.25f ? 13 : 10);
                 return drawButton (sc, w, h, cap, look);
             } };
}

Design knob (const char* stem, int a, int b, int c, KnobKind kind)
{
    // Each frame is a square as wide as the knob, so the strip is 150 times its width.
    return { stem, { a, b, c }, { a * 150, b * 150, c * 150 }, Design::Kind::strip,
             [kind] (const Scale& sc, int w, int h) { return drawKnobStrip (sc, w, h, kind); } };
}

Design sheet (const char* stem, Shape shape)
{
    // 8 by 11 cells of 40, 50 and 60 pixels; the scale is not used because drawBandSheet takes its
    // unit from the width.
    return { stem, { 320, 400, 480 }, { 440, 550, 660 }, Design::Kind::sheet,
             [shape] (const Scale&, int w, int h) { return drawBandSheet (w, h, shape); } };
}

Design shapeButton (const char* stem, Shape shape, bool on)
{
    return { stem, { 42, 53, 63 }, { 26, 33, 39 }, Design::Kind::single,
             [shape, on] (const Scale& sc, int w, int h) { return drawShapeButton (sc, w, h, shape, on); } };
}

} // namespace

float knobFrameAngle (int frame)
{
    // Frame 0 gives -134 degrees, frame 75 gives 0 and frame 149 gives +134; the lower half has 75
    // steps and the upper 74, so frame 112 gives 134 * 37 / 74 = 67 degrees. Frames outside 0 to
    // 149 are not clamped and give angles beyond the sweep.
    const float k = frame <= 75 ? -134.0f * (float) (75 - frame) / 75.0f : 134.0f * (float) (frame - 75) / 74.0f;
    return deg (k);
}

const std::vector<Design>& allDesigns()
{
    // Built once on the first call and returned by reference; makeContactSheet indexes its images
    // in this same order.
    static const std::vector<Design> designs {
        { "background", { 830, 1038, 1245 }, { 570, 713, 855 }, Design::Kind::nineSlice, drawBackground },
        { "bottomPanel", { 532, 666, 801 }, { 148, 183, 220 }, Design::Kind::single, drawBottomPanel },
        knob ("knobMedium", 70, 88, 106, KnobKind::medium),
        knob ("knobSmall", 50, 62, 76, KnobKind::small),
        knob ("knobLarge", 76, 96, 114, KnobKind::large),
        sheet ("bandSheetA", Shape::bell),
        sheet ("bandSheetB", Shape::lowShelf),
        sheet ("bandSheetC", Shape::highShelf),
        { "handleMarkerA", { 23, 29, 35 }, { 25, 32, 38 }, Design::Kind::single,
          [] (const Scale& sc, int w, int h) { return drawHandleMarker (sc, w, h, false); } },
        { "handleMarkerB", { 23, 29, 35 }, { 25, 32, 38 }, Design::Kind::single,
          [] (const Scale& sc, int w, int h) { return drawHandleMarker (sc, w, h, true); } },
        shapeButton ("imageButtonAOn", Shape::bell, true),
        shapeButton ("imageButtonAOff", Shape::bell, false),
        shapeButton ("imageButtonBOn", Shape::highShelf, true),
        shapeButton ("imageButtonBOff", Shape::highShelf, false),
        shapeButton ("imageButtonCOn", Shape::lowShelf, true),
        shapeButton ("imageButtonCOff", Shape::lowShelf, false),
        button ("buttonOn", 76, 26, 95, 33, 114, 39, Look::on),
        button ("buttonOff", 76, 26, 95, 33, 114, 39, Look::off),
        button ("buttonYellowOn", 76, 26, 95, 33, 114, 39, Look::yellow),
        button ("toggleOn", 55, 21, 69, 26, 83, 32, Look::on),
        button ("toggleOff", 55, 21, 69, 26, 83, 32, Look::off),
        button ("squareButtonOn", 26, 26, 33, 33, 39, 39, Look::on),
        button ("squareButtonOff", 26, 26, 33, 33, 39, 39, Look::off),
        button ("bigButtonOn", 48, 64, 60, 80, 72, 96, Look::on),
        button ("bigButtonOff", 48, 64, 60, 80, 72, 96, Look::off),
        button ("medButtonOn", 55, 40, 69, 50, 83, 60, Look::on),
        button ("medButtonTypoOn", 55, 40, 69, 50, 83, 60, Look::typoOn),
        button ("medButtonOff", 55, 40, 69, 50, 83, 60, Look::off),
        { "valueBox", { 55, 68, 82 }, { 21, 26, 31 }, Design::Kind::threeSlice, drawValueBox },
    };
    return designs;
}

} // namespace artgen
