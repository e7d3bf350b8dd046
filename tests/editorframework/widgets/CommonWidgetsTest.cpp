/*
 * Checks the editor's slider widgets against a bound Parameter: range, step, default and text
 * conversion, the snap and stepped-wheel arithmetic in WidgetMath, and the wheel step for each
 * modifier. It also checks that wheel, drag and typed text each give exactly one value change
 * inside a gesture. WriteCounter stands in for the editor's listener: it writes each change to the
 * parameter and counts writes and open gestures. mouseEvent and wheel build synthetic input that
 * is passed straight to the widgets' handlers. Further cases paint a RotaryVUSlider ring and count
 * its red pixels, and drive ComboSlider by drag, wheel, alt-click and plain click.
 */
#include "framework/editor/widgets/BetterSlider.h"
#include "framework/editor/widgets/ComboSlider.h"

#include "framework/processor/parameters/ParameterTypes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** Writes every value change of a slider to its parameter, as the editor
    does, and counts the writes and the gestures around them. */
struct WriteCounter : juce::Slider::Listener
{
    explicit WriteCounter (Parameter& p) : param (p) {}

    // Each change counts one write and passes the slider's current value to the parameter.
    // insideGesture turns false for good once a change arrives while no drag is open, so a single
    // ungrouped write fails the later check.
    void sliderValueChanged (juce::Slider* s) override
    {
        ++writes;
        param.setValue (false, (float) s->getValue());
        insideGesture = insideGesture && open > 0;
    }
    // open rises on each start and falls on each end, so it must be back at 0 after a balanced
    // gesture; gestures counts only starts.
    void sliderDragStarted (juce::Slider*) override { ++open; ++gestures; }
    void sliderDragEnded (juce::Slider*) override { --open; }

    Parameter& param;
    int writes = 0, gestures = 0, open = 0;
    bool insideGesture = true;
};

// Uses pos and the current time for both the event and its mouse-down, with no drag flag, so
// handlers see no movement since the press; pressure, orientation, rotation and tilts are all 0.
juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), pos, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, now, pos, now, clicks, false };
}

// A single non-smooth, non-inertial vertical wheel event: positive dy turns up, and reversed makes
// the widget read it the other way.
juce::MouseWheelDetails wheel (float dy, bool reversed = false)
{
    juce::MouseWheelDetails w {};
    w.deltaX = 0.0f;
    w.deltaY = dy;
    w.isReversed = reversed;
    w.isSmooth = false;
    w.isInertial = false;
    return w;
}
} // namespace

