// A mock-up of the editor's face built from the generated images, placed as
// the editor's layout places them, so the artist judges the skin as a whole
// at each scale (vell_artgen --mockup <folder>). Not a product file.

#include "Designs.h"

namespace artgen
{
namespace
{
// Builds a mock-up of the editor's face out of the generated images. drawFace makes a Face that
// holds the image sets, a scale index, the Scale and two fonts. It paints onto an RGB image in
// this order: the nine-sliced background below a black top strip, the bottom panel, an optional
// equaliser display, then the buttons, knobs, value boxes and captions. Face finds each image by
// its stem at the position of that stem in allDesigns(), so `images` must follow that order.
// makeMockups draws one face per scale at the background's size, and makeStretchedMockups draws
// two faces at fixed window sizes.
struct Face
{
    // Held by reference, so the vector must outlive the Face; it holds one array of three scales
    // per design, indexed like allDesigns().
    const std::vector<std::array<Image, 3>>& images;
    // Scale index 0..2; it picks the column of `images` and the entry of every per-scale table
    // here.
    int si;
    Scale sc;
    juce::Typeface::Ptr regular, bold;

    // Searches linearly by stem. An unknown stem asserts in debug builds and falls back to the
    // first design's 100 % image, so drawing still finishes.
    const Image& img (const char* stem) const
    {
        const auto& d = allDesigns();
        for (size_t i = 0; i < d.size(); ++i)
            if (juce::String (d[i].stem) == stem)
                return images[i][(size_t) si];
        jassertfalse;
        return images[0][0];
    }
    // Same lookup, but it always returns the 100 % image and does not assert on a miss.
    const Image& img100 (const char* stem) const
    {
        const auto& d = allDesigns();
        for (size_t i = 0; i < d.size(); ++i)
            if (juce::String (d[i].stem) == stem)
                return images[i][0];
        return images[0][0];
    }
    int S (float c) const { return sc.S (c); }
    // Cap width in pixels of the three-slice buttons: 10, 13 and 15 at 100, 125 and 150 %.
    int caps() const { return si == 2 ? 15 : (si == 1 ? 13 : 10); }

    // Draws the left cap, a stretched middle and the right cap. With centreColumn the single
    // source column W/2 is stretched across the middle; otherwise the whole middle W − 2·cap is. A
    // negative height means the image's own height. For example, cap 10 on a 55 px rectangle
    // leaves a 35 px middle.
    void three (Graphics& g, const Image& im, juce::Rectangle<int> r, int cap, bool centreColumn, int height = -1) const
    {
        const int W = im.getWidth(), H = im.getHeight(), h = height < 0 ? H : height;
        g.setOpacity (1.0f);   // images draw at the current colour's alpha
        g.drawImage (im, r.getX(), r.getY(), cap, h, 0, 0, cap, H);
        if (centreColumn)
            g.drawImage (im, r.getX() + cap, r.getY(), r.getWidth() - 2 * cap, h, W / 2, 0, 1, H);
        else
            g.drawImage (im, r.getX() + cap, r.getY(), r.getWidth() - 2 * cap, h, cap, 0, W - 2 * cap, H);
        g.drawImage (im, r.getRight() - cap, r.getY(), cap, h, W - cap, 0, cap, H);
    }

    void text (Graphics& g, const juce::String& t, juce::Rectangle<int> r, float height, bool boldFace, Colour c,
               bool shadow = false) const
    {
        // Uses the bold or regular typeface at the given height.
        g.setFont (juce::Font (boldFace ? bold : regular).withHeight (height));
        // The shadow goes first, one pixel down and right in translucent black, so the text lands
        // on top of it. Text fits into at most three lines with horizontal squeeze down to 0.7.
        if (shadow)
        {
            g.setColour (Colour (0x66000000));
            g.drawFittedText (t, r.translated (1, 1), juce::Justification::centred, 3, 0.7f);
        }
        g.setColour (c);
        g.drawFittedText (t, r, juce::Justification::centred, 3, 0.7f);
    }

