// Small text is fitted to the pixel grid: a lower-case "i" drawn at the sizes
// the window uses keeps an empty pixel row between its dot and its stem, and
// its stem starts and ends on whole pixel rows, wherever along the line it
// falls. Unfitted, the dot of a 14-pixel "i" runs into its stem and the
// toolbar reads "DIsplay" and "Preclse".

#include "SkinTestSupport.h"

#include "framework/processor/support/EmbeddedFonts.h"
#include "lookandfeel/Fonts.h"
#include "lookandfeel/LookAndFeelContextMenu.h"
#include "lookandfeel/LookAndFeelToolbar.h"

#include "VellResources.h"

#include <gtest/gtest.h>

#include <vector>

using namespace skintest;

namespace
{
// Per pixel row, the strongest ink: how far a pixel's brightness is from the
// background's (text is drawn light on dark or dark on light).
std::vector<int> inkPerRow (const juce::Image& image, juce::Colour background)
{
    const int base = background.getBrightness() > 0.5f ? 255 : 0;
    std::vector<int> rows ((size_t) image.getHeight(), 0);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            rows[(size_t) y] = juce::jmax (rows[(size_t) y], std::abs (image.getPixelAt (x, y).getRed() - base));

    return rows;
}

// The runs of inked rows from the top: for an "i", the dot and then the stem.
struct Run { int first, last, strongest; };

std::vector<Run> inkedRuns (const std::vector<int>& rows, int faint)
{
    std::vector<Run> runs;

    for (int y = 0; y < (int) rows.size(); ++y)
    {
        if (rows[(size_t) y] <= faint)
            continue;

        if (runs.empty() || runs.back().last != y - 1)
            runs.push_back ({ y, y, 0 });

        runs.back().last = y;
        runs.back().strongest = juce::jmax (runs.back().strongest, rows[(size_t) y]);
    }

    return runs;
}

// An "i" drawn somewhere has its dot apart from its stem, and the stem's top
// (the x-height) and bottom (the baseline) are whole pixel rows as strong as
// its middle.
void expectCrispI (const juce::Image& image, juce::Colour background)
{
    const auto rows = inkPerRow (image, background);
    const auto runs = inkedRuns (rows, 8);

    ASSERT_EQ (runs.size(), 2u) << "the dot runs into the stem";

    const auto& stem = runs[1];
    ASSERT_GE (stem.last - stem.first, 3);
    const int middle = rows[(size_t) (stem.first + stem.last) / 2];
    EXPECT_GE (rows[(size_t) stem.first], middle * 9 / 10) << "the x-height falls between pixel rows";
    EXPECT_GE (rows[(size_t) stem.last], middle * 9 / 10) << "the baseline falls between pixel rows";
}

juce::Image blank (int w, int h, juce::Colour background)
{
    return render (w, h, [&] (juce::Graphics& g) { g.fillAll (background); });
}
} // namespace

TEST (TextOnPixels, SmallLowerCaseIKeepsItsDotApartAtEveryPosition)
{
    // The heights the skins draw text at: 11, 13 and 14 times each scale;
    // Semibold at 13 and 14 times each scale.
    struct Row { bool semibold; float height; };
    const Row rows[] = {
        { false, 11.0f }, { false, 13.0f }, { false, 14.0f }, { false, 16.25f }, { false, 17.5f },
        { false, 19.5f }, { false, 21.0f }, { true, 13.0f }, { true, 14.0f }, { true, 16.25f },
        { true, 17.5f }, { true, 19.5f }, { true, 21.0f },
    };

    for (const auto& row : rows)
        for (const float x : { 5.0f, 5.25f, 5.5f, 5.75f })
            for (const float baseline : { 30.0f, 30.4f })
            {
                SCOPED_TRACE (juce::String (row.semibold ? "Semibold " : "Regular ") + juce::String (row.height)
                              + " at " + juce::String (x) + ", " + juce::String (baseline));

                auto image = blank (20, 40, juce::Colours::black);
                {
                    juce::Graphics g (image);
                    g.setColour (juce::Colours::white);
                    juce::GlyphArrangement glyphs;
                    glyphs.addLineOfText (row.semibold ? getCustomBoldFont (row.height) : getCustomFont (row.height),
                                          "i", x, baseline);
                    glyphs.draw (g);
                }
                expectCrispI (image, juce::Colours::black);
            }
}