TEST (CommonWidgets, BindingTakesRangeStepAndDefaultFromTheParameter)
{
    DecibelParameter gain ("gain", "Gain", "dB", 1, nullptr, 0, -18.0, 18.0, 0.0);
    DiscreteParameter onOff ("sw", "Switch", nullptr, 0, 1, 0, "Off|On", 0);
    DiscreteParameter three ("type", "Type", nullptr, 0, 2, 1, "Low|Bell|High", 0);
    Parameter inverted ("inv", "Inverted", nullptr, 2, nullptr, ParameterFlags::inverted, 0.1, 10.0, 1.0);

    struct Case { Parameter* p; double interval; bool editable; };
    // Intervals are normalised: 0 for continuous ranges, 1 for a two-choice switch (0, 1) and 0.5
    // for three choices (0, 0.5, 1). Only the continuous parameters get an editable box.
    const Case cases[] = { { &gain, 0.0, true }, { &onOff, 1.0, false }, { &three, 0.5, false }, { &inverted, 0.0, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.p->getId().toStdString());
        BetterSlider s;
        // The box is asked for read-only here, so the editable expectations show setParameter
        // deciding editability from the parameter.
        s.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 60, 18);
        s.setParameter (c.p, 7);
        EXPECT_EQ (s.getParameterIndex(), 7);
        EXPECT_DOUBLE_EQ (s.getInterval(), c.interval);
        EXPECT_EQ (s.isTextBoxEditable(), c.editable);
        EXPECT_DOUBLE_EQ (s.getDoubleClickReturnValue(), (double) c.p->toNormalised (c.p->getDefault()));
        EXPECT_DOUBLE_EQ (s.wheelStep, (double) c.p->niceStep (true));
        EXPECT_LT (s.getMinimum(), s.getMaximum());
        EXPECT_EQ (s.getTextFromValue (0.5), c.p->normalisedToTextWithUnit (0.5f));
    }

    // Inverted: the range runs from the normalised upper bound to the lower.
    BetterSlider s;
    s.setParameter (&inverted, 0);
    // Both bounds hold because the inverted parameter normalises 10 below 0.1, which also keeps
    // getMinimum below getMaximum in the loop above.
    EXPECT_DOUBLE_EQ (s.getMinimum(), (double) inverted.toNormalised (10.0));
    EXPECT_DOUBLE_EQ (s.getMaximum(), (double) inverted.toNormalised (0.1));

    // Typed text goes through the parameter; nonsense leaves the value.
    BetterSlider g;
    g.setParameter (&gain, 0);
    // A known value first, so the nonsense case can show that the fallback returns it unchanged.
    g.setValue (0.25, juce::dontSendNotification);
    EXPECT_NEAR (g.getValueFromText ("9 dB"), gain.toNormalised (9.0), 1e-6);
    EXPECT_DOUBLE_EQ (g.getValueFromText ("loud"), 0.25);

    // Unbound: two decimals, typed text ignored.
    BetterSlider u;
    u.setValue (0.123);
    EXPECT_EQ (u.getTextFromValue (0.123), "0.12");
    EXPECT_DOUBLE_EQ (u.getValueFromText ("0.9"), 0.123);
}

TEST (CommonWidgets, SnappingAndSteppedWheelFollowTheSnapList)
{
    const std::vector<double> two { 0.2, 0.6 };
    // Besides the list, 0 and 1 count as snap points, so 0.05 goes to 0 and 0.9 to 1. 0.45 is 0.15
    // from 0.6 and 0.25 from 0.2.
    const std::pair<double, double> snaps[] = { { 0.45, 0.6 }, { 0.3, 0.2 }, { 0.05, 0.0 }, { 0.9, 1.0 } };
    for (const auto& [v, expected] : snaps)
        EXPECT_DOUBLE_EQ (WidgetMath::nearestSnap (v, two), expected) << v;

    // Exact ties (binary fractions): 0 first, then list order; 1 only when
    // strictly nearer.
    const std::vector<double> quarters { 0.25, 0.75, 0.5 };
    // 0.125 ties 0 and 0.25, and 0 wins. 0.625 ties 0.75 and 0.5, and 0.75 wins by list order.
    // 0.875 ties 0.75 and 1, and 1 loses.
    EXPECT_DOUBLE_EQ (WidgetMath::nearestSnap (0.125, quarters), 0.0);
    EXPECT_DOUBLE_EQ (WidgetMath::nearestSnap (0.625, quarters), 0.75);
    EXPECT_DOUBLE_EQ (WidgetMath::nearestSnap (0.875, quarters), 0.75);

    // The NaN entry is never picked: 0.5 goes to 0.55.
    EXPECT_DOUBLE_EQ (WidgetMath::nearestSnap (0.5, { std::nan (""), 0.55 }), 0.55);

    const std::vector<double> list { 0.2, 0.6, 0.9 };
    struct Step { double from; int dir; double to; };
    // Steps land only on list entries. From 0.6 down the target is 0.2, while 0.9 up and 0.2 down
    // stay put. From outside the list (0.05 or 0.99), both directions go to the nearest end entry.
    const Step steps[] = { { 0.3, +1, 0.6 }, { 0.3, -1, 0.2 }, { 0.5, +1, 0.6 }, { 0.5, -1, 0.2 },
                           { 0.6, +1, 0.9 }, { 0.6, -1, 0.2 }, { 0.9, +1, 0.9 }, { 0.2, -1, 0.2 },
                           { 0.05, +1, 0.2 }, { 0.05, -1, 0.2 }, { 0.99, +1, 0.9 }, { 0.99, -1, 0.9 } };
    for (const auto& s : steps)
        EXPECT_DOUBLE_EQ (WidgetMath::steppedWheelTarget (s.from, s.dir, list), s.to) << s.from << " " << s.dir;
}

