#include "engine/filters/BiquadLanes.h"
#include "engine/support/CpuFeatures.h"

#include "engine/chain/EngineTypes.h"

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__)
 #include <immintrin.h>
 #define VELL_WIDE_SECTIONS 1
#endif

#if defined(__GNUC__)
 #define VELL_LANES_INLINE inline __attribute__ ((always_inline))
#else
 #define VELL_LANES_INLINE inline
#endif

namespace vell
{

namespace
{
inline double* x1Of (Biquad& s) noexcept { return &s.x1; }
inline double* x2Of (Biquad& s) noexcept { return &s.x2; }
inline double* y1Of (Biquad& s) noexcept { return &s.y1; }
inline double* y2Of (Biquad& s) noexcept { return &s.y2; }
inline double* x1Of (StereoBiquad& s) noexcept { return s.x1; }
inline double* x2Of (StereoBiquad& s) noexcept { return s.x2; }
inline double* y1Of (StereoBiquad& s) noexcept { return s.y1; }
inline double* y2Of (StereoBiquad& s) noexcept { return s.y2; }

/** One section's coefficients and state, channel by channel, in locals. */
template <int Channels>
struct SectionState
{
    double b0, b1, b2, a1, a2;
    double x1[Channels], x2[Channels], y1[Channels], y2[Channels];

    template <typename Section>
    void load (Section& s) noexcept
    {
        b0 = s.b0; b1 = s.b1; b2 = s.b2; a1 = s.a1; a2 = s.a2;
        for (int c = 0; c < Channels; ++c)
        {
            x1[c] = x1Of (s)[c]; x2[c] = x2Of (s)[c];
            y1[c] = y1Of (s)[c]; y2[c] = y2Of (s)[c];
        }
    }

    template <typename Section>
    void store (Section& s) const noexcept
    {
        for (int c = 0; c < Channels; ++c)
        {
            x1Of (s)[c] = x1[c]; x2Of (s)[c] = x2[c];
            y1Of (s)[c] = y1[c]; y2Of (s)[c] = y2[c];
        }
    }

    /** processBiquad's step for channel c. */
    double step (double x, int c) noexcept
    {
        const double y = b0 * x + b1 * x1[c] + b2 * x2[c] + a2 * y2[c] + a1 * y1[c];
        x2[c] = x1[c]; x1[c] = x;
        y2[c] = y1[c]; y1[c] = y;
        return y;
    }
};

// The portable forms: plain arithmetic, sections interleaved frame by frame.

/** The weighting's coefficients and state in locals; step gives one
    sample of channel c as its process does. */
template <int Channels>
struct WeightingState
{
    double b0[3] = {}, b1[3] = {}, a1[3] = {};
    double x1[Channels] = {}, y[3][Channels] = {};

    void load (const SideChainWeighting<Channels>& w) noexcept
    {
        for (int k = 0; k < 3; ++k)
        {
            b0[k] = w.sections[k].b0; b1[k] = w.sections[k].b1; a1[k] = w.sections[k].a1;
            for (int c = 0; c < Channels; ++c)
                y[k][c] = w.sections[k].y1[c];
        }
        for (int c = 0; c < Channels; ++c)
            x1[c] = w.sections[0].x1[c]; // the three sections see the same input
    }

    void store (SideChainWeighting<Channels>& w) const noexcept
    {
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < Channels; ++c)
            {
                w.sections[k].y1[c] = y[k][c];
                w.sections[k].x1[c] = x1[c];
            }
    }

