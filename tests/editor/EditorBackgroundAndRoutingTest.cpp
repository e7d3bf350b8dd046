// The background and the routing picture painted at the three scales into
// images, checked against the figures they are drawn from, and the window's
// layout and size limits.
#include "EditorTestSupport.h"
#include "framework/editor/actions/EditorMenus.h"

#include "VellResources.h"
#include "lookandfeel/SlicedImages.h"

#include <algorithm>
#include <cmath>

using namespace EditorTest;

namespace
{
// Expected figures for one interface scale, checked against what Background reports and what it
// paints; each embedded image is given as a pointer and byte count that go to getEmbeddedImage as
// a pair.
struct ScaleFigures
{
    float scale;
    int width, height;          // the background at the default window size
    // The slice borders Background::sliceBorders must return at this scale, compared field by
    // field.
    SliceBorders borders;
    // The panel's top lands at the background height minus this, e.g. 570 - 150 = 420 at 100 %.
    int panelTop;               // above the bottom edge
    // Encoded background image and its size in bytes for this scale.
    const char* backgroundData;
    int backgroundSize;
    // Encoded bottom panel image and its size in bytes for this scale.
    const char* panelData;
    int panelSize;
};

// One row per interface scale. Borders and sizes follow the scale, e.g. 300 * 1.25 = 375 and 830 *
// 1.25 = 1037.5, which is given as 1038. The panel offsets are listed rather than derived: 150 *
// 1.25 would be 187.5, yet the row gives 186.
const ScaleFigures scales[] = {
    { 1.0f, 830, 570, { 300, 80, 300, 320 }, 150, VellResources::background100_png, VellResources::background100_pngSize,
      VellResources::bottomPanel100_png, VellResources::bottomPanel100_pngSize },
    { 1.25f, 1038, 713, { 375, 100, 375, 400 }, 186, VellResources::background125_png, VellResources::background125_pngSize,
      VellResources::bottomPanel125_png, VellResources::bottomPanel125_pngSize },
    { 1.5f, 1245, 855, { 450, 120, 450, 480 }, 223, VellResources::background150_png, VellResources::background150_pngSize,
      VellResources::bottomPanel150_png, VellResources::bottomPanel150_pngSize },
};

// Paints a component and its children into a new image of the component's size. Each call returns
// a fresh image, so earlier results are never overwritten.
juce::Image paintComponent (juce::Component& c)
{
    // The last argument clears the image, so any pixel nothing paints reads as fully transparent.
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    // Passing false keeps the component's own alpha level in effect while painting.
    c.paintEntireComponent (g, false);
    return image;
}

/** The colour a line or shape left at a pixel it covers: partly covered
    pixels give their colour back unpremultiplied, within rounding. */
void expectColourNear (const juce::Image& image, int x, int y, juce::Colour expected, const char* what)
{
    const auto c = image.getPixelAt (x, y);
    // Attaches the place and both colours to any failure below, since the checks themselves print
    // only channel numbers.
    SCOPED_TRACE (juce::String (what) + " at " + juce::String (x) + ", " + juce::String (y) + ": "
                  + c.toDisplayString (true) + " against " + expected.toDisplayString (true));
    // ASSERT leaves only this helper, not the calling test, when the pixel is nearly transparent.
    // Unpremultiplying a small alpha magnifies rounding far past the 4-step tolerance.
    ASSERT_GT (c.getAlpha(), 40);
    // Alpha is not compared, because edge pixels are only partly covered; the colour channels
    // allow 4 steps each.
    EXPECT_NEAR (c.getRed(), expected.getRed(), 4);
    EXPECT_NEAR (c.getGreen(), expected.getGreen(), 4);
    EXPECT_NEAR (c.getBlue(), expected.getBlue(), 4);
}
} // namespace

