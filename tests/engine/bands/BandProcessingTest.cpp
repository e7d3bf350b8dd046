#include "tests/engine/BandDriver.h"
#include "tests/engine/EngineDriver.h"

#include <gtest/gtest.h>

#include <complex>
#include <limits>
#include <vector>

using namespace vell;
using namespace vell::test;

namespace
{
constexpr double pi = 3.141592653589793;

struct Bell { double hz, q, db; };

/** A static band set: every band active with dynamics off; auto gain off,
    so what is heard is the equaliser itself. */
void setStaticBands (EngineDriver& d, const std::vector<Bell>& bells, double wideDb)
{
    d.setAutoGain (false);
    for (int b = 0; b < static_cast<int> (bells.size()); ++b)
    {
        setBell (d.engine, b, bells[b].hz, bells[b].q, bells[b].db);
        d.engine.setBandDynamics (b, true, 0, true);
    }
    setWide (d.engine, wideDb);
    d.engine.reset(); // the smoothers start at their targets
}

std::vector<double> impulseResponse (EngineDriver& d, int length, double amplitude)
{
    std::vector<double> l (static_cast<size_t> (length), 0.0), r;
    l[0] = amplitude;
    r = l;
    d.processStereoBlock (l.data(), r.data(), length);
    for (auto& v : l)
        v /= amplitude;
    return l;
}

std::complex<double> dft (const std::vector<double>& h, double hz, double rate, size_t start = 0)
{
    std::complex<double> sum = 0.0;
    const auto step = std::polar (1.0, -2.0 * pi * hz / rate);
    std::complex<double> phasor = 1.0;
    for (size_t n = start; n < h.size(); ++n)
    {
        sum += h[n] * phasor;
        phasor *= step;
    }
    return sum;
}

std::complex<double> sectionAt (const StereoBiquad& s, std::complex<double> zi)
{
    return (s.b0 + s.b1 * zi + s.b2 * zi * zi) / (1.0 - s.a1 * zi - s.a2 * zi * zi);
}

/** The response the parallel structure realises at the oversampled rate, from
    the designed sections: (W + Σ_boost (G − W)·D) / (1 + Σ_cut (W/G − 1)·D). */
std::complex<double> parallelForm (const ProcessingChain<2>& chain, double hz)
{
    const auto zi = std::polar (1.0, -2.0 * pi * hz / chain.oversampledRate);
    const double w = chain.gainTarget[4];
    std::complex<double> num = w, den = 1.0;
    for (int b = 0; b < 4; ++b)
    {
        if (! chain.bandFilters.bandActive[b])
            continue;
        const double g = chain.gainTarget[b];
        const auto d = sectionAt (chain.bandFilters.sectionsA[b], zi);
        if (g > w)
            num += (g - w) * d;
        else if (g < w)
            den += (w / g - 1.0) * d;
    }
    return num / den;
}

/** What the legacy quality adds around the structure, in closed form: the
    tracker's linear path on what the equaliser changes, and the output
    saturator's small-signal high-pass at the host rate. */
std::complex<double> expectedResponse (const EngineDriver& d, double hz)
{
    const auto& v = d.engine.stereoEngine;
    const auto p = parallelForm (v.chain, hz);
    if (v.settings.quality != 1)
        return p;
    const auto& t = v.chain.bandFilters.tracker;
    const auto zo = std::polar (1.0, -2.0 * pi * hz / v.chain.oversampledRate);
    const auto pre = (t.preB0 + t.preB1 * zo) / (1.0 - t.preA1 * zo);
    const auto post = (t.postB0 + t.postB1 * zo) / (1.0 - t.postA1 * zo);
    const auto tracker = (1.0 + t.emphasis * pre) * post * t.outputScale;
    const double a = 0.5 / std::tan (pi * 5.0 / d.sampleRate), c = a + 0.5;
    const auto zh = std::polar (1.0, -2.0 * pi * hz / d.sampleRate);
    const auto saturator = c * (1.0 - zh) / ((1.0 + a) - a * zh);
    return saturator * (1.0 + tracker * (p - 1.0));
}

std::vector<double> logFrequencies (double lo, double hi, int n)
{
    std::vector<double> f;
    for (int i = 0; i < n; ++i)
        f.push_back (lo * std::pow (hi / lo, i / (n - 1.0)));
    return f;
}

double db (double x) { return 20.0 * std::log10 (x); }
} // namespace

