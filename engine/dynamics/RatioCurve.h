#pragma once

#include <cstdint>

namespace vell
{

constexpr int ratioCurveTableRows = 105;
constexpr int ratioCurveTableColumns = 11;

/** Output-level polynomials of the gain curves. Row r belongs to the ratio
    (r + 5) / 10: column 0 the ratio, columns 1..9 the coefficients c1..c9 of
    P(x) = c1 + c2·x + ... + c9·x⁸ (output level for the input level x relative
    to the threshold, close to x^(1/ratio)), column 10 the table end x_hi. */
extern const double RatioCurveTable[ratioCurveTableRows][ratioCurveTableColumns];

/** The static gain curve of one dynamics section: turns a level relative to
    the threshold into a linear gain factor.

    Finite ratio: a cubic knee from unity up to kneeEnd, then P(x)/x (with a
    tangent continuation past the table end), blended by a sixth power into a
    flat range limit of −12 dB (compression) or +12 dB (expansion).
    Infinite ratio: a limiter, unity below −3 dB, a quartic knee up to
    +2.2256 dB, then gain 1/x so the output stays at the threshold. */
struct RatioCurve
{
    double invRatio = 0.0;
    std::int32_t row = 0;
    double kneeEnd = 0.0;
    double kneeA = 0.0;
    double kneeB = 0.0;
    double tableEndLevel = 0.0;
    double tableEndSlope = 0.0;
    double rangeStart = 0.0;
    double rangeEnd = 0.0;
    double rangeGain = 1.0;
    double rangeCoef = 0.0;
    std::uint8_t infinite = 0;

    /** Starts as the curve of ratio 1.1, what a fresh section uses until its
        ratio is set. */
    RatioCurve() noexcept;

    /** Builds the curve. Ratios are quantised down to one decimal and clamped
        to 0.5..10.9; a ratio that is not a number gives the neutral ratio 1. */
    void init (bool infiniteRatio, double ratio) noexcept;

    /** The curve of the limiter or of table row curveRow, made afresh
        (init keeps a curve already made for the same row). */
    void make (bool infiniteRatio, int curveRow) noexcept;

    /** c2 + c3·x + … + c9·x⁷ of P(x)/x = c1/x + c2 + … + c9·x⁷, evaluated in
        pairs (c2 + c3·x, …), then pairs of pairs by x², then by x⁴: the
        detectors evaluate the curve at every oversampled frame, and this
        order waits on four multiply-adds where term by term waits on seven.
        The vector forms of the detector use the same operations. */
    static double tablePart (const double* c, double x) noexcept
    {
        const double x2 = x * x;
        const double low = (c[2] + c[3] * x) + (c[4] + c[5] * x) * x2;
        const double high = (c[6] + c[7] * x) + (c[8] + c[9] * x) * x2;
        return low + high * (x2 * x2);
    }

    /** The linear gain for one level; x = level · inverseThreshold. */
    double eval (double level, double inverseThreshold) const noexcept
    {
        const double x = level * inverseThreshold;

        if (infinite != 0)
        {
            if (x < rangeStart)
                return 1.0;
            if (x < rangeEnd)
            {
                const double v = x - rangeStart;
                return 1.0 + (kneeB * v + kneeA) * v * v * v / x;
            }
            return 1.0 / x;
        }

        if (x < kneeEnd)
            return 1.0 + x * x * (kneeA + kneeB * x);

        if (x >= rangeStart)
        {
            if (x < rangeEnd)
            {
                const double d = x - rangeEnd;
                const double d2 = d * d;
                return rangeGain + rangeCoef * d2 * d2 * d2;
            }
            return rangeGain;
        }

        const double* c = RatioCurveTable[row];
        const double tableEnd = c[10];
        if (x >= tableEnd)
            return (tableEndLevel + (x - tableEnd) * tableEndSlope) / x;

        return tablePart (c, x) + c[1] / x;
    }
};

/** Builds a detector's gain curve from the ratio parameter: infinite is true
    when the parameter stands at its "inf" end, whatever the number. */
template <typename Detector>
void setBandCurves (Detector& detector, bool infinite, double ratio) noexcept
{
    detector.curve.init (infinite, ratio);
}

} // namespace vell
