/*
 * Draws one or two curves over a log-frequency axis as a component cached to an image. setSeries
 * validates and stores the points, their log frequencies and the interpolation slopes of
 * computeSlopes' mode. rebuildPath samples them into one pixel value per column, and
 * markChangedSegments asks for a repaint of only the boxes whose columns moved. paint builds paths
 * from those column buffers: fillSpans fills under one curve or between two, and strokeSpans
 * strokes the line and an optional highlight range, both with faded edges. setMargins and
 * setHighlightRange change the column ranges and force the segments to be marked again. Plot
 * stacks its layers over its whole area.
 */
#include "editor/display/PlotLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double valueLimit = 100000.0;

bool isUsable (double v) noexcept
{
    // A non-finite value or one of magnitude 1e5 or more makes setSeries refuse the whole update.
    return std::isfinite (v) && std::abs (v) < valueLimit;
}

/** Stands in for a missing neighbour when deciding whether a column bends. */
constexpr float missingNeighbour = -200.0f;

/** The smallest rectangle holding every pixel of an ARGB image that is not
    fully transparent (empty when there is none). */
juce::Rectangle<int> visibleBounds (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // The extremes start inverted, so an image without a visible pixel leaves right at −1 and
    // yields an empty rectangle.
    int left = data.width, right = -1, top = data.height, bottom = -1;

    for (int y = 0; y < data.height; ++y)
    {
        // Only the alpha byte of each pixel is read, stepping by the pixel stride; the scan costs
        // one read per pixel of the image.
        const auto* pixel = data.getLinePointer (y) + juce::PixelARGB::indexA;

        for (int x = 0; x < data.width; ++x, pixel += data.pixelStride)
        {
            if (*pixel != 0)
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                // Rows are scanned top to bottom, so the latest row with a visible pixel is the
                // bottom one.
                bottom = y;
            }
        }
    }

    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1);
}

/** JUCE's cache of a component, step for step (the parts invalidated since
    are cleared and painted again, the rest kept), with one difference: at
    one device pixel per pixel only the box around the visible pixels is
    put on the screen. Blending a fully transparent pixel leaves the one
    below as it was, so the picture is the same. */
class TrimmedImage : public juce::CachedComponentImage
{
public:
    explicit TrimmedImage (juce::Component& c) : owner (c) {}

    void paint (juce::Graphics& g) override
    {
        // The image is kept at device resolution: bounds times the physical pixel scale.
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const auto bounds = owner.getLocalBounds();
        const auto imageBounds = bounds * scale;

        // A new size starts from a fresh cleared image, with nothing counted as valid.
        if (image.isNull() || image.getBounds() != imageBounds)
        {
            image = juce::Image (juce::Image::ARGB, std::max (1, imageBounds.getWidth()), std::max (1, imageBounds.getHeight()), true);
            validArea.clear();
        }

        if (! validArea.containsRectangle (bounds))
        {
            {
                juce::Graphics imageGraphics (image);
                auto& context = imageGraphics.getInternalContext();
                context.addTransform (juce::AffineTransform::scale (scale));

                // Excluding the valid rectangles restricts the clearing and the painting to the
                // invalidated parts.
                for (auto& r : validArea)
                    context.excludeClipRectangle (r);

                // The final true makes the fill replace pixels rather than blend, which clears
                // those parts to transparent.
                context.setFill (juce::Colours::transparentBlack);
                context.fillRect (bounds, true);
                context.setFill (juce::Colours::black);
                owner.paintEntireComponent (imageGraphics, true);
            }

            // The visible box is only worked out again after the image has actually been
            // repainted.
            visible = visibleBounds (image);
        }

        // After painting, the whole component counts as valid until the next invalidate call.
        validArea = bounds;
        // The owner's alpha reaches the image through the current colour's alpha.
        g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));

        // The trimmed draw happens only at one device pixel per pixel. Any other scale draws the
        // whole image shrunk back by bounds over image size, for example 0.5 at a scale of 2.
        if (scale == 1.0f)
        {
            if (! visible.isEmpty())
                g.drawImageAt (image.getClippedImage (visible), visible.getX(), visible.getY());
        }
        else
        {
            g.drawImageTransformed (image, juce::AffineTransform::scale ((float) bounds.getWidth() / (float) imageBounds.getWidth(),
                                                                         (float) bounds.getHeight() / (float) imageBounds.getHeight()));
        }
    }

    bool invalidateAll() override
    {
        validArea.clear();
        return true;
    }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        // Only the area given is taken out of the valid list; the rest stays cached.
        validArea.subtract (area);
        return true;
    }

    void releaseResources() override { image = {}; }

