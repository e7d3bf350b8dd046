// The plot layers (validation, slopes, column mapping, repaint segments,
// margins), the data answers' road into them, the handle sprite cells, and
// whole displays painted into images, fed by the real processor.
#include "DisplayTestSupport.h"

#include "editor/display/DisplayFeed.h"
#include "lookandfeel/SlicedImages.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <limits>

using namespace DisplayTest;

namespace
{
/** A layer as the display sets one up, at a given size. */
std::unique_ptr<PlotLayer> makeLayer (int width = 300, int height = 200, float range = 12.0f)
{
    // Builds a layer the way the display configures one: a symmetric ±range decibel span, a
    // log-frequency axis from ln 9 to ln 44000, and slope mode 4. Cases that need another size or
    // range pass them in; everything else keeps these values so the expected columns can be worked
    // out by hand.
    auto layer = std::make_unique<PlotLayer>();
    layer->setBounds (0, 0, width, height);
    layer->yMin = -range;
    layer->yMax = range;
    layer->logXMin = 2.1972246f;
    layer->logXMax = 10.691945f;
    layer->centred = true;
    layer->inverted = false;
    layer->slopeMode = 4;
    return layer;
}

// Point i is lo·(hi/lo)^(i/(n−1)), so the first point is exactly lo and the last exactly hi. For
// example, n = 3 over 10..40000 gives 10, about 632.5 and 40000.
std::vector<double> logGrid (int n, double lo = 10.0, double hi = 40000.0)
{
    std::vector<double> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = lo * std::pow (hi / lo, i / (double) (n - 1));
    return x;
}

// Wraps the values as a var array, the form in which the feed's take methods receive the
// processor's answers.
juce::var toVar (const std::vector<double>& values)
{
    juce::Array<juce::var> a;
    for (const double v : values)
        a.add (v);
    return a;
}

// Snapshots every column of one series, so a test can compare a whole layer before and after an
// update with a single equality.
std::vector<float> columnsOf (const PlotLayer& layer, int s = 0)
{
    std::vector<float> c;
    for (int i = 0; i < layer.getNumColumns(); ++i)
        c.push_back (layer.getColumn (s, i));
    return c;
}
} // namespace

// Each refused update must leave the columns, the cached logarithms and the visibility exactly as
// the last accepted update left them.
TEST (DisplayLayers, RefusedUpdatesChangeNothing)
{
    auto layer = makeLayer();
    const auto x = logGrid (16);
    std::vector<double> y (16, 3.0);
    ASSERT_TRUE (layer->setSeries (x.data(), y.data(), 16, 0, false));
    const auto before = columnsOf (*layer);
    // The cached ln f values are kept as well, to show that a refused update does not half-write
    // them before rejecting the rest.
    const auto logXBefore = layer->getSeries (0).logX;

    struct Case { const char* what; int index; double xValue, yValue; int count; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        { "NaN y", 4, x[4], nan, 16 },          { "infinite y", 4, x[4], HUGE_VAL, 16 },
        { "y at the limit", 4, x[4], 1.0e5, 16 }, { "x at the limit", 15, 1.0e5, 0.0, 16 },
        { "x = 0", 0, 0.0, 0.0, 16 },           { "x < 0", 0, -5.0, 0.0, 16 },
        { "equal x", 5, x[4], 0.0, 16 },        { "decreasing x", 5, x[3], 0.0, 16 },
        { "one point", 0, x[0], 0.0, 1 },
    };

    // Each case breaks one point of a copy of the accepted grid. The other y values are −7 rather
    // than 3, so a wrongly accepted update would show up in the columns.
    for (const auto& c : cases)
    {
        auto xs = x;
        std::vector<double> ys (16, -7.0);
        xs[(size_t) c.index] = c.xValue;
        ys[(size_t) c.index] = c.yValue;
        EXPECT_FALSE (layer->setSeries (xs.data(), ys.data(), c.count, 0, false)) << c.what;
        EXPECT_EQ (columnsOf (*layer), before) << c.what;
        EXPECT_EQ (layer->getSeries (0).logX, logXBefore) << c.what;
        // The layer already has valid data, so a refusal keeps it showing its previous curve
        // instead of hiding it.
        EXPECT_TRUE (layer->isVisible());
    }

    // Series 1 must share series 0's points.
    const auto shorter = logGrid (15);
    // A second series is accepted only on the same x points as series 0. A shorter grid and a grid
    // starting at 20 Hz are both refused, and no second series appears.
    EXPECT_FALSE (layer->setSeries (shorter.data(), y.data(), 15, 1, false));
    const auto other = logGrid (16, 20.0);
    EXPECT_FALSE (layer->setSeries (other.data(), y.data(), 16, 1, false));
    EXPECT_FALSE (layer->hasSecond());

    // A layer that never had valid data stays hidden and draws nothing.
    auto fresh = makeLayer();
    // Starts hidden, like a layer that has never been fed. An invalid first update must then keep
    // it hidden and still waiting for data.
    fresh->setVisible (false);
    std::vector<double> bad (16, nan);
    EXPECT_FALSE (fresh->setSeries (x.data(), bad.data(), 16, 0, false));
    EXPECT_FALSE (fresh->isVisible());
    EXPECT_TRUE (fresh->isAwaitingData());
}

