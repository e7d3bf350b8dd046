#pragma once

// Several second-order sections run in one frame-by-frame loop.
//
// Each section's recursion waits for one multiply and one add per frame, so a
// section run alone leaves the processor mostly idle. Sections that share an
// input, or that feed one another, are run here together: their recursions
// overlap (and, on wider processors, several two-channel sections share one
// vector). Every section still computes exactly what processBiquad computes,
// operation for operation, so the results are the same bit for bit.

#include "engine/filters/Biquad.h"
#include "engine/dynamics/SideChainWeighting.h"

namespace vell
{

/** The most sections one call takes: the four equaliser bands. */
constexpr int maxLaneSections = 4;

/** Runs numSections (0..4) sections on one shared input of count frames:
    outputs[k] = scales[k] × (sections[k] run over the input), with exactly
    the results of a copy of input, processBiquad (*sections[k], …) on it and
    then a multiply of every sample by scales[k]. With a weighting, the
    shared input is input after weighting->process (which runs even when
    there is no section). The outputs must not overlap the input or one
    another. */
template <typename Section>
void runParallelBiquads (Section* const* sections, double* const* outputs, const double* scales, int numSections,
                         const double* input, int count,
                         SideChainWeighting<Section::channels>* weighting = nullptr) noexcept;

/** Runs numSections (0..4) sections in series, each taking the previous one's
    output, and then multiplies by scale: exactly processBiquad of each section
    in turn over a copy of input followed by a multiply of every sample by
    scale. output may be input. */
template <typename Section>
void runSeriesBiquads (Section* const* sections, int numSections, const double* input, double* output, double scale,
                       int count) noexcept;

/** runParallelBiquads (sections, outputs, scales, numSections, input, count,
    weighting) and then runSeriesBiquads (series, numSeries, input,
    seriesOutput, seriesScale, count), with exactly their results; the
    series takes the input itself, not the weighted one. Where the processor
    has AVX-512 both share one frame loop. seriesOutput must not overlap the
    input or the outputs. */
template <typename Section>
void runParallelAndSeries (Section* const* sections, double* const* outputs, const double* scales, int numSections,
                           SideChainWeighting<Section::channels>* weighting, Section* const* series, int numSeries,
                           double* seriesOutput, double seriesScale, const double* input, int count) noexcept;

/** How many two-channel sections share a vector here: 4 with AVX-512, 2
    with AVX2, else 1, at most the limit below. Other lane loops of the band
    stage pick their width by it too, so the limit forces theirs as well. */
int sectionsPerVector() noexcept;

/** Test hook: lets at most `cap` two-channel sections share a vector in
    the calls above (1: two-lane operations only; 4 restores the processor's
    own choice: four with AVX-512, two with AVX2); returns how many now do.
    The series and the joint loop take their AVX-512 forms only at 4. */
int limitSectionsPerVector (int cap) noexcept;

extern template void runParallelBiquads (Biquad* const*, double* const*, const double*, int, const double*, int,
                                         SideChainWeighting<1>*) noexcept;
extern template void runParallelBiquads (StereoBiquad* const*, double* const*, const double*, int, const double*,
                                         int, SideChainWeighting<2>*) noexcept;
extern template void runSeriesBiquads (Biquad* const*, int, const double*, double*, double, int) noexcept;
extern template void runSeriesBiquads (StereoBiquad* const*, int, const double*, double*, double, int) noexcept;
extern template void runParallelAndSeries (Biquad* const*, double* const*, const double*, int, SideChainWeighting<1>*,
                                           Biquad* const*, int, double*, double, const double*, int) noexcept;
extern template void runParallelAndSeries (StereoBiquad* const*, double* const*, const double*, int,
                                           SideChainWeighting<2>*, StereoBiquad* const*, int, double*, double,
                                           const double*, int) noexcept;

} // namespace vell
