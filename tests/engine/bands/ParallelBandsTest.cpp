#include "tests/engine/BandDriver.h"
#include "engine/bands/ParallelBands.h"

#include <gtest/gtest.h>

#include <complex>
#include <random>
#include <vector>

using namespace vell;
using namespace vell::test;

namespace
{
constexpr double pi = 3.141592653589793;

/** A bank with bells at the given centres (normalised at 4 x 44.1 kHz) and
    every band active. */
template <typename Section>
void makeBank (BandFilterBank<Section>& bank, std::initializer_list<double> centres)
{
    initFilterBank (bank);
    int b = 0;
    for (double hz : centres)
    {
        copyCoefficients (bank.sectionsA[b], bellSection (hz, 0.7 + 0.3 * b, 9.0, 176400.0));
        bank.bandActive[b++] = 1;
    }
}

std::vector<double> noise (int frames, int channels, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<double> v (static_cast<size_t> (frames * channels));
    for (auto& x : v)
        x = dist (rng);
    return v;
}

template <typename Section>
void runConstant (BandFilterBank<Section>& bank, std::vector<double>& x, const double* gains, double wide)
{
    constexpr int C = Section::channels;
    const int frames = static_cast<int> (x.size()) / C;
    for (int start = 0; start < frames; start += maxChunkFrames)
        applyBandsConstant (bank, x.data() + start * C, std::min (maxChunkFrames, frames - start), gains, wide);
}
} // namespace

//==============================================================================
// A cut runs the boost's section in the feedback path: the exact inverse.
TEST (ParallelBands, ACutUndoesTheSameBoostExactly)
{
    struct Case { double gains[4]; double wide; };
    const Case cases[] = {
        { { 2.0, 1.0, 1.0, 1.0 }, 1.0 },   // one bell +6 dB
        { { 4.0, 0.5, 2.0, 1.5 }, 1.0 },   // mixed boosts and cuts
        { { 1.0, 3.0, 0.25, 1.0 }, 0.5 },  // wide band down, a band at 0 dB boosts
    };
    for (const auto& c : cases)
    {
        BandFilterBank<StereoBiquad> forward, backward;
        makeBank (forward, { 100.0, 1000.0, 3000.0, 9000.0 });
        makeBank (backward, { 100.0, 1000.0, 3000.0, 9000.0 });
        double inverse[4];
        for (int b = 0; b < 4; ++b)
            inverse[b] = 1.0 / c.gains[b];

        const auto input = noise (4000, 2, 1);
        auto x = input;
        runConstant (forward, x, c.gains, c.wide);
        runConstant (backward, x, inverse, 1.0 / c.wide);
        double worst = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
            worst = std::max (worst, std::abs (x[i] - input[i]));
        EXPECT_LT (worst, 1e-11) << c.gains[0] << " " << c.wide;
    }
}

// The response realised is (W + Σ_boost (G − W)·D) / (1 + Σ_cut (W/G − 1)·D).
TEST (ParallelBands, ResponseIsTheParallelForm)
{
    BandFilterBank<Biquad> bank;
    makeBank (bank, { 200.0, 700.0, 2500.0 });
    const double gains[4] = { 3.0, 0.3, 1.4, 1.0 };
    const double wide = 0.8;

    const int length = 1 << 15;
    std::vector<double> h (length, 0.0);
    h[0] = 1.0;
    runConstant (bank, h, gains, wide);

    for (double hz : { 50.0, 200.0, 700.0, 1200.0, 2500.0, 8000.0 })
    {
        const double w = 2.0 * pi * hz / 176400.0;
        std::complex<double> measured = 0.0;
        for (int n = 0; n < length; ++n)
            measured += h[n] * std::polar (1.0, -w * n);

        std::complex<double> num = wide, den = 1.0;
        const auto zi = std::polar (1.0, -w);
        for (int b = 0; b < 3; ++b)
        {
            const auto& s = bank.sectionsA[b];
            const auto d = (s.b0 + s.b1 * zi + s.b2 * zi * zi) / (1.0 - s.a1 * zi - s.a2 * zi * zi);
            if (gains[b] > wide)
                num += (gains[b] - wide) * d;
            else
                den += (wide / gains[b] - 1.0) * d;
        }
        EXPECT_NEAR (std::abs (measured - num / den), 0.0, 1e-9) << hz;
    }
}

