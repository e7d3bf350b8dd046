/*
 * Runs a parallel equaliser bank in place on interleaved chunks, and a nonlinear tracking stage.
 * The band output is the wide gain W times the input plus each active band's section output. A
 * band whose gain G is above W feeds (G−W)·x through its section. A band below W is solved with
 * the other cutting bands in the equation y' = y − Σ D_b(c_b·y'), where c_b = W/G − 1.
 * applyBandsConstant uses one gain per band for the whole chunk. applyBandsPerFrame reads
 * per-frame gain tables and sends bands that do not boost on every frame to solveMixedBands, which
 * has a two-lane SSE2 form. Scratch buffers hold maxChunkFrames frames, so count must not exceed
 * it.
 */
#include "engine/ParallelBands.h"
#include "engine/CutStability.h"

#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace vell
{

namespace
{
// Per-channel access to the two section layouts.
// The state part of a section's next output. In the feedback solution the
// newest input and output depend on the frame just solved, so they are added
// last: the frame-to-frame recursion then waits for as few operations as
// possible.
inline double statePart (const Biquad& s, int) noexcept
{
    return s.b2 * s.x2 + s.a2 * s.y2 + s.b1 * s.x1 + s.a1 * s.y1;
}

// Same sum for the two-channel layout, reading channel c of each delay line while the coefficients
// are shared.
inline double statePart (const StereoBiquad& s, int c) noexcept
{
    return s.b2 * s.x2[c] + s.a2 * s.y2[c] + s.b1 * s.x1[c] + s.a1 * s.y1[c];
}

// Pushes the newest input and output into the delay line. The second tap takes the old first tap
// before the first tap is overwritten.
inline void shiftState (Biquad& s, int, double in, double out) noexcept
{
    s.x2 = s.x1; s.x1 = in;
    s.y2 = s.y1; s.y1 = out;
}

inline void shiftState (StereoBiquad& s, int c, double in, double out) noexcept
{
    s.x2[c] = s.x1[c]; s.x1[c] = in;
    s.y2[c] = s.y1[c]; s.y1[c] = out;
}

// Size of the interleaved stack buffers: frames times channels.
constexpr int maxSamples (int channels) { return maxChunkFrames * channels; }
} // namespace

//==============================================================================
template <typename Section>
void applyBandsConstant (BandFilterBank<Section>& bank, double* x, int count, const double* bandGains,
                         double wideGain) noexcept
{
    constexpr int C = Section::channels;
    const int len = count * C;
    const double w = wideGain;

    // y collects the result, starting at W·x. u is one band's scratch input and output.
    alignas (16) double y[maxSamples (C)];
    alignas (16) double u[maxSamples (C)];
    for (int i = 0; i < len; ++i)
        y[i] = w * x[i];

    // Active bands are sorted by role: cutting bands with their coefficients, and resting bands
    // whose gain equals W.
    int cutting[numEqBands];
    double cutCoefficient[numEqBands];
    int numCutting = 0;
    int resting[numEqBands];
    int numResting = 0;

    for (int b = 0; b < numEqBands; ++b)
    {
        if (! bank.bandActive[b])
            continue;
        const double g = bandGains[b];
        // Boost example: with W = 1, G = 2 and a section that passes the signal flat, y = x + 1·x
        // = 2x, which is G·x.
        if (g > w)
        {
            // Feed-forward: (G − W)·D_b·x.
            const double d = g - w;
            for (int i = 0; i < len; ++i)
                u[i] = d * x[i];
            processBiquad (bank.sectionsA[b], u, count);
            for (int i = 0; i < len; ++i)
                y[i] += u[i];
        }
        else if (g < w)
        {
            // Cut example: with W = 1, G = 0.5, c = 1/0.5 − 1 = 1. A flat section then gives y' =
            // y − y', so y' = y/2 = 0.5·x, which is G·x.
            cutCoefficient[numCutting] = w / g - 1.0;
            cutting[numCutting++] = b;
        }
        else
        {
            resting[numResting++] = b;
        }
    }

    // Strong overlapping cuts may have no stable joint solution.
    limitJointCut (bank, cutting, cutCoefficient, numCutting);

    if (numCutting > 0)
    {
        // y' = y − Σ D_b(c_b·y'), solved exactly per frame: the present
        // output of each cutting section is b0·c_b·y' plus its state part.
        double sumC = 0.0;
        // Each cutting section's present output holds b0·c_b·y'. Moving these terms to the left
        // gives y'·(1 + Σ c_b·b0) = y − Σ state parts. For example, one band with b0 = 0.5 and c =
        // 1 gives an inverse of 1/1.5.
        for (int k = 0; k < numCutting; ++k)
            sumC += cutCoefficient[k] * bank.sectionsA[cutting[k]].b0;
        const double inverse = 1.0 / (1.0 + sumC);

        // Frames are solved in order because each frame's output updates every cutting section's
        // state before the next frame is solved.
        for (int t = 0; t < count; ++t)
        {
            for (int c = 0; c < C; ++c)
            {
                // The state parts are summed before any section is shifted, so all sections see
                // the same frame.
                double s = 0.0;
                for (int k = 0; k < numCutting; ++k)
                    s += statePart (bank.sectionsA[cutting[k]], c);
                const double out = (y[t * C + c] - s) * inverse;
                for (int k = 0; k < numCutting; ++k)
                {
                    auto& section = bank.sectionsA[cutting[k]];
                    const double in = cutCoefficient[k] * out;
                    // The section output b0·in + statePart is computed from the old state in the
                    // argument, before shiftState overwrites that state.
                    shiftState (section, c, in, section.b0 * in + statePart (section, c));
                }
                y[t * C + c] = out;
            }
        }
    }

    // A band at exactly W adds nothing, but its state keeps decaying.
    for (int k = 0; k < numResting; ++k)
    {
        // A resting section is fed zeros instead of being skipped, so its delay line advances
        // frame by frame with the other bands.
        for (int i = 0; i < len; ++i)
            u[i] = 0.0;
        processBiquad (bank.sectionsA[resting[k]], u, count);
    }

    for (int i = 0; i < len; ++i)
        x[i] = y[i];
}

//==============================================================================
// The frames of the bands that are not feed-forward throughout: per frame and
// channel, a band boosting throughout on that channel adds its output, the
// others are solved together in the feedback equation.
template <typename Section>
void solveMixedBands (BandFilterBank<Section>& bank, const int* mixed, int numMixed,
                      const bool (*boosting)[Section::channels], const double* x, double* y,
                      const BandGainTable<Section::channels>& table, int count) noexcept
{
    constexpr int C = Section::channels;
    // Row 4 of the table is the wide gain W, one value per interleaved sample, indexed like x and
    // y.
    const double* w = table.gain[4];
    for (int t = 0; t < count; ++t)
    {
        for (int c = 0; c < C; ++c)
        {
            const int i = t * C + c;
            const double wt = w[i];
            // acc starts from y. That already holds W·x plus the outputs of bands that boost on
            // every channel.
            double acc = y[i];
            double sumC = 0.0;
            // For each mixed band, input holds either its final feed-forward input or its cut
            // coefficient, which is multiplied by the output once the output is known.
            double input[numEqBands];
            for (int k = 0; k < numMixed; ++k)
            {
                const int b = mixed[k];
                const auto& section = bank.sectionsA[b];
                const double gt = table.gain[b][i];
                // A band lands here if any channel cuts on some frame. A channel that boosts on
                // every frame still feeds forward, using the per-frame gain.
                if (boosting[b][c])
                {
                    const double in = (gt - wt) * x[i];
                    input[k] = in;
                    acc += section.b0 * in + statePart (section, c);
                }
                else
                {
                    // The cut coefficient follows the frame's gains. For example, W = 1 and G =
                    // 0.25 give cb = 3.
                    const double cb = wt / gt - 1.0;
                    input[k] = cb; // scaled by the output below
                    acc -= statePart (section, c);
                    sumC += cb * section.b0;
                }
            }
            // sumC does not depend on the frame's output: its reciprocal is
            // ready before acc, so the recursion waits for a multiply only.
            const double out = acc * (1.0 / (1.0 + sumC));
            for (int k = 0; k < numMixed; ++k)
            {
                const int b = mixed[k];
                auto& section = bank.sectionsA[b];
                // A cutting band's input is cb·out, so the state is updated only after out is
                // solved.
                const double in = boosting[b][c] ? input[k] : input[k] * out;
                shiftState (section, c, in, section.b0 * in + statePart (section, c));
            }
            y[i] = out;
        }
    }
}

#if defined(__SSE2__)
namespace
{
/** One mixed band of the two-channel solve: coefficients and state in lanes. */
struct MixedLanes
{
    // The mask comes from boosting[b][0] in the low lane and boosting[b][1] in the high lane.
    __m128d boost; // all ones in a lane where the band feeds forward
    __m128d b0, b1, b2, a1, a2, x1, x2, y1, y2;
    // Points at the band's interleaved per-frame gains. These are read with aligned loads, so each
    // row must be 16-byte aligned.
    const double* gain;
};

/** The frames of the two-channel solve. The recursion runs out(t−1) → in →
    y_k → state part → acc → out(t), so every lane choice on it is made from
    values ready earlier: acc grows by select (boost, b0·u + s, −s), and
    a − s equals a + (−s) exactly. Without feed-forward lanes (both channels
    of every mixed band in the feedback path) no choice is made at all. */
template <bool forwardLanes>
void solveStereoFrames (MixedLanes* bands, int numMixed, const double* x, double* y, const double* w,
                        int count) noexcept
{
    // XOR with signBit flips the sign, so −s is formed exactly without a subtraction on the lane
    // choice.
    const __m128d one = _mm_set1_pd (1.0), zero = _mm_setzero_pd(), signBit = _mm_set1_pd (-0.0);
    for (int t = 0; t < count; ++t)
    {
        // x and y use unaligned loads. The gain rows use aligned loads.
        const __m128d xt = _mm_loadu_pd (x + 2 * t);
        const __m128d wt = _mm_load_pd (w + 2 * t);
        __m128d acc = _mm_loadu_pd (y + 2 * t);
        __m128d sumC = zero;
        __m128d input[numEqBands], state[numEqBands];
        for (int k = 0; k < numMixed; ++k)
        {
            auto& l = bands[k];
            const __m128d gt = _mm_load_pd (l.gain + 2 * t);
            __m128d sp = _mm_add_pd (_mm_mul_pd (l.b2, l.x2), _mm_mul_pd (l.a2, l.y2));
            sp = _mm_add_pd (sp, _mm_mul_pd (l.b1, l.x1));
            sp = _mm_add_pd (sp, _mm_mul_pd (l.a1, l.y1));
            state[k] = sp;
            // cb is computed in both lanes. A feed-forward lane discards it through the mask.
            const __m128d cb = _mm_sub_pd (_mm_div_pd (wt, gt), one);
            if constexpr (forwardLanes)
            {
                const __m128d forward = _mm_mul_pd (_mm_sub_pd (gt, wt), xt);
                // Lane select: (mask AND a) OR (NOT mask AND b) takes the feed-forward input where
                // boosting, else cb.
                input[k] = _mm_or_pd (_mm_and_pd (l.boost, forward), _mm_andnot_pd (l.boost, cb));
                // acc += b0·u + s where it feeds forward, acc −= s where it cuts.
                const __m128d added = _mm_add_pd (_mm_mul_pd (l.b0, forward), sp);
                acc = _mm_add_pd (acc, _mm_or_pd (_mm_and_pd (l.boost, added),
                                                  _mm_andnot_pd (l.boost, _mm_xor_pd (sp, signBit))));
                // sumC grows only in the cutting lanes. A feed-forward lane keeps its previous
                // sum.
                sumC = _mm_or_pd (_mm_and_pd (l.boost, sumC),
                                  _mm_andnot_pd (l.boost, _mm_add_pd (sumC, _mm_mul_pd (cb, l.b0))));
            }
            else
            {
                input[k] = cb;
                acc = _mm_sub_pd (acc, sp);
                sumC = _mm_add_pd (sumC, _mm_mul_pd (cb, l.b0));
            }
        }
        const __m128d out = _mm_mul_pd (acc, _mm_div_pd (one, _mm_add_pd (one, sumC)));
        for (int k = 0; k < numMixed; ++k)
        {
            auto& l = bands[k];
            // cb·out is formed in both lanes, then feed-forward lanes take their stored input
            // back.
            __m128d in = _mm_mul_pd (input[k], out);
            if constexpr (forwardLanes)
                in = _mm_or_pd (_mm_and_pd (l.boost, input[k]), _mm_andnot_pd (l.boost, in));
            const __m128d yk = _mm_add_pd (_mm_mul_pd (l.b0, in), state[k]);
            l.x2 = l.x1; l.x1 = in;
            l.y2 = l.y1; l.y1 = yk;
        }
        _mm_storeu_pd (y + 2 * t, out);
    }
}
} // namespace

/** Both channels in the two lanes: the same operations in the same order as
    the generic form, the per-channel choice between the two forms made by
    lane masks. */
template <>
void solveMixedBands (BandFilterBank<StereoBiquad>& bank, const int* mixed, int numMixed,
                      const bool (*boosting)[2], const double* x, double* y, const BandGainTable<2>& table,
                      int count) noexcept
{
    // Each mixed band's coefficients are broadcast to both lanes and its two-channel state is
    // loaded, so the frame loop touches only registers and locals. The state is written back after
    // the loop.
    MixedLanes bands[numEqBands];
    bool forwardLanes = false;
    for (int k = 0; k < numMixed; ++k)
    {
        const int b = mixed[k];
        const auto& s = bank.sectionsA[b];
        auto& l = bands[k];
        forwardLanes = forwardLanes || boosting[b][0] || boosting[b][1];
        // _mm_set_epi64x takes the high lane first, so channel 1 is in the upper lane and channel
        // 0 in the lower.
        l.boost = _mm_castsi128_pd (_mm_set_epi64x (boosting[b][1] ? -1 : 0, boosting[b][0] ? -1 : 0));
        l.b0 = _mm_set1_pd (s.b0); l.b1 = _mm_set1_pd (s.b1); l.b2 = _mm_set1_pd (s.b2);
        l.a1 = _mm_set1_pd (s.a1); l.a2 = _mm_set1_pd (s.a2);
        // The delay lines are loaded with aligned loads, so the StereoBiquad arrays must be
        // 16-byte aligned.
        l.x1 = _mm_load_pd (s.x1); l.x2 = _mm_load_pd (s.x2);
        l.y1 = _mm_load_pd (s.y1); l.y2 = _mm_load_pd (s.y2);
        l.gain = table.gain[b];
    }

    // If no band boosts on any channel, the variant without mask selects is used.
    if (forwardLanes)
        solveStereoFrames<true> (bands, numMixed, x, y, table.gain[4], count);
    else
        solveStereoFrames<false> (bands, numMixed, x, y, table.gain[4], count);

    for (int k = 0; k < numMixed; ++k)
    {
        auto& s = bank.sectionsA[mixed[k]];
        const auto& l = bands[k];
        _mm_store_pd (s.x1, l.x1); _mm_store_pd (s.x2, l.x2);
        _mm_store_pd (s.y1, l.y1); _mm_store_pd (s.y2, l.y2);
    }
}
#endif

//==============================================================================
template <typename Section>
void applyBandsPerFrame (BandFilterBank<Section>& bank, double* x, int count,
                         const BandGainTable<Section::channels>& table) noexcept
{
    constexpr int C = Section::channels;
    const int len = count * C;
    const double* w = table.gain[4];

    // As in the constant case, y starts at the input times the wide gain, but here W can change on
    // every frame.
    alignas (16) double y[maxSamples (C)];
    alignas (16) double u[maxSamples (C)];
    for (int i = 0; i < len; ++i)
        y[i] = w[i] * x[i];

    // Which channels of which bands boost throughout the chunk.
    bool boosting[numEqBands][C];
    int mixed[numEqBands];
    int numMixed = 0;
    for (int b = 0; b < numEqBands; ++b)
    {
        if (! bank.bandActive[b])
            continue;
        const double* g = table.gain[b];
        bool all = true;
        for (int c = 0; c < C; ++c)
        {
            bool ok = true;
            // The scan stops at the first frame where the band's gain falls below W. Equal gains
            // count as boosting, since they add zero.
            for (int t = 0; t < count && ok; ++t)
                ok = g[t * C + c] >= w[t * C + c];
            boosting[b][c] = ok;
            all = all && ok;
        }

        // A band that boosts on every channel and every frame runs straight through processBiquad
        // on (G−W)·x.
        if (all)
        {
            for (int i = 0; i < len; ++i)
                u[i] = (g[i] - w[i]) * x[i];
            processBiquad (bank.sectionsA[b], u, count);
            for (int i = 0; i < len; ++i)
                y[i] += u[i];
        }
        else
        {
            mixed[numMixed++] = b;
        }
    }

    if (numMixed > 0)
    {
        BandGainTable<C> limited; // written only when the joint cut is limited
        // limitJointCut's result is the gain table the solve uses: either the one passed in or the
        // limited copy.
        solveMixedBands (bank, mixed, numMixed, boosting, x, y,
                         limitJointCut (bank, mixed, numMixed, boosting, table, count, limited), count);
    }

    for (int i = 0; i < len; ++i)
        x[i] = y[i];
}

//==============================================================================
template <typename Section>
void soloBands (BandFilterBank<Section>& bank, const uint8_t* selected, double* x, int count,
                const BandGainTable<Section::channels>* table) noexcept
{
    constexpr int C = Section::channels;
    const int len = count * C;

    // The sum starts at zero, so with no active selected band the chunk becomes silence.
    alignas (16) double sum[maxSamples (C)] = {};
    alignas (16) double u[maxSamples (C)];
    for (int b = 0; b < numEqBands; ++b)
    {
        if (! bank.bandActive[b] || ! selected[b])
            continue;
        // Without a table, every selected band is heard at unit gain.
        if (table != nullptr)
            for (int i = 0; i < len; ++i)
                u[i] = table->gain[b][i] * x[i];
        else
            for (int i = 0; i < len; ++i)
                u[i] = x[i];
        processBiquad (bank.sectionsA[b], u, count);
        for (int i = 0; i < len; ++i)
            sum[i] += u[i];
    }
    for (int i = 0; i < len; ++i)
        x[i] = sum[i];
}

//==============================================================================
template <int Channels>
void prepareTracker (NonlinearTracker<Channels>& t, double rate) noexcept
{
    constexpr double pi = 3.141592653589793;

    // Pre-emphasis low-pass at 5.5 Hz.
    t.preB0 = 1.0; t.preB1 = 0.0; t.preA1 = 0.0;
    // A bilinear one-pole low-pass with k = cot(π·f/rate). When 5.5 Hz is not below half the rate,
    // it stays a pass-through (b0 = 1).
    if (5.5 / rate < 0.5)
    {
        const double k = 1.0 / std::tan (pi * 5.5 / rate);
        // Because the filter adds a1·y1, its DC gain is (b0 + b1)/(1 − a1) = (2/(k+1))/(2/(k+1)) =
        // 1.
        t.preB0 = t.preB1 = 1.0 / (k + 1.0);
        t.preA1 = (k - 1.0) / (k + 1.0);
    }

    // k × 5.5 Hz is the post high-pass's corner, so emphasis and post-filter
    // undo each other and the linear path stays flat.
    const bool high = rate > 48000.0;
    // Above 48 kHz, the emphasis and the post corner are both doubled, which keeps their ratio at
    // 5.5 Hz.
    t.emphasis = high ? 2000.0 : 1000.0;
    const double corner = high ? 11000.0 : 5500.0;
    t.postB0 = t.postB1 = t.postA1 = 0.0;
    if (corner / rate < 0.5)
    {
        const double k = 1.0 / std::tan (pi * corner / rate);
        // With b1 = −b0, the post filter's DC gain b0 + b1 is zero, making it a high-pass.
        t.postB0 = k / (k + 1.0);
        t.postB1 = -k / (k + 1.0);
        t.postA1 = (k - 1.0) / (k + 1.0);
    }

    // The dB value is chosen by an exact match of the rate. Any other rate gets 0.1.
    double db = 0.1;
    if (rate == 44100.0 || rate == 88200.0)
        db = 0.43;
    else if (rate == 48000.0 || rate == 96000.0)
        db = 0.325;
    // Converts db to a linear factor. For example, 0.43 gives about 1.051.
    t.outputScale = std::exp (db * 0.1151292546497023);
}

// Clears every per-channel filter and tracking state. Coefficients, emphasis, scale and limit are
// left as they are.
template <int Channels>
void resetTracker (NonlinearTracker<Channels>& t) noexcept
{
    for (int c = 0; c < Channels; ++c)
    {
        t.position[c] = t.magnetisation[c] = 0.0;
        t.preX1[c] = t.preY1[c] = 0.0;
        t.postX1[c] = t.postY1[c] = 0.0;
    }
}

// Processes count interleaved frames of z in place with a given drive, carrying filter and
// tracking state in t from chunk to chunk.
template <int Channels>
void trackNonlinear (NonlinearTracker<Channels>& t, double* z, int count, double drive) noexcept
{
    // The drive is lowered by 38 dB on the way in. The final division by g restores the level.
    const double g = drive / std::exp (38.0 * 0.1151292546497023);
    const double inverseG = 1.0 / g;
    const double limit = t.limit;
    const double inverseLimit = 1.0 / limit;

#if defined(__SSE2__)
    // For two channels, both channels run in the two lanes with the same operations in the same
    // order as the scalar loop below.
    if constexpr (Channels == 2)
    {
        // Both channels in the two lanes, the same operations in the same order.
        const __m128d preB0 = _mm_set1_pd (t.preB0), preB1 = _mm_set1_pd (t.preB1), preA1 = _mm_set1_pd (t.preA1);
        const __m128d postB0 = _mm_set1_pd (t.postB0), postB1 = _mm_set1_pd (t.postB1), postA1 = _mm_set1_pd (t.postA1);
        const __m128d emphasis = _mm_set1_pd (t.emphasis), scale = _mm_set1_pd (t.outputScale);
        const __m128d gain = _mm_set1_pd (g), inverseGain = _mm_set1_pd (inverseG);
        const __m128d lim = _mm_set1_pd (limit), inverseLim = _mm_set1_pd (inverseLimit);
        const __m128d one = _mm_set1_pd (1.0), minusOne = _mm_set1_pd (-1.0), two = _mm_set1_pd (2.0);
        const __m128d clampHigh = _mm_set1_pd (0.999), clampLow = _mm_set1_pd (-0.999);
        __m128d preX1 = _mm_loadu_pd (t.preX1), preY1 = _mm_loadu_pd (t.preY1);
        __m128d postX1 = _mm_loadu_pd (t.postX1), postY1 = _mm_loadu_pd (t.postY1);
        __m128d s = _mm_loadu_pd (t.position), m = _mm_loadu_pd (t.magnetisation);
        for (int i = 0; i < count; ++i)
        {
            const __m128d in = _mm_loadu_pd (z + 2 * i);
            __m128d p = _mm_add_pd (_mm_mul_pd (preB0, in), _mm_mul_pd (preB1, preX1));
            p = _mm_add_pd (p, _mm_mul_pd (preA1, preY1));
            preX1 = in;
            preY1 = p;

            // The input plus the emphasised low-passed signal, scaled by g.
            const __m128d u = _mm_mul_pd (_mm_add_pd (in, _mm_mul_pd (emphasis, p)), gain);
            // Clamping to ±0.999 keeps 1 − d·s at 0.001 or more, so the reciprocal below stays
            // finite.
            const __m128d v = _mm_min_pd (_mm_max_pd (_mm_mul_pd (u, inverseLim), clampLow), clampHigh);
            // Both compares are false when v equals s, so d is +1, −1 or 0 exactly as in the
            // scalar branch.
            const __m128d d = _mm_or_pd (_mm_and_pd (_mm_cmpgt_pd (v, s), one), _mm_and_pd (_mm_cmplt_pd (v, s), minusOne));
            const __m128d r = _mm_div_pd (one, _mm_sub_pd (one, _mm_mul_pd (d, s)));
            m = _mm_mul_pd (_mm_sub_pd (_mm_mul_pd (m, r), _mm_sub_pd (v, s)), _mm_sub_pd (one, _mm_mul_pd (v, d)));
            s = v;
            // The memory scaled by the limit is added to twice the driven input, then divided by
            // g.
            const __m128d frame = _mm_mul_pd (_mm_add_pd (_mm_mul_pd (m, lim), _mm_mul_pd (two, u)), inverseGain);

            __m128d out = _mm_add_pd (_mm_mul_pd (postB0, frame), _mm_mul_pd (postB1, postX1));
            out = _mm_add_pd (out, _mm_mul_pd (postA1, postY1));
            postX1 = frame;
            postY1 = out;
            // outputScale is applied after the post filter, so the filter state holds unscaled
            // values.
            _mm_storeu_pd (z + 2 * i, _mm_mul_pd (out, scale));
        }
        _mm_storeu_pd (t.preX1, preX1); _mm_storeu_pd (t.preY1, preY1);
        _mm_storeu_pd (t.postX1, postX1); _mm_storeu_pd (t.postY1, postY1);
        _mm_storeu_pd (t.position, s); _mm_storeu_pd (t.magnetisation, m);
        return;
    }
#endif

    // Channels are independent, so each one runs through the whole chunk with its state kept in
    // locals.
    for (int c = 0; c < Channels; ++c)
    {
        double preX1 = t.preX1[c], preY1 = t.preY1[c];
        double postX1 = t.postX1[c], postY1 = t.postY1[c];
        double s = t.position[c], m = t.magnetisation[c];

        for (int i = 0; i < count; ++i)
        {
            double& sample = z[i * Channels + c];
            const double in = sample;
            const double p = t.preB0 * in + t.preB1 * preX1 + t.preA1 * preY1;
            preX1 = in;
            preY1 = p;

            const double u = (in + t.emphasis * p) * g;
            double v = u * inverseLimit;
            v = v > 0.999 ? 0.999 : (v < -0.999 ? -0.999 : v);
            // d is the direction of the move: +1 up, −1 down, 0 when v equals the previous
            // position.
            const double d = v > s ? 1.0 : (v < s ? -1.0 : 0.0);
            // The divisor depends on the previous position only, so its
            // reciprocal is ready before the memory it scales.
            const double r = 1.0 / (1.0 - d * s);
            // The memory is rescaled by r, reduced by the step v − s, then scaled by 1 − v·d.
            m = (m * r - (v - s)) * (1.0 - v * d);
            s = v;
            const double frame = (m * limit + 2.0 * u) * inverseG;

            const double out = t.postB0 * frame + t.postB1 * postX1 + t.postA1 * postY1;
            postX1 = frame;
            postY1 = out;
            sample = out * t.outputScale;
        }

        t.preX1[c] = preX1; t.preY1[c] = preY1;
        t.postX1[c] = postX1; t.postY1[c] = postY1;
        t.position[c] = s; t.magnetisation[c] = m;
    }
}

//==============================================================================
template void applyBandsConstant (BandFilterBank<Biquad>&, double*, int, const double*, double) noexcept;
// Explicit instantiations for the one-channel Biquad and two-channel StereoBiquad variants, the
// only ones this file provides.
template void applyBandsConstant (BandFilterBank<StereoBiquad>&, double*, int, const double*, double) noexcept;
template void applyBandsPerFrame (BandFilterBank<Biquad>&, double*, int, const BandGainTable<1>&) noexcept;
template void applyBandsPerFrame (BandFilterBank<StereoBiquad>&, double*, int, const BandGainTable<2>&) noexcept;
template void soloBands (BandFilterBank<Biquad>&, const uint8_t*, double*, int, const BandGainTable<1>*) noexcept;
template void soloBands (BandFilterBank<StereoBiquad>&, const uint8_t*, double*, int, const BandGainTable<2>*) noexcept;
template void prepareTracker (NonlinearTracker<1>&, double) noexcept;
template void prepareTracker (NonlinearTracker<2>&, double) noexcept;
template void resetTracker (NonlinearTracker<1>&) noexcept;
template void resetTracker (NonlinearTracker<2>&) noexcept;
template void trackNonlinear (NonlinearTracker<1>&, double*, int, double) noexcept;
template void trackNonlinear (NonlinearTracker<2>&, double*, int, double) noexcept;

} // namespace vell
