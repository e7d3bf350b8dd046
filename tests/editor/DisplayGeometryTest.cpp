// The display's geometry at the three interface scales: plot and band areas,
// handle placement, the axis scale's grid and labels, the layers' margins
// and highlights, and the automatic switch to the ±24 dB axis.
#include "DisplayTestSupport.h"

#include "editor/display/DisplayFeed.h"
#include "processor/PluginProcessor.h"

using namespace DisplayTest;

namespace
{
/** The handle bounds the placement rule gives, worked out on its own in
    single precision from the display size: plot (39s, 14s, W - 76s, H - 46s),
    band area x and width from the plot's, the handles' own x factor. */
juce::Rectangle<int> expectedHandle (const ScaleCase& c, double hz, double db, int rangeIndex, bool filter = false)
{
    const float s = c.scale;
    const float px = 39.0f * s, py = 14.0f * s, pw = (float) c.width - 76.0f * s, ph = (float) c.height - 46.0f * s;
    const float bx = (float) (px + pw * 0.012403053858784235);
    const float bw = (float) (pw * 0.9887800611391413);
    const float xs = (float) (bw * 0.98875062741505226);
    const int size = (int) (40.5f * s), half = size / 2;
    const float R = 12.0f * (float) (rangeIndex + 1);
    const int off = filter ? 0 : (int) ((normalisedGain (db) - 0.5f) * (18.0f / R) * ph + 0.5f);
    return { (int) (normalisedFrequency (hz) * xs + bx - (float) half), (int) (py + 0.5f * ph) - (off + half), size, size };
}
} // namespace

TEST (DisplayScalableBases, ScaleRule)
{
    ScalableComp comp;
    EXPECT_EQ (comp.scale, 1.0f);
    EXPECT_FALSE (comp.needsRender);

    EXPECT_FALSE (applyInterfaceScale (comp, 1.0f));
    EXPECT_FALSE (comp.needsRender);

    EXPECT_TRUE (applyInterfaceScale (comp, 1.25f));
    EXPECT_EQ (comp.scale, 1.25f);
    EXPECT_TRUE (comp.needsRender);

    // The base's own resized marks a new rendering; handles and the scale
    // keep the flag alone when they are only moved or resized.
    ScalableComp fresh;
    fresh.setBounds (0, 0, 10, 10);
    EXPECT_TRUE (fresh.needsRender);
    BandHandle handle;
    handle.setBounds (0, 0, 10, 10);
    EXPECT_FALSE (handle.needsRender);

    ScalableLabel label;
    EXPECT_TRUE (applyInterfaceScale (label, 1.5f));
    EXPECT_TRUE (label.needsRender);
}

TEST (DisplayGeometry, AreasAndHandleSizesAtEachScale)
{
    const juce::Rectangle<float> plots[] = { { 39.0f, 14.0f, 733.0f, 276.0f },
                                             { 48.75f, 17.5f, 917.0f, 345.5f },
                                             { 58.5f, 21.0f, 1099.0f, 414.0f } };
    const int sizes[] = { 40, 50, 60 };

    for (int k = 0; k < 3; ++k)
    {
        auto d = makeDisplay (scaleCases[k]);
        EXPECT_EQ (d->plotArea, plots[k]);
        EXPECT_FLOAT_EQ (d->bandArea.getX(), (float) (plots[k].getX() + plots[k].getWidth() * 0.012403053858784235));
        EXPECT_FLOAT_EQ (d->bandArea.getWidth(), (float) (plots[k].getWidth() * 0.9887800611391413));
        EXPECT_EQ (d->getPlot().getBounds(), juce::Rectangle<int> ((int) plots[k].getX(), (int) plots[k].getY(),
                                                                  (int) plots[k].getWidth(), (int) plots[k].getHeight()));
        EXPECT_EQ (d->getCurveLayer().getWidth(), (int) plots[k].getWidth());
        EXPECT_EQ (d->getScaleView().scale, scaleCases[k].scale);
        EXPECT_EQ (d->getHandle (0).getWidth(), sizes[k]);
        EXPECT_EQ (d->getHandle (0).scale, scaleCases[k].scale);
    }
}