// The per-frame form with a constant table equals the chunk-constant form,
// on both channels, boosting, cutting and resting bands alike.
TEST (ParallelBands, PerFrameFormMatchesTheConstantForm)
{
    BandFilterBank<StereoBiquad> a, b;
    makeBank (a, { 100.0, 1000.0, 3000.0, 9000.0 });
    makeBank (b, { 100.0, 1000.0, 3000.0, 9000.0 });
    const double gains[5] = { 2.0, 0.5, 0.9, 0.9, 0.9 }; // band 3 rests at W

    auto x = noise (32 * 20, 2, 2), y = x;
    runConstant (a, x, gains, gains[4]);
    BandGainTable<2> table;
    for (int col = 0; col < 5; ++col)
        for (int i = 0; i < 64; ++i)
            table.gain[col][i] = gains[col];
    for (int start = 0; start < 32 * 20; start += 32)
        applyBandsPerFrame (b, y.data() + 2 * start, 32, table);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (x[i], y[i], 1e-12) << i;
}

// A band resting at W adds nothing, but its state still decays, so it does
// not replay stale history when it moves again.
TEST (ParallelBands, ARestingBandDecays)
{
    BandFilterBank<Biquad> bank;
    makeBank (bank, { 1000.0 });
    std::vector<double> x (20000, 0.0);
    bank.sectionsA[0].y1 = 0.5;
    bank.sectionsA[0].x1 = 0.25;
    const double gains[4] = { 1.0, 1.0, 1.0, 1.0 };
    x[3] = 1.0;
    auto input = x;
    runConstant (bank, x, gains, 1.0);
    EXPECT_EQ (x, input);
    EXPECT_LT (std::abs (bank.sectionsA[0].y1), 1e-6);
    EXPECT_LT (std::abs (bank.sectionsA[0].y2), 1e-6);
}

// A band whose gain sweeps through W frame by frame, each channel on its own
// course: the output never steps.
TEST (ParallelBands, AGainCrossingTheWideGainIsContinuous)
{
    BandFilterBank<StereoBiquad> bank;
    makeBank (bank, { 1000.0 });
    const int chunks = 200;
    std::vector<double> x (static_cast<size_t> (chunks * 64));
    for (int t = 0; t < chunks * 32; ++t)
        x[2 * t] = x[2 * t + 1] = std::sin (2.0 * pi * 1000.0 * t / 176400.0);

    BandGainTable<2> table;
    double maxStep = 0.0, previous[2] = { 0.0, 0.0 };
    for (int k = 0; k < chunks; ++k)
    {
        for (int t = 0; t < 32; ++t)
        {
            const double pos = (k * 32 + t) / (chunks * 32.0);
            table.gain[0][2 * t] = 0.5 + 1.5 * pos;     // left rises through 1
            table.gain[0][2 * t + 1] = 2.0 - 1.5 * pos; // right falls through 1
            table.gain[4][2 * t] = table.gain[4][2 * t + 1] = 1.0;
        }
        double* chunk = x.data() + 64 * k;
        applyBandsPerFrame (bank, chunk, 32, table);
        for (int t = 0; t < 32; ++t)
            for (int c = 0; c < 2; ++c)
            {
                maxStep = std::max (maxStep, std::abs (chunk[2 * t + c] - previous[c]));
                previous[c] = chunk[2 * t + c];
            }
    }
    // A 1 kHz sine of amplitude at most 2 moves by 2·2π·1000/176400 per sample.
    EXPECT_LT (maxStep, 2.0 * 2.0 * pi * 1000.0 / 176400.0 * 1.02);
}

TEST (ParallelBands, SoloPassesOnlySelectedActiveBands)
{
    BandFilterBank<StereoBiquad> bank, reference;
    makeBank (bank, { 100.0, 1000.0, 3000.0 });
    makeBank (reference, { 100.0, 1000.0, 3000.0 });
    const auto input = noise (32, 2, 3);

    auto x = input;
    const uint8_t none[4] = { 0, 0, 0, 1 }; // band 4 is selected but inactive
    soloBands (bank, none, x.data(), 32, static_cast<const BandGainTable<2>*> (nullptr));
    for (double v : x)
        ASSERT_EQ (v, 0.0);

    x = input;
    const uint8_t second[4] = { 0, 1, 0, 0 };
    soloBands (bank, second, x.data(), 32, static_cast<const BandGainTable<2>*> (nullptr));
    auto expected = input;
    processBiquad (reference.sectionsA[1], expected.data(), 32);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (x[i], expected[i]);
    // Bands not selected were not touched.
    EXPECT_EQ (bank.sectionsA[0].x1[0], 0.0);
}

