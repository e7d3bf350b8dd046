/*
 * Tests that the custom skin draws what its image sets and numbers call for: knob film-strip
 * frames and their placement, the image set picked for each scale, label shadows, text and toggle
 * opacity by state, toggle and button skins, grey label geometry and slider text boxes. Each test
 * gives a component the look-and-feel or calls a draw method straight into an image, then checks
 * pixels, ink bounds or alphas against the expected values. The rows treat a component added to a
 * DisabledParent as disabled, so enabled and disabled results come from the same setup. Every test
 * that attaches a look-and-feel detaches it before the look-and-feel goes out of scope.
 */
#include "SkinTestSupport.h"

#include "lookandfeel/LookAndFeelCustom.h"
#include "lookandfeel/SlicedImages.h"

#include <gtest/gtest.h>

using namespace skintest;

namespace
{
// The square the knob skin drew, taken from a slider painted at (0, 0).
juce::Image knobSquare (LookAndFeelCustom& lf, juce::Slider& slider, int size, juce::Point<int> origin)
{
    // The slider only borrows the skin for this one paint; it is detached again before returning
    // because JUCE asserts when a LookAndFeel is destroyed while a component still uses it.
    slider.setLookAndFeel (&lf);
    const auto painted = paint (slider);
    slider.setLookAndFeel (nullptr);
    // createCopy gives the caller its own pixels instead of a window that shares data with the
    // painted image.
    return painted.getClippedImage ({ origin.x, origin.y, size, size }).createCopy();
}

// Treats the strip as a column of square frames as wide as the strip and draws frame number frame
// at (0, 0) into a w by w image, so it can be compared with knobSquare's result.
juce::Image stripFrame (const juce::Image& strip, int frame)
{
    const int w = strip.getWidth();
    return render (w, w, [&] (juce::Graphics& g) { drawFilmStripFrame (g, strip, frame, 0, 0); });
}

struct KnobSlider : juce::Slider
{
    // With no text box the rotary knob gets the whole 100 by 100 bounds; a skew is set only when
    // skewMid is positive, and the value is set without notifying listeners.
    KnobSlider (double minimum, double maximum, double value, double skewMid = 0.0)
    {
        setSliderStyle (RotaryHorizontalVerticalDrag);
        setTextBoxStyle (NoTextBox, true, 0, 0);
        setRange (minimum, maximum);
        if (skewMid > 0.0)
            setSkewFactorFromMidPoint (skewMid);
        setValue (value, juce::dontSendNotification);
        setBounds (0, 0, 100, 100);
    }
};

// Reaches the skin's protected helpers.
struct ProbeCustom : LookAndFeelCustom
{
    using LookAndFeelCustom::drawKnob;
    using LookAndFeelCustom::greyTextArea;

    void drawBareToggle (juce::Graphics& g, juce::ToggleButton& b)
    {
        // Skin names that match no image leave only the toggle's text and its shadow, which is
        // what the toggle alpha test measures.
        drawSkinnedToggle (g, b, { "noSuchSkin", "noSuchSkin", false, false, juce::Font (40.0f), 0, 0 });
    }
};
} // namespace

TEST (LookAndFeelCustom, KnobShowsTheFrameOfTheValue)
{
    // Each row names the slider range, its value, an optional skew midpoint and the strip frame
    // the knob must show.
    struct Row { double minimum, maximum, value, skewMid; int frame; };
    const Row rows[] = {
        { 0.0, 1.0, 0.0, 0.0, 0 },
        { 0.0, 1.0, 1.0, 0.0, 149 },
        { 0.0, 1.0, 0.5, 0.0, 75 },
        { 20.0, 20000.0, 10010.0, 1000.0, 75 },   // skewed: the middle of the values, not of the travel
        { 0.0, 1.0, 0.25, 0.0, 38 },
    };

    LookAndFeelCustom lf;
    const auto strip = getScaledImage ("knobMedium", 1.0f);
    // The frame numbers in the rows hold only for a 150-frame strip, so the test stops if the
    // image has another count.
    ASSERT_EQ (filmStripFrameCount (strip), 150);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.value);
        KnobSlider slider (row.minimum, row.maximum, row.value, row.skewMid);
        // The square is cut from the same place the skin draws its 70-pixel frame in a 100 by 100
        // area, so the two images line up pixel for pixel.
        const auto origin = LookAndFeelCustom::knobFrameOrigin (0, 0, 100, 100, 70);
        EXPECT_TRUE (samePixels (knobSquare (lf, slider, 70, origin), stripFrame (strip, row.frame)));
    }
}

