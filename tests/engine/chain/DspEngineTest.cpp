#include "tests/engine/EngineDriver.h"

#include <gtest/gtest.h>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace vell;
using vell::test::EngineDriver;

constexpr double pi = 3.141592653589793;
constexpr int allModes[] = { channelModeMono, channelModeStereo, channelModeSum, channelModeDiff,
                             channelModeLeft, channelModeRight, channelModeDualMono };
const char* const modeNames[] = { "Mono", "Stereo", "Sum", "Diff", "Left", "Right", "Dual Mono" };

std::vector<double> noise (size_t n, unsigned seed, double amplitude = 0.9)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> d (-amplitude, amplitude);
    std::vector<double> v (n);
    for (auto& x : v)
        x = d (rng);
    return v;
}

std::vector<double> delayed (const std::vector<double>& x, uint32_t latency)
{
    std::vector<double> y (x.size(), 0.0);
    for (size_t i = latency; i < x.size(); ++i)
        y[i] = x[i - latency];
    return y;
}

/** Runs a whole stream through the engine in host blocks of random size
    (1..300 frames), as a host with a varying block size would. */
void streamStereo (EngineDriver& d, std::vector<double>& l, std::vector<double>& r, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> blocks (1, 300);
    for (size_t start = 0; start < l.size();)
    {
        const int n = std::min (blocks (rng), static_cast<int> (l.size() - start));
        d.processStereoBlock (l.data() + start, r.data() + start, n);
        start += static_cast<size_t> (n);
    }
}

void streamMono (EngineDriver& d, std::vector<double>& x, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> blocks (1, 300);
    for (size_t start = 0; start < x.size();)
    {
        const int n = std::min (blocks (rng), static_cast<int> (x.size() - start));
        d.processMonoBlock (x.data() + start, n);
        start += static_cast<size_t> (n);
    }
}

/** What the engine gives for a stream when the band stage scales the
    processed signal P by w (w = 1: neutral), and quality 1's saturator shapes
    it; xl, xr are already delayed by the latency. */
struct Expected
{
    std::vector<double> l, r;
};

Expected expectedOutput (int mode, const std::vector<double>& xl, const std::vector<double>& xr, double rate,
                         bool saturate, double w = 1.0)
{
    SaturatorState sat[2];
    sat[0].prepare (rate);
    sat[1].prepare (rate);
    auto shape = [&] (int ch, double v) { v *= w; return saturate ? saturateTanh (sat[ch], v) : v; };
    Expected e { xl, xr };
    for (size_t i = 0; i < xl.size(); ++i)
    {
        const double l = xl[i], r = xr[i];
        const double m = (l + r) * 0.5, s = (l - r) * 0.5;
        switch (mode)
        {
            case channelModeMono: e.l[i] = e.r[i] = shape (0, l); break;
            case channelModeSum: { const double p = shape (0, m); e.l[i] = p + s; e.r[i] = p - s; break; }
            case channelModeDiff: { const double p = shape (0, s); e.l[i] = m + p; e.r[i] = m - p; break; }
            case channelModeLeft: e.l[i] = shape (0, l); break;
            case channelModeRight: e.r[i] = shape (0, r); break;
            default: e.l[i] = shape (0, l); e.r[i] = shape (1, r); break;
        }
    }
    return e;
}

double maxError (const std::vector<double>& a, const std::vector<double>& b)
{
    double m = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        m = std::max (m, std::abs (a[i] - b[i]));
    return m;
}
} // namespace

//==============================================================================
// Preparation and latency