//==============================================================================
// The tracker's linear path: the emphasis, the near-identity nonlinearity
// and the post-filter give the closed-form response of the two first-order
// filters, about flat: a small sine keeps its amplitude.
TEST (NonlinearTracker, SmallSineFollowsTheLinearPath)
{
    for (double rate : { 88200.0, 176400.0, 192000.0 })
        for (double hz : { 100.0, 1000.0, 10000.0 })
        {
            BandFilterBank<Biquad> bank;
            initFilterBank (bank);
            auto& t = bank.tracker;
            prepareTracker (t, rate);
            const int n = static_cast<int> (rate * 0.5);
            std::vector<double> x (static_cast<size_t> (n));
            for (int i = 0; i < n; ++i)
                x[i] = 1e-3 * std::sin (2.0 * pi * hz * i / rate);
            for (int start = 0; start < n; start += 32)
                trackNonlinear (t, x.data() + start, std::min (32, n - start), trackerDrive);
            double peak = 0.0;
            for (int i = n / 2; i < n; ++i)
                peak = std::max (peak, std::abs (x[i]));

            const auto zi = std::polar (1.0, -2.0 * pi * hz / rate);
            const auto pre = (t.preB0 + t.preB1 * zi) / (1.0 - t.preA1 * zi);
            const auto post = (t.postB0 + t.postB1 * zi) / (1.0 - t.postA1 * zi);
            const double linear = std::abs ((1.0 + t.emphasis * pre) * post) * t.outputScale;
            EXPECT_NEAR (peak / 1e-3, linear, 2e-4) << rate << " " << hz;
            EXPECT_NEAR (20.0 * std::log10 (peak / 1e-3), 0.0, 0.25) << rate << " " << hz;
        }
}

TEST (NonlinearTracker, SilenceStaysSilentAndResetClearsMemory)
{
    BandFilterBank<StereoBiquad> bank;
    initFilterBank (bank);
    prepareTracker (bank.tracker, 176400.0);
    std::vector<double> x (64, 0.0);
    trackNonlinear (bank.tracker, x.data(), 32, trackerDrive);
    for (double v : x)
        EXPECT_EQ (v, 0.0);

    // Loud enough to reach the clamp: memory is left behind, reset clears it.
    for (int i = 0; i < 32; ++i)
        x[2 * i] = x[2 * i + 1] = 50.0;
    trackNonlinear (bank.tracker, x.data(), 32, trackerDrive);
    EXPECT_NE (bank.tracker.magnetisation[0], 0.0);
    resetTracker (bank.tracker);
    EXPECT_EQ (bank.tracker.magnetisation[0], 0.0);
    EXPECT_EQ (bank.tracker.position[1], 0.0);
    EXPECT_EQ (bank.tracker.postY1[0], 0.0);
}

// The two-channel structure computes each channel as the one-channel
// structure does, also when the channels take different forms in one chunk
// (a channel that boosts throughout is then summed frame by frame rather
// than block-wise, hence rounding differences only).
TEST (ParallelBands, TwoChannelsMatchTwoOneChannelRuns)
{
    BandFilterBank<StereoBiquad> stereo;
    BandFilterBank<Biquad> left, right;
    makeBank (stereo, { 100.0, 1000.0, 3000.0, 9000.0 });
    makeBank (left, { 100.0, 1000.0, 3000.0, 9000.0 });
    makeBank (right, { 100.0, 1000.0, 3000.0, 9000.0 });

    const int chunks = 40;
    auto x = noise (32 * chunks, 2, 5);
    std::vector<double> l (32 * chunks), r (32 * chunks);
    for (size_t t = 0; t < l.size(); ++t)
    {
        l[t] = x[2 * t];
        r[t] = x[2 * t + 1];
    }
    std::mt19937 rng (6);
    std::uniform_real_distribution<double> gains (0.3, 3.0);
    for (int k = 0; k < chunks; ++k)
    {
        BandGainTable<2> table;
        BandGainTable<1> tl, tr;
        for (int col = 0; col < 5; ++col)
        {
            // Per channel and chunk: some bands boost throughout, some dip.
            const double base[2] = { gains (rng), gains (rng) };
            for (int t = 0; t < 32; ++t)
                for (int c = 0; c < 2; ++c)
                {
                    const double g = base[c] * (1.0 + 0.2 * std::sin (0.3 * t + col + c));
                    table.gain[col][2 * t + c] = g;
                    (c == 0 ? tl : tr).gain[col][t] = g;
                }
        }
        applyBandsPerFrame (stereo, x.data() + 64 * k, 32, table);
        applyBandsPerFrame (left, l.data() + 32 * k, 32, tl);
        applyBandsPerFrame (right, r.data() + 32 * k, 32, tr);
    }
    for (size_t t = 0; t < l.size(); ++t)
    {
        ASSERT_NEAR (x[2 * t], l[t], 1e-12) << t;
        ASSERT_NEAR (x[2 * t + 1], r[t], 1e-12) << t;
    }
}

