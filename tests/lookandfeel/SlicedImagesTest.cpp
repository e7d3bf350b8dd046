/*
 * Checks the sliced-image helpers against images whose pixels are known in advance. Probe skins
 * split into nine uniform colour regions are drawn onto a canvas of a fixed background colour, so
 * exact or near colour checks show where each region landed and which pixels were left alone. The
 * tests cover the rule that maps an interface scale to an image set and resource name, nine- and
 * three-slice drawing at natural, stretched and squeezed sizes, decoding embedded PNG bytes with
 * reuse of the decoded pixels, and mapping a value to a film-strip frame, its angle and its
 * drawing.
 */
#include "lookandfeel/SlicedImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Every canvas starts in this colour, so a pixel still equal to it was not drawn on.
const juce::Colour background (0xff102030);

// A probe skin whose nine regions each have their own uniform colour, so
// that any stretching of a region keeps its colour exactly.
juce::Colour regionColour (int column, int row)
{
    // Red follows the column and green the row in steps of 80, with blue fixed: column 2, row 1 is
    // (200, 120, 200). The steps far exceed near's tolerance of 3.
    return juce::Colour ((juce::uint8) (40 + 80 * column), (juce::uint8) (40 + 80 * row), (juce::uint8) 200);
}

// With w 30 and right 6, x 24 to 29 is column 2; rows are split the same way by top and bottom.
juce::Image probe (int w, int h, SliceBorders b)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int column = x < b.left ? 0 : (x >= w - b.right ? 2 : 1);
            const int row = y < b.top ? 0 : (y >= h - b.bottom ? 2 : 1);
            image.setPixelAt (x, y, regionColour (column, row));
        }
    return image;
}

// Stretched slices go through JUCE's bilinear resampler, which may shade the
// outermost destination pixels of a slice by a step or two.
bool near (juce::Colour a, juce::Colour b)
{
    // Each colour channel may differ by up to 3, but alpha must match exactly.
    return std::abs (a.getRed() - b.getRed()) <= 3 && std::abs (a.getGreen() - b.getGreen()) <= 3
        && std::abs (a.getBlue() - b.getBlue()) <= 3 && a.getAlpha() == b.getAlpha();
}

juce::Image canvas (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), background);
    return image;
}

// PNG bytes in memory, the form the byte-based draw calls take.
juce::MemoryBlock pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}
} // namespace

TEST (SlicedImages, ScaleSetRuleIsExact)
{
    EXPECT_EQ (imageScalePercent (1.0f), 100);
    EXPECT_EQ (imageScalePercent (1.25f), 125);
    EXPECT_EQ (imageScalePercent (1.5f), 150);
    // Only an exact scale picks its set: a hair under 1.25, or 2.0, falls back to the 100 set.
    EXPECT_EQ (imageScalePercent (1.2499999f), 100);
    EXPECT_EQ (imageScalePercent (2.0f), 100);
    EXPECT_EQ (imageResourceName ("knobSmall", 1.25f), "knobSmall125_png");
    EXPECT_EQ (imageResourceName ("background", 1.2f), "background100_png");

    // An unknown design yields null data of size 0, and getScaledImage yields an invalid image.
    const auto missing = findEmbeddedImage ("noSuchDesign", 1.0f);
    EXPECT_EQ (missing.data, nullptr);
    EXPECT_EQ (missing.size, 0);
    EXPECT_FALSE (getScaledImage ("noSuchDesign", 1.5f).isValid());
}

TEST (SlicedImages, NineSliceAtTheImageSizeReproducesItPixelForPixel)
{
    // Read as left 5, top 4, right 6, bottom 3, matching the region table in the stretch test.
    const SliceBorders b { 5, 4, 6, 3 };
    const auto source = probe (30, 20, b);
    auto out = canvas (40, 30);
    {
        juce::Graphics g (out);
        drawNineSliceImage (g, source, { 7, 6, 30, 20 }, b);
    }

    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ (out.getPixelAt (x + 7, y + 6), source.getPixelAt (x, y)) << x << "," << y;

    // (6, 6) is just left of the drawing, and (37, 26) is the first pixel past its right and
    // bottom edges, at 7 + 30 and 6 + 20.
    EXPECT_EQ (out.getPixelAt (6, 6), background);
    EXPECT_EQ (out.getPixelAt (37, 26), background);
}

TEST (SlicedImages, StretchedNineSliceKeepsCornersAndStretchesEdges)
{
    const SliceBorders b { 5, 4, 6, 3 };
    const auto source = probe (30, 20, b);
    auto out = canvas (100, 60);
    {
        juce::Graphics g (out);
        // The 19-pixel middle width (30 − 5 − 6) stretches to 89, and the 13-pixel middle height
        // (20 − 4 − 3) stretches to 53.
        drawNineSliceImage (g, source, { 0, 0, 100, 60 }, b);
    }

    // Every region's area at the destination, and its colour.
    const int xs[3][2] = { { 0, 5 }, { 5, 94 }, { 94, 100 } };
    const int ys[3][2] = { { 0, 4 }, { 4, 57 }, { 57, 60 } };

    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            for (int y = ys[row][0]; y < ys[row][1]; ++y)
                for (int x = xs[column][0]; x < xs[column][1]; ++x)
                {
                    if (row != 1 && column != 1) // corners are copied 1:1
                        ASSERT_EQ (out.getPixelAt (x, y), regionColour (column, row)) << x << "," << y;
                    else
                        ASSERT_TRUE (near (out.getPixelAt (x, y), regionColour (column, row))) << x << "," << y;
                }
}

