/*
 * The interactive equaliser plot: it lays out a Scale background, a plot with three curve layers
 * (response, threshold, analyser) and one handle per band, and turns clicks, drags, double clicks
 * and wheel moves into edits of bandState and requests for range changes. Every edit goes through
 * setValue, which flags the field and sets layoutDirty; updateBandHandles repositions the handles
 * and highlight ranges only while that flag is set. Listeners hear of each change through notify,
 * and a range change is only asked for, with the editor writing the index back through setRanges.
 * Mouse-down records the drag start values, mouseDrag offsets them and mouseUp settles click and
 * rubber-band selections.
 */
#include "editor/display/VellDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The handles' frequency axis inside the plot: 10 Hz sits this fraction of
// the plot width in from the left, and the band area is this wide.
constexpr double bandAreaOffset = 0.012403053858784235;
constexpr double bandAreaWidth = 0.9887800611391413;
// The factor that places a handle (slightly different from the area's).
constexpr double handlePlacement = 0.98875062741505226;
// The factor that turns a double click's x into a frequency.
constexpr double doubleClickPlacement = 0.9886391681021591;

// ln 9 and ln 44000 as single-precision values.
constexpr float logXMin = 2.1972246f;
constexpr float logXMax = 10.691945f;

// Reinterprets the 32 bits as a float through memcpy, which keeps the bit pattern exactly and
// avoids aliasing a uint32 as a float.
float floatFromBits (juce::uint32 bits) noexcept
{
    float f;
    std::memcpy (&f, &bits, sizeof f);
    return f;
}

// The gain limits of a drag at ±12 dB (-12 and +12 dB on the ±18 dB scale).
const float lowestGainAt12 = floatFromBits (0x3E2AAAC2);
const float highestGainAt12 = floatFromBits (0x3F555550);

/** Truncation toward zero that keeps infinities (no extent) and huge values
    inside the int range instead of being undefined. */
int truncToInt (float v) noexcept
{
    // The bound keeps any finite result well inside int. NaN fails both comparisons below and
    // lands on the lower bound, so -inf and NaN give -1e9 and +inf gives 1e9.
    constexpr float limit = 1.0e9f;

    if (! (v > -limit))
        return -(int) limit;

    if (! (v < limit))
        return (int) limit;

    return (int) v;
}

// Clamps to [lo, hi] and maps NaN to lo, so a division by a zero extent can never store NaN in a
// band value.
float clamp01 (float v, float lo = 0.0f, float hi = 1.0f) noexcept
{
    if (std::isnan (v))
        return lo;

    return juce::jlimit (lo, hi, v);
}
} // namespace

// The wide handle starts active and every band's curve extent spans the whole width (0 to 1) until
// real extents arrive.
VellDisplay::VellDisplay (float wheelQStep) : wheelStep (wheelQStep)
{
    setOpaque (true);

    bandState.active[wideHandle] = { true, true };

    for (int i = 0; i < numHandles; ++i)
    {
        bandState.curveExtentLeft[(size_t) i] = 0.0f;
        bandState.curveExtentRight[(size_t) i] = 1.0f;
    }

    auto setUpLayer = [] (PlotLayer& layer, float range)
    {
        // A placeholder size; resized and layoutLayers give the layers their real geometry. The x
        // axis spans ln 9 to ln 44000, the same frequency range the Scale draws.
        layer.setBounds (0, 0, 703, 261);
        layer.yMin = -range;
        layer.yMax = range;
        layer.logXMin = logXMin;
        layer.logXMax = logXMax;
        layer.centred = true;
        layer.inverted = false;
        layer.slopeMode = 4;
        layer.interpolate = true;
        layer.rebuildPath();
    };

    // The response layer starts at ±12 dB and the threshold and analyser layers at ±48 dB;
    // setRanges later scales them to 12 and 48 dB times (index + 1).
    setUpLayer (layer1, 12.0f);
    layer1.fillEnabled = true;
    layer1.fillColour = juce::Colour (curveFillColour);
    layer1.strokeSecondSeries = true;

    setUpLayer (layer2, 48.0f);

    setUpLayer (layer3, 48.0f);
    layer3.fillEnabled = true;
    layer3.fillColour = juce::Colour (analyserFillColour);

    // The analyser changes on every tick with audio running, and so does the
    // response curve while dynamics work: a cache of their own would only add
    // a composite. The threshold curve changes with edits only and keeps one,
    // put on the screen only around the line.
    layer3.setBufferedToImage (false);
    layer1.setBufferedToImage (false);
    layer2.keepInTrimmedImage();

    // The analyser is added first and the response curve last.
    plot.addLayer (&layer3);
    plot.addLayer (&layer2);
    plot.addLayer (&layer1);

    // Handles are added after the plot and the selection rectangle after the handles, so it stays
    // above them. hitTestHandles depends on this child order.
    addAndMakeVisible (scaleView);
    addAndMakeVisible (plot);

    for (int i = 0; i < numHandles; ++i)
    {
        handles[(size_t) i].handleIndex = i;
        addAndMakeVisible (handles[(size_t) i]);
    }

    addAndMakeVisible (selectionRect);
    // A zero-size rectangle means no rubber band is showing; mouseUp and mouseDrag reset it the
    // same way.
    selectionRect.setBounds (0, 0, 0, 0);
}