TEST (DspEngineLatency, FactorsChainsAndPadsByRateAndQuality)
{
    struct Row
    {
        double rate;
        int quality;
        int factor;
        uint32_t chain, reported;
    };
    const Row rows[] = {
        { 44100, 0, 2, 171, 184 }, { 44100, 1, 4, 184, 184 }, { 44100, 2, 4, 184, 184 },
        { 48000, 0, 2, 171, 184 }, { 48000, 1, 4, 184, 184 }, { 48000, 2, 4, 184, 184 },
        { 88200, 0, 1, 0, 25 },    { 88200, 1, 2, 25, 25 },   { 88200, 2, 2, 25, 25 },
        { 96000, 0, 1, 0, 25 },    { 96000, 1, 2, 25, 25 },   { 96000, 2, 2, 25, 25 },
        { 176400, 0, 1, 0, 0 },    { 176400, 1, 1, 0, 0 },    { 176400, 2, 1, 0, 0 },
        { 192000, 0, 1, 0, 0 },    { 192000, 1, 1, 0, 0 },    { 192000, 2, 1, 0, 0 },
    };
    for (const auto& row : rows)
    {
        EngineDriver d (row.rate, row.quality);
        const std::string where = std::to_string (row.rate) + " Hz, quality " + std::to_string (row.quality);
        for (const auto* v : { &d.engine.stereoEngine.settings, &d.engine.monoEngine.settings })
        {
            EXPECT_EQ (v->oversamplingFactor, row.factor) << where;
            EXPECT_EQ (v->sampleRate, row.rate) << where;
        }
        EXPECT_EQ (d.engine.stereoEngine.chainLatency, row.chain) << where;
        EXPECT_EQ (d.engine.stereoEngine.dryDelay.getLength(), row.chain) << where;
        EXPECT_EQ (d.engine.monoEngine.dryDelay.getLength(), row.chain) << where;
        EXPECT_EQ (d.engine.latencySamples(), row.reported) << where;
        EXPECT_EQ (d.engine.otherChannelDelay.getLength(), row.reported) << where;
        EXPECT_EQ (d.engine.stereoLatencyPad.getLength(), row.reported - row.chain) << where;
        EXPECT_EQ (d.engine.monoLatencyPad.getLength(), row.reported - row.chain) << where;

        const auto& chain = d.engine.stereoEngine.chain;
        EXPECT_EQ (chain.chainQuality[0], row.quality);
        EXPECT_EQ (chain.ecoFactor, row.quality == 0 ? row.factor : 1.0) << where;
        EXPECT_EQ (chain.oversampledRate, row.factor * row.rate) << where;
    }
}

TEST (DspEngineLatency, AfterConstructionTheEngineRunsStereoQualityOneAtFactorFour)
{
    DspEngine e;
    EXPECT_EQ (e.channelMode, channelModeStereo);
    EXPECT_EQ (e.stereoEngine.settings.quality, 1);
    EXPECT_EQ (e.stereoEngine.settings.oversamplingFactor, 1);
    EXPECT_EQ (e.stereoEngine.settings.internalSideChain, 1);
    EXPECT_EQ (e.monoEngine.chain.autoGainEnabled, 1);
    e.prepare (44100.0); // the processor's closing prepare
    EXPECT_EQ (e.stereoEngine.settings.oversamplingFactor, 4);
    EXPECT_EQ (e.latencySamples(), 184u);
    for (const auto& g : e.stereoEngine.grids)
        EXPECT_TRUE (g.curveChanged && g.thresholdCurveChanged);
}

// The reported latency is that of the "Precise" chain: nothing but the rate moves it.
TEST (DspEngineLatency, NeverChangesWithBandSettingsModesOrQuality)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        EngineDriver d (rate, 2);
        const uint32_t reported = d.engine.latencySamples();
        auto input = noise (64, 1);
        auto check = [&] (const char* what) { EXPECT_EQ (d.engine.latencySamples(), reported) << what << " at " << rate; };

        d.setWideGainDb (-6.0);     check ("wide gain");
        d.setDelta (true);          check ("delta");
        d.setDelta (false);
        d.setBypass (true);         check ("bypass");
        d.setBypass (false);
        d.setDryMixPercent (50.0);  check ("dry mix");
        for (int quality : { 0, 1, 2 })
        {
            d.setQuality (quality);
            check ("quality");
        }
        for (int mode : allModes)
        {
            d.setChannelMode (mode);
            auto l = input, r = input;
            d.processStereoBlock (l.data(), r.data(), 64);
            check (modeNames[mode]);
            EXPECT_EQ (d.engine.monoVariantInUse(), mode != channelModeStereo && mode != channelModeDualMono);
        }
        auto x = input;
        d.setChannelMode (channelModeStereo);
        d.processMonoBlock (x.data(), 64);
        EXPECT_TRUE (d.engine.monoVariantInUse()); // a one-channel bus ran last
        check ("one-channel bus");
    }
}

