// The compiled-in skin images: every design at every scale is there, decodes
// at its size and is cut the way its users cut it. Catches missing, swapped,
// wrongly sized or wrongly drawn art.

#include "lookandfeel/SlicedImages.h"

#include "VellResources.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
enum class Cut { single, strip, sheet, threeSlice, nineSlice, hardEdged };

struct Entry
{
    const char* stem;
    int w[3], h[3];
    Cut cut;
};

const Entry manifest[] = {
    { "background", { 830, 1038, 1245 }, { 570, 713, 855 }, Cut::nineSlice },
    { "bottomPanel", { 532, 666, 801 }, { 148, 183, 220 }, Cut::single },
    { "knobMedium", { 70, 88, 106 }, { 10500, 13200, 15900 }, Cut::strip },
    { "knobSmall", { 50, 62, 76 }, { 7500, 9300, 11400 }, Cut::strip },
    { "knobLarge", { 76, 96, 114 }, { 11400, 14400, 17100 }, Cut::strip },
    { "bandSheetA", { 320, 400, 480 }, { 440, 550, 660 }, Cut::sheet },
    { "bandSheetB", { 320, 400, 480 }, { 440, 550, 660 }, Cut::sheet },
    { "bandSheetC", { 320, 400, 480 }, { 440, 550, 660 }, Cut::sheet },
    { "handleMarkerA", { 23, 29, 35 }, { 25, 32, 38 }, Cut::single },
    { "handleMarkerB", { 23, 29, 35 }, { 25, 32, 38 }, Cut::single },
    { "imageButtonAOn", { 42, 53, 63 }, { 26, 33, 39 }, Cut::hardEdged },
    { "imageButtonAOff", { 42, 53, 63 }, { 26, 33, 39 }, Cut::hardEdged },
    { "imageButtonBOn", { 42, 53, 63 }, { 26, 33, 39 }, Cut::hardEdged },
    { "imageButtonBOff", { 42, 53, 63 }, { 26, 33, 39 }, Cut::hardEdged },
    { "imageButtonCOn", { 42, 53, 63 }, { 26, 33, 39 }, Cut::hardEdged },
    { "imageButtonCOff", { 42, 53, 63 }, { 26, 33, 39 }, Cut::hardEdged },
    { "buttonOn", { 76, 95, 114 }, { 26, 33, 39 }, Cut::threeSlice },
    { "buttonOff", { 76, 95, 114 }, { 26, 33, 39 }, Cut::threeSlice },
    { "buttonYellowOn", { 76, 95, 114 }, { 26, 33, 39 }, Cut::threeSlice },
    { "toggleOn", { 55, 69, 83 }, { 21, 26, 32 }, Cut::threeSlice },
    { "toggleOff", { 55, 69, 83 }, { 21, 26, 32 }, Cut::threeSlice },
    { "squareButtonOn", { 26, 33, 39 }, { 26, 33, 39 }, Cut::threeSlice },
    { "squareButtonOff", { 26, 33, 39 }, { 26, 33, 39 }, Cut::threeSlice },
    { "bigButtonOn", { 48, 60, 72 }, { 64, 80, 96 }, Cut::threeSlice },
    { "bigButtonOff", { 48, 60, 72 }, { 64, 80, 96 }, Cut::threeSlice },
    { "medButtonOn", { 55, 69, 83 }, { 40, 50, 60 }, Cut::threeSlice },
    { "medButtonTypoOn", { 55, 69, 83 }, { 40, 50, 60 }, Cut::threeSlice },
    { "medButtonOff", { 55, 69, 83 }, { 40, 50, 60 }, Cut::threeSlice },
    { "valueBox", { 55, 68, 82 }, { 21, 26, 31 }, Cut::threeSlice },
};

const float scales[3] = { 1.0f, 1.25f, 1.5f };
const int caps[3] = { 10, 13, 15 };

