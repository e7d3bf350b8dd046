/*
 * Tests the context menu and toolbar skins by computing their sizes and drawing their parts into
 * images: popup item and separator sizes, separator lines, tick, text and inactive dimming,
 * tooltip layouts and margins, symbol glyph heights, toolbar button colours, the A/B letter
 * placement and the preset box text area. Expected sizes are worked out at scales 1, 1.25 and 1.5
 * to catch rounding of scaled values. The tooltip tests first lay out the text and then check that
 * the reported size is that layout plus the skin's margins.
 */
#include "SkinTestSupport.h"

#include "lookandfeel/Fonts.h"
#include "lookandfeel/LookAndFeelContextMenu.h"
#include "lookandfeel/LookAndFeelToolbar.h"

#include <gtest/gtest.h>

using namespace skintest;

TEST (LookAndFeelContextMenu, IdealItemAndSeparatorSizes)
{
    struct Row { float scale; bool separator; int standard, width, height; };
    // Items are 21, 26 or 32 high by scale, whether or not a standard height is given; separators
    // are 10 high, or 13 with a standard height of 26 even at 1.5, and 50 wide.
    const Row rows[] = {
        { 1.0f, false, 0, -1, 21 },
        { 1.25f, false, 0, -1, 26 },
        { 1.5f, false, 0, -1, 32 },
        { 1.0f, false, 26, -1, 21 },   // the standard height does not set the item height
        { 1.0f, true, 0, 50, 10 },
        { 1.5f, true, 26, 50, 13 },
    };

    for (const auto& row : rows)
    {
        LookAndFeelContextMenu lf;
        lf.scale = row.scale;
        int w = 0, h = 0;
        lf.getIdealPopupMenuItemSize ("Reset", row.separator, row.standard, w, h);
        SCOPED_TRACE (juce::String (row.scale) + (row.separator ? " separator" : " item"));
        EXPECT_EQ (h, row.height);
        if (row.width >= 0)
        {
            EXPECT_EQ (w, row.width);
        }
        else
        {
            // Item width is the rounded width of the label in the 14-point font times scale, plus
            // twice the item height.
            EXPECT_EQ (w, juce::roundToInt (getCustomFont (14.0f * row.scale).getStringWidthFloat ("Reset")) + 2 * h);
        }
    }
}

TEST (LookAndFeelContextMenu, SeparatorLines)
{
    LookAndFeelContextMenu lf;
    const auto image = render (200, 9, [&] (juce::Graphics& g)
    { lf.drawPopupMenuItem (g, { 0, 0, 200, 9 }, true, true, false, false, false, {}, {}, nullptr, nullptr); });

    EXPECT_EQ (image.getPixelAt (4, 3), juce::Colour (0x20000000));
    EXPECT_EQ (image.getPixelAt (195, 3), juce::Colour (0x20000000));
    EXPECT_EQ (image.getPixelAt (100, 4).getAlpha(), 0x10);
    EXPECT_EQ (image.getPixelAt (3, 3).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (196, 3).getAlpha(), 0);
    // The first line is black at alpha 0x20 in row 3, a second at alpha 0x10 in row 4, both inset
    // 4 pixels from each side, so the ink is exactly 192 by 2.
    EXPECT_EQ (anyInk (image), juce::Rectangle<int> (4, 3, 192, 2));
}