TEST (DisplayLayers, MonotoneSlopesAndHermiteColumns)
{
    // Mode 4: zero slope at a local extremum, no overshoot between points.
    auto layer = makeLayer (400, 200);
    // Point 3 (8.5 dB) is a local maximum, and points 4 and 5 form a flat run. Mode 4 must give
    // zero slope at both, so the curve cannot overshoot between points.
    const std::vector<double> x { 20.0, 80.0, 300.0, 1000.0, 5000.0, 12000.0 };
    const std::vector<double> y { 0.0, 1.0, 8.0, 8.5, -6.0, -6.0 };
    ASSERT_TRUE (layer->setSeries (x.data(), y.data(), 6, 0, false));
    const auto& s = layer->getSeries (0);
    EXPECT_EQ (s.slopes[3], 0.0);               // local maximum at point 3
    EXPECT_EQ (s.slopes[4], 0.0);               // the flat run 4-5
    EXPECT_EQ (s.slopes[5], 0.0);

    const float H = 200.0f;
    for (int c = 0; c < layer->getNumColumns(); ++c)
    {
        // ln f of column c: logXMin plus c times the axis span divided by the 400 columns.
        const double fx = layer->logXMin + c / (400.0f / (layer->logXMax - layer->logXMin));
        for (size_t k = 0; k + 1 < x.size(); ++k)
            if (std::log (x[k]) <= fx && fx < std::log (x[k + 1]))
            {
                // Inverts the column mapping for a ±12 dB layer (yMax − yMin = 24). Column values
                // are stored one pixel lower than H/2 − v·H/24, hence the +1.
                const double v = (H * 0.5 + 1.0 - layer->getColumn (0, c)) * 24.0 / H;
                EXPECT_GE (v, std::min (y[k], y[k + 1]) - 1e-3) << c;
                EXPECT_LE (v, std::max (y[k], y[k + 1]) + 1e-3) << c;
            }
    }

    // A series linear in ln f is reproduced exactly at every column:
    // p = H/2 - v * H / (yMax - yMin), stored one pixel lower.
    auto linear = makeLayer (300, 180);
    const auto xs = logGrid (32);
    std::vector<double> ys;
    for (const double f : xs)
        ys.push_back (2.0 * std::log (f / 1000.0));
    // y = 2·ln(f/1000) is a straight line in ln f. The Hermite columns must reproduce it, so exact
    // values can be checked at three columns.
    ASSERT_TRUE (linear->setSeries (xs.data(), ys.data(), 32, 0, false));
    for (const int c : { 20, 150, 290 })
    {
        const float fx = linear->logXMin + (float) c / (300.0f / (linear->logXMax - linear->logXMin));
        const double v = 2.0 * ((double) fx - std::log (1000.0));
        // With H = 180 the centre row is 90. Then 180/24 pixels per decibel, plus the one-pixel
        // offset, give the expected column value.
        EXPECT_NEAR (linear->getColumn (0, c), 90.0 - v * 180.0 / 24.0 + 1.0, 1e-4) << c;
    }

    // Nearest mode: each column takes the value of the nearest point.
    auto nearest = makeLayer (100, 100);
    // With interpolation off, each column takes the y of the point nearest in ln f.
    nearest->interpolate = false;
    const std::vector<double> nx { 100.0, 1000.0 };
    const std::vector<double> ny { 0.0, 12.0 };
    ASSERT_TRUE (nearest->setSeries (nx.data(), ny.data(), 2, 0, false));
    const float columnsPerUnit = 100.0f / (nearest->logXMax - nearest->logXMin);
    const int at200 = (int) ((std::log (200.0) - nearest->logXMin) * columnsPerUnit);
    const int at600 = (int) ((std::log (600.0) - nearest->logXMin) * columnsPerUnit);
    // ln 200 is 0.69 from ln 100 but 1.61 from ln 1000, so this column takes 0 dB: row 50 plus the
    // one-pixel offset gives 51. At 600 Hz the 1000 Hz point is nearer, and 12 dB gives 50 − 50 +
    // 1 = 1.
    EXPECT_FLOAT_EQ (nearest->getColumn (0, at200), 51.0f);
    EXPECT_FLOAT_EQ (nearest->getColumn (0, at600), 1.0f);
}

