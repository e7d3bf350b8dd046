#pragma once

#include "engine/chain/EngineTypes.h"
#include "engine/support/SharedValue.h"

namespace vell
{

/** Level of the display's dynamics meters at rest, in dB. */
constexpr double levelMeterFloorDb = -200.0;

/** Value a gain meter returns to when its section has no dynamics, in dB. */
constexpr double gainMeterRestDb = 0.00001;

/** Gain change of one dynamics section for the display, in dB. Each update
    smooths the section's gain over the chunk (0.5 ms), takes its lowest
    value, and shows a move in the attack direction at once and a return with
    a 0.3 s one-pole. */
template <int Channels>
struct GainMeter
{
    double smoothB0 = 1.0, smoothB1 = 0.0, smoothA1 = 0.0;
    double smoothX1[Channels];
    double smoothY1[Channels];
    double meterB0 = 1.0, meterB1 = 0.0, meterA1 = 0.0;
    double meterX1 = 0.0;
    double meterY1 = 0.0;
    double value = 0.0; // shown gain change; the display reads it on the message thread

    GainMeter() noexcept;

    /** Coefficients for the oversampled rate; the meter one-pole runs once per
        32 oversampled samples. */
    void prepare (double oversampledRate) noexcept;

    /** Rest: smoothing states at unity gain, 0 dB shown; the meter one-pole's
        history stays. */
    void reset() noexcept;

    /** One update from the `count` gains of the chunk; expansion is true when
        the section's ratio is below 1 (its gain rises with the level). A
        chunk without frames changes nothing. */
    void update (const AudioChunk<Channels>& gain, bool expansion) noexcept;

    /** One update of a section without dynamics: a value above the rest value
        drops to it at once, a value below it rises back with the one-pole. */
    void idle() noexcept;
};

/** Detected level of one dynamics section for the display, in dB: the mean
    level of each update; rises are shown at once, falls with a 0.3 s one-pole,
    silence reads −200 dB. Uses only the meter part of the gain meter's layout. */
template <int Channels>
struct LevelMeter
{
    double smoothB0 = 1.0, smoothB1 = 0.0, smoothA1 = 0.0;
    double smoothX1[Channels] = {};
    double smoothY1[Channels] = {};
    double meterB0 = 1.0, meterB1 = 0.0, meterA1 = 0.0;
    double meterX1 = levelMeterFloorDb;
    double meterY1 = levelMeterFloorDb;
    double value = levelMeterFloorDb; // shown level; read on the message thread

    void prepare (double oversampledRate) noexcept;

    /** Rest: −200 dB shown, history at −200 dB. */
    void reset() noexcept;

    /** One update from the `count` levels of the chunk. A chunk without
        frames changes nothing. */
    void update (const AudioChunk<Channels>& level) noexcept;

    /** One update of a section without dynamics: falls towards −200 dB with
        the one-pole, or stays there. */
    void idle() noexcept;
};

/** One section's meters and the chunk they are updated from. */
template <int Channels>
struct MeterJob
{
    LevelMeter<Channels>* levelMeter = nullptr;
    GainMeter<Channels>* gainMeter = nullptr;
    const AudioChunk<Channels>* levels = nullptr;
    const AudioChunk<Channels>* gains = nullptr;
    bool expansion = false;
};

/** The most sections updateMeters takes at once: the four bands and the
    wide band; further jobs are ignored. */
constexpr int maxMeterJobs = 5;

/** Updates several sections' level and gain meters, each exactly as its own
    update would. Each meter's smoothing is a short chain that waits on every
    frame; run frame by frame across the sections, the chains overlap. */
template <int Channels>
void updateMeters (const MeterJob<Channels>* jobs, int numJobs) noexcept;

/** Test hook: updateMeters runs stereo sections side by side with the widest
    vectors the processor has of at most `bits` (128 SSE2, 256 AVX2, 512
    AVX-512);
    returns the width now in use (64: scalar only). */
int limitMeterWidth (int bits) noexcept;

extern template struct GainMeter<1>;
extern template struct GainMeter<2>;
extern template struct LevelMeter<1>;
extern template struct LevelMeter<2>;

} // namespace vell
