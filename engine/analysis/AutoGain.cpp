#include "engine/analysis/AutoGain.h"

#include <cmath>

namespace vell
{

namespace
{
template <int Channels>
double measure (const ProcessingChain<Channels>& chain, const ChainSnapshot& response) noexcept
{
    double magnitudes[weightingPointCount];
    for (int i = 0; i < weightingPointCount; ++i)
        magnitudes[i] = std::abs (response.at (chain.autoGainGrid.points[i]));

    // Not limited: a curve that lowers the level by 20 dB is made up by 20 dB.
    // Only a curve with no level at all (or none that can be measured) would
    // turn into an infinite or undefined gain on the audio: it is left neutral.
    const double estimate = 1.0 / weightedRmsMagnitude (chain.autoGainTable, magnitudes);
    return std::isfinite (estimate) ? estimate : 1.0;
}

template <int Channels>
void estimate (ProcessingChain<Channels>& chain) noexcept
{
    if (! chain.autoGainEnabled)
        return;

    const ChainSnapshot response = snapshotEqResponse (chain);
    const double rate = chain.autoGainGrid.rate();
    double estimate;
    if (const double* kept = chain.autoGainMemory.find (rate, response))
    {
        estimate = *kept;
    }
    else
    {
        estimate = measure (chain, response);
        chain.autoGainMemory.keep (rate, response, estimate);
    }
    storeShared (chain.autoGainEstimate, estimate);
}
} // namespace

void estimateAutoGain (ProcessingChain<1>& chain) noexcept { estimate (chain); }
void estimateAutoGain (ProcessingChain<2>& chain) noexcept { estimate (chain); }

double measureAutoGain (const ProcessingChain<1>& chain) noexcept { return measure (chain, snapshotEqResponse (chain)); }
double measureAutoGain (const ProcessingChain<2>& chain) noexcept { return measure (chain, snapshotEqResponse (chain)); }

} // namespace vell
