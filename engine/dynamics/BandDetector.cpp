#include "engine/dynamics/BandDetector.h"
#include "engine/support/CpuFeatures.h"

#include "engine/filters/FilterDesign.h"
#include "engine/filters/OnePole.h"

#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__)
 #include <immintrin.h>
#endif

namespace vell
{

namespace
{
// Rises from 0 at u = 0 to 1 at u = 1 with three vanishing derivatives at
// both ends. A test value that is not a number (0/0) counts as no rise.
// The cubic factor is formed as (35 − 84u) + u²·(70 − 20u): its two halves
// are independent, so a frame waits on two multiply-adds instead of three
// (the vector forms of the detector use the same operations).
inline double smoothStep (double u) noexcept
{
    if (! (u > 0.0))
        return 0.0;
    if (u > 1.0)
        return 1.0;
    const double u2 = u * u;
    return u2 * u2 * ((35.0 - 84.0 * u) + u2 * (70.0 - 20.0 * u));
}

constexpr double followFrequencyHz = 183.23389971985694;   // 1 ms
constexpr double averageFrequencyHz = 9.161694985992847;   // 20 ms
constexpr double powerSmootherHz = 7440.476190476191;
// Tests against the rise tolerance (2.5 %) multiply by its reciprocal: a
// division there would sit in the recursion of every sample.
constexpr double inverseRiseTolerance = 40.0;

// The power ratio (10 dB) from which a transient starts to shorten the
// release; from twice that (13 dB) on the release is the fast one.
const double transientPowerRatio = [] {
    const double a = std::exp (10.0 * 0.1151292546497023);
    return a * a;
}();
const double inverseTransientPowerRatio = 1.0 / transientPowerRatio;

// Any frequency from 0.5 on passes the gain through. Times that give no
// finite frequency get 1.0 rather than ∞, so that mixing them with the
// other frequency by weights of 0 never forms 0·∞.
double normalisedTimeFrequency (double ms, double rate) noexcept
{
    if (! (ms > 0.0) || ! (rate > 0.0))
        return 1.0;
    const double f = timeToOnePoleFrequency (ms / 1000.0) / rate;
    return std::isfinite (f) ? f : 1.0;
}
} // namespace

template <int Channels>
void PowerSmoother<Channels>::designBessel (double f) noexcept
{
    ThirdOrderSection designed;
    designBesselLowpass3 (designed, f);
    b0 = designed.b0;
    b1 = designed.b1;
    b2 = designed.b2;
    b3 = designed.b3;
    a0 = 1.0;
    a1 = designed.a1;
    a2 = designed.a2;
    a3 = designed.a3;
    clear();
}

template <int Channels>
void PowerSmoother<Channels>::clear() noexcept
{
    for (int c = 0; c < Channels; ++c)
        x1[c] = x2[c] = x3[c] = y1[c] = y2[c] = y3[c] = 0.0;
}

template <int Channels>
BandDetector<Channels>::BandDetector() noexcept
{
    reset();
}

template <int Channels>
void BandDetector<Channels>::prepare (double oversampledRate) noexcept
{
    powerSmoother.designBessel (powerSmootherHz / oversampledRate);

    const auto follow = makePrewarpedOnePole (followFrequencyHz / oversampledRate);
    followB0 = follow.b0;
    followB1 = follow.b1;
    followA1 = follow.a1;

    const auto average = makePrewarpedOnePole (averageFrequencyHz / oversampledRate);
    averageB0 = average.b0;
    averageB1 = average.b1;
    averageA1 = average.a1;

    fastReleaseFreq = followFrequencyHz / oversampledRate;
}

template <int Channels>
void BandDetector<Channels>::prepareLike (const BandDetector& prepared) noexcept
{
    // The smoother's design with a cleared state, as designBessel leaves it.
    powerSmoother = prepared.powerSmoother;
    powerSmoother.clear();

    followB0 = prepared.followB0;
    followB1 = prepared.followB1;
    followA1 = prepared.followA1;
    averageB0 = prepared.averageB0;
    averageB1 = prepared.averageB1;
    averageA1 = prepared.averageA1;
    fastReleaseFreq = prepared.fastReleaseFreq;
}

template <int Channels>
void BandDetector<Channels>::reset() noexcept
{
    powerSmoother.clear();
    for (int c = 0; c < Channels; ++c)
    {
        followX1[c] = followY1[c] = 0.0;
        averageX1[c] = averageY1[c] = 0.0;
        gainX1[c] = gainY1[c] = 1.0;
    }
}

template <int Channels>
void BandDetector<Channels>::setTimes (double attackMs, double releaseMs, double oversampledRate) noexcept
{
    attackFreq = normalisedTimeFrequency (attackMs, oversampledRate);
    releaseFreq = normalisedTimeFrequency (releaseMs, oversampledRate);
    const auto attack = makeUnwarpedOnePole (attackFreq);
    attackB0 = attack.b0;
    attackB1 = attack.b1;
    attackA1 = attack.a1;
    programRelease = 1;
}

#if defined(__SSE2__)
namespace
{
namespace sse2
{
#include "engine/dynamics/DetectorTwoLane.inl"
} // namespace sse2

/** How many detectors share one vector here (defined below). */
int detectorsPerVector() noexcept;
} // namespace
#endif

#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__)
 #define VELL_WIDE_DETECTORS 1
#endif

#if VELL_WIDE_DETECTORS
// The lane forms of processDetectors (DetectorLanes.inl): two detectors per
// AVX2 vector, four per AVX-512 one. One instruction then serves several
// detectors; a pair costs about a fifth less than two detectors run one after
// the other. Products must round as in the two-lane form, so no multiply and
// add may fuse (AVX-512 brings FMA with it).
#pragma GCC push_options
#pragma GCC target("avx2")
#pragma GCC optimize("fp-contract=off")
namespace
{
namespace avx2
{
using V = __m256d;
using M = __m256d;
constexpr int detectors = 2;

inline V broadcast (double v) noexcept { return _mm256_set1_pd (v); }
inline V zeroLanes() noexcept { return _mm256_setzero_pd(); }
inline V spread (const double* v) noexcept { return _mm256_set_pd (v[1], v[1], v[0], v[0]); }
inline M maskOf (const bool* b) noexcept
{
    const long long first = -static_cast<long long> (b[0]), second = -static_cast<long long> (b[1]);
    return _mm256_castsi256_pd (_mm256_set_epi64x (second, second, first, first));
}
inline V swapChannels (V v) noexcept { return _mm256_permute_pd (v, 0x5); }
inline M maskAnd (M a, M b) noexcept { return _mm256_and_pd (a, b); }
inline M maskOr (M a, M b) noexcept { return _mm256_or_pd (a, b); }
/** !a && b */
inline M maskAndNot (M a, M b) noexcept { return _mm256_andnot_pd (a, b); }
inline M maskNot (M a) noexcept { return _mm256_xor_pd (a, _mm256_castsi256_pd (_mm256_set1_epi64x (-1))); }
/** Per detector: set in both of its lanes when set in both. */
inline M bothChannels (M m) noexcept { return _mm256_and_pd (m, swapChannels (m)); }
inline bool anyLane (M m) noexcept { return _mm256_movemask_pd (m) != 0; }
/** m ? a : b, lane by lane. */
inline V pick (M m, V a, V b) noexcept { return _mm256_blendv_pd (b, a, m); }
inline M gt (V a, V b) noexcept { return _mm256_cmp_pd (a, b, _CMP_GT_OQ); }
inline M ge (V a, V b) noexcept { return _mm256_cmp_pd (a, b, _CMP_GE_OQ); }
inline M lt (V a, V b) noexcept { return _mm256_cmp_pd (a, b, _CMP_LT_OQ); }
inline M le (V a, V b) noexcept { return _mm256_cmp_pd (a, b, _CMP_LE_OQ); }
inline M equal (V a, V b) noexcept { return _mm256_cmp_pd (a, b, _CMP_EQ_OQ); }
inline M notEqual (V a, V b) noexcept { return _mm256_cmp_pd (a, b, _CMP_NEQ_UQ); }
inline V add (V a, V b) noexcept { return _mm256_add_pd (a, b); }
inline V sub (V a, V b) noexcept { return _mm256_sub_pd (a, b); }
inline V mul (V a, V b) noexcept { return _mm256_mul_pd (a, b); }
inline V divide (V a, V b) noexcept { return _mm256_div_pd (a, b); }
inline V sqrtLanes (V a) noexcept { return _mm256_sqrt_pd (a); }
inline V maxLanes (V a, V b) noexcept { return _mm256_max_pd (a, b); }
inline V minLanes (V a, V b) noexcept { return _mm256_min_pd (a, b); }
inline V loadFrames (const double* const* at) noexcept
{
    return _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_loadu_pd (at[0])), _mm_loadu_pd (at[1]), 1);
}
inline void storeFrames (double* const* at, V v) noexcept
{
    _mm_storeu_pd (at[0], _mm256_castpd256_pd128 (v));
    _mm_storeu_pd (at[1], _mm256_extractf128_pd (v, 1));
}
inline void storeAll (double* to, V v) noexcept { _mm256_storeu_pd (to, v); }
/** Each detector's first lane of a, then of b. */
inline V firstWithSecond (V a, V b) noexcept { return _mm256_unpacklo_pd (a, b); }
inline V firstOfPair (V v) noexcept { return _mm256_movedup_pd (v); }
inline V secondOfPair (V v) noexcept { return _mm256_permute_pd (v, 0xF); }

namespace twoLane
{
#include "engine/dynamics/DetectorTwoLane.inl"
} // namespace twoLane

#include "engine/dynamics/DetectorLanes.inl"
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
using M = __mmask8;
constexpr int detectors = 4;

inline V broadcast (double v) noexcept { return _mm512_set1_pd (v); }
inline V zeroLanes() noexcept { return _mm512_setzero_pd(); }
inline V spread (const double* v) noexcept { return _mm512_set_pd (v[3], v[3], v[2], v[2], v[1], v[1], v[0], v[0]); }
inline M maskOf (const bool* b) noexcept
{
    unsigned bits = 0;
    for (int k = 0; k < detectors; ++k)
        bits |= b[k] ? 3u << (2 * k) : 0u;
    return static_cast<M> (bits);
}
inline V swapChannels (V v) noexcept { return _mm512_permute_pd (v, 0x55); }
inline M maskAnd (M a, M b) noexcept { return static_cast<M> (a & b); }
inline M maskOr (M a, M b) noexcept { return static_cast<M> (a | b); }
/** !a && b */
inline M maskAndNot (M a, M b) noexcept { return static_cast<M> (~a & b); }
inline M maskNot (M a) noexcept { return static_cast<M> (~a); }
/** Per detector: set in both of its lanes when set in both. */
inline M bothChannels (M m) noexcept
{
    const unsigned swapped = ((m & 0x55u) << 1) | ((m >> 1) & 0x55u);
    return static_cast<M> (m & swapped);
}
inline bool anyLane (M m) noexcept { return m != 0; }
/** m ? a : b, lane by lane. */
inline V pick (M m, V a, V b) noexcept { return _mm512_mask_blend_pd (m, b, a); }
inline M gt (V a, V b) noexcept { return _mm512_cmp_pd_mask (a, b, _CMP_GT_OQ); }
inline M ge (V a, V b) noexcept { return _mm512_cmp_pd_mask (a, b, _CMP_GE_OQ); }
inline M lt (V a, V b) noexcept { return _mm512_cmp_pd_mask (a, b, _CMP_LT_OQ); }
inline M le (V a, V b) noexcept { return _mm512_cmp_pd_mask (a, b, _CMP_LE_OQ); }
inline M equal (V a, V b) noexcept { return _mm512_cmp_pd_mask (a, b, _CMP_EQ_OQ); }
inline M notEqual (V a, V b) noexcept { return _mm512_cmp_pd_mask (a, b, _CMP_NEQ_UQ); }
inline V add (V a, V b) noexcept { return _mm512_add_pd (a, b); }
inline V sub (V a, V b) noexcept { return _mm512_sub_pd (a, b); }
inline V mul (V a, V b) noexcept { return _mm512_mul_pd (a, b); }
inline V divide (V a, V b) noexcept { return _mm512_div_pd (a, b); }
inline V sqrtLanes (V a) noexcept { return _mm512_sqrt_pd (a); }
inline V maxLanes (V a, V b) noexcept { return _mm512_max_pd (a, b); }
inline V minLanes (V a, V b) noexcept { return _mm512_min_pd (a, b); }
inline V loadFrames (const double* const* at) noexcept
{
    V v = _mm512_castpd128_pd512 (_mm_loadu_pd (at[0]));
    v = _mm512_insertf64x2 (v, _mm_loadu_pd (at[1]), 1);
    v = _mm512_insertf64x2 (v, _mm_loadu_pd (at[2]), 2);
    return _mm512_insertf64x2 (v, _mm_loadu_pd (at[3]), 3);
}
inline void storeFrames (double* const* at, V v) noexcept
{
    _mm_storeu_pd (at[0], _mm512_castpd512_pd128 (v));
    _mm_storeu_pd (at[1], _mm512_extractf64x2_pd (v, 1));
    _mm_storeu_pd (at[2], _mm512_extractf64x2_pd (v, 2));
    _mm_storeu_pd (at[3], _mm512_extractf64x2_pd (v, 3));
}
inline void storeAll (double* to, V v) noexcept { _mm512_storeu_pd (to, v); }
/** Each detector's first lane of a, then of b. */
inline V firstWithSecond (V a, V b) noexcept { return _mm512_unpacklo_pd (a, b); }
inline V firstOfPair (V v) noexcept { return _mm512_movedup_pd (v); }
inline V secondOfPair (V v) noexcept { return _mm512_permute_pd (v, 0xFF); }

namespace twoLane
{
#include "engine/dynamics/DetectorTwoLane.inl"
} // namespace twoLane

#include "engine/dynamics/DetectorLanes.inl"
} // namespace avx512
} // namespace
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

