#include "engine/BandDetector.h"

#include "engine/FilterDesign.h"
#include "engine/OnePole.h"

#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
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

#if defined(__x86_64__) && defined(__GNUC__)
 #define VELL_WIDE_DETECTORS 1
#endif

#if VELL_WIDE_DETECTORS
// Two two-channel detectors in the four lanes of one AVX2 vector: lanes 0-1
// are the first detector's channels, lanes 2-3 the second's, so one
// instruction serves both and the pair costs about a fifth less than two
// detectors run one after the other. Each decision of the two-lane form
// becomes a per-detector lane mask that selects the result that form would
// give; work that no lane needs (a division for a rise, a curve region, new
// gain coefficients) is skipped by one branch for the pair. No fused
// multiply-add is enabled: every product is rounded as in the other forms,
// and each lane gets exactly the two-lane result.
namespace
{
#define VELL_AVX2 __attribute__ ((target ("avx2"))) inline

using V4 = __m256d;

VELL_AVX2 V4 pairOf (double first, double second) noexcept { return _mm256_set_pd (second, second, first, first); }
VELL_AVX2 V4 all4 (double v) noexcept { return _mm256_set1_pd (v); }
VELL_AVX2 V4 maskOf (bool first, bool second) noexcept
{
    return _mm256_castsi256_pd (_mm256_set_epi64x (-static_cast<long long> (second), -static_cast<long long> (second),
                                                   -static_cast<long long> (first), -static_cast<long long> (first)));
}
VELL_AVX2 V4 swapChannels (V4 v) noexcept { return _mm256_permute_pd (v, 0x5); }
/** Per detector: set in both of its lanes when set in both (or in either). */
VELL_AVX2 V4 bothChannels (V4 m) noexcept { return _mm256_and_pd (m, swapChannels (m)); }
VELL_AVX2 V4 eitherChannel (V4 m) noexcept { return _mm256_or_pd (m, swapChannels (m)); }
/** mask ? a : b, lane by lane. */
VELL_AVX2 V4 pick (V4 mask, V4 a, V4 b) noexcept { return _mm256_blendv_pd (b, a, mask); }
VELL_AVX2 V4 gt (V4 a, V4 b) noexcept { return _mm256_cmp_pd (a, b, _CMP_GT_OQ); }
VELL_AVX2 V4 ge (V4 a, V4 b) noexcept { return _mm256_cmp_pd (a, b, _CMP_GE_OQ); }
VELL_AVX2 V4 lt (V4 a, V4 b) noexcept { return _mm256_cmp_pd (a, b, _CMP_LT_OQ); }
VELL_AVX2 V4 le (V4 a, V4 b) noexcept { return _mm256_cmp_pd (a, b, _CMP_LE_OQ); }
VELL_AVX2 V4 add (V4 a, V4 b) noexcept { return _mm256_add_pd (a, b); }
VELL_AVX2 V4 sub (V4 a, V4 b) noexcept { return _mm256_sub_pd (a, b); }
VELL_AVX2 V4 mul (V4 a, V4 b) noexcept { return _mm256_mul_pd (a, b); }

VELL_AVX2 V4 load4 (const double* first, const double* second) noexcept
{
    return _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_loadu_pd (first)), _mm_loadu_pd (second), 1);
}
VELL_AVX2 void store4 (double* first, double* second, V4 v) noexcept
{
    _mm_storeu_pd (first, _mm256_castpd256_pd128 (v));
    _mm_storeu_pd (second, _mm256_extractf128_pd (v, 1));
}

/** smoothStep2 on four lanes. */
VELL_AVX2 V4 smoothStep4 (V4 u) noexcept
{
    u = _mm256_min_pd (_mm256_max_pd (u, _mm256_setzero_pd()), all4 (1.0));
    const V4 u2 = mul (u, u);
    V4 poly = sub (all4 (70.0), mul (all4 (20.0), u));
    poly = add (all4 (-84.0), mul (u, poly));
    poly = add (all4 (35.0), mul (u, poly));
    return mul (mul (u2, u2), poly);
}

/** meanSmoothStep per detector. The smooth step of a lane is +0 or above, so
    adding the two lanes in either order gives the bits of laneSum, and its
    ends (0 and 1 on both lanes) are what the two-lane form's branches return. */
