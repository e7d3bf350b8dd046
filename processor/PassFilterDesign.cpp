/*
 * Turns the pass-filter parameters into coefficients for the high-pass and low-pass of one engine
 * variant. readPassFilterSettings gathers the six values and passFilterCorners limits and orders
 * the corners. passFilterRateOf supplies the rates, and designHighPass and designLowPass then
 * choose a first-order section, a single second-order section or a cascade. Each filter's kind is
 * stored last, with release order, after its coefficients. The analogue cascade prototypes are
 * built once at load into a table indexed by section count.
 */
#include "processor/PassFilterDesign.h"

#include "engine/filters/FilterDesign.h"

#include <cmath>
#include <utility>

namespace
{
constexpr double pi = 3.141592653589793;
constexpr double twoPi = 6.283185307179586;

// Where the second-order Bessel prototype 3/(s² + 3s + 3) is at half power.
constexpr double besselHalfPowerFrequency = 1.361654;

// Eco low-pass: the corner scale of its section and cos(π/2) as the double
// it rounds to, kept as the product has always computed it.
constexpr double ecoCornerScale = 1.5537739740300371;
constexpr double ecoEpsilon = 6.123233995736766e-17;

// The pass-through section (1, 0, 0, 1, 0, 0).
void setPassThrough (vell::Biquad& s) noexcept { s = vell::Biquad(); }

// Starts from a default-constructed section, so any member not written here takes its default
// rather than what an earlier design left.
void setSection (vell::Biquad& s, double b0, double b1, double b2, double a1, double a2) noexcept
{
    s = vell::Biquad();
    s.b0 = b0; s.b1 = b1; s.b2 = b2;
    s.a1 = a1; s.a2 = a2;
}

// A slope below passSlope6 becomes passSlope6 and one above passSlope72 becomes passSlope72, so
// slopeTable is never indexed outside that range.
int clampSlope (int slope) noexcept { return slope < passSlope6 ? passSlope6 : (slope > passSlope72 ? passSlope72 : slope); }

// Second-order sections of a cascade: slope / 12 (1, 2 or 6).
int cascadeSections (int slope) noexcept { return vell::slopeTable[clampSlope (slope)] / 12; }

// The analogue prototypes of the cascades depend on the slope alone: made
// once when the library loads, not with every design on the audio thread.
struct Prototypes
{
    // Indexed by section count from 1 to maxCascadeSections; entry 0 stays default and unused.
    vell::AnalogSectionList lowPass[vell::maxCascadeSections + 1];
    vell::AnalogSectionList highPass[vell::maxCascadeSections + 1];
};

// Runs during static initialisation, so the audio thread only reads the finished lists.
const Prototypes prototypes = []
{
    Prototypes p;
    for (int n = 1; n <= vell::maxCascadeSections; ++n)
    {
        p.lowPass[n] = vell::makeChebyshevSections (n);
        p.highPass[n] = vell::makeHighpassSections (n);
    }
    return p;
}();

// Zeroes each channel's input and output history so samples from another kind of filter do not
// feed the new coefficients.
template <int Channels>
void clearFirstOrderState (vell::FirstOrderSection<Channels>& s) noexcept
{
    for (int c = 0; c < Channels; ++c)
        s.x1[c] = s.y1[c] = 0.0;
}
} // namespace

//==============================================================================
PassFilterSettings readPassFilterSettings (ParamList& params)
{
    // Reading also clears the processing changed bit, so a later sweep does not apply the same
    // value again.
    const auto read = [&params] (int index) -> Parameter&
    {
        auto& p = params.getParameter (index);
        p.testAndClearChanged (ParameterChangeMask::processing);
        return p;
    };

    PassFilterSettings s;
    s.highPassActive = read (paramHpActive).getBool();
    s.highPassHz = read (paramHpFrequency).getProcessingValue();
    s.highPassSlope = read (paramHpType).getProcessingInt();
    s.lowPassActive = read (paramLpActive).getBool();
    s.lowPassHz = read (paramLpFrequency).getProcessingValue();
    s.lowPassSlope = read (paramLpType).getProcessingInt();
    return s;
}