template <int Channels>
void BandDetector<Channels>::process (const Chunk& input, Chunk& level, Chunk& gain, double inverseThreshold) noexcept
{
    // Callers pass 1..32 frames; anything else must not run off the buffers.
    const int n = input.count < 0 ? 0 : (input.count > maxChunkFrames ? maxChunkFrames : input.count);
    level.count = n;
    gain.count = n;

#if defined(__SSE2__)
    if constexpr (Channels == 2)
    {
 #if VELL_WIDE_DETECTORS
        // The AVX form wherever the AVX2 lane forms are in use.
        if (detectorsPerVector() > 1)
        {
            avx2::twoLane::processTwoLane (*this, input, level, gain, inverseThreshold, n);
            return;
        }
 #endif
        sse2::processTwoLane (*this, input, level, gain, inverseThreshold, n);
        return;
    }
#endif

    double power[maxChunkFrames][Channels];
    double average[maxChunkFrames][Channels];

    // Power, smoothed by the Bessel low-pass.
    auto& s = powerSmoother;
    for (int i = 0; i < n; ++i)
    {
        for (int c = 0; c < Channels; ++c)
        {
            const double x = input.samples[i * Channels + c];
            const double p = x * x;
            // The newest output's feedback comes last, so the recursion waits
            // for one multiply and one add per sample.
            const double y = s.b0 * p + s.b1 * s.x1[c] + s.b2 * s.x2[c] + s.b3 * s.x3[c]
                           + s.a3 * s.y3[c] + s.a2 * s.y2[c] + s.a1 * s.y1[c];
            s.x3[c] = s.x2[c]; s.x2[c] = s.x1[c]; s.x1[c] = p;
            s.y3[c] = s.y2[c]; s.y2[c] = s.y1[c]; s.y1[c] = y;
            power[i][c] = y;
        }
    }

    // The slow average the follower is compared with after transients.
    const bool programDependent = programRelease == 1;
    if (programDependent)
    {
        for (int i = 0; i < n; ++i)
        {
            for (int c = 0; c < Channels; ++c)
            {
                const double p = power[i][c];
                const double y = averageB0 * p + averageB1 * averageX1[c] + averageA1 * averageY1[c];
                averageX1[c] = p;
                averageY1[c] = y;
                average[i][c] = y;
            }
        }
    }

    // Follower: rises are taken at once, falls decay with the 1 ms one-pole.
    for (int i = 0; i < n; ++i)
    {
        for (int c = 0; c < Channels; ++c)
        {
            const double p = power[i][c];
            const double w = smoothStep ((p / followY1[c] - 1.0) * inverseRiseTolerance);
            double y = followB0 * p + followB1 * followX1[c] + followA1 * followY1[c];
            y = y * (1.0 - w) + p * w;
            followX1[c] = p;
            followY1[c] = y;
            power[i][c] = y;
            level.samples[i * Channels + c] = std::sqrt (y > 0.0 ? y : 0.0);
        }
    }

    // Gain computer and smoother.
    const bool expands = curve.invRatio > 1.0;
    constexpr double channelShare = 1.0 / Channels;
    for (int i = 0; i < n; ++i)
    {
        double target[Channels];
        for (int c = 0; c < Channels; ++c)
            target[c] = curve.eval (level.samples[i * Channels + c], inverseThreshold);

        double fRelease = releaseFreq;
        if (programDependent)
        {
            double v = 0.0;
            for (int c = 0; c < Channels; ++c)
                v += smoothStep ((power[i][c] / average[i][c] - transientPowerRatio) * inverseTransientPowerRatio);
            v *= channelShare;
            fRelease = (1.0 - v) * releaseFreq + v * fastReleaseFreq;
        }

        // r > 0: the gain is moving in the attack direction.
        double w = 0.0;
        for (int c = 0; c < Channels; ++c)
        {
            const double r = expands ? target[c] / gainY1[c] - 1.0 : gainY1[c] / target[c] - 1.0;
            w += smoothStep (r * inverseRiseTolerance);
        }
        w *= channelShare;

        double b0, b1, a1;
        if (! expands && w == 1.0)
        {
            b0 = attackB0;
            b1 = attackB1;
            a1 = attackA1;
        }
        else
        {
            const double f = (1.0 - w) * fRelease + w * attackFreq;
            if (! (f == gainFreq))
            {
                const auto k = makeUnwarpedOnePole (f);
                gainB0 = k.b0;
                gainB1 = k.b1;
                gainA1 = k.a1;
                gainFreq = f;
            }
            b0 = gainB0;
            b1 = gainB1;
            a1 = gainA1;
        }

        for (int c = 0; c < Channels; ++c)
        {
            const double y = b0 * target[c] + b1 * gainX1[c] + a1 * gainY1[c];
            gainX1[c] = target[c];
            gainY1[c] = y;
            gain.samples[i * Channels + c] = y;
        }
    }
}

