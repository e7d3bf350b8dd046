#pragma once

// Coefficient designs of the engine's recursive filters. Every design takes
// its frequency as a fraction of the rate at which the section runs and is
// pure: it fills the record it is given and touches nothing else. None of
// them allocates, so they may run on the audio thread.

#include "engine/filters/Biquad.h"

namespace vell
{

/** Highest normalised frequency a design places a cutoff or centre at. At
    and above the Nyquist frequency (0.5) the bilinear prewarp tan(π·f)
    changes sign and the sections become unstable, so requests up to and
    beyond it are limited to this value. */
constexpr double maxDesignFrequency = 0.49;

/** Highest normalised centre of the matched bell. Its closed form holds up to
    about 0.39 for the widest bells (Q 0.05) and loses its square roots above;
    the callers stay at or below a quarter of the rate, and so does the design. */
constexpr double maxBellFrequency = 0.25;

/** Lowest normalised frequency a design accepts (a zero or negative
    frequency has no section). */
constexpr double minDesignFrequency = 1.0e-7;

/** A fixed-capacity list of analog prototype sections: a design result that
    never allocates. Holds at most maxCascadeSections sections. */
struct AnalogSectionList
{
    AnalogSection sections[maxCascadeSections] {};
    int count = 0;

    int size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    AnalogSection& operator[] (int i) noexcept { return sections[i]; }
    const AnalogSection& operator[] (int i) const noexcept { return sections[i]; }
    const AnalogSection* begin() const noexcept { return sections; }
    const AnalogSection* end() const noexcept { return sections + count; }
};

/** Unit difference section D of a bell at normalised centre f, quality q and
    boost magnitude gain (gain ≠ 1): 1 + (gain − 1)·D is the bell, with gain
    1 at DC, exactly gain at the centre and, at the Nyquist frequency, the
    magnitude the analog bell has there. Writes the whole section (state
    cleared). f is limited to minDesignFrequency..maxBellFrequency. A gain
    within a millionth of 1, a gain or Q that is not positive, or a value that
    is not a number has no bell: D is then zero (the neutral band). */
void designMatchedBell (Biquad& section, double f, double q, double gain) noexcept;

/** Bilinear transform of an analog prototype whose 1 rad/s is placed exactly
    at normalised frequency f (prewarped). Writes the whole section (state
    cleared). f is limited to minDesignFrequency..maxDesignFrequency. */
void bilinearBiquad (Biquad& section, const AnalogSection& prototype, double f) noexcept;

/** Low-pass prototype of an inverse Chebyshev (Chebyshev type II) filter of
    order 2n with a 60 dB stop band, −3.01 dB at 1 rad/s. n is limited to
    0..maxCascadeSections; n = 0 gives an empty list. */
AnalogSectionList makeChebyshevSections (int n) noexcept;

/** Low-pass to high-pass (s → 1/s) of every section: a fresh list. */
AnalogSectionList toHighpassSections (const AnalogSectionList& list) noexcept;

/** toHighpassSections (makeChebyshevSections (n)). */
AnalogSectionList makeHighpassSections (int n) noexcept;

/** Third-order Bessel low-pass, −3 dB at normalised frequency f; at f ≥ 0.5
    an identity section. State cleared in both cases. */
void designBesselLowpass3 (ThirdOrderSection& section, double f) noexcept;

/** Filters count samples (count ≥ 1) through a third-order section. input and
    output may be the same buffer; the state stays in the section. */
void processThirdOrderSection (ThirdOrderSection& section, const double* input,
                               double* output, int count) noexcept;

/** Cascade assembly: sets the vector to prototypes.size() sections (states of
    the sections that stay are kept, added ones start cleared) and gives
    section i the coefficients of bilinearBiquad (prototypes[i], f). */
template <typename Section>
void setCascadeSections (BiquadVector<Section>& cascade, const AnalogSectionList& prototypes,
                         double f) noexcept
{
    // Added sections are unity (valid) before the count publishes them; only
    // coefficients are copied afterwards, so running sections keep state.
    const int n = prototypes.size();
    cascade.resize (n);
    for (int i = 0; i < n; ++i)
    {
        Biquad designed;
        bilinearBiquad (designed, prototypes[i], f);
        copyCoefficients (cascade[i], designed);
    }
}

/** True when both poles of the section lie strictly inside the unit circle. */
bool isStable (double a1, double a2) noexcept;

} // namespace vell