PassCorners passFilterCorners (const PassFilterSettings& settings) noexcept
{
    // Example: a 12000 Hz high-pass becomes 10000 Hz, and a 5 Hz low-pass becomes 20 Hz.
    PassCorners corners { settings.highPassHz < maxHighPassHz ? settings.highPassHz : maxHighPassHz,
                          settings.lowPassHz > minLowPassHz ? settings.lowPassHz : minLowPassHz };

    // With high-pass at 8000 Hz and low-pass at 2000 Hz, the swap gives a 2000 to 8000 Hz band.
    // When one filter is off its corner is left as it is.
    if (settings.highPassActive && settings.lowPassActive && corners.highPassHz > corners.lowPassHz)
        std::swap (corners.highPassHz, corners.lowPassHz);

    return corners;
}

double highPassNormalisedFrequency (double cornerHz, const PassFilterRate& rate) noexcept
{
    // Example: 1000 Hz at 48000 Hz, factor 2 and ratio 1 gives 1000 / 48000 / 2 ≈ 0.0104.
    const double fn = cornerHz / rate.sampleRate / rate.oversamplingFactor * rate.highPassRateRatio;
    // The negated test also catches zero, negative and NaN values, which become
    // vell::minDesignFrequency.
    if (! (fn > 0.0))
        return vell::minDesignFrequency;
    return fn < maxHighPassFrequency ? fn : maxHighPassFrequency;
}

double lowPassNormalisedFrequency (double cornerHz, const PassFilterRate& rate) noexcept
{
    // No limit is applied here: each low-pass design chooses its own pass-through range, and the
    // cascade branch checks for 0.5.
    return cornerHz / rate.sampleRate / rate.oversamplingFactor;
}

//==============================================================================
template <int Channels>
void designFirstOrderHighpass (vell::FirstOrderSection<Channels>& s, double fn) noexcept
{
    // The display reads these live coefficients on the message thread.
    const double K = 1.0 / std::tan (pi * fn);
    // K = 1/tan(π·fn). At fn = 0.25, K = 1, which gives b0 = 0.5, b1 = -0.5 and a1 = 0.
    vell::storeShared (s.b0, K / (K + 1.0));
    vell::storeShared (s.b1, -K / (K + 1.0));
    vell::storeShared (s.a1, (K - 1.0) / (K + 1.0));
}

void designFirstOrderLowpass (vell::Biquad& s, double fl) noexcept
{
    // At fl ≥ 0.5 the tangent would no longer be positive; the negated test sends NaN to
    // pass-through as well.
    if (! (fl > 0.0 && fl < 0.5))
        return setPassThrough (s);

    const double K = 1.0 / std::tan (pi * fl);
    const double b = 1.0 / (K + 1.0);
    // Example: fl = 0.25 gives K = 1, b = 0.5 and a1 = 0, which is an average of the current and
    // previous input.
    setSection (s, b, b, 0.0, (K - 1.0) / (K + 1.0), 0.0);
}

void designBesselLowpass2 (vell::Biquad& s, double fl) noexcept
{
    // Dividing by the prototype's half-power frequency places the −3 dB point on the corner.
    const double w = twoPi * fl / besselHalfPowerFrequency;
    // Since w = 2π·fl/1.361654, any fl below about 0.68 is designed here; higher corners pass
    // through.
    if (! (w > 0.0 && w < pi))
        return setPassThrough (s);

    const double c = std::cos (w);
    const double sn = std::sin (w);
    const double D = 4.0 - 2.0 * c + 3.0 * sn;
    // The numerator sum 4b = 12(1 − c)/D equals 1 − a1 − a2, which works out to (12 − 12c)/D.
    const double b = 3.0 * (1.0 - c) / D;
    setSection (s, b, 2.0 * b, b, (8.0 * c - 4.0) / D, (3.0 * sn - 4.0 + 2.0 * c) / D);
}