TEST (CommonWidgets, WheelStepsByNiceStepIntervalOrTenth)
{
    DecibelParameter gain ("gain", "Gain", "dB", 1, nullptr, 0, -18.0, 18.0, 0.0);
    DiscreteParameter three ("type", "Type", nullptr, 0, 2, 1, "Low|Bell|High", 0);
    const juce::ModifierKeys none, shift (juce::ModifierKeys::shiftModifier),
        shiftCtrl (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier);

    BetterSlider unbound;
    unbound.setRange (0.0, 1.0);
    unbound.setValue (0.5);
    // Unbound, each event moves by 0.05 whatever its size: 1.0 and -0.1 give 0.55 and 0.45, and a
    // reversed 1.0 moves down.
    EXPECT_NEAR (unbound.wheelTarget (1.0f, false, none), 0.55, 1e-9);
    EXPECT_NEAR (unbound.wheelTarget (-0.1f, false, none), 0.45, 1e-9);
    EXPECT_NEAR (unbound.wheelTarget (1.0f, true, none), 0.45, 1e-9);

    BetterSlider g;
    g.setParameter (&gain, 0);
    g.setValue (0.5);
    // Bound, the step is niceStep. Shift alone takes a tenth of it, and shift with ctrl gives the
    // full step again.
    EXPECT_NEAR (g.wheelTarget (1.0f, false, none), 0.5 + gain.niceStep (true), 1e-6);
    EXPECT_NEAR (g.wheelTarget (1.0f, false, shift), 0.5 + 0.1 * gain.niceStep (true), 1e-6);
    EXPECT_NEAR (g.wheelTarget (1.0f, false, shiftCtrl), 0.5 + gain.niceStep (true), 1e-6);

    BetterSlider t;
    t.setParameter (&three, 0);
    t.setValue (0.5);
    // A three-choice parameter still moves a whole choice under shift: 0.5 goes to 1.0.
    EXPECT_DOUBLE_EQ (t.wheelTarget (1.0f, false, shift), 1.0);
}