TEST (DisplayGeometry, HandlePlacementTable)
{
    struct Case { double hz, db; int range; };
    const Case cases[] = { { 1000, 0, 0 }, { 1000, 6, 0 }, { 100, -9, 0 }, { 10000, 12, 1 }, { 10, 0, 0 },
                           { 40000, -18, 1 }, { 2500, 3.3, 1 } };

    // The worked example: 100 %, default window, band at 1 kHz and 0 dB.
    {
        auto d = makeDisplay (scaleCases[0]);
        setBand (*d, 0, true, 1000.0, 0.0);
        d->updateBandHandles();
        EXPECT_EQ (d->getHandle (0).getBounds(), juce::Rectangle<int> (425, 132, 40, 40));
    }

    for (const auto& sc : scaleCases)
        for (const auto& c : cases)
        {
            auto d = makeDisplay (sc);
            d->setRanges (c.range, 0);
            setBand (*d, 2, true, c.hz, c.db);
            setBand (*d, VellDisplay::hpHandle, true, c.hz, c.db);
            d->updateBandHandles();
            EXPECT_EQ (d->getHandle (2).getBounds(), expectedHandle (sc, c.hz, c.db, c.range))
                << sc.scale << " " << c.hz << " Hz " << c.db << " dB";
            // Filters sit on the 0 dB line whatever their gain entry says.
            EXPECT_EQ (d->getHandle (VellDisplay::hpHandle).getBounds(), expectedHandle (sc, c.hz, 0.0, c.range, true));
        }
}

TEST (DisplayGeometry, WideHandleAndInitialState)
{
    for (const auto& sc : scaleCases)
    {
        auto d = makeDisplay (sc);
        const float s = sc.scale;
        const int size = (int) (40.5f * s), half = size / 2;
        const auto& band = d->bandArea;

        // A new display shows only the wide handle, marked selected.
        EXPECT_TRUE (d->bandState.selected[VellDisplay::wideHandle].value);
        EXPECT_TRUE (d->getHandle (VellDisplay::wideHandle).selected);
        for (int i = 0; i < 6; ++i)
            EXPECT_FALSE (d->getHandle (i).isVisible()) << i;

        d->bandState.gain[VellDisplay::wideHandle].value = normalisedGain (6.0);
        d->layoutDirty = true;
        d->updateBandHandles();
        const float off = (normalisedGain (6.0) - 0.5f) * (18.0f / 12.0f) * d->plotArea.getHeight();
        EXPECT_EQ (d->getHandle (VellDisplay::wideHandle).getBounds(),
                   juce::Rectangle<int> ((int) (band.getX() - (float) half) - (int) (10.0f * s),
                                         (int) (band.getY() + 0.5f * band.getHeight() - (float) half - off),
                                         size - (int) (8.5f * s), size));
    }
}

// The wide band's marker rides up and down the plot's left edge with the
// wide gain, beside the column of equaliser labels: whatever the gain and the
// range, it covers none of them (at 0 dB it used to hide half of the "0").
TEST (DisplayGeometry, TheWideMarkerLeavesTheLeftLabelsLegible)
{
    for (const auto& sc : scaleCases)
        for (const int range : { 0, 1 })
        {
            auto d = makeDisplay (sc);
            d->eqRangeIndex = range;
            d->getScaleView().eqRangeIndex = range;
            auto& marker = d->getHandle (VellDisplay::wideHandle);

            for (const double db : { -18.0, -12.0, -6.0, -3.0, 0.0, 3.0, 6.0, 12.0, 18.0 })
            {
                d->bandState.gain[VellDisplay::wideHandle].value = normalisedGain (db);
                d->layoutDirty = true;
                d->updateBandHandles();
                const auto drawn = marker.markerArea().translated (marker.getX(), marker.getY()).toFloat();

                for (int row = 0; row <= 8; ++row)
                    EXPECT_FALSE (d->getScaleView().eqLabelArea (row).intersects (drawn))
                        << sc.scale << " range " << range << " at " << db << " dB: label "
                        << Scale::eqLabel (range, row) << " " << d->getScaleView().eqLabelArea (row).toString()
                        << ", marker " << drawn.toString();
            }
        }
}

