#include "engine/bands/ParallelBands.h"
#include "engine/bands/CutStability.h"

#include <array>
#include <cmath>
#include <utility>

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

inline double statePart (const StereoBiquad& s, int c) noexcept
{
    return s.b2 * s.x2[c] + s.a2 * s.y2[c] + s.b1 * s.x1[c] + s.a1 * s.y1[c];
}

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

constexpr int maxSamples (int channels) { return maxChunkFrames * channels; }

/** Runs sections[k] in place over buffers[k], k < n, as processBiquad does. */
template <typename Section>
void processSideBySide (Section* const* sections, double* const* buffers, int n, int count) noexcept
{
    for (int k = 0; k < n; ++k)
        processBiquad (*sections[k], buffers[k], count);
}

#if defined(__SSE2__)
/** Each section is a recursion of its own: one after another they would wait
    on each other's latency, so every frame advances all of them, each with
    the operations of processBiquad in the same order. */
template <int n>
void processStereoSideBySide (StereoBiquad* const* sections, double* const* buffers, int count) noexcept
{
    LaneSection s[n];
    for (int k = 0; k < n; ++k)
        s[k].load (*sections[k]);
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < n; ++k)
            _mm_storeu_pd (buffers[k] + 2 * i, s[k].step (_mm_loadu_pd (buffers[k] + 2 * i)));
    for (int k = 0; k < n; ++k)
        s[k].store (*sections[k]);
}

template <>
void processSideBySide (StereoBiquad* const* sections, double* const* buffers, int n, int count) noexcept
{
    // A fixed count keeps every state in a register.
    switch (n)
    {
        case 1: processStereoSideBySide<1> (sections, buffers, count); break;
        case 2: processStereoSideBySide<2> (sections, buffers, count); break;
        case 3: processStereoSideBySide<3> (sections, buffers, count); break;
        case 4: processStereoSideBySide<4> (sections, buffers, count); break;
        default: break;
    }
    static_assert (numEqBands == 4, "one case per band count");
}
#endif
} // namespace

//==============================================================================
template <typename Section>
void applyBandsConstant (BandFilterBank<Section>& bank, double* x, int count, const double* bandGains,
                         double wideGain) noexcept
{
    constexpr int C = Section::channels;
    const int len = count * C;
    const double w = wideGain;

    alignas (16) double y[maxSamples (C)];
    alignas (16) double u[numEqBands][maxSamples (C)];
    for (int i = 0; i < len; ++i)
        y[i] = w * x[i];

    // The sections that run on their own: feed-forward bands on (G − W)·x
    // and bands at exactly W, which add nothing but whose states keep
    // decaying, on silence. They run side by side, in band order.
    Section* running[numEqBands];
    double* buffers[numEqBands];
    bool adds[numEqBands];
    int numRunning = 0;
    int cutting[numEqBands];
    double cutCoefficient[numEqBands];
    int numCutting = 0;

    for (int b = 0; b < numEqBands; ++b)
    {
        if (! bank.bandActive[b])
            continue;
        const double g = bandGains[b];
        if (g < w)
        {
            cutCoefficient[numCutting] = w / g - 1.0;
            cutting[numCutting++] = b;
            continue;
        }
        double* in = u[numRunning];
        const double d = g - w;
        for (int i = 0; i < len; ++i)
            in[i] = g > w ? d * x[i] : 0.0;
        running[numRunning] = &bank.sectionsA[b];
        buffers[numRunning] = in;
        adds[numRunning++] = g > w;
    }
    processSideBySide (running, buffers, numRunning, count);
    for (int k = 0; k < numRunning; ++k)
        if (adds[k])
            for (int i = 0; i < len; ++i)
                y[i] += u[k][i];

    // Strong overlapping cuts may have no stable joint solution.
    limitJointCut (bank, cutting, cutCoefficient, numCutting);

    if (numCutting > 0)
    {
        // y' = y − Σ D_b(c_b·y'), solved exactly per frame: the present
        // output of each cutting section is b0·c_b·y' plus its state part.
        double sumC = 0.0;
        for (int k = 0; k < numCutting; ++k)
            sumC += cutCoefficient[k] * bank.sectionsA[cutting[k]].b0;
        const double inverse = 1.0 / (1.0 + sumC);

        for (int t = 0; t < count; ++t)
        {
            for (int c = 0; c < C; ++c)
            {
                double s = 0.0;
                for (int k = 0; k < numCutting; ++k)
                    s += statePart (bank.sectionsA[cutting[k]], c);
                const double out = (y[t * C + c] - s) * inverse;
                for (int k = 0; k < numCutting; ++k)
                {
                    auto& section = bank.sectionsA[cutting[k]];
                    const double in = cutCoefficient[k] * out;
                    shiftState (section, c, in, section.b0 * in + statePart (section, c));
                }
                y[t * C + c] = out;
            }
        }
    }

    for (int i = 0; i < len; ++i)
        x[i] = y[i];
}