private:
    juce::Component& owner;
    juce::Image image;
    juce::RectangleList<int> validArea;
    juce::Rectangle<int> visible;
};
} // namespace

PlotLayer::PlotLayer()
{
    // This starts with JUCE's own cached image; keepInTrimmedImage replaces it.
    setBufferedToImage (true);
}

PlotLayer::~PlotLayer() = default;

void PlotLayer::keepInTrimmedImage()
{
    // The component takes ownership of the new cached image.
    setCachedComponentImage (new TrimmedImage (*this));
}

void PlotLayer::resizeSeries (PlotSeries& s, int count)
{
    // A negative count resizes the vectors to zero.
    const auto n = (size_t) std::max (0, count);
    s.logX.resize (n, 0.0);
    s.y.resize (n, 0.0);
    s.slopes.resize (n, 0.0);
}

bool PlotLayer::setSeries (const double* xHz, const double* y, int count, int seriesIndex, bool deferRebuild)
{
    // Everything is checked before anything is stored: a refused update
    // leaves the previous curve, its frequencies and the visibility alone.
    if (xHz == nullptr || y == nullptr || (seriesIndex != 0 && seriesIndex != 1))
        return false;

    // Slope mode 3 needs three points for its parabolas; every other mode needs two.
    if (count < (slopeMode == 3 ? 3 : 2))
        return false;

    for (int k = 0; k < count; ++k)
    {
        // Frequencies must be positive for the log and strictly increasing, so that no interval
        // has zero width.
        if (! isUsable (xHz[k]) || ! isUsable (y[k]) || xHz[k] <= 0.0)
            return false;

        if (k > 0 && ! (xHz[k] > xHz[k - 1]))
            return false;
    }

    const auto bytes = sizeof (double) * (size_t) count;

    // Series 1 is read with the point index found in series 0, so it must
    // share series 0's points.
    if (seriesIndex == 1 && (lastX[0].size() != (size_t) count || std::memcmp (lastX[0].data(), xHz, bytes) != 0))
        return false;

    auto& s = series[seriesIndex];
    auto& known = lastX[seriesIndex];

    // The logs are worked out again whenever the frequencies differ in value,
    // not only when another array is passed.
    if (known.size() != (size_t) count || std::memcmp (known.data(), xHz, bytes) != 0)
    {
        known.assign (xHz, xHz + count);
        resizeSeries (s, count);

        for (int k = 0; k < count; ++k)
            s.logX[(size_t) k] = std::log (xHz[k]);

        // New frequencies change the slopes even for equal values.
        computeSlopes (s);
    }

    // The flag is set before the value check and is not cleared anywhere here.
    if (seriesIndex == 1)
        hasSecondSeries = true;

    // Equal values skip the copy and the slope work, but the path is still rebuilt unless
    // deferred.
    if (! awaitingData && s.y.size() == (size_t) count && std::memcmp (s.y.data(), y, bytes) == 0)
    {
        if (! deferRebuild)
            rebuildPath();

        return true;
    }

    // s.y already holds count elements, because it is resized together with known.
    std::copy (y, y + count, s.y.begin());
    computeSlopes (s);
    awaitingData = false;
    // The first accepted data ends the waiting state, which rebuildPath and paint both check, and
    // shows the layer.
    setVisible (true);

    if (! deferRebuild)
        rebuildPath();

    return true;
}