// For each scale, checks the slice and panel figures Background reports, then paints it at the
// default size and compares pixels with the embedded images.
TEST (EditorBackground, SlicesPanelAndResizeMarkAtEachScale)
{
    for (const auto& f : scales)
    {
        SCOPED_TRACE (f.scale);
        const auto borders = Background::sliceBorders (f.scale);
        EXPECT_EQ (borders.left, f.borders.left);
        EXPECT_EQ (borders.top, f.borders.top);
        EXPECT_EQ (borders.right, f.borders.right);
        EXPECT_EQ (borders.bottom, f.borders.bottom);
        EXPECT_EQ (Background::panelTopFromBottom (f.scale), f.panelTop);

        Background background;
        applyInterfaceScale (background, f.scale);
        background.setBounds (0, 0, f.width, f.height);
        const auto image = paintComponent (background);
        const auto source = getEmbeddedImage (f.backgroundData, f.backgroundSize);
        const auto panel = getEmbeddedImage (f.panelData, f.panelSize);
        // ASSERT ends the whole test, because the pixel checks below would otherwise read from
        // invalid images.
        ASSERT_TRUE (source.isValid() && panel.isValid());

        // The default size is the image's own: the corners come through 1:1.
        EXPECT_EQ (source.getWidth(), f.width);
        EXPECT_EQ (source.getHeight(), f.height);
        EXPECT_EQ (image.getPixelAt (0, 0), source.getPixelAt (0, 0));
        EXPECT_EQ (image.getPixelAt (f.width - 1, 0), source.getPixelAt (f.width - 1, 0));

        // The panel, unscaled, centred at the bottom: an opaque pixel of it
        // lands where the figures put it.
        const int px = (f.width - panel.getWidth()) / 2, py = f.height - f.panelTop;
        // Samples the panel's centre pixel, e.g. at 100 % the panel sits at x = (830 - width) / 2
        // and y = 570 - 150 = 420.
        const int ox = panel.getWidth() / 2, oy = panel.getHeight() / 2;
        // The centre must be opaque, otherwise the background would show through and the exact
        // comparison below could not hold.
        ASSERT_EQ (panel.getPixelAt (ox, oy).getAlpha(), 255);
        EXPECT_EQ (image.getPixelAt (px + ox, py + oy), panel.getPixelAt (ox, oy));

        if (f.scale == 1.0f)
        {
            // With integer division, (830 - width) / 2 = 149 holds for a panel 531 or 532 pixels
            // wide.
            EXPECT_EQ (px, 149);
        }

        // The resize mark: the lower square filled, the upper one outlined.
        const float s = f.scale;
        // The fill sample sits 10 * s left of the right edge and 13 * s above the bottom, floored:
        // (820, 557) at 100 %, and at 125 % 1038 - 12.5 = 1025.5 gives 1025.
        const int fillX = (int) std::floor ((float) f.width - 10.0f * s);
        const int fillY = (int) std::floor ((float) f.height - 13.0f * s);
        // Exact equality, so the sample must fall where the fill covers a whole pixel.
        EXPECT_EQ (image.getPixelAt (fillX, fillY), juce::Colour (0xFF414141));

        if (s == 1.0f) // a whole-pixel outline
        {
            // At 100 % this samples (812, 549), 18 and 21 pixels in from the corner.
            EXPECT_EQ (image.getPixelAt ((int) ((float) f.width - 18.0f * s), (int) ((float) f.height - 21.0f * s)),
                       juce::Colour (0xFF232323));
        }

        // With displayHidden set, the test asks only that this pixel no longer shows the fill
        // colour, not for any particular colour.
        background.displayHidden = true;
        EXPECT_NE (paintComponent (background).getPixelAt (fillX, fillY), juce::Colour (0xFF414141));
    }
}

TEST (EditorBackground, CompactHeightShowsTheLowestPartOfTheImage)
{
    // 236 pixels high at 100 %: the bottom slices, drawn last, cover the top
    // ones from above the top edge.
    Background background;
    background.displayHidden = true;
    // At 830 wide the width equals the image's own, so only the height differs from the default.
    background.setBounds (0, 0, 830, 236);
    const auto image = paintComponent (background);
    const auto source = getEmbeddedImage (VellResources::background100_png, VellResources::background100_pngSize);

    // The output's row 0 is the source's row height - 236, e.g. row 334 of a 570-high source, so
    // the output shows the source's bottom 236 rows.
    EXPECT_EQ (image.getPixelAt (0, 0), source.getPixelAt (0, source.getHeight() - 236));
    // A second sample, 10 rows lower in the last column, checks that the offset holds across the
    // width: 570 - 226 = 344 = 334 + 10.
    EXPECT_EQ (image.getPixelAt (829, 10), source.getPixelAt (829, source.getHeight() - 226));
}

