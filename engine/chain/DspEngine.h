#pragma once

#include "engine/chain/EngineTypes.h"
#include "engine/oversampling/Oversampling.h"
#include "engine/chain/OutputStage.h"
#include "engine/chain/ProcessingChain.h"
#include "engine/analysis/ResponseEvaluation.h"
#include "engine/dynamics/SideChainWeighting.h"
#include "engine/analysis/SpectrumAnalyser.h"

#include <atomic>
#include <vector>

namespace vell
{

/** One complete processing chain: the two-channel variant (StereoEngine,
    Stereo and Dual Mono) or the one-channel variant (MonoEngine, every other
    mode and one-channel buses). Both are always prepared and set, so a change
    of channel mode or bus layout needs no re-preparation. */
template <int Channels>
class EngineVariant
{
public:
    using Chunk = AudioChunk<Channels>;

    /** Frames of the oversampled working buffers. */
    static constexpr int maxOversampledFrames = maxChunkFrames * maxOversamplingFactor;

    EngineSettings settings;
    ResponseGrid grids[2];
    ProcessingChain<Channels> chain;
    DelayLine dryDelay { Channels }; // delays the dry chunk by the chain's latency
    SpectrumAnalyser analyser;
    SideChainWeighting<Channels> analyserWeighting; // host rate: the detector view of the analyser
    SaturatorState saturators[Channels];
    OversamplingStages<Channels> oversampler;
    uint32_t chainLatency = 0;               // Lchain of the factor in use, host-rate samples
    uint32_t reportedOversamplerLatency = 0; // Lchain of the "Precise" factor at this rate

    /** The rate the engine starts at, also used for a rate that is not a
        finite number of at least 1 Hz. */
    static constexpr double initialSampleRate = 44100.0;

    /** Rate-dependent set-up for the current quality (see DspEngine::prepare). */
    void prepare (double sampleRate);

    /** The part of prepare that depends on the quality: oversampling factor,
        latencies, the chain's coefficients at the oversampled rate and the
        display grid. The host rate stays the one last prepared. With
        keepSameRateCoefficients the chain's coefficients are left as they
        are when the oversampled rate did not change (they depend on it
        alone); prepare recomputes them always. */
    void prepareOversampledParts (bool keepSameRateCoefficients);

    /** Clears all signal history; coefficients, lengths and settings stay. */
    void reset() noexcept;

    /** The chain for one chunk, in place. separateSideChain: the detectors
        listen to `sideChain` rather than to the signal itself. With the
        pure-delay shortcut off the main interpolators always filter. */
    void process (Chunk& main, const Chunk& sideChain, bool hostBypass, int analyserMode,
                  bool separateSideChain) noexcept;

    /** The rate the chain's filters run at: oversampling factor x host rate. */
    double oversampledRate() const noexcept
    {
        return loadShared (settings.oversamplingFactor) * loadShared (settings.sampleRate);
    }

    /** The static (or, with dynamic, the current) equaliser curve in dB on
        response grid `which` (0 or 1; anything else gives an empty curve),
        one value per frequency of that grid; grid 1 includes the output gain
        and the auto-gain target. Message thread; rebuilds the grid first when
        the oversampled rate changed since it was built. */
    void evaluateResponseCurve (int which, std::vector<double>& out, bool dynamic);

    /** The threshold curve in dB on response grid 0 (see
        DspEngine::evaluateThresholdCurve). */
    void evaluateThresholdCurve (std::vector<double>& out);

    /** The analyser's display frequencies as points at the rate the bands run
        at, for the solo response added to the spectrum. Like the response
        grids it belongs to the editor's side and is rebuilt there when the
        rate changed, so that a Quality change on the audio thread never
        works on it. */
    const FrequencyGrid& displayPoints();

    /** Output stage: saturator (quality 1), output gain and bypass crossfade. */
    void processOutput (const Chunk& dry, Chunk& processed, bool hostBypass) noexcept
    {
        processOutputStage<Channels> (settings, saturators, dry, processed, hostBypass);
    }

    /** Up-samples n host-rate frames of the main signal to factor x n frames.
        pureDelay: each stage only delays (keeping its history exactly as
        filtering would), which is all a chain without dynamics needs. */
    void upsampleMain (const double* in, int n, double* out, bool pureDelay) noexcept;
    void upsampleSideChain (const double* in, int n, double* out) noexcept;

    /** Decimates factor x n frames of the processed difference to n frames. */
    void decimateDifference (double* difference, int n, double* out) noexcept;

private:
    /** Multiplies each static gain (bands 1-4, wide band) by its section's
        current gain change as its meter shows it. */
    void applyGainChanges (double* gains) const noexcept;

    FrequencyGrid displayPointGrid;
    double displayPointGridRate = 0.0;

    void feedAnalyser (const Chunk& input, const Chunk& sideChain, int analyserMode,
                       bool separateSideChain) noexcept;

