#include "engine/dynamics/DynamicsMeters.h"
#include "engine/support/CpuFeatures.h"

#include "engine/dynamics/FastDecibels.h"
#include "engine/filters/OnePole.h"

#include <cmath>

#if defined(__SSE2__) || defined(__x86_64__) || defined(_M_X64)
 #define VELL_X86_METERS 1
 #include <immintrin.h>
#endif

// The AVX-512 set is built with g++'s per-region target pragmas, which other
// compilers do not honour; those stay with SSE2.
#if VELL_X86_METERS && defined(__GNUC__) && ! defined(__clang__)
 #define VELL_WIDE_METERS 1
#endif

namespace vell
{

namespace
{
constexpr double gainSmoothingHz = 318.30988618379064; // 0.5 ms
constexpr double meterHz = 0.5305164769729844;         // 0.3 s
constexpr double updateInterval = 32.0;                 // oversampled samples per update

// Both meters show their value through a 0.3 s one-pole at the update rate.
template <typename Meter>
void setMeterOnePole (Meter& meter, double oversampledRate) noexcept
{
    const auto k = makePrewarpedOnePole (meterHz / (oversampledRate / updateInterval));
    meter.meterB0 = k.b0;
    meter.meterB1 = k.b1;
    meter.meterA1 = k.a1;
}

int framesOf (int count) noexcept
{
    return count < 0 ? 0 : (count > maxChunkFrames ? maxChunkFrames : count);
}
} // namespace

template <int Channels>
GainMeter<Channels>::GainMeter() noexcept
{
    reset();
}

template <int Channels>
void GainMeter<Channels>::prepare (double oversampledRate) noexcept
{
    const auto smooth = makePrewarpedOnePole (gainSmoothingHz / oversampledRate);
    smoothB0 = smooth.b0;
    smoothB1 = smooth.b1;
    smoothA1 = smooth.a1;
    setMeterOnePole (*this, oversampledRate);
}

template <int Channels>
void GainMeter<Channels>::reset() noexcept
{
    for (int c = 0; c < Channels; ++c)
        smoothX1[c] = smoothY1[c] = 1.0;
    storeShared (value, 0.0);
}

namespace
{
/** The gain meter's update after the smoothing: the lowest smoothed gain of
    each channel over the chunk, averaged over the channels, shown in dB. */
template <int Channels>
void showLowestGain (GainMeter<Channels>& meter, const double* lowest, bool expansion) noexcept
{
    double m = 0.0;
    for (int c = 0; c < Channels; ++c)
        m += lowest[c];
    m *= 1.0 / Channels;

    const double d = fastAmplitudeToDb (m);
    const double smoothed = meter.meterB0 * d + meter.meterB1 * meter.meterX1 + meter.meterA1 * meter.meterY1;
    meter.meterX1 = d;

    // Attack direction at once, the way back smoothed.
    const bool rises = d > meter.value;
    meter.meterY1 = (rises == expansion) ? d : smoothed;
    storeShared (meter.value, meter.meterY1);
}

/** The level meter's update after the sum of the chunk's n frames. */
template <int Channels>
void showLevelSum (LevelMeter<Channels>& meter, double sum, int n) noexcept
{
    const double a = std::abs (sum / (n * Channels)); // mean of the channels' means

    const double d = a < 1.0e-10 ? levelMeterFloorDb : std::log (a) * 8.685889638065035;
    if (meter.value > d)
    {
        meter.meterY1 = meter.meterB0 * d + meter.meterB1 * meter.meterX1 + meter.meterA1 * meter.meterY1;
        meter.meterX1 = d;
    }
    else
    {
        meter.meterX1 = meter.meterY1 = d;
    }
    storeShared (meter.value, meter.meterY1);
}
} // namespace

template <int Channels>
void GainMeter<Channels>::update (const AudioChunk<Channels>& gain, bool expansion) noexcept
{
    const int n = framesOf (gain.count);
    if (n == 0)
        return;

    // Frame by frame with the channels side by side, so their recursions
    // overlap instead of running one after the other.
    double x1[Channels], y1[Channels], lowest[Channels];
    for (int c = 0; c < Channels; ++c)
    {
        x1[c] = smoothX1[c];
        y1[c] = smoothY1[c];
    }
    for (int i = 0; i < n; ++i)
    {
        for (int c = 0; c < Channels; ++c)
        {
            const double x = gain.samples[i * Channels + c];
            const double y = smoothB0 * x + smoothB1 * x1[c] + smoothA1 * y1[c];
            x1[c] = x;
            y1[c] = y;
            lowest[c] = (i == 0 || y < lowest[c]) ? y : lowest[c];
        }
    }
    for (int c = 0; c < Channels; ++c)
    {
        smoothX1[c] = x1[c];
        smoothY1[c] = y1[c];
    }
    showLowestGain (*this, lowest, expansion);
}

template <int Channels>
void GainMeter<Channels>::idle() noexcept
{
    if (value > gainMeterRestDb)
    {
        meterX1 = meterY1 = gainMeterRestDb;
        storeShared (value, gainMeterRestDb);
        return;
    }
    meterY1 = meterB0 * gainMeterRestDb + meterB1 * meterX1 + meterA1 * meterY1;
    meterX1 = gainMeterRestDb;
    storeShared (value, meterY1);
}

template <int Channels>
void LevelMeter<Channels>::prepare (double oversampledRate) noexcept
{
    setMeterOnePole (*this, oversampledRate);
}

template <int Channels>
void LevelMeter<Channels>::reset() noexcept
{
    for (int c = 0; c < Channels; ++c)
        smoothX1[c] = smoothY1[c] = 0.0;
    meterX1 = meterY1 = levelMeterFloorDb;
    storeShared (value, levelMeterFloorDb);
}

template <int Channels>
void LevelMeter<Channels>::update (const AudioChunk<Channels>& level) noexcept
{
    const int n = framesOf (level.count);
    if (n == 0)
        return;

    double sum = 0.0;
    for (int i = 0; i < n * Channels; ++i)
        sum += level.samples[i];
    showLevelSum (*this, sum, n);
}

template <int Channels>
void LevelMeter<Channels>::idle() noexcept
{
    if (value > levelMeterFloorDb)
    {
        meterY1 = meterB0 * levelMeterFloorDb + meterB1 * meterX1 + meterA1 * meterY1;
        meterX1 = levelMeterFloorDb;
        storeShared (value, meterY1);
        return;
    }
    meterX1 = meterY1 = levelMeterFloorDb;
    storeShared (value, levelMeterFloorDb);
}

#if VELL_X86_METERS
namespace
{
// updateMeters for stereo sections whose chunks all hold n frames, with the
// meters in vector lanes. A gain meter's two channels sit side by side: its
// smoothing recursion and running minimum per lane, as in update. A level
// sum keeps to one lane, adding channel 0 then channel 1 of each frame as
// update does. The slot counts are fixed so that the loops unroll across the
// meters; slots past the m jobs repeat the last job and are dropped.

/** The meters' states after the frame loop, written back by finishTogether. */
struct TogetherResults
{
    alignas (16) double y1[maxMeterJobs][2];
    alignas (16) double lowest[maxMeterJobs][2];
    alignas (16) double sum[maxMeterJobs + 1];
};

const MeterJob<2>& slotJob (const MeterJob<2>* jobs, int m, int k) noexcept
{
    return jobs[k < m ? k : m - 1];
}

void finishTogether (const MeterJob<2>* jobs, int m, int n, const TogetherResults& r) noexcept
{
    for (int k = 0; k < m; ++k)
    {
        GainMeter<2>& g = *jobs[k].gainMeter;
        for (int c = 0; c < 2; ++c)
        {
            g.smoothX1[c] = jobs[k].gains->samples[2 * (n - 1) + c];
            g.smoothY1[c] = r.y1[k][c];
        }
        showLowestGain (g, r.lowest[k], jobs[k].expansion);
        showLevelSum (*jobs[k].levelMeter, r.sum[k], n);
    }
}

namespace sse2
{
/** One meter's smoothing: coefficients, last output and running minimum. */
struct GainLanes
{
    __m128d b0, b1, a1, y1, lowest;
    const double* x;
};

inline GainLanes gainLanes (const MeterJob<2>& job) noexcept
{
    const GainMeter<2>& g = *job.gainMeter;
    return { _mm_set1_pd (g.smoothB0), _mm_set1_pd (g.smoothB1), _mm_set1_pd (g.smoothA1),
             _mm_loadu_pd (g.smoothY1), _mm_setzero_pd(), job.gains->samples };
}

// The previous input is read again rather than carried: SSE2 has sixteen
// registers, and a spilled output or sum would put a store and a reload into
// its chain.
template <bool First>
inline void smoothFrame (GainLanes& g, const double* previous, int i) noexcept
{
    const __m128d x = _mm_load_pd (g.x + 2 * i);
    const __m128d x1 = First ? _mm_loadu_pd (previous) : _mm_load_pd (g.x + 2 * i - 2);
    const __m128d y = _mm_add_pd (_mm_add_pd (_mm_mul_pd (g.b0, x), _mm_mul_pd (g.b1, x1)), _mm_mul_pd (g.a1, g.y1));
    g.y1 = y;
    g.lowest = First ? y : _mm_min_pd (y, g.lowest); // y < lowest ? y : lowest
}

/** Two meters' level sums, one per lane. */
inline void sumFrame (__m128d& sum, const double* a, const double* b, int i) noexcept
{
    const __m128d p = _mm_load_pd (a + 2 * i);
    const __m128d q = _mm_load_pd (b + 2 * i);
    sum = _mm_add_pd (sum, _mm_unpacklo_pd (p, q));
    sum = _mm_add_pd (sum, _mm_unpackhi_pd (p, q));
}

void updateTogether (const MeterJob<2>* jobs, int m, int n) noexcept
{
    static_assert (maxMeterJobs == 5, "the slots below are written for five meters");
    auto job = [=] (int k) -> const MeterJob<2>& { return slotJob (jobs, m, k); };
    GainLanes g0 = gainLanes (job (0)), g1 = gainLanes (job (1)), g2 = gainLanes (job (2)),
              g3 = gainLanes (job (3)), g4 = gainLanes (job (4));
    const double* l0 = job (0).levels->samples;
    const double* l1 = job (1).levels->samples;
    const double* l2 = job (2).levels->samples;
    const double* l3 = job (3).levels->samples;
    const double* l4 = job (4).levels->samples;
    __m128d s01 = _mm_setzero_pd(), s23 = s01, s44 = s01;

    smoothFrame<true> (g0, job (0).gainMeter->smoothX1, 0);
    smoothFrame<true> (g1, job (1).gainMeter->smoothX1, 0);
    smoothFrame<true> (g2, job (2).gainMeter->smoothX1, 0);
    smoothFrame<true> (g3, job (3).gainMeter->smoothX1, 0);
    smoothFrame<true> (g4, job (4).gainMeter->smoothX1, 0);
    for (int i = 0; i < n; ++i)
    {
        if (i > 0)
        {
            smoothFrame<false> (g0, nullptr, i);
            smoothFrame<false> (g1, nullptr, i);
            smoothFrame<false> (g2, nullptr, i);
            smoothFrame<false> (g3, nullptr, i);
            smoothFrame<false> (g4, nullptr, i);
        }
        sumFrame (s01, l0, l1, i);
        sumFrame (s23, l2, l3, i);
        sumFrame (s44, l4, l4, i);
    }

    TogetherResults r;
    const GainLanes* lanes[maxMeterJobs] = { &g0, &g1, &g2, &g3, &g4 };
    for (int k = 0; k < maxMeterJobs; ++k)
    {
        _mm_store_pd (r.y1[k], lanes[k]->y1);
        _mm_store_pd (r.lowest[k], lanes[k]->lowest);
    }
    _mm_store_pd (r.sum, s01);
    _mm_store_pd (r.sum + 2, s23);
    _mm_store_pd (r.sum + 4, s44);
    finishTogether (jobs, m, n, r);
}
} // namespace sse2

#if VELL_WIDE_METERS
#pragma GCC push_options
#pragma GCC target("avx2")
#pragma GCC optimize("fp-contract=off")
namespace avx2
{
/** Frame i of two stereo chunks side by side. */
inline __m256d twoFrames (const double* a, const double* b, int i) noexcept
{
    return _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_loadu_pd (a + 2 * i)), _mm_loadu_pd (b + 2 * i), 1);
}

/** Two meters' smoothing and level sums: meter a in the low lanes, b in the
    high ones; the sums run in lanes 0 and 2. */
struct PairLanes
{
    __m256d b0, b1, a1, y1, lowest, sum;
    const double *gainA, *gainB, *levelA, *levelB, *x1A, *x1B;
};

inline PairLanes pairLanes (const MeterJob<2>& a, const MeterJob<2>& b) noexcept
{
    const GainMeter<2>& p = *a.gainMeter;
    const GainMeter<2>& q = *b.gainMeter;
    return { _mm256_setr_pd (p.smoothB0, p.smoothB0, q.smoothB0, q.smoothB0),
             _mm256_setr_pd (p.smoothB1, p.smoothB1, q.smoothB1, q.smoothB1),
             _mm256_setr_pd (p.smoothA1, p.smoothA1, q.smoothA1, q.smoothA1),
             twoFrames (p.smoothY1, q.smoothY1, 0), _mm256_setzero_pd(), _mm256_setzero_pd(),
             a.gains->samples, b.gains->samples, a.levels->samples, b.levels->samples,
             p.smoothX1, q.smoothX1 };
}

// As in the SSE2 set, the previous input is read again rather than carried:
// sixteen registers hold the outputs, minima and sums without spilling.
template <bool First>
inline void pairFrame (PairLanes& g, int i) noexcept
{
    const __m256d x = twoFrames (g.gainA, g.gainB, i);
    const __m256d x1 = First ? twoFrames (g.x1A, g.x1B, 0) : twoFrames (g.gainA, g.gainB, i - 1);
    const __m256d y = _mm256_add_pd (_mm256_add_pd (_mm256_mul_pd (g.b0, x), _mm256_mul_pd (g.b1, x1)),
                                     _mm256_mul_pd (g.a1, g.y1));
    g.y1 = y;
    g.lowest = First ? y : _mm256_min_pd (y, g.lowest); // y < lowest ? y : lowest

    const __m256d l = twoFrames (g.levelA, g.levelB, i);
    g.sum = _mm256_add_pd (g.sum, l);
    g.sum = _mm256_add_pd (g.sum, _mm256_unpackhi_pd (l, l));
}

void updateTogether (const MeterJob<2>* jobs, int m, int n) noexcept
{
    static_assert (maxMeterJobs == 5, "the slots below are written for five meters");
    auto job = [=] (int k) -> const MeterJob<2>& { return slotJob (jobs, m, k); };
    PairLanes p01 = pairLanes (job (0), job (1)), p23 = pairLanes (job (2), job (3));
    sse2::GainLanes g4 = sse2::gainLanes (job (4));
    const double* l4 = job (4).levels->samples;
    __m128d s44 = _mm_setzero_pd();

    pairFrame<true> (p01, 0);
    pairFrame<true> (p23, 0);
    sse2::smoothFrame<true> (g4, job (4).gainMeter->smoothX1, 0);
    sse2::sumFrame (s44, l4, l4, 0);
    for (int i = 1; i < n; ++i)
    {
        pairFrame<false> (p01, i);
        pairFrame<false> (p23, i);
        sse2::smoothFrame<false> (g4, nullptr, i);
        sse2::sumFrame (s44, l4, l4, i);
    }

    TogetherResults r;
    alignas (32) double wide[2][3][4];
    const PairLanes* pairs[2] = { &p01, &p23 };
    for (int p = 0; p < 2; ++p)
    {
        _mm256_store_pd (wide[p][0], pairs[p]->y1);
        _mm256_store_pd (wide[p][1], pairs[p]->lowest);
        _mm256_store_pd (wide[p][2], pairs[p]->sum);
        for (int h = 0; h < 2; ++h)
        {
            for (int c = 0; c < 2; ++c)
            {
                r.y1[2 * p + h][c] = wide[p][0][2 * h + c];
                r.lowest[2 * p + h][c] = wide[p][1][2 * h + c];
            }
            r.sum[2 * p + h] = wide[p][2][2 * h];
        }
    }
    _mm_store_pd (r.y1[4], g4.y1);
    _mm_store_pd (r.lowest[4], g4.lowest);
    r.sum[4] = _mm_cvtsd_f64 (s44);
    finishTogether (jobs, m, n, r);
}
} // namespace avx2
#pragma GCC pop_options
#endif