//==============================================================================
// With dynamics off the engine realises the parallel form of the designed
// sections: boosts, cuts and mixes, in every quality.
TEST (StaticEq, MeasuredResponseIsTheParallelForm)
{
    struct Case { const char* name; std::vector<Bell> bells; double wideDb; };
    const Case cases[] = {
        { "boosts", { { 100.0, 1.0, 6.0 }, { 1000.0, 2.0, 9.0 }, { 5000.0, 0.7, 3.0 }, { 12000.0, 1.5, 6.0 } }, 0.0 },
        { "cuts", { { 100.0, 1.0, -6.0 }, { 1000.0, 2.0, -9.0 }, { 5000.0, 0.7, -3.0 }, { 12000.0, 1.5, -6.0 } }, 0.0 },
        { "mixed", { { 80.0, 0.5, 6.0 }, { 400.0, 4.0, -12.0 }, { 2200.0, 0.5, 4.0 }, { 9000.0, 1.0, -8.0 } }, -3.0 },
        { "overlap", { { 1000.0, 0.7, 6.0 }, { 1200.0, 1.0, -6.0 }, { 0.0, 0.0, 0.0 } }, 2.0 },
    };
    const auto freqs = logFrequencies (20.0, 18000.0, 40);
    for (int quality : { 0, 1, 2 })
        for (const auto& c : cases)
        {
            EngineDriver d (44100.0, quality);
            auto bells = c.bells;
            if (bells.size() == 3)
                bells.pop_back(); // only two bands active
            setStaticBands (d, bells, c.wideDb);
            const auto h = impulseResponse (d, 1 << 15, 1e-4);
            double worst = 0.0, worstHz = 0.0;
            for (double hz : freqs)
            {
                const double error = std::abs (db (std::abs (dft (h, hz, 44100.0)))
                                               - db (std::abs (expectedResponse (d, hz))));
                if (error > worst)
                {
                    worst = error;
                    worstHz = hz;
                }
            }
            EXPECT_LT (worst, 0.05) << c.name << " quality " << quality << " at " << worstHz << " Hz";
        }
}

// A band cut is the exact inverse of the same boost: in series they cancel.
TEST (StaticEq, ACutIsTheInverseOfTheSameBoost)
{
    for (int quality : { 0, 2 })
    {
        EngineDriver boost (44100.0, quality), cut (44100.0, quality);
        setStaticBands (boost, { { 300.0, 1.0, 9.0 }, { 3000.0, 3.0, 6.0 } }, 0.0);
        setStaticBands (cut, { { 300.0, 1.0, -9.0 }, { 3000.0, 3.0, -6.0 } }, 0.0);
        auto h = impulseResponse (boost, 1 << 14, 1.0);
        std::vector<double> r = h;
        cut.processStereoBlock (h.data(), r.data(), static_cast<int> (h.size()));
        for (double hz : logFrequencies (20.0, 18000.0, 30))
            EXPECT_NEAR (db (std::abs (dft (h, hz, 44100.0))), 0.0, 0.01) << hz << " Hz quality " << quality;
    }
}

//==============================================================================
// Dynamics.

namespace
{
constexpr double rate = 44100.0;
constexpr int window = 8820; // 0.2 s: whole periods of 100 Hz, 1 kHz and 5 kHz

std::vector<double> tone (double hz, double amplitude, int frames)
{
    std::vector<double> x (static_cast<size_t> (frames));
    for (int i = 0; i < frames; ++i)
        x[i] = amplitude * std::sin (2.0 * pi * hz * i / rate);
    return x;
}

std::vector<double> operator+ (std::vector<double> a, const std::vector<double>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        a[i] += b[i];
    return a;
}

/** Amplitude of one frequency over the last window. */
double amplitudeAt (const std::vector<double>& x, double hz)
{
    return 2.0 * std::abs (dft (x, hz, rate, x.size() - window)) / window;
}

/** A dynamic bell: On, split on, with its own ratio and times. */
void setDynamicBell (EngineDriver& d, int b, double hz, double q, double gainDb, double thresholdDb,
                     double ratio, bool split = true)
{
    setBell (d.engine, b, hz, q, gainDb, thresholdDb);
    d.engine.setBandDynamics (b, true, 1, split);
    d.engine.setBandTimes (b, false, ratio, 1.0, 50.0);
}

struct Run
{
    std::vector<double> left, right;
};

Run runStereo (EngineDriver& d, const std::vector<double>& left, const std::vector<double>& right,
               const std::vector<double>* sideChain = nullptr)
{
    Run r { left, right };
    d.processStereoBlock (r.left.data(), r.right.data(), static_cast<int> (left.size()),
                          sideChain != nullptr ? sideChain->data() : nullptr,
                          sideChain != nullptr ? sideChain->data() : nullptr);
    return r;
}

Run runStereo (EngineDriver& d, const std::vector<double>& both) { return runStereo (d, both, both); }
} // namespace

