// The parameter dispatcher: one parameter (and those that belong with it)
// into both engine variants, the two-channel one first, so that a change of
// channel mode or bus layout never needs a re-apply.

#include "processor/PluginProcessor.h"

#include "engine/analysis/AutoGain.h"
#include "engine/bands/BandProcessing.h"
#include "processor/PassFilterDesign.h"

namespace
{
template <typename Fn>
void forEachVariant (vell::DspEngine& engine, Fn&& fn)
{
    fn (engine.stereoEngine, 0);
    fn (engine.monoEngine, 1);
}

bool sameCoefficients (const vell::Biquad& a, const vell::Biquad& b) noexcept
{
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a0 == b.a0 && a.a1 == b.a1 && a.a2 == b.a2;
}

template <int Channels>
void raiseCurveFlags (vell::EngineVariant<Channels>& variant, bool curve1, bool curve2, bool dynamicCurve) noexcept
{
    if (curve1)
        variant.grids[0].curveChanged = 1;
    if (curve2)
        variant.grids[1].curveChanged = 1;
    if (dynamicCurve)
        variant.grids[0].thresholdCurveChanged = 1;
}

/** The dynamics' view of band b after its design: the side-chain filter D_b
    with its complement and normalisers, and the threshold. */
template <int Channels>
void writeBandDynamics (vell::EngineVariant<Channels>& variant, const BandRecord& record, int band,
                        const double* measuredNormaliser) noexcept
{
    // The wide band's normaliser depends on every band: it is measured with
    // the auto gain, once after all the designs of a sweep.
    auto& set = variant.chain.dynamicBands;
    vell::setBandSection (variant.chain, band, record.sections.staticSection, false, measuredNormaliser);
    vell::storeShared (set.threshold[band], record.threshold);
    set.inverseThreshold[band] = record.inverseThreshold;
}
} // namespace

Parameter& QuellwoodLabsTemplateAudioProcessor::take (int index) const noexcept
{
    // A parameter applied as a side effect of another is not applied again
    // by the next sweep.
    auto& p = param (index);
    p.testAndClearChanged (ParameterChangeMask::processing);
    return p;
}

void QuellwoodLabsTemplateAudioProcessor::parameterChanged (int index)
{
    if (index < 0 || index >= paramCount)
        return;

    const int band = bandOfParam (index);
    if (band >= 0)
    {
        switch (index - bandParam (band, 0))
        {
            case paramBandSelected:
                applyBandSelection();
                break;
            case paramBandActive:
            case paramBandDynMode:
            case paramBandSplit:
                applyBandDynamics (band);
                reportLatency();
                break;
            case paramBandGain:
            case paramBandQ:
            case paramBandFrequency:
            case paramBandThreshold:
                applyBandDesign (band);
                break;
            case paramBandType:
                applyQRange (band);
                applyBandDesign (band);
                break;
            default: // ratio, attack, release
                applyBandTimes (band);
                break;
        }
        return;
    }

    switch (index)
    {
        case paramHpActive:
        case paramHpFrequency:
        case paramHpType:
        case paramLpActive:
        case paramLpFrequency:
        case paramLpType:
            applyPassFilters();
            break;

        case paramWideGain:
        case paramWideThreshold:
            applyWideBand();
            break;

        case paramWideDynActive:
            engine.setBandDynamics (vell::wideBandIndex, true, take (paramWideDynActive).getBool() ? 1 : 0, true, false);
            estimateAutoGain();
            break;

        case paramWideRatio:
        case paramWideAttack:
        case paramWideRelease:
            applyBandTimes (vell::wideBandIndex);
            break;

        case paramBypass:
        {
            const bool bypass = take (paramBypass).getBool();
            forEachVariant (engine, [bypass] (auto& v, int) { v.settings.bypass = bypass ? 1 : 0; });
            break;
        }

        case paramDelta:
        {
            const bool delta = take (paramDelta).getBool();
            forEachVariant (engine, [delta] (auto& v, int)
            {
                v.settings.delta = delta ? 1 : 0;
                vell::storeShared (v.chain.delta, (uint8_t) (delta ? 1 : 0));
            });
            break;
        }

        case paramDryMix:
        case paramOutputGain:
            applyOutputLevels();
            break;

        case paramEqAutoGain:
            applyAutoGainSwitch();
            break;

        case paramQuality:
            applyQuality();
            break;

        case paramChannels:
        {
            const int mode = juce::jlimit (0, 6, take (paramChannels).getProcessingInt());
            // The host's latency and tail queries read the mode on their own threads.
            vell::storeShared (engine.channelMode, static_cast<int32_t> (mode));
            engine.stereoEngine.chain.stereoLinked = mode == vell::channelModeStereo ? 1 : 0;
            break;
        }

        case paramAnalyserMode:
            applyAnalyserMode();
            break;

        case paramSideChainMode:
            applySideChainMode();
            break;

        default: // the filters' selection and the display ranges are the editor's alone
            take (index);
            break;
    }
}