TEST (LookAndFeelCustom, KnobImageSetFollowsTheExactScale)
{
    struct Row { float scale; int stripWidth; };
    // Only a scale of exactly 1.25 picks the 88-pixel set; 1.2499999 still gets the 70-pixel set.
    for (const auto& row : { Row { 1.0f, 70 }, Row { 1.25f, 88 }, Row { 1.2499999f, 70 }, Row { 1.5f, 106 } })
    {
        LookAndFeelCustom lf;
        lf.scale = row.scale;
        KnobSlider slider (0.0, 1.0, 1.0);
        slider.setLookAndFeel (&lf);
        // At value 1.0 the knob's ink is measured; its width must lie within 12 pixels below the
        // strip width, leaving room for transparent edges in the frame.
        const auto ink = anyInk (paint (slider));
        slider.setLookAndFeel (nullptr);

        SCOPED_TRACE (row.scale);
        EXPECT_LE (ink.getWidth(), row.stripWidth);
        EXPECT_GT (ink.getWidth(), row.stripWidth - 12);
    }
}

TEST (LookAndFeelCustom, KnobOriginIsNotCentredInWideAreas)
{
    // A square area gives x one left of the area's left edge, 10 − 1 = 9.
    EXPECT_EQ (LookAndFeelCustom::knobFrameOrigin (10, 20, 70, 70, 70), juce::Point<int> (9, 20));
    // In a 100-wide area all 30 spare pixels go to the left, 39 = 10 + 30 − 1, instead of 15 on
    // each side.
    EXPECT_EQ (LookAndFeelCustom::knobFrameOrigin (10, 20, 100, 70, 70), juce::Point<int> (39, 20));
    EXPECT_EQ (LookAndFeelCustom::knobFrameOrigin (0, 0, 40, 40, 70), juce::Point<int> (-16, 0)); // overhangs
}

TEST (LookAndFeelCustom, KnobWithEmptyRangeOrMissingStripDoesNotFault)
{
    ProbeCustom lf;
    KnobSlider slider (0.0, 1.0, 0.5);

    // A strip name with no image must draw nothing rather than fail.
    const auto missing = render (100, 100, [&] (juce::Graphics& g) { lf.drawKnob (g, 0, 0, 100, 100, slider, "noSuchStrip"); });
    EXPECT_TRUE (anyInk (missing).isEmpty());

    // JUCE refuses an empty range on a slider; the skin must still cope with
    // what a range with no width gives, frame 0.
    EXPECT_EQ (filmStripFrame (3.0, 3.0, 3.0, 150), 0);
}

TEST (LookAndFeelCustom, EditableLabelGetsTheValueBoxAtItsTopOnly)
{
    for (float s : { 1.0f, 1.25f, 1.5f })
    {
        LookAndFeelCustom lf;
        lf.scale = s;
        juce::Label label;
        label.setEditable (true);
        label.setBounds (0, 0, 80, 45);
        label.setLookAndFeel (&lf);
        const auto image = paint (label);
        label.setLookAndFeel (nullptr);

        // The value box is 21, 26 or 31 pixels tall for scales 1, 1.25 and 1.5; the 45-pixel label
        // must show ink only in that top band, across its whole width.
        const int boxHeight = lf.bySet (21, 26, 31);
        SCOPED_TRACE (s);
        EXPECT_EQ (anyInk (image), juce::Rectangle<int> (0, 0, 80, boxHeight));
    }
}