// A compressing band reduces a tone at its centre by what its ratio curve
// gives: well above the threshold the range limit of −12 dB exactly, nearer
// the threshold the curve at the level the detector reports.
TEST (BandDynamics, CompressionFollowsTheRatioCurve)
{
    for (int quality : { 0, 2 })
    {
        EngineDriver d (rate, quality);
        d.setSideChainMode (2);
        setWeighting (d.engine, false);
        setDynamicBell (d, 1, 1000.0, 1.0, 0.0, -50.0, 2.0);
        d.engine.reset();
        const auto in = tone (1000.0, 0.5, 44100);
        const auto out = runStereo (d, in);
        EXPECT_NEAR (db (amplitudeAt (out.left, 1000.0) / 0.5), -12.0, 0.02) << quality;
        EXPECT_NEAR (db (amplitudeAt (out.right, 1000.0) / 0.5), -12.0, 0.02) << quality;
        EXPECT_LT (d.engine.stereoEngine.chain.dynamicBands.gainMeter[1].value, -11.0);

        // About 10 dB over the threshold: the curve at the detected level.
        auto& set = d.engine.stereoEngine.chain.dynamicBands;
        setBell (d.engine, 1, 1000.0, 1.0, 0.0, -16.0);
        const auto out2 = runStereo (d, in);
        const double level = std::pow (10.0, set.levelMeter[1].value / 20.0);
        const double expected = db (set.ownDetector[1].curve.eval (level, set.inverseThreshold[1]));
        EXPECT_LT (expected, -3.0);
        EXPECT_NEAR (db (amplitudeAt (out2.left, 1000.0) / 0.5), expected, 0.3) << quality;
    }
}

// A ratio below 1 expands above the threshold (+12 dB at most) and leaves
// the signal alone well below it.
TEST (BandDynamics, ExpansionAboveTheThresholdUnityBelow)
{
    EngineDriver d (rate, 2);
    d.setSideChainMode (2);
    setWeighting (d.engine, false);
    setDynamicBell (d, 0, 1000.0, 1.0, 0.0, -40.0, 0.5);
    d.engine.reset();
    auto out = runStereo (d, tone (1000.0, 0.1, 44100)); // +20 dB over
    EXPECT_NEAR (db (amplitudeAt (out.left, 1000.0) / 0.1), 12.0, 0.02);
    EXPECT_GT (d.engine.stereoEngine.chain.dynamicBands.gainMeter[0].value, 11.0);

    out = runStereo (d, tone (1000.0, 1e-4, 44100)); // 40 dB under
    EXPECT_NEAR (db (amplitudeAt (out.left, 1000.0) / 1e-4), 0.0, 0.01);
}

