#pragma once

#include "engine/chain/EngineTypes.h"

namespace vell
{

/** State of the legacy output nonlinearity, one per processed channel. */
struct SaturatorState
{
    double a = 0.0;     // 0.5 / tan(pi * 5 / sampleRate)
    double c = 0.0;     // a + 0.5
    double tPrev = 0.0; // shaped value of the previous sample
    double vPrev = 0.0; // solved internal value of the previous sample

    /** Coefficients for the host rate; the history is left alone. */
    void prepare (double sampleRate) noexcept;
    void reset() noexcept { tPrev = vPrev = 0.0; }
};

/** One sample through the saturator: an implicit first-order high-pass near
    5 Hz whose internal value is shaped by a tanh approximation 18 dB above the
    signal, solved by four Newton steps (constant cost per sample). */
double saturateTanh (SaturatorState& state, double x) noexcept;

/** Share of the dry signal in frame `index` of a chunk whose crossfade starts
    at `rampStart` and moves towards bypass while `bypassOn` is set: exactly
    the weight the output stage gives the dry chunk in that frame. */
inline double bypassShare (int32_t rampStart, bool bypassOn, int index) noexcept
{
    int32_t r = bypassOn ? rampStart + index : rampStart - index;
    r = r < 0 ? 0 : (r > bypassRampLength ? bypassRampLength : r);
    return static_cast<double> (r) / static_cast<double> (bypassRampLength);
}

/** The last step of a variant's chain: the legacy nonlinearity in quality 1,
    the output gain (both skipped while delta or solo is heard) and the bypass
    crossfade between the processed and the dry chunk, which moves one step per
    frame. */
template <int Channels>
void processOutputStage (EngineSettings& settings, SaturatorState* saturators,
                         const AudioChunk<Channels>& dry, AudioChunk<Channels>& processed,
                         bool hostBypass) noexcept
{
    const int n = processed.count;
    double* x = processed.samples;

    if (! settings.delta && ! settings.solo)
    {
        if (settings.quality == 1)
            for (int i = 0; i < n; ++i)
                for (int ch = 0; ch < Channels; ++ch)
                    x[i * Channels + ch] = saturateTanh (saturators[ch], x[i * Channels + ch]);

        const double gain = settings.outputGain;
        for (int i = 0; i < n * Channels; ++i)
            x[i] *= gain;
    }

    const bool bypassOn = settings.bypass || hostBypass;
    int32_t ramp = settings.bypassRamp;
    if ((ramp >= bypassRampLength && bypassOn) || (ramp <= 0 && ! bypassOn))
        return;

    const double* d = dry.samples;
    for (int i = 0; i < n; ++i)
    {
        const double g = static_cast<double> (ramp) / static_cast<double> (bypassRampLength);
        for (int ch = 0; ch < Channels; ++ch)
        {
            const int k = i * Channels + ch;
            x[k] = (1.0 - g) * x[k] + g * d[k];
        }
        if (bypassOn)
        {
            if (ramp < bypassRampLength)
                ++ramp;
        }
        else if (ramp > 0)
        {
            --ramp;
        }
    }
    settings.bypassRamp = ramp;
}

} // namespace vell
