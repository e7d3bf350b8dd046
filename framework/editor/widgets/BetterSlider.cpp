/*
 * Sliders bound to a Parameter, and the geometry and snapping math they share. WidgetMath maps
 * positions 0..1 onto a 268° arc and picks among normalised snap positions taken from the
 * parameter. BetterSlider takes its range, step, default and text from setParameter, snaps drags
 * by modifiers and its stepped flag, turns each wheel notch into one gesture, and draws a marker
 * tick and a centre dot over the base painting. RotaryVUSlider adds a meter ring: paint draws only
 * the path that updateMeter last built, and updateMeter repaints just the arc that moved.
 */
#include "framework/editor/widgets/BetterSlider.h"

#include "framework/processor/parameters/Parameter.h"

#include <cmath>

namespace
{
    // The ring and the tick cover the outer 12 % of the marker square.
    constexpr float innerCircle = 1.0f - 0.12f;
    // Half the tick's width in radians: its own half-width and a margin.
    constexpr float tickHalfWidth = 0.035f + 0.01f;

    float limitRingEnd (float v) { return juce::jlimit (0.0f, 1.0f, v); }
}

//==============================================================================
float WidgetMath::arcAngle (float position)
{
    // 0 gives −134°, 0.5 gives 0° (straight up in the pie-segment convention) and 1 gives +134°,
    // converted to radians.
    return (position * 268.0f - 134.0f) * (juce::MathConstants<float>::pi / 180.0f);
}

juce::Rectangle<float> WidgetMath::automaticMarkerArea (int w)
{
    // Four widths get fixed rectangles; any other width gives a w × w square at the origin.
    switch (w)
    {
        case 50: return { 0.0f, 0.0f, 49.0f, 50.0f };
        case 54: return { 0.0f, 0.0f, 50.0f, 50.0f };
        case 70: return { 0.0f, 0.0f, 69.0f, 70.0f };
        case 76: return { 0.0f, 0.0f, 75.0f, 76.0f };
        default: return { 0.0f, 0.0f, (float) w, (float) w };
    }
}

juce::Rectangle<float> WidgetMath::dotArea (juce::Rectangle<float> area)
{
    // A 50-pixel square gives the knob images' centre cap: 15.79, 14.29, 21.43.
    const float a = area.getWidth() / 3.5f;
    // jmax keeps the size at 0 for a negative width; on a square area the dot is centred, apart
    // from the 1.5-pixel shift to the right.
    const float size = juce::jmax (0.0f, area.getWidth() - 2.0f * a);
    return { area.getX() + a + 1.5f, area.getY() + a, size, size };
}

double WidgetMath::nearestSnap (double v, const std::vector<double>& positions)
{
    // 0 is an implicit candidate, since best starts as the distance to 0; 1 is tested last.
    double candidate = 0.0;
    double best = std::abs (v);

    for (const auto c : positions)
    {
        if (! std::isfinite (c))
            continue;

        const double d = std::abs (c - v);
        if (d < best)
        {
            candidate = c;
            best = d;
        }
    }

    // Ties keep the earlier candidate, and 1 wins only when strictly closer. Example with
    // positions {0.25, 0.5, 0.75} and v = 0.46: the distances are 0.46 (to 0), then 0.21, 0.04 and
    // 0.29, then 0.54 to 1, so the result is 0.5.
    return std::abs (1.0 - v) < best ? 1.0 : candidate;
}

double WidgetMath::steppedWheelTarget (double v, int direction, const std::vector<double>& positions)
{
    const int count = (int) positions.size();
    if (count == 0)
        return v;

    const double n = nearestSnap (v, positions);
    int i = -1;
    for (int k = 0; k < count; ++k)
        if (positions[(size_t) k] == n)
        {
            i = k;
            break;
        }

    // The nearest point can be the implicit 0 or 1, which may be missing from the list; the first
    // or last position then stands in, chosen by which half v lies in.
    if (i < 0)
        i = v < 0.5 ? 0 : count - 1;

    const double c = positions[(size_t) i];
    // A value below the nearest point moves up onto it rather than past it. With positions {0,
    // 0.5, 1}: v = 0.5 upward gives 1, v = 0.4 upward gives 0.5, and v = 0.4 downward gives 0.
    if (direction > 0 && v >= c)
        ++i;
    else if (direction < 0 && c >= v)
        --i;

    // Stepping past either end stays on the first or last position.
    return positions[(size_t) juce::jlimit (0, count - 1, i)];
}