// The wide band compresses what the bands leave; a static band rides on its
// gain, a Sticky band keeps its own gain and is kept out of its detector.
TEST (BandDynamics, StickyBandsStayOutOfTheWideBand)
{
    const auto loudBass = tone (100.0, 0.5, 44100);
    const auto probe = tone (5000.0, 0.01, 44100);
    const auto loudProbe = tone (5000.0, 0.5, 44100);

    auto measure = [&] (int mode, const std::vector<double>& input, double& bass, double& mid)
    {
        EngineDriver d (rate, 2);
        d.setAutoGain (false);
        d.setSideChainMode (2);
        setBell (d.engine, 2, 5000.0, 2.0, 3.0);
        d.engine.setBandDynamics (2, true, mode, true);
        setWide (d.engine, 0.0, -40.0);
        d.engine.setBandDynamics (4, true, 1, true);
        d.engine.setBandTimes (4, false, 2.0, 1.0, 50.0);
        d.engine.reset();
        const auto out = runStereo (d, input);
        bass = db (amplitudeAt (out.left, 100.0) / 0.5);
        mid = db (amplitudeAt (out.left, 5000.0) / amplitudeAt (input, 5000.0));
    };

    double bass, mid;
    measure (0, loudBass + probe, bass, mid); // static: the probe follows the wide gain
    EXPECT_NEAR (bass, -12.0, 0.05);
    EXPECT_NEAR (mid, 3.0 - 12.0, 0.05);
    measure (2, loudBass + probe, bass, mid); // Sticky: the band keeps its +3 dB
    EXPECT_NEAR (bass, -12.0, 0.05);
    EXPECT_NEAR (mid, 3.0, 0.05);

    // A loud tone at the Sticky band's centre is removed from the wide
    // band's side-chain, so nothing is compressed; as a static band it is.
    measure (2, loudProbe, bass, mid);
    EXPECT_NEAR (mid, 3.0, 0.05);
    measure (0, loudProbe, bass, mid);
    EXPECT_LT (mid, 3.0 - 6.0);
}

// "Ext SC": the host's side-chain drives the detectors, the main signal does not.
TEST (BandDynamics, ExternalSideChainDrivesTheDetector)
{
    for (int quality : { 0, 2 })
    {
        EngineDriver d (rate, quality);
        d.setSideChainMode (1);
        setWeighting (d.engine, false);
        setDynamicBell (d, 3, 1000.0, 1.0, 0.0, -40.0, 2.0);
        d.engine.reset();

        const auto quietMain = tone (1000.0, 0.01, 44100);
        const auto loudKey = tone (1000.0, 0.5, 44100);
        auto out = runStereo (d, quietMain, quietMain, &loudKey);
        EXPECT_NEAR (db (amplitudeAt (out.left, 1000.0) / 0.01), -12.0, 0.02) << quality;

        const std::vector<double> silentKey (44100, 0.0);
        const auto loudMain = tone (1000.0, 0.5, 44100);
        out = runStereo (d, loudMain, loudMain, &silentKey);
        EXPECT_NEAR (db (amplitudeAt (out.left, 1000.0) / 0.5), 0.0, 0.01) << quality;
    }
}

// Stereo links a band's gain across the channels (their mean); Dual Mono
// lets each channel have its own.
TEST (BandDynamics, StereoLinksDualMonoDoesNot)
{
    const auto loud = tone (1000.0, 0.5, 44100);
    const auto quiet = tone (1000.0, 0.0001, 44100); // far under the threshold
    for (int mode : { channelModeStereo, channelModeDualMono })
    {
        EngineDriver d (rate, 2);
        d.setChannelMode (mode);
        d.setSideChainMode (2);
        setDynamicBell (d, 1, 1000.0, 1.0, 0.0, -50.0, 2.0);
        d.engine.reset();
        const auto out = runStereo (d, loud, quiet);
        const double left = db (amplitudeAt (out.left, 1000.0) / 0.5);
        const double right = db (amplitudeAt (out.right, 1000.0) / 0.0001);
        if (mode == channelModeStereo)
        {
            // The mean of about −12 dB and 0 dB as gains.
            EXPECT_NEAR (left, right, 1e-6);
            EXPECT_NEAR (left, db (0.5 * (dbToGain (-12.0) + 1.0)), 0.1);
        }
        else
        {
            EXPECT_NEAR (left, -12.0, 0.02);
            EXPECT_NEAR (right, 0.0, 0.05);
        }
    }
}

//==============================================================================
// Gain changes glide in through the 20 Hz smoother, one step per band-processing
// call; no sample moves further than the smoother's largest step allows.

