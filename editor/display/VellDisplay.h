#pragma once

#include "editor/ScalableComp.h"
#include "editor/display/BandHandle.h"
#include "editor/display/PlotLayer.h"
#include "editor/display/Scale.h"

#include <array>

/** A value of the display's band state with the flag that says the display
    changed it and the editor has yet to write it to its parameter. */
template <typename T>
struct FlaggedValue
{
    T value {};
    bool changed = false;
};

/** The display's copy of the seven handles' state (0-3 bands, 4 high-pass,
    5 low-pass, 6 wide band), all in normalised parameter units. The mouse
    handlers set the changed flags of what they change; the editor clears a
    flag as it writes the value, and its refresh writes values back without
    touching the flags. */
struct DisplayBandState
{
    static constexpr int numHandles = 7;
    template <typename T>
    using PerHandle = std::array<FlaggedValue<T>, numHandles>;

    PerHandle<bool> active;
    PerHandle<bool> selected;   // entry 6: none of 0-5 selected (recomputed)
    PerHandle<float> frequency; // 0..1 over 10 Hz..40 kHz, logarithmic
    PerHandle<float> gain;      // 0.5 = 0 dB
    PerHandle<float> q;
    PerHandle<float> ratio;
    PerHandle<int> dynMode;     // 0 Off, 1 On, 2 Sticky
    PerHandle<bool> split;
    PerHandle<int> type;        // bands: 0 Low S, 1 Bell, 2 High S; filters: slope 0..3

    // Pixels from the plot area's left edge; -inf on both ends means none.
    std::array<float, numHandles> dynamicsExtentLeft {}, dynamicsExtentRight {};
    std::array<float, numHandles> curveExtentLeft {}, curveExtentRight {};
    std::array<float, numHandles> dragStartFrequency {}, dragStartGain {};
};

/** The equaliser display: a log-frequency plot with the response curve
    (layer 1), the threshold curve (layer 2) and the analyser spectrum
    (layer 3) over the axis scale, seven draggable handles and a rubber-band
    selection rectangle.

    The display never writes a parameter. Its mouse handlers edit bandState,
    flag what they changed and tell the listeners; the editor writes the
    flagged values to the parameters, and its refresh writes the parameters
    back into bandState, sets layoutDirty and calls updateBandHandles.

    Feeding (message thread, from the editor's refresh or from tests):
    - bandState values (without flags), eqRangeIndex / fftFloorIndex through
      setRanges, sidechainInternal and qualityEco, then updateBandHandles;
    - the curves through the layers' setSeries (getCurveLayer etc.) or the
      helpers in DisplayFeed.h, which also check the data answers. */
class VellDisplay : public ScalableComp,
                    public juce::ChangeBroadcaster
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Fields of bandState changed; their changed flags are set. */
        virtual void bandsChanged (VellDisplay*) = 0;
        virtual void displayMouseDown (VellDisplay*) = 0;
        virtual void displayMouseUp (VellDisplay*) = 0;
        /** Alt+shift click on handle 0..5: revert its parameters. */
        virtual void bandUndoPointRequested (int handleIndex) = 0;
        /** Popup click on the wide handle or on no handle. */
        virtual void displayPopupMenuRequested (VellDisplay*, const juce::MouseEvent&) = 0;
        /** The user or the automatic switch wants another gain range (0 = ±12, 1 = ±24 dB). */
        virtual void eqRangeChanged (VellDisplay*, int rangeIndex) = 0;
        /** The user wants another analyser floor (0 = 48, 1 = 96 dB). */
        virtual void fftRangeChanged (VellDisplay*, int floorIndex) = 0;
    };

    static constexpr int numHandles = DisplayBandState::numHandles;
    static constexpr int hpHandle = 4, lpHandle = 5, wideHandle = 6;

    /** wheelQStep: the Q change of one wheel notch, twice the band Q
        parameter's niceStep (true). */
    explicit VellDisplay (float wheelQStep);
    ~VellDisplay() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void resized() override;
    void paint (juce::Graphics&) override {}

    /** Brings handles, highlight ranges and layer 2's margins in line with
        bandState; does nothing unless layoutDirty. */
    void updateBandHandles();

    /** Stores the two range indices, passes them to the scale (repainting
        it) and gives the layers their value ranges. */
    void setRanges (int newEqRangeIndex, int newFftFloorIndex);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    /** The largest gain in dB of the active bands 0-3 (0 when none is active). */
    float maxActiveBandGainDb() const;

    PlotLayer& getCurveLayer() noexcept { return layer1; }
    PlotLayer& getThresholdLayer() noexcept { return layer2; }
    PlotLayer& getAnalyserLayer() noexcept { return layer3; }
    Scale& getScaleView() noexcept { return scaleView; }
    BandHandle& getHandle (int i) noexcept { return handles[(size_t) i]; }
    SelectionRect& getSelectionRect() noexcept { return selectionRect; }
    Plot& getPlot() noexcept { return plot; }

    DisplayBandState bandState;

    float gainHalfSpan = 18.0f;
    bool layoutDirty = true;
    int eqRangeIndex = 0;
    int fftFloorIndex = 0;
    juce::Rectangle<float> plotArea, bandArea;

    bool handleDragActive = false, rubberBandActive = false, handleDragMoved = false;
    int hitHandle = -1;
    juce::Point<int> dragOrigin, rubberBandOrigin;
    bool sidechainInternal = false;
    bool qualityEco = false;
    float wheelStep = 0.0f;

    // Layer colours.
    static constexpr juce::uint32 curveLineColour = 0xFFFECA23, curveFillColour = 0x44FECA23;
    static constexpr juce::uint32 thresholdLineColour = 0x99005EAC;
    static constexpr juce::uint32 analyserLineColour = 0x3F61B0F2, analyserFillColour = 0x3361B0F2;
    static constexpr juce::uint32 curveHighlightColour = 0xFFFFEEBB, thresholdHighlightColour = 0xFF2070CC;

private:
    template <typename Fn>
    void notify (Fn&& fn);

    int hitTestHandles (juce::Point<int> position) const;
    bool inLeftStrip (juce::Point<int> p) const;
    bool inRightStrip (juce::Point<int> p) const;
    int eqRange() const noexcept { return 12 * (eqRangeIndex + 1); }

    template <typename T>
    void setValue (FlaggedValue<T>& field, T v);
    void deselectAll();
    void select (int h);
    void toggleSelected (int h);
    void updateWideSelection();
    int countSelected (int upTo) const;

    void layoutLayers();

    juce::Array<Listener*> listeners;
    juce::Point<int> lastDragPosition;

    // Children, bottom to top: scale, plot (layers 3, 2, 1), handles 0-6,
    // selection rectangle; destroyed in the reverse order of declaration.
    SelectionRect selectionRect;
    std::array<BandHandle, numHandles> handles;
    Scale scaleView;
    PlotLayer layer1, layer2, layer3;
    Plot plot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VellDisplay)
};
