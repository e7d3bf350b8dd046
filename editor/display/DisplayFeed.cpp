/*
 * Keeps the processor's data answers for the display and passes them to the curve, threshold and
 * analyser layers. Each take method validates an answer through copyDataAnswer before overwriting
 * its buffer, then raises fresh or valid flags. feedCurves and feedAnalyser, run on the refresh
 * tick, read those flags, hand the buffers to the layers and clear the fresh flags. No spectrum is
 * shown before takeDisplayFrequencies succeeds, because it also builds binIndex, which maps each
 * analyser point to its nearest curve point for analyser mode 1.
 */
#include "editor/display/DisplayFeed.h"

#include "editor/display/VellDisplay.h"

#include <algorithm>

bool DisplayFeed::copyDataAnswer (const juce::var& answer, double* dest, int count)
{
    const auto* array = answer.getArray();

    if (array == nullptr || dest == nullptr || array->size() != count)
        return false;

    // Every element is checked before any is written, so dest is never left half updated.
    for (const auto& element : *array)
        if (! (element.isDouble() || element.isInt() || element.isInt64()))
            return false;

    for (int i = 0; i < count; ++i)
        dest[i] = (double) array->getReference (i);

    return true;
}

std::pair<float, float> DisplayFeed::bandExtent (double f, double q, float w)
{
    // hi is the positive root of x² − b·x − f² = 0, so hi·lo = f² and hi − lo = b. Example: f =
    // 1000 and q = 2 give b = 1000, hi ≈ 1618 Hz and lo ≈ 618 Hz.
    const double b = 2.0 * f / q;
    const double hi = 0.5 * (b + std::sqrt (b * b + 4.0 * f * f));
    const double lo = hi - b;
    return { (float) (w * axisPosition ((float) lo)), (float) (w * axisPosition ((float) hi)) };
}

DisplayFeed::DisplayFeed (VellDisplay& displayToFeed) : display (displayToFeed)
{
    // Index 0 gives exactly 10 Hz and index 511 gives 10 × 4000 = 40 kHz.
    const double logLow = std::log (10.0), logSpan = std::log (4000.0);

    for (int i = 0; i < curvePoints; ++i)
        curveFrequencies[(size_t) i] = std::exp ((double) i / (curvePoints - 1) * logSpan + logLow);

    // −200 dB stands for a silent spectrum until the first answer arrives.
    spectrum.fill (-200.0);
    shownSpectrum.fill (-200.0);
}

bool DisplayFeed::takeDisplayFrequencies (const juce::var& answer)
{
    // A refused answer leaves the previous frequencies and binIndex untouched, because only the
    // candidate was written.
    std::array<double, spectrumPoints> candidate {};

    if (! copyDataAnswer (answer, candidate.data(), spectrumPoints))
        return false;

    displayFrequencies = candidate;

    for (int k = 0; k < spectrumPoints; ++k)
    {
        const double f = displayFrequencies[(size_t) k];
        int best = 0;
        // Distances are compared in Hz, not log Hz, over all 512 curve points for each of the 400
        // display points. The strict < keeps the first of equally near points.
        double bestDistance = std::abs (curveFrequencies[0] - f);

        for (int i = 1; i < curvePoints; ++i)
        {
            const double distance = std::abs (curveFrequencies[(size_t) i] - f);

            if (distance < bestDistance)
            {
                bestDistance = distance;
                best = i;
            }
        }

        binIndex[(size_t) k] = juce::jlimit (0, curvePoints - 1, best);
    }

    displayFrequenciesValid = true;
    return true;
}

bool DisplayFeed::takeStaticCurve (const juce::var& answer)
{
    const bool taken = copyDataAnswer (answer, eqCurve.data(), curvePoints);
    // A fresh flag stays set until feedCurves consumes it, so a refused answer never clears an
    // earlier one.
    curveFresh = curveFresh || taken;
    staticCurveValid = staticCurveValid || taken;
    return taken;
}

bool DisplayFeed::takeDynamicCurve (const juce::var& answer)
{
    const bool taken = copyDataAnswer (answer, dynamicCurve.data(), curvePoints);
    dynamicCurveValid = dynamicCurveValid || taken;
    return taken;
}

bool DisplayFeed::takeThresholdCurve (const juce::var& answer)
{
    const bool taken = copyDataAnswer (answer, thresholdCurve.data(), curvePoints);
    thresholdFresh = thresholdFresh || taken;
    return taken;
}

bool DisplayFeed::takeSpectrum (const juce::var& answer)
{
    return copyDataAnswer (answer, spectrum.data(), spectrumPoints);
}

void DisplayFeed::clearSpectrum()
{
    spectrum.fill (-200.0);
}

void DisplayFeed::setDynamicsActive (bool active)
{
    // A dynamic curve from before the dynamics stopped is no longer true.
    if (active != dynamicsActive)
        dynamicCurveValid = false;

    dynamicsActive = active;
}

void DisplayFeed::feedCurves (bool displayShown)
{
    if (! displayShown)
        return;

    const double* x = curveFrequencies.data();
    auto& curve = display.getCurveLayer();
    // The dynamic curve is drawn only after an answer arrived since the last switch of the
    // dynamics.
    const bool dynamicShown = dynamicsActive && dynamicCurveValid;

    // Nothing is drawn before the first static curve: the zeros the buffer
    // starts with would read as a flat response.
    if (staticCurveValid && (curveFresh || display.needsRender))
    {
        // Series 0 goes first with its rebuild deferred: series 1 must share series 0's
        // frequencies, and its own undeferred call rebuilds both at once.
        curve.setSeries (x, eqCurve.data(), curvePoints, 0, true);

        if (! dynamicShown)
        {
            // Without dynamics, the second series repeats the static curve, so the two coincide.
            curve.setSeries (x, eqCurve.data(), curvePoints, 1, false);
            curve.setVisible (! curve.isAwaitingData());
        }

        curveFresh = false;
    }

    auto& threshold = display.getThresholdLayer();

    // This returns before the dynamic curve and threshold are handed over, so a pending threshold
    // update waits until the dynamics come back.
    if (! dynamicsActive)
    {
        threshold.setVisible (false);
        return;
    }

    if (dynamicShown && staticCurveValid)
    {
        // While shown, the dynamic curve is handed over on every tick, fresh or not.
        curve.setSeries (x, dynamicCurve.data(), curvePoints, 1, false);
        curve.setVisible (! curve.isAwaitingData());
    }

    if (thresholdFresh)
    {
        threshold.setSeries (x, thresholdCurve.data(), curvePoints, 0, false);
        threshold.setVisible (! threshold.isAwaitingData());
        thresholdFresh = false;
    }
}

void DisplayFeed::feedAnalyser (int analyserMode, bool displayShown)
{
    auto& layer = display.getAnalyserLayer();

    if (analyserMode == 3 || ! displayShown || ! displayFrequenciesValid)
    {
        layer.setVisible (false);
        return;
    }

    // The raw spectrum is copied so that adding the response never accumulates over ticks.
    shownSpectrum = spectrum;

    if (analyserMode == 1)
    {
        // The output went through the whole response: the dynamic curve
        // already holds the static one, so it is added alone while valid.
        const auto& response = (dynamicsActive && dynamicCurveValid) ? dynamicCurve : eqCurve;

        for (int k = 0; k < spectrumPoints; ++k)
            shownSpectrum[(size_t) k] += response[(size_t) binIndex[(size_t) k]];
    }

    layer.setSeries (displayFrequencies.data(), shownSpectrum.data(), spectrumPoints, 0, false);
    layer.setVisible (! layer.isAwaitingData());
}