// Two channels run all bands of a call in one frame loop, with a separate
// form for each count of feed-forward and feedback bands; one channel runs
// them one after another. Every grouping of band kinds must give each
// channel exactly what the one-channel structure gives it. Only a band that
// feeds forward on one channel while the other cuts is summed frame by frame
// there instead of block-wise, so that channel differs by rounding.
TEST (ParallelBands, EveryGroupingOfBandsMatchesOneChannelRuns)
{
    enum Kind { off, forward, feedback, forwardLeftOnly };
    const int chunks = 4;
    const auto x = noise (32 * chunks, 2, 11);

    for (int combination = 0; combination < 4 * 4 * 4 * 4; ++combination)
    {
        Kind kinds[4];
        bool leftRoundsDifferently = false;
        BandFilterBank<StereoBiquad> stereo;
        BandFilterBank<Biquad> left, right;
        makeBank (stereo, { 100.0, 1000.0, 3000.0, 9000.0 });
        makeBank (left, { 100.0, 1000.0, 3000.0, 9000.0 });
        makeBank (right, { 100.0, 1000.0, 3000.0, 9000.0 });
        for (int b = 0, rest = combination; b < 4; ++b, rest /= 4)
        {
            kinds[b] = static_cast<Kind> (rest % 4);
            stereo.bandActive[b] = left.bandActive[b] = right.bandActive[b] = kinds[b] == off ? 0 : 1;
            leftRoundsDifferently = leftRoundsDifferently || kinds[b] == forwardLeftOnly;
        }

        auto y = x;
        std::vector<double> l (32 * chunks), r (32 * chunks);
        for (size_t t = 0; t < l.size(); ++t)
        {
            l[t] = x[2 * t];
            r[t] = x[2 * t + 1];
        }
        for (int k = 0; k < chunks; ++k)
        {
            BandGainTable<2> table;
            BandGainTable<1> tl, tr;
            for (int t = 0; t < 32; ++t)
            {
                const double w = 0.8 + 0.1 * std::sin (0.2 * t + k);
                for (int b = 0; b < 4; ++b)
                {
                    // Above W throughout, or crossing it within the chunk.
                    const double above = w * (1.3 + 0.2 * std::sin (0.3 * t + b));
                    const double crossing = w * (0.9 + 0.4 * std::sin (0.3 * t + b + k));
                    tl.gain[b][t] = kinds[b] == feedback ? crossing : above;
                    tr.gain[b][t] = kinds[b] == feedback || kinds[b] == forwardLeftOnly ? crossing : above;
                    table.gain[b][2 * t] = tl.gain[b][t];
                    table.gain[b][2 * t + 1] = tr.gain[b][t];
                }
                tl.gain[4][t] = tr.gain[4][t] = table.gain[4][2 * t] = table.gain[4][2 * t + 1] = w;
            }
            applyBandsPerFrame (stereo, y.data() + 64 * k, 32, table);
            applyBandsPerFrame (left, l.data() + 32 * k, 32, tl);
            applyBandsPerFrame (right, r.data() + 32 * k, 32, tr);
        }

        for (size_t t = 0; t < l.size(); ++t)
        {
            ASSERT_EQ (y[2 * t + 1], r[t]) << "bands " << combination << ", frame " << t;
            if (leftRoundsDifferently)
                ASSERT_NEAR (y[2 * t], l[t], 1e-12) << "bands " << combination << ", frame " << t;
            else
                ASSERT_EQ (y[2 * t], l[t]) << "bands " << combination << ", frame " << t;
        }
    }
}

