// Gestures on the display with synthetic mouse events: selection, drags,
// popup clicks, double clicks, the wheel, the axis strips and the rubber
// band, checked on the band state's values and flags and on the listener
// calls.
#include "DisplayTestSupport.h"

#include <cstring>

using namespace DisplayTest;

namespace
{
using Mods = juce::ModifierKeys;
const Mods left (Mods::leftButtonModifier);
const Mods shiftLeft (Mods::leftButtonModifier | Mods::shiftModifier);
const Mods commandLeft (Mods::leftButtonModifier | Mods::commandModifier);
const Mods shiftCommandLeft (Mods::leftButtonModifier | Mods::shiftModifier | Mods::commandModifier);
const Mods altLeft (Mods::leftButtonModifier | Mods::altModifier);
const Mods altShiftLeft (Mods::leftButtonModifier | Mods::altModifier | Mods::shiftModifier);
const Mods popup (Mods::popupMenuClickModifier);
const Mods altPopup (Mods::popupMenuClickModifier | Mods::altModifier);

float bitsToFloat (juce::uint32 bits)
{
    float f;
    std::memcpy (&f, &bits, sizeof f);
    return f;
}

class DisplayGestures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display = makeDisplay (scaleCases[0]);
        listener.calls.clear();
        display->addListener (&listener);
    }

    VellDisplay& d() { return *display; }
    const DisplayBandState& st() { return display->bandState; }

    juce::Point<float> centreOf (int handle)
    {
        display->updateBandHandles();
        return display->getHandle (handle).getBounds().getCentre().toFloat();
    }

    void down (juce::Point<float> p, Mods mods = left) { d().mouseDown (mouseEvent (d(), p, mods, p)); downAt = p; }
    void drag (juce::Point<float> p, Mods mods = left) { d().mouseDrag (mouseEvent (d(), p, mods, downAt, 1, true)); }
    void up (juce::Point<float> p, Mods mods = left) { d().mouseUp (mouseEvent (d(), p, mods, downAt)); }
    void click (juce::Point<float> p, Mods mods = left) { down (p, mods); up (p, mods); }
    void doubleClick (juce::Point<float> p, Mods mods = left) { d().mouseDoubleClick (mouseEvent (d(), p, mods, p, 2)); }

    void wheel (juce::Point<float> p, float deltaY, Mods mods = {})
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        d().mouseWheelMove (mouseEvent (d(), p, mods, p), details);
    }

    /** Three active bands with the first two selected. */
    void threeBands()
    {
        setBand (d(), 0, true, 200.0, 3.0, true);
        setBand (d(), 1, true, 1000.0, -2.0, true);
        setBand (d(), 2, true, 5000.0, 0.0, false);
        d().updateBandHandles();
        clearFlags (d());
    }

    std::unique_ptr<VellDisplay> display;
    RecordingListener listener;
    juce::Point<float> downAt;
};
} // namespace

TEST_F (DisplayGestures, DragMovesEverySelectedHandleFromItsOwnStart)
{
    threeBands();
    d().bandState.selected[2].value = true; // a three-band selection
    d().layoutDirty = true;
    const float f0[] = { st().frequency[0].value, st().frequency[1].value, st().frequency[2].value };
    const float g0[] = { st().gain[0].value, st().gain[1].value, st().gain[2].value };

    const auto start = centreOf (1);
    down (start);
    // A plain click on a member keeps the group.
    EXPECT_TRUE (st().selected[0].value && st().selected[1].value && st().selected[2].value);

    drag (start + juce::Point<float> (50.0f, -30.0f));
    const float df = 50.0f / d().bandArea.getWidth();
    const float dg = (30.0f / d().bandArea.getHeight()) * 12.0f / 18.0f;

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ (st().frequency[(size_t) i].value, f0[i] + df) << i;
        EXPECT_FLOAT_EQ (st().gain[(size_t) i].value, g0[i] + dg) << i;
        EXPECT_TRUE (st().frequency[(size_t) i].changed);
        EXPECT_TRUE (st().gain[(size_t) i].changed);
    }

    // Drags are computed from the start, not step by step.
    drag (start + juce::Point<float> (10.0f, 0.0f));
    EXPECT_FLOAT_EQ (st().frequency[0].value, f0[0] + 10.0f / d().bandArea.getWidth());
    EXPECT_FLOAT_EQ (st().gain[0].value, g0[0]);

    up (start + juce::Point<float> (10.0f, 0.0f));
    EXPECT_EQ (listener.calls.front(), "down");
    EXPECT_EQ (listener.calls.back(), "up");
    EXPECT_EQ (d().hitHandle, -1);
}