    double step (double x, int c) noexcept
    {
        for (int k = 0; k < 3; ++k)
            y[k][c] = b0[k] * x + b1[k] * x1[c] + a1[k] * y[k][c];
        x1[c] = x;
        return y[0][c] + y[1][c] + y[2][c];
    }
};

template <int N, typename Section>
void parallelPortable (Section* const* sections, double* const* outputs, const double* scales, const double* input,
                       int count, SideChainWeighting<Section::channels>* weighting) noexcept
{
    constexpr int channels = Section::channels;
    SectionState<channels> s[N > 0 ? N : 1];
    for (int k = 0; k < N; ++k)
        s[k].load (*sections[k]);
    // The weighting first, in a pass of its own: in the same loop its states
    // would not all fit the registers beside the sections'.
    double weighted[maxChunkFrames * channels];
    if (weighting != nullptr)
    {
        WeightingState<channels> w;
        w.load (*weighting);
        for (int i = 0; i < count * channels; i += channels)
            for (int c = 0; c < channels; ++c)
                weighted[i + c] = w.step (input[i + c], c);
        w.store (*weighting);
        input = weighted;
    }
    for (int i = 0; i < count * channels; i += channels)
        for (int c = 0; c < channels; ++c)
        {
            const double x = input[i + c];
            for (int k = 0; k < N; ++k)
                outputs[k][i + c] = s[k].step (x, c) * scales[k];
        }
    for (int k = 0; k < N; ++k)
        s[k].store (*sections[k]);
}

template <int N, typename Section>
void seriesPortable (Section* const* sections, const double* input, double* output, double scale, int count) noexcept
{
    constexpr int channels = Section::channels;
    SectionState<channels> s[N];
    for (int k = 0; k < N; ++k)
        s[k].load (*sections[k]);
    for (int i = 0; i < count * channels; i += channels)
        for (int c = 0; c < channels; ++c)
        {
            double x = input[i + c];
            for (int k = 0; k < N; ++k)
                x = s[k].step (x, c);
            output[i + c] = x * scale;
        }
    for (int k = 0; k < N; ++k)
        s[k].store (*sections[k]);
}

#if defined(__SSE2__)
/** The series as a pipeline: iteration i runs section k on frame i − k, so
    the sections of one iteration do not wait for one another and each
    section's recursion overlaps the others' instead of a frame's path
    through all of them having to finish before the next frame starts.
    Within an iteration the sections run last to first, so section k reads
    section k − 1's newest output (its y1) before that section moves on. */
template <int N>
void seriesLanes (StereoBiquad* const* sections, const double* input, double* output, double scale, int count) noexcept
{
    const __m128d factor = _mm_set1_pd (scale);
    if constexpr (N == 0)
    {
        for (int i = 0; i < 2 * count; i += 2)
            _mm_storeu_pd (output + i, _mm_mul_pd (_mm_loadu_pd (input + i), factor));
    }
    else
    {
        LaneSection s[N];
        for (int k = 0; k < N; ++k)
            s[k].load (*sections[k]);
        // Sections first..last (runtime bounds: filling and draining).
        auto partial = [&] (int i, int first, int last) noexcept
        {
            for (int k = last; k >= first; --k)
                s[k].step (k == 0 ? _mm_loadu_pd (input + 2 * i) : s[k - 1].y1);
            if (last == N - 1)
                _mm_storeu_pd (output + 2 * (i - (N - 1)), _mm_mul_pd (s[N - 1].y1, factor));
        };
        const int iterations = count + N - 1;
        int i = 0;
        for (; i < N - 1 && i < iterations; ++i)
            partial (i, i - count + 1 > 0 ? i - count + 1 : 0, i);
        for (; i < count; ++i)
        {
            for (int k = N - 1; k > 0; --k)
                s[k].step (s[k - 1].y1);
            s[0].step (_mm_loadu_pd (input + 2 * i));
            _mm_storeu_pd (output + 2 * (i - (N - 1)), _mm_mul_pd (s[N - 1].y1, factor));
        }
        for (; i < iterations; ++i)
            partial (i, i - count + 1, N - 1);
        for (int k = 0; k < N; ++k)
            s[k].store (*sections[k]);
    }
}

struct TwoLaneWeighter : StereoWeightingLanes
{
    __m128d stepFrame (const double* frame) noexcept { return step (_mm_loadu_pd (frame)); }
};

namespace sse2
{
using V = __m128d;
constexpr int sectionsPerVector = 1;

inline V mul (V a, V b) noexcept { return _mm_mul_pd (a, b); }
inline V add (V a, V b) noexcept { return _mm_add_pd (a, b); }
inline V spreadFrame (__m128d f) noexcept { return f; }
inline V spread (const double* const* p) noexcept { return _mm_set1_pd (*p[0]); }
inline V pairs (const double* const* p) noexcept { return _mm_loadu_pd (p[0]); }
inline void storePairs (V v, double* const* to, int offset) noexcept { _mm_storeu_pd (to[0] + offset, v); }

using Weighter = TwoLaneWeighter;

#include "engine/filters/BiquadLanes.inl"
} // namespace sse2
#endif
} // namespace

