/*
 * Lays out log-spaced frequencies with 1/f weights, optionally multiplied by the squared C
 * weighting, and keeps the square root of their trapezoidal integral as the norm.
 * weightedRmsMagnitude integrates squared magnitudes times those weights the same way, then
 * divides by that norm. WeightingGrid turns the table's frequencies into grid points for one rate
 * and holds the previous rate's points as a spare.
 */
#include "engine/analysis/WeightingTable.h"

#include <cmath>
#include <utility>

namespace vell
{

double cWeightingSquared (double hz) noexcept
{
    // Poles at 20.6 Hz and 12.2 kHz, 0 dB at 1 kHz.
    constexpr double twoPi = 6.283185307179586;
    const std::complex<double> s (0.0, twoPi * hz);
    const auto lowPole = s + 129.4, highPole = s + 76655.0;
    return std::norm (5.91797e9 * s * s / (lowPole * lowPole * highPole * highPole));
}

void buildWeightingTable (WeightingTable& table, bool cWeighted, double lower, double upper) noexcept
{
    const int n = weightingPointCount;
    table.pointCount = n;
    const double logLower = std::log (lower), logUpper = std::log (upper);

    for (int i = 0; i < n; ++i)
    {
        // The exponent runs linearly between the logs, so i = 0 gives lower and i = n − 1 gives
        // upper; n − 1 is 59, never zero.
        const double f = std::exp (logLower + (static_cast<double> (i) / (n - 1)) * (logUpper - logLower));
        double w = 1.0 / f;
        if (cWeighted)
            w *= cWeightingSquared (f);
        table.frequencies[i] = f;
        table.weights[i] = w;
    }

    double sum = 0.0;
    for (int i = 0; i + 1 < n; ++i)
        sum += 0.5 * (table.frequencies[i + 1] - table.frequencies[i]) * (table.weights[i] + table.weights[i + 1]);
    table.norm = std::sqrt (sum);
}

double weightedRmsMagnitude (const WeightingTable& table, const double* m) noexcept
{
    double sum = 0.0;
    double previous = m[0] * m[0] * table.weights[0];
    for (int i = 0; i + 1 < table.pointCount; ++i)
    {
        const double next = m[i + 1] * m[i + 1] * table.weights[i + 1];
        sum += 0.5 * (table.frequencies[i + 1] - table.frequencies[i]) * (previous + next);
        previous = next;
    }
    // A flat magnitude a makes the sum a²·norm², so the result is a.
    return std::sqrt (sum) / table.norm;
}

void WeightingGrid::build (const WeightingTable& table, double rate) noexcept
{
    if (builtFrom == &table && builtRate == rate) // false for a rate that is not a number
        return;

    // This is checked before the swap moves the spare into place; if the spare matches, its points
    // are reused and the replaced set becomes the new spare.
    const bool spareFits = spareFrom == &table && spareRate == rate;
    std::swap (points, sparePoints);
    std::swap (builtFrom, spareFrom);
    std::swap (builtRate, spareRate);
    if (spareFits)
        return;

    for (int i = 0; i < weightingPointCount; ++i)
        points[i] = gridPoint (table.frequencies[i], rate);
    builtFrom = &table;
    builtRate = rate;
}

} // namespace vell