VELL_AVX2 V4 meanSmoothStep4 (V4 u) noexcept
{
    const V4 s = smoothStep4 (u);
    return mul (add (s, swapChannels (s)), all4 (0.5));
}

/** The branches of surelyExceeds and mayExceed as per-detector masks. */
VELL_AVX2 V4 surelyExceeds4 (V4 a, V4 b, V4 limit) noexcept
{
    return bothChannels (_mm256_and_pd (gt (b, _mm256_setzero_pd()), gt (a, mul (b, limit))));
}
VELL_AVX2 V4 mayExceed4 (V4 a, V4 b, V4 limit) noexcept
{
    const V4 below = bothChannels (_mm256_and_pd (gt (b, _mm256_setzero_pd()), le (a, mul (b, limit))));
    return _mm256_andnot_pd (below, _mm256_castsi256_pd (_mm256_set1_epi64x (-1)));
}

/** The curve constants of both detectors, each in its two lanes. */
struct CurvePair
{
    V4 infinite, kneeEnd, kneeA, kneeB, rangeStart, rangeEnd, rangeGain, rangeCoef;
    V4 tableEnd, tableEndLevel, tableEndSlope, c[10];
};

VELL_AVX2 void makeCurvePair (CurvePair& p, const RatioCurve& a, const RatioCurve& b) noexcept
{
    const double* ca = RatioCurveTable[a.row];
    const double* cb = RatioCurveTable[b.row];
    p.infinite = maskOf (a.infinite != 0, b.infinite != 0);
    p.kneeEnd = pairOf (a.kneeEnd, b.kneeEnd);
    p.kneeA = pairOf (a.kneeA, b.kneeA);
    p.kneeB = pairOf (a.kneeB, b.kneeB);
    p.rangeStart = pairOf (a.rangeStart, b.rangeStart);
    p.rangeEnd = pairOf (a.rangeEnd, b.rangeEnd);
    p.rangeGain = pairOf (a.rangeGain, b.rangeGain);
    p.rangeCoef = pairOf (a.rangeCoef, b.rangeCoef);
    p.tableEnd = pairOf (ca[10], cb[10]);
    p.tableEndLevel = pairOf (a.tableEndLevel, b.tableEndLevel);
    p.tableEndSlope = pairOf (a.tableEndSlope, b.tableEndSlope);
    for (int i = 1; i <= 9; ++i)
        p.c[i] = pairOf (ca[i], cb[i]);
}

VELL_AVX2 bool any (V4 mask) noexcept { return _mm256_movemask_pd (mask) != 0; }
VELL_AVX2 bool all (V4 mask) noexcept { return _mm256_movemask_pd (mask) == 0xF; }
VELL_AVX2 V4 notMask (V4 mask) noexcept { return _mm256_xor_pd (mask, _mm256_castsi256_pd (_mm256_set1_epi64x (-1))); }

/** RatioCurve::eval on every lane: each region's formula with the
    operations of eval, the lane's region chosen as eval chooses it. Only the
    regions some lane is in are computed (the levels of a detector stay in one
    region for long stretches), and the regions that divide share one
    division by x. */
