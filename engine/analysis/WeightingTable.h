#pragma once

#include "engine/analysis/ResponseEvaluation.h"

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

/** |C(j·2π·hz)|², the squared magnitude of the C frequency weighting. */
double cWeightingSquared (double hz) noexcept;

/** Fills the table from lower to upper Hz (both included). */
void buildWeightingTable (WeightingTable& table, bool cWeighted, double lower, double upper) noexcept;

/** Weighted RMS of one magnitude per table point: a flat magnitude a gives a. */
double weightedRmsMagnitude (const WeightingTable& table, const double* magnitudes) noexcept;

/** The table's frequencies as grid points at one rate (see FrequencyGrid),
    fixed size so the measures that run in the parameter dispatcher on the
    audio thread never allocate. */
struct WeightingGrid
{
    Complex points[weightingPointCount] {};

    /** The points of the table's frequencies at the rate. The grid keeps the
        points of the rate before as well: a change of quality goes back and
        forth between two oversampled rates, and each of them then costs a
        copy instead of a sine and a cosine per point. */
    void build (const WeightingTable& table, double rate) noexcept;

    /** The rate the points were built for (0 before the first build). */
    double rate() const noexcept { return builtRate; }

private:
    const WeightingTable* builtFrom = nullptr;
    double builtRate = 0.0;
    const WeightingTable* spareFrom = nullptr;
    double spareRate = 0.0;
    Complex sparePoints[weightingPointCount] {};
};

} // namespace vell