TEST_F (DisplayGestures, DragGainClampDependsOnTheRange)
{
    for (const int range : { 0, 1 })
    {
        SetUp();
        d().setRanges (range, 0);
        setBand (d(), 0, true, 1000.0, 0.0, true);
        const auto start = centreOf (0);
        down (start);
        drag (start + juce::Point<float> (0.0f, -1000.0f));
        EXPECT_EQ (st().gain[0].value, range == 0 ? bitsToFloat (0x3F555550) : 1.0f);
        drag (start + juce::Point<float> (0.0f, 1000.0f));
        EXPECT_EQ (st().gain[0].value, range == 0 ? bitsToFloat (0x3E2AAAC2) : 0.0f);
        up (start);
    }
}

TEST_F (DisplayGestures, PopupClickCyclesTypesAndSlopes)
{
    setBand (d(), 0, true, 1000.0, 0.0, false, 2);
    d().updateBandHandles();
    down (centreOf (0), popup);
    EXPECT_EQ (st().type[0].value, 0); // High S -> Low S
    EXPECT_TRUE (st().selected[0].value); // and selected like a plain click
    up (centreOf (0), popup);

    struct Case { int slope; bool alt; int expected; };
    const Case cases[] = { { 0, true, 0 }, { 1, true, 0 }, { 2, false, 3 }, { 3, false, 0 }, { 3, true, 2 } };

    for (const auto& c : cases)
    {
        SetUp();
        setBand (d(), VellDisplay::hpHandle, true, 100.0, 0.0, false, c.slope);
        const auto p = centreOf (VellDisplay::hpHandle);
        down (p, c.alt ? altPopup : popup);
        EXPECT_EQ (st().type[VellDisplay::hpHandle].value, c.expected) << c.slope << " alt " << c.alt;
        up (p, popup);
    }

    // On the wide handle and on empty plot: only the menu request.
    for (const auto p : { centreOf (VellDisplay::wideHandle), juce::Point<float> (400.0f, 60.0f) })
    {
        SetUp();
        down (p, popup);
        EXPECT_EQ (listener.calls, std::vector<std::string> { "popup" });
    }
}

TEST_F (DisplayGestures, ShiftAndCommandClicks)
{
    threeBands();

    // Shift alone toggles at mouse-down.
    click (centreOf (2), shiftLeft);
    EXPECT_TRUE (st().selected[2].value);
    click (centreOf (0), shiftLeft);
    EXPECT_FALSE (st().selected[0].value);
    EXPECT_TRUE (st().selected[1].value);

    // Command on a member of a multi-selection: settled at mouse-up, where
    // it leaves that handle alone selected.
    down (centreOf (1), commandLeft);
    EXPECT_TRUE (st().selected[1].value && st().selected[2].value);
    up (centreOf (1), commandLeft);
    EXPECT_TRUE (st().selected[1].value);
    EXPECT_FALSE (st().selected[2].value);

    // Shift+command with at least two selected toggles at mouse-up.
    click (centreOf (2), shiftLeft);
    ASSERT_TRUE (st().selected[1].value && st().selected[2].value);
    click (centreOf (2), shiftCommandLeft);
    EXPECT_FALSE (st().selected[2].value);
    EXPECT_TRUE (st().selected[1].value);

    // A plain click on empty plot ends with nothing selected, and the wide
    // handle stands for the empty selection.
    click ({ 600.0f, 40.0f });
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE (st().selected[(size_t) i].value);
    EXPECT_TRUE (st().selected[VellDisplay::wideHandle].value);
}

