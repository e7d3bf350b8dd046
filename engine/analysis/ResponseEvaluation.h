#pragma once

// Magnitude responses of the equaliser for the display and the auto gain.
//
// Every section is evaluated with w = e^{+jθ} in place of the delay operator,
// so each result is the complex conjugate of the filter's frequency response.
// Products, sums, quotients, real factors and scalePhase all keep that
// relation and only magnitudes leave here, so the curves are those of the
// usual form.
//
// Thread safety. The curves are evaluated on the message thread while the
// audio thread may redesign the filters they read. Nothing here is read in
// place point by point: each evaluation first takes a snapshot of the
// coefficients and gains it needs (SectionSnapshot, CascadeSnapshot,
// BandSetSnapshot), each value loaded whole (SharedValue.h), and evaluates
// the snapshot. A cascade's storage is fixed for its longest form and only
// its section count changes (published with release after the sections it
// covers), so a snapshot never reads outside the cascade or freed memory.
// A snapshot taken while the dispatcher is rewriting a section may mix old
// and new coefficients of that section: one curve can then be momentarily
// odd. That is acceptable for a display because every redesign raises the
// curve's change flag after writing the coefficients, so the editor fetches
// the curve again from the finished coefficients on its next tick.

#include "engine/analysis/MeasureMemory.h"
#include "engine/bands/CutStability.h"
#include "engine/filters/FilterBank.h"
#include "engine/support/SharedValue.h"

#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace vell
{

using Complex = std::complex<double>;

/** Points e^{jθ} for a list of frequencies at one rate, θ = 2π·f/rate, with
    every frequency above half the rate evaluated at the Nyquist frequency. */
struct FrequencyGrid
{
    std::vector<Complex> points;

    int size() const noexcept { return static_cast<int> (points.size()); }
    const Complex* data() const noexcept { return points.data(); }
};

/** The grid point of frequency f (Hz) at a rate. */
Complex gridPoint (double frequency, double rate) noexcept;

/** Resizes the grid to count points for the frequencies at the rate. A
    count of 0 (or less) leaves an empty grid. */
void setFrequencyGrid (FrequencyGrid& grid, const double* frequencies, int count, double rate);

/** |z|·e^{j·r·arg z}, arg in (−π, π]: on the unit circle z^r, the point of the
    same frequency for a filter running r times slower. */
Complex scalePhase (Complex z, double r) noexcept;

/** scalePhase of every point of a grid: a new grid. */
FrequencyGrid scalePhase (const FrequencyGrid& grid, double r);

/** One of the two curve slots of an engine variant: the frequencies the
    editor asked for, their grid at the rate it was built for, and the flags
    that tell the editor to fetch a curve again. The flags are raised by the
    parameter dispatcher (either thread) and cleared by the editor's requests
    (message thread), hence atomic; the rest lives on the message thread. */
struct ResponseGrid
{
    std::vector<double> frequencies;
    FrequencyGrid grid;
    double gridRate = 0.0;
    std::atomic<uint8_t> curveChanged { 0 };
    std::atomic<uint8_t> thresholdCurveChanged { 0 };

    /** Takes a new frequency list and builds its grid at once. */
    void setFrequencies (const double* list, int count, double rate);

    /** Rebuilds the grid when the rate differs from the one it was built for
        (or either is not a number). Returns whether it did. */
    bool updateRate (double rate);
};

//==============================================================================
/** The five coefficients of one section, read whole, once. */
struct SectionSnapshot
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    /** (b0 + b1·w + b2·w²) / (1 − a1·w − a2·w²). */
    Complex at (Complex w) const noexcept
    {
        return (b0 + w * (b1 + w * b2)) / (1.0 - w * (a1 + w * a2));
    }
};

template <typename Section>
inline SectionSnapshot snapshot (const Section& s) noexcept
{
    return { loadShared (s.b0), loadShared (s.b1), loadShared (s.b2), loadShared (s.a1), loadShared (s.a2) };
}

/** The high-pass's first-order section: (b0 + b1·w) / (1 − a1·w). */
template <int Channels>
inline SectionSnapshot snapshot (const FirstOrderSection<Channels>& s) noexcept
{
    return { loadShared (s.b0), loadShared (s.b1), 0.0, loadShared (s.a1), 0.0 };
}

/** A product of up to maxCascadeSections sections: a pass filter as its
    kind runs it, or any other chain of sections. */
struct CascadeSnapshot
{
    int count = 0; // sections in use (a pass filter's single section counts as one)
    SectionSnapshot sections[maxCascadeSections];

    void append (const SectionSnapshot& s) noexcept
    {
        if (count < maxCascadeSections)
            sections[count++] = s;
    }

    /** The product's response at w; 1 with no section. */
    Complex at (Complex w) const noexcept
    {
        Complex h (1.0, 0.0);
        for (int i = 0; i < count; ++i)
            h *= sections[i].at (w);
        return h;
    }
};

/** The sections a cascade has in use. */
template <typename Section>
CascadeSnapshot snapshotCascade (const BiquadVector<Section>& cascade) noexcept
{
    // The count is at most the fixed capacity and the storage never moves.
    CascadeSnapshot c;
    const int n = cascade.size();
    for (int i = 0; i < n; ++i)
        c.append (snapshot (cascade[i]));
    return c;
}