VellDisplay::~VellDisplay() = default;

// Null pointers and listeners that are already present are ignored, so a listener is never called
// twice for one event.
void VellDisplay::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void VellDisplay::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

template <typename Fn>
void VellDisplay::notify (Fn&& fn)
{
    // Last added first; a callback that deletes the display ends the walk.
    juce::Component::BailOutChecker checker (this);

    // The loop walks from the end so a listener can remove itself during its callback. If the list
    // shrinks under the index, that slot is skipped instead of being read past the end.
    for (int i = listeners.size(); --i >= 0;)
    {
        if (i >= listeners.size())
            continue;

        fn (*listeners.getUnchecked (i));

        if (checker.shouldBailOut())
            return;
    }
}

//==============================================================================
void VellDisplay::resized()
{
    // Asks the refresh to hand the curves over again after this layout.
    needsRender = true;

    const float s = scale;
    const auto W = (float) getWidth(), H = (float) getHeight();

    // Fixed margins scaled by the interface factor: 39 px left, 14 px top, 37 px right and 32 px
    // bottom at scale 1. An 800×300 display therefore gets a 724×254 plot at (39, 14).
    plotArea = { 39.0f * s, 14.0f * s, W - 76.0f * s, H - 46.0f * s };
    const float px = plotArea.getX(), py = plotArea.getY(), pw = plotArea.getWidth(), ph = plotArea.getHeight();
    // The band area is slightly narrower than the plot and starts just inside it. Handle
    // positions, drags and double clicks are all measured against it.
    bandArea = { (float) (px + pw * bandAreaOffset), py, (float) (pw * bandAreaWidth), ph };

    plot.setBounds ((int) px, (int) py, std::max (0, (int) pw), std::max (0, (int) ph));

    // The Scale gets the plot's exact float rectangle so its grid lines up with the layers and
    // handles drawn over it.
    scaleView.plotX = px;
    scaleView.plotY = py;
    scaleView.plotWidth = pw;
    scaleView.plotHeight = ph;
    applyInterfaceScale (scaleView, s);
    scaleView.setBounds (0, 0, getWidth(), getHeight());
    scaleView.repaint();

    layoutLayers();

    for (auto& handle : handles)
        applyInterfaceScale (handle, s);

    // Forces updateBandHandles to place the handles again, because the plot and handle sizes
    // changed even though no band value did.
    layoutDirty = true;
    updateBandHandles();

    layer1.rebuildPath();
    layer2.rebuildPath();
    layer3.rebuildPath();
}

void VellDisplay::layoutLayers()
{
    const float s = scale;
    const float pw = plotArea.getWidth();
    // With a 724 px plot these are 36 px and 65 px. The response layer's last margin widens from a
    // third of w20 to all of w20 in eco quality.
    const int w20 = truncToInt (pw / 20.0f);
    const int w11 = truncToInt (pw / 11.0f);

    layer3.setMargins (w20, w20, 0, 0);
    layer1.setMargins (w11, w11, w20 / 3, qualityEco ? w20 : w20 / 3);

    for (auto* layer : { &layer1, &layer2, &layer3 })
        layer->strokeEnabled = true;

    layer1.lineWidth = 1.9f * s;
    layer2.lineWidth = 1.9f * s;
    layer3.lineWidth = 1.3f * s;
    layer1.lineColour = juce::Colour (curveLineColour);
    layer2.lineColour = juce::Colour (thresholdLineColour);
    layer3.lineColour = juce::Colour (analyserLineColour);
}

// Gain 0.5 is 0 dB and each end of the 0..1 range is gainHalfSpan dB away, so 0.25 or 0.75 give
// half of gainHalfSpan. Only bands 0–3 count, and only while active.
float VellDisplay::maxActiveBandGainDb() const
{
    float maxGain = 0.0f;

    for (int i = 0; i < 4; ++i)
        if (bandState.active[(size_t) i].value)
            maxGain = std::max (maxGain, std::abs ((bandState.gain[(size_t) i].value - 0.5f) * 2.0f) * gainHalfSpan);

    return maxGain;
}

