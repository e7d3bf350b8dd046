/*
 * Computes the weighting's coefficients for a sample rate, clears its state, and filters an
 * interleaved chunk in place. Each chunk continues the recursion from the state the previous chunk
 * left in the sections. Two-channel chunks on SSE2 run both channels together through
 * StereoWeightingLanes; other cases run each channel alone through the three sections.
 */
#include "engine/dynamics/SideChainWeighting.h"

#include "engine/filters/OnePole.h"

namespace vell
{

template <int Channels>
void SideChainWeighting<Channels>::prepare (double rate) noexcept
{
    static constexpr double frequencies[3] = { 200.0, 20.0, 2.0 };
    static constexpr double weights[3] = { 10.0 / 13.0, 2.0 / 13.0, 1.0 / 13.0 };

    for (int k = 0; k < 3; ++k)
    {
        // 1 − low-pass, written for the low-pass's own b0 and b1 so that a
        // pass-through low-pass (at or above the Nyquist frequency) leaves
        // a section that outputs nothing.
        const auto lp = makePrewarpedOnePole (frequencies[k] / rate);
        auto& s = sections[k];
        // With the low-pass (b0 + b1·z⁻¹)/(1 − a1·z⁻¹), one minus it is ((1 − b0) + (−b1 −
        // a1)·z⁻¹)/(1 − a1·z⁻¹), which keeps the same feedback a1.
        s.b0 = (1.0 - lp.b0) * weights[k];
        s.b1 = (-lp.b1 - lp.a1) * weights[k];
        s.a1 = lp.a1;
    }
}

template <int Channels>
void SideChainWeighting<Channels>::reset() noexcept
{
    for (auto& s : sections)
        for (int c = 0; c < Channels; ++c)
            s.x1[c] = s.y1[c] = 0.0;
}

template <int Channels>
void SideChainWeighting<Channels>::process (AudioChunk<Channels>& chunk) noexcept
{
    // A negative count processes nothing; a count above maxChunkFrames is cut to it.
    const int n = chunk.count < 0 ? 0 : (chunk.count > maxChunkFrames ? maxChunkFrames : chunk.count);
#if defined(__SSE2__)
    if constexpr (Channels == 2)
    {
        StereoWeightingLanes lanes;
        lanes.load (*this);
        for (int i = 0; i < 2 * n; i += 2)
            _mm_storeu_pd (chunk.samples + i, lanes.step (_mm_loadu_pd (chunk.samples + i)));
        // Writing the lanes back lets the next chunk, on either path, continue from this state.
        lanes.store (*this);
        return;
    }
#endif
    for (int c = 0; c < Channels; ++c)
    {
        auto& s0 = sections[0];
        auto& s1 = sections[1];
        auto& s2 = sections[2];
        double x1 = s0.x1[c]; // the three sections see the same input
        double y0 = s0.y1[c], y1 = s1.y1[c], y2 = s2.y1[c];
        for (int i = 0; i < n; ++i)
        {
            double& sample = chunk.samples[i * Channels + c];
            const double x = sample;
            y0 = s0.b0 * x + s0.b1 * x1 + s0.a1 * y0;
            y1 = s1.b0 * x + s1.b1 * x1 + s1.a1 * y1;
            y2 = s2.b0 * x + s2.b1 * x1 + s2.a1 * y2;
            x1 = x;
            sample = y0 + y1 + y2;
        }
        // The same last input goes into all three sections, because the lane path reads it only
        // from section 0.
        s0.x1[c] = s1.x1[c] = s2.x1[c] = x1;
        s0.y1[c] = y0;
        s1.y1[c] = y1;
        s2.y1[c] = y2;
    }
}

template struct SideChainWeighting<1>;
template struct SideChainWeighting<2>;

} // namespace vell