//==============================================================================
void QuellwoodLabsTemplateAudioProcessor::applyBandDynamics (int band)
{
    const bool active = take (bandParam (band, paramBandActive)).getBool();
    const int mode = juce::jlimit (0, 2, take (bandParam (band, paramBandDynMode)).getProcessingInt());
    const bool split = take (bandParam (band, paramBandSplit)).getBool();
    engine.setBandDynamics (band, active, mode, split, false);
    wideNormaliserDue = true;
    estimateAutoGain();
}

void QuellwoodLabsTemplateAudioProcessor::applyBandTimes (int band)
{
    const bool wide = band == vell::wideBandIndex;
    auto& ratio = take (wide ? paramWideRatio : bandParam (band, paramBandRatio));
    const double attack = take (wide ? paramWideAttack : bandParam (band, paramBandAttack)).getProcessingValue();
    const double release = take (wide ? paramWideRelease : bandParam (band, paramBandRelease)).getProcessingValue();
    engine.setBandTimes (band, ratio.isAtMaximum(), ratio.getProcessingValue(), attack, release);
}

void QuellwoodLabsTemplateAudioProcessor::applyBandDesign (int band) noexcept
{
    const BandSettings settings = readBandSettings (frontEnd.getManager(), band);

    forEachVariant (engine, [&] (auto& variant, int v)
    {
        auto& record = bandRecords[v][band];
        ::applyBandDesign (variant, record, band, settings);

        // Both variants run at one rate, so the second designs the very
        // section the first did and would measure the very same normaliser.
        const auto& first = engine.stereoEngine.chain;
        const bool sameAsFirst = v == 1 && variant.chain.oversampledRate == first.oversampledRate
                                 && sameCoefficients (record.sections.staticSection,
                                                      bandRecords[0][band].sections.staticSection);
        writeBandDynamics (variant, record, band,
                           sameAsFirst ? &first.dynamicBands.bandNormaliser[band] : nullptr);
    });
    wideNormaliserDue = true;
    estimateAutoGain();
}

void QuellwoodLabsTemplateAudioProcessor::applyQRange (int band) noexcept
{
    // The shelves have a narrower sensible Q range than the bell. The stored Q
    // stays as it is; reads are clamped into the sub-range, and when that
    // changes what they read the host is told the new Q.
    auto& q = param (bandParam (band, paramBandQ));
    const bool bell = take (bandParam (band, paramBandType)).getProcessingInt() == bandTypeBell;
    if (bell)
        q.setSubRange (2, 0.1, 6.0, 1.0);
    else
        q.setSubRange (2, 0.3, 1.6, 0.7071067811865476);

    q.selectAlternativeSnapList (bell ? 1 : 0);
}

void QuellwoodLabsTemplateAudioProcessor::applyPassFilters() noexcept
{
    const PassFilterSettings settings = readPassFilterSettings (frontEnd.getManager());
    forEachVariant (engine, [&settings] (auto& variant, int) { applyPassFilterDesign (variant, settings); });
    estimateAutoGain();
}

