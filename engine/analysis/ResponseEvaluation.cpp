#include "engine/analysis/ResponseEvaluation.h"

#include <cmath>

namespace vell
{

Complex gridPoint (double frequency, double rate) noexcept
{
    constexpr double pi = 3.141592653589793;
    const double f = frequency / rate;
    // Above the Nyquist frequency (and for a ratio that is not a number) the
    // point is that of the Nyquist frequency.
    if (! (f <= 0.5))
        return { -1.0, 0.0 };
    const double theta = 2.0 * pi * f;
    return { std::cos (theta), std::sin (theta) };
}

void setFrequencyGrid (FrequencyGrid& grid, const double* frequencies, int count, double rate)
{
    grid.points.resize (count > 0 ? static_cast<size_t> (count) : 0u);
    for (int k = 0; k < grid.size(); ++k)
        grid.points[static_cast<size_t> (k)] = gridPoint (frequencies[k], rate);
}

Complex scalePhase (Complex z, double r) noexcept
{
    // Written out rather than std::polar, whose magnitude must be finite and
    // non-negative: a point that is not finite gives a point that is not.
    const double magnitude = std::abs (z), angle = r * std::arg (z);
    return { magnitude * std::cos (angle), magnitude * std::sin (angle) };
}

FrequencyGrid scalePhase (const FrequencyGrid& grid, double r)
{
    FrequencyGrid scaled;
    scaled.points.reserve (grid.points.size());
    for (const auto& z : grid.points)
        scaled.points.push_back (scalePhase (z, r));
    return scaled;
}

void ResponseGrid::setFrequencies (const double* list, int count, double rate)
{
    frequencies.assign (list, list + (count > 0 ? count : 0));
    gridRate = rate;
    setFrequencyGrid (grid, frequencies.data(), static_cast<int> (frequencies.size()), rate);
}

bool ResponseGrid::updateRate (double rate)
{
    if (rate == gridRate) // false for a rate that is not a number, so it rebuilds
        return false;
    gridRate = rate;
    setFrequencyGrid (grid, frequencies.data(), static_cast<int> (frequencies.size()), rate);
    return true;
}

} // namespace vell
