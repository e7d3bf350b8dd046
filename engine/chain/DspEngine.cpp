#include "engine/chain/DspEngine.h"
#include "engine/analysis/AutoGain.h"
#include "engine/dynamics/FastDecibels.h"
#include "engine/filters/HostRateHighPass.h"

#include <cmath>
#include <cstring>

namespace vell
{

//==============================================================================
// One variant

template <int Channels>
void EngineVariant<Channels>::prepare (double sampleRate)
{
    // A host that has not prepared yet reports a rate of 0; that (or a rate
    // that is not a finite number of at least 1 Hz) would turn the
    // rate-dependent coefficients into not-a-numbers, so the initial rate
    // stands in until a real one arrives.
    if (! (sampleRate >= 1.0) || ! std::isfinite (sampleRate))
        sampleRate = initialSampleRate;
    storeShared (settings.sampleRate, sampleRate); // the editor's grids follow it

    prepareOversampledParts (false);

    // The analyser and its detector view run at the host rate.
    analyser.prepare (sampleRate);
    analyserWeighting.prepare (sampleRate);

    for (auto& s : saturators)
        s.prepare (sampleRate);
}

template <int Channels>
void EngineVariant<Channels>::prepareOversampledParts (bool keepSameRateCoefficients)
{
    const double sampleRate = settings.sampleRate;

    // The host is always told the latency of the "Precise" chain, so a change
    // of quality never changes the reported latency.
    storeShared (reportedOversamplerLatency, static_cast<uint32_t> (oversamplingChainLatency (2, sampleRate)));

    const int32_t quality = settings.quality;
    oversampler.choose (quality == 1 || quality == 2 ? quality : 0, sampleRate);

    storeShared (settings.oversamplingFactor, static_cast<decltype (settings.oversamplingFactor)> (oversampler.factor()));
    chainLatency = static_cast<uint32_t> (oversampler.latencySamples());
    chain.chainQuality[0] = chain.chainQuality[1] = quality;
    storeShared (chain.ecoFactor, (quality == 0) ? static_cast<double> (settings.oversamplingFactor) : 1.0);
    // Every coefficient the chain's prepare sets depends on the oversampled
    // rate alone: a quality change that keeps the factor keeps them too.
    const double chainRate = settings.oversamplingFactor * sampleRate;
    if (! (keepSameRateCoefficients && chainRate == chain.oversampledRate))
        chain.prepare (chainRate);

    // Every quality's chain is at most as long as the reported one, so the
    // line never needs new memory when only the quality changes.
    dryDelay.reserve (reportedOversamplerLatency);
    dryDelay.setLength (chainLatency);

    for (auto& g : grids)
        g.curveChanged = g.thresholdCurveChanged = 1;
}

template <int Channels>
const FrequencyGrid& EngineVariant<Channels>::displayPoints()
{
    const double rate = oversampledRate();
    if (rate != displayPointGridRate)
    {
        const auto& frequencies = analyser.getDisplayFrequencies();
        setFrequencyGrid (displayPointGrid, frequencies.data(), static_cast<int> (frequencies.size()), rate);
        displayPointGridRate = rate;
    }
    return displayPointGrid;
}

template <int Channels>
void EngineVariant<Channels>::reset() noexcept
{
    chain.reset();
    dryDelay.clear();
    analyserWeighting.reset();
    oversampler.reset();
    for (auto& s : saturators)
        s.reset();
    settings.bypassRamp = 0;
}

template <int Channels>
void EngineVariant<Channels>::feedAnalyser (const Chunk& input, const Chunk& sideChain, int analyserMode,
                                            bool separateSideChain) noexcept
{
    if (settings.analyserCapture || analyserMode == analyserModeOutput
        || (analyserMode == analyserModeInput && ! chain.anyDynamics()))
    {
        pushToAnalyser (input);
        return;
    }
    if (analyserMode != analyserModeInput && analyserMode != analyserModeSideChain)
        return;

    // What the detectors hear, as seen before any processing.
    Chunk view = (analyserMode == analyserModeSideChain && separateSideChain) ? sideChain : input;
    if (settings.internalSideChain)
        analyserWeighting.process (view);
    pushToAnalyser (view);
}

template <int Channels>
void EngineVariant<Channels>::upsampleMain (const double* in, int n, double* out, bool pureDelay) noexcept
{
    oversampler.upsample (in, n, out, pureDelay);
}

template <int Channels>
void EngineVariant<Channels>::upsampleSideChain (const double* in, int n, double* out) noexcept
{
    oversampler.upsampleSideChain (in, n, out);
}

template <int Channels>
void EngineVariant<Channels>::decimateDifference (double* difference, int n, double* out) noexcept
{
    oversampler.downsample (difference, n, out);
}

template <int Channels>
void EngineVariant<Channels>::process (Chunk& main, const Chunk& sideChain, bool hostBypass,
                                       int analyserMode, bool separateSideChain) noexcept
{
    const int n = main.count;
    if (n <= 0)
        return;

    feedAnalyser (main, sideChain, analyserMode, separateSideChain);

    // Fully bypassed: only the delay that keeps the latency.
    if ((settings.bypass || hostBypass) && settings.bypassRamp >= bypassRampLength)
    {
        dryDelay.process (main.samples, n);
        return;
    }

    if (settings.quality == 0)
        processHighPass (chain.highPass, main, chain.chainQuality[0]);

    Chunk dry;
    dry.count = n;
    std::memcpy (dry.samples, main.samples, sizeof (double) * static_cast<size_t> (n * Channels));
    dryDelay.process (dry.samples, n);

    const int factor = settings.oversamplingFactor;
    if (factor <= 1)
    {
        chain.processBands (main, separateSideChain ? sideChain : main);
    }
    else
    {
        // Only what band processing changes is oversampled back down: the
        // processed signal minus the up-sampled input, added to the dry chunk.
        alignas (16) double upsampled[maxOversampledFrames * Channels];
        alignas (16) double processed[maxOversampledFrames * Channels];
        alignas (16) double upsampledSideChain[maxOversampledFrames * Channels];

        const bool pureDelay = ! chain.anyDynamics() && chain.chainQuality[0] != 1;
        upsampleMain (main.samples, n, upsampled, pureDelay);
        if (separateSideChain)
            upsampleSideChain (sideChain.samples, n, upsampledSideChain);

        const size_t subBlockSize = static_cast<size_t> (n * Channels);
        Chunk sub, subSideChain;
        sub.count = subSideChain.count = n;
        for (int s = 0; s < factor; ++s)
        {
            std::memcpy (sub.samples, upsampled + s * subBlockSize, sizeof (double) * subBlockSize);
            if (separateSideChain)
            {
                std::memcpy (subSideChain.samples, upsampledSideChain + s * subBlockSize,
                             sizeof (double) * subBlockSize);
                chain.processBands (sub, subSideChain);
            }
            else
            {
                chain.processBands (sub, sub);
            }
            std::memcpy (processed + s * subBlockSize, sub.samples, sizeof (double) * subBlockSize);
        }

        const int total = factor * n * Channels;
        for (int i = 0; i < total; ++i)
            processed[i] -= upsampled[i];

        decimateDifference (processed, n, main.samples);
        for (int i = 0; i < n * Channels; ++i)
            main.samples[i] += dry.samples[i];
    }

    processOutput (dry, main, hostBypass);
}

template <int Channels>
void EngineVariant<Channels>::applyGainChanges (double* gains) const noexcept
{
    // The meters' shown values: what the display draws as the gain change,
    // written per chunk by band processing.
    for (int b = 0; b <= numEqBands; ++b)
        gains[b] *= std::exp (loadShared (chain.dynamicBands.gainMeter[b].value) * 0.1151292546497023);
}

template <int Channels>
void EngineVariant<Channels>::evaluateThresholdCurve (std::vector<double>& out)
{
    ResponseGrid& slot = grids[0];
    slot.updateRate (oversampledRate());
    const int n = slot.grid.size();

    // Each dynamic band drawn at its threshold, the wide band at its own when
    // its dynamics are on; everything else at unity.
    const auto& set = chain.dynamicBands;
    double gains[numEqBands + 1];
    for (int b = 0; b < numEqBands; ++b)
    {
        const int32_t state = loadShared (set.state[b]);
        gains[b] = (state == bandDynamicSplit || state == bandDynamicLinked) ? loadShared (set.threshold[b]) : 1.0;
    }
    gains[wideBandIndex] = loadShared (set.state[wideBandIndex]) == 1 ? loadShared (set.threshold[wideBandIndex]) : 1.0;

    std::vector<Complex> response (static_cast<size_t> (n));
    evaluateBandSet (chain.thresholdFilters, slot.grid.data(), n, gains, response.data(), false);
    out.resize (static_cast<size_t> (n));
    for (int k = 0; k < n; ++k)
        out[static_cast<size_t> (k)] = powerToDb (squaredMagnitude (response[static_cast<size_t> (k)]));
}

template <int Channels>
void EngineVariant<Channels>::evaluateResponseCurve (int which, std::vector<double>& out, bool dynamic)
{
    out.clear();
    if (which != 0 && which != 1)
        return;

    ResponseGrid& slot = grids[which];
    slot.updateRate (oversampledRate());
    const int n = slot.grid.size();

    // A band heard alone passes its region at unity (times its dynamic gain
    // change), not at its static gain: the curve shows what is heard.
    const bool solo = loadShared (chain.bandFilters.solo) != 0;
    double gains[numEqBands + 1];
    for (int b = 0; b <= numEqBands; ++b)
        gains[b] = solo && b < numEqBands ? 1.0 : loadShared (chain.gainTarget[b]);
    if (dynamic)
        applyGainChanges (gains);

    std::vector<Complex> response (static_cast<size_t> (n));
    evaluateChainResponse (chain, gains, slot.grid.data(), n, response.data());

    const double scale = which == 1 ? loadShared (settings.outputGain) * autoGainTarget (chain) : 1.0;
    out.resize (static_cast<size_t> (n));
    for (int k = 0; k < n; ++k)
        out[static_cast<size_t> (k)] = powerToDb (squaredMagnitude (scale * response[static_cast<size_t> (k)]));
}

template class EngineVariant<1>;
template class EngineVariant<2>;

//==============================================================================
// The engine

void DspEngine::prepare (double sampleRate)
{
    stereoEngine.prepare (sampleRate);
    monoEngine.prepare (sampleRate);
    alignLatencies();
}

void DspEngine::setQuality (int32_t quality)
{
    stereoEngine.settings.quality = quality;
    monoEngine.settings.quality = quality;

    // What runs at the host rate (the analysers with their frames and
    // windows, the analyser's weighting, the saturators) does not depend on
    // the quality and is left as it is.
    stereoEngine.prepareOversampledParts (true);
    monoEngine.prepareOversampledParts (true);
    alignLatencies();
}

void DspEngine::reset() noexcept
{
    stereoEngine.reset();
    monoEngine.reset();
    otherChannelDelay.clear();
    stereoLatencyPad.clear();
    monoLatencyPad.clear();
}

void DspEngine::alignLatencies()
{
    // Both variants always share quality and rate, so one pad length serves both.
    const uint32_t reported = latencySamples();
    const uint32_t chain = monoVariantInUse() ? monoEngine.chainLatency : stereoEngine.chainLatency;
    otherChannelDelay.setLength (reported);
    const uint32_t pad = reported > chain ? reported - chain : 0u;
    stereoLatencyPad.reserve (reported);
    monoLatencyPad.reserve (reported);
    stereoLatencyPad.setLength (pad);
    monoLatencyPad.setLength (pad);
}

void DspEngine::evaluateResponseCurves (int which, std::vector<double>& out, bool dynamic)
{
    if (monoVariantInUse())
        monoEngine.evaluateResponseCurve (which, out, dynamic);
    else
        stereoEngine.evaluateResponseCurve (which, out, dynamic);
}

void DspEngine::evaluateThresholdCurve (std::vector<double>& out)
{
    if (monoVariantInUse())
        monoEngine.evaluateThresholdCurve (out);
    else
        stereoEngine.evaluateThresholdCurve (out);
}

uint32_t DspEngine::latencySamples() const noexcept
{
    // Also read by the host's tail-length query on its own thread.
    return monoVariantInUse() ? loadShared (monoEngine.reportedOversamplerLatency)
                              : loadShared (stereoEngine.reportedOversamplerLatency);
}

void DspEngine::processMonoBus (MonoChunk& main, const MonoChunk& sideChain, bool hostBypass,
                                int analyserMode, bool sideChainSupplied) noexcept
{
    // One-channel buses get the same guard as two-channel ones: a single
    // not-a-number would otherwise stay in the filters until the next reset.
    limitCount (main);
    silenceIfCorrupt (main);
    monoEngineRan.store (1, std::memory_order_relaxed);
    if (sideChainSupplied)
    {
        MonoChunk guarded = sideChain;
        guarded.count = main.count;
        silenceIfCorrupt (guarded);
        monoEngine.process (main, guarded, hostBypass, analyserMode, true);
    }
    else
    {
        monoEngine.process (main, main, hostBypass, analyserMode, sideChainSupplied);
    }
    monoLatencyPad.process (main.samples, main.count);
}

void DspEngine::process (StereoChunk& main, const StereoChunk& sideChainIn, bool hostBypass,
                         int analyserMode) noexcept
{
    limitCount (main);
    const int n = main.count;
    silenceIfCorrupt (main);

    // The detectors hear a separate side-chain only in "Ext SC"; it is copied
    // (the host may pass the main chunk itself) and guarded like the main chunk.
    const bool separate = externalSideChain != 0;
    StereoChunk sideChainCopy;
    if (separate)
    {
        sideChainCopy = sideChainIn;
        sideChainCopy.count = n;
        silenceIfCorrupt (sideChainCopy);
    }
    const StereoChunk& sideChain = separate ? sideChainCopy : main;

    const int mode = channelMode;
    if (mode == channelModeStereo || mode == channelModeDualMono
        || mode < channelModeMono || mode > channelModeDualMono)
    {
        monoEngineRan.store (0, std::memory_order_relaxed);
        stereoEngine.process (main, sideChain, hostBypass, analyserMode, separate);
        stereoLatencyPad.process (main.samples, n);
        return;
    }

    // One-channel modes: P is processed, Q (Sum, Diff, Left, Right) only delayed.
    MonoChunk p, q, sc;
    p.count = q.count = sc.count = n;
    const double* x = main.samples;
    const double* s = sideChain.samples;
    for (int i = 0; i < n; ++i)
    {
        const double l = x[2 * i], r = x[2 * i + 1];
        const double sl = s[2 * i], sr = s[2 * i + 1];
        switch (mode)
        {
            case channelModeMono:  p.samples[i] = l; sc.samples[i] = sl; break;
            case channelModeSum:   p.samples[i] = (l + r) * 0.5; q.samples[i] = (l - r) * 0.5; sc.samples[i] = (sl + sr) * 0.5; break;
            case channelModeDiff:  p.samples[i] = (l - r) * 0.5; q.samples[i] = (l + r) * 0.5; sc.samples[i] = (sl - sr) * 0.5; break;
            case channelModeLeft:  p.samples[i] = l; q.samples[i] = r; sc.samples[i] = sl; break;
            default:               p.samples[i] = r; q.samples[i] = l; sc.samples[i] = sr; break;
        }
    }

    // Where the one-channel crossfade stands before this chunk, so the
    // untouched part can follow it below.
    const bool bypassOn = monoEngine.settings.bypass || hostBypass;
    const int32_t rampStart = monoEngine.settings.bypassRamp;

    monoEngineRan.store (1, std::memory_order_relaxed);
    if (separate)
        monoEngine.process (p, sc, hostBypass, analyserMode, true);
    else
        monoEngine.process (p, p, hostBypass, analyserMode, false);
    monoLatencyPad.process (p.samples, n);

    double* y = main.samples;
    if (mode == channelModeMono)
    {
        for (int i = 0; i < n; ++i)
            y[2 * i] = y[2 * i + 1] = p.samples[i];
        return;
    }

    otherChannelDelay.process (q.samples, n);

    // Delta and solo are heard on the processed part alone; the untouched
    // part is faded out with the bypass crossfade's wet share, so bypass stays
    // a pass-through of both channels.
    const bool isolate = monoEngine.settings.delta || monoEngine.settings.solo;
    for (int i = 0; i < n; ++i)
    {
        const double pi = p.samples[i];
        const double qi = q.samples[i];
        const double g = isolate ? bypassShare (rampStart, bypassOn, i) : 1.0;
        switch (mode)
        {
            case channelModeSum:
            {
                const double side = g * qi;
                y[2 * i] = pi + side;
                y[2 * i + 1] = pi - side;
                break;
            }
            case channelModeDiff:
            {
                // Heard alone, the processed side goes to both outputs.
                const double mid = g * qi + (1.0 - g) * pi;
                const double side = g * pi;
                y[2 * i] = mid + side;
                y[2 * i + 1] = mid - side;
                break;
            }
            case channelModeLeft:
                y[2 * i] = pi;
                y[2 * i + 1] = g * qi;
                break;
            default:
                y[2 * i] = g * qi;
                y[2 * i + 1] = pi;
                break;
        }
    }
}

} // namespace vell
