#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

/** One series of a plot layer: the natural log of each point's frequency,
    its value, and the slope dy/dlogX the layer's slope mode gives it. */
struct PlotSeries
{
    std::vector<double> logX { 0.0 };
    std::vector<double> y { 0.0 };
    std::vector<double> slopes { 0.0 };
};

/** A transparent layer of the equaliser display that draws up to two series
    given in hertz on a logarithmic frequency axis: one value per pixel
    column (cubic Hermite between the points), a fill (down to the bottom, or
    between the two series), a line with faded ends and an optional
    highlight over a horizontal stretch of the line.

    After each update the layer works out which of its segments moved and
    repaints only those. The column buffers follow the layer's width, so any
    width the editor allows is drawn whole.

    Message thread only. */
class PlotLayer : public juce::Component
{
public:
    PlotLayer();
    ~PlotLayer() override;

    /** Stores series seriesIndex (0 or 1) and, unless deferRebuild, rebuilds.
        The update is refused as a whole, leaving the layer exactly as it was,
        when any value is not finite or not below 100000 in size, a frequency
        is not positive, the frequencies do not strictly increase, there are
        fewer than two points (three with slope mode 3), or series 1 does not
        have series 0's frequencies. Returns whether it was taken. */
    bool setSeries (const double* xHz, const double* y, int count, int seriesIndex, bool deferRebuild);

    /** Resizes the three vectors of a series (new entries 0). */
    static void resizeSeries (PlotSeries& s, int count);

    /** Recomputes the columns and repaints the segments that moved. */
    void rebuildPath();

    /** Adds the columns from..to-1 to a path; see the source for the rules. */
    void appendColumnsToPath (juce::Path& path, int from, int to, bool strokeOnly) const;

    void paint (juce::Graphics& g) override;
    void resized() override {}

    /** Keeps the layer in an image as JUCE's own cache does (a layer starts
        with that), but puts it on the screen only within the box around its
        visible pixels: for a layer that holds a thin line, blending the
        transparent rest changed no pixel and cost most of the time. */
    void keepInTrimmedImage();

    /** Fades and insets in pixels; negative values count as 0 and insets
        wider than the layer together are shrunk to fit it. */
    void setMargins (int fadeLeft, int fadeRight, int insetLeft, int insetRight);
    void setHighlightRange (bool on, const juce::Colour& colour, int fadeLeft, int fadeRight, int left, int right);

    // Set by the owner; geometry takes effect at the next rebuildPath,
    // drawing switches at the next paint.
    bool strokeSecondSeries = false;
    bool dashed = false;
    bool inverted = true;
    bool centred = true;
    float yMin = -12.0f, yMax = 12.0f;
    float logXMin = 0.0f, logXMax = 1.0f;
    bool fillEnabled = false;
    juce::Colour fillColour { 0xFF008000 };
    bool strokeEnabled = true;
    juce::Colour lineColour { 0xFFFF0000 };
    float lineWidth = 2.0f;
    int slopeMode = 0;
    bool interpolate = true;
    int segmentCount = 8;

    static constexpr int maxSegments = 32;

    // Read access for the display and for tests.
    bool isAwaitingData() const noexcept { return awaitingData; }
    bool hasSecond() const noexcept { return hasSecondSeries; }
    const PlotSeries& getSeries (int s) const { return series[s & 1]; }
    /** The stored pixel y (one below the drawn row) of column c of series s. */
    float getColumn (int s, int c) const { return columns[s & 1][(size_t) c]; }
    int getNumColumns() const noexcept { return (int) columns[0].size(); }
    int getFadeLeft() const noexcept { return fadeLeft; }
    int getFadeRight() const noexcept { return fadeRight; }
    int getInsetLeft() const noexcept { return insetLeft; }
    int getInsetRight() const noexcept { return insetRight; }
    bool isHighlightOn() const noexcept { return highlightOn; }
    int getHighlightLeft() const noexcept { return highlightLeft; }
    int getHighlightRight() const noexcept { return highlightRight; }
    int getHighlightFadeLeft() const noexcept { return highlightFadeLeft; }
    int getHighlightFadeRight() const noexcept { return highlightFadeRight; }
    float getHighlightFadeAlpha() const noexcept { return highlightFadeAlpha; }
    const juce::Rectangle<int>& getSegmentBounds (int s) const { return segmentBounds[(size_t) s]; }

private:
    void computeSlopes (PlotSeries& s) const;
    double valueAt (const PlotSeries& s, int segment, double fx) const;
    void markChangedSegments (int width, int height);
    void applyHighlightGeometry (int fadeL, int fadeR, int left, int right);
    void fillSpans (juce::Graphics& g, int width);
    void strokeSpans (juce::Graphics& g, int width, int left, int fadeL, int fadeR, int right,
                       juce::Colour colour, bool dashedLine) const;

    std::vector<float> columns[2], previousColumns[2];
    bool awaitingData = true;
    int fadeLeft = 0, fadeRight = 0, insetLeft = 0, insetRight = 0;
    bool marginsChanged = false;
    bool highlightChanged = false;
    bool highlightOn = false;
    juce::Colour highlightColour;
    int highlightLeft = 0, highlightRight = 0, highlightFadeLeft = 0, highlightFadeRight = 0;
    float highlightFadeAlpha = 1.0f;
    bool hasSecondSeries = false;
    // The frequencies of the last accepted update of each series, compared by
    // value so that a grid rewritten in place is noticed.
    std::vector<double> lastX[2];
    PlotSeries series[2];
    std::array<juce::Rectangle<int>, maxSegments> segmentBounds {};

    // Scratch path reused by paint (it keeps its storage between paints).
    mutable juce::Path scratch, outline;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlotLayer)
};

/** The container of the display's layers: it covers the plot rectangle and
    gives every layer its full size. It does not own them. */
class Plot : public juce::Component
{
public:
    Plot();
    ~Plot() override;

    /** Appends a layer on top of the earlier ones, hidden until its data come. */
    void addLayer (PlotLayer* layer);
    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    juce::Array<PlotLayer*> layers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Plot)
};
