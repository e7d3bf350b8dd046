/*
 * Two fixtures built from the same seed start with identical section and weighting states; the
 * grouped call runs on one and the one-section-at-a-time reference on the other, with the same
 * input. Outputs are compared after every call of a run, so state carried between calls is
 * exercised, and all stored states are compared at the end. limitSectionsPerVector caps how many
 * sections share one vector and returns the cap in force; each test sets it back to 4 when done.
 */
#include "engine/filters/BiquadLanes.h"
#include "engine/bands/DynamicBandSet.h"
#include "engine/filters/FilterDesign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <random>
#include <type_traits>

// The grouped side-chain filters against the one-at-a-time reference: each
// section through processBiquad on its own copy of the input, then a
// multiply. Results must agree bit for bit, on every vector width the
// processor offers, for every section count, with and without weighting,
// over call lengths that start and end the grouped loops' first frames
// (where each section still uses the input history it stored) and with
// sections whose stored states differ.
namespace
{
using namespace vell;

// Two-channel runs use StereoBiquad; any other channel count uses Biquad.
template <int Channels>
using SectionOf = std::conditional_t<Channels == 2, StereoBiquad, Biquad>;

// Each run starts from distinct stored states with one of the first lengths,
// then goes on over the rest.
constexpr int firstLengths[] = { 1, 2, 3, 7, 32 };
constexpr int laterLengths[] = { 32, 1, 2, 5, 17 };

// Builds a six-entry run such as {3, 32, 1, 2, 5, 17}, one for each first length, so each check
// sees five runs.
template <typename Check>
void forEachRun (Check check)
{
    for (int first : firstLengths)
    {
        int lengths[1 + std::size (laterLengths)] = { first };
        std::copy (std::begin (laterLengths), std::end (laterLengths), lengths + 1);
        check (lengths);
    }
}

template <int Channels>
struct Fixture
{
    using Section = SectionOf<Channels>;
    Section sections[maxLaneSections];
    SideChainWeighting<Channels> weighting;
    std::mt19937 rng;

    // Fixtures of one check must share a seed, or their states would start apart and no comparison
    // could pass.
    explicit Fixture (unsigned seed = 7) : rng (seed)
    {
        std::uniform_real_distribution<double> u (-0.5, 0.5);
        // Frequencies are passed as fractions of 96 kHz, the rate the weighting is also prepared
        // at.
        const double hz[maxLaneSections] = { 60.0, 700.0, 3000.0, 15000.0 };
        for (int k = 0; k < maxLaneSections; ++k)
        {
            Biquad d;
            designMatchedBell (d, hz[k] / 96000.0, 0.4 + 0.7 * k, 2.5);
            copyCoefficients (sections[k], d);
            if (k % 2 == 1) // complements too, as the wide band runs them
                makeComplementSection (sections[k], Section (sections[k]));
            auto& s = sections[k];
            if constexpr (Channels == 2)
                for (int c = 0; c < 2; ++c)
                {
                    // Random states in −0.5…0.5 for every section and channel, so no section
                    // starts from silence and no two start alike.
                    s.x1[c] = u (rng); s.x2[c] = u (rng); s.y1[c] = u (rng); s.y2[c] = u (rng);
                }
            else
            {
                s.x1 = u (rng); s.x2 = u (rng); s.y1 = u (rng); s.y2 = u (rng);
            }
        }
        weighting.prepare (96000.0);
        for (auto& s : weighting.sections)
            for (int c = 0; c < Channels; ++c)
            {
                s.y1[c] = u (rng);
                // Channel 0 starts at 0.25 and channel 1 at 0.5, so the weighting's channels also
                // differ.
                s.x1[c] = 0.25 * (c + 1);
            }
    }