TEST (DisplayLayers, FrequenciesRewrittenInPlaceAreNoticed)
{
    auto layer = makeLayer();
    auto x = logGrid (20);
    const std::vector<double> y (20, 0.0);
    ASSERT_TRUE (layer->setSeries (x.data(), y.data(), 20, 0, false));
    // The same buffer now holds new frequencies. The layer must recompute its logarithms from the
    // values rather than recognise the array and reuse the old ones.
    x = logGrid (20, 20.0, 20000.0); // same array, new values
    ASSERT_TRUE (layer->setSeries (x.data(), y.data(), 20, 0, false));
    EXPECT_DOUBLE_EQ (layer->getSeries (0).logX[0], std::log (20.0));
    EXPECT_DOUBLE_EQ (layer->getSeries (0).logX[19], std::log (20000.0));
}

TEST (DisplayLayers, ChangeInOneSegmentRepaintsOnlyThatSegment)
{
    // 800 columns in eight segments of repaint bounds. Only the segment containing the changed
    // columns may report new bounds.
    auto layer = makeLayer (800, 200);
    layer->strokeEnabled = true;
    const auto x = logGrid (400);
    std::vector<double> y (400, 0.0);
    ASSERT_TRUE (layer->setSeries (x.data(), y.data(), 400, 0, false));
    std::array<juce::Rectangle<int>, 8> before;
    for (int s = 0; s < 8; ++s)
        before[(size_t) s] = layer->getSegmentBounds (s);

    // A bump around 1 kHz: column ~ 800 * (ln 1000 - ln 9) / (ln 44000 - ln 9) = 443, segment 4.
    for (size_t i = 0; i < y.size(); ++i)
        if (std::abs (std::log (x[i] / 1000.0)) < 0.05)
            y[i] = 6.0;
    ASSERT_TRUE (layer->setSeries (x.data(), y.data(), 400, 0, false));

    for (int s = 0; s < 8; ++s)
    {
        if (s == 4)
            EXPECT_NE (layer->getSegmentBounds (s), before[(size_t) s]);
        else
            EXPECT_EQ (layer->getSegmentBounds (s), before[(size_t) s]) << s;
    }
}