std::vector<double> WidgetMath::snapPositions (const Parameter& p)
{
    const auto list = p.getSnapValues();
    std::vector<double> positions;
    positions.reserve (list->size());
    for (const auto plain : *list)
    {
        // Snap values are plain parameter values; any that map to a non-finite normalised value
        // are dropped, so the list can be shorter than the parameter's own list, or empty.
        const double n = p.toNormalised (plain);
        if (std::isfinite (n))
            positions.push_back (n);
    }
    return positions;
}

//==============================================================================
BetterSlider::BetterSlider()
{
    setRepaintsOnMouseActivity (false);
}

BetterSlider::~BetterSlider() = default;

void BetterSlider::setParameter (Parameter* p, int index)
{
    parameter = p;
    parameterIndex = index;

    if (p == nullptr)
        return;

    // An inverted parameter swaps its sub-range ends, so the slider's minimum shows the
    // parameter's maximum.
    const bool inverted = (p->getFlags() & ParameterFlags::inverted) != 0;
    const double lo = p->toNormalised (inverted ? p->getSubRangeMaximum() : p->getSubRangeMinimum());
    const double hi = p->toNormalised (inverted ? p->getSubRangeMinimum() : p->getSubRangeMaximum());

    const int steps = p->getNumSteps();
    // Example: 5 steps give an interval of 1 / 4 = 0.25; 0 or 1 steps give 0, which makes the
    // slider continuous.
    const double interval = steps >= 2 ? 1.0 / (steps - 1) : 0.0;

    // A sub-range narrowed to one point still gives the slider a range.
    setRange (lo, hi > lo ? hi : lo + 1.0e-6, interval);

    // wheelStep is used only for wheel moves on sliders without an interval.
    wheelStep = (double) p->niceStep (true);
    setDoubleClickReturnValue (true, (double) p->toNormalised (p->getDefault()));

    // Only a parameter with 0 steps makes the value box editable here.
    if (steps == 0)
        setTextBoxIsEditable (true);
}

juce::String BetterSlider::getTextFromValue (double v)
{
    if (parameter != nullptr)
        return parameter->normalisedToTextWithUnit ((float) v);

    return juce::String (v, 2);
}

double BetterSlider::getValueFromText (const juce::String& text)
{
    float n = 0.0f;
    if (parameter != nullptr && parameter->textToNormalised (text, n))
        return (double) n;

    // Text the parameter cannot parse leaves the value as it is.
    return getValue();
}

void BetterSlider::mouseDown (const juce::MouseEvent& e)
{
    mouseIsDown = true;
    lastModifiers = e.mods;
    juce::Slider::mouseDown (e);
}

void BetterSlider::mouseDrag (const juce::MouseEvent& e)
{
    mouseIsDown = true;
    lastModifiers = e.mods;

    // Modifiers are still recorded on a disabled slider, but its value does not move.
    if (isEnabled())
        juce::Slider::mouseDrag (e);
}

void BetterSlider::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);
    mouseIsDown = false;
}

double BetterSlider::snapValue (double attempted, DragMode)
{
    // Outside a press this returns the value unchanged, so wheel moves made with no button held
    // are not snapped here.
    if (parameter == nullptr || ! mouseIsDown)
        return attempted;

    // Ctrl reverses the stepped setting; otherwise the right button does. Example: a stepped
    // slider snaps when dragged with the left button and moves freely with the right one.
    const bool active = lastModifiers.isCtrlDown() ? ! stepped
                                                   : stepped != lastModifiers.isRightButtonDown();
    if (! active)
        return attempted;

    const auto positions = WidgetMath::snapPositions (*parameter);
    if (positions.empty())
        return attempted;

    return WidgetMath::nearestSnap (attempted, positions);
}

double BetterSlider::wheelTarget (float deltaY, bool reversed, juce::ModifierKeys mods) const
{
    const double v = getValue();
    // Only the sign of deltaY counts: each event moves one step, whatever its size.
    int direction = deltaY > 0.0f ? 1 : -1;

    if (stepped && parameter != nullptr)
    {
        const auto positions = WidgetMath::snapPositions (*parameter);
        if (! positions.empty())
            return WidgetMath::steppedWheelTarget (v, reversed ? -direction : direction, positions);
    }

    double step;
    // Shift without Command moves a tenth of wheelStep, so 0.05 becomes 0.005.
    if (getInterval() == 0.0)
        step = direction * wheelStep * ((mods.isShiftDown() && ! mods.isCommandDown()) ? 0.1 : 1.0);
    else
        step = direction * getInterval();

    return v + (reversed ? -step : step);
}

void BetterSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY == 0.0f || ! isEnabled())
        return;

    // The value box of a bar slider covers it: only the box's events,
    // passed up to the slider, count (not their copy sent to the slider).
    if (getSliderStyle() == LinearBarVertical && e.eventComponent == e.originalComponent)
        return;

    // The target is clamped to the range before it is snapped.
    const double target = snapValue (juce::jlimit (getMinimum(), getMaximum(),
                                                   wheelTarget (wheel.deltaY, wheel.isReversed, e.mods)),
                                     notDragging);

    // One gesture per notch: drag started, value changed, drag ended. No
    // synthetic mouse-down, which would first move the value to the pointer.
    ScopedDragNotification gesture (*this);
    setValue (target, juce::sendNotificationSync);
}

juce::Rectangle<float> BetterSlider::getMarkerArea()
{
    // The automatic area is stored here, so later changes of width keep the first area computed.
    if (markerArea.getWidth() <= 0.0f || markerArea.getHeight() <= 0.0f)
        markerArea = WidgetMath::automaticMarkerArea (getWidth());

    return markerArea;
}

void BetterSlider::paint (juce::Graphics& g)
{
    juce::Slider::paint (g);

    if (markerEnabled)
    {
        const float theta = WidgetMath::arcAngle (markerPosition);
        juce::Path tick;
        // The tick spans 2 × 0.045 rad, about 5.2°, centred on the angle of markerPosition.
        tick.addPieSegment (getMarkerArea(), theta - tickHalfWidth, theta + tickHalfWidth, innerCircle);
        g.setColour (markerColour);
        g.fillPath (tick);
    }

    if (dotEnabled && ! dotColour.isTransparent())
    {
        // An override with both sides positive replaces the area derived from the marker square.
        const auto area = (dotAreaOverride.getWidth() > 0.0f && dotAreaOverride.getHeight() > 0.0f)
                              ? dotAreaOverride
                              : WidgetMath::dotArea (getMarkerArea());
        g.setColour (dotColour);
        g.fillEllipse (area);
    }
}

//==============================================================================
RotaryVUSlider::RotaryVUSlider() = default;
RotaryVUSlider::~RotaryVUSlider() = default;

void RotaryVUSlider::setRingColour (juce::Colour c)
{
    // Repaints only when the colour actually changes.
    if (c != ringColour)
    {
        ringColour = c;
        repaint();
    }
}

void RotaryVUSlider::repaintBetween (float from, float to)
{
    const float a = WidgetMath::arcAngle (from), b = WidgetMath::arcAngle (to);
    juce::Path segment;
    segment.addPieSegment (getMarkerArea(), juce::jmin (a, b), juce::jmax (a, b), innerCircle);

    // The segment's bounds are rounded outward and clipped to the component; a box clipped to
    // nothing repaints nothing.
    const auto r = segment.getBounds();
    const int left = juce::jmax (0, (int) std::floor (r.getX()));
    const int top = juce::jmax (0, (int) std::floor (r.getY()));
    const int right = juce::jmin (getWidth(), (int) std::ceil (r.getRight()));
    const int bottom = juce::jmin (getHeight(), (int) std::ceil (r.getBottom()));

    if (right > left && bottom > top)
        repaint (left, top, right - left, bottom - top);
}

void RotaryVUSlider::updateMeter()
{
    // Meter values come from the signal: one that is not a number shows no
    // ring rather than a ring at an undefined angle.
    if (! std::isfinite (ringStart) || ! std::isfinite (ringEnd))
        ringStart = ringEnd = 1.0f;

    // Values outside 0..1 are clamped, so the ring stays on the 268° arc.
    ringStart = limitRingEnd (ringStart);
    ringEnd = limitRingEnd (ringEnd);

    ringPath.clear();
    ringPath.addPieSegment (getMarkerArea(), WidgetMath::arcAngle (ringStart), WidgetMath::arcAngle (ringEnd), innerCircle);

    // Only the arc between an old end and its new end is repainted; comparing the angles skips the
    // repaint when an end did not move.
    if (WidgetMath::arcAngle (ringStart) != WidgetMath::arcAngle (previousRingStart))
        repaintBetween (previousRingStart, ringStart);
    previousRingStart = ringStart;

    if (WidgetMath::arcAngle (ringEnd) != WidgetMath::arcAngle (previousRingEnd))
        repaintBetween (previousRingEnd, ringEnd);
    previousRingEnd = ringEnd;
}

void RotaryVUSlider::paint (juce::Graphics& g)
{
    BetterSlider::paint (g);

    // Equal ends mean no meter, so nothing is drawn.
    if (ringStart != ringEnd && ! ringPath.isEmpty())
    {
        g.setColour (ringColour);
        g.fillPath (ringPath);
    }

    g.setOpacity (1.0f);
}

void RotaryVUSlider::resized()
{
    BetterSlider::resized();
    // The ring depends on the marker area, so it is rebuilt for the new size before the full
    // repaint.
    updateMeter();
    repaint();
}
