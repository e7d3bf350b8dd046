#include "engine/analysis/AutoGain.h"

#include <cmath>

namespace vell
{

namespace
{
template <int Channels>
void estimate (ProcessingChain<Channels>& chain) noexcept
{
    if (! chain.autoGainEnabled)
        return;

    Complex response[weightingPointCount];
    evaluateEqResponse (chain, chain.autoGainGrid.points, weightingPointCount, response);
    double magnitudes[weightingPointCount];
    for (int i = 0; i < weightingPointCount; ++i)
        magnitudes[i] = std::abs (response[i]);

    // Not limited: a curve that lowers the level by 20 dB is made up by 20 dB.
    // Only a curve with no level at all (or none that can be measured) would
    // turn into an infinite or undefined gain on the audio: it is left neutral.
    const double estimate = 1.0 / weightedRmsMagnitude (chain.autoGainTable, magnitudes);
    storeShared (chain.autoGainEstimate, std::isfinite (estimate) ? estimate : 1.0);
}
} // namespace

void estimateAutoGain (ProcessingChain<1>& chain) noexcept { estimate (chain); }
void estimateAutoGain (ProcessingChain<2>& chain) noexcept { estimate (chain); }

} // namespace vell
