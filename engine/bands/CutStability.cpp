#include "engine/bands/CutStability.h"

#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace vell
{

namespace
{
constexpr int maxCoefficients = maxCutDegree + 1;
constexpr int bisectionSteps = 24;

/** A polynomial in s, ascending powers. */
struct Polynomial
{
    double c[maxCoefficients] {};
    int degree = 0;
};

/** p0 + p1·z⁻¹ + p2·z⁻² with z = ρ·u and u⁻¹ = (1 − s)/(1 + s), times (1 + s)²:
    (p0 + q1 + q2) + 2·(p0 − q2)·s + (p0 − q1 + q2)·s², q1 = p1/ρ, q2 = p2/ρ².
    For ρ = 1 and a low section's 1 − a1·z⁻¹ − a2·z⁻² the constant term is
    exact: its partial sums cancel without rounding. */
struct Quadratic
{
    double c[3];
};

Quadratic mapped (double p0, double p1, double p2, double inverseRadius) noexcept
{
    const double q1 = p1 * inverseRadius;
    const double q2 = p2 * inverseRadius * inverseRadius;
    return { { (p0 + q1) + q2, 2.0 * (p0 - q2), (p0 - q1) + q2 } };
}

/** to = p·q; to may be p itself. Zero above the product when it was zero
    there before. */
inline void multiply (Polynomial& to, const Polynomial& p, const Quadratic& q) noexcept
{
    // From the top down, so each coefficient is read before it is replaced.
    const int n = p.degree;
    to.c[n + 2] = p.c[n] * q.c[2];
    to.c[n + 1] = p.c[n] * q.c[1] + (n >= 1 ? p.c[n - 1] * q.c[2] : 0.0);
    for (int i = n; i >= 2; --i)
        to.c[i] = p.c[i] * q.c[0] + p.c[i - 1] * q.c[1] + p.c[i - 2] * q.c[2];
    if (n >= 1)
        to.c[1] = p.c[1] * q.c[0] + p.c[0] * q.c[1];
    to.c[0] = p.c[0] * q.c[0];
    to.degree = n + 2;
}

/** N = P + α·R: P = Π A_b, R = Σ c_b·B_b·Π_{j≠b} A_j, all mapped to s. */
struct JointCut
{
    Polynomial own, coupled;

    JointCut (const CutBand* bands, int count, double radius) noexcept
    {
        const double inverse = 1.0 / radius;
        Quadratic a[numEqBands], b[numEqBands];
        for (int k = 0; k < count; ++k)
        {
            a[k] = mapped (1.0, -bands[k].a1, -bands[k].a2, inverse);
            b[k] = mapped (bands[k].b0, bands[k].b1, bands[k].b2, inverse);
        }

        // Band by band: R' = R·A_k + c_k·B_k·P, then P' = P·A_k.
        own.c[0] = 1.0;
        for (int k = 0; k < count; ++k)
        {
            Polynomial term; // own·B_k, built without copying own first
            multiply (term, own, b[k]);
            if (k > 0)
                multiply (coupled, coupled, a[k]);
            else
                coupled.degree = 2;
            for (int i = 0; i <= term.degree; ++i)
                coupled.c[i] += bands[k].c * term.c[i];
            multiply (own, own, a[k]);
        }
    }

    bool stableAt (double alpha) const noexcept
    {
        if (alpha == 0.0)
            return isHurwitz (own.c, own.degree);
        double n[maxCoefficients];
        for (int i = 0; i <= own.degree; ++i)
            n[i] = own.c[i] + alpha * coupled.c[i];
        return isHurwitz (n, own.degree);
    }
};
} // namespace

bool isHurwitz (const double* a, int degree) noexcept
{
    if (degree < 0 || degree > maxCutDegree)
        return false;
    const double lead = a[degree];
    if (! (lead != 0.0) || ! std::isfinite (lead))
        return false;
    const double sign = lead > 0.0 ? 1.0 : -1.0;

    // The Routh array, two rows at a time: stable exactly when the first
    // column is positive all the way down (with a positive leading term).
    // Row r holds (degree − r)/2 + 1 elements (rounded down), zeros after.
    constexpr int rowLength = maxCutDegree / 2 + 1;
    double upper[rowLength + 1] {}, lower[rowLength + 1] {};
    for (int i = 0; degree - 2 * i >= 0; ++i)
        upper[i] = sign * a[degree - 2 * i];
    for (int i = 0; degree - 1 - 2 * i >= 0; ++i)
        lower[i] = sign * a[degree - 1 - 2 * i];

    for (int row = 1; row <= degree; ++row)
    {
        if (! (lower[0] > 0.0))
            return false;
        const double m = upper[0] / lower[0];
        for (int j = 0; j < rowLength; ++j) // a fixed length unrolls; the zeros stay zeros
        {
            const double next = upper[j + 1] - m * lower[j + 1];
            upper[j] = lower[j];
            lower[j] = next;
        }
    }
    return true;
}

bool jointCutIsStable (const CutBand* bands, int count, double alpha, double radius) noexcept
{
    count = count < 0 ? 0 : (count > numEqBands ? numEqBands : count);
    return JointCut (bands, count, radius).stableAt (alpha);
}

double stableCutScale (const CutBand* bands, int count) noexcept
{
    if (count < 2)
        return 1.0;
    count = count > numEqBands ? numEqBands : count;

    // Passing means stable with every c_b raised by the margin factor.
    const JointCut joint (bands, count, 1.0);
    if (joint.stableAt (cutGainMargin))
        return 1.0;
    if (! joint.stableAt (0.0))
        return 1.0; // the sections themselves are not stable: nothing to scale to

    double stable = 0.0, unstable = 1.0;
    for (int i = 0; i < bisectionSteps; ++i)
    {
        const double alpha = 0.5 * (stable + unstable);
        if (joint.stableAt (cutGainMargin * alpha))
            stable = alpha;
        else
            unstable = alpha;
    }
    return stable;
}

//==============================================================================
namespace
{
bool sameBand (const CutBand& x, const CutBand& y) noexcept
{
    return x.c == y.c && x.b0 == y.b0 && x.b1 == y.b1 && x.b2 == y.b2 && x.a1 == y.a1 && x.a2 == y.a2;
}

/** stableCutScale, tested again only when the set differs from the one
    tested last: settled gains cost one comparison per call. */
double rememberedScale (JointCutMemo& memo, const CutBand* bands, int count) noexcept
{
    CutBand* remembered = memo.bands;
    bool same = memo.count == count;
    for (int k = 0; same && k < count; ++k)
        same = sameBand (remembered[k], bands[k]);
    if (! same)
    {
        for (int k = 0; k < count; ++k)
            remembered[k] = bands[k];
        memo.count = count;
        memo.alpha = stableCutScale (bands, count);
    }
    return memo.alpha;
}

/** The frame of the largest w/g of each mixed band on each channel, as the
    gains (w, g) of that frame. */
template <int C>
struct LargestCut
{
    double w[numEqBands][C], g[numEqBands][C];
};

#if defined(__SSE2__)
/** Whether frame t's pair (wt, gt) has a larger w/g than (w, g), lane by lane. */
inline __m128d largerCut (__m128d wt, __m128d gt, __m128d w, __m128d g) noexcept
{
    return _mm_cmpgt_pd (_mm_mul_pd (wt, g), _mm_mul_pd (w, gt));
}

inline __m128d pickPair (__m128d mask, __m128d a, __m128d b) noexcept
{
    return _mm_or_pd (_mm_and_pd (mask, a), _mm_andnot_pd (mask, b));
}

/** Two channels: both scans of a band in the two lanes, n bands side by side.
    Each scan is a chain of dependent comparisons, so the frames are split
    into `blocks` runs scanned side by side, and the runs' winners are then
    compared in frame order: a later run wins only where it is strictly
    larger, so a tie still goes to the first frame that has it. */
template <int n, int blocks>
void scanStereo (LargestCut<2>& largest, const int* mixed, const BandGainTable<2>& table, int count) noexcept
{
    const int length = count / blocks;
    const double* w = table.gain[numEqBands];
    __m128d wLargest[n][blocks], gLargest[n][blocks];
    const double* g[n];
    for (int k = 0; k < n; ++k)
    {
        g[k] = table.gain[mixed[k]];
        for (int j = 0; j < blocks; ++j)
        {
            wLargest[k][j] = _mm_load_pd (w + 2 * j * length);
            gLargest[k][j] = _mm_load_pd (g[k] + 2 * j * length);
        }
    }
    for (int t = 1; t < length; ++t)
        for (int j = 0; j < blocks; ++j)
        {
            const int frame = j * length + t;
            const __m128d wt = _mm_load_pd (w + 2 * frame);
            for (int k = 0; k < n; ++k)
            {
                const __m128d gt = _mm_load_pd (g[k] + 2 * frame);
                const __m128d larger = largerCut (wt, gt, wLargest[k][j], gLargest[k][j]);
                wLargest[k][j] = pickPair (larger, wt, wLargest[k][j]);
                gLargest[k][j] = pickPair (larger, gt, gLargest[k][j]);
            }
        }
    for (int k = 0; k < n; ++k)
    {
        __m128d wBest = wLargest[k][0], gBest = gLargest[k][0];
        for (int j = 1; j < blocks; ++j)
        {
            const __m128d larger = largerCut (wLargest[k][j], gLargest[k][j], wBest, gBest);
            wBest = pickPair (larger, wLargest[k][j], wBest);
            gBest = pickPair (larger, gLargest[k][j], gBest);
        }
        _mm_storeu_pd (largest.w[k], wBest);
        _mm_storeu_pd (largest.g[k], gBest);
    }
}

/** Four runs where the frames split evenly (full chunks), else one. */
template <int n>
void scanStereo (LargestCut<2>& largest, const int* mixed, const BandGainTable<2>& table, int count) noexcept
{
    if (count % 4 == 0)
        scanStereo<n, 4> (largest, mixed, table, count);
    else
        scanStereo<n, 1> (largest, mixed, table, count);
}
#endif

/** Each (band, channel) scans its frames in order and keeps the frame of the
    largest w/g, compared by cross products (the gains are positive): one
    division per band instead of one per frame. Every scan is a chain of
    dependent comparisons, so all of them advance in the same frame loop
    (both channels of a band in the two lanes where there are two), each with
    its own comparisons in its own order. */
template <int C>
void findLargestCuts (LargestCut<C>& largest, const int* mixed, int numMixed, const BandGainTable<C>& table,
                      int count) noexcept
{
    const double* w = table.gain[numEqBands];
#if defined(__SSE2__)
    if constexpr (C == 2)
    {
        // A fixed number of bands keeps every scan's pair in registers.
        switch (numMixed)
        {
            case 1: return scanStereo<1> (largest, mixed, table, count);
            case 2: return scanStereo<2> (largest, mixed, table, count);
            case 3: return scanStereo<3> (largest, mixed, table, count);
            case 4: return scanStereo<4> (largest, mixed, table, count);
            default: return;
        }
    }
#endif
    double wLargest[numEqBands][C], gLargest[numEqBands][C];
    for (int k = 0; k < numMixed; ++k)
        for (int ch = 0; ch < C; ++ch)
        {
            wLargest[k][ch] = w[ch];
            gLargest[k][ch] = table.gain[mixed[k]][ch];
        }
    for (int t = 1; t < count; ++t)
        for (int k = 0; k < numMixed; ++k)
        {
            const double* g = table.gain[mixed[k]];
            for (int ch = 0; ch < C; ++ch)
            {
                const double wt = w[t * C + ch], gt = g[t * C + ch];
                const bool larger = wt * gLargest[k][ch] > wLargest[k][ch] * gt;
                wLargest[k][ch] = larger ? wt : wLargest[k][ch];
                gLargest[k][ch] = larger ? gt : gLargest[k][ch];
            }
        }
    for (int k = 0; k < numMixed; ++k)
        for (int ch = 0; ch < C; ++ch)
        {
            largest.w[k][ch] = wLargest[k][ch];
            largest.g[k][ch] = gLargest[k][ch];
        }
}
} // namespace

template <typename Section>
void limitJointCut (BandFilterBank<Section>& bank, const int* cutting, double* c, int count) noexcept
{
    if (count < 2)
        return;
    CutBand bands[numEqBands];
    for (int k = 0; k < count; ++k)
        bands[k] = cutBand (bank.sectionsA[cutting[k]], c[k]);
    const double alpha = rememberedScale (bank.cutMemo[0], bands, count);
    if (alpha < 1.0)
        for (int k = 0; k < count; ++k)
            c[k] *= alpha;
}

template <typename Section>
const BandGainTable<Section::channels>& limitJointCut (BandFilterBank<Section>& bank, const int* mixed,
                                                       int numMixed, const bool (*boosting)[Section::channels],
                                                       const BandGainTable<Section::channels>& table, int count,
                                                       BandGainTable<Section::channels>& limited) noexcept
{
    constexpr int C = Section::channels;
    const double* w = table.gain[numEqBands];

    // One band alone in the feedback path is always stable.
    int inFeedback[C];
    bool anyTested = false;
    for (int ch = 0; ch < C; ++ch)
    {
        inFeedback[ch] = 0;
        for (int k = 0; k < numMixed; ++k)
            inFeedback[ch] += boosting[mixed[k]][ch] ? 0 : 1;
        anyTested = anyTested || inFeedback[ch] >= 2;
    }
    if (! anyTested)
        return table;

    // Every (band, channel) scan at once: a boosting channel's is not used.
    LargestCut<C> largest;
    findLargestCuts (largest, mixed, numMixed, table, count);

    double alpha[C];
    bool anyLimited = false;
    CutBand previous[numEqBands];
    int previousCount = -1;
    for (int ch = 0; ch < C; ++ch)
    {
        alpha[ch] = 1.0;
        if (inFeedback[ch] < 2)
            continue;

        // The channel's feedback set at the largest c_b of the call.
        CutBand bands[numEqBands];
        int n = 0;
        for (int k = 0; k < numMixed; ++k)
        {
            const int b = mixed[k];
            if (! boosting[b][ch])
                bands[n++] = cutBand (bank.sectionsA[b], largest.w[k][ch] / largest.g[k][ch] - 1.0);
        }

        // Linked channels carry the same gains: test once.
        bool same = n == previousCount;
        for (int k = 0; same && k < n; ++k)
            same = sameBand (bands[k], previous[k]);
        if (same)
        {
            alpha[ch] = alpha[ch - 1];
        }
        else
        {
            alpha[ch] = rememberedScale (bank.cutMemo[ch], bands, n);
            for (int k = 0; k < n; ++k)
                previous[k] = bands[k];
            previousCount = n;
        }
        anyLimited = anyLimited || alpha[ch] < 1.0;
    }

    if (! anyLimited)
        return table;

    const int len = count * C;
    for (int column = 0; column <= numEqBands; ++column)
        for (int i = 0; i < len; ++i)
            limited.gain[column][i] = table.gain[column][i];
    for (int ch = 0; ch < C; ++ch)
    {
        if (alpha[ch] == 1.0)
            continue;
        for (int k = 0; k < numMixed; ++k)
        {
            const int b = mixed[k];
            if (boosting[b][ch])
                continue;
            for (int t = 0; t < count; ++t)
            {
                const int i = t * C + ch;
                limited.gain[b][i] = w[i] / (1.0 + alpha[ch] * (w[i] / table.gain[b][i] - 1.0));
            }
        }
    }
    return limited;
}

template void limitJointCut (BandFilterBank<Biquad>&, const int*, double*, int) noexcept;
template void limitJointCut (BandFilterBank<StereoBiquad>&, const int*, double*, int) noexcept;
template const BandGainTable<1>& limitJointCut (BandFilterBank<Biquad>&, const int*, int, const bool (*)[1],
                                                const BandGainTable<1>&, int, BandGainTable<1>&) noexcept;
template const BandGainTable<2>& limitJointCut (BandFilterBank<StereoBiquad>&, const int*, int,
                                                const bool (*)[2], const BandGainTable<2>&, int,
                                                BandGainTable<2>&) noexcept;

} // namespace vell