TEST (DisplayGeometry, UpdateBandHandlesTwiceMovesNothing)
{
    struct MoveCounter : juce::ComponentListener
    {
        int moves = 0;
        void componentMovedOrResized (juce::Component&, bool, bool) override { ++moves; }
    } counter;

    auto d = makeDisplay (scaleCases[1]);
    setBand (*d, 0, true, 300.0, 4.0, true);
    setBand (*d, 3, true, 6000.0, -5.0);

    for (int i = 0; i < VellDisplay::numHandles; ++i)
        d->getHandle (i).addComponentListener (&counter);

    d->updateBandHandles();
    EXPECT_GT (counter.moves, 0);
    const int first = counter.moves;

    d->layoutDirty = true;
    d->updateBandHandles();
    d->updateBandHandles();
    EXPECT_EQ (counter.moves, first);

    for (int i = 0; i < VellDisplay::numHandles; ++i)
        d->getHandle (i).removeComponentListener (&counter);
}

TEST (DisplayGeometry, AutomaticRangeAskedOnlyBeyondTwelveDecibels)
{
    struct Case { bool active; double db; int expectedCalls; };
    const Case cases[] = { { true, 12.0, 0 }, { true, 12.1, 1 }, { true, -12.1, 1 }, { false, 18.0, 0 } };

    for (const auto& c : cases)
    {
        auto d = makeDisplay (scaleCases[0]);
        RecordingListener listener;
        d->addListener (&listener);
        setBand (*d, 1, c.active, 1000.0, c.db);
        d->updateBandHandles();
        EXPECT_EQ (listener.count ("eqRange 1"), c.expectedCalls) << c.db;

        // Asked again on every layout until the editor sets the range.
        d->layoutDirty = true;
        d->updateBandHandles();
        EXPECT_EQ (listener.count ("eqRange 1"), 2 * c.expectedCalls);

        d->setRanges (1, 0);
        d->layoutDirty = true;
        d->updateBandHandles();
        EXPECT_EQ (listener.count ("eqRange 1"), 2 * c.expectedCalls);
        EXPECT_EQ (d->eqRangeIndex, 1);
    }
}

TEST (DisplayGeometry, LayerMarginsFollowQualityAndSideChain)
{
    for (const auto& sc : scaleCases)
    {
        auto d = makeDisplay (sc);
        const float s = sc.scale;
        const float pw = d->plotArea.getWidth();
        const int w20 = (int) (pw / 20.0f), w11 = (int) (pw / 11.0f);
        auto& l1 = d->getCurveLayer();
        auto& l2 = d->getThresholdLayer();
        auto& l3 = d->getAnalyserLayer();

        EXPECT_EQ (l3.getFadeLeft(), w20);
        EXPECT_EQ (l3.getInsetLeft(), 0);
        EXPECT_EQ (l1.getFadeLeft(), w11);
        EXPECT_EQ (l1.getInsetLeft(), w20 / 3);
        EXPECT_EQ (l1.getInsetRight(), w20 / 3);
        EXPECT_EQ (l2.getFadeLeft(), (int) (50.5f * s));
        EXPECT_EQ (l2.getInsetLeft(), (int) (20.5f * s));
        EXPECT_EQ (l2.getInsetRight(), (int) (20.5f * s));
        EXPECT_FLOAT_EQ (l1.lineWidth, 1.9f * s);
        EXPECT_FLOAT_EQ (l3.lineWidth, 1.3f * s);

        d->qualityEco = true;
        d->resized();
        EXPECT_EQ (l1.getInsetRight(), w20);

        // With the internal side-chain the threshold line stays between the
        // filters (the two swapped when they cross).
        d->sidechainInternal = true;
        setBand (*d, VellDisplay::hpHandle, true, 8000.0, 0.0);
        setBand (*d, VellDisplay::lpHandle, true, 100.0, 0.0);
        d->updateBandHandles();
        const float lo = normalisedFrequency (100.0), hi = normalisedFrequency (8000.0);
        EXPECT_EQ (l2.getInsetLeft(), (int) (pw * lo) + (int) (20.5f * s));
        EXPECT_EQ (l2.getInsetRight(), (int) ((float) (int) pw * (1.0f - hi)) + (int) (20.5f * s));

        d->bandState.active[VellDisplay::lpHandle].value = false;
        d->layoutDirty = true;
        d->updateBandHandles();
        EXPECT_EQ (l2.getInsetLeft(), (int) (pw * hi) + (int) (20.5f * s));
        EXPECT_EQ (l2.getInsetRight(), (int) (20.5f * s));
    }
}