/** kind 1: the single section (first order for the high-pass, second order
    for the low-pass); kind 2: the cascade's sectionCount sections; kind 0 or
    anything else: nothing. */
template <typename Filter>
CascadeSnapshot snapshotPassFilter (const Filter& filter) noexcept
{
    const int32_t kind = filter.kind.load (std::memory_order_acquire);
    if (kind == passFilterCascade)
        return snapshotCascade (filter.sections);
    CascadeSnapshot c;
    if (kind == passFilterSingle)
        c.append (snapshot (filter.single));
    return c;
}

/** What evaluateBandSet needs of a bank and a set of gains. */
struct BandSetSnapshot
{
    bool soloSum = false;                  // sum of the selected bands only
    SectionSnapshot bands[numEqBands];     // D_b of the bands taking part
    double weight[numEqBands] {};          // solo: g_b; parallel: g_b − W (boost)
    double feedback[numEqBands] {};        // parallel: W/g_b − 1 (cut)
    bool boost[numEqBands] {}, cut[numEqBands] {}, summed[numEqBands] {};
    double wide = 1.0;

    /** Solo: Σ g_b·D_b over the selected active bands. Otherwise the parallel
        boost and feedback-cut structure of band processing:
        (W + Σ_boost (g_b − W)·D_b) / (1 + Σ_cut (W/g_b − 1)·D_b). */
    Complex at (Complex w) const noexcept
    {
        if (soloSum)
        {
            Complex sum (0.0, 0.0);
            for (int b = 0; b < numEqBands; ++b)
                if (summed[b])
                    sum += weight[b] * bands[b].at (w);
            return sum;
        }
        Complex numerator (wide, 0.0), denominator (1.0, 0.0);
        for (int b = 0; b < numEqBands; ++b)
        {
            if (boost[b])
                numerator += weight[b] * bands[b].at (w);
            else if (cut[b])
                denominator += feedback[b] * bands[b].at (w);
        }
        return numerator / denominator;
    }
};

/** The cutting bands' feedback as band processing limits it, so that the
    equaliser curves and the auto gain see the joint cut that is heard
    (CutStability.h). The threshold curve draws levels, not what is heard,
    and keeps the plain form. */
inline void limitJointCut (BandSetSnapshot& s) noexcept
{
    CutBand bands[numEqBands];
    int cutting[numEqBands];
    int count = 0;
    for (int b = 0; b < numEqBands; ++b)
        if (s.cut[b])
        {
            bands[count] = cutBand (s.bands[b], s.feedback[b]);
            cutting[count++] = b;
        }
    const double alpha = stableCutScale (bands, count);
    if (alpha < 1.0)
        for (int k = 0; k < count; ++k)
            s.feedback[cutting[k]] *= alpha;
}

/** gains: bands 1-4 then the wide band. A band takes part when its flag byte
    is set (and, for a solo sum, its selection copy); in the parallel form a
    band at exactly the wide gain contributes to neither side. */
template <typename Section>
BandSetSnapshot snapshotBandSet (const BandFilterBank<Section>& bank, const double* gains,
                                 bool selectedOnly) noexcept
{
    BandSetSnapshot s;
    s.soloSum = selectedOnly || loadShared (bank.solo) != 0;
    s.wide = gains[numEqBands];
    for (int b = 0; b < numEqBands; ++b)
    {
        if (loadShared (bank.bandActive[b]) == 0)
            continue;
        const double g = gains[b];
        if (s.soloSum)
        {
            s.summed[b] = loadShared (bank.selected[b]) != 0;
            s.weight[b] = g;
        }
        else if (g > s.wide)
        {
            s.boost[b] = true;
            s.weight[b] = g - s.wide;
        }
        else if (g < s.wide)
        {
            s.cut[b] = true;
            s.feedback[b] = s.wide / g - 1.0;
        }
        if (s.summed[b] || s.boost[b] || s.cut[b])
            s.bands[b] = snapshot (bank.sectionsA[b]);
    }
    return s;
}

//==============================================================================
// Whole responses on a grid: out holds one value per grid point.

/** Evaluates any snapshot (section, pass filter, band set) at every point. */
template <typename Snapshot>
void evaluateSnapshot (const Snapshot& s, const Complex* points, int count, Complex* out) noexcept
{
    for (int k = 0; k < count; ++k)
        out[k] = s.at (points[k]);
}

/** (b0 + b1·w + b2·w²) / (1 − a1·w − a2·w²) at every point. */
template <typename Section>
void evaluateBiquad (const Section& section, const Complex* points, int count, Complex* out) noexcept
{
    evaluateSnapshot (snapshot (section), points, count, out);
}

/** The high-pass's first-order section (b0 + b1·w) / (1 − a1·w). */
template <int Channels>
void evaluateFirstOrder (const FirstOrderSection<Channels>& section, const Complex* points, int count,
                         Complex* out) noexcept
{
    evaluateSnapshot (snapshot (section), points, count, out);
}

