#pragma once

// Drives a DspEngine the way the product processor does: it writes the
// engine's fields from "parameter" calls (both variants, with the same
// follow-up steps), prepares and resets on a host prepare and on a quality
// change, and cuts host blocks into chunks of 32 frames and a remainder.

#include "engine/analysis/AutoGain.h"
#include "engine/chain/DspEngine.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vell::test
{

class EngineDriver
{
public:
    DspEngine engine;
    double sampleRate = 44100.0;
    int qualityParam = 1;
    bool soloRequested = false;
    bool bandSelected[4] = { false, false, false, false };

    explicit EngineDriver (double rate = 44100.0, int quality = 1)
    {
        // Construction: defaults, then the closing prepare at the base's 44.1 kHz.
        for (auto* chain : { &engine.stereoEngine.chain.bandFilters, &engine.stereoEngine.chain.thresholdFilters })
            initFilterBank (*chain);
        for (auto* chain : { &engine.monoEngine.chain.bandFilters, &engine.monoEngine.chain.thresholdFilters })
            initFilterBank (*chain);
        engine.prepare (44100.0);
        qualityParam = quality;
        prepareToPlay (rate);
    }

    /** The host's prepare: quality from its parameter, prepare, latency, reset. */
    void prepareToPlay (double rate)
    {
        sampleRate = rate;
        engine.stereoEngine.settings.quality = engine.monoEngine.settings.quality = qualityParam;
        engine.prepare (rate);
        reportedLatency = engine.latencySamples();
        engine.reset();
    }

    /** "qualityParam": acts only when it differs from the variant in use. */
    void setQuality (int quality)
    {
        qualityParam = quality;
        if (quality == variantInUse().quality)
            return;
        engine.stereoEngine.settings.quality = engine.monoEngine.settings.quality = quality;
        engine.prepare (sampleRate);
        engine.reset();
        reportedLatency = engine.latencySamples();
    }

    void setChannelMode (int mode)
    {
        engine.channelMode = mode;
        engine.stereoEngine.chain.stereoLinked = mode == channelModeStereo;
    }

    /** "sidechainModeParam": 0 "Int SC", 1 "Ext SC", 2 "Int SC (Flat)". */
    void setSideChainMode (int value)
    {
        engine.stereoEngine.settings.internalSideChain = engine.monoEngine.settings.internalSideChain = value == 0;
        engine.externalSideChain = value == 1;
    }

    void setBypass (bool on) { engine.stereoEngine.settings.bypass = engine.monoEngine.settings.bypass = on; }

    void setDelta (bool on)
    {
        for (auto* s : { &engine.stereoEngine.settings, &engine.monoEngine.settings })
            s->delta = on;
        engine.stereoEngine.chain.delta = engine.monoEngine.chain.delta = on;
    }

    /** Editor command 7 and the bands' selection: solo needs a selected band. */
    void setSolo (bool requested, int selectedBand)
    {
        soloRequested = requested;
        engine.soloRequested = requested;
        for (int b = 0; b < 4; ++b)
        {
            engine.bandSelected[b] = (b == selectedBand);
            bandSelected[b] = (b == selectedBand);
        }
        const bool solo = requested && selectedBand >= 0;
        engine.stereoEngine.settings.solo = engine.monoEngine.settings.solo = solo;
        for (auto* c : { &engine.stereoEngine.chain.solo[0], &engine.monoEngine.chain.solo[0] })
            c[0] = c[1] = solo;
    }

    void setOutputGainDb (double db)
    {
        engine.stereoEngine.settings.outputGain = engine.monoEngine.settings.outputGain = std::pow (10.0, db / 20.0);
    }

    void setDryMixPercent (double percent)
    {
        engine.stereoEngine.chain.dryMix = engine.monoEngine.chain.dryMix = percent / 100.0;
    }

    /** "eqAutoGainParam": switching on recomputes the estimate; switching off
        only clears the flag, so the estimate keeps its value. */
    void setAutoGain (bool on)
    {
        engine.stereoEngine.chain.autoGainEnabled = engine.monoEngine.chain.autoGainEnabled = on;
        if (on)
        {
            estimateAutoGain (engine.stereoEngine.chain);
            estimateAutoGain (engine.monoEngine.chain);
        }
    }

    /** "bandGain_wide": the wide band's gain, which with every band inactive is
        a plain gain on the band stage. */
    void setWideGainDb (double db)
    {
        engine.stereoEngine.chain.gainTarget[4] = engine.monoEngine.chain.gainTarget[4] = std::pow (10.0, db / 20.0);
    }

    const EngineSettings& variantInUse() const
    {
        return engine.monoVariantInUse() ? engine.monoEngine.settings : engine.stereoEngine.settings;
    }

    /** One host block on a two-channel bus, in place; sideLeft/sideRight null
        when the layout has no side-chain. */
    void processStereoBlock (double* left, double* right, int frames, const double* sideLeft = nullptr,
                             const double* sideRight = nullptr, bool hostBypass = false,
                             int analyserMode = analyserModeNone)
    {
        for (int start = 0; start < frames; start += maxChunkFrames)
        {
            const int n = std::min (maxChunkFrames, frames - start);
            StereoChunk chunk, side;
            chunk.count = side.count = n;
            for (int i = 0; i < n; ++i)
            {
                chunk.samples[2 * i] = left[start + i];
                chunk.samples[2 * i + 1] = right[start + i];
                if (sideLeft != nullptr)
                {
                    side.samples[2 * i] = sideLeft[start + i];
                    side.samples[2 * i + 1] = sideRight[start + i];
                }
            }
            engine.process (chunk, sideLeft != nullptr ? side : chunk, hostBypass, analyserMode);
            for (int i = 0; i < n; ++i)
            {
                left[start + i] = chunk.samples[2 * i];
                right[start + i] = chunk.samples[2 * i + 1];
            }
        }
    }

    /** One host block on a one-channel bus, in place. */
    void processMonoBlock (double* samples, int frames, const double* side = nullptr, bool hostBypass = false,
                           int analyserMode = analyserModeNone)
    {
        for (int start = 0; start < frames; start += maxChunkFrames)
        {
            const int n = std::min (maxChunkFrames, frames - start);
            MonoChunk chunk, sc;
            chunk.count = sc.count = n;
            for (int i = 0; i < n; ++i)
            {
                chunk.samples[i] = samples[start + i];
                sc.samples[i] = side != nullptr ? side[start + i] : 0.0;
            }
            engine.processMonoBus (chunk, side != nullptr ? sc : chunk, hostBypass, analyserMode,
                                   side != nullptr && engine.externalSideChain);
            for (int i = 0; i < n; ++i)
                samples[start + i] = chunk.samples[i];
        }
    }

    uint32_t reportedLatency = 0;
};

} // namespace vell::test