void PlotLayer::computeSlopes (PlotSeries& s) const
{
    const int n = (int) s.logX.size();

    // Fewer than two points, or mismatched sizes, leave the slopes as they were.
    if (n < 2 || (int) s.y.size() != n)
        return;

    const auto& x = s.logX;
    const auto& v = s.y;
    auto& m = s.slopes;
    m.resize ((size_t) n);

    // d(k) is the secant slope of the interval from point k to point k+1.
    auto d = [&] (int k) { return (v[(size_t) k + 1] - v[(size_t) k]) / (x[(size_t) k + 1] - x[(size_t) k]); };

    switch (slopeMode)
    {
        case 0:
        case 1:
            // Modes 0 and 1 take the central difference over both neighbours and one-sided secants
            // at the ends. Example: steps of 1 and 3 in log x rising 2 and 3 give (2+3)/4 = 1.25.
            m[0] = d (0);
            for (int k = 1; k <= n - 2; ++k)
                m[(size_t) k] = (v[(size_t) k + 1] - v[(size_t) k - 1]) / (x[(size_t) k + 1] - x[(size_t) k - 1]);
            m[(size_t) n - 1] = d (n - 2);
            break;

        case 2:
            m[0] = d (0);
            for (int k = 1; k <= n - 2; ++k)
                m[(size_t) k] = 0.5 * (d (k - 1) + d (k));
            m[(size_t) n - 1] = d (n - 2);
            break;

        case 3:
        {
            if (n < 3)
                return;

            // Slope at point k of the parabola through it and two neighbours.
            auto parabola = [&] (int k, int i, int j)
            {
                const double a = x[(size_t) i] - x[(size_t) k], b = x[(size_t) j] - x[(size_t) k];
                const double A = v[(size_t) i] - v[(size_t) k], B = v[(size_t) j] - v[(size_t) k];
                // The parabola through (0, 0), (a, A) and (b, B) relative to point k has slope
                // (a²B − b²A) / (ab(a − b)) at zero.
                return (a * a * B - b * b * A) / ((a - b) * a * b);
            };

            m[0] = parabola (0, 1, 2);
            for (int k = 1; k <= n - 2; ++k)
                m[(size_t) k] = parabola (k, k - 1, k + 1);
            // The last point takes the smaller of its parabola slope and the final secant.
            m[(size_t) n - 1] = std::min (parabola (n - 1, n - 2, n - 3), d (n - 2));
            break;
        }

        case 4:
        {
            // Monotone cubic (Fritsch-Carlson): no overshoot between points,
            // flat at every local extremum.
            auto dk = [&] (int k) { return k >= n - 1 ? d (n - 2) : d (k); };

            m[0] = dk (0);
            m[(size_t) n - 1] = dk (n - 1);

            for (int k = 1; k <= n - 2; ++k)
            {
                const double a = dk (k - 1), b = dk (k);
                // Secants of opposite sign mark a local extremum, so the slope there is zero.
                m[(size_t) k] = a * b < 0.0 ? 0.0 : 0.5 * (a + b);
            }

            for (int k = 0; k <= n - 2; ++k)
            {
                const double delta = dk (k);

                // A flat interval forces both of its end slopes to zero.
                if (delta == 0.0)
                {
                    m[(size_t) k] = 0.0;
                    m[(size_t) k + 1] = 0.0;
                    continue;
                }

                const double alpha = m[(size_t) k] / delta, beta = m[(size_t) k + 1] / delta;
                const double r2 = alpha * alpha + beta * beta;

                // The slope pair is pulled back onto a circle of radius 3. Example: alpha = beta =
                // 3 gives r2 = 18 and tau ≈ 0.707, so both slopes become about 2.12 × delta.
                if (r2 > 9.0)
                {
                    const double tau = 3.0 / std::sqrt (r2);
                    m[(size_t) k] = tau * alpha * delta;
                    m[(size_t) k + 1] = tau * beta * delta;
                }
            }
            break;
        }

        case 5:
            // With zero slopes, each interval becomes an S-shaped ease from one value to the next.
            std::fill (m.begin(), m.end(), 0.0);
            break;

        default:
            // An unknown mode keeps the slopes already stored, which are the zeros from
            // resizeSeries unless an earlier mode set them.
            break;
    }
}

// This is the cubic Hermite segment in log frequency: t = 0 gives y[k], and t = h gives y[k] +
// delta. k must be at most n − 2, because point k+1 is read.
double PlotLayer::valueAt (const PlotSeries& s, int k, double fx) const
{
    const auto i = (size_t) k;
    const double xk = s.logX[i];
    const double h = s.logX[i + 1] - xk;
    const double delta = s.y[i + 1] - s.y[i];
    const double t = fx - xk;
    const double mk = s.slopes[i], mk1 = s.slopes[i + 1];

    return s.y[i] + mk * t
         + (3.0 * delta / h - 2.0 * mk - mk1) * t * t / h
         + (mk + mk1 - 2.0 * delta / h) * t * t * t / (h * h);
}

