#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>

class VellDisplay;

/** The road from the processor's data answers to the display's layers: the
    analyser grids, the curves and the spectrum, each taken from a data
    answer only when it holds exactly the number of values the request asked
    for (otherwise the previous values stay), and handed to the layers as the
    refresh tick does.

    Ids: 7 display frequencies (400), 8/9 spectrum (400), 10 static curve
    (512), 12 dynamic curve (512), 16 threshold curve (512), 14/15 meters (5).
    Message thread only. */
class DisplayFeed
{
public:
    static constexpr int curvePoints = 512;
    static constexpr int spectrumPoints = 400;
    static constexpr int meterCount = 5;

    /** Copies an answer that is an array of exactly count numbers into dest;
        anything else (void, a number, a shorter or longer array, an element
        that is no number) returns false and leaves dest alone. */
    static bool copyDataAnswer (const juce::var& answer, double* dest, int count);

    /** Where a frequency lies on the display's axis: 0 at 9 Hz, about 1 at 44 kHz. */
    static double axisPosition (double hz)
    {
        return (std::log (hz) / 2.302585092994046 - 0.9542425274848938) / 3.6892101764678955;
    }

    /** Highlight extent, in pixels of a plot w wide, of a band at f Hz with
        quality q: the two frequencies 2f/q apart around f geometrically. */
    static std::pair<float, float> bandExtent (double f, double q, float w);

    explicit DisplayFeed (VellDisplay& display);

    /** The 512 frequencies of the curves, 10 Hz to 40 kHz evenly in log
        frequency (sent to the processor as command 5). */
    const std::array<double, curvePoints>& getCurveFrequencies() const noexcept { return curveFrequencies; }

    /** Id 7: the analyser's 400 display frequencies; maps each to its
        nearest curve frequency (lowest index on a tie). */
    bool takeDisplayFrequencies (const juce::var& answer);
    bool hasDisplayFrequencies() const noexcept { return displayFrequenciesValid; }

    /** Id 10: the static response. */
    bool takeStaticCurve (const juce::var& answer);
    /** Id 12: the response with the dynamics' present gain. */
    bool takeDynamicCurve (const juce::var& answer);
    /** Id 16: the threshold over frequency. */
    bool takeThresholdCurve (const juce::var& answer);
    /** Id 8 or 9: the spectrum in dB. */
    bool takeSpectrum (const juce::var& answer);
    /** The spectrum without audio (analyser off on the output): all -200 dB. */
    void clearSpectrum();

    /** Id 4: whether any dynamics are active. Switching them on waits for a
        dynamic curve of the new period before drawing it. */
    void setDynamicsActive (bool active);
    bool areDynamicsActive() const noexcept { return dynamicsActive; }

    /** Layers 1 and 2: the curves, as one tick hands them over (the static
        curve when new or after a layout, the dynamic one on every tick while
        dynamics work; the threshold curve when new, hidden without dynamics). */
    void feedCurves (bool displayShown);

    /** Layer 3: the spectrum on the display points; analyser mode 1 (Out)
        adds the response the signal went through. Hidden for mode 3 (Off),
        on an unshown display or before the display points are known. */
    void feedAnalyser (int analyserMode, bool displayShown);

    /** The spectrum values as the last feedAnalyser handed them over. */
    const std::array<double, spectrumPoints>& getShownSpectrum() const noexcept { return shownSpectrum; }
    const std::array<int, spectrumPoints>& getBinIndex() const noexcept { return binIndex; }

    std::array<double, curvePoints> eqCurve {}, dynamicCurve {}, thresholdCurve {};
    std::array<double, spectrumPoints> spectrum {};
    std::array<double, spectrumPoints> displayFrequencies {};

private:
    VellDisplay& display;
    std::array<double, curvePoints> curveFrequencies {};
    std::array<int, spectrumPoints> binIndex {};
    std::array<double, spectrumPoints> shownSpectrum {};
    bool displayFrequenciesValid = false;
    bool curveFresh = false, thresholdFresh = false, staticCurveValid = false;
    bool dynamicsActive = false, dynamicCurveValid = false;
};