// Decoded straight from the compiled-in bytes, independent of the image holder.
juce::Image decode (const char* stem, int scaleIndex)
{
    const auto bytes = findEmbeddedImage (stem, scales[scaleIndex]);
    if (bytes.data == nullptr)
        return {};
    return juce::ImageFileFormat::loadFrom (bytes.data, (size_t) bytes.size);
}

std::string where (const char* stem, int scaleIndex)
{
    return std::string (stem) + " at " + std::to_string ((int) (scales[scaleIndex] * 100.0f)) + " %";
}

// Column x of the image equals column source, every row, every channel.
bool sameColumn (const juce::Image& img, int x, int source)
{
    for (int y = 0; y < img.getHeight(); ++y)
        if (img.getPixelAt (x, y) != img.getPixelAt (source, y))
            return false;
    return true;
}
} // namespace

TEST (ImageManifest, EveryDesignDecodesAtItsSizeAndCut)
{
    for (const auto& e : manifest)
        for (int s = 0; s < 3; ++s)
        {
            SCOPED_TRACE (where (e.stem, s));
            const auto img = decode (e.stem, s);
            ASSERT_TRUE (img.isValid());
            EXPECT_EQ (img.getWidth(), e.w[s]);
            EXPECT_EQ (img.getHeight(), e.h[s]);

            switch (e.cut)
            {
                case Cut::strip:
                    EXPECT_EQ (img.getHeight() % img.getWidth(), 0);
                    EXPECT_EQ (filmStripFrameCount (img), 150);
                    break;
                case Cut::sheet:
                {
                    const int cell = (int) (40.5f * scales[s]);   // the handle size
                    EXPECT_EQ (img.getWidth(), 8 * cell);
                    EXPECT_EQ (img.getHeight(), 11 * cell);
                    break;
                }
                case Cut::threeSlice:
                    // the stretched middle must not change along its length
                    for (int x = caps[s]; x < img.getWidth() - caps[s]; ++x)
                        ASSERT_TRUE (sameColumn (img, x, img.getWidth() / 2)) << "column " << x;
                    break;
                case Cut::nineSlice:
                    EXPECT_FALSE (img.hasAlphaChannel() && img.getPixelAt (img.getWidth() / 2, img.getHeight() / 2).getAlpha() < 255)
                        << "the editor's background is opaque";
                    break;
                case Cut::single:
                case Cut::hardEdged:
                    break;
            }
        }
}

TEST (ImageManifest, TheSetHoldsExactlyTheListedImages)
{
    std::set<std::string> listed;
    for (const auto& e : manifest)
        for (int s = 0; s < 3; ++s)
            listed.insert (imageResourceName (e.stem, scales[s]).toStdString());
    ASSERT_EQ (listed.size(), 87u);

    std::set<std::string> embedded;
    for (int i = 0; i < VellResources::namedResourceListSize; ++i)
        if (juce::String (VellResources::namedResourceList[i]).endsWith ("_png"))
            embedded.insert (VellResources::namedResourceList[i]);
    EXPECT_EQ (embedded, listed);
}

// The shape buttons count clicks by alpha (threshold 0.5, so JUCE hits alpha
// above 128 only) on whichever image shows: each pixel is either fully
// clickable or not at all, and on and off cover the same pixels, so the click
// area is neither off by one nor dependent on the button's state.
TEST (ImageManifest, ShapeButtonsHaveHardEdgesAndOneOutlineOnAndOff)
{
    for (const char* shape : { "imageButtonA", "imageButtonB", "imageButtonC" })
        for (int s = 0; s < 3; ++s)
        {
            SCOPED_TRACE (where (shape, s));
            const auto on = decode ((juce::String (shape) + "On").toRawUTF8(), s);
            const auto off = decode ((juce::String (shape) + "Off").toRawUTF8(), s);
            ASSERT_TRUE (on.isValid() && off.isValid());
            ASSERT_EQ (on.getBounds(), off.getBounds());
            int opaque = 0;
            for (int y = 0; y < on.getHeight(); ++y)
                for (int x = 0; x < on.getWidth(); ++x)
                {
                    const auto a = on.getPixelAt (x, y).getAlpha();
                    ASSERT_TRUE (a == 0 || a == 255) << "alpha " << (int) a << " at " << x << ", " << y;
                    ASSERT_EQ (a, off.getPixelAt (x, y).getAlpha()) << "at " << x << ", " << y;
                    opaque += a == 255 ? 1 : 0;
                }
            EXPECT_GT (opaque, on.getWidth() * on.getHeight() * 3 / 4) << "the button is clickable over most of its face";
        }
}