void PlotLayer::rebuildPath()
{
    if (awaitingData)
        return;

    const int W = getWidth();
    const int H = getHeight();

    // Before the first layout there are no columns to fill.
    if (W <= 0)
        return;

    if (columns[0].size() != (size_t) W)
    {
        // The buffers follow the width; only a change of width allocates.
        for (int s = 0; s < 2; ++s)
        {
            columns[s].assign ((size_t) W, 0.0f);
            previousColumns[s].assign ((size_t) W, 0.0f);
        }

        // Stored boxes no longer match the new width, so they are dropped and the whole layer is
        // repainted.
        segmentBounds.fill ({});
        repaint();
    }

    const auto& s0 = series[0];
    const auto& s1 = series[1];
    const int n0 = (int) s0.logX.size();
    const int n1 = (int) s1.logX.size();
    const float span = logXMax - logXMin;
    const float columnsPerUnit = (float) W / span;
    const float ySpan = yMax - yMin;
    // A zero value span maps every value to a pixel offset of zero.
    const float pixelsPerUnit = ySpan != 0.0f ? (float) H / ySpan : 0.0f;
    const float half = (float) H * 0.5f;

    // Example: H = 200 and a span of 40 give 5 pixels per unit. A centred value of 6 lands at 100
    // − 30 + 1 = 71. The +1 is taken off again when the path is built.
    auto toPixel = [&] (double v)
    {
        float p = (float) v * pixelsPerUnit;

        if (centred)
            p = half - p;

        p += 1.0f;
        return inverted ? -p : p;
    };

    // i is carried from column to column: fx only grows with c, so the search moves forward and
    // the whole sweep stays linear.
    int i = 0;

    for (int c = 0; c < W; ++c)
    {
        // fx steps through log x evenly, from logXMin at column 0 by span / W per column.
        const float fx = logXMin + (float) c / columnsPerUnit;
        double v0 = 0.0, v1 = 0.0;

        if (interpolate)
        {
            if (n0 >= 2)
            {
                // Before the first point i stays 0, and past the last it is held at n0 − 2, so
                // both ends extend the outer segment's cubic.
                if (! (s0.logX[(size_t) i] > fx))
                    while (i < n0 - 1 && s0.logX[(size_t) i + 1] <= fx)
                        ++i;

                v0 = valueAt (s0, std::min (n0 - 2, i), fx);
            }

            if (hasSecondSeries && n1 >= 2)
                v1 = valueAt (s1, std::min (n1 - 2, i), fx);
        }
        else
        {
            // This moves to the nearest point; on an exact tie it takes the later one.
            while (i < n0 - 1 && std::abs (fx - s0.logX[(size_t) i + 1]) <= std::abs (fx - s0.logX[(size_t) i]))
                ++i;

            v0 = s0.y[(size_t) i];

            if (hasSecondSeries && i < n1)
                v1 = s1.y[(size_t) i];
        }

        columns[0][(size_t) c] = toPixel (v0);

        if (hasSecondSeries)
            columns[1][(size_t) c] = toPixel (v1);
    }

    // Changes are found by comparing with the previous columns, so this runs before they are
    // overwritten.
    markChangedSegments (W, H);

    for (int s = 0; s < 2; ++s)
        std::copy (columns[s].begin(), columns[s].end(), previousColumns[s].begin());

    marginsChanged = false;
    highlightChanged = false;
}

