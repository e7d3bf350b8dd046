/*
 * Provides the half-band branch kernels in up to three builds, portable scalar, SSE2 and AVX2 with
 * FMA, by compiling the same kernel source in each namespace with its own dotLanes. Each dotLanes
 * returns the dot product over even-indexed and over odd-indexed elements as two separate sums. A
 * function-pointer set is picked before main runs: AVX2+FMA when the CPU reports both, otherwise
 * SSE2, or scalar away from x86. branchOutputs for one and two channels calls through that set.
 */
#include "engine/HalfBandKernels.h"

#if defined(__x86_64__) || defined(_M_X64) || defined(__SSE2__)
 #define VELL_X86_KERNELS 1
 #include <immintrin.h>
#endif

namespace vell
{
namespace halfband
{

using BranchFn = void (*) (const double*, int, const double*, int, int, double, int,
                           const double*, double*, bool) noexcept;

// Every kernel sums in four partial sums over steps of 16 doubles (len·C is a
// multiple of 16).

namespace portable
{
// len must be a multiple of 4 here; lanes[0] sums the products at even indices and lanes[1] those
// at odd ones.
inline void dotLanes (const double* a, const double* b, int len, double* lanes) noexcept
{
    double s[4] = { 0.0, 0.0, 0.0, 0.0 };
    for (int i = 0; i < len; i += 4)
    {
        s[0] += a[i] * b[i];
        s[1] += a[i + 1] * b[i + 1];
        s[2] += a[i + 2] * b[i + 2];
        s[3] += a[i + 3] * b[i + 3];
    }
    lanes[0] = s[0] + s[2];
    lanes[1] = s[1] + s[3];
}
#include "engine/HalfBandKernels.inl"
} // namespace portable

#if VELL_X86_KERNELS
namespace sse2
{
inline void dotLanes (const double* a, const double* b, int len, double* lanes) noexcept
{
    __m128d s0 = _mm_setzero_pd(), s1 = _mm_setzero_pd(), s2 = _mm_setzero_pd(), s3 = _mm_setzero_pd();
    for (int i = 0; i < len; i += 8)
    {
        // a is loaded aligned, so it must sit on a 16-byte boundary, while b may be unaligned;
        // each register holds one even-index and one odd-index product.
        s0 = _mm_add_pd (s0, _mm_mul_pd (_mm_load_pd (a + i), _mm_loadu_pd (b + i)));
        s1 = _mm_add_pd (s1, _mm_mul_pd (_mm_load_pd (a + i + 2), _mm_loadu_pd (b + i + 2)));
        s2 = _mm_add_pd (s2, _mm_mul_pd (_mm_load_pd (a + i + 4), _mm_loadu_pd (b + i + 4)));
        s3 = _mm_add_pd (s3, _mm_mul_pd (_mm_load_pd (a + i + 6), _mm_loadu_pd (b + i + 6)));
    }
    _mm_storeu_pd (lanes, _mm_add_pd (_mm_add_pd (s0, s1), _mm_add_pd (s2, s3)));
}
#include "engine/HalfBandKernels.inl"
} // namespace sse2

#pragma GCC push_options
#pragma GCC target("avx2,fma")
namespace avx2
{
inline void dotLanes (const double* a, const double* b, int len, double* lanes) noexcept
{
    __m256d s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd(), s2 = _mm256_setzero_pd(), s3 = _mm256_setzero_pd();
    for (int i = 0; i < len; i += 16)
    {
        // a needs 32-byte alignment here. Fused multiply-add rounds once per step, and the
        // summation order differs from the other builds, so results can differ between kernel sets
        // in the last bits.
        s0 = _mm256_fmadd_pd (_mm256_load_pd (a + i), _mm256_loadu_pd (b + i), s0);
        s1 = _mm256_fmadd_pd (_mm256_load_pd (a + i + 4), _mm256_loadu_pd (b + i + 4), s1);
        s2 = _mm256_fmadd_pd (_mm256_load_pd (a + i + 8), _mm256_loadu_pd (b + i + 8), s2);
        s3 = _mm256_fmadd_pd (_mm256_load_pd (a + i + 12), _mm256_loadu_pd (b + i + 12), s3);
    }
    const __m256d s = _mm256_add_pd (_mm256_add_pd (s0, s1), _mm256_add_pd (s2, s3));
    // Lanes 0 and 2 hold even indices, 1 and 3 odd ones.
    _mm_storeu_pd (lanes, _mm_add_pd (_mm256_castpd256_pd128 (s), _mm256_extractf128_pd (s, 1)));
}
#include "engine/HalfBandKernels.inl"
} // namespace avx2
#pragma GCC pop_options
#endif

namespace
{
struct KernelSet
{
    BranchFn mono;
    BranchFn stereo;
    const char* name;
};

KernelSet baselineKernels() noexcept
{
#if VELL_X86_KERNELS
    return { sse2::branchOutputsMono, sse2::branchOutputsStereo, "sse2" };
#else
    return { portable::branchOutputsMono, portable::branchOutputsStereo, "scalar" };
#endif
}

KernelSet widestKernels() noexcept
{
#if VELL_X86_KERNELS && (defined(__GNUC__) || defined(__clang__))
    // The feature query must be initialised before __builtin_cpu_supports, since this can run
    // during static initialisation.
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        return { avx2::branchOutputsMono, avx2::branchOutputsStereo, "avx2+fma" };
#endif
    return baselineKernels();
}

// Chosen before main() runs; the test hook changes it only between tests.
KernelSet kernels = widestKernels();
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

// Reports which kernel set is active.
const char* kernelName() noexcept { return kernels.name; }

// false forces the baseline set; true repeats the CPU check.
void useWidestKernels (bool widest) noexcept { kernels = widest ? widestKernels() : baselineKernels(); }

} // namespace halfband
} // namespace vell