TEST (LookAndFeelCustom, PlainLabelHasAHalfAlphaShadowOnePixelBelow)
{
    // Large enough that glyph stems cover whole pixels.
    const auto draw = [] (bool enabled, juce::Colour text)
    {
        LookAndFeelCustom lf;
        // Scale 3 gives glyph stems whole pixels of coverage, so the maximum alphas are not
        // lowered by edge blending.
        lf.scale = 3.0f;
        DisabledParent parent;
        juce::Label label;
        label.setText ("HHHH", juce::dontSendNotification);
        label.setColour (juce::Label::textColourId, text);
        label.setBounds (0, 0, 200, 60);
        if (! enabled)
            parent.addAndMakeVisible (label);
        label.setLookAndFeel (&lf);
        auto image = paint (label);
        label.setLookAndFeel (nullptr);
        return image;
    };

    for (bool enabled : { true, false })
    {
        SCOPED_TRACE (enabled);
        // Transparent text leaves only the black shadow: alpha 128 when enabled, halved to 64 when
        // disabled.
        const auto shadowOnly = draw (enabled, juce::Colours::transparentWhite);
        EXPECT_EQ (maxAlpha (shadowOnly, isBlack), enabled ? 128 : 64);

        // Text over its shadow: alpha a + s (1 - a) where both cover a pixel.
        const auto both = draw (enabled, juce::Colours::white);
        // Disabled, text 128 over shadow 64 gives 128 + 64 × (1 − 128 / 255) ≈ 160, within 1 of
        // 159; enabled text at 255 covers its shadow fully.
        EXPECT_NEAR (maxAlpha (both, [] (juce::Colour) { return true; }), enabled ? 255 : 159, 1);

        // The shadow lies one pixel below the text (the text's top rows are
        // not covered by it); compare rows at the same glyph coverage.
        const int textAlpha = enabled ? 255 : 128, shadowAlpha = textAlpha / 2;
        // Only pixels above half of their full alpha count, so anti-aliased edges of text and
        // shadow do not move the compared top rows.
        const auto white = inkBounds (both, [&] (juce::Colour c) { return isWhite (c) && c.getAlpha() > textAlpha / 2; });
        const auto black = inkBounds (shadowOnly, [&] (juce::Colour c) { return c.getAlpha() > shadowAlpha / 2; });
        EXPECT_EQ (black.getY(), white.getY() + 1);
    }
}

TEST (LookAndFeelCustom, ButtonTextAlphaFollowsStateAndDisabledDimming)
{
    struct Row { bool down, enabled; int alpha; };
    // Rows: pressed text at 255, released at 0x66; disabled text takes the next lower alpha times
    // 0.3, so pressed and disabled is 0x66 × 0.3 ≈ 31 and released and disabled is 0x33 × 0.3 ≈
    // 15.
    const Row rows[] = {
        { true, true, 255 },
        { false, true, 0x66 },
        { true, false, juce::roundToInt (0x66 * 0.3f) },
        { false, false, juce::roundToInt (0x33 * 0.3f) },
    };

    for (const auto& row : rows)
    {
        LookAndFeelCustom lf;
        DisabledParent parent;
        juce::TextButton button ("RESET");
        button.setBounds (0, 0, 80, 26);
        if (! row.enabled)
            parent.addAndMakeVisible (button);

        // drawButtonText is called directly, so no skin is attached and only the text reaches the
        // image.
        const auto image = render (80, 26, [&] (juce::Graphics& g) { lf.drawButtonText (g, button, false, row.down); });
        SCOPED_TRACE (juce::String ((int) row.down) + " " + juce::String ((int) row.enabled));
        EXPECT_NEAR (maxAlpha (image, isWhite), row.alpha, 1);
    }
}