void VellDisplay::updateBandHandles()
{
    // The whole pass is skipped unless a layout change or a setValue edit happened since the last
    // one.
    if (! layoutDirty)
        return;

    layoutDirty = false;

    const float s = scale;
    const int size = BandHandle::sizeFor (s);
    const int half = size / 2;
    const float R = (float) eqRange();
    const float bx = bandArea.getX(), by = bandArea.getY(), bw = bandArea.getWidth(), bh = bandArea.getHeight();
    const float pw = plotArea.getWidth(), ph = plotArea.getHeight();
    const float xs = (float) (bw * handlePlacement);
    const int pwInt = truncToInt (pw);
    const int rightLimit = pwInt + truncToInt (20.5f * s);
    const int leftLimit = truncToInt (-19.5f * s);
    // A and C collect the rightmost right extents and B and D the leftmost left extents of the
    // selected bands. They start inverted (A = 0, B = pwInt) so that with nothing selected A − B
    // is negative and the highlight span comes out as zero.
    int A = 0, B = pwInt, C = 0, D = pwInt, count1 = 0;
    auto& st = bandState;

    for (int i = 0; i < numHandles; ++i)
    {
        const auto u = (size_t) i;
        auto& handle = handles[u];

        if (i == wideHandle)
        {
            // The marker rides up and down beside the column of decibel
            // labels at the plot's left, clear of them: drawn further left it
            // would hide the label at its height (half of the "0" at 0 dB).
            const float off = (st.gain[u].value - 0.5f) * (gainHalfSpan / R) * ph;
            const juce::Rectangle<int> bounds (truncToInt (bx - (float) half) - truncToInt (10.0f * s),
                                               truncToInt (by + 0.5f * bh - (float) half - off),
                                               size - truncToInt (8.5f * s), size);

            if (handle.getBounds() != bounds)
                handle.setBounds (bounds);

            continue;
        }

        // Each handle field is copied and repainted only when it differs, so an unchanged band
        // costs no repaint.
        if (handle.active != st.active[u].value)
        {
            handle.active = st.active[u].value;
            handle.repaint();
        }

        handle.setVisible (handle.active);

        if (handle.selected != st.selected[u].value)
        {
            handle.selected = st.selected[u].value;
            handle.repaint();
        }

        if (handle.ratio != st.ratio[u].value)
        {
            handle.ratio = st.ratio[u].value;
            handle.repaint();
        }

        handle.wideRatio = st.ratio[wideHandle].value;
        handle.dynMode = st.dynMode[u].value;
        handle.split = st.split[u].value;

        if (handle.type != st.type[u].value)
        {
            handle.type = st.type[u].value;
            handle.repaint();
        }

        // Only bands 0–3 move vertically; the high- and low-pass handles (with no gain) sit on the
        // middle line. The + 0.5 rounds the offset before truncation.
        const int off = i < 4 ? truncToInt ((st.gain[u].value - 0.5f) * (gainHalfSpan / R) * ph + 0.5f) : 0;
        const juce::Rectangle<int> bounds (truncToInt (st.frequency[u].value * xs + bx - (float) half),
                                           truncToInt (by + 0.5f * bh) - (off + half), size, size);

        if (handle.getBounds() != bounds)
            handle.setBounds (bounds);

        if (st.active[u].value && st.selected[u].value)
        {
            // Extents are clamped to about 20 px beyond each plot edge (at scale 1), so a curve
            // reaching far off-screen cannot produce a huge highlight.
            A = std::min (std::max (A, truncToInt (st.curveExtentRight[u])), rightLimit);
            B = std::max (std::min (B, truncToInt (st.curveExtentLeft[u])), leftLimit);
            ++count1;

            if (st.dynMode[u].value != 0)
            {
                C = std::min (std::max (C, truncToInt (st.dynamicsExtentRight[u])), rightLimit);
                D = std::max (std::min (D, truncToInt (st.dynamicsExtentLeft[u])), leftLimit);
            }
        }
    }

    // A band beyond ±12 dB needs the ±24 dB axis; the editor decides and its
    // refresh writes the new index back.
    if (eqRangeIndex == 0 && maxActiveBandGainDb() > 12.0f)
    {
        if (handleDragActive)
        {
            // The running drag goes on from where the pointer and the handles
            // are now, on the new axis.
            dragOrigin = lastDragPosition - juce::Point<int> (truncToInt (bx), truncToInt (by));

            for (int i = 0; i < numHandles; ++i)
            {
                st.dragStartFrequency[(size_t) i] = st.frequency[(size_t) i].value;
                st.dragStartGain[(size_t) i] = (i == hpHandle || i == lpHandle) ? 0.5f : st.gain[(size_t) i].value;
            }
        }

        juce::Component::BailOutChecker checker (this);
        // The listener may delete this display, so the checker is tested before any member is
        // touched again.
        notify ([this] (Listener& l) { l.eqRangeChanged (this, 1); });

        if (checker.shouldBailOut())
            return;
    }

    const int highlightCap = truncToInt (100.5f * s);
    // The highlight is capped at about 100 px. For example, B = 200 and A = 260 give a span of 60,
    // a 30 px fade each side, and ranges starting at 200 and ending pwInt − 260 from the right.
    const int span1 = std::min (std::max (A - B, 0), highlightCap);
    const int fade1 = span1 > 1 ? span1 / 2 : 0;
    layer1.setHighlightRange (count1 > 0, juce::Colour (curveHighlightColour), fade1, fade1, std::max (B, 0),
                              std::max (pwInt - A, 0));

    int count2 = 0;

    // Only the first six bands can count here, and only in dynamics mode 1, while the extents
    // above use any non-zero mode.
    for (int i = 0; i < 6; ++i)
        if (st.selected[(size_t) i].value && st.dynMode[(size_t) i].value == 1)
            ++count2;

    const int span2 = std::min (std::max (C - D, 0), highlightCap);
    const int fade2 = span2 > 1 ? span2 / 2 : 0;
    layer2.setHighlightRange (count2 > 0, juce::Colour (thresholdHighlightColour), fade2, fade2, std::max (D, 0),
                              std::max (pwInt - C, 0));

    // With the internal side-chain the detectors hear the filtered signal, so
    // the threshold line is drawn between the filters.
    const int edge = truncToInt (20.5f * s);
    int insetL = edge, insetR = edge;

    if (sidechainInternal)
    {
        const bool hpOn = st.active[hpHandle].value, lpOn = st.active[lpHandle].value;
        float lo = st.frequency[hpHandle].value, hi = st.frequency[lpHandle].value;

        if (hpOn && lpOn && lo > hi)
            std::swap (lo, hi);

        // Filter frequencies are 0..1 fractions of the width. With pw = 700 and the high-pass at
        // 0.25 the left inset is 175 px plus the edge. The swap keeps lo ≤ hi when the two filters
        // cross.
        insetL = (hpOn ? truncToInt (pw * lo) : 0) + edge;
        insetR = (lpOn ? truncToInt ((float) pwInt * (1.0f - hi)) : 0) + edge;
    }

    const int fade = truncToInt (50.5f * s);
    layer2.setMargins (fade, fade, insetL, insetR);

    // Run last so the wide handle's selection reflects every band edit made above.
    updateWideSelection();
}

