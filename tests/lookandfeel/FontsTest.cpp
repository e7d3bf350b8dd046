/*
 * Tests the font helpers. getCustomFont and getCustomBoldFont clamp the asked height to 0.1
 * through 10000 and use the embedded Open Sans faces. drawIconGlyph draws with one shared
 * FontAwesome typeface, and EmbeddedFonts builds its holder lazily, falls back to a default face
 * for bytes that are not a font, and can be deleted and rebuilt. drawText and inkedPixels render
 * white text on a transparent image and count non-transparent pixels, giving a rough measure of
 * whether a face drew and how heavy it is.
 */
#include "framework/processor/support/EmbeddedFonts.h"
#include "lookandfeel/Fonts.h"
#include "lookandfeel/LookAndFeelOverlay.h"

#include <gtest/gtest.h>

namespace
{
// Pixels whose alpha is not zero: text that drew something.
int inkedPixels (const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                ++count;
    return count;
}

juce::Image drawText (const juce::Font& font, const juce::String& text)
{
    // The true flag clears the image to transparent, so every pixel with alpha is ink from the
    // text.
    juce::Image image (juce::Image::ARGB, 80, 40, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText (text, image.getBounds(), juce::Justification::centred, false);
    return image;
}
} // namespace

TEST (Fonts, HeightsAreLimitedAndFacesAreTheEmbeddedOnes)
{
    struct Row { bool bold; float asked, expected; const char* style; };
    // The rows cover both ends of the clamp: 0 and -5 rise to 0.1, and 50000 falls to 10000. The
    // values 14 and 21 (14 × 1.5) pass unchanged.
    const Row rows[] = {
        { false, 0.0f, 0.1f, "Regular" },
        { false, 14.0f, 14.0f, "Regular" },
        { false, -5.0f, 0.1f, "Regular" },
        { true, 50000.0f, 10000.0f, "Semibold" },
        { true, 14.0f * 1.5f, 21.0f, "Semibold" },
    };

    for (const auto& row : rows)
    {
        const auto font = row.bold ? getCustomBoldFont (row.asked) : getCustomFont (row.asked);
        SCOPED_TRACE (row.asked);
        EXPECT_FLOAT_EQ (font.getHeight(), row.expected);
        EXPECT_EQ (font.getTypefaceName(), "Open Sans");
        EXPECT_EQ (font.getTypefaceStyle(), row.style);
        EXPECT_FLOAT_EQ (font.getHorizontalScale(), 1.0f);
        EXPECT_FALSE (font.isUnderlined());
    }
}

TEST (Fonts, EveryEmbeddedFaceDrawsInk)
{
    EXPECT_GT (inkedPixels (drawText (getCustomFont (20.0f), "Ag")), 20);
    EXPECT_GT (inkedPixels (drawText (getCustomBoldFont (20.0f), "Ag")), 20);

    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        // More than 20 inked pixels shows that the code point maps to a visible glyph in the
        // symbol typeface.
        drawIconGlyph (g, 0xf00c, image.getBounds().toFloat(), 20.0f);
    }
    EXPECT_GT (inkedPixels (image), 20);

    // Semibold is heavier than Regular at the same height.
    EXPECT_GT (inkedPixels (drawText (getCustomBoldFont (20.0f), "Ag")),
               inkedPixels (drawText (getCustomFont (20.0f), "Ag")));
}

TEST (Fonts, IconGlyphHeightIsLimited)
{
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (image);

    // drawIconGlyph leaves its font set on the Graphics, so the clamped height can be read back: 0
    // becomes 0.1 and 20000 becomes 10000.
    drawIconGlyph (g, 0xf12a, { 0, 0, 10, 10 }, 0.0f);
    EXPECT_FLOAT_EQ (g.getCurrentFont().getHeight(), 0.1f);

    drawIconGlyph (g, 0xf12a, { 0, 0, 10, 10 }, 20000.0f);
    EXPECT_FLOAT_EQ (g.getCurrentFont().getHeight(), 10000.0f);
    EXPECT_EQ (g.getCurrentFont().getTypefacePtr(), getSymbolTypeface());
}