//==============================================================================
namespace
{
// The frames of the bands that are not feed-forward throughout: per frame and
// channel, a band boosting throughout on that channel adds its output, the
// others are solved together in the feedback equation.
template <typename Section>
void solveMixedBands (BandFilterBank<Section>& bank, const int* mixed, int numMixed,
                      const bool (*boosting)[Section::channels], const double* x, double* y,
                      const BandGainTable<Section::channels>& table, int count) noexcept
{
    constexpr int C = Section::channels;
    const double* w = table.gain[4];
    for (int t = 0; t < count; ++t)
    {
        for (int c = 0; c < C; ++c)
        {
            const int i = t * C + c;
            const double wt = w[i];
            double acc = y[i];
            double sumC = 0.0;
            double input[numEqBands];
            for (int k = 0; k < numMixed; ++k)
            {
                const int b = mixed[k];
                const auto& section = bank.sectionsA[b];
                const double gt = table.gain[b][i];
                if (boosting[b][c])
                {
                    const double in = (gt - wt) * x[i];
                    input[k] = in;
                    acc += section.b0 * in + statePart (section, c);
                }
                else
                {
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
                const double in = boosting[b][c] ? input[k] : input[k] * out;
                shiftState (section, c, in, section.b0 * in + statePart (section, c));
            }
            y[i] = out;
        }
    }
}

/** The bands of one per-frame call, in place on x: the bands feeding forward
    throughout (forward[0..numForward)) add (G − W)·D_b·x block-wise in band
    order, then the others (mixed[0..numMixed)) are solved frame by frame with
    the gains of `feedbackGains`, the table after the stability guard. */
template <typename Section>
void runBands (BandFilterBank<Section>& bank, const int* forward, int numForward, const int* mixed,
               int numMixed, const bool (*boosting)[Section::channels], double* x,
               const BandGainTable<Section::channels>& table,
               const BandGainTable<Section::channels>& feedbackGains, int count) noexcept
{
    constexpr int C = Section::channels;
    const int len = count * C;
    const double* w = table.gain[4];

    alignas (16) double y[maxSamples (C)];
    alignas (16) double u[maxSamples (C)];
    for (int i = 0; i < len; ++i)
        y[i] = w[i] * x[i];
    for (int k = 0; k < numForward; ++k)
    {
        const double* g = table.gain[forward[k]];
        for (int i = 0; i < len; ++i)
            u[i] = (g[i] - w[i]) * x[i];
        processBiquad (bank.sectionsA[forward[k]], u, count);
        for (int i = 0; i < len; ++i)
            y[i] += u[i];
    }
    if (numMixed > 0)
        solveMixedBands (bank, mixed, numMixed, boosting, x, y, feedbackGains, count);
    for (int i = 0; i < len; ++i)
        x[i] = y[i];
}
} // namespace

#if defined(__SSE2__)
namespace
{
/** One band of the two-channel frame loop: coefficients and state, one
    channel per lane. */
struct BandLanes
{
    __m128d boost; // mixed bands: all ones in a lane where the band feeds forward
    __m128d b0, b1, b2, a1, a2, x1, x2, y1, y2;
    const double* gain;
};

/** All bands of the call in one frame loop, both channels in the two lanes:
    bands[0..F) feed forward throughout, bands[F..F+M) are solved in the
    feedback equation. Each band's recursion is a chain of its own; run one
    after another they would wait on each other's latency, so each frame
    advances all of them, the feed-forward ones filling the time the feedback
    solve waits. Fixed counts keep every state in a register. Per lane the
    operations are those of processBiquad and of the generic solve, in the
    same order, and the sum into y keeps band order.

    The feedback recursion runs out(t−1) → in → y_k → state part → acc →
    out(t), so every lane choice on it is made from values ready earlier:
    acc grows by select (boost, b0·u + s, −s), a − s being a + (−s) exactly.
    Without feed-forward lanes among the mixed bands no choice is made. */
template <int F, int M, bool forwardLanes>
void runStereoFrames (StereoBiquad* const* sections, const double* const* gains, const bool (*boost)[2],
                      double* x, const double* w, int count) noexcept
{
    // Built here field by field, so the states can live in registers.
    BandLanes l[F + M];
    for (int k = 0; k < F + M; ++k)
    {
        const auto& s = *sections[k];
        auto& b = l[k];
        b.boost = _mm_castsi128_pd (_mm_set_epi64x (boost[k][1] ? -1 : 0, boost[k][0] ? -1 : 0));
        b.b0 = _mm_set1_pd (s.b0); b.b1 = _mm_set1_pd (s.b1); b.b2 = _mm_set1_pd (s.b2);
        b.a1 = _mm_set1_pd (s.a1); b.a2 = _mm_set1_pd (s.a2);
        b.x1 = _mm_load_pd (s.x1); b.x2 = _mm_load_pd (s.x2);
        b.y1 = _mm_load_pd (s.y1); b.y2 = _mm_load_pd (s.y2);
        b.gain = gains[k];
    }

    const __m128d one = _mm_set1_pd (1.0), signBit = _mm_set1_pd (-0.0);
    for (int t = 0; t < count; ++t)
    {
        const __m128d xt = _mm_loadu_pd (x + 2 * t);
        const __m128d wt = _mm_load_pd (w + 2 * t);
        __m128d acc = _mm_mul_pd (wt, xt);
        for (int k = 0; k < F; ++k)
        {
            auto& b = l[k];
            const __m128d u = _mm_mul_pd (_mm_sub_pd (_mm_load_pd (b.gain + 2 * t), wt), xt);
            __m128d yk = _mm_add_pd (_mm_mul_pd (b.b0, u), _mm_mul_pd (b.b1, b.x1));
            yk = _mm_add_pd (yk, _mm_mul_pd (b.b2, b.x2));
            yk = _mm_add_pd (yk, _mm_mul_pd (b.a2, b.y2));
            yk = _mm_add_pd (yk, _mm_mul_pd (b.a1, b.y1));
            b.x2 = b.x1; b.x1 = u;
            b.y2 = b.y1; b.y1 = yk;
            acc = _mm_add_pd (acc, yk);
        }

        if constexpr (M > 0)
        {
            __m128d sumC = _mm_setzero_pd();
            __m128d input[M > 0 ? M : 1], state[M > 0 ? M : 1];
            for (int k = 0; k < M; ++k)
            {
                auto& b = l[F + k];
                const __m128d gt = _mm_load_pd (b.gain + 2 * t);
                __m128d sp = _mm_add_pd (_mm_mul_pd (b.b2, b.x2), _mm_mul_pd (b.a2, b.y2));
                sp = _mm_add_pd (sp, _mm_mul_pd (b.b1, b.x1));
                sp = _mm_add_pd (sp, _mm_mul_pd (b.a1, b.y1));
                state[k] = sp;
                const __m128d cb = _mm_sub_pd (_mm_div_pd (wt, gt), one);
                if constexpr (forwardLanes)
                {
                    const __m128d u = _mm_mul_pd (_mm_sub_pd (gt, wt), xt);
                    input[k] = _mm_or_pd (_mm_and_pd (b.boost, u), _mm_andnot_pd (b.boost, cb));
                    // acc += b0·u + s where it feeds forward, acc −= s where it cuts.
                    const __m128d added = _mm_add_pd (_mm_mul_pd (b.b0, u), sp);
                    acc = _mm_add_pd (acc, _mm_or_pd (_mm_and_pd (b.boost, added),
                                                      _mm_andnot_pd (b.boost, _mm_xor_pd (sp, signBit))));
                    sumC = _mm_or_pd (_mm_and_pd (b.boost, sumC),
                                      _mm_andnot_pd (b.boost, _mm_add_pd (sumC, _mm_mul_pd (cb, b.b0))));
                }
                else
                {
                    input[k] = cb;
                    acc = _mm_sub_pd (acc, sp);
                    sumC = _mm_add_pd (sumC, _mm_mul_pd (cb, b.b0));
                }
            }
            // sumC does not depend on the frame's output: its reciprocal is
            // ready before acc, so the recursion waits for a multiply only.
            acc = _mm_mul_pd (acc, _mm_div_pd (one, _mm_add_pd (one, sumC)));
            for (int k = 0; k < M; ++k)
            {
                auto& b = l[F + k];
                __m128d in = _mm_mul_pd (input[k], acc);
                if constexpr (forwardLanes)
                    in = _mm_or_pd (_mm_and_pd (b.boost, input[k]), _mm_andnot_pd (b.boost, in));
                const __m128d yk = _mm_add_pd (_mm_mul_pd (b.b0, in), state[k]);
                b.x2 = b.x1; b.x1 = in;
                b.y2 = b.y1; b.y1 = yk;
            }
        }
        _mm_storeu_pd (x + 2 * t, acc);
    }

    for (int k = 0; k < F + M; ++k)
    {
        auto& s = *sections[k];
        _mm_store_pd (s.x1, l[k].x1); _mm_store_pd (s.x2, l[k].x2);
        _mm_store_pd (s.y1, l[k].y1); _mm_store_pd (s.y2, l[k].y2);
    }
}

using StereoFrameLoop = void (*) (StereoBiquad* const*, const double* const*, const bool (*)[2], double*,
                                  const double*, int) noexcept;

/** Entry i of the table below: F = i / 10, M = (i / 2) % 5, lanes = i % 2;
    none where there is no band or more than numEqBands. */
template <int i>
constexpr StereoFrameLoop stereoFrameLoop() noexcept
{
    constexpr int F = i / 10, M = (i / 2) % 5;
    constexpr bool lanes = i % 2 == 1 && M > 0;
    if constexpr (F + M == 0 || F + M > numEqBands)
        return nullptr;
    else
        return &runStereoFrames<F, M, lanes>;
}

template <size_t... i>
constexpr std::array<StereoFrameLoop, sizeof... (i)> makeStereoFrameLoops (std::index_sequence<i...>) noexcept
{
    return { stereoFrameLoop<static_cast<int> (i)>()... };
}

constexpr auto stereoFrameLoops = makeStereoFrameLoops (std::make_index_sequence<(numEqBands + 1) * 10>());
static_assert (numEqBands == 4, "the frame loop table is laid out for 0..4 bands of each kind");

template <>
void runBands (BandFilterBank<StereoBiquad>& bank, const int* forward, int numForward, const int* mixed,
               int numMixed, const bool (*boosting)[2], double* x, const BandGainTable<2>& table,
               const BandGainTable<2>& feedbackGains, int count) noexcept
{
    if (numForward + numMixed == 0)
    {
        for (int i = 0; i < 2 * count; ++i)
            x[i] = table.gain[4][i] * x[i];
        return;
    }

    StereoBiquad* sections[numEqBands];
    const double* gains[numEqBands];
    bool boost[numEqBands][2];
    bool forwardLanes = false;
    for (int k = 0; k < numForward + numMixed; ++k)
    {
        const bool isForward = k < numForward;
        const int b = isForward ? forward[k] : mixed[k - numForward];
        sections[k] = &bank.sectionsA[b];
        gains[k] = (isForward ? table : feedbackGains).gain[b];
        for (int c = 0; c < 2; ++c)
        {
            boost[k][c] = isForward || boosting[b][c];
            forwardLanes = forwardLanes || (! isForward && boost[k][c]);
        }
    }

    stereoFrameLoops[static_cast<size_t> (numForward * 10 + numMixed * 2 + (forwardLanes ? 1 : 0))] (
        sections, gains, boost, x, table.gain[4], count);
}
} // namespace
#endif

//==============================================================================
namespace
{
/** Per active band and channel: whether g ≥ w at every frame. All frames
    are compared, no early exit: a branch per frame costs more than the
    comparisons. The bands run side by side in one pass over the frames (an
    inactive one compares w with itself, and its result is not used). */
template <int C>
void findBoosting (bool (*boosting)[C], const uint8_t* active, const BandGainTable<C>& table, int count) noexcept
{
    const double* w = table.gain[numEqBands];
    const double* g[numEqBands];
    for (int b = 0; b < numEqBands; ++b)
        g[b] = active[b] ? table.gain[b] : w;
#if defined(__SSE2__)
    if constexpr (C == 2)
    {
        __m128d all[numEqBands];
        for (auto& a : all)
            a = _mm_cmpeq_pd (_mm_setzero_pd(), _mm_setzero_pd());
        for (int t = 0; t < count; ++t)
        {
            const __m128d wt = _mm_load_pd (w + 2 * t);
            for (int b = 0; b < numEqBands; ++b)
                all[b] = _mm_and_pd (all[b], _mm_cmpge_pd (_mm_load_pd (g[b] + 2 * t), wt));
        }
        for (int b = 0; b < numEqBands; ++b)
        {
            const int bits = _mm_movemask_pd (all[b]);
            boosting[b][0] = (bits & 1) != 0;
            boosting[b][1] = (bits & 2) != 0;
        }
        return;
    }
#endif
    for (int b = 0; b < numEqBands; ++b)
        for (int c = 0; c < C; ++c)
        {
            bool ok = true;
            for (int t = 0; t < count; ++t)
                ok = ok & (g[b][t * C + c] >= w[t * C + c]);
            boosting[b][c] = ok;
        }
}
} // namespace

template <typename Section>
void applyBandsPerFrame (BandFilterBank<Section>& bank, double* x, int count,
                         const BandGainTable<Section::channels>& table) noexcept
{
    constexpr int C = Section::channels;

    // Which channels of which bands boost throughout the chunk.
    bool boosting[numEqBands][C];
    int forward[numEqBands], mixed[numEqBands];
    int numForward = 0, numMixed = 0;
    findBoosting<C> (boosting, bank.bandActive, table, count);
    for (int b = 0; b < numEqBands; ++b)
    {
        if (! bank.bandActive[b])
            continue;
        bool all = true;
        for (int c = 0; c < C; ++c)
            all = all && boosting[b][c];
        if (all)
            forward[numForward++] = b;
        else
            mixed[numMixed++] = b;
    }

    // The guard reads the mixed bands' coefficients only, so it can run
    // before any band does.
    BandGainTable<C> limited; // written only when the joint cut is limited
    const auto& feedbackGains =
        numMixed > 0 ? limitJointCut (bank, mixed, numMixed, boosting, table, count, limited) : table;
    runBands (bank, forward, numForward, mixed, numMixed, boosting, x, table, feedbackGains, count);
}

//==============================================================================
template <typename Section>
void soloBands (BandFilterBank<Section>& bank, const uint8_t* selected, double* x, int count,
                const BandGainTable<Section::channels>* table) noexcept
{
    constexpr int C = Section::channels;
    const int len = count * C;

    alignas (16) double u[numEqBands][maxSamples (C)];
    Section* running[numEqBands];
    double* buffers[numEqBands];
    int numRunning = 0;
    for (int b = 0; b < numEqBands; ++b)
    {
        if (! bank.bandActive[b] || ! selected[b])
            continue;
        double* in = u[numRunning];
        if (table != nullptr)
            for (int i = 0; i < len; ++i)
                in[i] = table->gain[b][i] * x[i];
        else
            for (int i = 0; i < len; ++i)
                in[i] = x[i];
        running[numRunning] = &bank.sectionsA[b];
        buffers[numRunning++] = in;
    }
    processSideBySide (running, buffers, numRunning, count);

    alignas (16) double sum[maxSamples (C)] = {};
    for (int k = 0; k < numRunning; ++k)
        for (int i = 0; i < len; ++i)
            sum[i] += u[k][i];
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
    if (5.5 / rate < 0.5)
    {
        const double k = 1.0 / std::tan (pi * 5.5 / rate);
        t.preB0 = t.preB1 = 1.0 / (k + 1.0);
        t.preA1 = (k - 1.0) / (k + 1.0);
    }

    // k × 5.5 Hz is the post high-pass's corner, so emphasis and post-filter
    // undo each other and the linear path stays flat.
    const bool high = rate > 48000.0;
    t.emphasis = high ? 2000.0 : 1000.0;
    const double corner = high ? 11000.0 : 5500.0;
    t.postB0 = t.postB1 = t.postA1 = 0.0;
    if (corner / rate < 0.5)
    {
        const double k = 1.0 / std::tan (pi * corner / rate);
        t.postB0 = k / (k + 1.0);
        t.postB1 = -k / (k + 1.0);
        t.postA1 = (k - 1.0) / (k + 1.0);
    }

    double db = 0.1;
    if (rate == 44100.0 || rate == 88200.0)
        db = 0.43;
    else if (rate == 48000.0 || rate == 96000.0)
        db = 0.325;
    t.outputScale = std::exp (db * 0.1151292546497023);
}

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

template <int Channels>
void trackNonlinear (NonlinearTracker<Channels>& t, double* z, int count, double drive) noexcept
{
    const double g = drive / std::exp (38.0 * 0.1151292546497023);
    const double inverseG = 1.0 / g;
    const double limit = t.limit;
    const double inverseLimit = 1.0 / limit;

#if defined(__SSE2__)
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

            const __m128d u = _mm_mul_pd (_mm_add_pd (in, _mm_mul_pd (emphasis, p)), gain);
            const __m128d v = _mm_min_pd (_mm_max_pd (_mm_mul_pd (u, inverseLim), clampLow), clampHigh);
            const __m128d d = _mm_or_pd (_mm_and_pd (_mm_cmpgt_pd (v, s), one), _mm_and_pd (_mm_cmplt_pd (v, s), minusOne));
            const __m128d r = _mm_div_pd (one, _mm_sub_pd (one, _mm_mul_pd (d, s)));
            m = _mm_mul_pd (_mm_sub_pd (_mm_mul_pd (m, r), _mm_sub_pd (v, s)), _mm_sub_pd (one, _mm_mul_pd (v, d)));
            s = v;
            const __m128d frame = _mm_mul_pd (_mm_add_pd (_mm_mul_pd (m, lim), _mm_mul_pd (two, u)), inverseGain);

            __m128d out = _mm_add_pd (_mm_mul_pd (postB0, frame), _mm_mul_pd (postB1, postX1));
            out = _mm_add_pd (out, _mm_mul_pd (postA1, postY1));
            postX1 = frame;
            postY1 = out;
            _mm_storeu_pd (z + 2 * i, _mm_mul_pd (out, scale));
        }
        _mm_storeu_pd (t.preX1, preX1); _mm_storeu_pd (t.preY1, preY1);
        _mm_storeu_pd (t.postX1, postX1); _mm_storeu_pd (t.postY1, postY1);
        _mm_storeu_pd (t.position, s); _mm_storeu_pd (t.magnetisation, m);
        return;
    }
#endif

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
            const double d = v > s ? 1.0 : (v < s ? -1.0 : 0.0);
            // The divisor depends on the previous position only, so its
            // reciprocal is ready before the memory it scales.
            const double r = 1.0 / (1.0 - d * s);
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