void VellDisplay::setRanges (int newEqRangeIndex, int newFftFloorIndex)
{
    // Comparing against the Scale's copy as well lets a value changed locally (by a click or
    // wheel) still reach the Scale when the editor writes the same index back.
    if (newEqRangeIndex != eqRangeIndex || scaleView.eqRangeIndex != newEqRangeIndex)
    {
        eqRangeIndex = newEqRangeIndex;
        scaleView.eqRangeIndex = newEqRangeIndex;
        scaleView.repaint();
        // Index 0 gives ±12 dB and index 1 ±24 dB for the response curve; the analyser and
        // threshold use 48 dB steps.
        const auto r = 12.0f * (float) (newEqRangeIndex + 1);
        layer1.yMin = -r;
        layer1.yMax = r;
        layer1.logXMin = logXMin;
        layer1.logXMax = logXMax;
        layer1.rebuildPath();
        layoutDirty = true;
        updateBandHandles();
    }

    if (newFftFloorIndex != fftFloorIndex || scaleView.fftFloorIndex != newFftFloorIndex)
    {
        fftFloorIndex = newFftFloorIndex;
        scaleView.fftFloorIndex = newFftFloorIndex;
        scaleView.repaint();
        const auto r = 48.0f * (float) (newFftFloorIndex + 1);

        for (auto* layer : { &layer2, &layer3 })
        {
            layer->yMin = -r;
            layer->yMax = r;
            layer->logXMin = logXMin;
            layer->logXMax = logXMax;
            layer->rebuildPath();
        }
    }
}

//==============================================================================
template <typename T>
void VellDisplay::setValue (FlaggedValue<T>& field, T v)
{
    // An equal value neither marks the field changed nor dirties the layout, so a repeated set is
    // free.
    if (field.value == v)
        return;

    field.value = v;
    field.changed = true;
    layoutDirty = true;
}

void VellDisplay::deselectAll()
{
    for (auto& entry : bandState.selected)
        setValue (entry, false);
}