void PlotLayer::markChangedSegments (int W, int H)
{
    // Example: W = 1000 and 8 segments give q = 125. Each segment takes one column more than q, so
    // neighbours share their joining column, and the last one runs to column 999.
    const int S = juce::jlimit (1, maxSegments, segmentCount);
    const int q = W / S;
    const float lw = lineWidth;
    const auto& n0 = columns[0];
    const auto& n1 = columns[1];
    const auto& o0 = previousColumns[0];
    const auto& o1 = previousColumns[1];
    const bool geometryChanged = marginsChanged || highlightChanged;

    enum Kind { lineOnly, filledOne, strokedTwo, filledTwo };
    // The kind decides what a column covers and what counts as a change: one line, the fill under
    // one line, two stroked lines, or the fill between two.
    const Kind kind = ! hasSecondSeries ? (fillEnabled ? filledOne : lineOnly)
                                        : ((strokeEnabled || strokeSecondSeries) ? strokedTwo : filledTwo);

    for (int seg = 0; seg < S; ++seg)
    {
        const int from = q * seg;
        const int to = seg == S - 1 ? W : std::min (W, q * (seg + 1) + 1);
        int first = -1, last = -1;
        float top = 0.0f, bottom = 0.0f;
        bool changed = false;

        for (int c = from; c < to; ++c)
        {
            const auto i = (size_t) c;
            float lo = 0.0f, hi = 0.0f;

            switch (kind)
            {
                case lineOnly:
                    lo = n0[i] - lw;
                    hi = n0[i] + lw;
                    // A line segment changes when any column moved by more than 0.05 pixel, or
                    // when margins or the highlight changed.
                    changed = changed || std::abs (n0[i] - o0[i]) > 0.05f || geometryChanged;
                    break;

                case filledOne:
                    // Below the last row nothing shows, however the curve moved.
                    if (c > from && n0[i] >= (float) H && o0[i] >= (float) H)
                        continue;

                    // A fill covers both the old and the new position, so the area it left is
                    // repainted too; every filled segment counts as changed.
                    lo = std::min (n0[i], o0[i]) - lw;
                    hi = std::max (n0[i], o0[i]) + lw;
                    changed = true;
                    break;

                case strokedTwo:
                    lo = std::min (n0[i], n1[i]) - lw;
                    hi = std::max (n0[i], n1[i]) + lw;
                    changed = changed || std::abs (n0[i] - o0[i]) > 0.05f || std::abs (n1[i] - o1[i]) > 0.05f
                           || geometryChanged;
                    break;

                case filledTwo:
                    lo = std::min (n0[i], n1[i]);
                    hi = std::max (n0[i], n1[i]);
                    // Between two curves, a change counts when the second series moved at all, or
                    // the first moved where the gap is wider than 0.01 pixel.
                    changed = changed || n1[i] != o1[i] || (std::abs (n0[i] - n1[i]) > 0.01f && n0[i] != o0[i])
                           || marginsChanged;
                    break;
            }

            if (first < 0)
            {
                first = c;
                top = lo;
                bottom = hi;
            }
            else
            {
                top = std::min (top, lo);
                bottom = std::max (bottom, hi);
            }

            last = c;
        }

        // Segments with under two columns, no height or no change ask for no repaint.
        if (first < 0 || last <= first || ! (bottom > top) || ! changed)
            continue;

        // The repaint box grows by one column and three rows on each side around the curve's
        // extent.
        const int x1 = (int) std::floor ((float) first - 1.0f);
        const int y1 = (int) std::floor (top - 3.0f);
        const int x2 = (int) std::ceil ((float) last + 1.0f);
        const int y2 = (int) std::ceil (bottom + 3.0f);
        const juce::Rectangle<int> box (x1, y1, x2 - x1, y2 - y1);
        const juce::Rectangle<int> area (0, 0, W, H);
        auto& stored = segmentBounds[(size_t) seg];

        auto mark = [&] (juce::Rectangle<int> r)
        {
            r = r.getIntersection (area);

            if (! r.isEmpty())
                repaint (r);
        };

        mark (box);

        // The previous box is repainted as well, when it differs, so that the old curve's pixels
        // are cleared.
        if (! stored.isEmpty() && stored != box)
            mark (stored);

        // The box kept for the next change reaches one row further up and down than the one just
        // repainted.
        stored = box.withTop (box.getY() - 1).withBottom (box.getBottom() + 1);
    }
}