TEST_F (DisplayGestures, CommandDragOnAMemberMovesTheGroup)
{
    threeBands();
    const float f0 = st().frequency[0].value, f1 = st().frequency[1].value;
    const auto start = centreOf (1);

    down (start, commandLeft);
    drag (start + juce::Point<float> (-40.0f, 0.0f), commandLeft);
    up (start + juce::Point<float> (-40.0f, 0.0f), commandLeft);

    const float df = -40.0f / d().bandArea.getWidth();
    EXPECT_FLOAT_EQ (st().frequency[0].value, f0 + df);
    EXPECT_FLOAT_EQ (st().frequency[1].value, f1 + df);
    // A drag settles nothing at mouse-up: the group stays selected.
    EXPECT_TRUE (st().selected[0].value && st().selected[1].value);
    EXPECT_FALSE (st().selected[2].value);

    // Shift-drag on an unselected band adds it and moves all three.
    const float f2 = st().frequency[2].value;
    const auto third = centreOf (2);
    down (third, shiftLeft);
    drag (third + juce::Point<float> (0.0f, 12.0f), shiftLeft);
    up (third + juce::Point<float> (0.0f, 12.0f), shiftLeft);
    EXPECT_TRUE (st().selected[0].value && st().selected[1].value && st().selected[2].value);
    EXPECT_FLOAT_EQ (st().frequency[2].value, f2);
    const float dg = -(12.0f / d().bandArea.getHeight()) * 12.0f / 18.0f;
    EXPECT_FLOAT_EQ (st().gain[2].value, normalisedGain (0.0) + dg);
    EXPECT_FLOAT_EQ (st().gain[0].value, normalisedGain (3.0) + dg);
}

TEST_F (DisplayGestures, AltClicksResetGainOrAskForTheUndoPoint)
{
    threeBands();
    down (centreOf (0), altLeft);
    // A plain click on a member keeps the group, and alt resets the gain
    // of every selected band.
    EXPECT_EQ (st().gain[0].value, 0.5f);
    EXPECT_EQ (st().gain[1].value, 0.5f);
    EXPECT_EQ (st().gain[2].value, normalisedGain (0.0));
    up (centreOf (0), altLeft);

    listener.calls.clear();
    down (centreOf (1), altShiftLeft);
    EXPECT_EQ (listener.calls, std::vector<std::string> { "undo 1" });
    EXPECT_TRUE (st().selected[1].value);
    EXPECT_FALSE (st().selected[0].value);
}

TEST_F (DisplayGestures, AxisStripsSwitchTheRanges)
{
    click ({ 10.0f, 150.0f });
    EXPECT_EQ (d().eqRangeIndex, 1);
    EXPECT_EQ (listener.count ("eqRange 1"), 1);
    click ({ 10.0f, 150.0f });
    EXPECT_EQ (d().eqRangeIndex, 0);

    click ({ 790.0f, 150.0f });
    EXPECT_EQ (d().fftFloorIndex, 1);
    EXPECT_EQ (listener.count ("fftRange 1"), 1);
    // Above the right strip nothing switches.
    click ({ 790.0f, 60.0f });
    EXPECT_EQ (d().fftFloorIndex, 1);

    // Wheel: up widens, down narrows, but not while a band needs ±24 dB.
    wheel ({ 10.0f, 150.0f }, 50.0f / 256.0f);
    EXPECT_EQ (d().eqRangeIndex, 1);
    setBand (d(), 0, true, 1000.0, 15.0);
    listener.calls.clear();
    wheel ({ 10.0f, 150.0f }, -50.0f / 256.0f);
    EXPECT_EQ (d().eqRangeIndex, 1);
    EXPECT_TRUE (listener.calls.empty());
    setBand (d(), 0, true, 1000.0, 12.0);
    wheel ({ 10.0f, 150.0f }, -50.0f / 256.0f);
    EXPECT_EQ (d().eqRangeIndex, 0);

    wheel ({ 790.0f, 150.0f }, -50.0f / 256.0f);
    EXPECT_EQ (d().fftFloorIndex, 0);

    // A purely horizontal movement changes nothing.
    listener.calls.clear();
    wheel ({ 10.0f, 150.0f }, 0.0f);
    EXPECT_TRUE (listener.calls.empty());
}