//==============================================================================
// Null test: neutral settings give the input back, delayed by exactly the
// reported latency, in every channel mode, quality and oversampling chain.
// Quality 1 keeps its output nonlinearity on the processed signal.

TEST (DspEngineNull, NeutralSettingsGiveTheDelayedInput)
{
    const size_t frames = 3000;
    for (double rate : { 44100.0, 96000.0, 192000.0 })
        for (int quality : { 0, 1, 2 })
        {
            for (int mode : allModes)
            {
                EngineDriver d (rate, quality);
                d.setChannelMode (mode);
                const uint32_t latency = d.engine.latencySamples();
                const auto inL = noise (frames, 10u + static_cast<unsigned> (mode));
                const auto inR = noise (frames, 20u + static_cast<unsigned> (mode));
                auto l = inL, r = inR;
                streamStereo (d, l, r, static_cast<unsigned> (quality * 7 + mode));
                const auto e = expectedOutput (mode, delayed (inL, latency), delayed (inR, latency), rate, quality == 1);
                EXPECT_LT (maxError (l, e.l), 1e-9) << modeNames[mode] << ", " << rate << " Hz, quality " << quality;
                EXPECT_LT (maxError (r, e.r), 1e-9) << modeNames[mode] << ", " << rate << " Hz, quality " << quality;
            }

            EngineDriver d (rate, quality);
            const uint32_t latency = d.engine.latencySamples();
            const auto in = noise (frames, 99);
            auto x = in;
            streamMono (d, x, 5);
            const auto e = expectedOutput (channelModeMono, delayed (in, latency), delayed (in, latency), rate, quality == 1);
            EXPECT_LT (maxError (x, e.l), 1e-9) << "one-channel bus, " << rate << " Hz, quality " << quality;
        }
}

//==============================================================================
// A pure gain on the band stage acts on the oversampled difference; added to
// the dry path it must give the same gain at every frequency, which needs both
// paths to line up to the sample (the factor-4 chain on its own is centred
// half a host sample early).

namespace
{
/** Complex gain at f of the engine's stereo output relative to the input
    delayed by the reported latency. */
std::complex<double> measuredGain (double rate, int quality, double wideDb, double frequency)
{
    EngineDriver d (rate, quality);
    d.setWideGainDb (wideDb);
    d.engine.reset(); // the gain starts at its target instead of gliding in
    const uint32_t latency = d.engine.latencySamples();
    const int settle = static_cast<int> (rate * 0.25); // the quality-1 saturator's 5 Hz high-pass
    const int window = static_cast<int> (rate * 0.1);
    const double amplitude = 1.0e-3;
    std::vector<double> l (static_cast<size_t> (settle + window + static_cast<int> (latency)));
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = amplitude * std::sin (2.0 * pi * frequency * static_cast<double> (i) / rate);
    auto r = l;
    d.processStereoBlock (l.data(), r.data(), static_cast<int> (l.size()));

    std::complex<double> sum = 0.0, ref = 0.0;
    for (int i = settle; i < settle + window; ++i)
    {
        const auto phasor = std::exp (std::complex<double> (0.0, -2.0 * pi * frequency * (i - static_cast<int> (latency)) / rate));
        sum += l[static_cast<size_t> (i) + latency] * phasor;
        ref += amplitude * std::sin (2.0 * pi * frequency * (i - static_cast<int> (latency)) / rate) * phasor;
    }
    return sum / ref;
}
} // namespace

