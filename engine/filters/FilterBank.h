#pragma once

// The filter records of one engine variant: the equaliser's band sections with
// the nonlinear tracker of band processing, and the high- and low-pass filters.
// The one-channel variant uses them with Biquad, the two-channel one with
// StereoBiquad.

#include "engine/filters/Biquad.h"

#include <atomic>
#include <cstdint>

namespace vell
{

constexpr int numEqBands = 4;

/** One band in the feedback path of the joint cut: its section's
    coefficients (feedback signs as added in the recursion) and its feedback
    coefficient c (CutStability.h). */
struct CutBand
{
    double b0, b1, b2, a1, a2, c;
};

/** A joint-cut test remembered: the bands it was made for and the factor. */
struct JointCutMemo
{
    CutBand bands[numEqBands] {};
    int count = 0;
    double alpha = 1.0;
};

/** The nonlinear tracker of band processing. Fields marked per channel hold
    one value per channel. */
template <int Channels>
struct NonlinearTracker
{
    double position[Channels] {};      // per channel: last clamped, normalised input
    double magnetisation[Channels] {}; // per channel: the tracker's memory
    double limit = 0.0;                // normalisation level of the input
    double preB0 = 1.0, preB1 = 0.0, preA1 = 0.0;    // first-order pre-filter
    double preX1[Channels] {}, preY1[Channels] {};   // per channel
    double postB0 = 1.0, postB1 = 0.0, postA1 = 0.0; // first-order post-filter
    double postX1[Channels] {}, postY1[Channels] {}; // per channel
    double emphasis = 0.0;             // weight of the pre-filtered signal (set by prepare)
    double outputScale = 1.0;
};

/** The equaliser's filter set. Each variant holds two: the live set of band
    processing and the copy the threshold curve is evaluated from. */
template <typename Section>
struct BandFilterBank
{
    static constexpr int channels = Section::channels;

    uint8_t solo = 0;                   // solo requested and some band selected
    uint8_t selected[numEqBands] {};    // copies of the bands' selection
    Section sectionsA[numEqBands] {};   // band b's unit difference section with its state
    uint8_t bandActive[numEqBands] {};
    NonlinearTracker<channels> tracker;
    /** Band processing's last joint-cut test per channel: the feedback set it
        was made for and the factor found (CutStability.h). Audio thread only. */
    JointCutMemo cutMemo[channels];
};

/** Brings a bank to its initial values: header and active flags cleared,
    unity sections with cleared state, tracker at its start values (limit
    +42 dB as a linear factor; the emphasis weight, set by prepare, is kept). */
void initFilterBank (BandFilterBank<Biquad>& bank) noexcept;
void initFilterBank (BandFilterBank<StereoBiquad>& bank) noexcept;

//==============================================================================
/** What a pass filter runs: nothing, its single low-order section, or its
    cascade of second-order sections. */
enum PassFilterKind : int32_t
{
    passFilterOff = 0,
    passFilterSingle = 1,
    passFilterCascade = 2
};

/** Slopes in dB/oct indexed by the pass filters' type value 0..3. */
constexpr int32_t slopeTable[4] = { 6, 12, 24, 72 };

/** The high-pass's single section: first order,
    y[n] = b0·x[n] + b1·x[n-1] + a1·y[n-1] per channel. */
template <int Channels>
struct FirstOrderSection
{
    double b0 = 1.0, b1 = 0.0, a1 = 0.0;
    double x1[Channels] {}, y1[Channels] {};
};

template <typename Section>
struct HighPassFilter
{
    static constexpr int channels = Section::channels;

    /** PassFilterKind; atomic because the display reads it on the message thread. */
    std::atomic<int32_t> kind { passFilterOff };
    FirstOrderSection<channels> single;
    BiquadVector<Section> sections;

    int sectionCount() const noexcept { return sections.size(); }
};

template <typename Section>
struct LowPassFilter
{
    static constexpr int channels = Section::channels;

    /** PassFilterKind; atomic because the display reads it on the message thread. */
    std::atomic<int32_t> kind { passFilterOff };
    Section single;
    BiquadVector<Section> sections;

    int sectionCount() const noexcept { return sections.size(); }
};

} // namespace vell