VELL_AVX2 V4 evalCurve4 (const CurvePair& p, V4 x) noexcept
{
    const V4 one = all4 (1.0), zero = _mm256_setzero_pd();
    const V4 finite = notMask (p.infinite);
    const V4 inKnee = lt (x, p.kneeEnd);
    const V4 inRange = ge (x, p.rangeStart);
    const V4 beforeEnd = lt (x, p.rangeEnd);
    const V4 pastTable = ge (x, p.tableEnd);
    // Lanes past the knee and before the range: the table or its tangent.
    const V4 tableLanes = _mm256_andnot_pd (_mm256_or_pd (inKnee, inRange), finite);
    const V4 polyLanes = _mm256_andnot_pd (pastTable, tableLanes);
    // Limiting lanes from the start of their knee on.
    const V4 limitingLanes = _mm256_and_pd (p.infinite, notMask (lt (x, p.rangeStart)));

    V4 q = zero, poly = zero;
    if (any (_mm256_or_pd (tableLanes, limitingLanes)))
    {
        const V4 line = add (p.tableEndLevel, mul (sub (x, p.tableEnd), p.tableEndSlope));
        const V4 v = sub (x, p.rangeStart);
        const V4 limitKnee = mul (mul (mul (add (mul (p.kneeB, v), p.kneeA), v), v), v);
        const V4 numerator = pick (p.infinite, pick (beforeEnd, limitKnee, one), pick (pastTable, line, p.c[1]));
        q = _mm256_div_pd (numerator, x);
        if (any (polyLanes))
        {
            poly = p.c[9];
            for (int i = 8; i >= 2; --i)
                poly = add (mul (poly, x), p.c[i]);
            poly = add (poly, q);
        }
    }
    V4 blend = p.rangeGain;
    if (any (_mm256_and_pd (_mm256_and_pd (inRange, beforeEnd), finite)))
    {
        const V4 d = sub (x, p.rangeEnd);
        const V4 d2 = mul (d, d);
        blend = pick (beforeEnd, add (p.rangeGain, mul (mul (mul (p.rangeCoef, d2), d2), d2)), p.rangeGain);
    }
    const V4 knee = add (one, mul (mul (x, x), add (p.kneeA, mul (p.kneeB, x))));

    const V4 finiteGain = pick (inKnee, knee, pick (inRange, blend, pick (pastTable, q, poly)));
    const V4 limitingGain = pick (lt (x, p.rangeStart), one, pick (beforeEnd, add (one, q), q));
    return pick (p.infinite, limitingGain, finiteGain);
}