TEST (CommonWidgets, WheelDragAndTextEntryWriteTheParameterOnceEach)
{
    DecibelParameter gain ("gain", "Gain", "dB", 1, nullptr, 0, -18.0, 18.0, 0.0);

    // A value box: the bar style with an editable text box (read-only
    // boxes behave the same for the wheel), in linear drag mode, where a
    // synthetic mouse-down would first move the value to the pointer.
    BetterSlider box;
    box.setSliderStyle (juce::Slider::LinearBarVertical);
    box.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 60, 18);
    box.setParameter (&gain, 0);
    box.setBounds (0, 0, 60, 18);
    box.setValue (0.5, juce::dontSendNotification);

    WriteCounter counter (gain);
    box.addListener (&counter);

    // The wheel on the value box: the event arrives from the box's label.
    auto* label = box.getChildComponent (0);
    ASSERT_NE (label, nullptr);
    const auto onLabel = mouseEvent (*label, { 5.0f, 17.0f }, {});
    box.mouseWheelMove (onLabel.getEventRelativeTo (&box), wheel (1.0f));
    // One wheel event gives one write wrapped in one start and end, and the value rises by one
    // niceStep.
    EXPECT_EQ (counter.writes, 1);
    EXPECT_EQ (counter.gestures, 1);
    EXPECT_EQ (counter.open, 0);
    EXPECT_TRUE (counter.insideGesture);
    EXPECT_NEAR (box.getValue(), 0.5 + gain.niceStep (true), 1e-6);

    // Its copy through the slider's own listener route is not counted twice.
    box.mouseWheelMove (mouseEvent (box, { 5.0f, 17.0f }, {}), wheel (1.0f));
    EXPECT_EQ (counter.writes, 1);

    // A disabled slider ignores the wheel.
    box.setEnabled (false);
    box.mouseWheelMove (onLabel.getEventRelativeTo (&box), wheel (1.0f));
    EXPECT_EQ (counter.writes, 1);
    box.setEnabled (true);

    // Text entry: one write at the typed value.
    if (auto* l = dynamic_cast<juce::Label*> (label))
        l->setText ("-6 dB", juce::sendNotificationSync);
    EXPECT_EQ (counter.writes, 2);
    EXPECT_NEAR (gain.getPlainValue(), -6.0, 1e-6);
    box.removeListener (&counter);

    // A knob dragged in one move: one write, inside one gesture.
    BetterSlider knob;
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    knob.setParameter (&gain, 0);
    knob.setBounds (0, 0, 54, 54);
    knob.setValue (0.5, juce::dontSendNotification);
    WriteCounter knobCounter (gain);
    knob.addListener (&knobCounter);

    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    // Pressing a rotary knob at its centre writes nothing. The value changes only on the 20-pixel
    // upward drag, and release closes the gesture with that single write.
    knob.mouseDown (mouseEvent (knob, { 27.0f, 27.0f }, left));
    EXPECT_EQ (knobCounter.writes, 0);
    knob.mouseDrag (mouseEvent (knob, { 27.0f, 7.0f }, left));
    knob.mouseUp (mouseEvent (knob, { 27.0f, 7.0f }, {}));
    EXPECT_EQ (knobCounter.writes, 1);
    EXPECT_EQ (knobCounter.gestures, 1);
    EXPECT_EQ (knobCounter.open, 0);
    EXPECT_GT (knob.getValue(), 0.5);
    knob.removeListener (&knobCounter);
}

TEST (CommonWidgets, RingOfAMeterKnob)
{
    // 54 gives a 50 by 50 area, 76 gives 75 wide by 76 high, and 60 keeps 60 by 60.
    EXPECT_EQ (WidgetMath::automaticMarkerArea (54), juce::Rectangle<float> (0, 0, 50, 50));
    EXPECT_EQ (WidgetMath::automaticMarkerArea (76), juce::Rectangle<float> (0, 0, 75, 76));
    EXPECT_EQ (WidgetMath::automaticMarkerArea (60), juce::Rectangle<float> (0, 0, 60, 60));
    const auto dot = WidgetMath::dotArea ({ 0, 0, 50, 50 });
    EXPECT_NEAR (dot.getX(), 15.785714, 1e-5);
    EXPECT_NEAR (dot.getY(), 14.285714, 1e-5);
    EXPECT_NEAR (dot.getWidth(), 21.428572, 1e-5);
    EXPECT_NEAR (WidgetMath::arcAngle (0.5f), 0.0f, 1e-6);
    EXPECT_NEAR (WidgetMath::arcAngle (1.0f), 134.0f * juce::MathConstants<float>::pi / 180.0f, 1e-6);

    RotaryVUSlider knob;
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    knob.setBounds (0, 0, 54, 54);
    knob.setRingColour (juce::Colours::red);

    // Renders the whole knob into a cleared 54 by 54 image and counts strongly red, low-green
    // pixels, which measures how much red ring was drawn.
    auto redPixels = [&knob]
    {
        juce::Image img (juce::Image::ARGB, 54, 54, true);
        juce::Graphics g (img);
        knob.paintEntireComponent (g, true);
        int n = 0;
        for (int y = 0; y < 54; ++y)
            for (int x = 0; x < 54; ++x)
                n += img.getPixelAt (x, y).getRed() > 200 && img.getPixelAt (x, y).getGreen() < 50 ? 1 : 0;
        return n;
    };

    knob.ringStart = 0.0f;
    knob.ringEnd = 0.5f;
    // Each change of the ring ends is followed by updateMeter before painting; the ring from 0 to
    // 0.5 must cover more than 50 such pixels.
    knob.updateMeter();
    const int half = redPixels();
    EXPECT_GT (half, 50);

    // Equal ends draw nothing; values that are not numbers draw nothing.
    knob.ringStart = knob.ringEnd = 0.3f;
    knob.updateMeter();
    EXPECT_EQ (redPixels(), 0);
    knob.ringStart = std::nanf ("");
    knob.ringEnd = std::numeric_limits<float>::infinity();
    knob.updateMeter();
    EXPECT_EQ (redPixels(), 0);

    // Out of range ends are limited to the arc.
    knob.ringStart = -3.0f;
    knob.ringEnd = 0.5f;
    knob.updateMeter();
    EXPECT_EQ (redPixels(), half);
}

