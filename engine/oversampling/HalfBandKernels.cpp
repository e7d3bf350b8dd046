#include "engine/oversampling/HalfBandKernels.h"
#include "engine/support/CpuFeatures.h"

#include <type_traits>

#if defined(__x86_64__) || defined(_M_X64) || defined(__SSE2__)
 #define VELL_X86_KERNELS 1
 #include <immintrin.h>
#endif

// The wider sets are built with g++'s per-region target pragmas, which other
// compilers do not honour; those stay with the baseline.
#if VELL_X86_KERNELS && defined(__GNUC__) && ! defined(__clang__)
 #define VELL_WIDE_KERNELS 1
#endif

namespace vell
{
namespace halfband
{

using BranchFn = void (*) (const double*, int, const double*, int, int, double, int,
                           const double*, double*, bool) noexcept;

// Every kernel computes a group of neighbouring outputs at once, in steps of
// up to eight taps: it reads the branch rounded up to its step, which stays
// within the padding (a multiple of 16 taps, zeros past the branch).

namespace portable
{
constexpr int groupOutputs = 4;

template <int C>
inline void dotLanes (const double* a, const double* b, int taps, double (*lanes)[2]) noexcept
{
    for (int j = 0; j < 4; ++j)
    {
        const double* x = b + C * (3 - j);
        double s[4] = { 0.0, 0.0, 0.0, 0.0 };
        for (int i = 0; i < taps * C; i += 4)
            for (int m = 0; m < 4; ++m)
                s[m] += a[i + m] * x[i + m];
        lanes[j][0] = s[0] + s[2];
        lanes[j][1] = s[1] + s[3];
    }
}
#include "engine/oversampling/HalfBandKernels.inl"
} // namespace portable

#if VELL_X86_KERNELS
namespace sse2
{
constexpr int groupOutputs = 4;

inline __m128d madd (__m128d acc, __m128d a, __m128d b) noexcept { return _mm_add_pd (acc, _mm_mul_pd (a, b)); }

// Pairs: output j reads pair v + 3 − j at tap v. Two taps per step, each with
// its own four sums, so eight independent additions are in flight; every
// step loads two new pairs and reuses three.
template <int C>
inline typename std::enable_if<C == 2>::type
dotLanes (const double* a, const double* b, int taps, double (*lanes)[2]) noexcept
{
    __m128d e0 = _mm_setzero_pd(), e1 = e0, e2 = e0, e3 = e0;
    __m128d d0 = e0, d1 = e0, d2 = e0, d3 = e0;
    __m128d b0 = _mm_load_pd (b), b1 = _mm_load_pd (b + 2), b2 = _mm_load_pd (b + 4);
    for (int v = 0; v < taps; v += 2)
    {
        const __m128d t0 = _mm_load_pd (a + 2 * v);
        const __m128d t1 = _mm_load_pd (a + 2 * v + 2);
        const __m128d b3 = _mm_load_pd (b + 2 * v + 6);
        const __m128d b4 = _mm_load_pd (b + 2 * v + 8);
        e3 = madd (e3, t0, b0); e2 = madd (e2, t0, b1); e1 = madd (e1, t0, b2); e0 = madd (e0, t0, b3);
        d3 = madd (d3, t1, b1); d2 = madd (d2, t1, b2); d1 = madd (d1, t1, b3); d0 = madd (d0, t1, b4);
        b0 = b2;
        b1 = b3;
        b2 = b4;
    }
    _mm_storeu_pd (lanes[0], _mm_add_pd (e0, d0));
    _mm_storeu_pd (lanes[1], _mm_add_pd (e1, d1));
    _mm_storeu_pd (lanes[2], _mm_add_pd (e2, d2));
    _mm_storeu_pd (lanes[3], _mm_add_pd (e3, d3));
}

// Single samples: output j reads b[i + 3 − j]. Four taps per step in two
// halves with sums of their own; four new vectors loaded, two reused.
template <int C>
inline typename std::enable_if<C == 1>::type
dotLanes (const double* a, const double* b, int taps, double (*lanes)[2]) noexcept
{
    __m128d e0 = _mm_setzero_pd(), e1 = e0, e2 = e0, e3 = e0;
    __m128d d0 = e0, d1 = e0, d2 = e0, d3 = e0;
    __m128d v0 = _mm_loadu_pd (b), v1 = _mm_loadu_pd (b + 1);
    for (int i = 0; i < taps; i += 4)
    {
        const __m128d t0 = _mm_load_pd (a + i);
        const __m128d t1 = _mm_load_pd (a + i + 2);
        const __m128d v2 = _mm_loadu_pd (b + i + 2);
        const __m128d v3 = _mm_loadu_pd (b + i + 3);
        const __m128d v4 = _mm_loadu_pd (b + i + 4);
        const __m128d v5 = _mm_loadu_pd (b + i + 5);
        e3 = madd (e3, t0, v0); e2 = madd (e2, t0, v1); e1 = madd (e1, t0, v2); e0 = madd (e0, t0, v3);
        d3 = madd (d3, t1, v2); d2 = madd (d2, t1, v3); d1 = madd (d1, t1, v4); d0 = madd (d0, t1, v5);
        v0 = v4;
        v1 = v5;
    }
    _mm_storeu_pd (lanes[0], _mm_add_pd (e0, d0));
    _mm_storeu_pd (lanes[1], _mm_add_pd (e1, d1));
    _mm_storeu_pd (lanes[2], _mm_add_pd (e2, d2));
    _mm_storeu_pd (lanes[3], _mm_add_pd (e3, d3));
}
#include "engine/oversampling/HalfBandKernels.inl"
} // namespace sse2

#endif

#if VELL_WIDE_KERNELS
#pragma GCC push_options
#pragma GCC target("avx2,fma")
// Fused multiply-adds only where written: a contraction the compiler picks
// could differ between the unrolled outputs of a group and a lone output,
// and the samples would then depend on how a stream is split into calls.
#pragma GCC optimize("fp-contract=off")
namespace avx2
{
constexpr int groupOutputs = 4;

// Lanes 0 and 2 of a four-lane sum hold even indices, 1 and 3 odd ones.
inline void storeHalves (double* lanes, __m256d s) noexcept
{
    _mm_storeu_pd (lanes, _mm_add_pd (_mm256_castpd256_pd128 (s), _mm256_extractf128_pd (s, 1)));
}

// Two pairs per vector: output j reads b[i + 2·(3 − j)]. Four taps per step
// in two halves with sums of their own; four new vectors loaded, two reused.
template <int C>
inline typename std::enable_if<C == 2>::type
dotLanes (const double* a, const double* b, int taps, double (*lanes)[2]) noexcept
{
    __m256d e0 = _mm256_setzero_pd(), e1 = e0, e2 = e0, e3 = e0;
    __m256d d0 = e0, d1 = e0, d2 = e0, d3 = e0;
    __m256d v0 = _mm256_loadu_pd (b), v1 = _mm256_loadu_pd (b + 2);
    for (int i = 0; i < 2 * taps; i += 8)
    {
        const __m256d t0 = _mm256_load_pd (a + i);
        const __m256d t1 = _mm256_load_pd (a + i + 4);
        const __m256d v2 = _mm256_loadu_pd (b + i + 4);
        const __m256d v3 = _mm256_loadu_pd (b + i + 6);
        const __m256d v4 = _mm256_loadu_pd (b + i + 8);
        const __m256d v5 = _mm256_loadu_pd (b + i + 10);
        e3 = _mm256_fmadd_pd (t0, v0, e3); e2 = _mm256_fmadd_pd (t0, v1, e2);
        e1 = _mm256_fmadd_pd (t0, v2, e1); e0 = _mm256_fmadd_pd (t0, v3, e0);
        d3 = _mm256_fmadd_pd (t1, v2, d3); d2 = _mm256_fmadd_pd (t1, v3, d2);
        d1 = _mm256_fmadd_pd (t1, v4, d1); d0 = _mm256_fmadd_pd (t1, v5, d0);
        v0 = v4;
        v1 = v5;
    }
    storeHalves (lanes[0], _mm256_add_pd (e0, d0));
    storeHalves (lanes[1], _mm256_add_pd (e1, d1));
    storeHalves (lanes[2], _mm256_add_pd (e2, d2));
    storeHalves (lanes[3], _mm256_add_pd (e3, d3));
}

// Single samples: output j reads b[i + 3 − j]; eight taps per step in two
// halves with sums of their own.
template <int C>
inline typename std::enable_if<C == 1>::type
dotLanes (const double* a, const double* b, int taps, double (*lanes)[2]) noexcept
{
    __m256d e0 = _mm256_setzero_pd(), e1 = e0, e2 = e0, e3 = e0;
    __m256d d0 = e0, d1 = e0, d2 = e0, d3 = e0;
    for (int i = 0; i < taps; i += 8)
    {
        const __m256d t0 = _mm256_load_pd (a + i);
        const __m256d t1 = _mm256_load_pd (a + i + 4);
        e3 = _mm256_fmadd_pd (t0, _mm256_loadu_pd (b + i), e3);
        e2 = _mm256_fmadd_pd (t0, _mm256_loadu_pd (b + i + 1), e2);
        e1 = _mm256_fmadd_pd (t0, _mm256_loadu_pd (b + i + 2), e1);
        e0 = _mm256_fmadd_pd (t0, _mm256_loadu_pd (b + i + 3), e0);
        d3 = _mm256_fmadd_pd (t1, _mm256_loadu_pd (b + i + 4), d3);
        d2 = _mm256_fmadd_pd (t1, _mm256_loadu_pd (b + i + 5), d2);
        d1 = _mm256_fmadd_pd (t1, _mm256_loadu_pd (b + i + 6), d1);
        d0 = _mm256_fmadd_pd (t1, _mm256_loadu_pd (b + i + 7), d0);
    }
    storeHalves (lanes[0], _mm256_add_pd (e0, d0));
    storeHalves (lanes[1], _mm256_add_pd (e1, d1));
    storeHalves (lanes[2], _mm256_add_pd (e2, d2));
    storeHalves (lanes[3], _mm256_add_pd (e3, d3));
}
#include "engine/oversampling/HalfBandKernels.inl"
} // namespace avx2
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f,avx2,fma")
#pragma GCC optimize("fp-contract=off")
// g++ 12 takes the undefined upper half in its own 512-bit intrinsics for an
// uninitialised variable.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
namespace avx512
{
// Sixteen outputs per pass, each with one eight-lane sum: a single chain per
// output, so the group must be wide enough to keep both multiply-add units
// busy for the whole latency of one (eight measured a quarter slower), and a
// block of 32 frames is two whole groups.
constexpr int groupOutputs = 16;
static_assert (groupOutputs - 1 <= framesReadBeyondNewest, "the history's spare frames are too few");

// An eight-lane sum holds in its lanes what the four-lane kernels' two sums
// hold in theirs (pairs: taps 4s, 4s + 1 below, 4s + 2, 4s + 3 above; single
// samples: taps 8s..8s + 3 below, 8s + 4..8s + 7 above). Adding the halves
// and then as storeHalves repeats their additions exactly.
inline void storeHalves (double* lanes, __m512d s) noexcept
{
    const __m256d h = _mm256_add_pd (_mm512_castpd512_pd256 (s), _mm512_extractf64x4_pd (s, 1));
    _mm_storeu_pd (lanes, _mm_add_pd (_mm256_castpd256_pd128 (h), _mm256_extractf128_pd (h, 1)));
}

// Four taps of both channels per vector: output j reads b[i + 2·(g − 1 − j)],
// which output j + 4 read a step earlier. Of the vectors a step reads, the
// four newest are loaded and kept for the next two steps; the four oldest
// are read again from memory, which keeps the group's sums and the kept
// vectors within the 32 registers.
inline void pairSums (const double* a, const double* b, int taps, __m512d* s) noexcept
{
    constexpr int g = groupOutputs;
    constexpr int kept = g - 8;
    __m512d v[kept];
#pragma GCC unroll 16
    for (int j = 0; j < g; ++j)
        s[j] = _mm512_setzero_pd();
#pragma GCC unroll 16
    for (int m = 0; m < kept; ++m)
        v[m] = _mm512_loadu_pd (b + 2 * (m + 4));
    for (int i = 0; i < 2 * taps; i += 8)
    {
        const __m512d t = _mm512_loadu_pd (a + i);
#pragma GCC unroll 4
        for (int m = 0; m < 4; ++m)
            s[g - 1 - m] = _mm512_fmadd_pd (t, _mm512_loadu_pd (b + i + 2 * m), s[g - 1 - m]);
#pragma GCC unroll 16
        for (int m = 4; m < g - 4; ++m)
            s[g - 1 - m] = _mm512_fmadd_pd (t, v[m - 4], s[g - 1 - m]);
#pragma GCC unroll 16
        for (int m = 0; m < kept - 4; ++m)
            v[m] = v[m + 4];
#pragma GCC unroll 4
        for (int m = g - 4; m < g; ++m)
        {
            v[m - 8] = _mm512_loadu_pd (b + i + 2 * m);
            s[g - 1 - m] = _mm512_fmadd_pd (t, v[m - 8], s[g - 1 - m]);
        }
    }
}

// Four outputs' (channel 0, channel 1) pairs side by side from their sums:
// the additions of storeHalves, done for four sums at once by first pairing
// the halves, then the quarters.
inline __m512d fourOutputs (const __m512d* s) noexcept
{
    const __m512d h01 = _mm512_add_pd (_mm512_shuffle_f64x2 (s[0], s[1], 0x44), _mm512_shuffle_f64x2 (s[0], s[1], 0xee));
    const __m512d h23 = _mm512_add_pd (_mm512_shuffle_f64x2 (s[2], s[3], 0x44), _mm512_shuffle_f64x2 (s[2], s[3], 0xee));
    return _mm512_add_pd (_mm512_shuffle_f64x2 (h01, h23, 0x88), _mm512_shuffle_f64x2 (h01, h23, 0xdd));
}

template <int C>
inline typename std::enable_if<C == 2>::type
dotLanes (const double* a, const double* b, int taps, double (*lanes)[2]) noexcept
{
    constexpr int g = groupOutputs;
    __m512d s[g];
    pairSums (a, b, taps, s);
#pragma GCC unroll 4
    for (int q = 0; q < g / 4; ++q)
        _mm512_storeu_pd (lanes[4 * q], fourOutputs (s + 4 * q));
}

// Eight taps per vector: output j reads b[i + 7 − j].
template <int C>
inline typename std::enable_if<C == 1>::type
dotLanes (const double* a, const double* b, int taps, double (*lanes)[2]) noexcept
{
    constexpr int g = groupOutputs;
    __m512d s[g];
#pragma GCC unroll 16
    for (int j = 0; j < g; ++j)
        s[j] = _mm512_setzero_pd();
    for (int i = 0; i < taps; i += 8)
    {
        const __m512d t = _mm512_loadu_pd (a + i);
#pragma GCC unroll 16
        for (int j = 0; j < g; ++j)
            s[j] = _mm512_fmadd_pd (t, _mm512_loadu_pd (b + i + g - 1 - j), s[j]);
    }
#pragma GCC unroll 16
    for (int j = 0; j < g; ++j)
        storeHalves (lanes[j], s[j]);
}
#include "engine/oversampling/HalfBandKernels.inl"

// Stereo, with whole groups written straight from the vectors: the centre
// terms come four frames at a time (their history runs newest first, so the
// four are put in reverse), with the products and sums of emitOutput. The
// last, part-filled group takes the path of the other sets.
void branchOutputsStereoDirect (const double* taps, int len, const double* hist, int newest, int n,
                                double centre, int centreOffset, const double* centreHist,
                                double* output, bool interpolating) noexcept
{
    constexpr int g = groupOutputs;
    const __m512d c = _mm512_set1_pd (centre);
    const __m512i firstTwo = _mm512_setr_epi64 (0, 1, 8, 9, 2, 3, 10, 11);
    const __m512i lastTwo = _mm512_setr_epi64 (4, 5, 12, 13, 6, 7, 14, 15);
    int k = 0;
    for (; k + g <= n; k += g)
    {
        __m512d s[g];
        pairSums (taps, hist + (newest - k - (g - 1)) * 2, len, s);
#pragma GCC unroll 4
        for (int q = 0; q < g / 4; ++q)
        {
            const int first = k + 4 * q;
            const __m512d sums = fourOutputs (s + 4 * q);
            const __m512d back = _mm512_loadu_pd (centreHist + (newest - first - 3 + centreOffset) * 2);
            const __m512d scaled = _mm512_mul_pd (c, _mm512_shuffle_f64x2 (back, back, 0x1b));
            if (interpolating)
            {
                _mm512_storeu_pd (output + 4 * first, _mm512_permutex2var_pd (scaled, firstTwo, sums));
                _mm512_storeu_pd (output + 4 * first + 8, _mm512_permutex2var_pd (scaled, lastTwo, sums));
            }
            else
            {
                _mm512_storeu_pd (output + 2 * first, _mm512_add_pd (sums, scaled));
            }
        }
    }
    if (k < n)
        branchOutputsImpl<2> (taps, len, hist, newest - k, n - k, centre, centreOffset, centreHist,
                              output + k * (interpolating ? 4 : 2), interpolating);
}
} // namespace avx512
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

namespace
{
struct KernelSet
{
    BranchFn mono;
    BranchFn stereo;
    const char* name;
    int bits;
};

constexpr KernelSet baselineKernels() noexcept
{
#if VELL_X86_KERNELS
    return { sse2::branchOutputsMono, sse2::branchOutputsStereo, "sse2", 128 };
#else
    return { portable::branchOutputsMono, portable::branchOutputsStereo, "scalar", 64 };
#endif
}

// The widest set the processor has, at most maxBits wide. The AVX2 and
// AVX-512 sets add every lane in the same order, so they give identical
// samples; the baseline has no fused multiply-add and differs in the last bits.
KernelSet widestKernels (int maxBits) noexcept
{
#if VELL_WIDE_KERNELS
    const int bits = maxBits < widestVectorBits() ? maxBits : widestVectorBits();
    if (bits >= 512)
        return { avx512::branchOutputsMono, avx512::branchOutputsStereoDirect, "avx512f", 512 };
    if (bits >= 256)
        return { avx2::branchOutputsMono, avx2::branchOutputsStereo, "avx2+fma", 256 };
#else
    (void) maxBits;
#endif
    return baselineKernels();
}

// Starts as the baseline (constant-initialised, so usable by any static
// initialiser) and is widened before main() runs; the test hooks change it
// only between tests.
KernelSet kernels = baselineKernels();
const bool widened = (kernels = widestKernels (512), true);
} // namespace

template <>
void branchOutputs<1> (const double* taps, int len, const double* hist, int newest, int n,
                       double centre, int centreOffset, const double* centreHist,
                       double* output, bool interpolating) noexcept
{
    kernels.mono (taps, len, hist, newest, n, centre, centreOffset, centreHist, output, interpolating);
}

template <>
void branchOutputs<2> (const double* taps, int len, const double* hist, int newest, int n,
                       double centre, int centreOffset, const double* centreHist,
                       double* output, bool interpolating) noexcept
{
    kernels.stereo (taps, len, hist, newest, n, centre, centreOffset, centreHist, output, interpolating);
}

const char* kernelName() noexcept { return kernels.name; }

void useWidestKernels (bool widest) noexcept { kernels = widest ? widestKernels (512) : baselineKernels(); }

int limitKernelWidth (int bits) noexcept
{
    kernels = widestKernels (bits);
    return kernels.bits;
}

} // namespace halfband
} // namespace vell
