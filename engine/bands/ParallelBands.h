#pragma once

// The equaliser's parallel band structure. The whole signal is scaled by the
// wide band's gain W; a band whose gain G lies above W adds (G − W) times its
// band-limited signal D_b·x, a band below W sits in a feedback path with
// c = W/G − 1, the exact inverse of the same boost. Every band thereby sets the
// absolute gain at its centre and overlapping bands combine without a cascade.
// All cutting bands of a frame are solved together in one implicit equation.

#include "engine/chain/EngineTypes.h"
#include "engine/filters/FilterBank.h"

#include <cstdint>

namespace vell
{

/** Per-frame gains of one band-processing call: columns 0..3 the bands, 4 the
    wide band; each column holds `count` interleaved frames of one gain per
    channel, laid out like the chunk's samples. */
template <int Channels>
struct BandGainTable
{
    alignas (16) double gain[5][maxChunkFrames * Channels];

    void fill (double value, int count) noexcept
    {
        for (auto& column : gain)
            for (int i = 0; i < count * Channels; ++i)
                column[i] = value;
    }
};

/** Drive every caller passes to trackNonlinear: +6 dB. */
constexpr double trackerDrive = 1.9952623149688795;

/** Chunk-constant gains: G_1..G_4 for the bands and W for the rest. Inactive
    bands take no part and their sections are not touched; a band resting at
    exactly W still runs on silence so its state decays. */
template <typename Section>
void applyBandsConstant (BandFilterBank<Section>& bank, double* frames, int count, const double* bandGains,
                         double wideGain) noexcept;

/** Gains per frame and channel from the table. A band boosting throughout the
    chunk on every channel feeds forward block-wise; any other active band is
    solved frame by frame (feed-forward on a channel where it boosts
    throughout, feedback where it dips below the wide gain at any frame). */
template <typename Section>
void applyBandsPerFrame (BandFilterBank<Section>& bank, double* frames, int count,
                         const BandGainTable<Section::channels>& table) noexcept;

/** Band solo: the sum of D_b over the active bands whose `selected` flag is
    set, each run on the input scaled by the band's gain (table == nullptr: by
    1). Bands not selected are not touched. */
template <typename Section>
void soloBands (BandFilterBank<Section>& bank, const uint8_t* selected, double* frames, int count,
                const BandGainTable<Section::channels>* table) noexcept;

/** Rate-dependent values of the tracker at the oversampled rate: the 5.5 Hz
    pre-emphasis, the emphasis weight, the complementary post high-pass and the
    output scale. */
template <int Channels>
void prepareTracker (NonlinearTracker<Channels>& tracker, double oversampledRate) noexcept;

/** Clears the tracker's position, memory and filter histories. */
template <int Channels>
void resetTracker (NonlinearTracker<Channels>& tracker) noexcept;

/** The legacy nonlinear stage, in place: emphasis, a hysteretic tracker of the
    emphasised signal, and the post-filter that undoes the emphasis. Its linear
    path is flat; it departs from it only near its clamp. */
template <int Channels>
void trackNonlinear (NonlinearTracker<Channels>& tracker, double* frames, int count, double drive) noexcept;

} // namespace vell