void VellDisplay::select (int h)
{
    // A newly selected handle is raised first, so hitTestHandles finds it on top of any handle it
    // overlaps.
    if (! bandState.selected[(size_t) h].value)
        handles[(size_t) h].toFront (false);

    setValue (bandState.selected[(size_t) h], true);
}

void VellDisplay::toggleSelected (int h)
{
    if (bandState.selected[(size_t) h].value)
        setValue (bandState.selected[(size_t) h], false);
    else
        select (h);
}

void VellDisplay::updateWideSelection()
{
    // The wide handle counts as selected exactly when none of the first six handles is.
    setValue (bandState.selected[wideHandle], countSelected (6) == 0);
    auto& wide = handles[wideHandle];

    if (wide.selected != bandState.selected[wideHandle].value)
    {
        wide.selected = bandState.selected[wideHandle].value;
        wide.repaint();
    }
}

int VellDisplay::countSelected (int upTo) const
{
    int n = 0;

    for (int i = 0; i < upTo; ++i)
        if (bandState.selected[(size_t) i].value)
            ++n;

    return n;
}

int VellDisplay::hitTestHandles (juce::Point<int> position) const
{
    // Topmost child first: selecting brings a handle to the front.
    for (int c = getNumChildComponents(); --c >= 0;)
    {
        const auto* child = getChildComponent (c);

        for (int i = 0; i < numHandles; ++i)
            if (child == &handles[(size_t) i])
            {
                if (bandState.active[(size_t) i].value && child->getBounds().contains (position))
                    return i;

                break;
            }
    }

    return -1;
}

bool VellDisplay::inLeftStrip (juce::Point<int> p) const
{
    // The column of equaliser labels: the left 39.5 px (scaled) for the full height.
    return p.x >= 0 && p.x < truncToInt (39.5f * scale) && p.y >= 0 && p.y < getHeight();
}

bool VellDisplay::inRightStrip (juce::Point<int> p) const
{
    const int W = getWidth();
    // The analyser labels' column on the right, over the lower two thirds. With a height of 300 it
    // covers y from 102 to 299.
    const int top = truncToInt (0.34f * (float) getHeight());
    return p.x >= W - truncToInt (39.5f * scale) && p.x < W && p.y >= top
        && p.y < top + truncToInt (0.66f * (float) getHeight());
}

//==============================================================================
void VellDisplay::mouseDown (const juce::MouseEvent& e)
{
    juce::Component::BailOutChecker checker (this);
    const auto pos = e.getPosition();
    auto& st = bandState;

    // The press point relative to the band area's truncated corner; mouseDrag subtracts the same
    // corner, so its delta is simply pointer minus press.
    dragOrigin = pos - juce::Point<int> (truncToInt (bandArea.getX()), truncToInt (bandArea.getY()));
    hitHandle = hitTestHandles (e.getMouseDownPosition());
    const int h = hitHandle;

    if (e.mods.isPopupMenu())
    {
        if (h >= 0 && h < 4)
        {
            // A secondary click on a bell band cycles its type 0 → 1 → 2 → 0.
            setValue (st.type[(size_t) h], (st.type[(size_t) h].value + 1) % 3);
        }
        else if (h == hpHandle || h == lpHandle)
        {
            // Filter slopes step up, or down with alt, and wrap to 0 on leaving 0..3: 3 + 1 gives
            // 0, and 0 − 1 also gives 0.
            int slope = st.type[(size_t) h].value + (e.mods.isAltDown() ? -1 : 1);

            if (slope < 0 || slope > 3)
                slope = 0;

            setValue (st.type[(size_t) h], slope);
        }
        else
        {
            // A secondary click away from any handle asks for the context menu and ends the press;
            // on a handle the press goes on to the selection logic below.
            notify ([this, &e] (Listener& l) { l.displayPopupMenuRequested (this, e); });
            return;
        }
    }

    const bool shift = e.mods.isShiftDown();
    const bool command = e.mods.isCommandDown();
    const bool alt = e.mods.isAltDown();

    if (inLeftStrip (pos) && h != wideHandle)
    {
        // A click on the label column toggles between the first two ranges: 0 goes to 1, and any
        // higher index drops by one.
        eqRangeIndex = eqRangeIndex == 0 ? 1 : eqRangeIndex - 1;
        const int index = eqRangeIndex;
        notify ([this, index] (Listener& l) { l.eqRangeChanged (this, index); });
    }
    else if (inRightStrip (pos))
    {
        fftFloorIndex = fftFloorIndex == 0 ? 1 : fftFloorIndex - 1;
        const int index = fftFloorIndex;
        notify ([this, index] (Listener& l) { l.fftRangeChanged (this, index); });
    }
    else if (h == wideHandle)
    {
        // Pressing the wide handle deselects every band, which makes it the only selection; alt
        // also resets its gain to 0 dB.
        deselectAll();

        if (alt)
            setValue (st.gain[wideHandle], 0.5f);
    }
    else if (h < 0)
    {
        // An empty press starts a rubber band; shift keeps the current selection so the band can
        // add to it.
        rubberBandOrigin = pos;

        if (! shift)
            deselectAll();
    }
    else
    {
        const bool shiftAlone = shift && ! command;

        if (countSelected (6) >= 2)
        {
            // A plain click on a member keeps the group for a group drag;
            // command clicks are settled at mouse-up.
            if (shiftAlone)
                toggleSelected (h);

            // A plain press on a handle outside the group replaces the group with that handle.
            if (! st.selected[(size_t) h].value && ! shift && ! command)
            {
                deselectAll();
                select (h);
            }
        }
        else if (shiftAlone)
        {
            toggleSelected (h);
        }
        else
        {
            deselectAll();
            select (h);
        }

        if (alt && shift)
        {
            notify ([h] (Listener& l) { l.bandUndoPointRequested (h); });

            if (checker.shouldBailOut())
                return;

            // This path returns before drag starts are recorded and before the mouse-down
            // listeners run.
            deselectAll();
            select (h);
            layoutDirty = true;
            return;
        }

        // Alt resets every selected bell band to 0 dB, not only the pressed one.
        if (alt)
            for (int b = 0; b < 4; ++b)
                if (st.selected[(size_t) b].value)
                    setValue (st.gain[(size_t) b], 0.5f);
    }

    if (checker.shouldBailOut())
        return;

    handleDragActive = rubberBandActive = handleDragMoved = false;

    // Drags are relative to these start values. The filters store 0.5 as their gain because they
    // have no gain of their own.
    for (int i = 0; i < numHandles; ++i)
    {
        st.dragStartFrequency[(size_t) i] = st.frequency[(size_t) i].value;
        st.dragStartGain[(size_t) i] = (i == hpHandle || i == lpHandle) ? 0.5f : st.gain[(size_t) i].value;
    }

    // Each notification can delete the display, so every one is followed by a bail-out check.
    notify ([this] (Listener& l) { l.displayMouseDown (this); });

    if (checker.shouldBailOut())
        return;

    notify ([this] (Listener& l) { l.bandsChanged (this); });

    if (checker.shouldBailOut())
        return;

    updateWideSelection();
}