TEST (RoutingGraph, MarksFollowTheDynamicsStateAndSplit)
{
    // Each dynamics state, with and without split. State 0 shows no text; state 1 has a dashed
    // link only without split; state 2 gives the same mark either way.
    const struct { int state; bool split; const char* text; bool dashed; } rows[] = {
        { 0, false, "", false }, { 0, true, "", false },  { 1, false, "t", true },
        { 1, true, "ts", false }, { 2, false, "*", false }, { 2, true, "*", false },
    };

    for (const auto& row : rows)
    {
        const auto mark = RoutingGraph::markFor (row.state, row.split);
        // The state and split are streamed so that a failing row can be told apart.
        EXPECT_EQ (mark.text, juce::String (row.text)) << row.state << row.split;
        EXPECT_EQ (mark.dashedLink, row.dashed) << row.state << row.split;
    }
}

TEST (RoutingGraph, PaintsRowsRailsAndDimmingAtEachScale)
{
    // A real processor supplies the front end from which the graph reads its parameters.
    QuellwoodLabsTemplateAudioProcessor processor;
    // k, the fourth root of 0.3 (about 0.74), is the brightness factor the expected colours take
    // while the host bypasses.
    const auto k = (float) std::sqrt (std::sqrt (0.3));

    for (const float s : { 1.0f, 1.25f, 1.5f })
    {
        SCOPED_TRACE (s);
        RoutingGraph graph;
        graph.paramFrontEnd = &processor.getFrontEnd();
        applyInterfaceScale (graph, s);
        // 120 x 105 scaled and rounded half up: 150 x 131 at 125 % (131.25), and 180 x 158 at 150
        // % (157.5 rounds to 158).
        graph.setBounds (0, 0, (int) std::floor (120.0f * s + 0.5f), (int) std::floor (105.0f * s + 0.5f));

        // Only band III active.
        for (int b = 0; b < 4; ++b)
            setPlain (processor, bandParam (b, paramBandActive), b == 2 ? 1.0 : 0.0);
        // The bypass parameter stays off, so only hostBypassed drives the dimming below.
        setPlain (processor, paramBypass, 0.0);

        for (const bool bypassed : { false, true })
        {
            graph.hostBypassed = bypassed;
            const float dim = bypassed ? k : 1.0f;
            // withMultipliedBrightness scales HSB brightness, so when dim = k the greys stay grey
            // but darker.
            const auto light = juce::Colour (0xFFDDDDDD).withMultipliedBrightness (dim);
            const auto dark = juce::Colour (0xFF666666).withMultipliedBrightness (dim);
            const auto image = paintComponent (graph);

            // Row lines, right of the marks and left of the right rail.
            const int x = (int) (100.0f * s);
            for (int b = 0; b < 4; ++b)
            {
                // Row b's line is at 12 * s * b + 11 * s, rounded half up: 11, 23, 35 and 47 at
                // 100 %; at 125 % the first is 13.75, giving 14.
                const int y = (int) std::floor (12.0f * s * (float) b + 11.0f * s + 0.5f);
                // Only band III (b == 2) is active, so only its line is light.
                expectColourNear (image, x, y, b == 2 ? light : dark, "row line");
            }

            // The left rail: dark above band III's row, light from it down.
            const int top = (int) (35.0f * s + 0.5f);
            // Pins the rounding of 35 * s + 0.5: 43.75 + 0.5 truncates to 44 and 52.5 + 0.5 to 53.
            // At 100 % this matches band III's row, 12 * 2 + 11 = 35.
            EXPECT_EQ (top, s == 1.0f ? 35 : s == 1.25f ? 44 : 53);
            // 10 * s rounded half up: 10, 13 (12.5 + 0.5) and 15.
            const int railX = (int) std::floor (10.0f * s + 0.5f);

            if (s != 1.25f)
            {
                // Samples 3 rows below and 4 rows above the rail's change of colour, keeping clear
                // of the antialiased step between them.
                expectColourNear (image, railX, top + 3, light, "light rail");
                expectColourNear (image, railX, top - 4, dark, "dark rail");
            }
            else
            {
                // No pixel column lies wholly inside a 1.25-pixel rail: the
                // light part only has to be clearly lighter.
                EXPECT_GT (image.getPixelAt (railX, top + 3).getBrightness(),
                           image.getPixelAt (railX, top - 4).getBrightness() + 0.15f);
            }

            // The wide band's line.
            expectColourNear (image, (int) (115.0f * s), (int) std::floor (71.0f * s + 0.5f),
                              juce::Colours::white.withMultipliedBrightness (dim), "wide-band line");
        }
    }
}