namespace
{
/** How many detectors share one vector on this processor: 4 with AVX-512,
    2 with AVX2, else 1 (each runs alone). */
int detectorsPerVectorCap = 4;

#if VELL_WIDE_DETECTORS
// Found as the library loads, so the audio thread never runs the check.
const int detectorsOnProcessor = widestVectorBits() >= 512 ? 4 : (widestVectorBits() >= 256 ? 2 : 1);
#endif

int detectorsPerVector() noexcept
{
#if VELL_WIDE_DETECTORS
    return detectorsOnProcessor < detectorsPerVectorCap ? detectorsOnProcessor : detectorsPerVectorCap;
#else
    return 1;
#endif
}
} // namespace

int limitDetectorsPerVector (int cap) noexcept
{
    detectorsPerVectorCap = cap;
    return detectorsPerVector();
}

bool wideDetectorsInUse() noexcept
{
    return detectorsPerVector() > 1;
}

template <int Channels>
void processDetectors (const DetectorJob<Channels>* jobs, int numJobs) noexcept
{
    int k = 0;
#if VELL_WIDE_DETECTORS
    if constexpr (Channels == 2)
    {
        auto framesOf = [] (const DetectorJob<2>& job)
        {
            const int count = job.input->count;
            return count < 0 ? 0 : (count > maxChunkFrames ? maxChunkFrames : count);
        };
        // Runs of neighbouring jobs with one frame count share a vector.
        auto group = [&] (int size)
        {
            const int n = framesOf (jobs[k]);
            for (int j = k + 1; j < k + size; ++j)
                if (framesOf (jobs[j]) != n)
                    return -1;
            for (int j = k; j < k + size; ++j)
                jobs[j].level->count = jobs[j].gain->count = n;
            return n;
        };
        const int perVector = detectorsPerVector();
        // A detector left over after the last group runs in that group's
        // frame loop: four band detectors and the wide band's in one AVX-512
        // loop, or the last pair and the one after it.
        if (perVector >= 4 && numJobs == 5)
        {
            const int n = group (5);
            if (n >= 0)
            {
                avx512::processWithOneMore (jobs, n);
                return;
            }
        }
        while (perVector >= 4 && k + 4 <= numJobs)
        {
            const int n = group (4);
            if (n < 0)
                break;
            avx512::processLanes (jobs + k, n);
            k += 4;
        }
        while (perVector >= 2 && k + 2 <= numJobs)
        {
            if (k + 3 == numJobs)
            {
                const int n = group (3);
                if (n >= 0)
                {
                    avx2::processWithOneMore (jobs + k, n);
                    return;
                }
            }
            const int n = group (2);
            if (n < 0)
                break;
            avx2::processLanes (jobs + k, n);
            k += 2;
        }
    }
#endif
    for (; k < numJobs; ++k)
        jobs[k].detector->process (*jobs[k].input, *jobs[k].level, *jobs[k].gain, jobs[k].inverseThreshold);
}

template void processDetectors (const DetectorJob<1>*, int) noexcept;
template void processDetectors (const DetectorJob<2>*, int) noexcept;
template struct PowerSmoother<1>;
template struct PowerSmoother<2>;
template struct BandDetector<1>;
template struct BandDetector<2>;

} // namespace vell
