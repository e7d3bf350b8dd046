#pragma once

#include "engine/Biquad.h"

#include <complex>
#include <cstdint>

namespace vell
{

/** Points of every weighting table: the trapezoidal sums then always have
    59 intervals. */
constexpr int weightingPointCount = 60;

/** Log-spaced frequencies with a weight each, for a frequency-weighted RMS of
    a magnitude response: 1/f (equal weight per octave), optionally times the
    squared C weighting. Fixed size, so building and using it never allocates. */
struct WeightingTable
{
    double frequencies[weightingPointCount] {};
    int32_t pointCount = weightingPointCount;
    double weights[weightingPointCount] {};
    double norm = 1.0; // square root of the trapezoidal integral of the weights
};

/** Fills the table from lower to upper Hz (both included). */
void buildWeightingTable (WeightingTable& table, bool cWeighted, double lower, double upper) noexcept;

/** Weighted RMS of one magnitude per table point: a flat magnitude a gives a. */
double weightedRmsMagnitude (const WeightingTable& table, const double* magnitudes) noexcept;

/** The table's frequencies as z^-1 = e^(-jω) at one rate, ω = 2π·min(f/rate, 0.5),
    for evaluating sections without trigonometry. */
struct WeightingGrid
{
    std::complex<double> zInverse[weightingPointCount] {};

    void build (const WeightingTable& table, double rate) noexcept;
};

/** The complex response of a second-order section (added feedback convention)
    at one point. */
template <typename Section>
inline std::complex<double> sectionResponse (const Section& s, std::complex<double> zInverse) noexcept
{
    const auto z2 = zInverse * zInverse;
    return (s.b0 + s.b1 * zInverse + s.b2 * z2) / (1.0 - s.a1 * zInverse - s.a2 * z2);
}

} // namespace vell