namespace
{
/** The largest single step of the 20 Hz smoother moving from 1 to `to`, in
    gain units, for one update per 32 samples at the oversampled rate. */
double largestSmootherStep (double oversampledRate, double to)
{
    const double k = 1.0 / std::tan (pi * 20.0 / (oversampledRate / 32.0));
    const double a = 1.0 / (k + 1.0), b = (k - 1.0) / (k + 1.0);
    double value = 1.0, previousTarget = 1.0, largest = 0.0;
    for (int i = 0; i < 10000; ++i)
    {
        const double next = a * to + a * previousTarget + b * value;
        previousTarget = to;
        largest = std::max (largest, std::abs (next - value));
        value = next;
    }
    return largest;
}

double largestStep (const std::vector<double>& x, size_t from)
{
    double largest = 0.0;
    for (size_t i = from + 1; i < x.size(); ++i)
        largest = std::max (largest, std::abs (x[i] - x[i - 1]));
    return largest;
}
} // namespace

TEST (GainSmoothing, WideGainStepGlidesIn)
{
    for (int quality : { 0, 2 })
    {
        EngineDriver d (rate, quality);
        const int half = 22050;
        std::vector<double> l (2 * half, 0.25), r (2 * half, 0.25); // DC
        d.processStereoBlock (l.data(), r.data(), half);
        setWide (d.engine, 12.0);
        d.processStereoBlock (l.data() + half, r.data() + half, half);

        const double g = dbToGain (12.0);
        const double step = 0.25 * largestSmootherStep (d.engine.stereoEngine.chain.oversampledRate, g);
        // A step straight to the new gain would move the output by 0.25·(g − 1)
        // within a few samples.
        EXPECT_LT (step, 0.05 * 0.25 * (g - 1.0));
        EXPECT_LT (largestStep (l, half / 2), step * 1.05) << quality;
        EXPECT_NEAR (l.back(), 0.25 * g, 1e-6) << quality;
    }
}

TEST (GainSmoothing, BandGainStepGlidesIn)
{
    EngineDriver d (rate, 2);
    setStaticBands (d, { { 100.0, 0.5, 0.0 } }, 0.0);
    const int frames = 44100;
    auto l = tone (100.0, 0.25, frames), r = l;

    // Switch where the tone stands near its peak, so a jump could not hide.
    int at = 0;
    for (int k = 300; k < 1000 && at == 0; ++k)
        if (std::abs (std::sin (2.0 * pi * 100.0 * (32 * k) / rate)) > 0.98)
            at = 32 * k;
    d.processStereoBlock (l.data(), r.data(), at);
    setBell (d.engine, 0, 100.0, 0.5, 12.0);
    d.processStereoBlock (l.data() + at, r.data() + at, frames - at);

    const double g = dbToGain (12.0);
    const double slope = 0.25 * g * 2.0 * pi * 100.0 / rate; // the loudest tone's own movement
    const double step = 0.25 * largestSmootherStep (d.engine.stereoEngine.chain.oversampledRate, g);
    EXPECT_LT (largestStep (l, static_cast<size_t> (at) - 2000), (slope + step) * 1.05);
    EXPECT_NEAR (amplitudeAt (l, 100.0) / 0.25, g, 1e-3);
}

//==============================================================================
// Delta, solo and dry mix.

TEST (BandOutputs, DeltaIsWhatTheDynamicsChange)
{
    const auto in = tone (1000.0, 0.5, 44100);
    {
        // No dynamics: nothing to hear, whatever the static bands do.
        EngineDriver d (rate, 2);
        setStaticBands (d, { { 1000.0, 1.0, 6.0 } }, -3.0);
        d.setDelta (true);
        const auto out = runStereo (d, in);
        double peak = 0.0;
        for (size_t i = 4000; i < out.left.size(); ++i)
            peak = std::max (peak, std::abs (out.left[i]));
        EXPECT_LT (peak, 1e-6);
    }
    {
        // Compressing 12 dB at the centre under a static +6 dB: the delta is
        // (gain − 1) of the dynamics alone, without the static boost.
        EngineDriver d (rate, 2);
        d.setSideChainMode (2);
        setDynamicBell (d, 1, 1000.0, 1.0, 6.0, -50.0, 2.0);
        d.setDelta (true);
        d.engine.reset();
        const auto out = runStereo (d, in);
        EXPECT_NEAR (amplitudeAt (out.left, 1000.0) / 0.5, 1.0 - dbToGain (-12.0), 1e-3);
    }
    {
        // A dynamic band at rest (far below its threshold) changes nothing.
        EngineDriver d (rate, 2);
        d.setSideChainMode (2);
        setDynamicBell (d, 1, 1000.0, 1.0, 6.0, 0.0, 2.0);
        d.setDelta (true);
        d.engine.reset();
        const auto out = runStereo (d, tone (1000.0, 1e-3, 44100));
        EXPECT_LT (amplitudeAt (out.left, 1000.0) / 1e-3, 1e-4);
    }
}