TEST (RoutingGraph, DrawsEveryBandGreyWithNoneActive)
{
    QuellwoodLabsTemplateAudioProcessor processor;
    // All four bands are off; the bypass parameter keeps the processor's starting value.
    for (int b = 0; b < 4; ++b)
        setPlain (processor, bandParam (b, paramBandActive), 0.0);

    RoutingGraph graph;
    graph.paramFrontEnd = &processor.getFrontEnd();
    // The 100 % bounds, so the figures are the 100 % ones from the test above: rows at 11, 23, 35
    // and 47, rails at x 10 and 104.
    graph.setBounds (0, 0, 120, 105);
    const auto image = paintComponent (graph);

    for (int b = 0; b < 4; ++b)
        expectColourNear (image, 100, 12 * b + 11, juce::Colour (0xFF666666), "row line");

    // Both rails are sampled at y = 50, below the last row line at 47, so neither rail may turn
    // light.
    expectColourNear (image, 10, 50, juce::Colour (0xFF666666), "rail");
    expectColourNear (image, 104, 50, juce::Colour (0xFF666666), "rail");

    // Without a front end every band reads off; nothing breaks.
    graph.paramFrontEnd = nullptr;
    // Samples band III's row (12 * 2 + 11 = 35), the one band lit in the test above.
    expectColourNear (paintComponent (graph), 100, 35, juce::Colour (0xFF666666), "row line");
}

//==============================================================================
TEST (EditorLayout, PlacesTheControlsAtTheDefaultSize)
{
    // At 100 % the editor's 598 height is the 570 background plus a 28-pixel toolbar, matching the
    // background's y of 28 below.
    EditorScene scene (1.0f);
    EditorTestAccess a (*scene.editor);
    ASSERT_EQ (scene.editor->getWidth(), 830);
    ASSERT_EQ (scene.editor->getHeight(), 598);

    // Expected bounds at 830 x 598. A control that moves shows up in the failing row by its name
    // and type.
    const struct { juce::Component* c; juce::Rectangle<int> bounds; } rows[] = {
        { &a.background(), { 0, 28, 830, 570 } },
        { &a.selectionButton (0), { 251, 376, 55, 40 } },
        { &a.selectionButton (1), { 307, 376, 55, 40 } },
        { &a.activeButton (0), { 251, 414, 55, 21 } },
        { &a.dynButton (2), { 419, 460, 76, 26 } },
        { &a.widebandButton (3), { 506, 460, 61, 26 } },
        { &a.qSlider (0), { 188, 509, 50, 74 } },
        { &a.freqSlider (1), { 256, 509, 50, 74 } },
        { &a.gainSlider (2), { 326, 486, 76, 97 } },
        { &a.thresholdSlider (3), { 421, 492, 70, 91 } },
        { &a.ratioSlider (0), { 513, 509, 50, 74 } },
        { &a.attackSlider (0), { 586, 509, 52, 21 } },
        { &a.releaseSlider (0), { 586, 562, 52, 21 } },
        { &a.shapeButton (0, 0), { 184, 460, 42, 26 } },
        { &a.shapeButton (1, 0), { 223, 460, 42, 26 } },
        { &a.shapeButton (2, 0), { 262, 460, 42, 26 } },
        { &a.bandLabel (0), { 566, 463, 90, 20 } },
        { &a.wideBandLabel(), { 554, 463, 90, 20 } },
        { &a.routingGraph(), { 191, 475, 120, 105 } },
        { &a.gainSliderW(), { 326, 486, 76, 97 } },
        { &a.hpActiveButton(), { 20, 460, 55, 26 } },
        { &a.lpFreqSlider(), { 81, 513, 56, 21 } },
        { &a.hpSlopeSlider(), { 19, 562, 56, 21 } },
        { &a.bypassButton(), { 754, 376, 55, 40 } },
        { &a.deltaButton(), { 754, 414, 56, 26 } },
        { &a.soloButton(), { 488, 376, 48, 64 } },
        { &a.orderByFreqButton(), { 536, 376, 48, 64 } },
        { &a.eqGainButton(), { 691, 460, 55, 26 } },
        { &a.dryMixSlider(), { 694, 509, 50, 74 } },
        { &a.outGainSlider(), { 757, 483, 50, 74 } },
        { &a.display(), { 10, 38, 809, 322 } },
        { &a.analyzerIn(), { 783, 45, 32, 16 } },
        { &a.analyzerOff(), { 783, 99, 32, 16 } },
    };

    for (const auto& row : rows)
        EXPECT_EQ (row.c->getBounds(), row.bounds) << row.c->getName() << " / " << typeid (*row.c).name();

    // Captions: the knob's, and the big gain knob's lifted by its offset.
    auto captionOf = [&a] (const juce::Component* c) -> ControlLabel*
    {
        // Returns the caption whose captionedControl is c, or nullptr if none; the ASSERT below
        // catches that before anything is dereferenced.
        for (auto* caption : a.labels())
            if (caption->captionedControl == c)
                return caption;
        return nullptr;
    };

    ASSERT_NE (captionOf (&a.qSlider (0)), nullptr);
    // The Q knob is 50 wide at 188, and its caption is 58 wide at 184, 4 pixels wider on each
    // side.
    EXPECT_EQ (captionOf (&a.qSlider (0))->getBounds(), juce::Rectangle<int> (184, 490, 58, 20));
    // The gain knob is 76 wide at 326, and its caption is 84 wide at 322, again 4 out on each
    // side; its top at 462 is 24 above the knob's 486.
    EXPECT_EQ (captionOf (&a.gainSlider (0))->getBounds(), juce::Rectangle<int> (322, 462, 84, 20));
    // Band 2's middle shape button keeps the same 42 width as band 0's.
    EXPECT_EQ (a.shapeButton (1, 2).getWidth(), 42);
}