TEST (SlicedImages, ThreeSliceIsDrawnAtTheImageHeightOnly)
{
    const SliceBorders b { 10, 0, 10, 0 };
    const auto source = probe (55, 21, b);
    auto out = canvas (120, 40);
    {
        juce::Graphics g (out);
        drawThreeSliceImage (g, source, { 0, 0, 120, 40 }, b, false);
    }

    // The caps are 10 wide: x 0 to 9 is the left cap, 10 to 109 the middle, 110 to 119 the right
    // cap; with top and bottom 0, every row is probe row 1.
    EXPECT_EQ (out.getPixelAt (0, 0), regionColour (0, 1));
    EXPECT_EQ (out.getPixelAt (9, 20), regionColour (0, 1));
    EXPECT_EQ (out.getPixelAt (10, 10), regionColour (1, 1));
    EXPECT_EQ (out.getPixelAt (109, 10), regionColour (1, 1));
    EXPECT_EQ (out.getPixelAt (110, 10), regionColour (2, 1));
    EXPECT_EQ (out.getPixelAt (119, 20), regionColour (2, 1));

    for (int x = 0; x < 120; ++x)
        ASSERT_EQ (out.getPixelAt (x, 21), background) << x; // rows from the image height on stay untouched
}

TEST (SlicedImages, ThreeSliceCentreColumnIsTheImagesMiddleColumn)
{
    // A 55-pixel skin whose every column differs: the middle is column 27.
    juce::Image source (juce::Image::ARGB, 55, 21, true);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 55; ++x)
            source.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 4), (juce::uint8) (y * 10), (juce::uint8) 255));

    auto out = canvas (90, 21);
    {
        juce::Graphics g (out);
        // With true, the centre repeats one source column, 55 / 2 = 27 in integer division.
        drawThreeSliceImage (g, source, { 0, 0, 90, 21 }, { 10, 0, 10, 0 }, true);
    }

    for (int y = 0; y < 21; ++y)
    {
        for (int x = 10; x < 80; ++x)
            ASSERT_EQ (out.getPixelAt (x, y), source.getPixelAt (27, y)) << x << "," << y;

        // The caps copy straight, and the right cap is aligned to the area's right edge, so x 85
        // maps to 85 − (90 − 55) = 50.
        EXPECT_EQ (out.getPixelAt (3, y), source.getPixelAt (3, y));
        EXPECT_EQ (out.getPixelAt (85, y), source.getPixelAt (50, y));
    }
}

TEST (SlicedImages, NarrowAreaOverlapsTheCapsAndDrawsNoMiddle)
{
    const SliceBorders b { 10, 0, 10, 0 };
    auto out = canvas (30, 21);
    {
        juce::Graphics g (out);
        drawThreeSliceImage (g, probe (55, 21, b), { 0, 0, 15, 21 }, b, false);
    }

    // The left cap covers x 0 to 4, then the right cap, placed at 15 − 10 = 5, covers the rest; x
    // 15 lies outside the area.
    EXPECT_EQ (out.getPixelAt (4, 5), regionColour (0, 1));
    EXPECT_EQ (out.getPixelAt (5, 5), regionColour (2, 1)); // the right cap drawn last, from x = 5
    EXPECT_EQ (out.getPixelAt (14, 5), regionColour (2, 1));
    EXPECT_EQ (out.getPixelAt (15, 5), background);
}

TEST (SlicedImages, EmbeddedBytesDecodeOnceAndBadBytesDrawNothing)
{
    // static keeps one buffer at one address for every call in this test.
    static const auto png = pngOf (probe (20, 10, { 4, 0, 4, 0 }));

    const auto first = getEmbeddedImage (png.getData(), (int) png.getSize());
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getWidth(), 20);

    // The same bytes give the very same decoded pixels, also after JUCE's own
    // cache would have let them go.
    juce::ImageCache::releaseUnusedImages();
    // Compares pixel-data pointers, so the second call must return the same decoded object, not
    // just equal pixels.
    EXPECT_EQ (getEmbeddedImage (png.getData(), (int) png.getSize()).getPixelData(), first.getPixelData());

    auto out = canvas (40, 10);
    {
        juce::Graphics g (out);
        // The byte overload decodes and draws in one call; x 20 of 40 falls in the middle region.
        drawThreeSliceImage (g, png.getData(), (int) png.getSize(), { 0, 0, 40, 10 }, { 4, 0, 4, 0 }, false);
    }
    EXPECT_EQ (out.getPixelAt (20, 5), regionColour (1, 1));

    static const char garbage[] = "not an image";
    auto untouched = canvas (40, 10);
    {
        juce::Graphics g (untouched);
        drawThreeSliceImage (g, garbage, (int) sizeof (garbage), { 0, 0, 40, 10 }, { 4, 0, 4, 0 }, true);
        drawNineSliceImage (g, garbage, (int) sizeof (garbage), { 0, 0, 40, 10 }, { 4, 4, 4, 4 });
        // Null data of size 0 is accepted too and draws nothing.
        drawNineSliceImage (g, nullptr, 0, { 0, 0, 40, 10 }, { 4, 4, 4, 4 });
    }
    for (int x = 0; x < 40; ++x)
        ASSERT_EQ (untouched.getPixelAt (x, 5), background);
}