TEST (LookAndFeelCustom, ToggleShadowAndTextAlphaFollowState)
{
    struct Row { bool on, enabled; int text, shadow; };
    // Each row gives the text and shadow alphas: on and enabled 255 over 0x66, off 0x66 over 0x33,
    // and disabled rows scale those by 0.3, with the off shadow staying at its off value.
    const Row rows[] = {
        { true, true, 255, 0x66 },
        { false, true, 0x66, 0x33 },
        { true, false, juce::roundToInt (0x66 * 0.3f), juce::roundToInt (0x33 * 0.3f) },
        { false, false, juce::roundToInt (0x33 * 0.3f), juce::roundToInt (0x33 * 0.3f) },
    };

    for (const auto& row : rows)
    {
        const auto draw = [&] (juce::Colour text)
        {
            ProbeCustom lf;
            DisabledParent parent;
            juce::ToggleButton toggle ("HHHH");
            toggle.setColour (juce::ToggleButton::textColourId, text);
            toggle.setBounds (0, 0, 200, 60);
            toggle.setToggleState (row.on, juce::dontSendNotification);
            if (! row.enabled)
                parent.addAndMakeVisible (toggle);
            return render (200, 60, [&] (juce::Graphics& g) { lf.drawBareToggle (g, toggle); });
        };

        SCOPED_TRACE (juce::String ((int) row.on) + " " + juce::String ((int) row.enabled));
        EXPECT_NEAR (maxAlpha (draw (juce::Colours::transparentWhite), isBlack), row.shadow, 1);

        // Expected total alpha is the text composited over its shadow, a + s (1 − a), scaled back
        // to 0 to 255; the tolerance of 2 covers rounding in both layers.
        const float a = (float) row.text / 255.0f, s = (float) row.shadow / 255.0f;
        EXPECT_NEAR (maxAlpha (draw (juce::Colours::white), [] (juce::Colour) { return true; }),
                     juce::roundToInt (255.0f * (a + s * (1.0f - a))), 2);
    }
}

