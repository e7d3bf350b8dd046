/*
 * Limits how far several cut bands that share one feedback path can be driven before the joint
 * loop goes unstable. Each band's second-order section is mapped from z to s by a bilinear
 * substitution. The sections' denominators are multiplied into P, their coupled numerator terms
 * are summed into R, and a Routh test judges whether P + α·R is stable. stableCutScale bisects α
 * to find the largest scale of the bands' c values that stays stable with the margin applied. Both
 * limitJointCut overloads gather the bands, call it, and then scale either the c values themselves
 * or a table of gains.
 */
#include "engine/CutStability.h"

#include <cmath>

namespace vell
{

namespace
{
// Each band adds degree 2, and multiply does not check bounds, so every product built here must
// stay within maxCutDegree.
constexpr int maxCoefficients = maxCutDegree + 1;
// Each step halves the bracket on α, so 24 steps leave it at 2⁻²⁴ of the [0, 1] range, about
// 6·10⁻⁸.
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

// With z = ρ·u, a root z_i becomes u_i = z_i/ρ, and u = (1 + s)/(1 − s) has |u| < 1 exactly when
// Re s < 0, so the s-domain test asks whether every z root lies within |z| < ρ.
Quadratic mapped (double p0, double p1, double p2, double inverseRadius) noexcept
{
    const double q1 = p1 * inverseRadius;
    const double q2 = p2 * inverseRadius * inverseRadius;
    return { { (p0 + q1) + q2, 2.0 * (p0 - q2), (p0 - q1) + q2 } };
}

// Convolves the coefficients into a zeroed buffer of maxCoefficients entries, so p.degree + 2 must
// not exceed maxCutDegree.
void multiply (Polynomial& p, const Quadratic& q) noexcept
{
    double out[maxCoefficients] {};
    for (int i = 0; i <= p.degree; ++i)
        for (int j = 0; j < 3; ++j)
            out[i + j] += p.c[i] * q.c[j];
    p.degree += 2;
    for (int i = 0; i <= p.degree; ++i)
        p.c[i] = out[i];
}

/** N = P + α·R: P = Π A_b, R = Σ c_b·B_b·Π_{j≠b} A_j, all mapped to s. */
struct JointCut
{
    Polynomial own, coupled;

    // With count bands both own and coupled reach degree 2·count; with count 0, own stays 1 and
    // coupled stays 0.
    JointCut (const CutBand* bands, int count, double radius) noexcept
    {
        const double inverse = 1.0 / radius;
        Quadratic a[numEqBands], b[numEqBands];
        for (int k = 0; k < count; ++k)
        {
            a[k] = mapped (1.0, -bands[k].a1, -bands[k].a2, inverse);
            b[k] = mapped (bands[k].b0, bands[k].b1, bands[k].b2, inverse);
        }

        // Starts from the empty product 1, and each factor then adds two to the degree.
        own.c[0] = 1.0;
        for (int k = 0; k < count; ++k)
            multiply (own, a[k]);

        // Each term is c_b times count quadratics, so its degree equals own's, and coupled can
        // take own's degree directly.
        coupled.degree = own.degree;
        for (int k = 0; k < count; ++k)
        {
            Polynomial term;
            term.c[0] = bands[k].c;
            multiply (term, b[k]);
            for (int j = 0; j < count; ++j)
                if (j != k)
                    multiply (term, a[j]);
            for (int i = 0; i <= term.degree; ++i)
                coupled.c[i] += term.c[i];
        }
    }