    // Draws interleaved samples from the fixture's own generator; only the grouped fixture calls
    // this, and the reference receives the same buffer.
    void fillInput (double* input, int count)
    {
        std::uniform_real_distribution<double> u (-1.0, 1.0);
        for (int i = 0; i < count * Channels; ++i)
            input[i] = u (rng);
    }
};

// Compares every byte of the object, so stored doubles must match exactly.
template <typename T>
bool sameBits (const T& a, const T& b)
{
    return std::memcmp (&a, &b, sizeof (T)) == 0;
}

// One scale per section, applied after its filter.
constexpr double bandScales[maxLaneSections] = { 1.4125, 0.37, 2.9, 1.0 / 3.0 };

/** The reference for the band sections: the (weighted) input copied for
    each section, processBiquad, then the scale. Compares with out. */
template <int Channels>
void expectBands (Fixture<Channels>& reference, const AudioChunk<Channels>& input, bool weighted, int numSections,
                  const AudioChunk<Channels>* out, int count, const char* where)
{
    // The weighting runs once on the shared input before it is copied to each section; when
    // unweighted the reference weighting is left untouched, matching the null passed to the
    // grouped call.
    AudioChunk<Channels> shared = input, expected;
    shared.count = count;
    if (weighted)
        reference.weighting.process (shared);
    for (int k = 0; k < numSections; ++k)
    {
        expected = shared;
        processBiquad (reference.sections[k], expected.samples, count);
        for (int i = 0; i < count * Channels; ++i)
            expected.samples[i] *= bandScales[k];
        // Only the first count frames are compared.
        EXPECT_EQ (std::memcmp (out[k].samples, expected.samples, sizeof (double) * count * Channels), 0)
            << where << ": band section " << k << " of " << numSections << ", " << count << " frames";
    }
}

/** The reference for a series: processBiquad of each section in turn, then
    the scale. Compares with out. */
template <int Channels>
void expectSeries (Fixture<Channels>& reference, const AudioChunk<Channels>& input, int numSections, double scale,
                   const AudioChunk<Channels>& out, int count, const char* where)
{
    // Each section filters the previous one's output in place; the scale is applied once at the
    // end.
    AudioChunk<Channels> expected = input;
    for (int k = 0; k < numSections; ++k)
        processBiquad (reference.sections[k], expected.samples, count);
    for (int i = 0; i < count * Channels; ++i)
        expected.samples[i] *= scale;
    EXPECT_EQ (std::memcmp (out.samples, expected.samples, sizeof (double) * count * Channels), 0)
        << where << ": series of " << numSections << ", " << count << " frames";
}

template <int Channels>
void expectSameStates (const Fixture<Channels>& grouped, const Fixture<Channels>& reference, const char* where)
{
    // All sections are compared, not only the first numSections, so a grouped call must leave
    // unused sections as they were.
    for (int k = 0; k < maxLaneSections; ++k)
        EXPECT_TRUE (sameBits (grouped.sections[k], reference.sections[k])) << where << ": state of section " << k;
    EXPECT_TRUE (sameBits (grouped.weighting, reference.weighting)) << where << ": weighting state";
}

template <int Channels>
struct Pointers
{
    SectionOf<Channels>* sections[maxLaneSections];
    // Outputs stay null when no chunks are given, as for the series checks.
    double* outputs[maxLaneSections] = {};