TEST (DisplayLayers, MarginsAndHighlightAreHeldInsideTheWidth)
{
    auto layer = makeLayer (200, 100);
    const auto x = logGrid (8);
    const std::vector<double> y (8, 1.0);
    ASSERT_TRUE (layer->setSeries (x.data(), y.data(), 8, 0, false));

    // Negative fades become 0. Insets of 150 + 150 exceed the 200-pixel width, so they are held to
    // a total of exactly 200.
    layer->setMargins (-5, -1, 150, 150);
    EXPECT_EQ (layer->getFadeLeft(), 0);
    EXPECT_EQ (layer->getFadeRight(), 0);
    EXPECT_EQ (layer->getInsetLeft() + layer->getInsetRight(), 200);
    // A negative left inset is raised to 0, and a right inset beyond the width is held to the full
    // 200.
    layer->setMargins (10, 10, -40, 500);
    EXPECT_EQ (layer->getInsetLeft(), 0);
    EXPECT_EQ (layer->getInsetRight(), 200);
    layer->setMargins (10, 10, 5, 5);

    // A highlight narrower than its fades: both shrink by half the shortfall
    // and it is drawn fainter in proportion.
    layer->setHighlightRange (true, juce::Colours::white, 30, 30, 60, 90);
    // 200 - 60 - 90 - 60 = -10 short: each fade gives 5.
    EXPECT_EQ (layer->getHighlightFadeLeft(), 25);
    EXPECT_EQ (layer->getHighlightFadeRight(), 25);
    EXPECT_FLOAT_EQ (layer->getHighlightFadeAlpha(), 50.0f / 60.0f);
    layer->setHighlightRange (true, juce::Colours::white, 0, 0, 60, 90);
    EXPECT_FLOAT_EQ (layer->getHighlightFadeAlpha(), 1.0f);
    layer->setHighlightRange (true, juce::Colours::white, -10, -10, -500, -500);
    EXPECT_EQ (layer->getHighlightLeft(), 5);
    EXPECT_GE (layer->getHighlightFadeLeft(), 0);

    // No pixel is checked here. Painting with these clamped margins and the narrowed highlight
    // must simply complete.
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    juce::Graphics g (image);
    layer->paintEntireComponent (g, false);
}

TEST (DisplayFeedAnswers, OnlyExactArraysAreTaken)
{
    std::array<double, 5> dest { 1, 2, 3, 4, 5 };
    const auto original = dest;

    // In turn: a void var, a scalar, four elements, six elements, and five elements of which one
    // is a string. Every one is refused and the destination is left untouched.
    const juce::var answers[] = { juce::var(), juce::var (3.0), toVar ({ 1, 2, 3, 4 }), toVar ({ 1, 2, 3, 4, 5, 6 }),
                                  juce::var (juce::Array<juce::var> { 1.0, 2.0, "x", 4.0, 5.0 }) };
    for (const auto& answer : answers)
    {
        EXPECT_FALSE (DisplayFeed::copyDataAnswer (answer, dest.data(), 5));
        EXPECT_EQ (dest, original);
    }

    // An exact five-number array is copied whole, negative and fractional values included.
    EXPECT_TRUE (DisplayFeed::copyDataAnswer (toVar ({ -1, -2, -3, -4, -5.5 }), dest.data(), 5));
    EXPECT_EQ (dest[4], -5.5);
}

TEST (DisplayFeedAnswers, DisplayPointsMapToTheNearestCurveFrequency)
{
    auto display = makeDisplay (scaleCases[0]);
    DisplayFeed feed (*display);
    const auto& grid = feed.getCurveFrequencies();
    EXPECT_DOUBLE_EQ (grid.front(), 10.0);
    EXPECT_NEAR (grid.back(), 40000.0, 1e-8);
    // The curve grid has 512 points spaced geometrically from 10 Hz to 40 kHz, so neighbouring
    // points differ by the ratio 4000^(1/511).
    EXPECT_NEAR (grid[1] / grid[0], std::pow (4000.0, 1.0 / 511.0), 1e-12);

    // A failed or short answer leaves the analyser layer hidden.
    EXPECT_FALSE (feed.takeDisplayFrequencies (toVar (logGrid (399))));
    feed.feedAnalyser (0, true);
    EXPECT_FALSE (display->getAnalyserLayer().isVisible());

    auto points = logGrid (400, 12.0, 39000.0);
    // Out-of-range points are clamped to the ends of the grid, and a point just above grid[200]
    // maps to bin 200, the nearer neighbour in the grid.
    points[0] = 5.0;                                  // below the grid
    points[399] = 50000.0;                            // above it
    points[100] = grid[200] * 1.001;                  // between two, nearer the lower
    ASSERT_TRUE (feed.takeDisplayFrequencies (toVar (points)));
    EXPECT_EQ (feed.getBinIndex()[0], 0);
    EXPECT_EQ (feed.getBinIndex()[399], 511);
    EXPECT_EQ (feed.getBinIndex()[100], 200);
}