#if VELL_WIDE_METERS
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq")
// No contraction into fused multiply-adds: the sums must round as update's.
#pragma GCC optimize("fp-contract=off")
// g++ 12 takes the undefined upper lanes in its own 512-bit intrinsics for
// an uninitialised variable.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
namespace avx512
{
/** Frame i of four stereo chunks side by side: chunk k in lanes 2k, 2k + 1. */
inline __m512d fourFrames (const double* const* chunk, int i) noexcept
{
    __m512d v = _mm512_castpd128_pd512 (_mm_loadu_pd (chunk[0] + 2 * i));
    v = _mm512_insertf64x2 (v, _mm_loadu_pd (chunk[1] + 2 * i), 1);
    v = _mm512_insertf64x2 (v, _mm_loadu_pd (chunk[2] + 2 * i), 2);
    return _mm512_insertf64x2 (v, _mm_loadu_pd (chunk[3] + 2 * i), 3);
}

inline __m512d fourCoefficients (const MeterJob<2>* jobs, int m, double GainMeter<2>::*c) noexcept
{
    return _mm512_setr_pd (slotJob (jobs, m, 0).gainMeter->*c, slotJob (jobs, m, 0).gainMeter->*c,
                           slotJob (jobs, m, 1).gainMeter->*c, slotJob (jobs, m, 1).gainMeter->*c,
                           slotJob (jobs, m, 2).gainMeter->*c, slotJob (jobs, m, 2).gainMeter->*c,
                           slotJob (jobs, m, 3).gainMeter->*c, slotJob (jobs, m, 3).gainMeter->*c);
}

// Meters 0..3 fill a 512-bit vector, meter 4 a 128-bit one. The level sums
// run in the even lanes (channel 0 there, then channel 1 moved down onto it);
// the odd lanes' sums are dropped.
void updateTogether (const MeterJob<2>* jobs, int m, int n) noexcept
{
    static_assert (maxMeterJobs == 5, "the slots below are written for five meters");
    const double* gains[4];
    const double* levels[4];
    for (int k = 0; k < 4; ++k)
    {
        gains[k] = slotJob (jobs, m, k).gains->samples;
        levels[k] = slotJob (jobs, m, k).levels->samples;
    }
    const MeterJob<2>& last = slotJob (jobs, m, 4);
    const double* gains4 = last.gains->samples;
    const double* levels4 = last.levels->samples;

    const __m512d b0 = fourCoefficients (jobs, m, &GainMeter<2>::smoothB0);
    const __m512d b1 = fourCoefficients (jobs, m, &GainMeter<2>::smoothB1);
    const __m512d a1 = fourCoefficients (jobs, m, &GainMeter<2>::smoothA1);
    const __m128d b04 = _mm_set1_pd (last.gainMeter->smoothB0);
    const __m128d b14 = _mm_set1_pd (last.gainMeter->smoothB1);
    const __m128d a14 = _mm_set1_pd (last.gainMeter->smoothA1);

    const double* x1State[4];
    const double* y1State[4];
    for (int k = 0; k < 4; ++k)
    {
        x1State[k] = slotJob (jobs, m, k).gainMeter->smoothX1;
        y1State[k] = slotJob (jobs, m, k).gainMeter->smoothY1;
    }
    __m512d x1 = fourFrames (x1State, 0), y1 = fourFrames (y1State, 0), lowest = y1;
    __m128d x14 = _mm_loadu_pd (last.gainMeter->smoothX1), y14 = _mm_loadu_pd (last.gainMeter->smoothY1);
    __m128d lowest4 = y14;
    __m512d sum = _mm512_setzero_pd();
    __m128d sum4 = _mm_setzero_pd();

    for (int i = 0; i < n; ++i)
    {
        const __m512d x = fourFrames (gains, i);
        const __m512d y = _mm512_add_pd (_mm512_add_pd (_mm512_mul_pd (b0, x), _mm512_mul_pd (b1, x1)),
                                         _mm512_mul_pd (a1, y1));
        x1 = x;
        y1 = y;
        lowest = i == 0 ? y : _mm512_min_pd (y, lowest); // y < lowest ? y : lowest

        const __m128d x4 = _mm_loadu_pd (gains4 + 2 * i);
        const __m128d y4 = _mm_add_pd (_mm_add_pd (_mm_mul_pd (b04, x4), _mm_mul_pd (b14, x14)), _mm_mul_pd (a14, y14));
        x14 = x4;
        y14 = y4;
        lowest4 = i == 0 ? y4 : _mm_min_pd (y4, lowest4);

        const __m512d l = fourFrames (levels, i);
        sum = _mm512_add_pd (sum, l);
        sum = _mm512_add_pd (sum, _mm512_unpackhi_pd (l, l));
        const __m128d l4 = _mm_loadu_pd (levels4 + 2 * i);
        sum4 = _mm_add_pd (sum4, l4);
        sum4 = _mm_add_pd (sum4, _mm_unpackhi_pd (l4, l4));
    }

    TogetherResults r;
    alignas (64) double wide[3][8];
    _mm512_store_pd (wide[0], y1);
    _mm512_store_pd (wide[1], lowest);
    _mm512_store_pd (wide[2], sum);
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 2; ++c)
        {
            r.y1[k][c] = wide[0][2 * k + c];
            r.lowest[k][c] = wide[1][2 * k + c];
        }
    for (int k = 0; k < 4; ++k)
        r.sum[k] = wide[2][2 * k];
    _mm_store_pd (r.y1[4], y14);
    _mm_store_pd (r.lowest[4], lowest4);
    r.sum[4] = _mm_cvtsd_f64 (sum4);
    finishTogether (jobs, m, n, r);
}
} // namespace avx512
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