/** Two detectors over the same n frames. */
__attribute__ ((target ("avx2"))) void processPair (const DetectorJob<2>& ja, const DetectorJob<2>& jb, int n) noexcept
{
    BandDetector<2>& a = *ja.detector;
    BandDetector<2>& b = *jb.detector;
    const double* inA = ja.input->samples;
    const double* inB = jb.input->samples;
    double* levelA = ja.level->samples;
    double* levelB = jb.level->samples;
    double* gainA = ja.gain->samples;
    double* gainB = jb.gain->samples;

    const auto& sa = a.powerSmoother;
    const auto& sb = b.powerSmoother;
    const V4 sb0 = pairOf (sa.b0, sb.b0), sb1 = pairOf (sa.b1, sb.b1), sb2 = pairOf (sa.b2, sb.b2),
             sb3 = pairOf (sa.b3, sb.b3), sa1 = pairOf (sa.a1, sb.a1), sa2 = pairOf (sa.a2, sb.a2),
             sa3 = pairOf (sa.a3, sb.a3);
    V4 sx1 = load4 (sa.x1, sb.x1), sx2 = load4 (sa.x2, sb.x2), sx3 = load4 (sa.x3, sb.x3);
    V4 sy1 = load4 (sa.y1, sb.y1), sy2 = load4 (sa.y2, sb.y2), sy3 = load4 (sa.y3, sb.y3);

    const V4 programDependent = maskOf (a.programRelease == 1, b.programRelease == 1);
    const V4 ab0 = pairOf (a.averageB0, b.averageB0), ab1 = pairOf (a.averageB1, b.averageB1),
             aa1 = pairOf (a.averageA1, b.averageA1);
    V4 ax1 = load4 (a.averageX1, b.averageX1), ay1 = load4 (a.averageY1, b.averageY1);

    const V4 fb0 = pairOf (a.followB0, b.followB0), fb1 = pairOf (a.followB1, b.followB1),
             fa1 = pairOf (a.followA1, b.followA1);
    V4 fx1 = load4 (a.followX1, b.followX1), fy1 = load4 (a.followY1, b.followY1);

    CurvePair curve;
    makeCurvePair (curve, a.curve, b.curve);
    const V4 inverseThreshold = pairOf (ja.inverseThreshold, jb.inverseThreshold);
    const V4 expands = maskOf (a.curve.invRatio > 1.0, b.curve.invRatio > 1.0);

    const V4 releaseFreq = pairOf (a.releaseFreq, b.releaseFreq);
    const V4 fastReleaseFreq = pairOf (a.fastReleaseFreq, b.fastReleaseFreq);
    const V4 attackFreq = pairOf (a.attackFreq, b.attackFreq);
    const V4 attackB0 = pairOf (a.attackB0, b.attackB0), attackB1 = pairOf (a.attackB1, b.attackB1),
             attackA1 = pairOf (a.attackA1, b.attackA1);
    V4 gainFreq = pairOf (a.gainFreq, b.gainFreq);
    V4 gainB0 = pairOf (a.gainB0, b.gainB0), gainB1 = pairOf (a.gainB1, b.gainB1), gainA1 = pairOf (a.gainA1, b.gainA1);
    V4 gx1 = load4 (a.gainX1, b.gainX1), gy1 = load4 (a.gainY1, b.gainY1);

    const V4 one = all4 (1.0), zero = _mm256_setzero_pd();
    const V4 tolerance = all4 (inverseRiseTolerance);
    const V4 clearRise = all4 (1.0 + 1.0001 / inverseRiseTolerance);
    const V4 transient = all4 (transientPowerRatio);
    const V4 inverseTransient = all4 (inverseTransientPowerRatio);
    const V4 nearTransient = all4 (transientPowerRatio * 0.999);
    const V4 pi = all4 (3.141592653589793);

    for (int i = 0; i < n; ++i)
    {
        // Power, smoothed by the Bessel low-pass.
        const V4 x = load4 (inA + 2 * i, inB + 2 * i);
        const V4 p = mul (x, x);
        V4 smoothed = add (mul (sb0, p), mul (sb1, sx1));
        smoothed = add (smoothed, mul (sb2, sx2));
        smoothed = add (smoothed, mul (sb3, sx3));
        smoothed = add (smoothed, mul (sa3, sy3));
        smoothed = add (smoothed, mul (sa2, sy2));
        smoothed = add (smoothed, mul (sa1, sy1));
        sx3 = sx2; sx2 = sx1; sx1 = p;
        sy3 = sy2; sy2 = sy1; sy1 = smoothed;

        // The slow average, kept only by a detector with the program-dependent release.
        const V4 average = pick (programDependent, add (add (mul (ab0, smoothed), mul (ab1, ax1)), mul (aa1, ay1)), zero);
        ax1 = pick (programDependent, smoothed, ax1);
        ay1 = pick (programDependent, average, ay1);

        // Follower.
        V4 followed = add (add (mul (fb0, smoothed), mul (fb1, fx1)), mul (fa1, fy1));
        {
            // Falls leave the one-pole's output; only a rise needs the division.
            const V4 rises = mayExceed4 (smoothed, fy1, one);
            if (any (rises))
            {
                const V4 w = smoothStep4 (mul (sub (_mm256_div_pd (smoothed, fy1), one), tolerance));
                const V4 blended = add (mul (followed, sub (one, w)), mul (smoothed, w));
                followed = pick (surelyExceeds4 (smoothed, fy1, clearRise), smoothed, pick (rises, blended, followed));
            }
        }
        fx1 = smoothed;
        fy1 = followed;
        const V4 levels = _mm256_sqrt_pd (_mm256_max_pd (followed, zero));
        store4 (levelA + 2 * i, levelB + 2 * i, levels);

        // Gain computer and smoother.
        const V4 target = evalCurve4 (curve, mul (levels, inverseThreshold));

        V4 fRelease = releaseFreq;
        const V4 afterTransient = _mm256_and_pd (programDependent, mayExceed4 (followed, average, nearTransient));
        if (any (afterTransient))
        {
            const V4 v = meanSmoothStep4 (mul (sub (_mm256_div_pd (followed, average), transient), inverseTransient));
            const V4 moved = add (mul (sub (one, v), releaseFreq), mul (v, fastReleaseFreq));
            fRelease = pick (afterTransient, moved, releaseFreq);
        }

        // r > 0: the gain is moving in the attack direction.
        const V4 upper = pick (expands, target, gy1);
        const V4 lower = pick (expands, gy1, target);
        const V4 attacking = mayExceed4 (upper, lower, one);
        const V4 surely = surelyExceeds4 (upper, lower, clearRise);
        V4 w = _mm256_and_pd (surely, one);
        if (any (_mm256_andnot_pd (surely, attacking)))
        {
            const V4 r = sub (_mm256_div_pd (upper, lower), one);
            w = pick (surely, one, pick (attacking, meanSmoothStep4 (mul (r, tolerance)), zero));
        }

        // A new frequency needs new coefficients (makeUnwarpedOnePole); the
        // attack branch uses the attack ones and leaves the held ones alone.
        const V4 f = add (mul (sub (one, w), fRelease), mul (w, attackFreq));
        const V4 attackStep = _mm256_andnot_pd (expands, _mm256_cmp_pd (w, one, _CMP_EQ_OQ));
        const V4 renew = _mm256_andnot_pd (attackStep, _mm256_cmp_pd (f, gainFreq, _CMP_NEQ_UQ));
        if (any (renew))
        {
            const V4 g = pick (gt (f, zero), mul (pi, f), zero);
            const V4 passes = notMask (lt (f, all4 (0.5)));
            // g/(1+g) and (1-g)/(1+g) in one division: the two lanes of a
            // detector carry the same frequency, so its first lane's g
            // serves both coefficients, then each is spread over the pair.
            const V4 k = _mm256_div_pd (_mm256_unpacklo_pd (g, sub (one, g)), add (one, g));
            const V4 madeB0 = pick (passes, one, _mm256_movedup_pd (k));
            const V4 madeB1 = pick (passes, zero, _mm256_movedup_pd (k));
            const V4 madeA1 = pick (passes, zero, _mm256_permute_pd (k, 0xF));
            gainB0 = pick (renew, madeB0, gainB0);
            gainB1 = pick (renew, madeB1, gainB1);
            gainA1 = pick (renew, madeA1, gainA1);
            gainFreq = pick (renew, f, gainFreq);
        }
        const V4 b0 = pick (attackStep, attackB0, gainB0);
        const V4 b1 = pick (attackStep, attackB1, gainB1);
        const V4 a1 = pick (attackStep, attackA1, gainA1);

        const V4 y = add (add (mul (b0, target), mul (b1, gx1)), mul (a1, gy1));
        gx1 = target;
        gy1 = y;
        store4 (gainA + 2 * i, gainB + 2 * i, y);
    }

    auto& wa = a.powerSmoother;
    auto& wb = b.powerSmoother;
    store4 (wa.x1, wb.x1, sx1); store4 (wa.x2, wb.x2, sx2); store4 (wa.x3, wb.x3, sx3);
    store4 (wa.y1, wb.y1, sy1); store4 (wa.y2, wb.y2, sy2); store4 (wa.y3, wb.y3, sy3);
    store4 (a.averageX1, b.averageX1, ax1);
    store4 (a.averageY1, b.averageY1, ay1);
    store4 (a.followX1, b.followX1, fx1);
    store4 (a.followY1, b.followY1, fy1);
    store4 (a.gainX1, b.gainX1, gx1);
    store4 (a.gainY1, b.gainY1, gy1);
    alignas (32) double held[4][4];
    _mm256_store_pd (held[0], gainFreq);
    _mm256_store_pd (held[1], gainB0);
    _mm256_store_pd (held[2], gainB1);
    _mm256_store_pd (held[3], gainA1);
    a.gainFreq = held[0][0]; b.gainFreq = held[0][2];
    a.gainB0 = held[1][0]; b.gainB0 = held[1][2];
    a.gainB1 = held[2][0]; b.gainB1 = held[2][2];
    a.gainA1 = held[3][0]; b.gainA1 = held[3][2];
}

#undef VELL_AVX2
} // namespace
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
bool processorHasAvx2() noexcept
{
#if VELL_WIDE_DETECTORS
    static const bool has = __builtin_cpu_supports ("avx2");
    return has;
#else
    return false;
#endif
}
} // namespace

bool wideDetectorsInUse() noexcept
{
    return processorHasAvx2();
}

template <int Channels>
void processDetectors (const DetectorJob<Channels>* jobs, int numJobs) noexcept
{
    int k = 0;
#if VELL_WIDE_DETECTORS
    if constexpr (Channels == 2)
    {
        if (wideDetectorsInUse())
        {
            auto framesOf = [] (const DetectorJob<2>& job)
            {
                const int count = job.input->count;
                return count < 0 ? 0 : (count > maxChunkFrames ? maxChunkFrames : count);
            };
            for (; k + 1 < numJobs && framesOf (jobs[k]) == framesOf (jobs[k + 1]); k += 2)
            {
                const int n = framesOf (jobs[k]);
                for (int j = k; j < k + 2; ++j)
                    jobs[j].level->count = jobs[j].gain->count = n;
                processPair (jobs[k], jobs[k + 1], n);
            }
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
