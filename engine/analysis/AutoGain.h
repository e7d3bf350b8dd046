#pragma once

// EQ auto gain: the inverse of how much the static equaliser curve raises or
// lowers a broadband signal, applied by band processing through a 20 Hz
// smoother. The estimate is a C-weighted, equal-per-octave RMS of the static
// curve's magnitude from 20 Hz to 20480 Hz; the dynamics are not compensated.

#include "engine/chain/ProcessingChain.h"
#include "engine/support/SharedValue.h"

namespace vell
{

/** What the auto-gain smoother moves towards: the estimate while auto gain
    is on and neither delta nor band solo is heard, else 1 (no change). The
    curve of the second response grid shows this target, not the smoothed
    factor. */
template <typename Chain>
inline double autoGainTarget (const Chain& chain) noexcept
{
    const bool heard = loadShared (chain.autoGainEnabled) != 0 && loadShared (chain.delta) == 0
                    && loadShared (chain.solo[0]) == 0;
    return heard ? loadShared (chain.autoGainEstimate) : 1.0;
}

/** Recomputes autoGainEstimate of one variant from its static response on
    autoGainGrid: 1 / (weighted RMS magnitude). Nothing changes while auto
    gain is off. A response without any level (a weighted RMS of zero or not
    a number) gives the neutral 1. Never allocates: it runs in the parameter
    dispatcher, possibly on the audio thread. Callers update both variants,
    the two-channel one first. */
void estimateAutoGain (ProcessingChain<1>& chain) noexcept;
void estimateAutoGain (ProcessingChain<2>& chain) noexcept;

/** The estimate measured afresh on autoGainGrid, whether or not auto gain is
    on: what estimateAutoGain sets, which takes it from the chain's
    autoGainMemory when the same response was measured at this rate before. */
double measureAutoGain (const ProcessingChain<1>& chain) noexcept;
double measureAutoGain (const ProcessingChain<2>& chain) noexcept;

} // namespace vell