TEST (DisplayGeometry, HighlightFollowsSelectedBandExtents)
{
    auto d = makeDisplay (scaleCases[0]);
    auto& l1 = d->getCurveLayer();
    const float pw = d->plotArea.getWidth();

    setBand (*d, 0, true, 1000.0, 3.0, false);
    d->updateBandHandles();
    EXPECT_FALSE (l1.isHighlightOn());

    // A Bell at 1 kHz, Q 1: about 414 Hz to 2414 Hz.
    const auto extent = DisplayFeed::bandExtent (1000.0, 1.0, pw);
    EXPECT_NEAR (std::exp ((extent.first / pw * 3.6892101764678955 + 0.9542425274848938) * std::log (10.0)), 414.21, 0.05);
    EXPECT_NEAR (std::exp ((extent.second / pw * 3.6892101764678955 + 0.9542425274848938) * std::log (10.0)), 2414.21, 0.2);

    d->bandState.selected[0].value = true;
    d->bandState.curveExtentLeft[0] = extent.first;
    d->bandState.curveExtentRight[0] = extent.second;
    d->layoutDirty = true;
    d->updateBandHandles();

    const int A = (int) extent.second, B = (int) extent.first;
    const int span = std::min (A - B, (int) 100.5f);
    EXPECT_TRUE (l1.isHighlightOn());
    EXPECT_EQ (l1.getHighlightLeft(), B);
    EXPECT_EQ (l1.getHighlightRight(), (int) pw - A);
    EXPECT_EQ (l1.getHighlightFadeLeft(), span / 2);

    // No extent (-inf) draws nothing and puts nothing out of range.
    d->bandState.curveExtentLeft[0] = -std::numeric_limits<float>::infinity();
    d->bandState.curveExtentRight[0] = -std::numeric_limits<float>::infinity();
    d->layoutDirty = true;
    d->updateBandHandles();
    EXPECT_GE (l1.getHighlightLeft(), 0);
    EXPECT_GE (l1.getHighlightRight(), 0);
}

TEST (DisplayGeometry, FrequencyAxisOfScaleAndLayersAgree)
{
    for (const auto& sc : scaleCases)
    {
        auto d = makeDisplay (sc);
        const auto& view = d->getScaleView();
        const auto& plot = d->plotArea;

        EXPECT_FLOAT_EQ (view.frequencyToX (9.0), plot.getX());
        EXPECT_NEAR (view.frequencyToX (44000.0), plot.getRight(), 1e-3);

        // The layers' column of a frequency matches the scale's x of it.
        const auto& layer = d->getCurveLayer();
        for (const double hz : { 20.0, 1000.0, 15000.0 })
        {
            const float column = (float) ((std::log (hz) - layer.logXMin) / (layer.logXMax - layer.logXMin)) * (float) layer.getWidth();
            EXPECT_NEAR (column + (float) (int) plot.getX(), view.frequencyToX (hz), 1.0) << hz;
        }
    }

    // 100 %: the 1 kHz line at 445.5, the 20 Hz line at 107.5.
    auto d = makeDisplay (scaleCases[0]);
    EXPECT_EQ ((int) d->getScaleView().frequencyToX (1000.0), 445);
    EXPECT_EQ ((int) d->getScaleView().frequencyToX (20.0), 107);
}

