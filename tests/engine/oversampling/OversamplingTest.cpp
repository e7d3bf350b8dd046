#include "engine/oversampling/HalfBandKernels.h"
#include "engine/oversampling/Oversampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

using namespace vell;

namespace
{
constexpr double pi = 3.141592653589793;

struct Chain
{
    int selector;
    double rate;
    int factor;
    int latency;
};

// Every chain the engine can run, with its factor and latency.
const Chain chains[] = {
    { 0, 44100.0, 2, 171 }, { 0, 48000.0, 2, 171 }, { 2, 44100.0, 4, 184 }, { 1, 48000.0, 4, 184 },
    { 2, 88200.0, 2, 25 },  { 1, 96000.0, 2, 25 },  { 0, 96000.0, 1, 0 },   { 2, 192000.0, 1, 0 },
};

/** Runs frames through up- and down-sampling in chunks of the given sizes
    (cycled), as the engine's chunk path does. */
template <int C>
std::vector<double> upDown (OversamplingStages<C>& stages, const std::vector<double>& input,
                            const std::vector<int>& chunkSizes = { 32 })
{
    const int frames = static_cast<int> (input.size()) / C;
    std::vector<double> up (static_cast<size_t> (4 * 32 * C)), output (input.size());
    size_t next = 0;
    for (int done = 0; done < frames;)
    {
        const int n = std::min (chunkSizes[next++ % chunkSizes.size()], frames - done);
        stages.upsample (input.data() + done * C, n, up.data(), false);
        stages.downsample (up.data(), n, output.data() + done * C);
        done += n;
    }
    return output;
}

template <int C>
std::unique_ptr<OversamplingStages<C>> makeStages (int selector, double rate)
{
    auto stages = std::make_unique<OversamplingStages<C>>();
    stages->choose (selector, rate);
    return stages;
}
} // namespace

//==============================================================================
TEST (Oversampling, FactorAndLatencyByQualityAndRate)
{
    struct Case { int selector; double rate; int factor; int latency; };
    const Case cases[] = {
        { 2, 44100.0, 4, 184 },  { 1, 44100.0, 4, 184 },  { 0, 44100.0, 2, 171 },
        { 2, 48000.0, 4, 184 },  { 0, 48000.0, 2, 171 },  { 2, 48000.5, 2, 25 },
        { 2, 88200.0, 2, 25 },   { 0, 88200.0, 1, 0 },    { 1, 96000.0, 2, 25 },
        { 0, 96000.0, 1, 0 },    { 2, 96000.5, 1, 0 },    { 2, 176400.0, 1, 0 },
        { 0, 192000.0, 1, 0 },   { 2, 192000.0, 1, 0 },   { 2, 22050.0, 4, 184 },
    };

    auto stages = std::make_unique<OversamplingStages<2>>();
    EXPECT_EQ (stages->factor(), 1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "selector " << c.selector << " at " << c.rate);
        EXPECT_EQ (chooseOversamplingFactor (c.selector, c.rate), c.factor);
        EXPECT_EQ (oversamplingChainLatency (c.selector, c.rate), c.latency);
        EXPECT_EQ (stages->choose (c.selector, c.rate), c.factor);
        EXPECT_EQ (stages->latencySamples(), c.latency);
    }
}

TEST (Oversampling, HalfBandDesign)
{
    struct Case { int taps, branch, history, evenDelay; };
    for (const Case c : { Case { 345, 172, 173, 85 }, Case { 51, 26, 26, 12 } })
    {
        SCOPED_TRACE (c.taps);
        HalfBandFir<1> fir;
        designHalfBandFir (fir, c.taps, 2.0);
        HalfBandDecimator<1> decimator;
        decimator.design (c.taps);
        EXPECT_EQ (fir.branchLength(), c.branch);
        EXPECT_EQ (fir.historyLength(), c.history);
        EXPECT_EQ (decimator.evenDelayLength(), c.evenDelay);

        const double* h = fir.impulseResponse();
        const int middle = c.taps / 2;
        double sum = 0.0;
        for (int k = 0; k < c.taps; ++k)
        {
            sum += h[k];
            EXPECT_NEAR (h[k], h[c.taps - 1 - k], 1e-15);
            if (k != middle && (k - middle) % 2 == 0)
            {
                EXPECT_EQ (h[k], 0.0);
            }
        }
        EXPECT_NEAR (sum, 1.0, 1e-14);
        EXPECT_NEAR (fir.centreTap(), 2.0 * h[middle], 1e-15);
        EXPECT_NEAR (fir.centreTap(), 1.0, 1e-8);

        // Branch taps are the off-centre taps of the other parity, times gain.
        for (int t = 0; t < c.branch; ++t)
            EXPECT_EQ (fir.branchTap (t), 2.0 * h[2 * t + ((middle & 1) ^ 1)]);
    }

    // The long design: flat pass band and a deep stop band.
    HalfBandFir<1> fir;
    designHalfBandFir (fir, 345, 1.0);
    for (int i = 0; i <= 500; ++i)
    {
        const double f = 0.5 * i / 500.0;
        std::complex<double> H = 0.0;
        for (int k = 0; k < 345; ++k)
            H += fir.impulseResponse()[k] * std::polar (1.0, -2.0 * pi * f * k);
        if (f <= 0.22)
        {
            EXPECT_NEAR (std::abs (H), 1.0, 1e-8) << f;
        }
        if (f >= 0.28)
        {
            EXPECT_LT (20.0 * std::log10 (std::abs (H)), -190.0) << f;
        }
    }
}