    void toggle (Graphics& g, const char* on, const char* off, bool state, juce::Rectangle<int> r, const juce::String& t,
                 float fontH, int top, int b, bool centreColumn = false) const
    {
        // The state picks the on or off image. The label area is inset 5.5·scale on the left, is
        // 10.5·scale narrower, starts `top` lower and is `b` shorter. Off labels draw at 40 %
        // alpha.
        three (g, img (state ? on : off), r, caps(), centreColumn);
        const auto area = juce::Rectangle<int> (r.getX() + (int) (5.5f * sc.s), r.getY() + top,
                                                r.getWidth() - (int) (10.5f * sc.s), r.getHeight() - b);
        text (g, t, area, fontH * sc.s, true, juce::Colours::white.withAlpha (state ? 1.0f : 0.4f), true);
    }

    void knob (Graphics& g, const char* stem, juce::Rectangle<int> area, float value) const
    {
        const auto& im = img (stem);
        const int Wi = im.getWidth();
        g.setOpacity (1.0f);
        // Chooses one of 150 frames by rounding up and clamping: 0.35 gives ceil(52.15) = 53, and
        // 0.72 gives ceil(107.28) = 108.
        const int frame = juce::jlimit (0, 149, (int) std::ceil (value * 149.0f));
        const int r = juce::jmin (area.getWidth(), area.getHeight()) / 2;
        // x0 is the area's centre minus the radius minus one. The image is then shifted by half
        // the difference between the area's width and the frame width.
        const int x0 = (int) ((float) area.getX() + (float) area.getWidth() * 0.5f - (float) r - 1.0f);
        // Frames are stacked vertically, each square and Wi tall, so frame n starts at source y =
        // n·Wi.
        g.drawImage (im, x0 + (area.getWidth() - Wi) / 2, area.getY(), Wi, Wi, 0, frame * Wi, Wi, Wi);
    }

    void valueBox (Graphics& g, juce::Rectangle<int> r, const juce::String& t) const
    {
        const auto& im = img ("valueBox");
        // Drawn at the image's own height with caps of 10.5·scale and a stretched centre column.
        // The text is centred over the whole given rectangle.
        three (g, im, r.withHeight (im.getHeight()), (int) (10.5f * sc.s), true);
        text (g, t, r, 14.0f * sc.s, false, juce::Colours::white);
    }

    void caption (Graphics& g, juce::Rectangle<int> control, const juce::String& t, int offset = 0) const
    {
        // The caption sits above the control: it starts 19.5·scale above the top, plus offset, is
        // 20.5·scale tall, and is widened by 4 px on each side.
        const auto r = juce::Rectangle<int> (control.getX() - 4, control.getY() + (int) (-19.5f * sc.s) + offset,
                                             control.getWidth() + 8, (int) (20.5f * sc.s));
        text (g, t, r, 12.0f * sc.s, true, Colour (0xffaeb4bd));
    }

