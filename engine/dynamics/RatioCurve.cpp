#include "engine/dynamics/RatioCurve.h"

#include <cmath>

namespace vell
{

namespace
{
constexpr double dbToGainFactor = 0.1151292546497023; // ln 10 / 20

double dbToGain (double db) noexcept { return std::exp (db * dbToGainFactor); }

double tablePoly (const double* c, double x) noexcept
{
    double p = c[9];
    for (int i = 8; i >= 1; --i)
        p = p * x + c[i];
    return p;
}

double tablePolySlope (const double* c, double x) noexcept
{
    double p = 8.0 * c[9];
    for (int i = 8; i >= 2; --i)
        p = p * x + (i - 1) * c[i];
    return p;
}

int rowForRatio (double ratio) noexcept
{
    if (std::isnan (ratio))
        return 5; // ratio 1: unity gain

    // floor(ratio·10)/10·10 − 5, truncated: the row of the ratio rounded
    // down to one decimal. Clamped before the conversion so that huge or
    // infinite ratios stay defined.
    const double index = std::floor (ratio * 10.0) / 10.0 * 10.0 - 5.0;
    if (! (index > 0.0))
        return 0;
    if (index >= ratioCurveTableRows - 1)
        return ratioCurveTableRows - 1;
    return static_cast<int> (index);
}
} // namespace

RatioCurve::RatioCurve() noexcept
{
    make (false, rowForRatio (1.1));
}

void RatioCurve::init (bool infiniteRatio, double ratio) noexcept
{
    // Every field follows from the limiter or the row alone. The times of a
    // section are set again whenever its oversampled rate changes, and its
    // ratio with them: a curve already made for that row is kept.
    const int newRow = infiniteRatio ? 0 : rowForRatio (ratio);
    if (infiniteRatio ? infinite != 0 : (infinite == 0 && row == newRow))
        return;
    make (infiniteRatio, newRow);
}

void RatioCurve::make (bool infiniteRatio, int curveRow) noexcept
{
    if (infiniteRatio)
    {
        const double a = dbToGain (-3.0);
        const double w = 1.0 - a;
        invRatio = 0.0;
        row = 0;
        rangeStart = a;
        rangeEnd = 2.0 * w + a;
        kneeA = -1.0 / (4.0 * w * w);
        kneeB = 1.0 / (16.0 * w * w * w);
        rangeGain = 1.0;
        rangeCoef = 0.0;
        infinite = 1;
        return;
    }

    infinite = 0;
    row = curveRow;
    const double* c = RatioCurveTable[row];
    const double q = row / 10.0 + 0.5;
    const double n = 1.0 / q;
    invRatio = n;

    // Where the cubic knee hands over to P(x)/x: for an exact power law this
    // is the point at which the knee needs no x² term.
    const double b = (n == 1.0) ? 1.3956124250860895 : std::pow (3.0 / (4.0 - n), 1.0 / (n - 1.0));
    kneeEnd = b;

    const double pb = tablePoly (c, b);
    const double sb = tablePolySlope (c, b);
    const double b3 = b * b * b;
    kneeA = -(b * sb + 3.0 * b - 4.0 * pb) / b3;
    kneeB = (2.0 * b - 3.0 * pb + b * sb) / (b3 * b);

    const double tableEnd = c[10];
    tableEndLevel = tablePoly (c, tableEnd);
    tableEndSlope = tablePolySlope (c, tableEnd);

    if (n == 1.0)
    {
        rangeStart = rangeEnd = 1000.0;
        rangeGain = 1.0;
        rangeCoef = 0.0;
        return;
    }

    double limit = dbToGain (-12.0);
    double blendStartGain = dbToGain (-6.0);
    if (q < 1.0)
    {
        limit = dbToGain (12.0);
        blendStartGain = dbToGain (6.0);
    }

    // t: where the ideal gain x^(n−1) reaches half the limit (in dB).
    const double t = std::pow (blendStartGain, 1.0 / (n - 1.0));

    double m, slope;
    if (t < tableEnd)
    {
        const double p = tablePoly (c, t);
        m = p / t;
        slope = tablePolySlope (c, t) / t - p / (t * t);
    }
    else
    {
        const double p = tableEndLevel + (t - tableEnd) * tableEndSlope;
        m = p / t;
        slope = tableEndSlope / t - p / (t * t);
    }

    // G + coef·(x − t2)⁶ meets m with equal value and slope at t and arrives
    // at G with zero slope at t2.
    const double t2 = t - (m - limit) * 6.0 / slope;
    const double span = t - t2;
    const double span2 = span * span;
    rangeStart = t;
    rangeEnd = t2;
    rangeGain = limit;
    rangeCoef = slope / (6.0 * span2 * span2 * span);
}

} // namespace vell