//==============================================================================
// Up and down is a whole-sample delay equal to the reported latency: the
// impulse response peaks at it and is symmetric about it (linear phase, so no
// group-delay error), DC passes with unit gain, and a gain applied to the
// difference and added to the dry signal delayed by the latency is flat.
// The x4 chain used to be centred at 183.5 while the dry path is at 184.
TEST (Oversampling, UpDownIsAnExactDelayOfTheLatency)
{
    for (const auto& c : chains)
    {
        SCOPED_TRACE (testing::Message() << "selector " << c.selector << " at " << c.rate);
        auto stages = makeStages<1> (c.selector, c.rate);
        ASSERT_EQ (stages->factor(), c.factor);
        ASSERT_EQ (stages->latencySamples(), c.latency);

        constexpr int length = 1024;
        std::vector<double> impulse (length, 0.0);
        impulse[0] = 1.0;
        const auto h = upDown (*stages, impulse);

        int peak = 0;
        for (int i = 0; i < length; ++i)
            if (std::abs (h[static_cast<size_t> (i)]) > std::abs (h[static_cast<size_t> (peak)]))
                peak = i;
        EXPECT_EQ (peak, c.latency);
        for (int k = 1; k <= c.latency; ++k)
            ASSERT_NEAR (h[static_cast<size_t> (c.latency - k)], h[static_cast<size_t> (c.latency + k)], 1e-15) << k;

        // Pure gain g on the difference: dry·z^-L + (g − 1)·updown.
        const double g = 0.5;
        double worstDb = 0.0, worstPhase = 0.0;
        for (double hz = 20.0; hz <= 20000.0; hz *= 1.05)
        {
            std::complex<double> H = 0.0;
            for (int i = 0; i < length; ++i)
                H += h[static_cast<size_t> (i)] * std::polar (1.0, -2.0 * pi * hz / c.rate * (i - c.latency));
            worstPhase = std::max (worstPhase, std::abs (H.imag()));
            worstDb = std::max (worstDb, std::abs (20.0 * std::log10 (std::abs (1.0 + (g - 1.0) * H) / g)));
        }
        EXPECT_LT (worstDb, 0.05);
        EXPECT_LT (worstPhase, 1e-9);

        // Unit DC gain after the latency.
        stages->reset();
        const auto dc = upDown (*stages, std::vector<double> (length, 0.75));
        for (int i = c.latency + 400; i < length; ++i)
            ASSERT_NEAR (dc[static_cast<size_t> (i)], 0.75, 0.75e-8) << i;
    }
}

// The two-channel stages run each lane exactly like a one-channel stage.
TEST (Oversampling, StereoLanesMatchOneChannelStages)
{
    for (const auto& c : chains)
    {
        SCOPED_TRACE (testing::Message() << "selector " << c.selector << " at " << c.rate);
        auto stereo = makeStages<2> (c.selector, c.rate);
        auto left = makeStages<1> (c.selector, c.rate);
        auto right = makeStages<1> (c.selector, c.rate);

        std::mt19937 random (7);
        std::uniform_real_distribution<double> noise (-1.0, 1.0);
        constexpr int length = 700;
        std::vector<double> l (length), r (length), frames (2 * length);
        for (int i = 0; i < length; ++i)
        {
            l[static_cast<size_t> (i)] = noise (random);
            r[static_cast<size_t> (i)] = i < 300 ? 0.0 : noise (random);
            frames[static_cast<size_t> (2 * i)] = l[static_cast<size_t> (i)];
            frames[static_cast<size_t> (2 * i + 1)] = r[static_cast<size_t> (i)];
        }

        const auto outLeft = upDown (*left, l);
        const auto outRight = upDown (*right, r);
        const auto out = upDown (*stereo, frames);
        for (int i = 0; i < length; ++i)
        {
            ASSERT_NEAR (out[static_cast<size_t> (2 * i)], outLeft[static_cast<size_t> (i)], 1e-14) << i;
            ASSERT_NEAR (out[static_cast<size_t> (2 * i + 1)], outRight[static_cast<size_t> (i)], 1e-14) << i;
        }
    }
}

