#pragma once

// Half-band oversampling of the band stage: windowed-sinc half-band FIRs in
// polyphase form, single-stage (x2) and two-stage (x4) interpolators and
// decimators, the stage sets of an engine variant and the choice of factor.
//
// Samples are frames of Channels doubles, interleaved ((left, right) pairs
// for the two-channel variant). The filters of a pair run side by side in one
// vector lane each.

#include "engine/support/AlignedAllocator.h"

namespace vell
{

/** Tap counts of the two half-band designs. */
constexpr int longHalfBandTaps = 345;
constexpr int shortHalfBandTaps = 51;

/** Quality selectors of chooseOversampling: 0 "Eco", 1 legacy nonlinear mode,
    2 "Precise". */
int chooseOversamplingFactor (int selector, double sampleRate) noexcept;

/** Latency in host samples of the chain chooseOversamplingFactor picks for
    this selector and rate: 0, 171, 184 or 25. */
int oversamplingChainLatency (int selector, double sampleRate) noexcept;

//==============================================================================
/** One half-band FIR stage used as a x2 interpolator. The history keeps the
    newest frame at the lowest index and is re-based once per block of up to
    32 inputs instead of wrapping per sample. */
template <int Channels>
class HalfBandFir
{
public:
    static constexpr int channels = Channels;
    static constexpr int maxBlock = 32;

    HalfBandFir() noexcept = default;
    HalfBandFir (const HalfBandFir&) = delete;
    HalfBandFir& operator= (const HalfBandFir&) = delete;

    /** Designs the stage (N taps, N odd, scaled by gain) and clears the history.
        Allocates; call at construction only. */
    void design (int taps, double gain);

    /** Clears the history. */
    void reset() noexcept;

    /** n input frames give 2n output frames. */
    void interpolate (const double* input, int n, double* output) noexcept;

    /** The stage's pure delay: writes the history exactly as interpolate()
        would, and outputs (2·x[k − (L >> 1)], 0) for input k, L being
        historyLength(). Used while nothing needs the true interpolation. */
    void interpolateDelayOnly (const double* input, int n, double* output) noexcept;

    int tapCount() const noexcept { return numTaps; }
    /** M = N/2 + ((N/2) & 1): the non-zero off-centre taps of one parity. */
    int branchLength() const noexcept { return numBranch; }
    /** L = N/2 + 1. */
    int historyLength() const noexcept { return numTaps / 2 + 1; }
    double centreTap() const noexcept { return centre; }
    /** The normalised design h[0..N-1] (unit sum, without gain). */
    const double* impulseResponse() const noexcept { return impulse.data(); }
    /** Branch tap t (times gain), t < branchLength(). */
    double branchTap (int t) const noexcept { return tapData[static_cast<unsigned> (t * Channels)]; }

private:
    template <int> friend class HalfBandDecimator;

    void processBlock (const double* input, int n, double* output, bool delayOnly) noexcept;

    AlignedArray<double> impulse;   // h[0..N-1]
    AlignedArray<double> tapData;   // branch taps, each repeated per channel, zero-padded to 16
    AlignedArray<double> history;   // spare frames, then 2·window frames
    double centre = 0.0;
    int numTaps = 0;
    int numBranch = 0;       // M
    int window = 0;          // frames kept per history half (>= L and the padded branch)
    int writePos = 0;        // frame index of the newest sample
};

/** Builds a HalfBandFir (allocation only, no failure path). */
template <int Channels>
void designHalfBandFir (HalfBandFir<Channels>& stage, int taps, double gain)
{
    stage.design (taps, gain);
}

//==============================================================================
/** One half-band stage used as a x2 decimator (gain 1): the odd input
    frames go through the branch taps, the even ones through a plain delay of
    ((M + 1) >> 1) − 1 frames onto the centre tap. */
template <int Channels>
class HalfBandDecimator
{
public:
    static constexpr int channels = Channels;

    HalfBandDecimator() noexcept = default;
    HalfBandDecimator (const HalfBandDecimator&) = delete;
    HalfBandDecimator& operator= (const HalfBandDecimator&) = delete;

    /** Designs the stage with gain 1 and sizes the even-frame delay. Allocates. */
    void design (int taps);
    void reset() noexcept;

    /** 2n input frames give n output frames. */
    void decimate (const double* input, int n, double* output) noexcept;

    const HalfBandFir<Channels>& fir() const noexcept { return filter; }
    int branchLength() const noexcept { return filter.branchLength(); }
    /** Length of the even-frame delay: ((M + 1) >> 1) − 1 (345 taps: 85; 51: 12). */
    int evenDelayLength() const noexcept { return (filter.branchLength() + 1) / 2 - 1; }

private:
    void processBlock (const double* input, int n, double* output) noexcept;

