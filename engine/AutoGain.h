#pragma once

// EQ auto gain: the inverse of how much the static equaliser curve raises or
// lowers a broadband signal, applied by band processing through a 20 Hz
// smoother.

#include "engine/SharedValue.h"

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

} // namespace vell