TEST (DspEngineOversampling, PureGainIsFlatThroughEveryChain)
{
    struct Chain
    {
        double rate;
        int quality;
    };
    // 44.1 kHz: x4 and Eco's x2 with 345 taps; 96 kHz: x2 with 51 taps. (The
    // legacy quality 1 passes every change of the equaliser through its
    // nonlinear tracker, which is not flat: the band tests cover it.)
    const Chain chains[] = { { 44100, 2 }, { 44100, 0 }, { 96000, 2 } };
    const double wideDb = -6.0;
    for (const auto& c : chains)
        for (double f : { 20.0, 100.0, 1000.0, 5000.0, 10000.0, 15000.0, 18000.0, 20000.0 })
        {
            // Quality 1 shapes its output: compare with the same chain at 0 dB.
            const auto g = measuredGain (c.rate, c.quality, wideDb, f) / measuredGain (c.rate, c.quality, 0.0, f);
            EXPECT_NEAR (20.0 * std::log10 (std::abs (g)), wideDb, 0.05)
                << f << " Hz, " << c.rate << " Hz quality " << c.quality;
            EXPECT_NEAR (std::arg (g), 0.0, 0.006) << f << " Hz, " << c.rate << " Hz quality " << c.quality;
        }
}

//==============================================================================
// Channel modes: which channel is processed and what the other one gets.

TEST (DspEngineRouting, ChannelModeTable)
{
    const double w = 0.5; // the band stage halves P
    for (int quality : { 2, 0 })
        for (int mode : allModes)
        {
            EngineDriver d (44100.0, quality);
            d.setChannelMode (mode);
            d.setWideGainDb (20.0 * std::log10 (w));
            d.engine.reset(); // the gain starts at its target instead of gliding in
            const uint32_t latency = d.engine.latencySamples();
            const auto inL = noise (2000, 3), inR = noise (2000, 4);
            auto l = inL, r = inR;
            streamStereo (d, l, r, 11);
            const auto e = expectedOutput (mode, delayed (inL, latency), delayed (inR, latency), 44100.0, quality == 1, w);
            // Without dynamics the interpolators only delay, so the chain scales
            // the difference by its centre taps (1 within 1e-9) at every frequency.
            EXPECT_LT (maxError (l, e.l), 1e-8) << modeNames[mode] << " quality " << quality;
            EXPECT_LT (maxError (r, e.r), 1e-8) << modeNames[mode] << " quality " << quality;
            EXPECT_EQ (d.engine.monoEngineRan, mode != channelModeStereo && mode != channelModeDualMono);
        }
}

// With delta or solo heard, the processed part goes to both outputs and the
// untouched part is silenced; in Mono, Stereo and Dual Mono there is none.
TEST (DspEngineRouting, DeltaAndSoloSilenceTheUntouchedPart)
{
    for (int listen : { 0, 1 }) // delta, solo
        for (int mode : allModes)
        {
            EngineDriver d (44100.0, 2);
            d.setChannelMode (mode);
            if (listen == 0)
                d.setDelta (true);
            else
                d.setSolo (true, 2);
            const auto inL = noise (1500, 5), inR = noise (1500, 6);
            auto l = inL, r = inR;
            streamStereo (d, l, r, 12);
            // With every band inactive there is nothing to hear alone: silence.
            EXPECT_LT (maxError (l, std::vector<double> (l.size())), 1e-8) << modeNames[mode];
            EXPECT_LT (maxError (r, std::vector<double> (r.size())), 1e-8) << modeNames[mode];
        }
}

//==============================================================================
// Bypass

