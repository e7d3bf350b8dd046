#pragma once

#include "engine/EngineTypes.h"

namespace vell
{

/** The low-frequency de-emphasis of the "Int SC" side-chain: three weighted
    complementary one-poles (high-passes at 200, 20 and 2 Hz with weights 10/13,
    2/13 and 1/13) summed, so high frequencies pass unchanged, bass drives the
    detectors less, and DC is blocked. */
template <int Channels>
struct SideChainWeighting
{
    struct Section
    {
        double b0 = 0.0, b1 = 0.0, a1 = 0.0;
        double x1[Channels] = {};
        double y1[Channels] = {};
    };

    Section sections[3];

    /** Coefficients for the rate the instance runs at (the oversampled rate
        in band processing, the host rate for the analyser view). */
    void prepare (double rate) noexcept;

    void reset() noexcept;

    /** Replaces the chunk by the weighted sum, in place. */
    void process (AudioChunk<Channels>& chunk) noexcept;
};

extern template struct SideChainWeighting<1>;
extern template struct SideChainWeighting<2>;

} // namespace vell