TEST (LookAndFeelContextMenu, ItemTickTextAndInactiveDimming)
{
    LookAndFeelContextMenu lf;
    const auto item = [&] (bool active, bool highlighted, bool ticked)
    {
        return render (200, 26, [&] (juce::Graphics& g)
        { lf.drawPopupMenuItem (g, { 0, 0, 200, 26 }, false, active, highlighted, ticked, false, "HHHH", {}, nullptr, nullptr); });
    };

    // The tick inside the icon area (5, 5, 22, 16), the text from x = 31.
    const auto ticked = item (true, false, true);
    const auto tick = anyInk (ticked.getClippedImage ({ 0, 0, 30, 26 }));
    EXPECT_TRUE (juce::Rectangle<int> (5, 5, 22, 16).contains (tick));
    const auto text = anyInk (ticked.getClippedImage ({ 30, 0, 170, 26 }));
    // The text may begin at x 31 to 33, allowing for the glyph's side spacing.
    EXPECT_GE (text.getX() + 30, 31);
    EXPECT_LE (text.getX() + 30, 33);

    // Inactive and highlighted: the highlight at full strength, the text at 30 %.
    const auto inactive = item (false, true, false);
    EXPECT_EQ (inactive.getPixelAt (2, 2), juce::Colour (0xffe0e0e0));
    // The highlight fills (2, 2) but not the corner (0, 0), so it does not reach the item's edge.
    EXPECT_EQ (inactive.getPixelAt (0, 0).getAlpha(), 0);
    float darkest = 1.0f, darkestActive = 1.0f;
    const auto active = item (true, true, false);
    for (int y = 1; y < 25; ++y)
        for (int x = 30; x < 199; ++x)
        {
            darkest = juce::jmin (darkest, inactive.getPixelAt (x, y).getPerceivedBrightness());
            darkestActive = juce::jmin (darkestActive, active.getPixelAt (x, y).getPerceivedBrightness());
        }
    // Active text gets darker than 0.35; inactive text at 30 % stays brighter than 0.55.
    EXPECT_LT (darkestActive, 0.35f);
    EXPECT_GT (darkest, 0.55f);
}

TEST (LookAndFeelContextMenu, TooltipIsTheLayoutWithAThreePixelMargin)
{
    LookAndFeelContextMenu lf;
    // An empty tooltip is just its margins, 3 pixels on each side.
    EXPECT_EQ (lf.getTooltipSize ({}), juce::Point<int> (6, 6));

    juce::String longText;
    for (int i = 0; i < 30; ++i)
        longText << "word ";
    const auto layout = lf.layoutContextMenuTooltip (longText, juce::Colours::black);
    EXPECT_LE (layout.getWidth(), 200.0f);
    EXPECT_GT (layout.getNumLines(), 2);
    // The size is the layout's width and height plus 6, each truncated to an integer.
    EXPECT_EQ (lf.getTooltipSize (longText), juce::Point<int> ((int) (layout.getWidth() + 6.0f), (int) (layout.getHeight() + 6.0f)));
}

TEST (LookAndFeelToolbar, SymbolGlyphHeights)
{
    struct Row { int codePoint; float height; };
    const Row rows[] = { { 0xf0d8, 10.0f }, { 0xf0d7, 10.0f }, { 0xf060, 10.0f }, { 0xf061, 10.0f },
                         { 0xf013, 12.4f }, { 0xf128, 12.4f }, { 0xf27e, 13.0f } };

    for (float s : { 1.0f, 1.25f, 1.5f })
        for (const auto& row : rows)
        {
            LookAndFeelToolbarSymbol lf;
            lf.scale = s;
            juce::ToggleButton button (juce::String::charToString ((juce::juce_wchar) row.codePoint));
            button.setBounds (0, 0, 28, 24);
            const UsingSkin skin (button, lf);

            juce::Image image (juce::Image::ARGB, 28, 24, true);
            juce::Graphics g (image);
            lf.drawToggleButton (g, button, false, false);

            SCOPED_TRACE (juce::String::toHexString (row.codePoint) + " at " + juce::String (s));
            // Each glyph's font height is its row's height times the scale.
            EXPECT_FLOAT_EQ (g.getCurrentFont().getHeight(), row.height * s);
            EXPECT_EQ (g.getCurrentFont().getTypefacePtr(), getSymbolTypeface());
        }
}