TEST (EditorLayout, KeepsTheSizeWithinTheLimitsOfEachScale)
{
    EditorScene scene (1.0f);
    auto& editor = *scene.editor;
    // The size the processor stores for the editor, or (0, 0) when none is stored.
    auto stored = [&scene]
    {
        int w = 0, h = 0;
        return scene.processor.getStoredEditorSize (w, h) ? juce::Point<int> (w, h) : juce::Point<int> (0, 0);
    };

    // Each row gives a request, the shown size and the stored size, run in order on one editor. A
    // 0 x 0 request shows the default and stores nothing. 100 x 100 rises to the 830 x 454
    // minimum, and 6000 x 6000 falls to 5000 x 5000. Requests with a zero or negative side leave
    // the stored 5000 x 5000 from the row before, though 900 x 0 still shows 900 wide.
    const struct { int w, h; juce::Point<int> size, stored; } rows[] = {
        { 0, 0, { 830, 598 }, { 0, 0 } },
        { 100, 100, { 830, 454 }, { 830, 454 } },
        { 6000, 6000, { 5000, 5000 }, { 5000, 5000 } },
        { 900, 0, { 900, 598 }, { 5000, 5000 } },
        { -70, 500, { 830, 598 }, { 5000, 5000 } },
    };

    for (const auto& row : rows)
    {
        editor.setEditorSize (row.w, row.h);
        EXPECT_EQ (juce::Point<int> (editor.getWidth(), editor.getHeight()), row.size) << row.w << " x " << row.h;
        EXPECT_EQ (stored(), row.stored) << row.w << " x " << row.h;
    }

    // Analyser spacing closes up in a low window.
    EditorTestAccess a (editor);
    // Window height paired with the expected gap between the in and out analyser buttons; the gap
    // steps between 472 and 473 and again between 520 and 521.
    for (const auto& [height, spacing] : { std::pair { 454, 11 }, { 472, 11 }, { 473, 15 }, { 520, 15 }, { 521, 18 } })
    {
        editor.setEditorSize (830, height);
        EXPECT_EQ (a.analyzerOut().getY() - a.analyzerIn().getY(), spacing) << height;
    }

    // A stored 830 x 598 grows to the 150 % minimum without being replaced by
    // it, so going back gives the user's size again.
    editor.setEditorSize (830, 598);
    editor.setUiScale (1.5f);
    EXPECT_EQ (juce::Point<int> (editor.getWidth(), editor.getHeight()), juce::Point<int> (1245, 681));
    EXPECT_EQ (stored(), juce::Point<int> (830, 598));
    // Back at 100 % the stored 830 x 598 fits, so it is shown as it is.
    editor.setUiScale (1.0f);
    EXPECT_EQ (juce::Point<int> (editor.getWidth(), editor.getHeight()), juce::Point<int> (830, 598));

    // Other scales count as 100 %.
    editor.setUiScale (1.3f);
    // 1.3 is not one of the three scales, so the editor uses 1.0, with the 28-pixel toolbar and
    // the shared setting written as "1.00".
    EXPECT_FLOAT_EQ (a.uiScale(), 1.0f);
    EXPECT_EQ (a.toolbarHeight(), 28);
    juce::String text;
    GlobalSettings::getShared().getValue ("ui_scale", "scale", text);
    EXPECT_EQ (text, "1.00");
}