void PlotLayer::appendColumnsToPath (juce::Path& path, int from, int to, bool strokeOnly) const
{
    const int available = (int) columns[0].size();
    from = std::max (0, from);
    to = std::min (to, available);

    if (to - from < 1)
        return;

    const bool second = hasSecondSeries;

    auto bends = [from, to] (const std::vector<float>& col, int c)
    {
        const float v = col[(size_t) c];
        const float p = c > from ? col[(size_t) c - 1] : missingNeighbour;
        const float q = c < to - 1 ? col[(size_t) c + 1] : missingNeighbour;
        return std::abs ((p - v) - (v - q)) > 0.00002f;
    };

    // A stroke follows series 1 instead of series 0 when the second series is the one to be
    // stroked.
    const auto& forward = (strokeOnly && strokeSecondSeries && second) ? columns[1] : columns[0];

    // The −1 takes back the +1 that toPixel added.
    path.startNewSubPath ((float) from, forward[(size_t) from] - 1.0f);
    path.lineTo ((float) from, forward[(size_t) from] - 1.0f);

    // The last column is always added, so the path reaches the range's end.
    for (int c = from + 1; c < to; ++c)
        if (c == to - 1 || bends (forward, c))
            path.lineTo ((float) c, forward[(size_t) c] - 1.0f);

    if (strokeOnly)
        return;

    if (second)
    {
        const auto& back = columns[1];

        // Walking series 1 backwards closes the outline into the band between the two curves.
        for (int c = to - 1; c >= from; --c)
            if (c == to - 1 || c == from || bends (back, c))
                path.lineTo ((float) c, back[(size_t) c] - 1.0f);
    }
    else
    {
        // A single curve closes down to the bottom edge, giving the fill under it.
        const auto bottom = (float) getHeight();
        path.lineTo ((float) (to - 1), bottom);
        path.lineTo ((float) from, bottom);
    }

    path.closeSubPath();
}

void PlotLayer::paint (juce::Graphics& g)
{
    // W is the smaller of the width and getNumColumns(), so no column past the buffers is read.
    const int W = std::min (getWidth(), getNumColumns());

    if (awaitingData || W <= 1)
        return;

    if (fillEnabled)
        fillSpans (g, W);

    if (strokeEnabled)
    {
        strokeSpans (g, W, insetLeft, fadeLeft, fadeRight, insetRight, lineColour, dashed);

        if (highlightOn)
        {
            const float a = highlightFadeAlpha;
            // The highlight's fade alpha becomes a byte: 0.5 gives 127, and values at or beyond
            // the limits give 0 or 255.
            const auto alpha = (juce::uint8) (a <= 0.0f ? 0 : a >= 1.0f ? 255 : (int) (a * 255.996f));
            strokeSpans (g, W, highlightLeft, highlightFadeLeft, highlightFadeRight, highlightRight,
                          highlightColour.withAlpha (alpha), false);
        }
    }
}

void PlotLayer::fillSpans (juce::Graphics& g, int W)
{
    g.setOpacity (1.0f);
    // Fades are limited to the last column. Neighbouring spans share their boundary column, so no
    // gap opens between them.
    const int fl = std::min (fadeLeft, W - 1), fr = std::min (fadeRight, W - 1);
    const auto clear = fillColour.withAlpha ((juce::uint8) 0);

    auto span = [&] (int first, int lastInclusive, auto&& setFill)
    {
        lastInclusive = std::min (lastInclusive, W - 1);

        if (lastInclusive <= first)
            return;

        scratch.clear();
        appendColumnsToPath (scratch, first, lastInclusive + 1, false);
        setFill();
        g.fillPath (scratch);
    };

    if (fl > 0)
        span (0, fl, [&] { g.setGradientFill (juce::ColourGradient (clear, 0.0f, 0.0f, fillColour, (float) fl, 0.0f, false)); });

    span (fl, W - fr, [&] { g.setColour (fillColour); });

    if (fr > 0)
        span (W - fr, W - 1, [&] { g.setGradientFill (juce::ColourGradient (fillColour, (float) (W - fr), 0.0f, clear, (float) W, 0.0f, false)); });
}

