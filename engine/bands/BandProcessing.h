#pragma once

#include "engine/filters/Biquad.h"
#include "engine/chain/EngineTypes.h"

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

/** Gives band b (0..3) its unit difference section D (the band's response at
    gain G is 1 + (G − 1)·D): the live and the threshold bank's sections, the
    side-chain filter and its complement 1 − D take its coefficients (their
    running states stay), and the band's and the wide band's side-chain
    normalisers are measured again. What a band redesign writes besides its
    gain target and threshold. With measureWide false the wide band's
    normaliser is left for measureWideNormaliser: a caller that redesigns
    several bands in a row measures it once, after the last. A given
    measuredNormaliser is taken as the band's normaliser without measuring:
    the other variant's measure of the same section on the same grid. */
template <int Channels>
void setBandSection (ProcessingChain<Channels>& chain, int band, const Biquad& d, bool measureWide = true,
                     const double* measuredNormaliser = nullptr) noexcept;

/** Measures the wide band's side-chain normaliser again from the band
    states and complements in force. */
template <int Channels>
void measureWideNormaliser (ProcessingChain<Channels>& chain) noexcept;

/** Rate-dependent set-up of the band stage at the chain's oversampled rate:
    detectors, meters, side-chain weighting, tracker and the six smoothers. */
template <int Channels>
void prepareBandStage (ProcessingChain<Channels>& chain) noexcept;

/** Clears the band stage's running state; the gain smoothers jump to their
    targets and the auto gain to its target. */
template <int Channels>
void resetBandStage (ProcessingChain<Channels>& chain) noexcept;

} // namespace vell
