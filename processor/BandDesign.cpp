/*
 * Turns one band's parameter values into biquad coefficients and writes them into an engine
 * variant. readBandSettings collects the values. bandMagnitudeRatio and bandNormalisedFrequency
 * reduce gain and frequency to a ratio of at least 1.01 and a normalised frequency no higher than
 * 0.25. designBandSections builds the three sections from the shelf parts, the matched bell or the
 * complement. applyBandDesign runs these steps for one variant, and only the one- and two-channel
 * variants are instantiated.
 */
#include "processor/BandDesign.h"

#include "engine/filters/FilterDesign.h"

#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;

// Ratio for a band at exactly 0 dB: any ratio designs a neutral band there,
// but the shelf's d = (√g - 1)/(g - 1) needs g ≠ 1.
constexpr double neutralBandRatio = 1.01;

void setSection (vell::Biquad& s, double b0, double b1, double b2, double a1, double a2) noexcept
{
    // Assigning a default Biquad first resets every member other than the five coefficients, so no
    // running state survives from an earlier design.
    s = vell::Biquad();
    s.b0 = b0; s.b1 = b1; s.b2 = b2;
    s.a1 = a1; s.a2 = a2;
}
} // namespace

BandSettings readBandSettings (ParamList& params, int band)
{
    const auto read = [&params, band] (int offset) -> Parameter&
    {
        auto& p = params.getParameter (bandParam (band, offset));
        p.testAndClearChanged (ParameterChangeMask::processing);
        return p;
    };

    BandSettings s;
    s.frequencyHz = read (paramBandFrequency).getProcessingValue();
    s.q = read (paramBandQ).getProcessingValue();
    s.type = params.getParameter (bandParam (band, paramBandType)).getProcessingInt();
    s.linearGain = read (paramBandGain).getProcessingValue();
    s.linearThreshold = read (paramBandThreshold).getProcessingValue();
    return s;
}

double bandMagnitudeRatio (double linearGain) noexcept
{
    // The negated comparison also sends NaN to the neutral ratio. Boost and cut map to one ratio:
    // a gain of 0.5 and a gain of 2 both give 2.
    if (! (linearGain > 0.0) || ! std::isfinite (linearGain) || linearGain == 1.0)
        return neutralBandRatio;
    return linearGain > 1.0 ? linearGain : 1.0 / linearGain;
}

double bandNormalisedFrequency (double frequencyHz, double sampleRate, int oversamplingFactor) noexcept
{
    const double rate = sampleRate * (oversamplingFactor > 0 ? oversamplingFactor : 1);
    const double fn = frequencyHz / rate;
    // A zero, negative or NaN frequency falls back to the design minimum. For example, 20 kHz at
    // 44.1 kHz gives 0.4535 and clamps to 0.25, while at 2× oversampling it gives 0.2268 and is
    // kept.
    if (! (fn > 0.0))
        return vell::minDesignFrequency;
    return fn < maxBandFrequency ? fn : maxBandFrequency;
}

void designLowShelfPart (vell::Biquad& s, double k, double q, double d) noexcept
{
    const double k2 = k * k;
    const double D = q * k2 + k + q;
    // Dividing by D normalises a0 to 1. a1 and a2 are stored negated, (2Q(k²-1) rather than
    // 2Q(1-k²)), which is the sign convention complementSection's formula relies on.
    setSection (s, (q + d * k) / D, 2.0 * q / D, (q - d * k) / D,
                2.0 * q * (k2 - 1.0) / D, (k - q * k2 - q) / D);
}

void designHighShelfPart (vell::Biquad& s, double k, double q, double d) noexcept
{
    const double k2 = k * k;
    const double D = q * k2 + k + q;
    setSection (s, (q * k2 + d * k) / D, -2.0 * q * k2 / D, (q * k2 - d * k) / D,
                2.0 * q * (k2 - 1.0) / D, (k - q * k2 - q) / D);
}

vell::Biquad complementSection (const vell::Biquad& h) noexcept
{
    vell::Biquad c;
    setSection (c, 1.0 - h.b0, -(h.b1 + h.a1), -(h.b2 + h.a2), h.a1, h.a2);
    return c;
}

BandSections designBandSections (int type, double fn, double q, double ratio) noexcept
{
    BandSections out;

    if (type == bandTypeLowShelf || type == bandTypeHighShelf)
    {
        // The tangent prewarps the corner so it lands exactly at fn; fn at most 0.25 keeps K at
        // least 1. For ratio 4: d = 1/3, scale = √2, kLow = 1.414·K, kHigh = 0.707·K.
        const double K = 1.0 / std::tan (pi * fn);
        const double d = (std::sqrt (ratio) - 1.0) / (ratio - 1.0);
        const double scale = std::sqrt (std::sqrt (ratio)); // ratio^(1/4)
        const double kLow = K * scale;
        const double kHigh = K / scale;

        if (type == bandTypeLowShelf)
        {
            designLowShelfPart (out.staticSection, kLow, q, d);
            designHighShelfPart (out.dynamicSection2, kHigh, q, d);
        }
        else
        {
            designHighShelfPart (out.staticSection, kHigh, q, d);
            designLowShelfPart (out.dynamicSection2, kLow, q, d);
        }
        out.dynamicSection1 = out.staticSection;
        return out;
    }

    vell::designMatchedBell (out.staticSection, fn, q, ratio);
    out.dynamicSection1 = out.staticSection;
    // The complement keeps the bell's poles, so adding it to dynamic section 1 sums to exactly 1.
    out.dynamicSection2 = complementSection (out.dynamicSection1);
    return out;
}

template <int Channels>
void applyBandDesign (vell::EngineVariant<Channels>& variant, BandRecord& record, int band,
                      const BandSettings& settings) noexcept
{
    // An out-of-range band changes neither record nor variant.
    if (band < 0 || band >= vell::numEqBands)
        return;

    const double ratio = bandMagnitudeRatio (settings.linearGain);
    const double fn = bandNormalisedFrequency (settings.frequencyHz, variant.settings.sampleRate,
                                               variant.settings.oversamplingFactor);

    record.gain = settings.linearGain;
    record.q = settings.q;
    record.sections = designBandSections (settings.type, fn, settings.q, ratio);

    auto& chain = variant.chain;
    auto& live = chain.bandFilters.sectionsA[band];
    vell::copyCoefficients (live, record.sections.staticSection);
    // This must compare against the previous type before record.type is overwritten below, or a
    // type change would never clear the state.
    if (settings.type != record.type)
        vell::clearState (live);
    vell::copyCoefficients (chain.thresholdFilters.sectionsA[band], record.sections.dynamicSection1);
    vell::storeShared (chain.gainTarget[band], settings.linearGain); // the display reads it meanwhile

    record.threshold = settings.linearThreshold;
    // A threshold of zero or below gives an inverse of 0 instead of dividing.
    record.inverseThreshold = settings.linearThreshold > 0.0 ? 1.0 / settings.linearThreshold : 0.0;
    record.type = settings.type;

    // The editor's data channel takes these one-shot flags. Only grid 0 carries the threshold
    // curve.
    variant.grids[0].curveChanged = 1;
    variant.grids[1].curveChanged = 1;
    variant.grids[0].thresholdCurveChanged = 1;
}

template void applyBandDesign<1> (vell::EngineVariant<1>&, BandRecord&, int, const BandSettings&) noexcept;
template void applyBandDesign<2> (vell::EngineVariant<2>&, BandRecord&, int, const BandSettings&) noexcept;