TEST (FilmStrip, ValueGivesFrameAndAngle)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    struct Row { double value, minimum, maximum; int frame; };
    // The expected frame is the position in the range times 149, rounded up and clamped to 0 to
    // 149, and 0 for an empty or non-finite input. For example, 0.999 gives 148.85, so 149; 10005
    // in 10 to 20000 is 9995 / 19990 = 0.5, so 75.
    const Row rows[] = {
        { 0.0, 0.0, 1.0, 0 },
        { 1.0, 0.0, 1.0, 149 },
        { 0.5, 0.0, 1.0, 75 },           // ceil (74.5)
        { 10.0, 10.0, 20000.0, 0 },
        { 10005.0, 10.0, 20000.0, 75 },  // linear in value whatever the slider's skew
        { 20000.0, 10.0, 20000.0, 149 },
        { -30.0, -60.0, 0.0, 75 },
        { 1.0 / 149.0, 0.0, 1.0, 1 },
        { 0.999, 0.0, 1.0, 149 },
        { 5.0, 5.0, 5.0, 0 },            // empty range
        { nan, 0.0, 1.0, 0 },
        { 0.5, nan, 1.0, 0 },
        { 0.5, 0.0, inf, 0 },
        { inf, 0.0, 1.0, 0 },
        { 3.0, 0.0, 1.0, 149 },          // beyond the range
        { -3.0, 0.0, 1.0, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.value) + " in " + juce::String (row.minimum) + ".." + juce::String (row.maximum));
        const int frame = filmStripFrame (row.value, row.minimum, row.maximum, 150);
        EXPECT_EQ (frame, row.frame);

        // The art turns the knob from −134° at frame 0 to +134° at the last.
        const double angle = filmStripAngleDegrees (frame, 150);
        // 268 degrees spread over 149 steps: frame 75 gives −134 + 268 × 75 / 149 ≈ 0.9, which the
        // check after the loop expects.
        EXPECT_NEAR (angle, -134.0 + 268.0 * frame / 149.0, 1.0e-9);
        EXPECT_GE (angle, -134.0);
        EXPECT_LE (angle, 134.0);
    }

    EXPECT_EQ (filmStripFrame (0.5, 0.0, 1.0, 0), 0);
    EXPECT_NEAR (filmStripAngleDegrees (75, 150), 0.9, 0.01);
}

TEST (FilmStrip, FramesAreSquaresOfTheStripAndABrokenStripDrawsNothing)
{
    // 4 wide and 12 tall, so three 4 by 4 frames stacked downwards, in reds 0, 100 and 200.
    juce::Image strip (juce::Image::ARGB, 4, 12, true);
    for (int frame = 0; frame < 3; ++frame)
        strip.clear ({ 0, frame * 4, 4, 4 }, juce::Colour ((juce::uint8) (frame * 100), 0, 0));

    // The frame count is the height over the width, and an empty image has 0 frames.
    EXPECT_EQ (filmStripFrameCount (strip), 3);
    EXPECT_EQ (filmStripFrameCount ({}), 0);

    auto out = canvas (10, 10);
    {
        juce::Graphics g (out);
        // Frame 2, red 200, is drawn with its top-left at (3, 1), so it covers x 3 to 6 and y 1 to
        // 4.
        drawFilmStripFrame (g, strip, 2, 3, 1);
        drawFilmStripFrame (g, strip, 3, 0, 0);  // no such frame
        drawFilmStripFrame (g, {}, 0, 0, 0);     // a strip that did not decode
    }

    EXPECT_EQ (out.getPixelAt (3, 1), juce::Colour ((juce::uint8) 200, 0, 0));
    EXPECT_EQ (out.getPixelAt (6, 4), juce::Colour ((juce::uint8) 200, 0, 0));
    // (2, 1) and (7, 1) sit just left and right of the frame; (0, 0) stays untouched only if both
    // draws at the origin draw nothing.
    EXPECT_EQ (out.getPixelAt (2, 1), background);
    EXPECT_EQ (out.getPixelAt (7, 1), background);
    EXPECT_EQ (out.getPixelAt (0, 0), background);
}
