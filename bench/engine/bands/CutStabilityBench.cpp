#include "engine/bands/CutStability.h"
#include "engine/filters/FilterDesign.h"
#include "engine/bands/ParallelBands.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <vector>

// Cost of the joint cut's stability guard beside the band structure it
// guards, at 192 kHz (48 kHz oversampled four times).
//
// cutGuard: one stableCutScale call for 2 or 4 cutting bells; "limited" 0 is a
// set that passes as it is (one test), 1 a set that has to be scaled back
// (the tests at 0 and the margin, then the bisection).
// bandsConstant: one 32-frame two-channel chunk of applyBandsConstant with
// 2 or 4 cutting bands, which includes the guard, for comparison.
namespace
{
constexpr double rate = 192000.0;

vell::Biquad bell (double hz, double q, double gain)
{
    vell::Biquad d;
    vell::designMatchedBell (d, hz / rate, q, gain);
    return d;
}

/** The processor's low shelf, (d·s + Q)/(Q·s² + s + Q) at K·gain^(1/4). */
vell::Biquad lowShelf (double hz, double q, double gain)
{
    vell::AnalogSection p;
    p.n2 = 0.0; p.n1 = (std::sqrt (gain) - 1.0) / (gain - 1.0); p.n0 = q;
    p.d2 = q; p.d1 = 1.0; p.d0 = q;
    vell::Biquad d;
    const double k = std::pow (gain, 0.25) / std::tan (3.141592653589793 * hz / rate);
    vell::bilinearBiquad (d, p, std::atan (1.0 / k) / 3.141592653589793);
    return d;
}

/** A low shelf at 400 Hz and bells at 1.5, 3 and 6 kHz, all cut by 18 dB
    (limited) or 3 dB (passing as they are). */
void cutSet (int count, bool strong, vell::Biquad* sections, double* gains)
{
    const double gain = std::pow (10.0, (strong ? 18.0 : 3.0) / 20.0);
    sections[0] = lowShelf (400.0, 1.6, gain);
    sections[1] = bell (1500.0, 0.5, gain);
    sections[2] = bell (3000.0, 1.0, gain);
    sections[3] = bell (6000.0, 1.0, gain);
    for (int b = 0; b < count; ++b)
        gains[b] = 1.0 / gain;
}
} // namespace

static void cutGuard (benchmark::State& state)
{
    const int count = static_cast<int> (state.range (0));
    const bool limited = state.range (1) != 0;
    vell::Biquad sections[4];
    double gains[4];
    cutSet (count, limited, sections, gains);
    vell::CutBand bands[4];
    for (int b = 0; b < count; ++b)
        bands[b] = vell::cutBand (sections[b], 1.0 / gains[b] - 1.0);
    const double alpha = vell::stableCutScale (bands, count);
    if ((alpha < 1.0) != limited)
        state.SkipWithError ("the set is not what its name says");
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (bands);
        benchmark::DoNotOptimize (vell::stableCutScale (bands, count));
    }
}
BENCHMARK (cutGuard)->ArgNames ({ "bands", "limited" })->ArgsProduct ({ { 2, 4 }, { 0, 1 } });

static void bandsConstant (benchmark::State& state)
{
    const int count = static_cast<int> (state.range (0));
    const bool limited = state.range (1) != 0;
    vell::BandFilterBank<vell::StereoBiquad> bank;
    vell::initFilterBank (bank);
    vell::Biquad sections[4];
    double gains[4] = { 1.0, 1.0, 1.0, 1.0 };
    cutSet (count, limited, sections, gains);
    for (int b = 0; b < count; ++b)
    {
        vell::copyCoefficients (bank.sectionsA[b], sections[b]);
        bank.bandActive[b] = 1;
    }

    std::mt19937 rng (1);
    std::uniform_real_distribution<double> noise (-0.5, 0.5);
    std::vector<double> input (2 * vell::maxChunkFrames);
    for (auto& x : input)
        x = noise (rng);
    alignas (16) double chunk[2 * vell::maxChunkFrames];
    for (auto _ : state)
    {
        for (int i = 0; i < 2 * vell::maxChunkFrames; ++i)
            chunk[i] = input[static_cast<size_t> (i)];
        vell::applyBandsConstant (bank, chunk, vell::maxChunkFrames, gains, 1.0);
        benchmark::DoNotOptimize (chunk[0]);
    }
}
BENCHMARK (bandsConstant)->ArgNames ({ "bands", "limited" })->ArgsProduct ({ { 2, 4 }, { 0, 1 } });