TEST (DisplayFeedAnswers, OutputSpectrumAddsTheResponseOnce)
{
    auto display = makeDisplay (scaleCases[0]);
    DisplayFeed feed (*display);
    const auto points = logGrid (400, 12.0, 39000.0);
    ASSERT_TRUE (feed.takeDisplayFrequencies (toVar (points)));

    // A +6 dB static response everywhere, and the dynamics taking 2 dB of it.
    ASSERT_TRUE (feed.takeStaticCurve (toVar (std::vector<double> (512, 6.0))));
    ASSERT_TRUE (feed.takeSpectrum (toVar (std::vector<double> (400, -30.0))));

    feed.feedAnalyser (1, true);
    EXPECT_EQ (feed.getShownSpectrum()[123], -24.0);

    // Dynamics on, no dynamic curve of this period yet: still the static one.
    feed.setDynamicsActive (true);
    // Turning dynamics on does not drop the response. Until a dynamic curve arrives, the static
    // one is still added.
    feed.feedAnalyser (1, true);
    EXPECT_EQ (feed.getShownSpectrum()[123], -24.0);

    ASSERT_TRUE (feed.takeDynamicCurve (toVar (std::vector<double> (512, 4.0))));
    feed.feedAnalyser (1, true);
    // Once it arrives, the dynamic curve replaces the static one instead of adding to it: −30 + 4
    // = −26 dB.
    EXPECT_EQ (feed.getShownSpectrum()[123], -26.0); // not -20: the static part counts once

    // Mode 0 shows the input spectrum unchanged. Mode 3 hides the analyser layer.
    feed.feedAnalyser (0, true);
    EXPECT_EQ (feed.getShownSpectrum()[123], -30.0);
    EXPECT_TRUE (display->getAnalyserLayer().isVisible());
    feed.feedAnalyser (3, true);
    EXPECT_FALSE (display->getAnalyserLayer().isVisible());
}

TEST (DisplayFeedAnswers, CurvesReachTheLayersAsTheTickHandsThemOver)
{
    auto display = makeDisplay (scaleCases[0]);
    DisplayFeed feed (*display);
    auto& curve = display->getCurveLayer();
    auto& threshold = display->getThresholdLayer();

    // Laid out, but no curve yet: nothing to draw (not a flat line).
    feed.feedCurves (true);
    EXPECT_FALSE (curve.isVisible());

    ASSERT_TRUE (feed.takeStaticCurve (toVar (std::vector<double> (512, 3.0))));
    ASSERT_TRUE (feed.takeThresholdCurve (toVar (std::vector<double> (512, -20.0))));
    feed.feedCurves (true);
    EXPECT_TRUE (curve.isVisible());
    EXPECT_FALSE (threshold.isVisible()); // no dynamics
    // Without dynamics, the response line is series 1 and carries the static curve. The threshold
    // layer stays hidden even though a threshold curve was taken.
    EXPECT_EQ (curve.getSeries (1).y[100], 3.0);

    feed.setDynamicsActive (true);
    ASSERT_TRUE (feed.takeDynamicCurve (toVar (std::vector<double> (512, 1.5))));
    feed.feedCurves (true);
    // With dynamics on, series 0 holds the static curve and series 1 the dynamic one, and the
    // threshold layer appears with its own curve.
    EXPECT_EQ (curve.getSeries (0).y[100], 3.0);
    EXPECT_EQ (curve.getSeries (1).y[100], 1.5);
    EXPECT_TRUE (threshold.isVisible());
    EXPECT_EQ (threshold.getSeries (0).y[7], -20.0);

    // A wrong-length answer keeps the previous curve.
    EXPECT_FALSE (feed.takeDynamicCurve (toVar (std::vector<double> (513, -9.0))));
    feed.feedCurves (true);
    EXPECT_EQ (curve.getSeries (1).y[100], 1.5);

    // Dynamics off: the threshold goes, and the next static curve or layout
    // brings the response line back to it.
    feed.setDynamicsActive (false);
    feed.feedCurves (true);
    EXPECT_FALSE (threshold.isVisible());
    // The render flag stands in for a new layout here. After it, the response line takes the
    // static 3 dB curve again.
    display->needsRender = true;
    feed.feedCurves (true);
    EXPECT_EQ (curve.getSeries (1).y[100], 3.0);
}