void VellDisplay::mouseDrag (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();
    lastDragPosition = pos;

    if (hitHandle >= 0)
    {
        const float bw = bandArea.getWidth(), bh = bandArea.getHeight();

        // A plot without area has no axis to drag along.
        if (! (bw > 0.0f) || ! (bh > 0.0f))
            return;

        handleDragMoved = true;
        handleDragActive = true;

        // Equals the pointer's total motion since the press, because dragOrigin was measured from
        // the same truncated corner.
        const int dx = pos.x - truncToInt (bandArea.getX()) - dragOrigin.x;
        const int dy = pos.y - truncToInt (bandArea.getY()) - dragOrigin.y;
        const float df = (float) dx / bw;
        // y grows downward, hence the minus. Moving up a tenth of the band height adds 0.1 ×
        // eqRange() / gainHalfSpan to the gain.
        const float dg = -((float) dy / bh) * (float) eqRange() / gainHalfSpan;
        // On the ±12 dB axis a drag stops at ±12 dB; the wider axis allows the full 0..1 range.
        const float gainLo = eqRangeIndex != 0 ? 0.0f : lowestGainAt12;
        const float gainHi = eqRangeIndex != 0 ? 1.0f : highestGainAt12;
        auto& st = bandState;

        for (int i = 0; i < numHandles; ++i)
        {
            const auto u = (size_t) i;

            if (! st.selected[u].value)
                continue;

            // Every selected handle moves by the same offset from its own start, so a group keeps
            // its shape until members hit the 0..1 limits.
            setValue (st.frequency[u], clamp01 (st.dragStartFrequency[u] + df));
            setValue (st.gain[u], clamp01 (st.dragStartGain[u] + dg, gainLo, gainHi));
        }

        notify ([this] (Listener& l) { l.bandsChanged (this); });
        return;
    }

    rubberBandActive = true;

    const int left = std::min (rubberBandOrigin.x, pos.x);
    const int top = std::min (rubberBandOrigin.y, pos.y);
    const int width = std::abs (pos.x - rubberBandOrigin.x);
    const int height = std::abs (pos.y - rubberBandOrigin.y);
    // The rubber band is clipped to the plot rectangle, widened outward to whole pixels. With no
    // overlap it collapses to nothing.
    const int l = std::max (left, truncToInt (std::floor (plotArea.getX())));
    const int t = std::max (top, truncToInt (std::floor (plotArea.getY())));
    const int r = std::min (truncToInt (std::ceil (plotArea.getRight())), left + width);
    const int b = std::min (truncToInt (std::ceil (plotArea.getBottom())), top + height);

    if (r - l < 0 || b - t < 0)
        selectionRect.setBounds (0, 0, 0, 0);
    else
        selectionRect.setBounds (l, t, r - l, b - t);
}