// The history is re-based per block: any split of the input into calls,
// including calls longer than a block, gives the same output.
TEST (Oversampling, OutputDoesNotDependOnCallSizes)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    constexpr int length = 1500;
    std::vector<double> input (2 * length);
    for (auto& x : input)
        x = noise (random);

    const std::vector<int> splits[] = { { 1 }, { 32 }, { 7, 32, 1, 19, 32, 3 }, { 33, 100, 5 }, { 257 } };

    for (const auto& c : chains)
    {
        SCOPED_TRACE (testing::Message() << "selector " << c.selector << " at " << c.rate);
        auto reference = makeStages<2> (c.selector, c.rate);
        const auto expected = upDown (*reference, input, { 32 });

        for (const auto& split : splits)
        {
            // Up- and down-sampling split separately, through the raw stages.
            auto stages = makeStages<2> (c.selector, c.rate);
            std::vector<double> up (static_cast<size_t> (2 * length * c.factor)), out (input.size());
            size_t next = 0;
            for (int done = 0; done < length;)
            {
                const int n = std::min (split[next++ % split.size()], length - done);
                stages->upsample (input.data() + 2 * done, n, up.data() + 2 * done * c.factor, false);
                done += n;
            }
            next = 3;
            for (int done = 0; done < length;)
            {
                const int n = std::min (split[next++ % split.size()], length - done);
                stages->downsample (up.data() + 2 * done * c.factor, n, out.data() + 2 * done);
                done += n;
            }
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ (out[i], expected[i]) << "frame " << i / 2 << " split " << split[0];
        }
    }
}