TEST (LookAndFeelToolbar, PressedThenDisabledBodyColours)
{
    LookAndFeelToolbar lf;
    const float w = 60.0f, h = 200.0f; // tall, so the gradients change slowly

    for (bool pressed : { false, true })
        for (bool enabled : { true, false })
        {
            const auto image = render ((int) w, (int) h, [&] (juce::Graphics& g) { lf.drawToolbarButtonBackground (g, pressed, enabled, w, h); });

            // The expected colours: pressed multiplies brightness by 0.7; disabled then halves the
            // face's brightness but halves the body's alpha instead.
            auto face = juce::Colour (0xff424242), bodyTop = juce::Colour (0xff383838);
            if (pressed)
            {
                face = face.withMultipliedBrightness (0.7f);
                bodyTop = bodyTop.withMultipliedBrightness (0.7f);
            }
            if (! enabled)
            {
                face = face.withMultipliedBrightness (0.5f);
                bodyTop = bodyTop.withMultipliedAlpha (0.5f);
            }

            SCOPED_TRACE (juce::String ((int) pressed) + " " + juce::String ((int) enabled));
            const auto facePixel = image.getPixelAt (30, 3);
            EXPECT_NEAR (facePixel.getRed(), face.getRed(), 2);

            // The body shows one pixel beyond the face on the right.
            const auto bodyPixel = image.getPixelAt ((int) w - 2, 4);
            EXPECT_NEAR (bodyPixel.getRed(), bodyTop.getRed(), enabled ? 2 : 5); // a half-transparent gradient start
            EXPECT_NEAR (bodyPixel.getAlpha(), bodyTop.getAlpha(), 2);
        }
}

TEST (LookAndFeelToolbar, ABLettersSitEitherSideOfTheCentre)
{
    for (float s : { 1.0f, 1.25f, 1.5f })
    {
        // The bright letter's ink, on a button whose body is drawn too.
        const auto brightInk = [&] (bool aIsLive)
        {
            // aIsLive picks the class whose bright letter should be A, left of centre; otherwise
            // B, right of centre.
            std::unique_ptr<LookAndFeelToolbar> lf;
            if (aIsLive) lf = std::make_unique<LookAndFeelToolbarAB>();
            else         lf = std::make_unique<LookAndFeelToolbarBA>();
            lf->scale = s;
            juce::ToggleButton button;
            button.setBounds (0, 0, 80, 30);
            const auto image = render (80, 30, [&] (juce::Graphics& g) { lf->drawToggleButton (g, button, false, false); });
            // Only pixels brighter than 0.9 count, which finds the bright letter and not the dim
            // one or the body.
            return inkBounds (image, [] (juce::Colour c) { return c.getPerceivedBrightness() > 0.9f; });
        };

        const auto a = brightInk (true), b = brightInk (false);
        SCOPED_TRACE (s);
        ASSERT_FALSE (a.isEmpty());
        ASSERT_FALSE (b.isEmpty());
        EXPECT_LT (a.getCentreX(), 40);
        EXPECT_GT (b.getCentreX(), 40);

        // Each letter is moved ⌊5.5 s⌋ from the middle of the text box.
        const int d = (int) (5.5f * s);
        // Half the distance between the two letters' centres should be 5, 6 or 8 for the three
        // scales, within 1.5.
        EXPECT_NEAR ((b.getCentreX() - a.getCentreX()) * 0.5f, (float) d, 1.5f);
    }
}

TEST (LookAndFeelToolbar, TooltipWrapsAtItsWidthAndAddsItsMargins)
{
    LookAndFeelToolbar lf;
    juce::String longText;
    for (int i = 0; i < 60; ++i)
        longText << "word ";

    for (float s : { 1.0f, 1.25f, 1.5f })
    {
        lf.scale = s;
        const auto layout = lf.layoutToolbarTooltip (longText, juce::Colours::black);
        SCOPED_TRACE (s);
        // Text wraps within 360, 450 or 540 pixels.
        EXPECT_LE (layout.getWidth(), (float) (int) (360.5f * s));
        EXPECT_GT (layout.getNumLines(), 1);
        EXPECT_EQ (lf.getTooltipSize (longText),
                   juce::Point<int> ((int) ((float) (int) layout.getWidth() + 16.0f * s), (int) (8.0f * s + (float) (int) layout.getHeight())));
    }
}

TEST (LookAndFeelToolbar, PresetBoxTextArea)
{
    LookAndFeelToolbar lf;
    lf.scale = 1.5f;
    juce::ComboBox box;
    box.setBounds (0, 0, 200, 36);
    juce::Label label;
    lf.positionComboBoxText (box, label);
    // At 150 % in a 200 by 36 box, the label is inset 3 on each side and 1 from top and bottom,
    // and its font is 21 high.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (3, 1, 200 - 6, 34));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 21.0f);
}
