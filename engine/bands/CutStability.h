#pragma once

// Stability guard of the joint cut.
//
// Cutting bands are solved together, y' = y / (1 + Σ c_b·D_b) with
// D_b = B_b/A_b, so the poles of the joint cut are the roots of
//     N = Π A_b + Σ c_b·B_b·Π_{j≠b} A_j.
// A band alone is the inverse of a minimum-phase boost and always stable, but
// two or more strong, overlapping cuts can move roots of N outside the unit
// circle, and the output then grows without bound. The guard tests N; when it
// fails, every c_b of that set is scaled by the largest α in (0, 1] that
// passes, so the combined cut becomes the deepest stable one instead of an
// exploding one. α = 0 leaves Π A_b, the bands' own poles, so a stable α
// always exists. The structure and the band states are untouched, and a set
// that passes as it is keeps its coefficients bit for bit (α = 1 is never
// multiplied in).
//
// The margin. Passing means that the joint cut stays stable with every c_b
// raised by the factor cutGainMargin (2, a gain margin of 6 dB): the factor
// applied is α = min (1, α*/2), α* being the scale at which the joint cut
// becomes unstable. Stopping at α* itself would leave a pole on the unit
// circle: the limited cut would ring without end and peak far above the wide
// gain. With the margin, at the frequency where the loop's phase turns it
// round, α·Σ c_b·D_b is −1/2 and 1 + α·Σ c_b·D_b is 1/2: the limited cut
// rises there by 6 dB over the wide gain, and α moves continuously through 1
// (α* = 2 gives α = 1). A set that is stable but within 6 dB of its edge is
// limited as well; one band alone, the inverse of a minimum-phase boost, is
// stable for every c > −1 and never is. The margin also covers the rounding
// of the test and gains that move while a call runs.
//
// The test. Each section's two polynomials are mapped one by one by
// z⁻¹ = (1 − s)/(1 + s), which takes the disc |z| < 1 onto the half-plane
// Re s < 0, then multiplied out in s and checked with the Routh–Hurwitz array.
// Mapping before multiplying matters: a low band at a high oversampled rate
// has its poles within 1e-5 of z = 1, and a product of such sections expanded
// in powers of z loses those roots in rounding, while each mapped section
// keeps them near s = 0 at their own scale (the constant term of a mapped
// 1 − a1·z⁻¹ − a2·z⁻² comes out without rounding).
//
// Band processing with gains per frame tests each channel's feedback set at
// the largest c_b the call has for each band on that channel: stability of
// the frozen system at that worst case is the criterion, and the α found
// scales the band's c_b at every frame of the call on that channel.

#include "engine/filters/FilterBank.h"
#include "engine/bands/ParallelBands.h"

namespace vell
{

/** The joint cut must stay stable with its feedback raised by this factor. */
constexpr double cutGainMargin = 2.0;

template <typename Section>
inline CutBand cutBand (const Section& s, double c) noexcept
{
    return { s.b0, s.b1, s.b2, s.a1, s.a2, c };
}

/** The highest degree of N: two per band. */
constexpr int maxCutDegree = 2 * numEqBands;

/** Whether every root of coefficients[0] + coefficients[1]·s + … +
    coefficients[degree]·s^degree lies in the open left half-plane
    (degree 0..maxCutDegree; a zero leading coefficient fails, as does any
    value that is not a number). */
bool isHurwitz (const double* coefficients, int degree) noexcept;

/** Whether N of the bands, with every c_b scaled by alpha, has all its roots
    strictly inside the radius (1: the unit circle; each section's
    polynomials are then scaled to it). count 0..numEqBands. */
bool jointCutIsStable (const CutBand* bands, int count, double alpha, double radius = 1.0) noexcept;

/** The factor for every c_b of the set: exactly 1 when the set passes as it
    is (always for fewer than two bands), else the largest α in [0, 1) with
    the set stable at cutGainMargin·α, found by bisection to within 2^-24. */
double stableCutScale (const CutBand* bands, int count) noexcept;

//==============================================================================
// The guard where band processing solves the joint cut. Each remembers its
// last test in the bank (cutMemo) and tests again only when the set changed.

/** Chunk-constant gains: scales the feedback coefficients c[0..count) of the
    bands cutting[0..count) in place when their joint cut needs it. */
template <typename Section>
void limitJointCut (BandFilterBank<Section>& bank, const int* cutting, double* c, int count) noexcept;

/** Gains per frame: the table itself when every channel's feedback set is
    stable at its largest c_b, else `limited`, a copy of the table in which
    each feedback band's gain g on a limited channel is replaced by the gain
    whose c is α times the original, w / (1 + α·(w/g − 1)). */
template <typename Section>
const BandGainTable<Section::channels>& limitJointCut (BandFilterBank<Section>& bank, const int* mixed,
                                                       int numMixed, const bool (*boosting)[Section::channels],
                                                       const BandGainTable<Section::channels>& table, int count,
                                                       BandGainTable<Section::channels>& limited) noexcept;

} // namespace vell