void PlotLayer::strokeSpans (juce::Graphics& g, int W, int left, int fadeL, int fadeR, int right,
                              juce::Colour colour, bool dashedLine) const
{
    g.setOpacity (1.0f);
    const auto clear = colour.withAlpha ((juce::uint8) 0);
    // Joints are mitered and ends are butt; dashes and gaps are each one line width.
    const juce::PathStrokeType stroke (lineWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const float dashes[] = { lineWidth, lineWidth };

    auto span = [&] (int first, int lastInclusive, auto&& setFill)
    {
        first = std::max (first, 0);
        lastInclusive = std::min (lastInclusive, W - 1);

        if (lastInclusive <= first)
            return;

        scratch.clear();
        appendColumnsToPath (scratch, first, lastInclusive + 1, true);
        outline.clear();

        if (dashedLine)
            stroke.createDashedStroke (outline, scratch, dashes, 2);
        else
            stroke.createStrokedPath (outline, scratch);

        setFill();
        g.fillPath (outline);
    };

    // Example: W = 600, insets 10 and fades 20 give a = 30 and b = 570. The left fade covers
    // 10–30, the solid part 30–570, and the right fade 570–589, reaching transparent at 590.
    const int a = left + fadeL;
    const int b = W - fadeR - right;

    if (fadeL > 0)
        span (left, a, [&] { g.setGradientFill (juce::ColourGradient (clear, (float) left, 0.0f, colour, (float) a, 0.0f, false)); });

    span (a, b, [&] { g.setColour (colour); });

    if (fadeR > 0)
        span (b, W - right - 1, [&] { g.setGradientFill (juce::ColourGradient (colour, (float) b, 0.0f, clear, (float) (W - right), 0.0f, false)); });
}

void PlotLayer::setMargins (int newFadeLeft, int newFadeRight, int newInsetLeft, int newInsetRight)
{
    // Identical margins return at once, with no rebuild and no repaint.
    if (newFadeLeft == fadeLeft && newFadeRight == fadeRight && newInsetLeft == insetLeft && newInsetRight == insetRight)
        return;

    const int W = std::max (0, getWidth());
    fadeLeft = std::max (0, newFadeLeft);
    fadeRight = std::max (0, newFadeRight);

    // Insets that would leave no room, or negative ones, are fitted into the
    // width so that no column range runs backwards or outside the buffers.
    int l = juce::jlimit (0, W, newInsetLeft);
    int r = juce::jlimit (0, W, newInsetRight);

    if (l + r > W)
    {
        // Insets too wide for the width are shared out in proportion. Example: W = 100, l = 80 and
        // r = 60 give l = 57 and r = 43.
        l = (int) ((juce::int64) l * W / (l + r));
        r = W - l;
    }

    insetLeft = l;
    insetRight = r;

    if (highlightOn)
    {
        // The highlight is fitted again to the new insets, using its current values.
        applyHighlightGeometry (highlightFadeLeft, highlightFadeRight, highlightLeft, highlightRight);
        highlightChanged = true;
    }

    marginsChanged = true;
    rebuildPath();
}

void PlotLayer::setHighlightRange (bool on, const juce::Colour& colour, int fadeL, int fadeR, int left, int right)
{
    highlightOn = on;
    highlightColour = colour;

    // With unchanged geometry only the switch and the colour are stored; no rebuild follows.
    if (left == highlightLeft && right == highlightRight && fadeL == highlightFadeLeft && fadeR == highlightFadeRight)
        return;

    applyHighlightGeometry (fadeL, fadeR, left, right);
    highlightChanged = true;
    rebuildPath();
}

void PlotLayer::applyHighlightGeometry (int fadeL, int fadeR, int left, int right)
{
    fadeL = std::max (0, fadeL);
    fadeR = std::max (0, fadeR);
    // The highlight never starts inside the insets.
    highlightLeft = std::max (left, insetLeft);
    highlightRight = std::max (right, insetRight);
    highlightFadeLeft = fadeL;
    highlightFadeRight = fadeR;

    // e is the width left over after both fades, both highlight edges and the remaining columns.
    // When it is negative, each fade gives up half of the excess.
    const int e = getWidth() - (fadeL + fadeR) - highlightRight - highlightLeft;

    if (e < 0)
    {
        highlightFadeLeft = std::max (0, fadeL + e / 2);
        highlightFadeRight = std::max (0, fadeR + e / 2);
    }

    const int requested = fadeL + fadeR;
    const int granted = highlightFadeLeft + highlightFadeRight;
    // Example: W = 200, edges of 50 and fades of 60 each give e = −20, so the fades become 50 each
    // and alpha = 100 / 120 ≈ 0.83. When both fades were zero, the sums match and alpha stays 1.
    highlightFadeAlpha = granted != requested ? (float) granted / (float) requested : 1.0f;
}

//==============================================================================
Plot::Plot()
{
    setInterceptsMouseClicks (false, false);
}

Plot::~Plot() = default;

void Plot::addLayer (PlotLayer* layer)
{
    layers.add (layer);
    addChildComponent (layer);
    // A new layer stays hidden until setSeries accepts its first data.
    layer->setVisible (false);
}

void Plot::resized()
{
    // Every layer covers the whole plot, so all of them share one coordinate space.
    for (auto* layer : layers)
        layer->setBounds (0, 0, getWidth(), getHeight());
}