void designEcoLowpass (vell::Biquad& s, double fl) noexcept
{
    if (! (fl > 0.0))
        return setPassThrough (s);

    // The corner is held at 0.25 before scaling. For example, fl = 0.4 uses 0.25, so w0 =
    // 2π·1.55377·0.25 ≈ 2.44.
    const double w0 = twoPi * ecoCornerScale * (fl < 0.25 ? fl : 0.25);
    const double a = (0.5 * pi) / w0;
    const double c = std::cos (w0);
    const double P = 1.0 / (a * a + 1.0);
    const double P2 = P * P;

    const double U = P * (c + 1.0) + 2.0 * P2 * (c - 1.0) - (c - 1.0);
    const double V = 3.0 * P * (c + 1.0) + 2.0 * P2 * (c - 1.0) + (c - 1.0);
    const double q = std::sqrt ((4.0 * P2 - 1.0) * P * (c - 1.0) * (c + 1.0) / (V * U));
    const double r = std::sqrt (P) / q;
    const double e = ecoEpsilon;

    const double D = (P + 1.0) - (P - 1.0) * e + r;
    setSection (s,
                P * ((P + 1.0) + (P - 1.0) * e + r) / D,
                -2.0 * P * ((P - 1.0) + (P + 1.0) * e) / D,
                P * ((P + 1.0) + (P - 1.0) * e - r) / D,
                -2.0 * ((P - 1.0) - (P + 1.0) * e) / D,
                -((P + 1.0) - (P - 1.0) * e - r) / D);

    // If the square root or a division gives a non-finite coefficient, the section falls back to
    // pass-through.
    if (! (std::isfinite (s.b0) && std::isfinite (s.b1) && std::isfinite (s.b2)
           && std::isfinite (s.a1) && std::isfinite (s.a2)))
        setPassThrough (s);
}

//==============================================================================
template <typename Section>
void designHighPass (vell::HighPassFilter<Section>& filter, bool active, int slope, double cornerHz,
                     const PassFilterRate& rate) noexcept
{
    // Turning the filter off changes only the kind. Because the previous kind is then off,
    // re-enabling it clears the state of whichever form is designed.
    if (! active)
    {
        filter.kind.store (vell::passFilterOff, std::memory_order_release);
        return;
    }

    const double fn = highPassNormalisedFrequency (cornerHz, rate);
    // Only the kind from the last design is compared here; the store that follows publishes the
    // new one.
    const int previous = filter.kind.load (std::memory_order_relaxed);

    if (clampSlope (slope) == passSlope6)
    {
        designFirstOrderHighpass (filter.single, fn);
        if (previous != vell::passFilterSingle)
            clearFirstOrderState (filter.single);
        // Storing after the coefficients with release order lets a reader that loads the kind with
        // acquire order see them complete.
        filter.kind.store (vell::passFilterSingle, std::memory_order_release);
        return;
    }

    if (previous != vell::passFilterCascade)
        filter.sections.clearStates();
    // The slope chooses a prototype with 1, 2 or 6 sections, which is warped to fn.
    vell::setCascadeSections (filter.sections, prototypes.highPass[cascadeSections (slope)], fn);
    filter.kind.store (vell::passFilterCascade, std::memory_order_release);
}