/** A vector set for updateMeters: its loop, its width, and the fewest
    sections for which it beats the scalar loop (it always runs five slots). */
struct TogetherSet
{
    void (*run) (const MeterJob<2>*, int, int) noexcept;
    int bits;
    int fewest;
};

// With fewer sections than these the scalar loop measured faster than the
// vector sets' five slots: SSE2 five, AVX2 four, AVX-512 one.
constexpr TogetherSet sse2Together { sse2::updateTogether, 128, maxMeterJobs };

// The widest set the processor has, at most maxBits wide. Every set does the
// same operations in each lane, so all give the same values.
TogetherSet togetherUpTo (int maxBits) noexcept
{
#if VELL_WIDE_METERS
    const int bits = maxBits < widestVectorBits() ? maxBits : widestVectorBits();
    if (bits >= 512)
        return { avx512::updateTogether, 512, 1 };
    if (bits >= 256)
        return { avx2::updateTogether, 256, 4 };
#else
    (void) maxBits;
#endif
    return sse2Together;
}

// Starts as SSE2 (constant-initialised, so usable by any static initialiser)
// and is widened before main() runs; the test hook changes it only between
// tests.
TogetherSet vectorSet = sse2Together;
const bool widened = (vectorSet = togetherUpTo (512), true);
} // namespace
#endif

