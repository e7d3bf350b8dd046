#pragma once

// Filter design of the four equaliser bands. Every section is a unit
// difference section D in the engine's convention: the band's response at
// gain G is 1 + (G - 1)·D, so a band at 0 dB leaves the signal alone whatever
// D is, and boost and cut share one design (the engine turns a boost into a
// cut). The design therefore always works on a magnitude ratio of at least
// 1.01; the sign of the band's gain travels in the linear gain stored beside
// the sections.

#include "engine/filters/Biquad.h"
#include "engine/chain/DspEngine.h"
#include "framework/processor/parameters/ParamList.h"
#include "processor/ParamIndex.h"

/** The band values the design reads, already converted by their parameters:
    Hz, Q, BandType, linear gain and linear threshold. */
struct BandSettings
{
    double frequencyHz = 1000.0;
    double q = 1.0;
    int type = bandTypeBell;
    double linearGain = 1.0;
    double linearThreshold = 1.0;
};

/** Reads band (0..3) from the product's parameters as the design needs it,
    clearing the signal-path changed bits of frequency, Q, gain and
    threshold (the type's bit is kept: a type change also re-ranges Q
    first, and the caller clears it there). */
BandSettings readBandSettings (ParamList& params, int band);

/** The three sections of one band: the static section of the equaliser
    curve, and the two sections that band processing blends with it while
    the band's dynamics act. */
struct BandSections
{
    vell::Biquad staticSection;
    vell::Biquad dynamicSection1;
    vell::Biquad dynamicSection2;
};

/** Highest normalised frequency a band is designed at. */
constexpr double maxBandFrequency = 0.25;

/** The magnitude ratio the sections are designed for: G above 1, 1/G below
    1, and 1.01 for exactly 0 dB (a ratio of 1 has no shelf: d divides by
    zero). A gain that is not a positive number also gives 1.01. */
double bandMagnitudeRatio (double linearGain) noexcept;

/** min (0.25, f / (sampleRate · factor)). */
double bandNormalisedFrequency (double frequencyHz, double sampleRate, int oversamplingFactor) noexcept;

/** Low part of the shelf pair, (d·s + Q) / (Q·s² + s + Q), by the bilinear
    transform s = k·(1 - z⁻¹)/(1 + z⁻¹). 1 at DC, 0 at the Nyquist frequency. */
void designLowShelfPart (vell::Biquad& section, double k, double q, double d) noexcept;

/** High part of the shelf pair, (Q·s² + d·s) / (Q·s² + s + Q), likewise.
    0 at DC, 1 at the Nyquist frequency. */
void designHighShelfPart (vell::Biquad& section, double k, double q, double d) noexcept;

/** 1 - H of a section: b0' = 1 - b0, b1' = -(b1 + a1), b2' = -(b2 + a2), same poles. */
vell::Biquad complementSection (const vell::Biquad& h) noexcept;

/** The three sections of a band of type (BandType) at normalised frequency
    fn (0 < fn ≤ 0.25), quality q and magnitude ratio (≥ 1.01):
      low shelf:  static = dynamic 1 = low part at k = K·ratio^(1/4),
                  dynamic 2 = high part at k = K·ratio^(-1/4);
      high shelf: static = dynamic 1 = high part at k = K·ratio^(-1/4),
                  dynamic 2 = low part at k = K·ratio^(1/4);
      bell:       static = dynamic 1 = the engine's matched bell,
                  dynamic 2 = its complement;
    with K = 1 / tan(π·fn) and d = (√ratio - 1)/(ratio - 1). Sections carry
    cleared state. An unknown type is designed as a bell. */
BandSections designBandSections (int type, double fn, double q, double ratio) noexcept;

/** What one band's design keeps per engine variant beside the engine's own
    section records. type starts at 0 as the engine's band data does, so the
    first design of a bell clears the (still empty) state once. */
struct BandRecord
{
    double gain = 1.0;
    double q = 1.0;
    double threshold = 1.0;
    double inverseThreshold = 1.0;
    int type = 0;
    BandSections sections;
};

/** Designs band (0..3) of one engine variant at the variant's rate and
    oversampling factor and writes it: the static section's coefficients
    into the live band section (its running state kept, cleared only when
    the band's type changes) and into the copy the threshold curve is drawn
    from, the linear gain into the band's gain target, and everything into
    record. Raises the variant's curve flags. The band normalisers and the
    auto-gain estimate follow in the caller, which owns their evaluation.
    Allocates nothing. */
template <int Channels>
void applyBandDesign (vell::EngineVariant<Channels>& variant, BandRecord& record, int band,
                      const BandSettings& settings) noexcept;

extern template void applyBandDesign<1> (vell::EngineVariant<1>&, BandRecord&, int, const BandSettings&) noexcept;
extern template void applyBandDesign<2> (vell::EngineVariant<2>&, BandRecord&, int, const BandSettings&) noexcept;