TEST (DisplayHandles, SpriteCellTable)
{
    // The two ratio thresholds passed to spriteCell below. The table's ratios are placed on either
    // side of them and at the 1:1 point.
    const float hi = BandHandle::normalisedRatio (1.05), lo = BandHandle::normalisedRatio (0.95);
    EXPECT_NEAR (hi, 0.3492063f, 1e-6);
    EXPECT_NEAR (lo, 0.3157895f, 1e-6);

    struct Case { int index, type, dynMode; bool split; float ratio, wideRatio; bool selected; SpriteCell expected; };
    // The last number of each cell follows the ratio: 0 at 0.5:1, 4 just below the low threshold,
    // 5 at 1:1 and with dynamics off, 6 just above the high threshold, and 10 when following the
    // wide band at the top.
    const Case cases[] = {
        { 0, 1, 0, false, 0.9f, 0.9f, true, { 0, 6, 5 } },                              // Bell, dynamics off
        { 0, 0, 0, false, 0.9f, 0.9f, false, { 1, 7, 5 } },                             // Low S, unselected
        { 1, 2, 1, true, lo, 0.0f, true, { 2, 6, 4 } },                                 // 0.95:1
        { 1, 1, 1, true, 0.0f, 0.0f, true, { 0, 6, 0 } },                               // 0.5:1
        { 1, 1, 1, true, BandHandle::normalisedRatio (1.0), 0.0f, true, { 0, 6, 5 } },  // 1:1
        { 1, 1, 1, true, hi, 0.0f, true, { 0, 6, 6 } },                                 // 1.05:1
        { 2, 1, 1, false, 0.0f, 1.0f, true, { 0, 0, 10 } },                             // follows the wide band, top
        { 2, 1, 1, false, 0.0f, 1.0f, false, { 0, 1, 10 } },
        { 3, 1, 2, false, 1.0f, 1.0f, true, { 0, 0, 5 } },                              // Sticky: neutral row
        { 4, 3, 0, false, 0.0f, 0.0f, true, { 0, 2, 0 } },                              // HP
        { 5, 0, 0, false, 0.0f, 0.0f, false, { 0, 3, 0 } },                             // LP
    };

    for (const auto& c : cases)
        EXPECT_EQ (BandHandle::spriteCell (c.index, c.type, c.dynMode, c.split, c.ratio, c.wideRatio, c.selected, hi, lo),
                   c.expected)
            << c.index << " " << c.ratio;

    // The numerals drawn on the handles, including the subtractive forms IV, CM, XC and IV.
    EXPECT_EQ (toRomanNumeral (1), "I");
    EXPECT_EQ (toRomanNumeral (4), "IV");
    EXPECT_EQ (toRomanNumeral (1994), "MCMXCIV");
}

//==============================================================================
namespace
{
/** A processor with a +6 dB Bell at 1 kHz, its curves asked for on the
    display's grid. */
struct BellProcessor
{
    QuellwoodLabsTemplateAudioProcessor processor;

    // Each parameter is set through the editor path, with its plain value converted to the
    // parameter's own normalised value. Band 0 becomes active, type 1 (the Bell, per the struct
    // comment), at 1 kHz and +6 dB.
    explicit BellProcessor (const DisplayFeed& feed)
    {
        auto set = [this] (int index, double plain)
        {
            auto& p = processor.getManager().getParameter (index);
            processor.setParameterFromEditor (index, p.toNormalised (plain));
        };
        set (bandParam (0, paramBandActive), 1.0);
        set (bandParam (0, paramBandType), 1.0);
        set (bandParam (0, paramBandFrequency), 1000.0);
        set (bandParam (0, paramBandGain), 6.0);

        // The feed's 512 curve frequencies are sent to the processor as a var array, so the curve
        // it answers with lies on the display's grid.
        juce::Array<juce::var> grid;
        for (const double f : feed.getCurveFrequencies())
            grid.add (f);
        processor.sendCommand (5, grid);
        processor.sendCommand (2, {});
    }
};

juce::Image paintDisplay (VellDisplay& display)
{
    juce::Image image (juce::Image::ARGB, display.getWidth(), display.getHeight(), true);
    juce::Graphics g (image);
    display.paintEntireComponent (g, false);
    return image;
}
} // namespace

