#include "engine/BandDetector.h"

#include "engine/FilterDesign.h"
#include "engine/OnePole.h"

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
inline double smoothStep (double u) noexcept
{
    if (! (u > 0.0))
        return 0.0;
    if (u > 1.0)
        return 1.0;
    const double u2 = u * u;
    return u2 * u2 * (35.0 + u * (-84.0 + u * (70.0 - 20.0 * u)));
}

constexpr double followFrequencyHz = 183.23389971985694;   // 1 ms
constexpr double averageFrequencyHz = 9.161694985992847;   // 20 ms
constexpr double powerSmootherHz = 7440.476190476191;
constexpr double riseTolerance = 0.025;
// Tests against the tolerances multiply by their reciprocals: a division
// there would sit in the recursion of every sample.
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
inline __m128d smoothStep2 (__m128d u) noexcept
{
    // The branches of smoothStep as a clamp: a not-a-number lane becomes 0
    // (max returns its second operand then), and the polynomial is exactly
    // 0 at 0 and 1 at 1, so both forms give the same bits.
    const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd (1.0);
    u = _mm_min_pd (_mm_max_pd (u, zero), one);
    const __m128d u2 = _mm_mul_pd (u, u);
    __m128d poly = _mm_sub_pd (_mm_set1_pd (70.0), _mm_mul_pd (_mm_set1_pd (20.0), u));
    poly = _mm_add_pd (_mm_set1_pd (-84.0), _mm_mul_pd (u, poly));
    poly = _mm_add_pd (_mm_set1_pd (35.0), _mm_mul_pd (u, poly));
    return _mm_mul_pd (_mm_mul_pd (u2, u2), poly);
}

/** Whether a/b > limit may hold in some lane, decided without dividing:
    false only where b is positive and a lies at or below b·limit (the caller
    passes limits a little below the real one when the product rounds). */
inline bool mayExceed (__m128d a, __m128d b, __m128d limit) noexcept
{
    const __m128d below = _mm_and_pd (_mm_cmpgt_pd (b, _mm_setzero_pd()),
                                      _mm_cmple_pd (a, _mm_mul_pd (b, limit)));
    return _mm_movemask_pd (below) != 3;
}

/** Whether a/b > limit holds in both lanes, decided without dividing: b
    positive and a above b·limit (limits chosen a little above the real one
    where the product rounds). */
inline bool surelyExceeds (__m128d a, __m128d b, __m128d limit) noexcept
{
    const __m128d above = _mm_and_pd (_mm_cmpgt_pd (b, _mm_setzero_pd()),
                                      _mm_cmpgt_pd (a, _mm_mul_pd (b, limit)));
    return _mm_movemask_pd (above) == 3;
}

/** RatioCurve::eval for both lanes. Where both levels fall in the same
    region of the curve (the usual case: the channels of a pair move
    together) that region's formula runs once for both, with the same
    operations as RatioCurve::eval; otherwise each lane is evaluated alone.
    Every region has its vector form: a loud signal sits in the range limit
    for long stretches, and two scalar evaluations per frame there cost more
    than the rest of the gain computer. */