    // α = 0 skips the sum, so the sections alone are tested without reading coupled.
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

// Returns false for a degree outside [0, maxCutDegree], a zero or non-finite leading coefficient,
// or any first-column entry that is not positive, NaN included. A degree-0 polynomial with a
// finite non-zero constant passes.
bool isHurwitz (const double* a, int degree) noexcept
{
    if (degree < 0 || degree > maxCutDegree)
        return false;
    const double lead = a[degree];
    if (! (lead != 0.0) || ! std::isfinite (lead))
        return false;
    // Multiplying by the lead's sign makes the leading entry positive, so a polynomial with
    // all-negative coefficients is judged like its negation.
    const double sign = lead > 0.0 ? 1.0 : -1.0;

    // The Routh array, two rows at a time: stable exactly when the first
    // column is positive all the way down (with a positive leading term).
    constexpr int rowLength = maxCutDegree / 2 + 2;
    double upper[rowLength] {}, lower[rowLength] {};
    // The upper row takes a_n, a_{n−2}, … and the lower row a_{n−1}, a_{n−3}, …; for s² + 3s + 2
    // that gives upper = 1, 2 and lower = 3.
    for (int i = 0; degree - 2 * i >= 0; ++i)
        upper[i] = sign * a[degree - 2 * i];
    for (int i = 0; degree - 1 - 2 * i >= 0; ++i)
        lower[i] = sign * a[degree - 1 - 2 * i];

    // Trace for s² + 3s + 2: row 1 has m = 1/3 and next = 2 − 0 = 2, so the rows become 3 | 2; row
    // 2 checks 2 > 0 and passes. That matches the roots −1 and −2.
    for (int row = 1; row <= degree; ++row)
    {
        if (! (lower[0] > 0.0))
            return false;
        // A zero or negative pivot has already failed the check above, so m never divides by it.
        const double m = upper[0] / lower[0];
        double next[rowLength] {};
        for (int j = 0; j + 1 < rowLength; ++j)
            next[j] = upper[j + 1] - m * lower[j + 1];
        for (int j = 0; j < rowLength; ++j)
        {
            upper[j] = lower[j];
            lower[j] = next[j];
        }
    }
    return true;
}

bool jointCutIsStable (const CutBand* bands, int count, double alpha, double radius) noexcept
{
    // Clamps count into [0, numEqBands] so it fits JointCut's local arrays.
    count = count < 0 ? 0 : (count > numEqBands ? numEqBands : count);
    return JointCut (bands, count, radius).stableAt (alpha);
}

double stableCutScale (const CutBand* bands, int count) noexcept
{
    // One band alone has no joint loop to limit.
    if (count < 2)
        return 1.0;
    count = count > numEqBands ? numEqBands : count;

    // Passing means stable with every c_b raised by the margin factor.
    const JointCut joint (bands, count, 1.0);
    // Stable even with the margin applied, so the c values stay as they are.
    if (joint.stableAt (cutGainMargin))
        return 1.0;
    if (! joint.stableAt (0.0))
        return 1.0; // the sections themselves are not stable: nothing to scale to

    // The bracket starts at α = 0, tested stable, and α = 1, tested unstable with the margin.
    // stable only ever takes tested values and can stay 0 when every midpoint fails.
    double stable = 0.0, unstable = 1.0;
    for (int i = 0; i < bisectionSteps; ++i)
    {
        const double alpha = 0.5 * (stable + unstable);
        if (joint.stableAt (cutGainMargin * alpha))
            stable = alpha;
        else
            unstable = alpha;
    }
    // The lower end of the bracket, always below 1 on this path.
    return stable;
}

//==============================================================================
template <typename Section>
void limitJointCut (const BandFilterBank<Section>& bank, const int* cutting, double* c, int count) noexcept
{
    if (count < 2)
        return;
    // cutting[k] is the index of the band whose c is c[k]; radius 1 gives plain unit-circle
    // stability.
    CutBand bands[numEqBands];
    for (int k = 0; k < count; ++k)
        bands[k] = cutBand (bank.sectionsA[cutting[k]], c[k]);
    const double alpha = stableCutScale (bands, count);
    if (alpha < 1.0)
        for (int k = 0; k < count; ++k)
            c[k] *= alpha;
}

template <typename Section>
const BandGainTable<Section::channels>& limitJointCut (const BandFilterBank<Section>& bank, const int* mixed,
                                                       int numMixed, const bool (*boosting)[Section::channels],
                                                       const BandGainTable<Section::channels>& table, int count,
                                                       BandGainTable<Section::channels>& limited) noexcept
{
    constexpr int C = Section::channels;
    // w is the gain column after the last band; each column holds count steps × C channels at
    // index t·C + ch.
    const double* w = table.gain[numEqBands];

    double alpha[C];
    bool anyLimited = false;
    CutBand previous[numEqBands];
    int previousCount = -1;
    for (int ch = 0; ch < C; ++ch)
    {
        alpha[ch] = 1.0;
        int inFeedback = 0;
        // Only bands that are not boosting on this channel join the feedback set, and fewer than
        // two leave α at 1.
        for (int k = 0; k < numMixed; ++k)
            inFeedback += boosting[mixed[k]][ch] ? 0 : 1;
        if (inFeedback < 2)
            continue;

        // The channel's feedback set at the largest c_b of the call.
        CutBand bands[numEqBands];
        int n = 0;
        for (int k = 0; k < numMixed; ++k)
        {
            const int b = mixed[k];
            if (boosting[b][ch])
                continue;
            const double* g = table.gain[b];
            // c_b = w/g − 1 at each step, and the largest over the count steps is the worst case;
            // w = 1 and g = 0.5 give c = 1.
            double largest = w[ch] / g[ch];
            for (int t = 1; t < count; ++t)
            {
                const double r = w[t * C + ch] / g[t * C + ch];
                largest = r > largest ? r : largest;
            }
            bands[n++] = cutBand (bank.sectionsA[b], largest - 1.0);
        }


        // Linked channels carry the same gains: test once.
        bool same = n == previousCount;
        for (int k = 0; same && k < n; ++k)
            same = bands[k].c == previous[k].c;
        if (same)
        {
            alpha[ch] = alpha[ch - 1];
        }
        else
        {
            alpha[ch] = stableCutScale (bands, n);
            for (int k = 0; k < n; ++k)
                previous[k] = bands[k];
            previousCount = n;
        }
        anyLimited = anyLimited || alpha[ch] < 1.0;
    }

    // When nothing is limited, the caller's table comes back and limited is not written, so
    // callers must use the returned reference.
    if (! anyLimited)
        return table;

    // Copies only the first count·C entries of each column, the w column included.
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
                // Solves w/g' − 1 = α·(w/g − 1) for g'. With w = 1, g = 0.5 and α = 0.5, c drops
                // from 1 to 0.5 and g' = 1/1.5 ≈ 0.667.
                limited.gain[b][i] = w[i] / (1.0 + alpha[ch] * (w[i] / table.gain[b][i] - 1.0));
            }
        }
    }
    return limited;
}

// Explicit instantiations for mono and stereo sections.
template void limitJointCut (const BandFilterBank<Biquad>&, const int*, double*, int) noexcept;
template void limitJointCut (const BandFilterBank<StereoBiquad>&, const int*, double*, int) noexcept;
template const BandGainTable<1>& limitJointCut (const BandFilterBank<Biquad>&, const int*, int, const bool (*)[1],
                                                const BandGainTable<1>&, int, BandGainTable<1>&) noexcept;
template const BandGainTable<2>& limitJointCut (const BandFilterBank<StereoBiquad>&, const int*, int,
                                                const bool (*)[2], const BandGainTable<2>&, int,
                                                BandGainTable<2>&) noexcept;

} // namespace vell