template <int Channels>
void updateMeters (const MeterJob<Channels>* jobs, int numJobs) noexcept
{
    constexpr int most = maxMeterJobs;
    const int m = numJobs < 0 ? 0 : (numJobs > most ? most : numJobs);
    if (m == 0)
        return;
    const int n = framesOf (jobs[0].levels->count);
    bool together = true;
    for (int k = 0; k < m; ++k)
        together = together && framesOf (jobs[k].levels->count) == n && framesOf (jobs[k].gains->count) == n;
    if (! together || n == 0)
    {
        for (int k = 0; k < m; ++k)
        {
            jobs[k].levelMeter->update (*jobs[k].levels);
            jobs[k].gainMeter->update (*jobs[k].gains, jobs[k].expansion);
        }
        return;
    }

#if VELL_X86_METERS
    if constexpr (Channels == 2)
    {
        if (m >= vectorSet.fewest)
        {
            vectorSet.run (jobs, m, n);
            return;
        }
    }
#endif

    // The operations of update, in the same order for each meter, but frame
    // by frame across the meters.
    double sum[most], x1[most][Channels], y1[most][Channels], lowest[most][Channels];
    for (int k = 0; k < m; ++k)
    {
        sum[k] = 0.0;
        for (int c = 0; c < Channels; ++c)
        {
            x1[k][c] = jobs[k].gainMeter->smoothX1[c];
            y1[k][c] = jobs[k].gainMeter->smoothY1[c];
        }
    }
    for (int i = 0; i < n; ++i)
    {
        for (int k = 0; k < m; ++k)
        {
            const GainMeter<Channels>& g = *jobs[k].gainMeter;
            const double* levels = jobs[k].levels->samples + i * Channels;
            const double* gains = jobs[k].gains->samples + i * Channels;
            for (int c = 0; c < Channels; ++c)
            {
                sum[k] += levels[c];
                const double y = g.smoothB0 * gains[c] + g.smoothB1 * x1[k][c] + g.smoothA1 * y1[k][c];
                x1[k][c] = gains[c];
                y1[k][c] = y;
                lowest[k][c] = (i == 0 || y < lowest[k][c]) ? y : lowest[k][c];
            }
        }
    }
    for (int k = 0; k < m; ++k)
    {
        auto& g = *jobs[k].gainMeter;
        for (int c = 0; c < Channels; ++c)
        {
            g.smoothX1[c] = x1[k][c];
            g.smoothY1[c] = y1[k][c];
        }
        showLowestGain (g, lowest[k], jobs[k].expansion);
        showLevelSum (*jobs[k].levelMeter, sum[k], n);
    }
}

int limitMeterWidth (int bits) noexcept
{
#if VELL_X86_METERS
    vectorSet = togetherUpTo (bits);
    return vectorSet.bits;
#else
    (void) bits;
    return 64;
#endif
}

template void updateMeters (const MeterJob<1>*, int) noexcept;
template void updateMeters (const MeterJob<2>*, int) noexcept;
template struct GainMeter<1>;
template struct GainMeter<2>;
template struct LevelMeter<1>;
template struct LevelMeter<2>;

} // namespace vell