    void pushToAnalyser (const Chunk& chunk) noexcept
    {
        if constexpr (Channels == 2)
            analyser.pushStereo (chunk.samples, chunk.count);
        else
            analyser.pushMono (chunk.samples, chunk.count);
    }
};

using StereoEngine = EngineVariant<2>;
using MonoEngine = EngineVariant<1>;

/** The whole signal path of one plug-in instance. Owned by value by the
    processor, which writes the fields directly from parameters and commands
    between chunks; no lock, no virtual calls, nothing allocated while
    processing except when a setter changes a delay length. */
class DspEngine
{
public:
    int32_t channelMode = channelModeStereo;
    uint8_t externalSideChain = 0; // "Ext SC": detectors hear the host's side-chain
    /** The last chunk went through the one-channel variant. Written per chunk
        on the audio thread and read by the display on the message thread. */
    std::atomic<uint8_t> monoEngineRan { 0 };
    uint8_t soloRequested = 0;
    uint8_t bandSelected[4] = { 0, 0, 0, 0 };
    StereoEngine stereoEngine;
    MonoEngine monoEngine;
    DelayLine otherChannelDelay { 1 }; // the channel a one-channel mode leaves untouched
    DelayLine stereoLatencyPad { 2 };  // up to the reported latency when Eco runs less
    DelayLine monoLatencyPad { 1 };

    /** Chooses the factors for the rate and the current quality, sizes every
        delay and recomputes the rate-dependent coefficients of both variants.
        A rate below 1 Hz or not a finite number (0 before the host prepares)
        is taken as the initial 44100 Hz. */
    void prepare (double sampleRate);

    /** A change of quality at the rate last prepared: everything prepare
        does except what runs at the host rate, which the quality does not
        touch (the analysers keep their frames). */
    void setQuality (int32_t quality);

    /** Clears all signal history of both variants and the engine's lines. */
    void reset() noexcept;

    /** Band b (0..3) switched on or off, its dynamics mode (0 Off, 1 On,
        2 Sticky) and split; b = 4 is the wide band (its dynamics on when mode
        is not 0). Both variants. With estimate false the auto-gain estimate
        and the wide band's side-chain normaliser are left to the caller (one
        that sets several bands in a row makes them once, after the last). */
    void setBandDynamics (int band, bool active, int dynMode, bool split, bool estimate = true);

    /** Ratio (its "inf" end when ratioAtMaximum), attack and release of band
        b's dynamics; for the wide band (4) also of the four linked detectors
        that follow it. Both variants, each at its oversampled rate. */
    void setBandTimes (int band, bool ratioAtMaximum, double ratio, double attackMs, double releaseMs) noexcept;

    /** Sizes the engine-level lines so every path has the reported latency. */
    void alignLatencies();

    /** The latency reported to the host: that of the "Precise" chain at the
        current rate, in every quality. */
    uint32_t latencySamples() const noexcept;

    /** The one-channel variant is in use in Mono mode or when it ran last;
        latency, editor commands and data answers address the variant in use. */
    bool monoVariantInUse() const noexcept
    {
        return loadShared (channelMode) == channelModeMono || monoEngineRan.load (std::memory_order_relaxed) != 0;
    }

    /** The equaliser curve in dB of the variant in use on response grid
        `which` (0 or 1): static gains, or with dynamic the static gains times
        each band's current gain change. Grid 1 adds the output gain and the
        auto-gain target. One value per frequency of the grid. */
    void evaluateResponseCurves (int which, std::vector<double>& out, bool dynamic);

    /** The threshold line of the variant in use on response grid 0: the
        threshold copy of the band sections with every dynamic band (and the
        wide band when its dynamics are on) at its threshold as the gain. One
        value in dB per frequency of the grid; the grid is rebuilt first when
        the oversampled rate changed. The change flag stays the caller's. */
    void evaluateThresholdCurve (std::vector<double>& out);

    /** One two-channel chunk in place. sideChain is the main chunk itself when
        the host gives no side-chain. analyserMode: AnalyserMode. */
    void process (StereoChunk& main, const StereoChunk& sideChain, bool hostBypass, int analyserMode) noexcept;

    /** One chunk of a one-channel bus in place. */
    void processMonoBus (MonoChunk& main, const MonoChunk& sideChain, bool hostBypass, int analyserMode,
                         bool sideChainSupplied) noexcept;
};

/** A count outside 0..32 would run past the chunk's frames: it is limited. */
template <int Channels>
inline void limitCount (AudioChunk<Channels>& chunk) noexcept
{
    chunk.count = chunk.count < 0 ? 0 : (chunk.count > maxChunkFrames ? maxChunkFrames : chunk.count);
}

/** A chunk holding a not-a-number, an infinity or a magnitude of 100000 or
    more would poison every recursive state behind it; such a chunk is
    replaced by silence. Returns whether it was. */
template <int Channels>
inline bool silenceIfCorrupt (AudioChunk<Channels>& chunk) noexcept
{
    const int n = chunk.count * Channels;
    bool bad = false;
    for (int i = 0; i < n; ++i)
        bad |= ! (chunk.samples[i] < 100000.0 && chunk.samples[i] > -100000.0);
    if (bad)
        for (int i = 0; i < n; ++i)
            chunk.samples[i] = 0.0;
    return bad;
}

} // namespace vell
