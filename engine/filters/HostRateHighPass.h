#pragma once

#include "engine/chain/EngineTypes.h"
#include "engine/filters/FilterBank.h"

#include <cstdint>

namespace vell
{

/** Runs the signal path's high-pass on a host-rate chunk, in place, when the
    chain runs in "Eco" quality (chainQuality 0): there it filters before
    oversampling, while the other qualities filter inside band processing.
    Any other quality leaves the chunk untouched. */
void processHighPass (HighPassFilter<Biquad>& filter, MonoChunk& chunk, int32_t chainQuality) noexcept;
void processHighPass (HighPassFilter<StereoBiquad>& filter, StereoChunk& chunk, int32_t chainQuality) noexcept;

} // namespace vell