#if VELL_WIDE_SECTIONS
#pragma GCC push_options
#pragma GCC target("avx2")
#pragma GCC optimize("fp-contract=off")
namespace
{
namespace avx2
{
using V = __m256d;
constexpr int sectionsPerVector = 2;

inline V mul (V a, V b) noexcept { return _mm256_mul_pd (a, b); }
inline V add (V a, V b) noexcept { return _mm256_add_pd (a, b); }
inline V spreadFrame (__m128d f) noexcept { return _mm256_set_m128d (f, f); }
inline V spread (const double* const* p) noexcept
{
    return _mm256_set_m128d (_mm_set1_pd (*p[1]), _mm_set1_pd (*p[0]));
}
inline V pairs (const double* const* p) noexcept { return _mm256_set_m128d (_mm_loadu_pd (p[1]), _mm_loadu_pd (p[0])); }
inline void storePairs (V v, double* const* to, int offset) noexcept
{
    _mm_storeu_pd (to[0] + offset, _mm256_castpd256_pd128 (v));
    _mm_storeu_pd (to[1] + offset, _mm256_extractf128_pd (v, 1));
}

using Weighter = TwoLaneWeighter;

#include "engine/filters/BiquadLanes.inl"
} // namespace avx2
} // namespace
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq")
#pragma GCC optimize("fp-contract=off")
// GCC 12 takes the intrinsics' deliberately undefined pass-through operand
// for an uninitialised variable.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
namespace
{
namespace avx512
{
using V = __m512d;
constexpr int sectionsPerVector = 4;

inline V mul (V a, V b) noexcept { return _mm512_mul_pd (a, b); }
inline V add (V a, V b) noexcept { return _mm512_add_pd (a, b); }
inline V spreadFrame (__m128d f) noexcept { return _mm512_broadcast_f64x2 (f); }
inline V spread (const double* const* p) noexcept
{
    // From memory value by value: gathered through a stack array, the
    // values' own stores would stall the vector load that reads them back.
    const __m256d low = _mm256_set_m128d (_mm_set1_pd (*p[1]), _mm_set1_pd (*p[0]));
    const __m256d high = _mm256_set_m128d (_mm_set1_pd (*p[3]), _mm_set1_pd (*p[2]));
    return _mm512_insertf64x4 (_mm512_castpd256_pd512 (low), high, 1);
}
inline V pairs (const double* const* p) noexcept
{
    return _mm512_set_pd (p[3][1], p[3][0], p[2][1], p[2][0], p[1][1], p[1][0], p[0][1], p[0][0]);
}
inline void storePairs (V v, double* const* to, int offset) noexcept
{
    _mm_storeu_pd (to[0] + offset, _mm512_extractf64x2_pd (v, 0));
    _mm_storeu_pd (to[1] + offset, _mm512_extractf64x2_pd (v, 1));
    _mm_storeu_pd (to[2] + offset, _mm512_extractf64x2_pd (v, 2));
    _mm_storeu_pd (to[3] + offset, _mm512_extractf64x2_pd (v, 3));
}
inline void storePair (V v, int k, double* to) noexcept
{
    switch (k)
    {
        case 0: _mm_storeu_pd (to, _mm512_extractf64x2_pd (v, 0)); break;
        case 1: _mm_storeu_pd (to, _mm512_extractf64x2_pd (v, 1)); break;
        case 2: _mm_storeu_pd (to, _mm512_extractf64x2_pd (v, 2)); break;
        default: _mm_storeu_pd (to, _mm512_extractf64x2_pd (v, 3)); break;
    }
}

/** The weighting's three sections in lane pairs 0 to 2 of one vector: a
    third of the operations of the two-lane form. Each lane computes what the
    two-lane form computes, and the sum adds the sections in the same order. */
struct Weighter
{
    V b0, b1, a1, x1, y;