void QuellwoodLabsTemplateAudioProcessor::applyWideBand() noexcept
{
    const double gain = take (paramWideGain).getProcessingValue();
    const double threshold = take (paramWideThreshold).getProcessingValue();
    forEachVariant (engine, [gain, threshold] (auto& v, int)
    {
        auto& set = v.chain.dynamicBands;
        vell::storeShared (v.chain.gainTarget[vell::wideBandIndex], gain);
        vell::storeShared (set.threshold[vell::wideBandIndex], threshold);
        set.inverseThreshold[vell::wideBandIndex] = threshold > 0.0 ? 1.0 / threshold : 0.0;
        raiseCurveFlags (v, true, true, true);
    });
    estimateAutoGain();
}

void QuellwoodLabsTemplateAudioProcessor::applyOutputLevels() noexcept
{
    const double gain = take (paramOutputGain).getProcessingValue();
    const double dry = juce::jlimit (0.0, 1.0, take (paramDryMix).getProcessingValue() / 100.0);
    forEachVariant (engine, [gain, dry] (auto& v, int)
    {
        vell::storeShared (v.settings.outputGain, gain);
        v.chain.dryMix = dry;
        raiseCurveFlags (v, false, true, false);
    });
}

void QuellwoodLabsTemplateAudioProcessor::applyAutoGainSwitch() noexcept
{
    const bool on = take (paramEqAutoGain).getBool();
    const bool turnsOn = on && engine.stereoEngine.chain.autoGainEnabled == 0;
    forEachVariant (engine, [on] (auto& v, int)
    {
        vell::storeShared (v.chain.autoGainEnabled, (uint8_t) (on ? 1 : 0));
        raiseCurveFlags (v, false, true, false);
    });
    // Estimates are kept up to date only while auto gain is on.
    if (turnsOn)
        estimateAutoGain();
}

void QuellwoodLabsTemplateAudioProcessor::applyBandSelection() noexcept
{
    for (int b = 0; b < vell::numEqBands; ++b)
    {
        const uint8_t selected = take (bandParam (b, paramBandSelected)).getBool() ? 1 : 0;
        engine.bandSelected[b] = selected;
        forEachVariant (engine, [b, selected] (auto& v, int)
        {
            v.chain.selected[b] = selected;
            vell::storeShared (v.chain.bandFilters.selected[b], selected);
            vell::storeShared (v.chain.thresholdFilters.selected[b], selected);
        });
    }
    updateBandSolo();
}

void QuellwoodLabsTemplateAudioProcessor::updateBandSolo()
{
    bool anySelected = false;
    for (auto s : engine.bandSelected)
        anySelected = anySelected || s != 0;
    const uint8_t active = (engine.soloRequested != 0 && anySelected) ? 1 : 0;

    forEachVariant (engine, [active] (auto& v, int)
    {
        v.settings.solo = active;
        vell::storeShared (v.chain.solo[0], active);
        vell::storeShared (v.chain.solo[1], active);
        vell::storeShared (v.chain.bandFilters.solo, active);
        vell::storeShared (v.chain.thresholdFilters.solo, active);
        raiseCurveFlags (v, true, true, false);
    });

    // While solo is heard the auto gain rests at 1; its estimate is renewed
    // only when it can be heard again.
    if (! active)
        estimateAutoGain();
}