TEST (LookAndFeelCustom, ToggleSkinsComeFromTheRightImageAtTheRightOpacity)
{
    struct Row { const char* name; std::function<std::unique_ptr<LookAndFeelCustom>()> make;
                 float scale; int width, height; bool on, enabled; const char* stem; };
    // Each row gives a skin class, scale, toggle size, state and the image stem whose scaled image
    // the toggle must show; the text-link toggle shows its off image when disabled even though it
    // is on.
    const Row rows[] = {
        // At 125 % a 69-pixel default toggle shows its skin unstretched.
        { "custom on 125", [] { return std::make_unique<LookAndFeelCustom>(); }, 1.25f, 69, 26, true, true, "toggleOn" },
        { "custom off 150", [] { return std::make_unique<LookAndFeelCustom>(); }, 1.5f, 83, 32, false, true, "toggleOff" },
        { "custom on disabled", [] { return std::make_unique<LookAndFeelCustom>(); }, 1.0f, 55, 21, true, false, "toggleOn" },
        { "text link on disabled shows off", [] { return std::make_unique<LookAndFeelTextLinkSymbolButton>(); }, 1.0f, 26, 26, true, false, "squareButtonOff" },
        { "text link on", [] { return std::make_unique<LookAndFeelTextLinkSymbolButton>(); }, 1.25f, 33, 33, true, true, "squareButtonOn" },
        { "medium", [] { return std::make_unique<LookAndFeelMedButton>(); }, 1.0f, 55, 40, true, true, "medButtonOn" },
        { "big typo", [] { return std::make_unique<LookAndFeelMedButtonBigTypo>(); }, 1.5f, 83, 60, true, true, "medButtonTypoOn" },
        { "big", [] { return std::make_unique<LookAndFeelBigButton>(); }, 1.0f, 48, 64, false, true, "bigButtonOff" },
        { "regular", [] { return std::make_unique<LookAndFeelRegularButton>(); }, 1.25f, 95, 33, true, true, "buttonOn" },
        { "yellow", [] { return std::make_unique<LookAndFeelYellowButton>(); }, 1.0f, 76, 26, true, true, "buttonYellowOn" },
        { "yellow off", [] { return std::make_unique<LookAndFeelYellowButton>(); }, 1.0f, 76, 26, false, true, "buttonOff" },
        { "small symbol", [] { return std::make_unique<LookAndFeelSmallButtonSymbol>(); }, 1.0f, 26, 26, true, true, "squareButtonOn" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto lf = row.make();
        lf->scale = row.scale;
        DisabledParent parent;
        juce::ToggleButton toggle;
        toggle.setBounds (0, 0, row.width, row.height);
        toggle.setToggleState (row.on, juce::dontSendNotification);
        if (! row.enabled)
            parent.addAndMakeVisible (toggle);
        toggle.setLookAndFeel (lf.get());
        const auto image = paint (toggle);
        toggle.setLookAndFeel (nullptr);

        const auto skin = getScaledImage (row.stem, row.scale);
        // The toggle is as wide as its skin image, so the skin is drawn unstretched and can be
        // compared to a plain blit.
        ASSERT_EQ (skin.getWidth(), row.width);
        const auto expected = render (row.width, skin.getHeight(), [&] (juce::Graphics& g)
        {
            // Disabled toggles are expected at 30 % opacity, enabled ones at full opacity.
            g.setOpacity (row.enabled ? 1.0f : 0.3f);
            g.drawImageAt (skin, 0, 0);
        });
        // Pixels blended at 30 % differ from a single blit only by rounding.
        EXPECT_LE (maxDifference (image, expected), row.enabled ? 0 : 4);
    }
}

TEST (LookAndFeelCustom, TextButtonShowsPressedAndReleasedSkins)
{
    LookAndFeelCustom lf;
    juce::TextButton button;
    button.setBounds (0, 0, 76, 26);

    for (bool down : { false, true })
    {
        const auto image = render (76, 26, [&] (juce::Graphics& g)
                                   { lf.drawButtonBackground (g, button, juce::Colours::red, false, down); });
        EXPECT_TRUE (samePixels (image, getScaledImage (down ? "buttonOn" : "buttonOff", 1.0f)));
    }
}

TEST (LookAndFeelCustom, DirectionButtonLightsTheSegmentOfItsState)
{
    LookAndFeelDirectionButton lf;
    DisabledParent parent;
    juce::ToggleButton toggle;
    toggle.setBounds (0, 0, 26, 26);

    // Brightest white above and below the centre line.
    const auto brightness = [&] (bool upper)
    {
        // Each call reattaches the skin and repaints, so a change in toggle state or enablement
        // between calls is seen.
        toggle.setLookAndFeel (&lf);
        const auto image = paint (toggle);
        toggle.setLookAndFeel (nullptr);
        float best = 0.0f;
        // Samples rows 8 to 11 above and 14 to 17 below the centre of the 26-pixel button, columns
        // 9 to 16, keeping the brightest pixel of each band.
        for (int y = upper ? 8 : 14; y < (upper ? 12 : 18); ++y)
            for (int x = 9; x < 17; ++x)
                best = juce::jmax (best, image.getPixelAt (x, y).getPerceivedBrightness());
        return best;
    };

    toggle.setToggleState (false, juce::dontSendNotification);
    // Off lights the upper segment and on the lower, each by at least 0.2 in brightness.
    EXPECT_GT (brightness (true), brightness (false) + 0.2f);
    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_GT (brightness (false), brightness (true) + 0.2f);

    parent.addAndMakeVisible (toggle);
    // Once disabled, the two segments are about equally bright.
    EXPECT_NEAR (brightness (true), brightness (false), 0.1f);
}

TEST (LookAndFeelCustom, GreyLabelGeometry)
{
    ProbeCustom lf;
    juce::Label label;
    label.setBounds (0, 0, 60, 21);
    label.setBorderSize ({ 1, 3, 1, 3 });

    // The grey label's text area at 100 % and 150 %, from its borders.
    EXPECT_EQ (lf.greyTextArea (label, lf.scaledInt (4.5f), lf.scaledInt (3.5f)), juce::Rectangle<int> (7, 1, 51, 19));
    // The second check runs at 150 %, and scaledInt is evaluated after the scale change, so both
    // insets grow with it.
    lf.scale = 1.5f;
    EXPECT_EQ (lf.greyTextArea (label, lf.scaledInt (4.5f), lf.scaledInt (3.5f)), juce::Rectangle<int> (9, 1, 60 - 14, 21 - 3));

    // The bar of a grey label at 100 %: (5, 5, 3, 10) in 0x666666, also when not editable.
    LookAndFeelGrey grey;
    label.setLookAndFeel (&grey);
    const auto image = paint (label);
    label.setLookAndFeel (nullptr);
    // The bar covers x 5 to 7 and y 5 to 14, so (6, 9) and (6, 6) are inside it, (6, 16) lies
    // below it and (9, 9) to its right.
    EXPECT_EQ (image.getPixelAt (6, 9), juce::Colour (0xff666666));
    EXPECT_EQ (image.getPixelAt (6, 6), juce::Colour (0xff666666));
    EXPECT_NE (image.getPixelAt (6, 16), juce::Colour (0xff666666));
    EXPECT_NE (image.getPixelAt (9, 9), juce::Colour (0xff666666));
}

TEST (LookAndFeelCustom, GreyTextSliderUsesTheSmallerFontWhenNotEditable)
{
    LookAndFeelGreyTextSlider lf;
    lf.scale = 3.0f; // glyphs large enough to measure
    juce::Label label;
    label.setText ("HHH", juce::dontSendNotification);
    label.setBounds (0, 0, 300, 100);

    const auto textHeight = [&] (bool editable)
    {
        label.setEditable (editable);
        label.setLookAndFeel (&lf);
        const auto image = paint (label);
        label.setLookAndFeel (nullptr);
        // Text height is the height of bright, nearly opaque pixels, which leaves out the label's
        // darker background.
        return inkBounds (image, [] (juce::Colour c) { return c.getAlpha() > 200 && c.getPerceivedBrightness() > 0.8f; }).getHeight();
    };

    EXPECT_LT (textHeight (false), textHeight (true));
}

TEST (LookAndFeelCustom, NakedTextButtonsNeverDimButNakedTogglesDo)
{
    LookAndFeelNakedButton lf;
    DisabledParent parent;

    juce::TextButton button ("HHH");
    button.setBounds (0, 0, 60, 20);
    const auto drawButton = [&] { return render (60, 20, [&] (juce::Graphics& g) { lf.drawButtonText (g, button, false, false); }); };
    // A disabled naked text button must keep the same white alpha as an enabled one, which is
    // above 200.
    const int enabledAlpha = maxAlpha (drawButton(), isWhite);
    parent.addAndMakeVisible (button);
    EXPECT_GT (enabledAlpha, 200);
    EXPECT_EQ (maxAlpha (drawButton(), isWhite), enabledAlpha);

    juce::ToggleButton toggle ("HHH");
    toggle.setBounds (0, 0, 60, 20);
    parent.addAndMakeVisible (toggle);
    lf.scale = 3.0f;
    toggle.setBounds (0, 0, 200, 60);
    const auto toggleImage = render (200, 60, [&] (juce::Graphics& g) { lf.drawToggleButton (g, toggle, false, false); });
    // The disabled toggle is drawn at scale 3 so that stems are solid; its white text is 30 % of
    // 255, about 76.
    EXPECT_NEAR (maxAlpha (toggleImage, isWhite), 76, 1);
}

TEST (LookAndFeelCustom, SliderTextBoxSizesAndBarColours)
{
    LookAndFeelCustom lf;
    lf.scale = 1.25f;
    juce::Slider slider (juce::Slider::LinearBar, juce::Slider::TextBoxLeft);
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff336699));

    std::unique_ptr<juce::Label> box (lf.createSliderTextBox (slider));
    // At 125 % the text box is 63 by 25; its label background is transparent and the editor
    // background is the slider's colour 0x336699 at alpha 0xb3.
    EXPECT_EQ (box->getWidth(), 63);
    EXPECT_EQ (box->getHeight(), 25);
    EXPECT_EQ (box->findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (box->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xb3336699));
}