TEST_F (DisplayGestures, DoubleClicksAddAndRemove)
{
    const auto band = d().bandArea; // a copy: SetUp below builds new displays
    const float bw = band.getWidth(), bh = band.getHeight();
    const float centreY = band.getY() + 0.5f * bh, quarterY = band.getY() + 0.25f * bh;

    struct Case { int range; float y; double db; };
    const Case cases[] = { { 0, centreY, 0.0 }, { 1, centreY, 0.0 }, { 0, quarterY, 6.0 }, { 1, quarterY, 12.0 } };

    for (const auto& c : cases)
    {
        SetUp();
        d().setRanges (c.range, 0);
        const float x = band.getX() + 0.5f * bw;
        doubleClick ({ x, c.y });
        int added = -1;
        for (int b = 0; b < 4; ++b)
            if (st().active[(size_t) b].value)
                added = b;
        ASSERT_GE (added, 0);
        EXPECT_NEAR ((st().gain[(size_t) added].value - 0.5f) * 36.0f, c.db, 1e-4);
        EXPECT_FLOAT_EQ (st().frequency[(size_t) added].value, (float) (0.5f * bw / (bw * 0.9886391681021591)));
        EXPECT_TRUE (st().selected[(size_t) added].value);
        EXPECT_EQ (listener.count ("bands"), 1);
    }

    // Near the left edge: the high-pass; with it on, the nearest band instead.
    SetUp();
    const float rx = 59.0f;
    doubleClick ({ band.getX() + rx, centreY });
    EXPECT_TRUE (st().active[VellDisplay::hpHandle].value);
    EXPECT_FLOAT_EQ (st().frequency[VellDisplay::hpHandle].value, (float) (rx / (bw * 0.9886391681021591)));
    d().updateBandHandles();
    doubleClick ({ band.getX() + rx, band.getY() + 10.0f });
    EXPECT_EQ (st().active[0].value + st().active[1].value + st().active[2].value + st().active[3].value, 1);

    // On a handle: switched off; on the wide handle: gain back to 0 dB.
    SetUp();
    setBand (d(), 3, true, 3000.0, 4.0);
    doubleClick (centreOf (3));
    EXPECT_FALSE (st().active[3].value);
    d().bandState.gain[VellDisplay::wideHandle].value = 0.7f;
    d().layoutDirty = true;
    doubleClick (centreOf (VellDisplay::wideHandle));
    EXPECT_EQ (st().gain[VellDisplay::wideHandle].value, 0.5f);

    // Everything on: nothing to add.
    SetUp();
    for (int i = 0; i < 6; ++i)
        setBand (d(), i, true, 30.0 * std::pow (4.0, i), 0.0);
    d().updateBandHandles();
    clearFlags (d());
    listener.calls.clear();
    doubleClick ({ band.getX() + 300.0f, band.getY() + 20.0f });
    EXPECT_TRUE (listener.calls.empty());
}

TEST_F (DisplayGestures, WheelStepsQOrSlope)
{
    threeBands();
    const float q0 = 0.4f;
    for (int b = 0; b < 3; ++b)
        d().bandState.q[(size_t) b].value = q0;

    // Over a selected member of a group: every selected band, group kept.
    wheel (centreOf (0), 50.0f / 256.0f);
    EXPECT_FLOAT_EQ (st().q[0].value, q0 + bellWheelStep);
    EXPECT_FLOAT_EQ (st().q[1].value, q0 + bellWheelStep);
    EXPECT_FLOAT_EQ (st().q[2].value, q0);
    EXPECT_TRUE (st().selected[0].value && st().selected[1].value);

    // Over an unselected band: its Q alone (a tenth with shift), and it
    // becomes the selection.
    wheel (centreOf (2), -50.0f / 256.0f, Mods (Mods::shiftModifier));
    EXPECT_FLOAT_EQ (st().q[2].value, q0 - 0.1f * bellWheelStep);
    EXPECT_TRUE (st().selected[2].value);
    EXPECT_FALSE (st().selected[0].value || st().selected[1].value);

    // Over a filter: wheel up makes it shallower.
    setBand (d(), VellDisplay::lpHandle, true, 8000.0, 0.0, false, 2);
    wheel (centreOf (VellDisplay::lpHandle), 50.0f / 256.0f);
    EXPECT_EQ (st().type[VellDisplay::lpHandle].value, 1);
    EXPECT_TRUE (st().selected[VellDisplay::lpHandle].value);
}