TEST (Fonts, SymbolTypefaceIsOneObjectForTheProcess)
{
    const auto first = getSymbolTypeface();
    ASSERT_NE (first, nullptr);
    // This compares pointers, not names, so repeated calls and getSymbolFont must return the same
    // typeface object.
    EXPECT_EQ (first, getSymbolTypeface());
    EXPECT_EQ (getSymbolFont (11.0f).getTypefacePtr(), first);
    EXPECT_EQ (first->getName(), "FontAwesome");
}

TEST (Fonts, BytesThatAreNoFontFallBackToTheDefaultSansSerifFace)
{
    // Text bytes cannot parse as a font, so loadTypeface falls back to a face that still renders
    // "Ag" but is not Open Sans.
    const char garbage[] = "this is not a font file at all, only some text";
    const auto face = EmbeddedFonts::loadTypeface (garbage, sizeof (garbage), "Ag");

    ASSERT_NE (face, nullptr);
    EXPECT_TRUE (EmbeddedFonts::isUsable (face, "Ag"));
    EXPECT_NE (face->getName(), "Open Sans");

    // A null buffer gives the same fallback face as the garbage bytes, while isUsable rejects a
    // null face outright.
    EXPECT_EQ (EmbeddedFonts::loadTypeface (nullptr, 0, "Ag")->getName(), face->getName());
    EXPECT_FALSE (EmbeddedFonts::isUsable (nullptr, "Ag"));
}

TEST (Fonts, NoHolderGivesTheDefaultFontAtTheAskedHeight)
{
    const auto font = fontWithTypeface (nullptr, 17.0f);
    EXPECT_FLOAT_EQ (font.getHeight(), 17.0f);
    EXPECT_GT (inkedPixels (drawText (font, "Ag")), 0);
}

TEST (Fonts, HolderLivesFromFirstUseToReleaseAndIsBuiltAgainAfterwards)
{
    // Deleting first starts the creation count from a known state, whatever earlier tests built.
    EmbeddedFonts::deleteInstance();
    const int before = EmbeddedFonts::getCreationCount();

    const auto kept = getCustomFont (20.0f); // builds a holder
    EXPECT_EQ (EmbeddedFonts::getCreationCount(), before + 1);
    // A second request reuses the existing holder, so the count stays at before + 1.
    getCustomBoldFont (12.0f);
    EXPECT_EQ (EmbeddedFonts::getCreationCount(), before + 1);

    EmbeddedFonts::deleteInstance();
    EXPECT_FALSE (EmbeddedFonts::hasInstance());

    // A font made earlier holds its own reference and still draws.
    EXPECT_GT (inkedPixels (drawText (kept, "Ag")), 20);

    // After deleteInstance, the next request builds a fresh holder, which takes the count to
    // before + 2.
    getCustomFont (14.0f);
    EXPECT_EQ (EmbeddedFonts::getCreationCount(), before + 2);
    EXPECT_TRUE (EmbeddedFonts::hasInstance());
}

TEST (Fonts, FontsWithoutAFaceGetTheEmbeddedOneOnceASkinIsTheDefault)
{
    // A font resolved before the skin became the default must not keep the
    // system face it got then.
    EXPECT_NE (juce::Font (13.0f).getTypefacePtr()->getName(), "Open Sans");

    {
        LookAndFeelOverlay overlay;
        makeDefaultLookAndFeel (overlay);
        EXPECT_EQ (juce::Font (13.0f).getTypefacePtr()->getName(), "Open Sans");
        EXPECT_EQ (juce::Font (13.0f, juce::Font::bold).getTypefacePtr()->getName(), "Open Sans");
        // The default is reset before the overlay goes out of scope, so JUCE does not keep
        // pointing at a destroyed look and feel.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Clearing the typeface cache drops faces resolved while the skin was the default, so a new
    // Font resolves to a non-Open Sans face again.
    juce::Typeface::clearTypefaceCache();
    EXPECT_NE (juce::Font (13.0f).getTypefacePtr()->getName(), "Open Sans");
}