TEST (BandOutputs, SoloPassesOnlyTheSelectedBand)
{
    for (int quality : { 1, 2 })
    {
        EngineDriver d (rate, quality);
        setStaticBands (d, { { 200.0, 2.0, 9.0 }, { 3000.0, 2.0, -9.0 } }, -6.0);
        d.setOutputGainDb (6.0); // not applied while solo is heard
        d.setSolo (true, 1);
        setSelection (d.engine, 1);
        const auto in = tone (200.0, 0.1, 44100) + tone (3000.0, 0.1, 44100);
        const auto out = runStereo (d, in);
        // The selected band's difference section at unity gain, nothing else.
        const auto& s = d.engine.stereoEngine.chain.bandFilters.sectionsA[1];
        const double os = d.engine.stereoEngine.chain.oversampledRate;
        const double at3k = std::abs (sectionAt (s, std::polar (1.0, -2.0 * pi * 3000.0 / os)));
        const double at200 = std::abs (sectionAt (s, std::polar (1.0, -2.0 * pi * 200.0 / os)));
        EXPECT_NEAR (at3k, 1.0, 1e-3);
        EXPECT_NEAR (amplitudeAt (out.left, 3000.0) / 0.1, at3k, 2e-3) << quality;
        EXPECT_NEAR (amplitudeAt (out.left, 200.0) / 0.1, at200, 2e-3) << quality;
        EXPECT_LT (at200, 0.05);
    }
}

TEST (BandOutputs, DryMixBlendsInTheDelayedInput)
{
    for (int quality : { 0, 2 })
    {
        EngineDriver d (rate, quality);
        setStaticBands (d, { { 1000.0, 1.0, 12.0 } }, -6.0);
        d.setDryMixPercent (30.0);
        const auto in = tone (1000.0, 0.1, 44100) + tone (100.0, 0.1, 44100);
        const auto out = runStereo (d, in);
        for (double hz : { 100.0, 1000.0 })
        {
            const double blend = std::abs (0.3 + 0.7 * parallelForm (d.engine.stereoEngine.chain, hz));
            EXPECT_NEAR (amplitudeAt (out.left, hz) / 0.1, blend, 1e-4) << hz << " Hz quality " << quality;
        }

        // All dry: the input delayed by the latency.
        d.setDryMixPercent (100.0);
        auto l = in, r = in;
        d.processStereoBlock (l.data(), r.data(), 44100);
        const int latency = static_cast<int> (d.engine.latencySamples());
        double worst = 0.0;
        for (int i = 1000; i < 44100; ++i)
            worst = std::max (worst, std::abs (l[i] - in[i - latency]));
        EXPECT_LT (worst, 1e-9) << quality;
    }
}

//==============================================================================
// The band stage on its own.

TEST (BandStage, NeutralSettingsGiveTheInputExactly)
{
    for (int quality : { 0, 2 })
    {
        ProcessingChain<2> chain;
        chain.chainQuality[0] = chain.chainQuality[1] = quality;
        chain.autoGainEnabled = 0;
        chain.prepare (176400.0);
        chain.reset();
        StereoChunk main;
        main.count = 32;
        for (int i = 0; i < 64; ++i)
            main.samples[i] = std::sin (0.37 * i) * 0.8;
        const StereoChunk input = main;
        for (int k = 0; k < 3; ++k)
            chain.processBands (main, main);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (main.samples[i], input.samples[i]) << quality;
    }
}