TEST_F (DisplayGestures, RubberBandSelects)
{
    threeBands();
    const auto b1 = d().getHandle (1).getBounds();
    const auto b2 = d().getHandle (2).getBounds();
    // From empty plot above both handles to below them.
    const juce::Point<float> from ((float) b1.getX() - 5.0f, 20.0f), to ((float) b2.getRight() + 5.0f, 280.0f);
    ASSERT_LT (d().hitHandle, 0);

    down (from);
    EXPECT_FALSE (st().selected[0].value || st().selected[1].value); // deselected at once
    drag (to);
    EXPECT_TRUE (d().rubberBandActive);
    EXPECT_EQ (d().getSelectionRect().getBounds(),
               juce::Rectangle<int> ((int) from.x, (int) from.y, (int) (to.x - from.x), (int) (to.y - from.y)));
    up (to);
    EXPECT_FALSE (st().selected[0].value);
    EXPECT_TRUE (st().selected[1].value && st().selected[2].value);
    EXPECT_TRUE (d().getSelectionRect().getBounds().isEmpty());

    // With shift the earlier selection stays and covered handles flip.
    d().bandState.selected[0].value = true;
    down (from, shiftLeft);
    drag (to, shiftLeft);
    up (to, shiftLeft);
    EXPECT_TRUE (st().selected[0].value);
    EXPECT_FALSE (st().selected[1].value || st().selected[2].value);

    // A drag released over an axis strip changes no selection at mouse-up.
    down (from);
    drag ({ 800.0f, 200.0f });
    up ({ 800.0f, 200.0f });
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE (st().selected[(size_t) i].value);
}

TEST_F (DisplayGestures, PlotWithoutHeightIgnoresDragsAndDoubleClicks)
{
    d().setBounds (0, 0, 809, 46); // the plot is 0 pixels high
    setBand (d(), 0, true, 1000.0, 3.0, true);
    d().updateBandHandles();
    clearFlags (d());
    const float g0 = st().gain[0].value, f0 = st().frequency[0].value;
    const auto p = d().getHandle (0).getBounds().getCentre().toFloat();

    down (p);
    listener.calls.clear();
    drag (p + juce::Point<float> (20.0f, -20.0f));
    EXPECT_EQ (st().gain[0].value, g0);
    EXPECT_EQ (st().frequency[0].value, f0);
    EXPECT_TRUE (listener.calls.empty());
    up (p);

    listener.calls.clear();
    doubleClick ({ 300.0f, 14.0f });
    EXPECT_TRUE (listener.calls.empty());
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_FALSE (std::isnan (st().gain[(size_t) i].value));
        EXPECT_FALSE (std::isnan (st().frequency[(size_t) i].value));
    }
}

TEST_F (DisplayGestures, ListenerThatDeletesTheDisplayEndsTheHandler)
{
    struct Deleter : VellDisplay::Listener
    {
        std::unique_ptr<VellDisplay>* owner = nullptr;
        int calls = 0;
        void bandsChanged (VellDisplay*) override { ++calls; }
        void displayMouseDown (VellDisplay*) override { ++calls; owner->reset(); }
        void displayMouseUp (VellDisplay*) override { ++calls; }
        void bandUndoPointRequested (int) override { ++calls; }
        void displayPopupMenuRequested (VellDisplay*, const juce::MouseEvent&) override { ++calls; }
        void eqRangeChanged (VellDisplay*, int) override { ++calls; }
        void fftRangeChanged (VellDisplay*, int) override { ++calls; }
    } deleter;

    deleter.owner = &display;
    display->removeListener (&listener);
    display->addListener (&listener);
    display->addListener (&deleter); // called first
    const juce::Point<float> p (400.0f, 100.0f);
    display->mouseDown (mouseEvent (*display, p, left, p));
    EXPECT_EQ (display, nullptr);
    EXPECT_EQ (deleter.calls, 1);
    EXPECT_TRUE (listener.calls.empty());
}