    // A slider with a knob and a value box below it.
    void knobSlider (Graphics& g, const char* stem, juce::Rectangle<int> r, int knobW, int knobH, int boxW, float v,
                     const juce::String& value, const juce::String& name, int captionOffset = 0) const
    {
        // The knob sits at the top left of r. The box is S(21) tall, anchored to r's bottom and
        // centred horizontally using boxW.
        const int boxH = S (21);
        knob (g, stem, { r.getX(), r.getY(), knobW, knobH }, v);
        valueBox (g, { r.getX() + (r.getWidth() - boxW) / 2, r.getBottom() - boxH, boxW, boxH }, value);
        caption (g, r, name, captionOffset);
    }
};

// Paints a black plot with 11 vertical and 5 horizontal one-pixel grid lines, at twelfths and
// sixths of its size.
void drawDisplay (Graphics& g, const Face& f, juce::Rectangle<int> d)
{
    g.setColour (juce::Colours::black);
    g.fillRect (d);
    const float s = f.sc.s;
    g.setColour (Colour (0xff1c1c1c));
    for (int i = 1; i < 12; ++i)
        g.fillRect ((float) d.getX() + (float) d.getWidth() * (float) i / 12.0f, (float) d.getY(), 1.0f, (float) d.getHeight());
    for (int i = 1; i < 6; ++i)
        g.fillRect ((float) d.getX(), (float) d.getY() + (float) d.getHeight() * (float) i / 6.0f, (float) d.getWidth(), 1.0f);

    // a made-up equaliser curve
    Path curve, fill;
    const float mid = (float) d.getCentreY();
    auto y = [&] (float t)
    {
        // Screen y grows downward. The minus terms lift the curve: a bump of 40·s at t = 0.3 and a
        // logistic shelf of 18·s rising past t = 0.85. The plus term sinks it by 25·s at t = 0.62.
        return mid - 40.0f * s * std::exp (-std::pow ((t - 0.3f) / 0.06f, 2.0f)) + 25.0f * s * std::exp (-std::pow ((t - 0.62f) / 0.08f, 2.0f))
               - 18.0f * s / (1.0f + std::exp (-(t - 0.85f) / 0.03f));
    };
    // 201 points run from the left edge to the right edge.
    for (int i = 0; i <= 200; ++i)
    {
        const float t = (float) i / 200.0f, x = (float) d.getX() + t * (float) d.getWidth();
        if (i == 0) curve.startNewSubPath (x, y (t)); else curve.lineTo (x, y (t));
    }
    // The fill copies the curve and closes it along the midline, so only the area between the
    // curve and the centre is tinted.
    fill = curve;
    fill.lineTo ((float) d.getRight(), mid);
    fill.lineTo ((float) d.getX(), mid);
    fill.closeSubPath();
    g.setColour (Colour (0x44feca23));
    g.fillPath (fill);
    g.setColour (Colour (0xfffeca23));
    g.strokePath (curve, juce::PathStrokeType (2.0f * s));

    const int size = (int) (40.5f * s);
    // At 100 % the band handles, but not the filter handles, sit one pixel lower.
    const int dy = s == 1.0f ? 1 : 0;
    // Each handle has its place t along the plot, a sheet stem, a column and row in that sheet's
    // grid of size×size cells, a label and a selected flag.
    struct H { float t; const char* sheet; int col, row; const char* label; bool selected; };
    const H handles[] = {
        { 0.3f, "bandSheetA", 6, 8, "I", true },
        { 0.62f, "bandSheetA", 7, 2, "II", false },
        { 0.85f, "bandSheetC", 1, 9, "III", false },
        { 0.45f, "bandSheetB", 7, 5, "IV", false },
        { 0.06f, "bandSheetA", 2, 0, "HP", true },
        { 0.97f, "bandSheetA", 3, 0, "LP", false },
    };
    for (const auto& h : handles)
    {
        const auto& sheet = f.img (h.sheet);
        const int cx = d.getX() + (int) (h.t * (float) d.getWidth()) - size / 2;
        const int cy = (int) y (h.t) - size / 2;
        // Handles taken from columns 2 and 3 count as filter handles and skip the dy shift.
        const bool filter = h.col == 2 || h.col == 3;
        g.setOpacity (1.0f);
        g.drawImage (sheet, cx, cy + (filter ? 0 : dy), size, size, h.col * size, h.row * size, size, size);
        g.setFont (juce::Font (f.bold).withHeight (11.5f * s));
        // Unselected labels use half-alpha white scaled by a further 0.7.
        g.setColour (h.selected ? juce::Colours::white : Colour (0x7fffffff).withMultipliedAlpha (0.7f));
        g.drawText (h.label, cx, cy + (filter ? 0 : dy), size, size, juce::Justification::centred, false);
    }
    g.setOpacity (1.0f);
    const auto& markerA = f.img ("handleMarkerA");
    // Per-scale pixel offsets of the marker, indexed by si.
    const int off[3][2] = { { 8, 8 }, { 10, 9 }, { 12, 11 } };
    // the wide band's handle sits left of the plot at the wide band's gain
    const int wideX = d.getX() + f.S (40.0f) - size / 2 - (int) (15.5f * s);
    g.drawImageAt (markerA, wideX + off[f.si][0], (int) mid - size / 2 + off[f.si][1]);
}

// The nine-slice drawing of the editor's background, as the editor does it.
void nineSlice (Graphics& g, const Image& im, juce::Rectangle<int> r, int L, int T, int R, int B)
{
    // Source cut lines xs/ys and destination lines xd/yd split the image into nine cells. Corners
    // keep their size while edges and middle stretch. Cells with no positive destination size are
    // skipped, so a rectangle narrower than L + R draws no reversed middle.
    const int W = im.getWidth(), H = im.getHeight();
    const int xs[4] = { 0, L, W - R, W }, ys[4] = { 0, T, H - B, H };
    const int xd[4] = { r.getX(), r.getX() + L, r.getRight() - R, r.getRight() };
    const int yd[4] = { r.getY(), r.getY() + T, r.getBottom() - B, r.getBottom() };
    g.setOpacity (1.0f);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            if (xd[i + 1] > xd[i] && yd[j + 1] > yd[j])
                g.drawImage (im, xd[i], yd[j], xd[i + 1] - xd[i], yd[j + 1] - yd[j], xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]);
}

// A width or height of 0 means the background's own width, or its height plus the top strip.
// displayHidden drops both the display and the resize mark.
Image drawFace (const std::vector<std::array<Image, 3>>& images, int si, juce::Typeface::Ptr regular, juce::Typeface::Ptr bold,
                int width = 0, int height = 0, bool displayHidden = false)
{
    Face f { images, si, Scale { scales[si] }, regular, bold };
    // Top strip height per scale. The background is clipped below it, so the strip stays black
    // from fillAll.
    const int tb[3] = { 28, 35, 42 };
    const int T = tb[si];
    const auto& bg = f.img ("background");
    const int W = width > 0 ? width : bg.getWidth(), H = height > 0 ? height : bg.getHeight() + T;

    Image face (Image::RGB, W, H, true);
    Graphics g (face);
    g.fillAll (juce::Colours::black);
    {
        Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (0, T, W, H - T);
        const float s = f.sc.s;
        // Insets scale with s and truncate: at 125 % they are 375, 100, 375 and 400.
        nineSlice (g, bg, { 0, T, W, H - T }, (int) (300.5f * s), (int) (80.5f * s), (int) (300.5f * s), (int) (320.5f * s));
    }
    const auto& panel = f.img ("bottomPanel");
    const int panelTop[3] = { 150, 186, 223 };
    // The panel is centred horizontally, with its top panelTop[si] pixels above the bottom edge.
    g.drawImageAt (panel, (W - panel.getWidth()) / 2, H - panelTop[si]);

    auto S = [&] (float c) { return f.S (c); };
    // x0 centres a control block that is 454 wide at 100 %.
    const int x0 = (W - S (454)) / 2;

    if (! displayHidden)
        drawDisplay (g, f, { S (10), T + S (10), W - S (21), H - S (276) });

    // the band selector row
    const char* numerals[] = { "I", "II", "III", "IV" };
    for (int b = 0; b < 4; ++b)
    {
        const juce::Rectangle<int> sel (x0 + S (63) + b * (S (55) + 1), H - S (222), S (55), S (40));
        f.toggle (g, "medButtonTypoOn", "medButtonOff", b == 0, sel, numerals[b], 19.0f, 0, (int) (4.5f * f.sc.s));
        const juce::Rectangle<int> act (sel.getX(), H - S (222) + S (38), S (55), S (21));
        f.toggle (g, "toggleOn", "toggleOff", b != 2, act, "ON", 13.0f, 0, (int) (1.5f * f.sc.s));
    }
    f.toggle (g, "bigButtonOn", "bigButtonOff", false, { x0 + S (300), H - S (222), S (48), S (64) }, "BAND\nSOLO", 13.0f, 0, (int) (4.5f * f.sc.s));
    f.toggle (g, "bigButtonOn", "bigButtonOff", true, { x0 + S (348), H - S (222), S (48), S (64) }, "ORDER\nBY\nFREQ", 13.0f, 0, (int) (4.5f * f.sc.s));
    f.toggle (g, "medButtonOn", "medButtonOff", false, { W - S (76), H - S (222), S (55), S (40) }, "BYPASS", 13.0f, 0, (int) (4.5f * f.sc.s));
    f.toggle (g, "buttonYellowOn", "buttonOff", true, { W - S (76), H - S (222) + S (38), S (56), S (26) }, "GR DELTA", 13.0f, (int) (2 * f.sc.s), (int) (5.5f * f.sc.s));

    // band 1's set
    const int row = H - S (138);
    // Only the X of each rectangle is used; the images draw at their own size.
    const juce::Rectangle<int> shapes[3] = { { x0 + S (-4), row, S (42), S (26) }, { x0 + S (35), row, S (42), S (26) }, { x0 + S (74), row, S (42), S (26) } };
    g.setOpacity (1.0f);
    g.drawImageAt (f.img ("imageButtonCOff"), shapes[0].getX(), row);
    g.drawImageAt (f.img ("imageButtonAOn"), shapes[1].getX(), row);
    g.drawImageAt (f.img ("imageButtonBOff"), shapes[2].getX(), row);
    f.toggle (g, "buttonOn", "buttonOff", true, { x0 + S (231), row, S (76), S (26) }, "THRESHOLD", 13.0f, (int) (2 * f.sc.s), (int) (5.5f * f.sc.s));
    f.toggle (g, "squareButtonOn", "squareButtonOff", false, { x0 + S (318), row, S (61), S (26) }, "WB", 13.0f, (int) (2 * f.sc.s), (int) (5.5f * f.sc.s), true);
    f.text (g, "BAND I", { x0 + S (378), H - S (135), S (90), S (20) }, 13.0f * f.sc.s, true, Colour (0xffdfe3e8));

    f.knobSlider (g, "knobSmall", { x0, H - S (89), S (50), S (74) }, S (50), S (50), S (54), 0.35f, "0.71", "Q");
    f.knobSlider (g, "knobSmall", { x0 + S (68), H - S (89), S (50), S (74) }, S (50), S (50), S (54), 0.55f, "1.2 kHz", "FREQ");
    f.knobSlider (g, "knobLarge", { x0 + S (138), H - S (112), S (76), S (97) }, S (75), S (76), S (58), 0.72f, "+4.8 dB", "GAIN",
                  (int) std::floor (-5.0f * f.sc.s + 0.5f));
    f.knobSlider (g, "knobMedium", { x0 + S (233), H - S (106), S (70), S (91) }, S (69), S (70), S (58), 0.3f, "-24.0 dB", "");
    {
        // the level ring a slider draws in the knob's outer band (here a gain change on the threshold knob)
        const auto area = juce::Rectangle<float> ((float) (x0 + S (233)), (float) (H - S (106)), (float) S (69), (float) S (70));
        // Maps 0..1 to −134..+134 degrees in radians, clockwise from straight up, the same span as
        // the knob frames.
        auto angle = [] (float p) { return (p * 268.0f - 134.0f) * juce::MathConstants<float>::pi / 180.0f; };
        Path ring;
        // An inner proportion of 0.88 leaves a thin outer band between 12 % and 30 % of the
        // travel.
        ring.addPieSegment (area, angle (0.12f), angle (0.3f), 0.88f);
        g.setColour (Colour (0xff2070cc));
        g.fillPath (ring);
    }
    f.knobSlider (g, "knobSmall", { x0 + S (325), H - S (89), S (50), S (74) }, S (49), S (49), S (54), 0.62f, "3.0:1", "RATIO");
    const juce::Rectangle<int> attack (x0 + S (398), H - S (88) - 1, S (50) + S (2), S (21));
    const juce::Rectangle<int> release (x0 + S (398), H - S (36), S (50) + S (2), S (21));
    f.valueBox (g, attack, "10 ms");
    f.caption (g, attack, "ATTACK");
    f.valueBox (g, release, "120 ms");
    f.caption (g, release, "RELEASE");

    // filters
    f.toggle (g, "buttonOn", "buttonOff", true, { S (20), row, S (55), S (26) }, "HP", 13.0f, (int) (2 * f.sc.s), (int) (5.5f * f.sc.s));
    f.toggle (g, "buttonOn", "buttonOff", false, { S (82), row, S (55), S (26) }, "LP", 13.0f, (int) (2 * f.sc.s), (int) (5.5f * f.sc.s));
    for (int i = 0; i < 2; ++i)
    {
        // The two filter columns start at S(19) and S(81).
        const juce::Rectangle<int> freq (S (19) + i * (S (81) - S (19)), H - S (88) + S (3), S (56), S (21));
        f.valueBox (g, freq, i == 0 ? "30 Hz" : "18 kHz");
        f.caption (g, freq, "FREQ");
        const juce::Rectangle<int> slope (S (19) + i * (S (81) - S (19)), H - S (36), S (56), S (21));
        // Because the 100 % image is used, the caps stay at 10 pixels at every scale.
        f.three (g, f.img100 ("valueBox"), slope, 10, false, slope.getHeight());   // the combo box stretches the 100 % image
        f.text (g, "24 dB", slope, 13.0f * f.sc.s, false, juce::Colours::white);
        f.caption (g, slope, "SLOPE");
    }

    // output
    f.toggle (g, "buttonOn", "buttonOff", false, { W - S (139), row, S (55), S (26) }, "EQ GAIN", 13.0f, (int) (2 * f.sc.s), (int) (5.5f * f.sc.s));
    f.knobSlider (g, "knobSmall", { W - S (136), H - S (89), S (50), S (74) }, S (50), S (50), S (54), 1.0f, "100 %", "DRY MIX");
    f.knobSlider (g, "knobSmall", { W - S (73), H - S (115), S (50), S (74) }, S (49), S (49), S (54), 0.5f, "0.0 dB", "OUT GAIN");

    if (! displayHidden)
    {
        // the resize corner's mark
        const float s = f.sc.s, w = (float) W, h = (float) (H - T);
        Graphics::ScopedSaveState save (g);
        g.setOrigin (0, T);
        g.setColour (Colour (0xff414141));
        g.fillRect (w - 16 * s, h - 19 * s, 8 * s, 8 * s);
        g.fillRect (w - 18 * s, h - 21 * s, 7 * s, 7 * s);
        g.setColour (Colour (0xff232323));
        g.drawRect (juce::Rectangle<float> (w - 18 * s, h - 21 * s, 7 * s, 7 * s), s);
    }
    return face;
}
} // namespace

std::array<Image, 3> makeMockups (const std::vector<std::array<Image, 3>>& images, juce::Typeface::Ptr regular, juce::Typeface::Ptr bold)
{
    // One face per scale, each at the background's natural size.
    return { drawFace (images, 0, regular, bold), drawFace (images, 1, regular, bold), drawFace (images, 2, regular, bold) };
}

// The fixed sizes make the nine-slice stretch the background, or squeeze it for the compact face.
std::array<Image, 2> makeStretchedMockups (const std::vector<std::array<Image, 3>>& images, juce::Typeface::Ptr regular,
                                           juce::Typeface::Ptr bold)
{
    // a large window at 125 % and the compact editor (display hidden) at 100 %
    return { drawFace (images, 1, regular, bold, 1500, 900), drawFace (images, 0, regular, bold, 830, 264, true) };
}

} // namespace artgen