/** The product of the cascade's sections in use; 1 with none. */
template <typename Section>
void evaluateCascade (const BiquadVector<Section>& cascade, const Complex* points, int count,
                      Complex* out) noexcept
{
    evaluateSnapshot (snapshotCascade (cascade), points, count, out);
}

/** A high-pass or low-pass as its kind runs it; 1 when it is off. */
template <typename Filter>
void evaluatePassFilter (const Filter& filter, const Complex* points, int count, Complex* out) noexcept
{
    evaluateSnapshot (snapshotPassFilter (filter), points, count, out);
}

/** The four bands and the wide band at gains[0..4] (see BandSetSnapshot). */
template <typename Section>
void evaluateBandSet (const BandFilterBank<Section>& bank, const Complex* points, int count,
                      const double* gains, Complex* out, bool selectedOnly) noexcept
{
    evaluateSnapshot (snapshotBandSet (bank, gains, selectedOnly), points, count, out);
}

/** A variant's bands with their joint cut limited, its high-pass and its
    low-pass. The high-pass runs at the host rate in Eco, while the grid is
    built for the oversampled rate: it is evaluated at the points scaled by
    eco (the oversampling factor in Eco, else 1). */
struct ChainSnapshot
{
    BandSetSnapshot bands;
    CascadeSnapshot highPass, lowPass;
    double eco = 1.0;

    Complex at (Complex w) const noexcept
    {
        return bands.at (w) * highPass.at (eco == 1.0 ? w : scalePhase (w, eco)) * lowPass.at (w);
    }
};

/** A variant's bands at the given gains, their joint cut limited as band
    processing limits it, with its high-pass and low-pass. */
template <typename Chain>
ChainSnapshot snapshotChain (const Chain& chain, const double* gains) noexcept
{
    ChainSnapshot s;
    s.bands = snapshotBandSet (chain.bandFilters, gains, false);
    if (! s.bands.soloSum)
        limitJointCut (s.bands);
    s.highPass = snapshotPassFilter (chain.highPass);
    s.lowPass = snapshotPassFilter (chain.lowPass);
    s.eco = loadShared (chain.ecoFactor);
    return s;
}

/** The chain of snapshotChain at every point. */
template <typename Chain>
void evaluateChainResponse (const Chain& chain, const double* gains, const Complex* points, int count,
                            Complex* out) noexcept
{
    evaluateSnapshot (snapshotChain (chain, gains), points, count, out);
}

/** The chain at its target gains (gainTarget): what evaluateEqResponse evaluates. */
template <typename Chain>
ChainSnapshot snapshotEqResponse (const Chain& chain) noexcept
{
    double gains[numEqBands + 1];
    for (int b = 0; b <= numEqBands; ++b)
        gains[b] = loadShared (chain.gainTarget[b]);
    return snapshotChain (chain, gains);
}

/** The static response of a variant: its bands at their target gains, the
    wide band, the high-pass and the low-pass. */
template <typename Chain>
void evaluateEqResponse (const Chain& chain, const Complex* points, int count, Complex* out) noexcept
{
    evaluateSnapshot (snapshotEqResponse (chain), points, count, out);
}

//==============================================================================
// Snapshots that a measure would evaluate alike (MeasureMemory).

inline bool sameInputs (const SectionSnapshot& a, const SectionSnapshot& b) noexcept
{
    return identicalBits (a.b0, b.b0) && identicalBits (a.b1, b.b1) && identicalBits (a.b2, b.b2)
        && identicalBits (a.a1, b.a1) && identicalBits (a.a2, b.a2);
}

inline bool sameInputs (const CascadeSnapshot& a, const CascadeSnapshot& b) noexcept
{
    if (a.count != b.count)
        return false;
    for (int i = 0; i < a.count; ++i)
        if (! sameInputs (a.sections[i], b.sections[i]))
            return false;
    return true;
}

inline bool sameInputs (const BandSetSnapshot& a, const BandSetSnapshot& b) noexcept
{
    if (a.soloSum != b.soloSum || ! identicalBits (a.wide, b.wide))
        return false;
    for (int k = 0; k < numEqBands; ++k)
        if (a.boost[k] != b.boost[k] || a.cut[k] != b.cut[k] || a.summed[k] != b.summed[k]
            || ! identicalBits (a.weight[k], b.weight[k]) || ! identicalBits (a.feedback[k], b.feedback[k])
            || ! sameInputs (a.bands[k], b.bands[k]))
            return false;
    return true;
}

inline bool sameInputs (const ChainSnapshot& a, const ChainSnapshot& b) noexcept
{
    return identicalBits (a.eco, b.eco) && sameInputs (a.bands, b.bands) && sameInputs (a.highPass, b.highPass)
        && sameInputs (a.lowPass, b.lowPass);
}

/** |h|², +∞ when either part is infinite (even if the other is not a number). */
inline double squaredMagnitude (Complex h) noexcept
{
    const double re = h.real(), im = h.imag();
    if (std::abs (re) == HUGE_VAL || std::abs (im) == HUGE_VAL)
        return HUGE_VAL;
    return re * re + im * im;
}

} // namespace vell