// A target the structure cannot use (zero, not a number) never reaches the
// sections' states: the output stays finite.
TEST (BandStage, UnusableGainTargetsStayFinite)
{
    ProcessingChain<2> chain;
    chain.prepare (176400.0);
    for (int b = 0; b < 4; ++b)
    {
        copyCoefficients (chain.bandFilters.sectionsA[b], bellSection (500.0 * (b + 1), 1.0, 6.0, 176400.0));
        chain.bandFilters.bandActive[b] = 1;
    }
    chain.gainTarget[0] = 0.0;
    chain.gainTarget[1] = std::nan ("");
    chain.gainTarget[2] = -1.0;
    chain.gainTarget[4] = std::numeric_limits<double>::infinity();
    chain.reset();
    StereoChunk main;
    for (int k = 0; k < 50; ++k)
    {
        main.count = 32;
        for (int i = 0; i < 64; ++i)
            main.samples[i] = std::sin (0.1 * (64 * k + i));
        chain.processBands (main, main);
        for (int i = 0; i < 64; ++i)
            ASSERT_TRUE (std::isfinite (main.samples[i])) << k;
    }
}

// "Int SC" weights the bands' side-chain (bass counts less), never the wide
// band's; "Int SC (Flat)" weights neither.
TEST (BandStage, WeightingActsOnTheBandsSideChainOnly)
{
    auto levels = [] (bool weighted, double& band, double& wide)
    {
        EngineDriver d (rate, 2);
        d.setSideChainMode (weighted ? 0 : 2);
        setWeighting (d.engine, weighted);
        setDynamicBell (d, 0, 50.0, 1.0, 0.0, -20.0, 2.0);
        setWide (d.engine, 0.0, -20.0);
        d.engine.setBandDynamics (4, true, 1, true);
        d.engine.setBandTimes (4, false, 2.0, 1.0, 50.0);
        d.engine.reset();
        runStereo (d, tone (50.0, 0.1, 22050) + tone (5000.0, 0.1, 22050));
        const auto& set = d.engine.stereoEngine.chain.dynamicBands;
        band = set.levelMeter[0].value;
        wide = set.levelMeter[4].value;
    };
    double flatBand, flatWide, weightedBand, weightedWide;
    levels (false, flatBand, flatWide);
    levels (true, weightedBand, weightedWide);
    // About the weighting's −9.2 dB at 50 Hz.
    EXPECT_NEAR (weightedBand - flatBand, -9.2, 0.5);
    EXPECT_NEAR (weightedWide, flatWide, 1e-9);
}

// The one-channel variant is the same band processing: a Mono chain and a
// Stereo chain fed the same signal on both channels agree, with every band
// dynamic, the wide band on and boosts and cuts crossing the wide gain.
TEST (BandStage, OneChannelVariantMatchesTheTwoChannelOne)
{
    for (int quality : { 0, 1, 2 })
    {
        EngineDriver stereo (rate, quality), mono (rate, quality);
        mono.setChannelMode (channelModeMono);
        for (auto* d : { &stereo, &mono })
        {
            d->setSideChainMode (0);
            setDynamicBell (*d, 0, 120.0, 0.7, 4.0, -30.0, 2.0);
            setDynamicBell (*d, 1, 900.0, 1.5, -5.0, -35.0, 3.0, false);
            setDynamicBell (*d, 2, 3000.0, 1.0, 2.0, -30.0, 0.5);
            setStaticBands (*d, {}, -2.0);
            setBell (d->engine, 3, 8000.0, 2.0, -3.0);
            d->engine.setBandDynamics (3, true, 2, true); // Sticky
            setWide (d->engine, -2.0, -25.0);
            d->engine.setBandDynamics (4, true, 1, true);
            d->engine.setBandTimes (4, false, 2.0, 3.0, 80.0);
            d->engine.reset();
        }
        std::vector<double> in (22050);
        unsigned seed = 7;
        for (auto& v : in)
        {
            seed = seed * 1664525u + 1013904223u;
            v = 0.3 * (static_cast<double> (seed >> 8) / 16777216.0 - 0.5);
        }
        in = in + tone (150.0, 0.2, 22050);
        const auto a = runStereo (stereo, in);
        const auto b = runStereo (mono, in);
        double worst = 0.0;
        for (size_t i = 0; i < in.size(); ++i)
            worst = std::max ({ worst, std::abs (a.left[i] - b.left[i]), std::abs (a.right[i] - b.right[i]) });
        EXPECT_LT (worst, 1e-12) << quality;
    }
}