void VellDisplay::mouseUp (const juce::MouseEvent& e)
{
    juce::Component::BailOutChecker checker (this);
    const auto pos = e.getPosition();
    auto& st = bandState;

    // Releases over a label column only reset the gesture state below.
    if (! inLeftStrip (pos) && ! inRightStrip (pos))
    {
        if (! rubberBandActive)
        {
            // A click on empty space without a drag clears the selection.
            if (hitHandle < 0)
            {
                deselectAll();
                notify ([this] (Listener& l) { l.bandsChanged (this); });
            }
            else if (! handleDragMoved)
            {
                const int h = hitHandle;
                const bool shift = e.mods.isShiftDown(), command = e.mods.isCommandDown();

                // Command clicks deferred by mouseDown are settled here: command alone makes the
                // handle the only selection, while shift with command toggles it within a group of
                // two or more.
                if (command && ! shift && ! e.mods.isRightButtonDown())
                {
                    deselectAll();
                    setValue (st.selected[(size_t) h], true);
                    notify ([this] (Listener& l) { l.bandsChanged (this); });
                }
                else if (shift && command && countSelected (6) >= 2)
                {
                    setValue (st.selected[(size_t) h], ! st.selected[(size_t) h].value);
                    notify ([this] (Listener& l) { l.bandsChanged (this); });
                }
            }
        }
        else
        {
            const auto band = selectionRect.getBounds();

            for (int i = 0; i < numHandles; ++i)
            {
                const auto bounds = handles[(size_t) i].getBounds();
                // Handles touched by the rubber band toggle; all others are deselected unless
                // shift is held. Inactive handles are never selected this way.
                const bool covered = st.active[(size_t) i].value && ! band.isEmpty() && ! bounds.isEmpty()
                                  && bounds.intersects (band);

                if (covered)
                    setValue (st.selected[(size_t) i], ! st.selected[(size_t) i].value);
                else if (! e.mods.isShiftDown())
                    setValue (st.selected[(size_t) i], false);
            }

            notify ([this] (Listener& l) { l.bandsChanged (this); });
        }

        if (checker.shouldBailOut())
            return;
    }

    // Runs for every release, including those over the label columns, so no drag or rubber band
    // survives the button.
    updateWideSelection();
    hitHandle = -1;
    selectionRect.setBounds (0, 0, 0, 0);
    handleDragActive = rubberBandActive = handleDragMoved = false;
    notify ([this] (Listener& l) { l.displayMouseUp (this); });
}

void VellDisplay::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() || (e.mods.isShiftDown() && e.mods.isCommandDown()))
        return;

    auto& st = bandState;
    const int h = hitTestHandles (e.getMouseDownPosition());

    if (h == wideHandle)
    {
        // Double-clicking the wide handle resets it to 0 dB, and double-clicking a band handle
        // switches that band off.
        setValue (st.gain[wideHandle], 0.5f);
        notify ([this] (Listener& l) { l.bandsChanged (this); });
        return;
    }

    if (h >= 0)
    {
        setValue (st.active[(size_t) h], false);
        notify ([this] (Listener& l) { l.bandsChanged (this); });
        return;
    }

    const float bx = bandArea.getX(), by = bandArea.getY(), bw = bandArea.getWidth(), bh = bandArea.getHeight();

    if (! (bw > 0.0f) || ! (bh > 0.0f))
        return;

    const float x = e.position.x, y = e.position.y;

    if (! (x >= bx && x < bx + bw && y >= by && y < by + bh))
        return;

    const float rx = x - bx;
    // The pointer's fraction of the band width becomes the new band's frequency, clamped to 0..1.
    const float fx = clamp01 ((float) (rx / (bw * doubleClickPlacement)));
    const float s = scale;

    auto switchOn = [&] (int i)
    {
        setValue (st.active[(size_t) i], true);
        select (i);
        setValue (st.frequency[(size_t) i], fx);
    };

    // Within 60 px (scaled) of the left edge a free high-pass is switched on, and within 70 px of
    // the right edge a free low-pass. Otherwise the code falls through to the bell bands.
    if (rx < 60.0f * s && ! st.active[hpHandle].value)
    {
        switchOn (hpHandle);
        notify ([this] (Listener& l) { l.bandsChanged (this); });
        return;
    }

    if (rx > bw - 70.0f * s && ! st.active[lpHandle].value)
    {
        switchOn (lpHandle);
        notify ([this] (Listener& l) { l.bandsChanged (this); });
        return;
    }

    // The inactive band whose (hidden) handle lies nearest to the pointer.
    const auto down = e.getMouseDownPosition();
    int best = -1, bestDistance = 10000;

    for (int b = 0; b < 4; ++b)
    {
        if (st.active[(size_t) b].value)
            continue;

        const auto corner = handles[(size_t) b].getPosition();
        // Distance is measured from each hidden handle's top-left corner; the 10000 start means
        // any inactive band wins over none.
        const int distance = (int) std::sqrt ((double) juce::square (corner.x - down.x)
                                              + (double) juce::square (corner.y - down.y));

        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = b;
        }
    }

    if (best < 0)
        return;

    switchOn (best);
    // The click's height becomes the gain: the middle gives 0.5 (0 dB), and a quarter of the
    // height down from the top gives 0.5 + 0.25 × eqRange() / gainHalfSpan, clamped to 0..1.
    setValue (st.gain[(size_t) best],
              clamp01 (0.5f + (0.5f - (y - by) / bh) * (float) eqRange() / gainHalfSpan));
    notify ([this] (Listener& l) { l.bandsChanged (this); });
}

void VellDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const float d = wheel.deltaY;
    const auto pos = e.getPosition();
    // Wheel up widens a range with the normal direction of travel.
    const int dir = (d > 0.0f ? 1 : -1) * (wheel.isReversed ? 1 : -1);

    if (inLeftStrip (pos))
    {
        if (d == 0.0f)
            return;

        // Only the two lowest indices are reachable by the wheel. Widening goes from 0 to 1 only,
        // and narrowing from any index of at least 1 steps down by one.
        if (dir < 0 && eqRangeIndex <= 0)
        {
            const int index = ++eqRangeIndex;
            notify ([this, index] (Listener& l) { l.eqRangeChanged (this, index); });
        }
        else if (dir > 0 && eqRangeIndex >= 1)
        {
            // ±12 dB would cut off an active band beyond it.
            if (eqRangeIndex - 1 == 0 && maxActiveBandGainDb() > 12.0f)
                return;

            const int index = --eqRangeIndex;
            notify ([this, index] (Listener& l) { l.eqRangeChanged (this, index); });
        }

        return;
    }

    if (inRightStrip (pos))
    {
        if (d == 0.0f)
            return;

        if (dir < 0 && fftFloorIndex <= 0)
        {
            const int index = ++fftFloorIndex;
            notify ([this, index] (Listener& l) { l.fftRangeChanged (this, index); });
        }
        else if (dir > 0 && fftFloorIndex >= 1)
        {
            const int index = --fftFloorIndex;
            notify ([this, index] (Listener& l) { l.fftRangeChanged (this, index); });
        }

        return;
    }

    if (d == 0.0f)
        return;

    const int h = hitTestHandles (pos);

    if (h < 0 || h == wideHandle)
        return;

    auto& st = bandState;
    // The step's sign follows the wheel; shift without command makes it ten times finer, and a
    // reversed wheel flips it.
    float step = (d > 0.0f ? 1.0f : -1.0f) * wheelStep;

    if (e.mods.isShiftDown() && ! e.mods.isCommandDown())
        step *= 0.1f;

    if (wheel.isReversed)
        step = -step;

    // With a group selected that includes the handle under the pointer, only the selected bell
    // bands change their Q.
    if (countSelected (7) >= 2 && st.selected[(size_t) h].value)
    {
        bool anyBand = false;

        for (int b = 0; b < 4; ++b)
            if (st.selected[(size_t) b].value)
            {
                setValue (st.q[(size_t) b], clamp01 (st.q[(size_t) b].value + step));
                anyBand = true;
            }

        layoutDirty = true;

        if (anyBand)
            notify ([this] (Listener& l) { l.bandsChanged (this); });

        return;
    }

    if (h < 4)
    {
        setValue (st.q[(size_t) h], clamp01 (st.q[(size_t) h].value + step));
    }
    else
    {
        // For a filter handle the wheel changes the slope by one step against the wheel's sign,
        // kept within 0..3.
        const int slope = juce::jlimit (0, 3, st.type[(size_t) h].value + (step > 0.0f ? -1 : 1));
        setValue (st.type[(size_t) h], slope);
    }

    // A single-handle wheel edit also makes that handle the only selection.
    deselectAll();
    select (h);
    notify ([this] (Listener& l) { l.bandsChanged (this); });
}