namespace
{
/** Dry share per output frame for a bypass switched at the given frames,
    the crossfade running one step per frame. */
std::vector<double> rampModel (size_t frames, const std::vector<std::pair<size_t, bool>>& switches, uint32_t shift)
{
    std::vector<double> g (frames + shift, 0.0);
    int32_t ramp = 0;
    bool on = false;
    size_t next = 0;
    for (size_t i = 0; i < frames; ++i)
    {
        while (next < switches.size() && switches[next].first == i)
            on = switches[next++].second;
        g[i + shift] = ramp / 1600.0;
        ramp = on ? std::min (ramp + 1, 1600) : std::max (ramp - 1, 0);
    }
    g.resize (frames);
    return g;
}
} // namespace

// Bypass toggled mid-stream, also mid-ramp: the output moves from the
// processed (here +6 dB output gain) to the delayed input and back without a
// step, in every channel mode; once fully bypassed it is the delayed input.
TEST (DspEngineBypass, CrossfadeIsContinuousAndEndsInThePlainDelay)
{
    const std::vector<std::pair<size_t, bool>> switches = { { 1008, true }, { 1808, false }, { 2304, true } };
    const size_t frames = 5000;
    for (int quality : { 2, 0 })
        for (int mode : allModes)
            for (bool host : { false, true })
            {
                EngineDriver d (44100.0, quality);
                d.setChannelMode (mode);
                d.setOutputGainDb (20.0 * std::log10 (2.0));
                const uint32_t latency = d.engine.latencySamples();
                const uint32_t pad = d.engine.stereoLatencyPad.getLength();
                std::vector<double> inL (frames), inR (frames);
                for (size_t i = 0; i < frames; ++i)
                {
                    inL[i] = 0.5 * std::sin (2.0 * pi * 1000.0 * static_cast<double> (i) / 44100.0);
                    inR[i] = 0.3 * std::sin (2.0 * pi * 1700.0 * static_cast<double> (i) / 44100.0);
                }
                auto l = inL, r = inR;
                bool on = false;
                size_t next = 0;
                for (size_t start = 0; start < frames; start += 16)
                {
                    while (next < switches.size() && switches[next].first == start)
                        on = switches[next++].second;
                    if (! host)
                        d.setBypass (on);
                    d.processStereoBlock (l.data() + start, r.data() + start, static_cast<int> (std::min<size_t> (16, frames - start)),
                                          nullptr, nullptr, host && on);
                }

                const auto g = rampModel (frames, switches, pad);
                // Mono writes the processed left channel to both outputs, bypassed too.
                const auto dl = delayed (inL, latency);
                const auto dr = delayed (mode == channelModeMono ? inL : inR, latency);
                const auto wet = expectedOutput (mode, dl, dr, 44100.0, false, 2.0);
                const std::string where = std::string (modeNames[mode]) + (host ? " host" : "") + " quality " + std::to_string (quality);
                for (size_t i = 0; i < frames; ++i)
                {
                    ASSERT_NEAR (l[i], (1.0 - g[i]) * wet.l[i] + g[i] * dl[i], 1e-9) << where << " frame " << i;
                    ASSERT_NEAR (r[i], (1.0 - g[i]) * wet.r[i] + g[i] * dr[i], 1e-9) << where << " frame " << i;
                }
                // Held on from 2304: fully bypassed for the last 1600+ frames.
                for (size_t i = 2304 + 1600 + latency; i < frames; ++i)
                {
                    ASSERT_NEAR (l[i], dl[i], 1e-15) << where;
                    ASSERT_NEAR (r[i], dr[i], 1e-15) << where;
                }
            }
}