    Pointers (Fixture<Channels>& f, AudioChunk<Channels>* out = nullptr)
    {
        for (int k = 0; k < maxLaneSections; ++k)
        {
            sections[k] = &f.sections[k];
            if (out != nullptr)
                outputs[k] = out[k].samples;
        }
    }
};

template <int Channels, typename Lengths>
void checkParallel (const Lengths& callLengths, int numSections, bool weighted, const char* where)
{
    Fixture<Channels> grouped, reference;
    for (int count : callLengths)
    {
        AudioChunk<Channels> input, out[maxLaneSections];
        grouped.fillInput (input.samples, count);
        Pointers<Channels> p (grouped, out);
        runParallelBiquads (p.sections, p.outputs, bandScales, numSections, input.samples, count,
                            weighted ? &grouped.weighting : nullptr);
        expectBands (reference, input, weighted, numSections, out, count, where);
    }
    expectSameStates (grouped, reference, where);
}

template <int Channels, typename Lengths>
void checkSeries (const Lengths& callLengths, int numSections, bool inPlace, const char* where)
{
    Fixture<Channels> grouped, reference;
    const double scale = 1.4125375446227544 * 0.61;
    for (int count : callLengths)
    {
        AudioChunk<Channels> input, out;
        grouped.fillInput (input.samples, count);
        Pointers<Channels> p (grouped);
        // The in-place case runs on out, which already holds the input; the separate case reads
        // input and overwrites out.
        out = input;
        runSeriesBiquads (p.sections, numSections, inPlace ? out.samples : input.samples, out.samples, scale, count);
        expectSeries (reference, input, numSections, scale, out, count, where);
    }
    expectSameStates (grouped, reference, where);
}

/** The band sections and a series in one call against both run alone. */
template <int Channels, typename Lengths>
void checkBoth (const Lengths& callLengths, int numBands, int numSeries, bool weighted, const char* where)
{
    // The series fixtures use seed 11, so their sections start from states that differ from the
    // bands'.
    Fixture<Channels> grouped, reference, groupedSeries (11), referenceSeries (11);
    const double seriesScale = 0.77;
    for (int count : callLengths)
    {
        AudioChunk<Channels> input, out[maxLaneSections], wide;
        grouped.fillInput (input.samples, count);
        Pointers<Channels> bands (grouped, out), series (groupedSeries);
        runParallelAndSeries (bands.sections, bands.outputs, bandScales, numBands,
                              weighted ? &grouped.weighting : nullptr, series.sections, numSeries, wide.samples,
                              seriesScale, input.samples, count);
        expectBands (reference, input, weighted, numBands, out, count, where);
        expectSeries (referenceSeries, input, numSeries, seriesScale, wide, count, where);
    }
    expectSameStates (grouped, reference, where);
    expectSameStates (groupedSeries, referenceSeries, where);
}
} // namespace

TEST (BiquadLanes, GroupedSectionsEqualEachSectionRunAloneOnEveryVectorWidth)
{
    for (int cap : { 1, 2, 4 })
    {
        const int perVector = limitSectionsPerVector (cap);
        const std::string where = "up to " + std::to_string (perVector) + " per vector";
        // n runs from 0 to maxLaneSections inclusive, so a call with no sections is checked too.
        for (int n = 0; n <= maxLaneSections; ++n)
            for (bool weighted : { false, true })
            {
                forEachRun ([&] (const auto& lengths)
                {
                    checkParallel<2> (lengths, n, weighted, where.c_str());
                    checkParallel<1> (lengths, n, weighted, where.c_str());
                });
            }
    }
    // Restores the full cap so later tests run at full width.
    limitSectionsPerVector (4);
}

TEST (BiquadLanes, SeriesPipelineEqualsTheSectionsRunOneAfterAnother)
{
    for (int cap : { 1, 2, 4 })
    {
        const int perVector = limitSectionsPerVector (cap);
        for (int n = 0; n <= maxLaneSections; ++n)
            for (bool inPlace : { false, true })
            {
                const std::string where = std::string (inPlace ? "in place" : "separate output") + ", up to "
                                        + std::to_string (perVector) + " per vector";
                forEachRun ([&] (const auto& lengths)
                {
                    checkSeries<2> (lengths, n, inPlace, where.c_str());
                    checkSeries<1> (lengths, n, inPlace, where.c_str());
                });
            }
    }
    limitSectionsPerVector (4);
}

TEST (BiquadLanes, BandsBesideTheSeriesEqualBothRunAlone)
{
    // Only caps 1 and 4 are tried here, but every pairing of band count, series count and
    // weighting is run.
    for (int cap : { 1, 4 })
    {
        const std::string where = "up to " + std::to_string (limitSectionsPerVector (cap)) + " per vector";
        for (int bands = 0; bands <= maxLaneSections; ++bands)
            for (int series = 0; series <= maxLaneSections; ++series)
                for (bool weighted : { false, true })
                    forEachRun ([&] (const auto& lengths)
                    {
                        checkBoth<2> (lengths, bands, series, weighted, where.c_str());
                        checkBoth<1> (lengths, bands, series, weighted, where.c_str());
                    });
    }
    limitSectionsPerVector (4);
}