inline __m128d evalCurve (const RatioCurve& curve, __m128d level, double inverseThreshold) noexcept
{
    const __m128d x = _mm_mul_pd (level, _mm_set1_pd (inverseThreshold));
    const __m128d one = _mm_set1_pd (1.0);
    if (curve.infinite == 0)
    {
        const int inKnee = _mm_movemask_pd (_mm_cmplt_pd (x, _mm_set1_pd (curve.kneeEnd)));
        if (inKnee == 3)
            return _mm_add_pd (one, _mm_mul_pd (_mm_mul_pd (x, x), _mm_add_pd (_mm_set1_pd (curve.kneeA),
                                                                             _mm_mul_pd (_mm_set1_pd (curve.kneeB), x))));
        if (inKnee == 0)
        {
            const int inRange = _mm_movemask_pd (_mm_cmpge_pd (x, _mm_set1_pd (curve.rangeStart)));
            if (inRange == 3)
            {
                const int beforeEnd = _mm_movemask_pd (_mm_cmplt_pd (x, _mm_set1_pd (curve.rangeEnd)));
                if (beforeEnd == 0)
                    return _mm_set1_pd (curve.rangeGain);
                if (beforeEnd == 3)
                {
                    const __m128d d = _mm_sub_pd (x, _mm_set1_pd (curve.rangeEnd));
                    const __m128d d2 = _mm_mul_pd (d, d);
                    const __m128d blend = _mm_mul_pd (_mm_mul_pd (_mm_mul_pd (_mm_set1_pd (curve.rangeCoef), d2), d2), d2);
                    return _mm_add_pd (_mm_set1_pd (curve.rangeGain), blend);
                }
            }
            else if (inRange == 0)
            {
                const double* c = RatioCurveTable[curve.row];
                const __m128d tableEnd = _mm_set1_pd (c[10]);
                const int inTable = _mm_movemask_pd (_mm_cmplt_pd (x, tableEnd));
                if (inTable == 3)
                {
                    __m128d p = _mm_set1_pd (c[9]);
                    for (int i = 8; i >= 2; --i)
                        p = _mm_add_pd (_mm_mul_pd (p, x), _mm_set1_pd (c[i]));
                    return _mm_add_pd (p, _mm_div_pd (_mm_set1_pd (c[1]), x));
                }
                if (inTable == 0 && _mm_movemask_pd (_mm_cmpge_pd (x, tableEnd)) == 3)
                {
                    const __m128d line = _mm_add_pd (_mm_set1_pd (curve.tableEndLevel),
                                                     _mm_mul_pd (_mm_sub_pd (x, tableEnd),
                                                                 _mm_set1_pd (curve.tableEndSlope)));
                    return _mm_div_pd (line, x);
                }
            }
        }
    }
    else
    {
        const __m128d start = _mm_set1_pd (curve.rangeStart);
        const int below = _mm_movemask_pd (_mm_cmplt_pd (x, start));
        if (below == 3)
            return one;
        if (below == 0)
        {
            const int inKnee = _mm_movemask_pd (_mm_cmplt_pd (x, _mm_set1_pd (curve.rangeEnd)));
            if (inKnee == 0)
                return _mm_div_pd (one, x);
            if (inKnee == 3)
            {
                const __m128d v = _mm_sub_pd (x, start);
                __m128d t = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (curve.kneeB), v), _mm_set1_pd (curve.kneeA));
                t = _mm_mul_pd (_mm_mul_pd (_mm_mul_pd (t, v), v), v);
                return _mm_add_pd (one, _mm_div_pd (t, x));
            }
        }
    }
    return _mm_set_pd (curve.eval (_mm_cvtsd_f64 (_mm_unpackhi_pd (level, level)), inverseThreshold),
                       curve.eval (_mm_cvtsd_f64 (level), inverseThreshold));
}

inline double laneSum (__m128d v) noexcept
{
    return 0.0 + _mm_cvtsd_f64 (v) + _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v));
}

/** The mean of smoothStep over both lanes of u. The ends are decided by a
    branch rather than computed: the recursions then do not wait for the
    division that formed u whenever the branch is predicted (falls, steady
    states and full attacks), which is most of the time. */
inline double meanSmoothStep (__m128d u) noexcept
{
    if (_mm_movemask_pd (_mm_cmpgt_pd (u, _mm_setzero_pd())) == 0)
        return 0.0;
    if (_mm_movemask_pd (_mm_cmpge_pd (u, _mm_set1_pd (1.0))) == 3)
        return 1.0;
    return laneSum (smoothStep2 (u)) * 0.5;
}

/** The two-channel detector with both channels in the two lanes of one
    vector: the same operations in the same order as the generic form, but
    all stages of a frame in one pass, so the recursions of the smoother, the
    average, the follower and the gain run side by side instead of one after
    the other. */
