#pragma once

#include "engine/chain/EngineTypes.h"

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace vell
{

/** The low-frequency de-emphasis of the "Int SC" side-chain: three weighted
    complementary one-poles (high-passes at 200, 20 and 2 Hz with weights 10/13,
    2/13 and 1/13) summed, so high frequencies pass unchanged, bass drives the
    detectors less, and DC is blocked. */
template <int Channels>
struct SideChainWeighting
{
    struct Section
    {
        double b0 = 0.0, b1 = 0.0, a1 = 0.0;
        double x1[Channels] = {};
        double y1[Channels] = {};
    };

    Section sections[3];

    /** Coefficients for the rate the instance runs at (the oversampled rate
        in band processing, the host rate for the analyser view). */
    void prepare (double rate) noexcept;

    void reset() noexcept;

    /** Replaces the chunk by the weighted sum, in place. */
    void process (AudioChunk<Channels>& chunk) noexcept;
};

#if defined(__SSE2__)
/** The two-channel weighting held in registers, both channels side by side
    in one two-lane operation, for loops that weight a frame and go on with
    it (the band side-chain filters). step gives exactly what process gives. */
struct StereoWeightingLanes
{
    __m128d b0[3], b1[3], a1[3];
    __m128d x1, y[3];

    void load (const SideChainWeighting<2>& w) noexcept
    {
        for (int k = 0; k < 3; ++k)
        {
            const auto& s = w.sections[k];
            b0[k] = _mm_set1_pd (s.b0);
            b1[k] = _mm_set1_pd (s.b1);
            a1[k] = _mm_set1_pd (s.a1);
            y[k] = _mm_loadu_pd (s.y1);
        }
        x1 = _mm_loadu_pd (w.sections[0].x1); // the three sections see the same input
    }

    void store (SideChainWeighting<2>& w) const noexcept
    {
        for (int k = 0; k < 3; ++k)
        {
            _mm_storeu_pd (w.sections[k].x1, x1);
            _mm_storeu_pd (w.sections[k].y1, y[k]);
        }
    }

    __m128d step (__m128d x) noexcept
    {
        for (int k = 0; k < 3; ++k)
            y[k] = _mm_add_pd (_mm_add_pd (_mm_mul_pd (b0[k], x), _mm_mul_pd (b1[k], x1)), _mm_mul_pd (a1[k], y[k]));
        x1 = x;
        return _mm_add_pd (_mm_add_pd (y[0], y[1]), y[2]);
    }
};
#endif

extern template struct SideChainWeighting<1>;
extern template struct SideChainWeighting<2>;

} // namespace vell