TEST (CommonWidgets, ComboSliderStepsOneItemPerFiftyOnePixels)
{
    ComboSlider combo;
    for (int i = 1; i <= 4; ++i)
        combo.addItem ("Item " + juce::String (i), i);
    combo.setBounds (0, 0, 100, 20);
    combo.setSelectedItemIndex (0, juce::dontSendNotification);

    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    combo.mouseDown (mouseEvent (combo, { 10.0f, 10.0f }, left));
    // A 120-pixel downward drag at 51 pixels per item makes two whole steps (102 pixels), so index
    // 0 becomes 2.
    for (float y = 10.0f; y <= 130.0f; y += 10.0f)
        combo.mouseDrag (mouseEvent (combo, { 10.0f, y }, left));
    combo.mouseUp (mouseEvent (combo, { 10.0f, 130.0f }, {}));
    EXPECT_EQ (combo.getSelectedItemIndex(), 2);
    EXPECT_FALSE (combo.isPopupActive()); // released right at its last step: still a drag

    // Further down than the last item stays on the last.
    combo.mouseDown (mouseEvent (combo, { 10.0f, 10.0f }, left));
    // 390 pixels would be seven steps from index 2, but the index stops at the last item, 3.
    for (float y = 10.0f; y <= 400.0f; y += 10.0f)
        combo.mouseDrag (mouseEvent (combo, { 10.0f, y }, left));
    combo.mouseUp (mouseEvent (combo, { 10.0f, 400.0f }, {}));
    EXPECT_EQ (combo.getSelectedItemIndex(), 3);

    // The wheel turned up moves to the previous item (events from the label).
    auto* label = combo.getChildComponent (0);
    ASSERT_NE (label, nullptr);
    // The wheel from the label moves 3 to 2. The same wheel sent as the combo's own event changes
    // nothing, so one turn is handled once.
    combo.mouseWheelMove (mouseEvent (*label, { 5.0f, 5.0f }, {}).getEventRelativeTo (&combo), wheel (1.0f));
    EXPECT_EQ (combo.getSelectedItemIndex(), 2);
    combo.mouseWheelMove (mouseEvent (combo, { 5.0f, 5.0f }, {}), wheel (1.0f));
    EXPECT_EQ (combo.getSelectedItemIndex(), 2);

    // An alt-click selects the reset item and does not open the list.
    combo.mouseDown (mouseEvent (combo, { 10.0f, 10.0f }, juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier)));
    combo.mouseUp (mouseEvent (combo, { 10.0f, 10.0f }, juce::ModifierKeys (juce::ModifierKeys::altModifier)));
    EXPECT_EQ (combo.getSelectedItemIndex(), 0);
    EXPECT_FALSE (combo.isPopupActive());

    // A click without movement opens the list on release.
    combo.mouseDown (mouseEvent (combo, { 10.0f, 10.0f }, left));
    combo.mouseDrag (mouseEvent (combo, { 11.0f, 12.0f }, left));
    combo.mouseUp (mouseEvent (combo, { 11.0f, 12.0f }, {}));
    EXPECT_TRUE (combo.isPopupActive());
}