    void load (const SideChainWeighting<2>& w) noexcept
    {
        static constexpr double silence[2] = { 0.0, 0.0 };
        const double* c[3][4];
        const double* state[4];
        for (int k = 0; k < 4; ++k)
        {
            const auto* s = k < 3 ? &w.sections[k] : nullptr;
            c[0][k] = s != nullptr ? &s->b0 : silence;
            c[1][k] = s != nullptr ? &s->b1 : silence;
            c[2][k] = s != nullptr ? &s->a1 : silence;
            state[k] = s != nullptr ? s->y1 : silence;
        }
        b0 = spread (c[0]); b1 = spread (c[1]); a1 = spread (c[2]);
        y = pairs (state);
        x1 = spreadFrame (_mm_loadu_pd (w.sections[0].x1)); // the three sections see the same input
    }

    void store (SideChainWeighting<2>& w) const noexcept
    {
        alignas (16) double unused[2];
        double* to[4] = { w.sections[0].y1, w.sections[1].y1, w.sections[2].y1, unused };
        storePairs (y, to, 0);
        for (auto& s : w.sections)
            _mm_storeu_pd (s.x1, _mm512_castpd512_pd128 (x1));
    }

    __m128d stepFrame (const double* frame) noexcept
    {
        const V x = spreadFrame (_mm_loadu_pd (frame));
        y = add (add (mul (b0, x), mul (b1, x1)), mul (a1, y));
        x1 = x;
        return _mm_add_pd (_mm_add_pd (_mm512_castpd512_pd128 (y), _mm512_extractf64x2_pd (y, 1)),
                           _mm512_extractf64x2_pd (y, 2));
    }
};

#include "engine/filters/BiquadLanes.inl"

/** The series with its sections side by side, section k in lanes 2k, 2k + 1,
    as a skewed pipeline: step t runs section k on frame t − 3k. Section k's
    input is then section k − 1's output of three steps before, moved up one
    lane pair, so all sections advance in one vector operation per frame; the
    three steps between them cover that input's longer path (the move and the
    whole sum) while each section's own recursion waits for one multiply and
    add per step. A section's lanes run on other values before its first
    frame and after its last: its stored state is put into them as its first
    frame starts and taken out as its last one ends. Each step's outputs are
    kept whole (a store, no lane move) and the last section's are scaled into
    place at the end. */
template <int N>
struct SeriesPipe
{
    static constexpr int skew = 3;
    static constexpr int maxSteps = maxChunkFrames + skew * (maxLaneSections - 1);

    StereoBiquad* const* sections;
    const double* input;
    int count;
    double* steps; // maxSteps rows of 8
    V b0, b1, b2, a1, a2;
    V startX1, startX2, startY1, startY2;
    V x1, x2, y1, y2;
    V h2, h3; // y1 as it was two and three steps back
    int starting = 1, nextStart = skew;
    int ending = 0, nextEnd;

    VELL_LANES_INLINE SeriesPipe (StereoBiquad* const* s, const double* in, int n, double* rows) noexcept
        : sections (s), input (in), count (n), steps (rows), nextEnd (n - 1)
    {
        static constexpr double silence[2] = { 0.0, 0.0 };
        const double* st[4][4];
        const double* c[5][4];
        for (int k = 0; k < 4; ++k)
        {
            const StereoBiquad* q = k < N ? sections[k] : nullptr;
            st[0][k] = q != nullptr ? q->x1 : silence;
            st[1][k] = q != nullptr ? q->x2 : silence;
            st[2][k] = q != nullptr ? q->y1 : silence;
            st[3][k] = q != nullptr ? q->y2 : silence;
            c[0][k] = q != nullptr ? &q->b0 : silence;
            c[1][k] = q != nullptr ? &q->b1 : silence;
            c[2][k] = q != nullptr ? &q->b2 : silence;
            c[3][k] = q != nullptr ? &q->a1 : silence;
            c[4][k] = q != nullptr ? &q->a2 : silence;
        }
        b0 = spread (c[0]); b1 = spread (c[1]); b2 = spread (c[2]); a1 = spread (c[3]); a2 = spread (c[4]);
        startX1 = pairs (st[0]); startX2 = pairs (st[1]); startY1 = pairs (st[2]); startY2 = pairs (st[3]);
        x1 = startX1; x2 = startX2; y1 = startY1; y2 = startY2;
        h2 = h3 = y1;
    }