// Combo boxes stretch the 100 % value box vertically with caps 10 and the
// middle taken from column 10; labels take the middle from column width / 2.
// Both must give the same middle.
TEST (ImageManifest, ValueBoxMiddleIsTheSameForLabelsAndComboBoxes)
{
    const auto box = decode ("valueBox", 0);
    ASSERT_TRUE (box.isValid());
    EXPECT_TRUE (sameColumn (box, 10, box.getWidth() / 2));
}

// The gain knob's arc is drawn from the centre: frame 75 is the centre
// position (pointing straight up, so symmetric about the vertical axis) and
// the first and last frames mirror each other.
TEST (ImageManifest, GainKnobFrame75PointsUpAndTheEndsMirrorEachOther)
{
    for (int s = 0; s < 3; ++s)
    {
        SCOPED_TRACE (where ("knobLarge", s));
        const auto strip = decode ("knobLarge", s);
        ASSERT_TRUE (strip.isValid());
        const int w = strip.getWidth();

        auto worstMirrorDifference = [&] (int frameA, int frameB)
        {
            int worst = 0;
            for (int y = 0; y < w; ++y)
                for (int x = 0; x < w; ++x)
                {
                    const auto a = strip.getPixelAt (x, frameA * w + y);
                    const auto b = strip.getPixelAt (w - 1 - x, frameB * w + y);
                    worst = juce::jmax (worst, std::abs (a.getAlpha() - b.getAlpha()),
                                        std::abs (a.getRed() - b.getRed()) * a.getAlpha() / 255);
                }
            return worst;
        };
        // antialiasing is not exactly symmetric; a misplaced frame is off by far more
        EXPECT_LE (worstMirrorDifference (75, 75), 40);
        EXPECT_LE (worstMirrorDifference (0, 149), 40);
        EXPECT_GT (worstMirrorDifference (74, 74), 40) << "frame 74 is already turned";
    }
}

// The settings page fills two compiled-in outlines: the mouse (six sub-paths,
// about 254 x 475 units, taller than wide) and the logo (seven sub-paths,
// about 546 x 454). Both must load as path data with their parts.
TEST (ImageManifest, SettingsPageOutlinesLoadWithTheirPartsAndProportions)
{
    struct Expected { const char* resource; int subPaths; float width, height; };
    for (const auto& e : { Expected { "mouseOutline_bin", 6, 254.0f, 475.0f }, Expected { "logoOutline_bin", 7, 546.0f, 454.0f } })
    {
        SCOPED_TRACE (e.resource);
        int size = 0;
        const auto* data = VellResources::getNamedResource (e.resource, size);
        ASSERT_NE (data, nullptr);

        juce::Path path;
        path.loadPathFromData (data, (size_t) size);
        EXPECT_TRUE (path.isUsingNonZeroWinding());

        int subPaths = 0, segments = 0;
        for (juce::Path::Iterator it (path); it.next();)
        {
            subPaths += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;
            segments += (it.elementType == juce::Path::Iterator::lineTo || it.elementType == juce::Path::Iterator::quadraticTo
                         || it.elementType == juce::Path::Iterator::cubicTo) ? 1 : 0;
        }
        EXPECT_EQ (subPaths, e.subPaths);
        EXPECT_GT (segments, 0);

        const auto bounds = path.getBounds();
        EXPECT_NEAR (bounds.getWidth(), e.width, e.width * 0.05f);
        EXPECT_NEAR (bounds.getHeight(), e.height, e.height * 0.05f);
    }
}