// Scales picked from the menu one after another, in every order: each step
// shows the size of its scale (the default size, or the size the user gave
// within that scale's limits) and the way back ends where it started.
TEST (EditorLayout, ScaleRoundTripsComeBackToTheirSize)
{
    using Size = juce::Point<int>;
    // standard is a scale's default size and minimum its smallest. Both are the 100 % figures
    // times the scale, rounded: 598 * 1.25 = 747.5 gives 748, and 454 * 1.25 = 567.5 gives 568.
    struct ScaleStep { float value; int menuId; Size standard, minimum; };
    const ScaleStep scales[] = { { 1.0f, PresetMenuId::scale100, { 830, 598 }, { 830, 454 } },
                             { 1.25f, PresetMenuId::scale125, { 1038, 748 }, { 1038, 568 } },
                             { 1.5f, PresetMenuId::scale150, { 1245, 897 }, { 1245, 681 } } };

    // No size of the user's, and one smaller than the larger scales allow.
    for (const auto userSize : { Size(), Size (900, 600) })
    {
        // Sorted at the start, so next_permutation walks all six orders before it returns false.
        int order[] = { 0, 1, 2 };

        do
        {
            const auto& first = scales[order[0]];
            SCOPED_TRACE (juce::String ("from ") + juce::String (first.value) + ", user size " + userSize.toString());
            // Each order and user size gets a fresh scene, starting at the order's first scale.
            EditorScene scene (first.value);
            auto& editor = *scene.editor;

            // The size kept is the one the user gave, within the first scale's limits.
            Size kept;
            // The kept size is read back rather than taken from userSize, because setEditorSize
            // clamps it to the first scale's limits, e.g. 900 x 600 at 125 % keeps 1038 x 600.
            if (userSize != Size())
            {
                editor.setEditorSize (userSize.x, userSize.y);
                ASSERT_TRUE (scene.processor.getStoredEditorSize (kept.x, kept.y));
            }

            // At each scale: the standard size when nothing is kept; otherwise the kept size
            // raised to that scale's minimum, side by side, e.g. kept 900 x 600 gives 1245 x 681
            // at 150 %.
            auto expected = [kept] (const ScaleStep& sc)
            {
                return kept == Size() ? sc.standard : Size (std::max (kept.x, sc.minimum.x), std::max (kept.y, sc.minimum.y));
            };

            // Visits the other two scales, then ends on the first, closing the round trip.
            for (const int step : { order[1], order[2], order[0] })
            {
                // Goes through the menu handler, as picking the menu item does, rather than
                // calling setUiScale.
                QuellwoodLabsEditor::handleMenuResult (scales[step].menuId, &editor);
                scene.runFor (2); // the refresh applies the setting it wrote
                EXPECT_FLOAT_EQ (EditorTestAccess (editor).uiScale(), scales[step].value);
                // Compared as strings, so a failure prints both sizes readably.
                EXPECT_EQ (Size (editor.getWidth(), editor.getHeight()).toString(), expected (scales[step]).toString())
                    << "at " << scales[step].value;
            }
        } while (std::next_permutation (std::begin (order), std::end (order)));
    }
}

TEST (EditorLayout, ScalesShapeButtonsAndChildrenTogether)
{
    // At 125 % the default size is 830 x 598 scaled and rounded: 1037.5 gives 1038 and 747.5 gives
    // 748.
    EditorScene scene (1.25f);
    EditorTestAccess a (*scene.editor);

    EXPECT_EQ (scene.editor->getWidth(), 1038);
    EXPECT_EQ (scene.editor->getHeight(), 748);

    // Shape buttons that are 42 x 26 at 100 % become 53 x 33: 52.5 and 32.5, rounded up.
    for (int shape = 0; shape < 3; ++shape)
        EXPECT_EQ (a.shapeButton (shape, 0).getBounds().getWidth(), 53);

    EXPECT_EQ (a.shapeButton (0, 0).getHeight(), 33);
    EXPECT_FLOAT_EQ (a.background().scale, 1.25f);
    EXPECT_FLOAT_EQ (a.routingGraph().scale, 1.25f);
    EXPECT_FLOAT_EQ (a.display().scale, 1.25f);

    // Every look-and-feel and every caption the editor holds must carry the same scale.
    for (auto* laf : a.lookAndFeels())
        EXPECT_FLOAT_EQ (laf->scale, 1.25f);

    for (auto* caption : a.labels())
        EXPECT_FLOAT_EQ (caption->scale, 1.25f);

    // Stores 100 % again so that later tests do not start from 125 %.
    storeScale (1.0f);
}