    int numSteps() const noexcept { return count + skew * (N - 1); }

    void step (int t) noexcept
    {
        if (t == nextStart && starting < N)
        {
            const __mmask8 pair = static_cast<__mmask8> (3 << (2 * starting));
            x1 = _mm512_mask_mov_pd (x1, pair, startX1);
            x2 = _mm512_mask_mov_pd (x2, pair, startX2);
            y1 = _mm512_mask_mov_pd (y1, pair, startY1);
            y2 = _mm512_mask_mov_pd (y2, pair, startY2);
            ++starting;
            nextStart += skew;
        }

        // Frame t for section 0 (which has ended when t ≥ count), section
        // k − 1's output of step t − 3 for section k.
        const __m128d x = _mm_loadu_pd (input + 2 * (t < count ? t : count - 1));
        const V u = _mm512_castsi512_pd (_mm512_alignr_epi64 (_mm512_castpd_si512 (h3),
                                                              _mm512_castpd_si512 (_mm512_broadcast_f64x2 (x)), 6));
        // processBiquad's order: the newest output's feedback last.
        V y = add (mul (b0, u), mul (b1, x1));
        y = add (y, mul (b2, x2));
        y = add (y, mul (a2, y2));
        y = add (y, mul (a1, y1));
        h3 = h2; h2 = y1;
        x2 = x1; x1 = u;
        y2 = y1; y1 = y;
        _mm512_store_pd (steps + 8 * t, y);

        if (t == nextEnd && ending < N)
        {
            StereoBiquad& q = *sections[ending];
            storePair (x1, ending, q.x1); storePair (x2, ending, q.x2);
            storePair (y1, ending, q.y1); storePair (y2, ending, q.y2);
            ++ending;
            nextEnd += skew;
        }
    }