TEST (DisplayPainted, BellCurvePassesThroughItsPixelAtOneKilohertz)
{
    for (const auto& sc : scaleCases)
    {
        auto display = makeDisplay (sc);
        DisplayFeed feed (*display);
        BellProcessor bell (feed);
        ASSERT_TRUE (feed.takeStaticCurve (bell.processor.getData (10)));
        feed.feedCurves (true);
        ASSERT_TRUE (display->getCurveLayer().isVisible());

        const auto image = paintDisplay (*display);
        const auto& plot = display->getPlot().getBounds();
        const auto& layer = display->getCurveLayer();
        // 1 kHz rounded to the nearest column of the curve layer, and the +6 dB row in the ±12 dB
        // range: H/2 − 6·H/24.
        const int column = (int) std::lround ((std::log (1000.0) - layer.logXMin) / (layer.logXMax - layer.logXMin) * layer.getWidth());
        const double row = plot.getHeight() * 0.5 - 6.0 * plot.getHeight() / 24.0;
        const auto c = image.getPixelAt (plot.getX() + column, plot.getY() + (int) std::lround (row));

        // The yellow line: strong red and green, little blue.
        EXPECT_GT (c.getRed(), 200) << sc.scale;
        EXPECT_GT (c.getGreen(), 150) << sc.scale;
        EXPECT_LT (c.getBlue(), 110) << sc.scale;

        // Two rows further up is above the curve: no yellow there.
        const auto above = image.getPixelAt (plot.getX() + column, plot.getY() + (int) std::lround (row) - (int) (4 * sc.scale));
        EXPECT_LT (above.getRed(), 120) << sc.scale;
    }
}

TEST (DisplayPainted, VeryWideDisplayPaintsWhole)
{
    // A 5000-pixel-wide display at 150 %. Both layers must still get one column per plot pixel.
    const ScaleCase wide { 1.5f, 5000, 800 };
    auto display = makeDisplay (wide);
    DisplayFeed feed (*display);
    BellProcessor bell (feed);
    ASSERT_TRUE (feed.takeStaticCurve (bell.processor.getData (10)));
    ASSERT_TRUE (feed.takeDisplayFrequencies (bell.processor.getData (7)));
    feed.takeSpectrum (toVar (std::vector<double> (400, -20.0)));
    feed.feedCurves (true);
    feed.feedAnalyser (0, true);

    const int plotWidth = display->getPlot().getWidth();
    EXPECT_GT (plotWidth, 3096);
    EXPECT_EQ (display->getCurveLayer().getNumColumns(), plotWidth);
    EXPECT_EQ (display->getAnalyserLayer().getNumColumns(), plotWidth);

    const auto image = paintDisplay (*display);
    // The flat -20 dB spectrum reaches the right part of the plot.
    const auto& plot = display->getPlot().getBounds();
    // The −20 dB row on the analyser's 96 dB span, a few pixels down, checked 400 pixels from the
    // right edge to show the spectrum is painted all the way across.
    const int row = plot.getY() + (int) std::lround (plot.getHeight() * 0.5 + 20.0 * plot.getHeight() / 96.0) + 3;
    EXPECT_GT (image.getPixelAt (plot.getX() + plotWidth - 400, row).getBlue(), 20);
}