// Bypass is a pass-through in every mode: delta (or solo) must not silence the
// untouched channel of Sum, Diff, Left and Right once bypassed, and during
// the crossfade both outputs change smoothly.
TEST (DspEngineBypass, DeltaDoesNotSilenceTheUntouchedChannelWhileBypassed)
{
    const size_t frames = 4000;
    for (int mode : allModes)
        for (int listen : { 0, 1 })
        {
            EngineDriver d (44100.0, 2);
            d.setChannelMode (mode);
            if (listen == 0)
                d.setDelta (true);
            else
                d.setSolo (true, 0);
            const uint32_t latency = d.engine.latencySamples();
            std::vector<double> inL (frames), inR (frames);
            for (size_t i = 0; i < frames; ++i)
            {
                inL[i] = 0.5 * std::sin (2.0 * pi * 300.0 * static_cast<double> (i) / 44100.0);
                inR[i] = -0.4 * std::sin (2.0 * pi * 450.0 * static_cast<double> (i) / 44100.0);
            }
            auto l = inL, r = inR;
            d.processStereoBlock (l.data(), r.data(), 480);
            d.setBypass (true);
            d.processStereoBlock (l.data() + 480, r.data() + 480, static_cast<int> (frames - 480));

            const auto dl = delayed (inL, latency);
            const auto dr = delayed (mode == channelModeMono ? inL : inR, latency);
            double largestStep = 0.0, signalStep = 0.0;
            for (size_t i = 1; i < frames; ++i)
            {
                largestStep = std::max ({ largestStep, std::abs (l[i] - l[i - 1]), std::abs (r[i] - r[i - 1]) });
                signalStep = std::max ({ signalStep, std::abs (dl[i] - dl[i - 1]), std::abs (dr[i] - dr[i - 1]) });
            }
            // The fade adds at most |x| / 1600 per frame to the signal's own step.
            EXPECT_LE (largestStep, signalStep * 1.1) << modeNames[mode];
            for (size_t i = 480 + 1600 + latency; i < frames; ++i)
            {
                ASSERT_NEAR (l[i], dl[i], 1e-12) << modeNames[mode] << " frame " << i;
                ASSERT_NEAR (r[i], dr[i], 1e-12) << modeNames[mode] << " frame " << i;
            }
        }
}

TEST (DspEngineBypass, ResetRestartsTheCrossfadeAndClearsHistory)
{
    EngineDriver d (44100.0, 2);
    d.setBypass (true);
    auto l = noise (4000, 8), r = noise (4000, 9);
    d.processStereoBlock (l.data(), r.data(), 4000);
    EXPECT_EQ (d.engine.stereoEngine.settings.bypassRamp, 1600);
    d.engine.reset();
    EXPECT_EQ (d.engine.stereoEngine.settings.bypassRamp, 0);
    std::vector<double> zl (400, 0.0), zr (400, 0.0);
    d.processStereoBlock (zl.data(), zr.data(), 400);
    EXPECT_EQ (maxError (zl, std::vector<double> (400)), 0.0);
    EXPECT_EQ (maxError (zr, std::vector<double> (400)), 0.0);
    EXPECT_EQ (d.engine.stereoEngine.settings.bypassRamp, 400);
}

//==============================================================================
// A chunk holding a not-a-number, an infinity or |x| >= 100000 is silenced
// before it reaches any recursive state, on one-channel buses as on
// two-channel ones; the stream around it comes through untouched.

TEST (DspEngineGuard, CorruptChunksAreSilencedOnEveryBus)
{
    const double bad[] = { std::nan (""), HUGE_VAL, -HUGE_VAL, 100000.0, -100000.0 };
    for (double value : bad)
        for (bool oneChannelBus : { true, false })
        {
            EngineDriver d (44100.0, 1); // quality 1: full filtering and the saturator
            const auto in = noise (3200, 17);
            auto poisoned = in;
            poisoned[1000] = value;
            auto cleaned = in; // the chunk of frames 992..1023 as silence
            for (size_t i = 992; i < 1024; ++i)
                cleaned[i] = 0.0;
            const uint32_t latency = d.engine.latencySamples();

            std::vector<double> out = poisoned, outR = poisoned;
            if (oneChannelBus)
                d.processMonoBlock (out.data(), static_cast<int> (out.size()));
            else
                d.processStereoBlock (out.data(), outR.data(), static_cast<int> (out.size()));

            const auto e = expectedOutput (channelModeMono, delayed (cleaned, latency), delayed (cleaned, latency), 44100.0, true);
            EXPECT_LT (maxError (out, e.l), 1e-9) << value << (oneChannelBus ? " one-channel" : " two-channel");
        }

    // Just below the limit passes as it is.
    EngineDriver d (44100.0, 2);
    std::vector<double> x (400, 0.0);
    x[10] = 99999.0;
    d.processMonoBlock (x.data(), 400);
    EXPECT_EQ (x[10 + d.engine.latencySamples()], 99999.0);
}