    /** The last section's outputs, scaled (output may be input). */
    void finish (double* output, double scale) const noexcept
    {
        const __m128d factor = _mm_set1_pd (scale);
        const double* last = steps + 8 * skew * (N - 1) + 2 * (N - 1);
        for (int i = 0; i < count; ++i)
            _mm_storeu_pd (output + 2 * i, _mm_mul_pd (_mm_load_pd (last + 8 * i), factor));
    }
};

template <int N>
void seriesWavefront (StereoBiquad* const* sections, const double* input, double* output, double scale,
                      int count) noexcept
{
    alignas (64) double rows[SeriesPipe<N>::maxSteps * 8];
    SeriesPipe<N> pipe (sections, input, count, rows);
    const int numSteps = pipe.numSteps();
    for (int t = 0; t < numSteps; ++t)
        pipe.step (t);
    pipe.finish (output, scale);
}

/** The band sections (one vector) and the series in one frame loop: the two
    are independent, each waiting on its own recursion every frame, so side
    by side they take little more than either alone. */
template <int N, bool Weighted>
void parallelBesideSeries (StereoBiquad* const* sections, double* const* outputs, const double* scales,
                           int numSections, SideChainWeighting<2>* weighting, StereoBiquad* const* series,
                           double* seriesOutput, double seriesScale, const double* input, int count) noexcept
{
    alignas (64) double spare[maxChunkFrames * 2];
    alignas (16) double weighted[maxChunkFrames * 2];
    alignas (64) double rows[SeriesPipe<N>::maxSteps * 8];
    LaneGroup g;
    g.load (sections, outputs, scales, numSections, 0, spare);
    SharedInput<Weighted> shared (input, count, weighting, weighted);
    SeriesPipe<N> pipe (series, input, count, rows);
    int t = 0;
    for (; t < count; ++t)
    {
        const V x = shared.frame (t);
        g.step (x, g.x1, g.x2, t);
        g.x2 = g.x1; g.x1 = x;
        pipe.step (t);
    }
    for (const int steps = pipe.numSteps(); t < steps; ++t)
        pipe.step (t);
    shared.finish();
    g.store();
    pipe.finish (seriesOutput, seriesScale);
}

template <bool Weighted>
void runParallelBesideSeries (StereoBiquad* const* sections, double* const* outputs, const double* scales,
                              int numSections, SideChainWeighting<2>* weighting, StereoBiquad* const* series,
                              int numSeries, double* seriesOutput, double seriesScale, const double* input,
                              int count) noexcept
{
    switch (numSeries)
    {
        case 1: parallelBesideSeries<1, Weighted> (sections, outputs, scales, numSections, weighting, series,
                                                   seriesOutput, seriesScale, input, count); break;
        case 2: parallelBesideSeries<2, Weighted> (sections, outputs, scales, numSections, weighting, series,
                                                   seriesOutput, seriesScale, input, count); break;
        case 3: parallelBesideSeries<3, Weighted> (sections, outputs, scales, numSections, weighting, series,
                                                   seriesOutput, seriesScale, input, count); break;
        default: parallelBesideSeries<4, Weighted> (sections, outputs, scales, numSections, weighting, series,
                                                    seriesOutput, seriesScale, input, count); break;
    }
}

inline void runSeries (StereoBiquad* const* sections, int numSections, const double* input, double* output,
                       double scale, int count) noexcept
{
    switch (numSections)
    {
        case 1: seriesWavefront<1> (sections, input, output, scale, count); break;
        case 2: seriesWavefront<2> (sections, input, output, scale, count); break;
        case 3: seriesWavefront<3> (sections, input, output, scale, count); break;
        default: seriesWavefront<4> (sections, input, output, scale, count); break;
    }
}
} // namespace avx512
} // namespace
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

namespace
{
int sectionsPerVectorCap = 4;

#if VELL_WIDE_SECTIONS
// Found as the library loads, so the audio thread never runs the check.
const int sectionsOnProcessor = widestVectorBits() >= 512 ? 4 : (widestVectorBits() >= 256 ? 2 : 1);
#endif
} // namespace

int sectionsPerVector() noexcept
{
#if VELL_WIDE_SECTIONS
    return sectionsOnProcessor < sectionsPerVectorCap ? sectionsOnProcessor : sectionsPerVectorCap;
#else
    return 1;
#endif
}

int limitSectionsPerVector (int cap) noexcept
{
    sectionsPerVectorCap = cap;
    return sectionsPerVector();
}

template <typename Section>
void runParallelBiquads (Section* const* sections, double* const* outputs, const double* scales, int numSections,
                         const double* input, int count, SideChainWeighting<Section::channels>* weighting) noexcept
{
    count = count < 0 ? 0 : (count > maxChunkFrames ? maxChunkFrames : count);
    numSections = numSections < 0 ? 0 : (numSections > maxLaneSections ? maxLaneSections : numSections);
    if (count == 0)
        return;
#if defined(__SSE2__)
    if constexpr (Section::channels == 2)
    {
        if (numSections > 0)
        {
 #if VELL_WIDE_SECTIONS
            const int perVector = sectionsPerVector();
            if (perVector >= 4)
                return avx512::runParallel (sections, outputs, scales, numSections, input, count, weighting);
            if (perVector >= 2)
                return avx2::runParallel (sections, outputs, scales, numSections, input, count, weighting);
 #endif
            return sse2::runParallel (sections, outputs, scales, numSections, input, count, weighting);
        }
    }
#endif
    switch (numSections)
    {
        case 0: parallelPortable<0> (sections, outputs, scales, input, count, weighting); break;
        case 1: parallelPortable<1> (sections, outputs, scales, input, count, weighting); break;
        case 2: parallelPortable<2> (sections, outputs, scales, input, count, weighting); break;
        case 3: parallelPortable<3> (sections, outputs, scales, input, count, weighting); break;
        default: parallelPortable<4> (sections, outputs, scales, input, count, weighting); break;
    }
}