TEST (ScalableBases, CarryTheScaleAndAskForRenderingOnlyWhenItChanges)
{
    Background background;
    RoutingGraph graph;
    ControlLabel caption;

    // Defaults before any layout: scale 1, nothing to render, and a caption tied to no control.
    EXPECT_FLOAT_EQ (background.scale, 1.0f);
    EXPECT_FALSE (background.needsRender);
    EXPECT_FALSE (caption.needsRender);
    EXPECT_EQ (caption.captionedControl, nullptr);

    // The background keeps the base's resized, which asks for rendering; the
    // routing picture's does nothing.
    background.setBounds (0, 0, 100, 100);
    graph.setBounds (0, 0, 120, 105);
    EXPECT_TRUE (background.needsRender);
    EXPECT_FALSE (graph.needsRender);

    // Cleared by hand, so the next checks see only what applyInterfaceScale does.
    background.needsRender = false;
    // Applying the scale the component already holds returns false and leaves needsRender clear.
    EXPECT_FALSE (applyInterfaceScale (background, 1.0f));
    EXPECT_FALSE (background.needsRender);

    // A new scale returns true and marks the component for rendering.
    EXPECT_TRUE (applyInterfaceScale (background, 1.5f));
    EXPECT_TRUE (background.needsRender);
    EXPECT_FLOAT_EQ (background.scale, 1.5f);

    // The routing graph asks for rendering on a change of scale, though its resize asks for
    // nothing.
    EXPECT_TRUE (applyInterfaceScale (graph, 1.25f));
    EXPECT_TRUE (graph.needsRender);
    EXPECT_TRUE (applyInterfaceScale (caption, 1.25f));
    EXPECT_TRUE (caption.needsRender);
}

TEST (EditorLayout, ResizesFromTheBottomRightCornerAndDeselectsFromTheStrip)
{
    EditorScene scene (1.0f);
    auto& editor = *scene.editor;

    // Builds a single-click, undragged event on the editor; positions are whole pixels converted
    // to float.
    auto event = [&editor] (juce::Point<int> pos, juce::Point<int> down, juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos.toFloat(), mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &editor, &editor, now,
                                 down.toFloat(), now, 1, false);
    };

    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    // The last pixel inside the 830 x 598 window.
    const juce::Point<int> corner (829, 597);
    editor.mouseDown (event (corner, corner, left));
    // A drag 10 right and 5 down from the corner grows the window by exactly that, to 840 x 603.
    editor.mouseDrag (event (corner + juce::Point<int> (10, 5), corner, left));
    EXPECT_EQ (editor.getWidth(), 840);
    EXPECT_EQ (editor.getHeight(), 603);
    editor.mouseUp (event (corner + juce::Point<int> (10, 5), corner, juce::ModifierKeys()));
    // A drag after mouseUp, without a new press, must change nothing.
    editor.mouseDrag (event (corner + juce::Point<int> (40, 40), corner, left));
    EXPECT_EQ (editor.getWidth(), 840) << "the drag ended with the button";

    // A click between the band buttons deselects every band and filter.
    setPlain (scene.processor, bandParam (2, paramBandSelected), 1.0);
    setPlain (scene.processor, paramHpSelected, 1.0);
    // 40 in from the left and 240 above the bottom edge, y = 358 at 598 high.
    const juce::Point<int> strip (40, editor.getHeight() - 250 + 10);
    editor.mouseDown (event (strip, strip, left));
    editor.mouseUp (event (strip, strip, juce::ModifierKeys()));

    // Each listed parameter index must read false after the click, including the two set just
    // above.
    for (const int index : { 0, 12, 24, 36, 48, 52 })
        EXPECT_FALSE (scene.processor.getManager().getParameter (index).getBool()) << index;
}