// Before the host prepares, its rate reads 0; such a rate (or one that is not
// a finite number of at least 1 Hz) runs the engine as at its initial
// 44100 Hz rather than filling the filters with not-a-numbers.
TEST (DspEngineGuard, UnusableRatesRunAsTheInitialRate)
{
    const double rates[] = { 0.0, -48000.0, 1.0e-320, std::nan (""), HUGE_VAL };
    const auto in = noise (2000, 23);
    for (int quality = 0; quality <= 2; ++quality)
    {
        EngineDriver reference (44100.0, quality);
        auto expected = in, expectedR = in;
        reference.processStereoBlock (expected.data(), expectedR.data(), static_cast<int> (in.size()));

        for (double rate : rates)
        {
            EngineDriver d (44100.0, quality);
            d.prepareToPlay (rate);
            EXPECT_EQ (d.engine.latencySamples(), reference.engine.latencySamples()) << rate;
            auto out = in, outR = in;
            d.processStereoBlock (out.data(), outR.data(), static_cast<int> (in.size()));
            EXPECT_TRUE (out == expected) << rate << " quality " << quality; // exact, and false for a NaN
        }
    }
}

TEST (DspEngineGuard, CountsBeyondTheChunkAreLimited)
{
    EngineDriver d (44100.0, 1);
    StereoChunk stereo;
    stereo.count = 1000;
    d.engine.process (stereo, stereo, false, analyserModeOutput);
    EXPECT_EQ (stereo.count, maxChunkFrames);
    MonoChunk mono;
    mono.count = -5;
    mono.samples[0] = 0.25;
    d.engine.processMonoBus (mono, mono, false, analyserModeOutput, false);
    EXPECT_EQ (mono.count, 0);
    EXPECT_EQ (mono.samples[0], 0.25);
}

//==============================================================================
// Analyser feed: which signal each analyser mode shows, before any processing.

namespace
{
/** Smoothed analyser level in dB around frequency f (the loudest of the
    nearby display bands). */
double analyserLevelAround (const SpectrumAnalyser& analyser, double f)
{
    std::vector<double> freqs (SpectrumAnalyser::numBands), levels (SpectrumAnalyser::numBands);
    analyser.copyDisplayFrequencies (freqs.data());
    analyser.copySmoothedLevelsDb (levels.data());
    double best = -1000.0;
    for (size_t i = 0; i < freqs.size(); ++i)
        if (std::abs (std::log (freqs[i] / f)) < 0.08)
            best = std::max (best, levels[i]);
    return best;
}

std::vector<double> sine (size_t n, double f, double amplitude, double rate = 44100.0)
{
    std::vector<double> v (n);
    for (size_t i = 0; i < n; ++i)
        v[i] = amplitude * std::sin (2.0 * pi * f * static_cast<double> (i) / rate);
    return v;
}
} // namespace

