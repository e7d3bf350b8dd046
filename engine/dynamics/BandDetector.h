#pragma once

#include "engine/chain/EngineTypes.h"
#include "engine/dynamics/RatioCurve.h"

#include <cstdint>

namespace vell
{

/** The third-order section smoothing the squared side-chain: the layout of
    ThirdOrderSection with its state per channel and one set of coefficients,
    y = b0·x + b1·x1 + b2·x2 + b3·x3 + a1·y1 + a2·y2 + a3·y3 (feedback added). */
template <int Channels>
struct PowerSmoother
{
    double x1[Channels] = {}, x2[Channels] = {}, x3[Channels] = {};
    double y1[Channels] = {}, y2[Channels] = {}, y3[Channels] = {};
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, b3 = 0.0;
    double a0 = 1.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;

    /** The Bessel low-pass of designBesselLowpass3 at the normalised
        frequency f; an identity from f = 0.5 on. Clears the state. */
    void designBessel (double f) noexcept;
    void clear() noexcept;
};

/** The level detector and gain computer of one dynamics section.

    Per sample and channel: the squared side-chain is smoothed by the Bessel
    low-pass, followed instantly when it rises by more than 2.5 % and falling
    with a 1 ms one-pole otherwise; its square root is the level, the section's
    RatioCurve turns it into a target gain, and a one-pole moves the applied
    gain towards the target at a frequency between the release and the attack
    frequency, by the direction and size of the step. After a transient (the
    follower more than 10 dB above its 20 ms average) the release moves towards
    the 1 ms one. The channels of the two-channel form share the mixing weights
    (their mean) and so one set of gain coefficients, each with its own state.

    Frequencies are normalised to the rate the detector runs at (the
    oversampled rate). */
template <int Channels>
struct BandDetector
{
    using Chunk = AudioChunk<Channels>;

    PowerSmoother<Channels> powerSmoother;
    double followB0 = 1.0, followB1 = 0.0, followA1 = 0.0;
    double followX1[Channels] = {};
    double followY1[Channels] = {};
    double averageB0 = 1.0, averageB1 = 0.0, averageA1 = 0.0;
    double averageX1[Channels] = {};
    double averageY1[Channels] = {};
    double gainB0 = 1.0, gainB1 = 0.0, gainA1 = 0.0;
    double gainX1[Channels];
    double gainY1[Channels];
    // Until prepare and setTimes run, the gain follows its target unsmoothed
    // (every frequency from 0.5 on passes through; 1.0 stays above 0.5 after
    // any mixing of two of them).
    double gainFreq = 1.0;
    double attackFreq = 1.0;
    double releaseFreq = 1.0;
    double fastReleaseFreq = 1.0;
    std::int32_t programRelease = 0;
    double attackB0 = 1.0, attackB1 = 0.0, attackA1 = 0.0;
    RatioCurve curve;

    BandDetector() noexcept;

    /** Rate-dependent coefficients: the Bessel smoother at 7440.48 Hz, the
        1 ms follower, the 20 ms average and the fast release. */
    void prepare (double oversampledRate) noexcept;

    /** What prepare gives, copied from a detector prepared for the same rate:
        the detectors of a set share these coefficients. */
    void prepareLike (const BandDetector& prepared) noexcept;

    /** Clears the running state; the gain state returns to unity. Coefficients
        and the curve stay. */
    void reset() noexcept;

    /** Attack and release times in ms: stores their normalised one-pole
        frequencies and the attack coefficients, and enables the
        program-dependent release. A time that is not positive, or too short
        for the rate, gives a pass-through. */
    void setTimes (double attackMs, double releaseMs, double oversampledRate) noexcept;

    /** Fills `level` (linear amplitude) and `gain` (linear factor) for the
        `count` frames of the side-chain `input`; their counts are set to it. */
    void process (const Chunk& input, Chunk& level, Chunk& gain, double inverseThreshold) noexcept;
};

/** One detector's share of a chunk for processDetectors. */
template <int Channels>
struct DetectorJob
{
    BandDetector<Channels>* detector = nullptr;
    const AudioChunk<Channels>* input = nullptr;
    AudioChunk<Channels>* level = nullptr;
    AudioChunk<Channels>* gain = nullptr;
    double inverseThreshold = 1.0;
};

/** The most detectors a chunk runs: the four bands and the wide band. */
constexpr int maxDetectorJobs = 5;

/** Runs distinct detectors, each with exactly the results of its own
    BandDetector::process. Neighbouring two-channel jobs with the same frame
    count share one vector where the processor allows (four with AVX-512, two
    with AVX2): the detectors are most of the dynamic path's cost. */
template <int Channels>
void processDetectors (const DetectorJob<Channels>* jobs, int numJobs) noexcept;

/** Whether processDetectors lets detectors share a vector here. */
bool wideDetectorsInUse() noexcept;

/** Test hook: lets at most `cap` detectors share a vector (4 restores the
    processor's own choice; 1 also runs the two-channel form in its SSE2
    build rather than the AVX one); returns how many now do. */
int limitDetectorsPerVector (int cap) noexcept;

extern template struct BandDetector<1>;
extern template struct BandDetector<2>;

using StereoBandDetector = BandDetector<2>;
using MonoBandDetector = BandDetector<1>;

} // namespace vell