template <typename Section>
void runSeriesBiquads (Section* const* sections, int numSections, const double* input, double* output, double scale,
                       int count) noexcept
{
    count = count < 0 ? 0 : (count > maxChunkFrames ? maxChunkFrames : count);
    numSections = numSections < 0 ? 0 : (numSections > maxLaneSections ? maxLaneSections : numSections);
#if defined(__SSE2__)
    if constexpr (Section::channels == 2)
    {
 #if VELL_WIDE_SECTIONS
        if (numSections > 0 && sectionsPerVector() >= 4)
            return avx512::runSeries (sections, numSections, input, output, scale, count);
 #endif
        switch (numSections)
        {
            case 0: seriesLanes<0> (sections, input, output, scale, count); break;
            case 1: seriesLanes<1> (sections, input, output, scale, count); break;
            case 2: seriesLanes<2> (sections, input, output, scale, count); break;
            case 3: seriesLanes<3> (sections, input, output, scale, count); break;
            default: seriesLanes<4> (sections, input, output, scale, count); break;
        }
        return;
    }
#endif
    switch (numSections)
    {
        case 0: seriesPortable<0> (sections, input, output, scale, count); break;
        case 1: seriesPortable<1> (sections, input, output, scale, count); break;
        case 2: seriesPortable<2> (sections, input, output, scale, count); break;
        case 3: seriesPortable<3> (sections, input, output, scale, count); break;
        default: seriesPortable<4> (sections, input, output, scale, count); break;
    }
}

template <typename Section>
void runParallelAndSeries (Section* const* sections, double* const* outputs, const double* scales, int numSections,
                           SideChainWeighting<Section::channels>* weighting, Section* const* series, int numSeries,
                           double* seriesOutput, double seriesScale, const double* input, int count) noexcept
{
#if VELL_WIDE_SECTIONS
    if constexpr (Section::channels == 2)
    {
        const int frames = count < 0 ? 0 : (count > maxChunkFrames ? maxChunkFrames : count);
        if (frames > 0 && numSections > 0 && numSections <= maxLaneSections && numSeries > 0
            && numSeries <= maxLaneSections && sectionsPerVector() >= 4)
        {
            if (weighting != nullptr)
                avx512::runParallelBesideSeries<true> (sections, outputs, scales, numSections, weighting, series,
                                                       numSeries, seriesOutput, seriesScale, input, frames);
            else
                avx512::runParallelBesideSeries<false> (sections, outputs, scales, numSections, weighting, series,
                                                        numSeries, seriesOutput, seriesScale, input, frames);
            return;
        }
    }
#endif
    runParallelBiquads (sections, outputs, scales, numSections, input, count, weighting);
    runSeriesBiquads (series, numSeries, input, seriesOutput, seriesScale, count);
}

template void runParallelBiquads (Biquad* const*, double* const*, const double*, int, const double*, int,
                                  SideChainWeighting<1>*) noexcept;
template void runParallelBiquads (StereoBiquad* const*, double* const*, const double*, int, const double*, int,
                                  SideChainWeighting<2>*) noexcept;
template void runSeriesBiquads (Biquad* const*, int, const double*, double*, double, int) noexcept;
template void runSeriesBiquads (StereoBiquad* const*, int, const double*, double*, double, int) noexcept;
template void runParallelAndSeries (Biquad* const*, double* const*, const double*, int, SideChainWeighting<1>*,
                                    Biquad* const*, int, double*, double, const double*, int) noexcept;
template void runParallelAndSeries (StereoBiquad* const*, double* const*, const double*, int, SideChainWeighting<2>*,
                                    StereoBiquad* const*, int, double*, double, const double*, int) noexcept;

} // namespace vell
