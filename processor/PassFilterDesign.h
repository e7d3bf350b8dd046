#pragma once

// High-pass and low-pass design: corners, slopes and the section records of
// the engine's pass filters. A filter's kind remembers what its last design
// produced; only a change of kind clears state, so moving a cutoff or adding
// cascade sections never clicks.

#include "engine/filters/Biquad.h"
#include "engine/chain/DspEngine.h"
#include "engine/filters/FilterBank.h"
#include "framework/processor/parameters/ParamList.h"
#include "processor/ParamIndex.h"

/** The pass-filter values the design reads: switches, slope indices
    (PassSlope 0..3) and the corner frequencies in Hz as the parameters give
    them. */
struct PassFilterSettings
{
    bool highPassActive = false;
    int highPassSlope = passSlope24;
    double highPassHz = 15.0;
    bool lowPassActive = false;
    int lowPassSlope = passSlope24;
    double lowPassHz = 30000.0;
};

/** Reads both filters from the product's parameters, clearing the
    signal-path changed bits of all six (switches, corners, slopes). */
PassFilterSettings readPassFilterSettings (ParamList& params);

/** Highest high-pass and lowest low-pass corner. */
constexpr double maxHighPassHz = 10000.0;
constexpr double minLowPassHz = 20.0;

/** Highest normalised high-pass corner. */
constexpr double maxHighPassFrequency = 0.25;

/** The corners actually designed: the high-pass at most 10 kHz, the
    low-pass at least 20 Hz, and when both filters are active with the
    high-pass above the low-pass the two corners are exchanged. */
struct PassCorners
{
    double highPassHz;
    double lowPassHz;
};

PassCorners passFilterCorners (const PassFilterSettings& settings) noexcept;

/** The rate facts of the variant a filter is designed for. */
struct PassFilterRate
{
    double sampleRate = 44100.0;     // host rate
    int oversamplingFactor = 1;
    double highPassRateRatio = 1.0;  // the Eco factor when prepared for Eco (its high-pass runs at the host rate)
    bool preparedForEco = false;
};

/** min (0.25, corner / rate / factor · high-pass rate ratio). */
double highPassNormalisedFrequency (double cornerHz, const PassFilterRate& rate) noexcept;

/** corner / rate / factor, unlimited: each low-pass design limits it itself. */
double lowPassNormalisedFrequency (double cornerHz, const PassFilterRate& rate) noexcept;

/** First-order high-pass s/(s + 1) at fn: b0 = K/(K + 1), b1 = -b0, a1 = (K - 1)/(K + 1). */
template <int Channels>
void designFirstOrderHighpass (vell::FirstOrderSection<Channels>& section, double fn) noexcept;

/** Single-section low-passes at normalised corner fl, each a pass-through
    section at and above the frequency where it has no meaning:
    first order 1/(s + 1) below fl = 0.5; the second-order Bessel
    3/(s² + 3s + 3) with its half-power point on the corner while its
    warped corner lies below π; and the Eco section, whose corner is held
    at or below 0.25. Coefficients only are meaningful (state cleared). */
void designFirstOrderLowpass (vell::Biquad& section, double fl) noexcept;
void designBesselLowpass2 (vell::Biquad& section, double fl) noexcept;
void designEcoLowpass (vell::Biquad& section, double fl) noexcept;

/** Designs the high-pass of one variant: off keeps sections and state (kind
    0); 6 dB/oct the first-order section (kind 1); 12, 24 and 72 dB/oct a
    cascade of 1, 2 or 6 inverse Chebyshev sections (kind 2). */
template <typename Section>
void designHighPass (vell::HighPassFilter<Section>& filter, bool active, int slope, double cornerHz,
                     const PassFilterRate& rate) noexcept;

/** Designs the low-pass of one variant: off (kind 0); 6 and 12 dB/oct, and
    every slope when prepared for Eco, one second-order section (kind 1);
    24 and 72 dB/oct a cascade of 2 or 6 inverse Chebyshev sections (kind 2).
    A cascade corner at or above the Nyquist frequency of the rate the
    filter runs at leaves the cascade's sections passing the signal, as the
    single sections do, instead of folding the corner back into the band. */
template <typename Section>
void designLowPass (vell::LowPassFilter<Section>& filter, bool active, int slope, double cornerHz,
                    const PassFilterRate& rate) noexcept;

/** The rate facts of an engine variant (after its prepare). */
template <int Channels>
PassFilterRate passFilterRateOf (const vell::EngineVariant<Channels>& variant) noexcept;

/** Both filters of one variant from the parameters: corners, high-pass,
    low-pass, then the variant's curve flags. The auto-gain estimate follows
    in the caller. Allocates nothing. */
template <int Channels>
void applyPassFilterDesign (vell::EngineVariant<Channels>& variant, const PassFilterSettings& settings) noexcept;

extern template void applyPassFilterDesign<1> (vell::EngineVariant<1>&, const PassFilterSettings&) noexcept;
extern template void applyPassFilterDesign<2> (vell::EngineVariant<2>&, const PassFilterSettings&) noexcept;
