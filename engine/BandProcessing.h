#pragma once

#include "engine/EngineTypes.h"

namespace vell
{

template <int Channels>
struct ProcessingChain;

/** Band processing of one sub-block (1..32 frames at the oversampled rate), in
    place: pass filters, the four bands with their dynamics, the wide-band
    compressor, delta, solo, the legacy tracker, auto gain and dry mix.
    sideChain is what the detectors hear (the main chunk itself for an internal
    side-chain, which then is heard after the pass filters). */
template <int Channels>
void processBandStage (ProcessingChain<Channels>& chain, AudioChunk<Channels>& main,
                       const AudioChunk<Channels>& sideChain) noexcept;

/** Rate-dependent set-up of the band stage at the chain's oversampled rate:
    detectors, meters, side-chain weighting, tracker and the six smoothers. */
template <int Channels>
void prepareBandStage (ProcessingChain<Channels>& chain) noexcept;

/** Clears the band stage's running state; the gain smoothers jump to their
    targets and the auto gain to its target. */
template <int Channels>
void resetBandStage (ProcessingChain<Channels>& chain) noexcept;

} // namespace vell
