#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class Parameter;

/** The arithmetic of the common widgets, apart from the components so that
    it can be checked on its own. Positions are normalised (0..1). */
namespace WidgetMath
{
    /** The angle in radians, clockwise from straight up, of a position on a
        knob's arc: from -134 degrees (0) through the top (0.5) to +134 (1). */
    float arcAngle (float position);

    /** The square the marker tick and the ring are drawn in, for a knob
        component of the given width (the knob images' own proportions). */
    juce::Rectangle<float> automaticMarkerArea (int componentWidth);

    /** The centre dot inside a marker area. */
    juce::Rectangle<float> dotArea (juce::Rectangle<float> markerArea);

    /** The nearest of 0, the snap positions (in list order) and 1 to v; a tie
        keeps the earlier candidate, and 1 wins only when strictly nearer.
        Positions that are not finite are skipped. */
    double nearestSnap (double v, const std::vector<double>& snapPositions);

    /** The wheel's target in stepped list mode: the next snap position in
        the direction (+1 or -1) from v, staying at the ends. */
    double steppedWheelTarget (double v, int direction, const std::vector<double>& snapPositions);

    /** The snap list of a parameter as normalised positions. */
    std::vector<double> snapPositions (const Parameter& p);
}

/** A slider bound to one Parameter by its index: range, step, default and
    texts come from the parameter; the slider's values are normalised. Adds
    a stepped (snapping) mode, its own wheel handling, a marker tick on the
    knob's arc and a centre dot. Owned by value by its parent component. */
class BetterSlider : public juce::Slider
{
public:
    BetterSlider();
    ~BetterSlider() override;

    /** Binds the slider (again) to a parameter; leaves its value alone. */
    void setParameter (Parameter* parameter, int index);

    Parameter* getBoundParameter() const noexcept { return parameter; }
    int getParameterIndex() const noexcept { return parameterIndex; }

    /** The tick's square; computed from the width on first use when empty. */
    juce::Rectangle<float> getMarkerArea();

    //==============================================================================
    // Set by the owner.
    bool dotEnabled = false;
    juce::Colour dotColour { 0xff000000 };
    bool markerEnabled = false;
    juce::Colour markerColour { 0xffffffff };
    float markerPosition = 0.5f;
    juce::Rectangle<float> markerArea;
    juce::Rectangle<float> dotAreaOverride;
    bool rebindOnParameterChange = false;

    // Set from the bound parameter and by the editor's mouse settings.
    double wheelStep = 0.05;
    bool stepped = false;

    //==============================================================================
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override {}
    void paint (juce::Graphics&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override {}
    double getValueFromText (const juce::String&) override;
    juce::String getTextFromValue (double) override;
    double snapValue (double attemptedValue, DragMode) override;

    /** Where one wheel notch takes the value (before the range limit). */
    double wheelTarget (float deltaY, bool reversed, juce::ModifierKeys mods) const;

    /** The bound parameter and its index (null and -1 while unbound); set
        through setParameter. */
    Parameter* parameter = nullptr;
    int parameterIndex = -1;

protected:
    bool mouseIsDown = false;
    juce::ModifierKeys lastModifiers;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BetterSlider)
};

/** A knob with a coloured ring between two positions of its arc (a level or
    gain-change display), repainting only the parts of the ring that moved. */
class RotaryVUSlider : public BetterSlider
{
public:
    RotaryVUSlider();
    ~RotaryVUSlider() override;

    /** Written by the owner (ringStart <= ringEnd), then updateMeter. Values
        that are not finite draw no ring; others are limited to 0..1. */
    float ringStart = 1.0f;
    float ringEnd = 1.0f;

    void setRingColour (juce::Colour);
    juce::Colour getRingColour() const noexcept { return ringColour; }

    /** Rebuilds the ring and repaints what changed. */
    void updateMeter();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void repaintBetween (float fromPosition, float toPosition);

    juce::Colour ringColour { 0xffff0000 };
    float previousRingStart = 0.0f;
    float previousRingEnd = 0.0f;
    juce::Path ringPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryVUSlider)
};
