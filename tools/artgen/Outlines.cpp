// The two vector outlines the settings page fills: the computer mouse of the
// mouse-button switch and the maker's logo. Written in JUCE's path
// serialisation format (juce::Path::writePathToStream), which the page reads
// back with juce::Path::loadPathFromData.

#include "Designs.h"

namespace artgen
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// Points of the circle around (cx, cy) from angle a0 to a1 (radians,
// clockwise from twelve o'clock), appended to p as line segments.
void arcTo (Path& p, float cx, float cy, float r, float a0, float a1, int steps = 48)
{
    for (int i = 0; i <= steps; ++i)
    {
        const float a = a0 + (a1 - a0) * (float) i / (float) steps;
        p.lineTo (cx + r * std::sin (a), cy - r * std::cos (a));
    }
}

// About 254 x 475 units, six sub-paths: the cable, its strain relief on the
// body's top, the left and right buttons, the wheel between them and the
// lower part of the body.
Path mouseOutline()
{
    const float w = 254.0f, r = w * 0.5f, cx = r;
    const float bodyTop = 150.0f, bodyBottom = 475.0f;
    const float topCentre = bodyTop + r, bottomCentre = bodyBottom - r;
    const float split = 292.0f;          // buttons above, body below
    const float gapHalf = 15.0f;         // half the gap between the buttons
    const float seam = 9.0f;             // gap between the buttons and the body

    Path p;

    // the cable, a gentle S leaving the top
    {
        Path cable;
        cable.startNewSubPath (cx, bodyTop - 14.0f);
        cable.cubicTo (cx, 95.0f, cx + 46.0f, 78.0f, cx + 30.0f, 40.0f);
        cable.cubicTo (cx + 20.0f, 16.0f, cx - 6.0f, 10.0f, cx - 10.0f, 0.0f);
        Path stroked;
        juce::PathStrokeType (11.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (stroked, cable);
        p.addPath (stroked);
    }
    // the strain relief where the cable enters
    p.addRoundedRectangle (cx - 11.0f, bodyTop - 18.0f, 22.0f, 14.0f, 5.0f);

    // the two buttons: the top half-disc cut in two, down to the seam
    const float edgeAngle = std::asin (gapHalf / r);   // where the gap meets the arc
    {
        Path left;
        left.startNewSubPath (0.0f, split - seam * 0.5f);
        left.lineTo (0.0f, topCentre);
        arcTo (left, cx, topCentre, r, -0.5f * pi, -edgeAngle);
        left.lineTo (cx - gapHalf, split - seam * 0.5f);
        left.closeSubPath();
        p.addPath (left);

        Path right;
        right.startNewSubPath (cx + gapHalf, split - seam * 0.5f);
        arcTo (right, cx, topCentre, r, edgeAngle, 0.5f * pi);
        right.lineTo (w, topCentre);
        right.lineTo (w, split - seam * 0.5f);
        right.closeSubPath();
        p.addPath (right);
    }

    // the wheel in the gap
    p.addRoundedRectangle (cx - 8.0f, bodyTop + 34.0f, 16.0f, 64.0f, 8.0f);

    // the lower body
    {
        Path body;
        body.startNewSubPath (0.0f, split + seam * 0.5f);
        body.lineTo (w, split + seam * 0.5f);
        body.lineTo (w, bottomCentre);
        arcTo (body, cx, bottomCentre, r, 0.5f * pi, 1.5f * pi);
        body.closeSubPath();
        p.addPath (body);
    }

    p.setUsingNonZeroWinding (true);
    return p;
}

// About 546 x 454 units, seven sub-paths: a ring with a tail (a "Q" for the
// maker's name) and five bars inside it in the shape of a bell curve.
Path logoOutline()
{
    const float r = 227.0f, cx = r, cy = r;
    Path p;

    // the ring, one sub-path: outer circle out, inner circle back
    {
        Path ring;
        const float inner = r - 46.0f;
        ring.startNewSubPath (cx, cy - r);
        arcTo (ring, cx, cy, r, 0.0f, 2.0f * pi, 128);
        ring.lineTo (cx, cy - inner);
        arcTo (ring, cx, cy, inner, 2.0f * pi, 0.0f, 128);
        ring.closeSubPath();
        p.addPath (ring);
    }

    // the tail, from inside the ring out to the lower right
    {
        Path line;
        line.startNewSubPath (cx + 112.0f, cy + 104.0f);
        line.lineTo (522.0f, 414.0f);
        Path tail;   // createStrokedPath replaces its destination
        juce::PathStrokeType (50.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (tail, line);
        p.addPath (tail);
    }

    // five bars of an equaliser inside the ring
    const float barW = 30.0f, gapW = 14.0f, base = cy + 88.0f;
    const float heights[] = { 66.0f, 128.0f, 190.0f, 128.0f, 66.0f };
    for (int i = 0; i < 5; ++i)
    {
        const float x = cx - 2.5f * barW - 2.0f * gapW + (float) i * (barW + gapW);
        p.addRoundedRectangle (x, base - heights[i], barW, heights[i], 8.0f);
    }

    p.setUsingNonZeroWinding (true);
    return p;
}

juce::MemoryBlock serialise (const Path& p)
{
    juce::MemoryOutputStream out;
    p.writePathToStream (out);
    return out.getMemoryBlock();
}
} // namespace

std::vector<Outline> allOutlines()
{
    return { { "mouseOutline", serialise (mouseOutline()) }, { "logoOutline", serialise (logoOutline()) } };
}

} // namespace artgen