TEST (DisplayHandles, DrawsItsCellOnePixelLowerAtOneHundredPercent)
{
    struct Case { float scale; int type, dynMode; bool selected; float ratio; SpriteCell cell; int dy; };
    const float hi = BandHandle::normalisedRatio (1.05), lo = BandHandle::normalisedRatio (0.95);
    // At 100 % the handle is drawn one row lower than its cell, so dy is 1; at 125 % and 150 % the
    // cell is drawn in place.
    const Case cases[] = { { 1.0f, 1, 0, true, 0.3f, { 0, 6, 5 }, 1 }, { 1.25f, 0, 1, false, 0.0f, { 1, 7, 0 }, 0 },
                           { 1.5f, 2, 1, true, 1.0f, { 2, 6, 10 }, 0 } };
    const char* sheets[] = { "bandSheetA", "bandSheetB", "bandSheetC" };

    for (const auto& c : cases)
    {
        BandHandle handle;
        handle.handleIndex = 1;
        handle.scale = c.scale;
        handle.type = c.type;
        handle.dynMode = c.dynMode;
        handle.split = true;
        handle.ratio = c.ratio;
        handle.selected = c.selected;
        handle.active = true;
        const int size = BandHandle::sizeFor (c.scale);
        handle.setBounds (0, 0, size, size);
        // The cell comes from the same rule the handle paints with, so the pixel comparison below
        // tests drawing, not the choice of cell.
        ASSERT_EQ (BandHandle::spriteCell (1, c.type, c.dynMode, true, c.ratio, 0.0f, c.selected, hi, lo), c.cell);

        const auto sheet = getScaledImage (sheets[c.cell.sheet], c.scale);
        ASSERT_TRUE (sheet.isValid());
        // Each sheet is eight handle sizes wide and eleven high, so a cell's column and row,
        // multiplied by the size, locate its pixels.
        ASSERT_EQ (sheet.getWidth(), 8 * size);
        ASSERT_EQ (sheet.getHeight(), 11 * size);

        juce::Image image (juce::Image::ARGB, size, size, true);
        {
            juce::Graphics g (image);
            handle.paintEntireComponent (g, false);
        }

        // Away from the numeral in the middle, the handle is its cell.
        int compared = 0, equal = 0;
        // The first dy rows of the handle are not compared, because the shifted cell does not
        // cover them.
        for (int y = c.dy; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                // The central square, half the handle wide, holds the numeral and is skipped.
                // Every other pixel must equal the sheet's pixel dy rows higher.
                if (std::abs (x - size / 2) < size / 4 && std::abs (y - size / 2) < size / 4)
                    continue;

                ++compared;
                equal += image.getPixelAt (x, y) == sheet.getPixelAt (c.cell.column * size + x, c.cell.row * size + y - c.dy) ? 1 : 0;
            }

        EXPECT_EQ (equal, compared) << c.scale;
    }
}

TEST (DisplayPainted, AnySizeLaysOutAndPaints)
{
    // Hosts may size the editor below its limits; nothing may index outside
    // a buffer or turn into NaN however small or large the display gets.
    const juce::Point<int> sizes[] = { { 0, 0 }, { 40, 20 }, { 120, 60 }, { 5000, 5000 } };

    for (const auto& sc : scaleCases)
        for (const auto size : sizes)
        {
            auto display = makeDisplay ({ sc.scale, size.x, size.y });
            DisplayFeed feed (*display);
            ASSERT_TRUE (feed.takeStaticCurve (toVar (std::vector<double> (512, 4.0))));
            ASSERT_TRUE (feed.takeDisplayFrequencies (toVar (logGrid (400, 12.0, 39000.0))));
            ASSERT_TRUE (feed.takeSpectrum (toVar (std::vector<double> (400, -30.0))));
            feed.feedCurves (true);
            feed.feedAnalyser (0, true);
            setBand (*display, 0, true, 1000.0, 6.0, true);
            // Huge band extents make the highlight computation clamp. Every column of both layers
            // must stay finite afterwards.
            display->bandState.curveExtentLeft[0] = -1.0e30f;
            display->bandState.curveExtentRight[0] = 1.0e30f;
            display->updateBandHandles();

            for (auto* layer : { &display->getCurveLayer(), &display->getAnalyserLayer() })
                for (int c = 0; c < layer->getNumColumns(); ++c)
                    ASSERT_TRUE (std::isfinite (layer->getColumn (0, c)));

            // Layout and the column checks run at every size, but painting is attempted only when
            // the display has a positive width and height.
            if (size.x > 0 && size.y > 0)
                paintDisplay (*display);
        }
}