//==============================================================================
void QuellwoodLabsTemplateAudioProcessor::applyQuality()
{
    const int quality = juce::jlimit (0, 2, take (paramQuality).getProcessingInt());
    const auto& inUse = engine.monoVariantInUse() ? engine.monoEngine.settings : engine.stereoEngine.settings;
    if (quality == inUse.quality)
        return;

    // Only what depends on the quality is prepared again: the analysers and
    // everything else at the host rate stay as the last prepare left them.
    // The reset starts the auto gain from its estimate, so one still due
    // from earlier in this sweep is made first.
    settleAutoGain();
    const double rateBefore = engine.stereoEngine.oversampledRate();
    const bool ecoBefore = engine.stereoEngine.chain.chainQuality[0] == qualityEco;
    engine.setQuality (quality);
    engine.reset();

    // Every rate-dependent design is redone at the new oversampling factor,
    // and the host hears of the values again. The designs depend on the
    // quality only through the oversampled rate and Eco's host-rate filters:
    // where neither changed (between Precise and the legacy mode, and at
    // rates where Eco runs the same factor) they would come out the very
    // same, and only the host and the editor are told.
    const bool redesign = engine.stereoEngine.oversampledRate() != rateBefore
                          || (engine.stereoEngine.chain.chainQuality[0] == qualityEco) != ecoBefore;
    const auto consumers = redesign ? ParameterChangeMask::allConsumers
                                    : (ParameterChangeMask::allConsumers & ~ParameterChangeMask::processing);
    auto& list = frontEnd.getManager();
    for (int i = 0; i < list.capacity; ++i)
        if (auto& p = list.getParameter (i); (p.getFlags() & ParameterFlags::sampleRateDependent) != 0)
            p.markChanged (consumers);

    reportLatency();
}

void QuellwoodLabsTemplateAudioProcessor::applyAnalyserMode() noexcept
{
    const int mode = juce::jlimit (0, 4, take (paramAnalyserMode).getProcessingInt());
    const int old = analyserMode.exchange (mode, std::memory_order_relaxed);

    // A display that comes back starts from a fresh spectrum, not from what
    // the analyser last saw before it was hidden.
    if (old >= vell::analyserModeNone && mode < vell::analyserModeNone)
    {
        auto& analyser = engine.monoVariantInUse() ? engine.monoEngine.analyser : engine.stereoEngine.analyser;
        analyser.clearPositions();
        analyser.clearSampleCounter();
    }
}

void QuellwoodLabsTemplateAudioProcessor::applySideChainMode() noexcept
{
    const int mode = take (paramSideChainMode).getProcessingInt();
    const uint8_t internal = mode == sideChainInternal ? 1 : 0;
    forEachVariant (engine, [internal] (auto& v, int)
    {
        v.settings.internalSideChain = internal;
        v.chain.dynamicBands.weightingEnabled = internal;
    });
    engine.externalSideChain = mode == sideChainExternal ? 1 : 0;
}

void QuellwoodLabsTemplateAudioProcessor::reportLatency()
{
    updateLatency (getEngineLatency());
}

void QuellwoodLabsTemplateAudioProcessor::estimateAutoGain() noexcept
{
    autoGainDue = true;
    if (! isSweeping())
        settleAutoGain();
}

void QuellwoodLabsTemplateAudioProcessor::pendingChangesApplied()
{
    applyEditorRequests();
    settleAutoGain();
}

void QuellwoodLabsTemplateAudioProcessor::settleAutoGain() noexcept
{
    // The two variants hold the same sections, states and gains at the same
    // rate (every setter writes both alike), so the one-channel variant takes
    // the two-channel variant's measures instead of repeating them; a test
    // holds the two measures equal bit for bit.
    auto& first = engine.stereoEngine.chain;
    auto& second = engine.monoEngine.chain;
    const bool sameRate = first.oversampledRate == second.oversampledRate;

    if (wideNormaliserDue)
    {
        wideNormaliserDue = false;
        vell::measureWideNormaliser (first);
        if (sameRate)
            second.dynamicBands.wideNormaliser = first.dynamicBands.wideNormaliser;
        else
            vell::measureWideNormaliser (second);
    }

    if (! autoGainDue)
        return;

    autoGainDue = false;
    vell::estimateAutoGain (first);
    if (sameRate && second.autoGainEnabled == first.autoGainEnabled)
        vell::storeShared (second.autoGainEstimate, vell::loadShared (first.autoGainEstimate));
    else
        vell::estimateAutoGain (second);
}