//==============================================================================
// The pure delay writes the history as interpolation does: its outputs are
// (2·x[k − (L >> 1)], 0), and interpolation taken up afterwards continues
// exactly as if it had run all along.
TEST (Oversampling, PureDelayKeepsTheHistory)
{
    for (int taps : { 345, 51 })
    {
        SCOPED_TRACE (taps);
        HalfBandFir<2> delayed, interpolated;
        designHalfBandFir (delayed, taps, 2.0);
        designHalfBandFir (interpolated, taps, 2.0);
        const int offset = delayed.historyLength() >> 1;

        constexpr int length = 400;
        std::vector<double> x (2 * length);
        for (int i = 0; i < length; ++i)
        {
            x[static_cast<size_t> (2 * i)] = std::sin (0.01 * i * i);
            x[static_cast<size_t> (2 * i + 1)] = std::cos (0.37 * i);
        }

        std::vector<double> a (4 * length), b (4 * length);
        const int switchAt = 224;
        for (int done = 0; done < switchAt; done += 32)
        {
            delayed.interpolateDelayOnly (x.data() + 2 * done, 32, a.data() + 4 * done);
            interpolated.interpolate (x.data() + 2 * done, 32, b.data() + 4 * done);
        }
        for (int k = 0; k < switchAt; ++k)
            for (int ch = 0; ch < 2; ++ch)
            {
                const double expected = k >= offset ? 2.0 * x[static_cast<size_t> (2 * (k - offset) + ch)] : 0.0;
                ASSERT_EQ (a[static_cast<size_t> (4 * k + ch)], expected);
                ASSERT_EQ (a[static_cast<size_t> (4 * k + 2 + ch)], 0.0);
            }

        delayed.interpolate (x.data() + 2 * switchAt, length - switchAt, a.data() + 4 * switchAt);
        interpolated.interpolate (x.data() + 2 * switchAt, length - switchAt, b.data() + 4 * switchAt);
        for (int i = 4 * switchAt; i < 4 * length; ++i)
            ASSERT_EQ (a[static_cast<size_t> (i)], b[static_cast<size_t> (i)]) << i;
    }

    // Both stages of the x4 upsampler, through the stage set.
    auto delayed = makeStages<1> (2, 44100.0);
    auto interpolated = makeStages<1> (2, 44100.0);
    std::vector<double> x (320), a (1280), b (1280);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin (0.2 * static_cast<double> (i));
    for (int done = 0; done < 320; done += 32)
    {
        const bool shortcut = done < 160;
        delayed->upsample (x.data() + done, 32, a.data() + 4 * done, shortcut);
        interpolated->upsample (x.data() + done, 32, b.data() + 4 * done, false);
    }
    // Each stage's pure delay in turn: (2·x[k − 86], 0), then (2·u[m − 13], 0).
    std::vector<double> u (320, 0.0), v (640, 0.0);
    for (size_t k = 86; k < 160; ++k)
        u[2 * k] = 2.0 * x[k - 86];
    for (size_t m = 13; m < 320; ++m)
        v[2 * m] = 2.0 * u[m - 13];
    for (size_t i = 0; i < 640; ++i)
        ASSERT_EQ (a[i], v[i]) << i;
    // The higher stage's history held the lower stage's pure-delay output, so
    // the two agree once that history (26 frames at the doubled rate) is through.
    for (size_t i = 640 + 4 * 13; i < a.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << i;
}

TEST (Oversampling, ResetClearsTheHistories)
{
    for (const auto& c : chains)
    {
        if (c.factor == 1)
            continue;
        SCOPED_TRACE (testing::Message() << "selector " << c.selector << " at " << c.rate);
        auto used = makeStages<2> (c.selector, c.rate);
        auto fresh = makeStages<2> (c.selector, c.rate);

        std::vector<double> noise (2 * 500);
        for (size_t i = 0; i < noise.size(); ++i)
            noise[i] = std::sin (1.3 * static_cast<double> (i)) * 1000.0;
        upDown (*used, noise);
        std::vector<double> side (2 * 4 * 32);
        used->upsampleSideChain (noise.data(), 32, side.data());
        used->reset();

        std::vector<double> impulse (2 * 400, 0.0);
        impulse[0] = 1.0;
        impulse[1] = -1.0;
        EXPECT_EQ (upDown (*used, impulse), upDown (*fresh, impulse));

        std::vector<double> sideUsed (2 * 4 * 32), sideFresh (2 * 4 * 32);
        used->upsampleSideChain (impulse.data(), 32, sideUsed.data());
        fresh->upsampleSideChain (impulse.data(), 32, sideFresh.data());
        EXPECT_EQ (sideUsed, sideFresh);
    }
}

// The side chain has its own interpolators: it does not disturb the main
// signal's history.
TEST (Oversampling, SideChainInterpolatorsAreSeparate)
{
    auto a = makeStages<2> (2, 44100.0);
    auto b = makeStages<2> (2, 44100.0);
    std::vector<double> input (2 * 64), side (2 * 64), scratch (2 * 4 * 64), upA (2 * 4 * 64), upB (2 * 4 * 64);
    for (size_t i = 0; i < input.size(); ++i)
    {
        input[i] = std::cos (0.1 * static_cast<double> (i));
        side[i] = 1.0;
    }
    a->upsampleSideChain (side.data(), 32, scratch.data());
    a->upsample (input.data(), 32, upA.data(), false);
    b->upsample (input.data(), 32, upB.data(), false);
    EXPECT_EQ (upA, upB);
}

// Every kernel set the processor has agrees with the SSE2 baseline, and the
// sets with fused multiply-adds (AVX2, AVX-512) give identical samples: they
// add every product in the same order. Chunks of 5 leave groups part-filled,
// chunks of 21 a whole group of sixteen and a part-filled one.
TEST (Oversampling, KernelSetsAgree)
{
    std::vector<double> input (2 * 600);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin (0.05 * static_cast<double> (i * i % 1000));

    for (const auto& c : chains)
    {
        SCOPED_TRACE (testing::Message() << "selector " << c.selector << " at " << c.rate);
        halfband::useWidestKernels (false);
        const auto expected = upDown (*makeStages<2> (c.selector, c.rate), input, { 32, 5, 21 });
        std::vector<double> fused;
        for (int bits : { 256, 512 })
        {
            if (halfband::limitKernelWidth (bits) != bits)
                continue;
            const auto actual = upDown (*makeStages<2> (c.selector, c.rate), input, { 32, 5, 21 });
            for (size_t i = 0; i < input.size(); ++i)
                ASSERT_NEAR (actual[i], expected[i], 1e-13) << halfband::kernelName();
            if (fused.empty())
                fused = actual;
            else
                ASSERT_EQ (actual, fused) << halfband::kernelName();
        }
        halfband::useWidestKernels (true);
    }
}
