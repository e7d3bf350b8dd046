/*
 * Runs runParallelBiquads and runSeriesBiquads on one Fixture and processBiquad on a second,
 * identically built Fixture, then compares outputs and final filter and weighting states byte for
 * byte. forEachRun supplies call-length sequences, and checkParallel and checkSeries each run one
 * sequence for one section count. The two tests sweep these over the per-vector caps set with
 * limitSectionsPerVector, both channel counts and every section count from 0 to maxLaneSections.
 * Each test sets the cap back to 4 at its end.
 */
#include "engine/BiquadLanes.h"
#include "engine/DynamicBandSet.h"
#include "engine/FilterDesign.h"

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

template <int Channels>
using SectionOf = std::conditional_t<Channels == 2, StereoBiquad, Biquad>;

// Each run starts from distinct stored states with one of the first lengths,
// then goes on over the rest.
constexpr int firstLengths[] = { 1, 2, 3, 7, 32 };
constexpr int laterLengths[] = { 32, 1, 2, 5, 17 };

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
    // The fixed seed makes grouped and reference draw the same coefficients and states. Only
    // grouped.fillInput is ever called, so the inputs come from grouped's generator alone.
    std::mt19937 rng { 7 };

    Fixture()
    {
        std::uniform_real_distribution<double> u (-0.5, 0.5);
        const double hz[maxLaneSections] = { 60.0, 700.0, 3000.0, 15000.0 };
        for (int k = 0; k < maxLaneSections; ++k)
        {
            Biquad d;
            // Bells at 60, 700, 3000 and 15000 Hz at a 96 kHz rate, with Q from 0.4 to 2.5 and
            // magnitude 2.5.
            designMatchedBell (d, hz[k] / 96000.0, 0.4 + 0.7 * k, 2.5);
            copyCoefficients (sections[k], d);
            if (k % 2 == 1) // complements too, as the wide band runs them
                makeComplementSection (sections[k], Section (sections[k]));
            auto& s = sections[k];
            if constexpr (Channels == 2)
                for (int c = 0; c < 2; ++c)
                {
                    s.x1[c] = u (rng); s.x2[c] = u (rng); s.y1[c] = u (rng); s.y2[c] = u (rng);
                }
            else
            {
                s.x1 = u (rng); s.x2 = u (rng); s.y1 = u (rng); s.y2 = u (rng);
            }
        }
        // The weighting gets a random y1 and a fixed x1 (0.25, then 0.5 on the second channel), so
        // its first frames depend on stored history.
        weighting.prepare (96000.0);
        for (auto& s : weighting.sections)
            for (int c = 0; c < Channels; ++c)
            {
                s.y1[c] = u (rng);
                s.x1[c] = 0.25 * (c + 1);
            }
    }

    void fillInput (double* input, int count)
    {
        std::uniform_real_distribution<double> u (-1.0, 1.0);
        for (int i = 0; i < count * Channels; ++i)
            input[i] = u (rng);
    }
};

template <typename T>
bool sameBits (const T& a, const T& b)
{
    // Bitwise equality, so even a sign-of-zero difference counts as a mismatch.
    return std::memcmp (&a, &b, sizeof (T)) == 0;
}

// The reference weights the input once, then runs each section on its own copy of that weighted
// input and scales it. Only the first numSections outputs are compared, but all section states
// are, so unused sections must stay untouched.
template <int Channels, typename Lengths>
void checkParallel (const Lengths& callLengths, int numSections, bool weighted, const char* where)
{
    Fixture<Channels> grouped, reference;
    const double scales[maxLaneSections] = { 1.4125, 0.37, 2.9, 1.0 / 3.0 };
    for (int count : callLengths)
    {
        AudioChunk<Channels> input, out[maxLaneSections], expected;
        grouped.fillInput (input.samples, count);
        input.count = count;

        SectionOf<Channels>* pointers[maxLaneSections];
        double* outputs[maxLaneSections];
        for (int k = 0; k < maxLaneSections; ++k)
        {
            pointers[k] = &grouped.sections[k];
            outputs[k] = out[k].samples;
        }
        runParallelBiquads (pointers, outputs, scales, numSections, input.samples, count,
                            weighted ? &grouped.weighting : nullptr);

        AudioChunk<Channels> shared = input;
        if (weighted)
            reference.weighting.process (shared);
        for (int k = 0; k < numSections; ++k)
        {
            expected = shared;
            processBiquad (reference.sections[k], expected.samples, count);
            for (int i = 0; i < count * Channels; ++i)
                expected.samples[i] *= scales[k];
            EXPECT_EQ (std::memcmp (out[k].samples, expected.samples, sizeof (double) * count * Channels), 0)
                << where << ": section " << k << " of " << numSections << ", " << count << " frames";
        }
    }
    for (int k = 0; k < maxLaneSections; ++k)
        EXPECT_TRUE (sameBits (grouped.sections[k], reference.sections[k])) << where << ": state of section " << k;
    EXPECT_TRUE (sameBits (grouped.weighting, reference.weighting)) << where << ": weighting state";
}

// The reference chains the sections in order and applies the scale once at the end; with 0
// sections the expected output is the scaled input.
template <int Channels, typename Lengths>
void checkSeries (const Lengths& callLengths, int numSections, bool inPlace, const char* where)
{
    Fixture<Channels> grouped, reference;
    const double scale = 1.4125375446227544 * 0.61;
    for (int count : callLengths)
    {
        AudioChunk<Channels> input, out, expected;
        grouped.fillInput (input.samples, count);

        SectionOf<Channels>* pointers[maxLaneSections];
        for (int k = 0; k < maxLaneSections; ++k)
            pointers[k] = &grouped.sections[k];
        // out starts as the input, so the in-place call reads the same samples the separate-output
        // call does.
        out = input;
        runSeriesBiquads (pointers, numSections, inPlace ? out.samples : input.samples, out.samples, scale, count);

        expected = input;
        for (int k = 0; k < numSections; ++k)
            processBiquad (reference.sections[k], expected.samples, count);
        for (int i = 0; i < count * Channels; ++i)
            expected.samples[i] *= scale;
        EXPECT_EQ (std::memcmp (out.samples, expected.samples, sizeof (double) * count * Channels), 0)
            << where << ": " << numSections << " sections, " << count << " frames";
    }
    for (int k = 0; k < maxLaneSections; ++k)
        EXPECT_TRUE (sameBits (grouped.sections[k], reference.sections[k])) << where << ": state of section " << k;
}
} // namespace

TEST (BiquadLanes, GroupedSectionsEqualEachSectionRunAloneOnEveryVectorWidth)
{
    for (int cap : { 1, 2, 4 })
    {
        // The returned count, not the requested cap, is what failure messages report.
        const int perVector = limitSectionsPerVector (cap);
        const std::string where = "up to " + std::to_string (perVector) + " per vector";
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