    HalfBandFir<Channels> filter;  // taps and the odd-frame history
    AlignedArray<double> evenHistory;     // same layout and write position as the odd history
};

//==============================================================================
/** x4 interpolation: the lower-rate stage doubles the input, the higher-rate
    stage doubles the result. */
template <int Channels>
class Upsampler2Stage
{
public:
    static constexpr int channels = Channels;

    /** Builds both stages with gain 2 (allocates). */
    void init (int firstTaps, int secondTaps);
    void reset() noexcept;

    /** n input frames give 4n output frames. */
    void interpolate (const double* input, int n, double* output) noexcept;
    /** Both stages replaced by their pure delays (HalfBandFir::interpolateDelayOnly). */
    void interpolateDelayOnly (const double* input, int n, double* output) noexcept;

    HalfBandFir<Channels> lower;   // first tap count, runs at the host rate
    HalfBandFir<Channels> higher;  // second tap count, runs at the doubled rate

private:
    void process (const double* input, int n, double* output, bool delayOnly) noexcept;
};

/** x4 decimation: the higher-rate stage first, then the lower-rate one.

    Between them the signal is delayed by one frame at the doubled rate. With
    the stages alone the x4 up/down pair would be centred half a host sample
    early (183.5 samples for 345 then 51 taps) while the dry path is delayed by
    a whole number of samples; adding the processed difference to it would
    then bend the response at high frequencies. The extra frame makes the
    pair an exact delay of ((M2 − 1) >> 1) + M1 host samples. */
template <int Channels>
class Downsampler2Stage
{
public:
    static constexpr int channels = Channels;

    /** Builds both stages with gain 1 (allocates). */
    void init (int firstTaps, int secondTaps);
    void reset() noexcept;

    /** 4n input frames give n output frames. */
    void decimate (const double* input, int n, double* output) noexcept;

    HalfBandDecimator<Channels> higher; // second tap count, runs first
    HalfBandDecimator<Channels> lower;  // first tap count

private:
    double alignment[Channels] {};      // the frame held back between the stages
};

//==============================================================================
/** The oversampler of one engine variant: the stage sets designed once at
    construction and the chain chosen for the current factor. Only the main
    signal is decimated; the side chain has interpolators of its own. */
template <int Channels>
class OversamplingStages
{
public:
    static constexpr int channels = Channels;

    /** Designs every stage (allocates). Factor 1 until choose() is called. */
    OversamplingStages();
    OversamplingStages (const OversamplingStages&) = delete;
    OversamplingStages& operator= (const OversamplingStages&) = delete;

    /** Sets the factor and the chain slots for a quality selector and host
        rate (chooseOversamplingFactor) and returns the factor. Clears nothing. */
    int choose (int selector, double sampleRate) noexcept;

    int factor() const noexcept { return currentFactor; }

    /** Latency of the current chain in host samples: 0; M − 1 of the single
        decimator; ((M2 − 1) >> 1) + M1 of the two-stage decimator. */
    int latencySamples() const noexcept;

    /** Clears the histories of the stages the chain slots point to. */
    void reset() noexcept;

    /** Main signal: n frames give factor()·n frames. delayOnly replaces every
        stage by its pure delay (HalfBandFir::interpolateDelayOnly). Factor 1
        copies. */
    void upsample (const double* input, int n, double* output, bool delayOnly) noexcept;

    /** External side chain, through its own interpolators. */
    void upsampleSideChain (const double* input, int n, double* output) noexcept;

    /** factor()·n frames give n frames. Factor 1 copies. */
    void downsample (const double* input, int n, double* output) noexcept;

    // Stage sets, designed once.
    HalfBandFir<Channels> longMain, longSide;      // single stage, 345 taps, gain 2
    HalfBandDecimator<Channels> longDown;          // single stage, 345 taps
    HalfBandFir<Channels> shortMain, shortSide;    // single stage, 51 taps, gain 2
    HalfBandDecimator<Channels> shortDown;         // single stage, 51 taps
    Upsampler2Stage<Channels> twoStageMain, twoStageSide; // 345 then 51
    Downsampler2Stage<Channels> twoStageDown;

    // Chain slots: the stages of the current factor (null when unused).
    HalfBandFir<Channels>* singleMain = nullptr;
    HalfBandFir<Channels>* singleSide = nullptr;
    HalfBandDecimator<Channels>* singleDown = nullptr;
    Upsampler2Stage<Channels>* upsamplerMain = nullptr;
    Upsampler2Stage<Channels>* upsamplerSide = nullptr;
    Downsampler2Stage<Channels>* downsampler = nullptr;

private:
    int currentFactor = 1;
};

extern template class HalfBandFir<1>;
extern template class HalfBandFir<2>;
extern template class HalfBandDecimator<1>;
extern template class HalfBandDecimator<2>;
extern template class Upsampler2Stage<1>;
extern template class Upsampler2Stage<2>;
extern template class Downsampler2Stage<1>;
extern template class Downsampler2Stage<2>;
extern template class OversamplingStages<1>;
extern template class OversamplingStages<2>;

} // namespace vell