template <typename Section>
void designLowPass (vell::LowPassFilter<Section>& filter, bool active, int slope, double cornerHz,
                    const PassFilterRate& rate) noexcept
{
    if (! active)
    {
        filter.kind.store (vell::passFilterOff, std::memory_order_release);
        return;
    }

    const double fl = lowPassNormalisedFrequency (cornerHz, rate);
    const int previous = filter.kind.load (std::memory_order_relaxed);
    const int s = clampSlope (slope);

    // When prepared for Eco, every slope uses the one Eco section, whatever the slope index.
    if (s == passSlope6 || s == passSlope12 || rate.preparedForEco)
    {
        vell::Biquad designed;
        // The section is designed into a local record first, and only its coefficients are copied
        // into the filter.
        if (rate.preparedForEco)
            designEcoLowpass (designed, fl);
        else if (s == passSlope6)
            designFirstOrderLowpass (designed, fl);
        else
            designBesselLowpass2 (designed, fl);

        if (previous != vell::passFilterSingle)
            vell::clearState (filter.single);
        vell::copyCoefficients (filter.single, designed);
        filter.kind.store (vell::passFilterSingle, std::memory_order_release);
        return;
    }

    if (previous != vell::passFilterCascade)
        filter.sections.clearStates();

    const int n = cascadeSections (s);
    if (fl < 0.5)
    {
        vell::setCascadeSections (filter.sections, prototypes.lowPass[n], fl);
    }
    else
    {
        // Nothing of the band lies above a corner at or beyond the Nyquist
        // frequency; the bilinear prewarp would fold such a corner back.
        filter.sections.resize (n);
        // A default-constructed section passes the signal through, so each of the n sections
        // leaves it unchanged.
        const vell::Biquad passThrough;
        for (int i = 0; i < n; ++i)
            vell::copyCoefficients (filter.sections[i], passThrough);
    }
    filter.kind.store (vell::passFilterCascade, std::memory_order_release);
}

//==============================================================================
template <int Channels>
PassFilterRate passFilterRateOf (const vell::EngineVariant<Channels>& variant) noexcept
{
    PassFilterRate rate;
    rate.sampleRate = variant.settings.sampleRate;
    // A factor of zero or less is treated as 1, so the normalised frequencies never divide by
    // zero.
    rate.oversamplingFactor = variant.settings.oversamplingFactor > 0 ? variant.settings.oversamplingFactor : 1;
    // Only the high-pass frequency is multiplied by this ratio; the low-pass uses the oversampled
    // rate alone.
    rate.highPassRateRatio = variant.chain.ecoFactor;
    rate.preparedForEco = variant.chain.chainQuality[0] == qualityEco;
    return rate;
}

template <int Channels>
void applyPassFilterDesign (vell::EngineVariant<Channels>& variant, const PassFilterSettings& settings) noexcept
{
    // The corners are computed once here and shared by both designs, so the swap applies to both.
    const PassCorners corners = passFilterCorners (settings);
    const PassFilterRate rate = passFilterRateOf (variant);

    designHighPass (variant.chain.highPass, settings.highPassActive, settings.highPassSlope, corners.highPassHz, rate);
    designLowPass (variant.chain.lowPass, settings.lowPassActive, settings.lowPassSlope, corners.lowPassHz, rate);

    // Both grids are flagged after both filters are designed, so each curve is redrawn from the
    // new coefficients.
    variant.grids[0].curveChanged = 1;
    variant.grids[1].curveChanged = 1;
}

//==============================================================================
template void designFirstOrderHighpass<1> (vell::FirstOrderSection<1>&, double) noexcept;
template void designFirstOrderHighpass<2> (vell::FirstOrderSection<2>&, double) noexcept;
template void designHighPass<vell::Biquad> (vell::HighPassFilter<vell::Biquad>&, bool, int, double, const PassFilterRate&) noexcept;
template void designHighPass<vell::StereoBiquad> (vell::HighPassFilter<vell::StereoBiquad>&, bool, int, double, const PassFilterRate&) noexcept;
template void designLowPass<vell::Biquad> (vell::LowPassFilter<vell::Biquad>&, bool, int, double, const PassFilterRate&) noexcept;
template void designLowPass<vell::StereoBiquad> (vell::LowPassFilter<vell::StereoBiquad>&, bool, int, double, const PassFilterRate&) noexcept;
template PassFilterRate passFilterRateOf<1> (const vell::EngineVariant<1>&) noexcept;
template PassFilterRate passFilterRateOf<2> (const vell::EngineVariant<2>&) noexcept;
// Only the 1- and 2-channel instantiations are declared extern in the header, so other files link
// against these.
template void applyPassFilterDesign<1> (vell::EngineVariant<1>&, const PassFilterSettings&) noexcept;
template void applyPassFilterDesign<2> (vell::EngineVariant<2>&, const PassFilterSettings&) noexcept;