// With chunk-constant gains and in solo, the two-channel form runs the
// sections that need no solve side by side, frame by frame; one channel runs
// them one after another. Each channel must come out exactly the same, for
// every set of boosting, cutting and resting bands and every solo selection.
TEST (ParallelBands, ConstantAndSoloFormsMatchOneChannelRuns)
{
    const int chunks = 4;
    const auto x = noise (32 * chunks, 2, 12);
    const auto check = [&x] (const char* what, int setting, auto&& run)
    {
        BandFilterBank<StereoBiquad> stereo;
        BandFilterBank<Biquad> left, right;
        makeBank (stereo, { 100.0, 1000.0, 3000.0, 9000.0 });
        makeBank (left, { 100.0, 1000.0, 3000.0, 9000.0 });
        makeBank (right, { 100.0, 1000.0, 3000.0, 9000.0 });
        auto y = x;
        std::vector<double> l (x.size() / 2), r (x.size() / 2);
        for (size_t t = 0; t < l.size(); ++t)
        {
            l[t] = x[2 * t];
            r[t] = x[2 * t + 1];
        }
        for (int k = 0; k < chunks; ++k)
        {
            run (stereo, y.data() + 64 * k, k);
            run (left, l.data() + 32 * k, k);
            run (right, r.data() + 32 * k, k);
        }
        for (size_t t = 0; t < l.size(); ++t)
        {
            ASSERT_EQ (y[2 * t], l[t]) << what << " " << setting << ", frame " << t;
            ASSERT_EQ (y[2 * t + 1], r[t]) << what << " " << setting << ", frame " << t;
        }
    };

    // Per band: inactive, boosting, cutting or resting at W. Every band
    // boosts in the first and the last chunk, so a resting band has a state
    // to decay and shows what is left of it.
    for (int combination = 0; combination < 4 * 4 * 4 * 4; ++combination)
    {
        const double wide = 0.8;
        double gains[4], boosts[4];
        uint8_t active[4];
        for (int b = 0, rest = combination; b < 4; ++b, rest /= 4)
        {
            const int kind = rest % 4;
            active[b] = kind == 0 ? 0 : 1;
            boosts[b] = 2.0 + b;
            gains[b] = kind == 1 ? boosts[b] : (kind == 2 ? 0.3 + 0.1 * b : wide);
        }
        check ("bands", combination, [&] (auto& bank, double* frames, int chunk)
        {
            for (int b = 0; b < 4; ++b)
                bank.bandActive[b] = active[b];
            applyBandsConstant (bank, frames, 32, chunk == 0 || chunk == chunks - 1 ? boosts : gains, wide);
        });
    }

    // Every selection, at unit gain and with per-frame gains. The gains are
    // worked out once and copied into both layouts, so both runs see the
    // same bits whatever the compiler makes of the arithmetic in each loop.
    double frameGains[5][32];
    for (int b = 0; b < 5; ++b)
        for (int t = 0; t < 32; ++t)
            frameGains[b][t] = 0.5 + 0.1 * b + 0.01 * t;
    for (int selection = 0; selection < 2 * 16; ++selection)
    {
        const uint8_t selected[4] = { uint8_t (selection & 1), uint8_t ((selection >> 1) & 1),
                                      uint8_t ((selection >> 2) & 1), uint8_t ((selection >> 3) & 1) };
        const bool withGains = selection >= 16;
        check ("solo", selection, [&] (auto& bank, double* frames, int)
        {
            constexpr int C = std::decay_t<decltype (bank)>::channels;
            BandGainTable<C> table;
            for (int b = 0; b < 5; ++b)
                for (int i = 0; i < 32 * C; ++i)
                    table.gain[b][i] = frameGains[b][i / C];
            soloBands (bank, selected, frames, 32, withGains ? &table : nullptr);
        });
    }
}

// The two-channel tracker runs each channel as the one-channel tracker does,
// also driven into its clamp.
TEST (NonlinearTracker, TwoChannelsMatchTwoOneChannelRuns)
{
    BandFilterBank<StereoBiquad> stereo;
    BandFilterBank<Biquad> left, right;
    initFilterBank (stereo);
    initFilterBank (left);
    initFilterBank (right);
    prepareTracker (stereo.tracker, 176400.0);
    prepareTracker (left.tracker, 176400.0);
    prepareTracker (right.tracker, 176400.0);
    const int n = 32 * 200;
    auto x = noise (n, 2, 8);
    std::vector<double> l (n), r (n);
    for (int t = 0; t < n; ++t)
    {
        x[2 * t] *= 40.0 * std::sin (t * 0.001); // slowly into and out of the clamp
        l[t] = x[2 * t];
        r[t] = x[2 * t + 1];
    }
    for (int start = 0; start < n; start += 32)
    {
        trackNonlinear (stereo.tracker, x.data() + 2 * start, 32, trackerDrive);
        trackNonlinear (left.tracker, l.data() + start, 32, trackerDrive);
        trackNonlinear (right.tracker, r.data() + start, 32, trackerDrive);
    }
    EXPECT_NE (stereo.tracker.position[0], 0.0);
    for (int t = 0; t < n; ++t)
    {
        ASSERT_EQ (x[2 * t], l[t]) << t;
        ASSERT_EQ (x[2 * t + 1], r[t]) << t;
    }
}