void processTwoLane (BandDetector<2>& d, const AudioChunk<2>& input, AudioChunk<2>& level, AudioChunk<2>& gain,
                     double inverseThreshold, int n) noexcept
{
    auto& s = d.powerSmoother;
    const __m128d sb0 = _mm_set1_pd (s.b0), sb1 = _mm_set1_pd (s.b1), sb2 = _mm_set1_pd (s.b2),
                  sb3 = _mm_set1_pd (s.b3), sa1 = _mm_set1_pd (s.a1), sa2 = _mm_set1_pd (s.a2),
                  sa3 = _mm_set1_pd (s.a3);
    __m128d sx1 = _mm_loadu_pd (s.x1), sx2 = _mm_loadu_pd (s.x2), sx3 = _mm_loadu_pd (s.x3);
    __m128d sy1 = _mm_loadu_pd (s.y1), sy2 = _mm_loadu_pd (s.y2), sy3 = _mm_loadu_pd (s.y3);

    const bool programDependent = d.programRelease == 1;
    const __m128d ab0 = _mm_set1_pd (d.averageB0), ab1 = _mm_set1_pd (d.averageB1), aa1 = _mm_set1_pd (d.averageA1);
    __m128d ax1 = _mm_loadu_pd (d.averageX1), ay1 = _mm_loadu_pd (d.averageY1);

    const __m128d fb0 = _mm_set1_pd (d.followB0), fb1 = _mm_set1_pd (d.followB1), fa1 = _mm_set1_pd (d.followA1);
    __m128d fx1 = _mm_loadu_pd (d.followX1), fy1 = _mm_loadu_pd (d.followY1);

    const __m128d one = _mm_set1_pd (1.0), zero = _mm_setzero_pd();
    const __m128d tolerance = _mm_set1_pd (inverseRiseTolerance);
    const __m128d transient = _mm_set1_pd (transientPowerRatio);
    const __m128d inverseTransient = _mm_set1_pd (inverseTransientPowerRatio);
    const __m128d nearTransient = _mm_set1_pd (transientPowerRatio * 0.999);
    // Beyond this ratio the smooth step of the rise test is 1 on both channels.
    const __m128d clearRise = _mm_set1_pd (1.0 + 1.0001 / inverseRiseTolerance);
    const bool expands = d.curve.invRatio > 1.0;
    __m128d gx1 = _mm_loadu_pd (d.gainX1), gy1 = _mm_loadu_pd (d.gainY1);

    for (int i = 0; i < n; ++i)
    {
        // Power, smoothed by the Bessel low-pass.
        const __m128d x = _mm_loadu_pd (input.samples + 2 * i);
        const __m128d p = _mm_mul_pd (x, x);
        __m128d smoothed = _mm_add_pd (_mm_mul_pd (sb0, p), _mm_mul_pd (sb1, sx1));
        smoothed = _mm_add_pd (smoothed, _mm_mul_pd (sb2, sx2));
        smoothed = _mm_add_pd (smoothed, _mm_mul_pd (sb3, sx3));
        smoothed = _mm_add_pd (smoothed, _mm_mul_pd (sa3, sy3));
        smoothed = _mm_add_pd (smoothed, _mm_mul_pd (sa2, sy2));
        smoothed = _mm_add_pd (smoothed, _mm_mul_pd (sa1, sy1));
        sx3 = sx2; sx2 = sx1; sx1 = p;
        sy3 = sy2; sy2 = sy1; sy1 = smoothed;

        // The slow average the follower is compared with after transients.
        __m128d average = zero;
        if (programDependent)
        {
            average = _mm_add_pd (_mm_mul_pd (ab0, smoothed), _mm_mul_pd (ab1, ax1));
            average = _mm_add_pd (average, _mm_mul_pd (aa1, ay1));
            ax1 = smoothed;
            ay1 = average;
        }

        // Follower: a fall (or no change) on both channels leaves the
        // one-pole's output as it is (weight 0); see meanSmoothStep.
        __m128d followed = _mm_add_pd (_mm_mul_pd (fb0, smoothed), _mm_mul_pd (fb1, fx1));
        followed = _mm_add_pd (followed, _mm_mul_pd (fa1, fy1));
        // With a positive reference, p ≤ reference gives a quotient of at
        // most 1 and so weight 0: the division is needed only otherwise.
        if (surelyExceeds (smoothed, fy1, clearRise))
        {
            followed = smoothed; // weight 1 on both channels: the rise is taken at once
        }
        else if (mayExceed (smoothed, fy1, one))
        {
            const __m128d u = _mm_mul_pd (_mm_sub_pd (_mm_div_pd (smoothed, fy1), one), tolerance);
            const __m128d w = smoothStep2 (u);
            followed = _mm_add_pd (_mm_mul_pd (followed, _mm_sub_pd (one, w)), _mm_mul_pd (smoothed, w));
        }
        fx1 = smoothed;
        fy1 = followed;
        const __m128d levels = _mm_sqrt_pd (_mm_max_pd (followed, zero));
        _mm_storeu_pd (level.samples + 2 * i, levels);

        // Gain computer and smoother.
        const __m128d target = evalCurve (d.curve, levels, inverseThreshold);

        double fRelease = d.releaseFreq;
        if (programDependent && mayExceed (followed, average, nearTransient))
        {
            const __m128d ratio = _mm_div_pd (followed, average);
            const double v = meanSmoothStep (_mm_mul_pd (_mm_sub_pd (ratio, transient), inverseTransient));
            fRelease = (1.0 - v) * d.releaseFreq + v * d.fastReleaseFreq;
        }

        // r > 0: the gain is moving in the attack direction.
        double w = 0.0;
        if (expands ? surelyExceeds (target, gy1, clearRise) : surelyExceeds (gy1, target, clearRise))
        {
            w = 1.0;
        }
        else if (expands ? mayExceed (target, gy1, one) : mayExceed (gy1, target, one))
        {
            const __m128d r = expands ? _mm_sub_pd (_mm_div_pd (target, gy1), one)
                                      : _mm_sub_pd (_mm_div_pd (gy1, target), one);
            w = meanSmoothStep (_mm_mul_pd (r, tolerance));
        }

        double b0, b1, a1;
        if (! expands && w == 1.0)
        {
            b0 = d.attackB0;
            b1 = d.attackB1;
            a1 = d.attackA1;
        }
        else
        {
            const double f = (1.0 - w) * fRelease + w * d.attackFreq;
            if (! (f == d.gainFreq))
            {
                const auto k = makeUnwarpedOnePole (f);
                d.gainB0 = k.b0;
                d.gainB1 = k.b1;
                d.gainA1 = k.a1;
                d.gainFreq = f;
            }
            b0 = d.gainB0;
            b1 = d.gainB1;
            a1 = d.gainA1;
        }

        __m128d y = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (b0), target), _mm_mul_pd (_mm_set1_pd (b1), gx1));
        y = _mm_add_pd (y, _mm_mul_pd (_mm_set1_pd (a1), gy1));
        gx1 = target;
        gy1 = y;
        _mm_storeu_pd (gain.samples + 2 * i, y);
    }

    _mm_storeu_pd (s.x1, sx1); _mm_storeu_pd (s.x2, sx2); _mm_storeu_pd (s.x3, sx3);
    _mm_storeu_pd (s.y1, sy1); _mm_storeu_pd (s.y2, sy2); _mm_storeu_pd (s.y3, sy3);
    if (programDependent)
    {
        _mm_storeu_pd (d.averageX1, ax1);
        _mm_storeu_pd (d.averageY1, ay1);
    }
    _mm_storeu_pd (d.followX1, fx1);
    _mm_storeu_pd (d.followY1, fy1);
    _mm_storeu_pd (d.gainX1, gx1);
    _mm_storeu_pd (d.gainY1, gy1);
}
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

#include "engine/DetectorLanes.inl"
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

#include "engine/DetectorLanes.inl"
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
        processTwoLane (*this, input, level, gain, inverseThreshold, n);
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

int detectorsPerVector() noexcept
{
#if VELL_WIDE_DETECTORS
    static const int perVector = (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq"))
                                     ? 4
                                     : (__builtin_cpu_supports ("avx2") ? 2 : 1);
    return perVector < detectorsPerVectorCap ? perVector : detectorsPerVectorCap;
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