TEST (TextOnPixels, ToolbarButtonsAndMenuItemsShowAnIAsAnI)
{
    for (const float scale : { 1.0f, 1.25f, 1.5f })
    {
        SCOPED_TRACE (scale);

        // A toolbar button: white text over a black shadow; on black only the
        // text shows.
        LookAndFeelToolbar toolbar;
        toolbar.scale = scale;
        juce::TextButton button ("i");
        const UsingSkin skin (button, toolbar);
        button.setBounds (0, 0, 40, (int) (20 * scale));

        auto onToolbar = blank (40, button.getHeight(), juce::Colours::black);
        {
            juce::Graphics g (onToolbar);
            toolbar.drawButtonText (g, button, false, false);
        }
        expectCrispI (onToolbar, juce::Colours::black);

        // A context-menu item: black text on white.
        LookAndFeelContextMenu menu;
        menu.scale = scale;
        const juce::Rectangle<int> item (0, 0, 80, (int) std::lround (21 * scale));

        auto inMenu = blank (item.getWidth(), item.getHeight(), juce::Colours::white);
        {
            juce::Graphics g (inMenu);
            menu.drawPopupMenuItem (g, item, false, true, false, false, false, "i", {}, nullptr, nullptr);
        }
        expectCrispI (inMenu, juce::Colours::white);
    }
}

TEST (TextOnPixels, FittedFacesTakeExactlyTheRoomOfTheFontFiles)
{
    struct Face { juce::Typeface::Ptr fitted; const char* data; int size; };
    auto* fonts = EmbeddedFonts::getInstance();
    ASSERT_NE (fonts, nullptr);

    for (const auto& face : { Face { fonts->regularTypeface, VellResources::OpenSansRegular_ttf, VellResources::OpenSansRegular_ttfSize },
                              Face { fonts->semiboldTypeface, VellResources::OpenSansSemibold_ttf, VellResources::OpenSansSemibold_ttfSize } })
    {
        const auto plain = EmbeddedFonts::loadTypeface (face.data, (size_t) face.size, "Ag");
        SCOPED_TRACE (plain->getStyle());
        ASSERT_NE (face.fitted, plain);

        EXPECT_EQ (face.fitted->getName(), plain->getName());
        EXPECT_EQ (face.fitted->getStyle(), plain->getStyle());
        EXPECT_FLOAT_EQ (face.fitted->getAscent(), plain->getAscent());
        EXPECT_FLOAT_EQ (face.fitted->getDescent(), plain->getDescent());

        for (const juce::String text : { "Display: On", "Precise", "De-ess (linked)", "all instances", "AVAV Tofu 0.60 dB" })
        {
            EXPECT_FLOAT_EQ (face.fitted->getStringWidth (text), plain->getStringWidth (text)) << text;

            juce::Array<int> glyphs, plainGlyphs;
            juce::Array<float> offsets, plainOffsets;
            face.fitted->getGlyphPositions (text, glyphs, offsets);
            plain->getGlyphPositions (text, plainGlyphs, plainOffsets);
            EXPECT_EQ (glyphs, plainGlyphs);
            EXPECT_EQ (offsets, plainOffsets);
        }
    }

    // A face without a lower-case "i" to measure (the icon font) is left as it is.
    const auto symbols = getSymbolTypeface();
    EXPECT_EQ (EmbeddedFonts::fittedToPixels (symbols), symbols);
    EXPECT_EQ (EmbeddedFonts::fittedToPixels (nullptr), nullptr);
}