TEST (DspEngineAnalyser, EachModeFeedsItsSignal)
{
    struct Case
    {
        const char* what;
        int analyserMode, sideChainMode;
        bool capture;
        double shown, hidden; // frequencies expected loud and absent
    };
    // Main input 1 kHz, side-chain 5 kHz.
    const Case cases[] = {
        { "In", analyserModeInput, 0, false, 1000.0, 5000.0 },
        { "Out", analyserModeOutput, 1, false, 1000.0, 5000.0 },
        { "SC, external", analyserModeSideChain, 1, false, 5000.0, 1000.0 },
        { "SC, internal", analyserModeSideChain, 2, false, 1000.0, 5000.0 },
        { "SC, external, capture", analyserModeSideChain, 1, true, 1000.0, 5000.0 },
    };
    const size_t frames = 44100 * 2;
    const auto main = sine (frames, 1000.0, 0.5), side = sine (frames, 5000.0, 0.5);
    for (bool oneChannel : { false, true })
        for (const auto& c : cases)
        {
            EngineDriver d (44100.0, 2);
            d.setChannelMode (oneChannel ? channelModeLeft : channelModeStereo);
            d.setSideChainMode (c.sideChainMode);
            for (auto* s : { &d.engine.stereoEngine.settings, &d.engine.monoEngine.settings })
                s->analyserCapture = c.capture;
            auto l = main, r = main;
            d.processStereoBlock (l.data(), r.data(), static_cast<int> (frames), side.data(), side.data(), false,
                                  c.analyserMode);
            const auto& analyser = oneChannel ? d.engine.monoEngine.analyser : d.engine.stereoEngine.analyser;
            const std::string where = std::string (c.what) + (oneChannel ? ", Left" : ", Stereo");
            EXPECT_GT (analyserLevelAround (analyser, c.shown), -30.0) << where;
            EXPECT_LT (analyserLevelAround (analyser, c.hidden), -90.0) << where;
        }
}

TEST (DspEngineAnalyser, OffFeedsNothingAndIntScWeighsTheDetectorView)
{
    const size_t frames = 44100 * 2;
    const auto bass = sine (frames, 50.0, 0.5);
    double level[3] = {};
    for (int sideChainMode : { 0, 2 })
    {
        EngineDriver d (44100.0, 2);
        d.setSideChainMode (sideChainMode);
        auto l = bass, r = bass;
        d.processStereoBlock (l.data(), r.data(), static_cast<int> (frames), nullptr, nullptr, false, analyserModeSideChain);
        level[sideChainMode] = analyserLevelAround (d.engine.stereoEngine.analyser, 50.0);
    }
    // "Int SC" weighs 50 Hz 9.2 dB down, "Int SC (Flat)" not at all.
    EXPECT_NEAR (level[2] - level[0], 9.2, 0.3);

    EngineDriver d (44100.0, 2);
    auto l = bass, r = bass;
    d.processStereoBlock (l.data(), r.data(), static_cast<int> (frames), nullptr, nullptr, false, analyserModeNone);
    EXPECT_EQ (analyserLevelAround (d.engine.stereoEngine.analyser, 50.0), -200.0);
}

// Eco runs the high-pass at the host rate on the input, before the dry copy:
// the whole output, dry path included, is high-passed.
TEST (DspEngineEco, HighPassActsOnTheHostRateInputAndTheDryPath)
{
    EngineDriver d (44100.0, 0);
    const double k = 1.0 / std::tan (pi * 1000.0 / 44100.0);
    auto& hp = d.engine.stereoEngine.chain.highPass;
    hp.single.b0 = k / (1.0 + k);
    hp.single.b1 = -hp.single.b0;
    hp.single.a1 = (k - 1.0) / (k + 1.0);
    hp.kind = passFilterSingle;
    std::vector<double> l (4000, 0.5), r (4000, -0.25);
    d.processStereoBlock (l.data(), r.data(), 4000);
    const uint32_t latency = d.engine.latencySamples();
    EXPECT_NEAR (l[latency], 0.5 * k / (1.0 + k), 1e-9); // first output: b0 times the step
    EXPECT_LT (std::abs (l.back()), 1e-9);
    EXPECT_LT (std::abs (r.back()), 1e-9);
}