TEST (DisplayGeometry, LabelTexts)
{
    const char* frequencies[] = { "10", "20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k", "40k" };
    for (int j = 0; j < 12; ++j)
        EXPECT_EQ (Scale::frequencyLabel (j), frequencies[j]);

    const char* eq12[] = { "12", "9", "6", "3", "0", "-3", "-6", "-9", "-12" };
    const char* eq24[] = { "24", "18", "12", "6", "0", "-6", "-12", "-18", "-24" };
    for (int row = 0; row < 9; ++row)
    {
        EXPECT_EQ (Scale::eqLabel (0, row), eq12[row]);
        EXPECT_EQ (Scale::eqLabel (1, row), eq24[row]);
    }

    const char* fft48[] = { "12", "0", "-12", "-24", "-36", "-48" };
    const char* fft96[] = { "24", "0", "-24", "-48", "-72", "-96" };
    for (int row = 0; row < 6; ++row)
    {
        EXPECT_EQ (Scale::analyserLabel (0, row), fft48[row]);
        EXPECT_EQ (Scale::analyserLabel (1, row), fft96[row]);
    }
}

TEST (DisplayGeometry, GridPaintedWhereTheAxisPutsIt)
{
    auto d = makeDisplay (scaleCases[0]);
    auto& view = d->getScaleView();
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    {
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
    }

    // The middle darkening starts at the top edge and takes a little.
    auto near = [] (juce::uint32 c, juce::uint32 expected)
    {
        const auto a = juce::Colour (c), b = juce::Colour (expected);
        return a.getAlpha() == 255 && std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
            && std::abs (a.getBlue() - b.getBlue()) <= 2;
    };
    const int py = (int) d->plotArea.getY();
    // A solid line at 1 kHz just below the top decibel line (outside the darkened middle).
    EXPECT_TRUE (near (pixel (image, 445, py + 2), 0xFF1C1C1Cu));
    // The 20 Hz line is dashed: both dash and gap rows exist near the top.
    bool sawDash = false, sawGap = false;
    for (int y = py + 1; y < py + 8; ++y)
    {
        const auto c = pixel (image, 107, y);
        sawDash = sawDash || near (c, 0xFF383838u);
        sawGap = sawGap || c == 0xFF000000u;
    }
    EXPECT_TRUE (sawDash);
    EXPECT_TRUE (sawGap);
    // Ground outside the plot, and the decibel line on the plot's top edge.
    EXPECT_EQ (pixel (image, 2, 2), 0xFF000000u);
    EXPECT_EQ (pixel (image, 300, py), 0xFF383838u);
}

TEST (DisplayGeometry, WheelStepOfTheBandQParameter)
{
    QuellwoodLabsTemplateAudioProcessor processor;
    const float step = 2.0f * processor.getManager().getParameter (bandParam (0, paramBandQ)).niceStep (true);
    EXPECT_NEAR (step, bellWheelStep, 1e-6);
}

TEST (DisplayGeometry, DecibelsToRowsAgreeBetweenCurveAndHandles)
{
    // A flat curve at v dB and a band handle at v dB sit on the same row at
    // every scale and in both ranges (within the truncations of each).
    for (const auto& sc : scaleCases)
        for (const int range : { 0, 1 })
            for (const double db : { -11.0, -3.0, 0.0, 6.0, 11.5 })
            {
                auto d = makeDisplay (sc);
                d->setRanges (range, 0);
                auto& layer = d->getCurveLayer();
                std::vector<double> x, y (16, db);
                for (int i = 0; i < 16; ++i)
                    x.push_back (10.0 * std::pow (4000.0, i / 15.0));
                ASSERT_TRUE (layer.setSeries (x.data(), y.data(), 16, 0, false));

                const float H = (float) layer.getHeight();
                const float R = 12.0f * (float) (range + 1);
                const float row = layer.getColumn (0, layer.getWidth() / 2) - 1.0f;
                EXPECT_NEAR (row, H * 0.5f - (float) db * H / (2.0f * R), 1e-3);

                setBand (*d, 0, true, 1000.0, db);
                d->updateBandHandles();
                const auto& handle = d->getHandle (0).getBounds();
                const float handleCentre = (float) (handle.getY() + handle.getHeight() / 2);
                EXPECT_NEAR (handleCentre, (float) d->getPlot().getY() + row, 1.5f) << sc.scale << " " << range << " " << db;
            }
}
