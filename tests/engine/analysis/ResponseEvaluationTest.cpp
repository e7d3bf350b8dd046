#include "tests/engine/BandDriver.h"
#include "tests/engine/EngineDriver.h"

#include "engine/analysis/AutoGain.h"
#include "engine/dynamics/FastDecibels.h"
#include "engine/filters/FilterDesign.h"
#include "engine/analysis/ResponseEvaluation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace vell;
using vell::test::EngineDriver;

constexpr double pi = 3.141592653589793;

double db (double amplitude) { return 20.0 * std::log10 (amplitude); }

std::vector<double> logFrequencies (double lower, double upper, int count)
{
    std::vector<double> f (static_cast<size_t> (count));
    for (int i = 0; i < count; ++i)
        f[static_cast<size_t> (i)] = lower * std::pow (upper / lower, i / (count - 1.0));
    return f;
}

void clearSingle (Biquad& s) { clearState (s); }
void clearSingle (StereoBiquad& s) { clearState (s); }
template <int Channels>
void clearSingle (FirstOrderSection<Channels>& s)
{
    for (int c = 0; c < Channels; ++c)
        s.x1[c] = s.y1[c] = 0.0;
}

/** The pass filters as the processor designs them: a first-order high-pass at
    6 dB/oct, inverse-Chebyshev cascades from 12 (high-pass) or 24 (low-pass)
    dB/oct, a single second-order low-pass below that and in Eco. States are
    cleared when the kind changes. */
template <typename Chain>
void designPassFilters (Chain& chain, double hostRate, int factor, bool highActive, double highHz, int highSlope,
                        bool lowActive, double lowHz, int lowSlope)
{
    const double rate = hostRate * factor;
    // Written as the dispatcher must while the display may read: states
    // plainly (the display never reads them), coefficients whole.
    auto setKind = [] (auto& filter, int32_t kind) {
        if (filter.kind.load() != kind)
        {
            filter.sections.clearStates();
            clearSingle (filter.single);
        }
        filter.kind.store (kind);
    };

    if (! highActive)
        setKind (chain.highPass, passFilterOff);
    else
    {
        const double f = std::min (0.25, highHz / rate * chain.ecoFactor);
        if (highSlope == 6)
        {
            const double k = 1.0 / std::tan (pi * f);
            setKind (chain.highPass, passFilterSingle);
            storeShared (chain.highPass.single.b0, k / (1.0 + k));
            storeShared (chain.highPass.single.b1, -k / (1.0 + k));
            storeShared (chain.highPass.single.a1, (k - 1.0) / (k + 1.0));
        }
        else
        {
            setCascadeSections (chain.highPass.sections, makeHighpassSections (highSlope / 12), f);
            setKind (chain.highPass, passFilterCascade);
        }
    }

    if (! lowActive)
        setKind (chain.lowPass, passFilterOff);
    else
    {
        const double f = lowHz / rate;
        if (lowSlope <= 12 || chain.chainQuality[0] == 0)
        {
            Biquad designed;
            bilinearBiquad (designed, makeChebyshevSections (1)[0], std::min (f, 0.25));
            setKind (chain.lowPass, passFilterSingle);
            copyCoefficients (chain.lowPass.single, designed);
        }
        else
        {
            setCascadeSections (chain.lowPass.sections, makeChebyshevSections (lowSlope / 12), f);
            setKind (chain.lowPass, passFilterCascade);
        }
    }
}

void designPassFilters (EngineDriver& d, bool highActive, double highHz, int highSlope, bool lowActive = false,
                        double lowHz = 20000.0, int lowSlope = 24)
{
    const int factor = d.engine.stereoEngine.settings.oversamplingFactor;
    designPassFilters (d.engine.stereoEngine.chain, d.sampleRate, factor, highActive, highHz, highSlope, lowActive,
                       lowHz, lowSlope);
    designPassFilters (d.engine.monoEngine.chain, d.sampleRate, factor, highActive, highHz, highSlope, lowActive,
                       lowHz, lowSlope);
}

template <typename Function>
void forBothChains (EngineDriver& d, Function&& function)
{
    function (d.engine.stereoEngine.chain);
    function (d.engine.monoEngine.chain);
}

/** Editor command 5: the curve frequencies of grid 0, in both variants. */
void sendCurveFrequencies (EngineDriver& d, const std::vector<double>& f, int which = 0)
{
    for (auto* v : { &d.engine.stereoEngine.grids[which], &d.engine.monoEngine.grids[which] })
        v->setFrequencies (f.data(), static_cast<int> (f.size()), 0.0);
}

/** Magnitude in dB of the engine's response at each frequency, measured by
    running an impulse through it and taking a DFT bin at each frequency. */
std::vector<double> measureImpulseResponse (EngineDriver& d, const std::vector<double>& f, int length)
{
    const double amplitude = 0.01; // small: the legacy mode's saturator stays linear
    std::vector<double> l (static_cast<size_t> (length), 0.0), r (l);
    l[0] = r[0] = amplitude;
    d.processStereoBlock (l.data(), r.data(), length);

    std::vector<double> result;
    for (double hz : f)
    {
        std::complex<double> sum (0.0, 0.0);
        const double step = -2.0 * pi * hz / d.sampleRate;
        for (int n = 0; n < length; ++n)
            sum += l[static_cast<size_t> (n)] * std::polar (1.0, step * n);
        result.push_back (db (std::abs (sum) / amplitude));
    }
    return result;
}

/** The small-signal response of the legacy output saturator,
    c·(1 − z⁻¹) / ((1 + a) − a·z⁻¹) with a = 0.5/tan(π·5/fs), c = a + 0.5. */
double legacySaturatorDb (double hz, double rate)
{
    const double a = 0.5 / std::tan (pi * 5.0 / rate), c = a + 0.5;
    const auto zInverse = std::polar (1.0, -2.0 * pi * hz / rate);
    return db (std::abs (c * (1.0 - zInverse) / ((1.0 + a) - a * zInverse)));
}

//==============================================================================
TEST (FrequencyGrid, PointsOnTheUnitCircleAndNyquistAbove)
{
    const double f[] = { 0.0, 1000.0, 11025.0, 22050.0, 30000.0, 1.0e9 };
    FrequencyGrid grid;
    setFrequencyGrid (grid, f, 6, 44100.0);
    ASSERT_EQ (grid.size(), 6);
    EXPECT_EQ (grid.points[0], Complex (1.0, 0.0));
    EXPECT_NEAR (std::arg (grid.points[1]), 2.0 * pi * 1000.0 / 44100.0, 1e-15);
    EXPECT_NEAR (grid.points[2].real(), 0.0, 1e-15);
    EXPECT_NEAR (grid.points[2].imag(), 1.0, 1e-15);
    for (int k = 3; k < 6; ++k)
        EXPECT_NEAR (std::abs (grid.points[static_cast<size_t> (k)] - Complex (-1.0, 0.0)), 0.0, 1e-15) << k;

    setFrequencyGrid (grid, f, 0, 44100.0);
    EXPECT_EQ (grid.size(), 0);
}

TEST (FrequencyGrid, ScalePhaseIsTheGridOfASlowerRate)
{
    const auto f = logFrequencies (10.0, 20000.0, 50);
    FrequencyGrid fast, slow;
    setFrequencyGrid (fast, f.data(), 50, 88200.0);
    setFrequencyGrid (slow, f.data(), 50, 44100.0);
    const auto scaled = scalePhase (fast, 2.0);
    for (int k = 0; k < 50; ++k)
        EXPECT_NEAR (std::abs (scaled.points[static_cast<size_t> (k)] - slow.points[static_cast<size_t> (k)]), 0.0,
                     1e-12);

    const auto bad = scalePhase (Complex (std::nan (""), 0.0), 2.0);
    EXPECT_FALSE (std::isfinite (bad.real()));
}

// The evaluated forms against the sections themselves: a sine through the
// section settles to the evaluated magnitude.
TEST (ResponseEvaluation, SectionsMatchTheirSteadyStateGain)
{
    StereoBiquad bell;
    Biquad designed;
    designMatchedBell (designed, 1000.0 / 44100.0, 2.0, 4.0);
    copyCoefficients (bell, designed);
    HighPassFilter<Biquad> highPass;
    highPass.kind = passFilterSingle;
    highPass.single.b0 = 0.9;
    highPass.single.b1 = -0.9;
    highPass.single.a1 = 0.8;

    const double hz[] = { 100.0, 1000.0, 5000.0 };
    FrequencyGrid grid;
    setFrequencyGrid (grid, hz, 3, 44100.0);
    Complex bellResponse[3], highResponse[3];
    evaluateBiquad (bell, grid.data(), 3, bellResponse);
    evaluatePassFilter (highPass, grid.data(), 3, highResponse);

    for (int k = 0; k < 3; ++k)
    {
        Biquad run = designed;
        double x1 = 0.0, y1 = 0.0, peakBell = 0.0, peakHigh = 0.0;
        for (int n = 0; n < 44100; ++n)
        {
            double x = std::sin (2.0 * pi * hz[k] * n / 44100.0);
            const double y = 0.9 * x - 0.9 * x1 + 0.8 * y1;
            x1 = x;
            y1 = y;
            processBiquad (run, &x, 1);
            if (n > 40000)
            {
                peakBell = std::max (peakBell, std::abs (x));
                peakHigh = std::max (peakHigh, std::abs (y));
            }
        }
        EXPECT_NEAR (peakBell, std::abs (bellResponse[k]), 2e-3) << hz[k];
        EXPECT_NEAR (peakHigh, std::abs (highResponse[k]), 2e-3) << hz[k];
    }
    // The matched bell reaches its gain at the centre: 1 + 3·D = 4.
    EXPECT_NEAR (std::abs (1.0 + 3.0 * bellResponse[1]), 4.0, 1e-9);
}

//==============================================================================
// The band set: the parallel boost and feedback-cut structure and the solo sum.

struct BandSetFixture : ::testing::Test
{
    BandFilterBank<Biquad> bank;
    FrequencyGrid grid;
    std::vector<double> hz = logFrequencies (10.0, 40000.0, 120);
    static constexpr double rate = 176400.0;

    BandSetFixture()
    {
        initFilterBank (bank);
        setFrequencyGrid (grid, hz.data(), static_cast<int> (hz.size()), rate);
    }

    void setBell (int b, double centreHz, double q, double boost)
    {
        Biquad d;
        designMatchedBell (d, centreHz / rate, q, boost);
        copyCoefficients (bank.sectionsA[b], d);
        bank.bandActive[b] = 1;
    }

    std::vector<Complex> evaluate (const double* gains, bool selectedOnly = false)
    {
        std::vector<Complex> out (hz.size());
        evaluateBandSet (bank, grid.data(), grid.size(), gains, out.data(), selectedOnly);
        return out;
    }

    Complex at (const double* gains, double f)
    {
        const Complex z = gridPoint (f, rate);
        Complex out;
        evaluateBandSet (bank, &z, 1, gains, &out, false);
        return out;
    }
};

TEST_F (BandSetFixture, CutIsTheReciprocalOfTheBoost)
{
    setBell (1, 2000.0, 1.5, 2.0);
    const double boost[] = { 1.0, 2.0, 1.0, 1.0, 1.0 };
    const double cut[] = { 1.0, 0.5, 1.0, 1.0, 1.0 };
    const auto up = evaluate (boost), down = evaluate (cut);
    for (size_t k = 0; k < hz.size(); ++k)
        EXPECT_NEAR (std::abs (up[k]) * std::abs (down[k]), 1.0, 1e-12) << hz[k];
    EXPECT_NEAR (std::abs (at (boost, 2000.0)), 2.0, 1e-9);
    EXPECT_NEAR (std::abs (at (cut, 2000.0)), 0.5, 1e-9);
}

TEST_F (BandSetFixture, BandGainsAreAbsoluteLevels)
{
    setBell (0, 1000.0, 2.0, 2.0);
    setBell (2, 8000.0, 2.0, 2.0);
    const double w = 2.0;
    struct Case { const char* name; double g0, g2; double at1k, at8k; };
    const Case cases[] = {
        { "band at 0 dB under a +6 dB wide band", 1.0, 2.0, 1.0, 2.0 },
        { "every band at the wide gain", 2.0, 2.0, 2.0, 2.0 },
        { "one boost and one cut", 4.0, 1.0, 4.0, 1.0 },
    };
    for (const auto& c : cases)
    {
        const double gains[] = { c.g0, 1.0, c.g2, 1.0, w };
        EXPECT_NEAR (std::abs (at (gains, 1000.0)), c.at1k, 0.02 * c.at1k) << c.name;
        EXPECT_NEAR (std::abs (at (gains, 8000.0)), c.at8k, 0.02 * c.at8k) << c.name;
        EXPECT_NEAR (std::abs (at (gains, 10.0)), w, 1e-3) << c.name; // far from every band
    }
    // Bands at the wide gain take no part at all: flat at W.
    const double flat[] = { w, w, w, w, w };
    for (const auto& h : evaluate (flat))
        EXPECT_NEAR (std::abs (h), w, 1e-12);
}

TEST_F (BandSetFixture, SoloSumsTheSelectedActiveBandsOnly)
{
    setBell (0, 500.0, 1.0, 2.0);
    setBell (1, 3000.0, 1.0, 2.0);
    Biquad inactive;
    designMatchedBell (inactive, 10000.0 / rate, 1.0, 2.0);
    copyCoefficients (bank.sectionsA[3], inactive); // selected but inactive
    bank.selected[1] = bank.selected[3] = 1;
    bank.solo = 1;

    const double gains[] = { 2.0, 3.0, 1.0, 4.0, 0.5 };
    const auto solo = evaluate (gains);
    std::vector<Complex> band1 (hz.size());
    evaluateBiquad (bank.sectionsA[1], grid.data(), grid.size(), band1.data());
    for (size_t k = 0; k < hz.size(); ++k)
        EXPECT_NEAR (std::abs (solo[k] - 3.0 * band1[k]), 0.0, 1e-12) << hz[k];

    // selectedOnly asks for the same sum without the bank's solo flag.
    bank.solo = 0;
    const auto selected = evaluate (gains, true);
    for (size_t k = 0; k < hz.size(); ++k)
        EXPECT_EQ (selected[k], solo[k]);

    bank.selected[1] = 0;
    for (const auto& h : evaluate (gains, true))
        EXPECT_EQ (h, Complex (0.0, 0.0));
}

//==============================================================================
// The engine's curves.

TEST (ResponseCurves, FlatCurveReadsThePolynomialAtUnity)
{
    EngineDriver d;
    sendCurveFrequencies (d, logFrequencies (10.0, 40000.0, 512));
    std::vector<double> curve;
    d.engine.evaluateResponseCurves (0, curve, false);
    ASSERT_EQ (curve.size(), 512u);
    for (double v : curve)
        EXPECT_NEAR (v, -0.026, 0.0005);
    EXPECT_EQ (curve[0], powerToDb (1.0));

    // A flat +6 dB wide band and a silent response: the polynomial is left
    // for the exact form, floored at −50 dB.
    d.setWideGainDb (6.0);
    d.engine.evaluateResponseCurves (0, curve, false);
    EXPECT_NEAR (curve[100], 6.0, 1e-9);
    d.engine.stereoEngine.chain.gainTarget[4] = 0.0;
    d.engine.evaluateResponseCurves (0, curve, false);
    EXPECT_NEAR (curve[100], -50.0, 1e-9);

    // Only grids 0 and 1 exist.
    d.engine.evaluateResponseCurves (2, curve, false);
    EXPECT_TRUE (curve.empty());
    d.engine.evaluateResponseCurves (-1, curve, true);
    EXPECT_TRUE (curve.empty());
}

TEST (ResponseCurves, SecondGridAddsOutputGainAndTheAutoGainTarget)
{
    EngineDriver d;
    const auto f = logFrequencies (10.0, 40000.0, 64);
    sendCurveFrequencies (d, f, 0);
    sendCurveFrequencies (d, f, 1);
    d.setWideGainDb (3.0);
    d.setOutputGainDb (4.0);
    forBothChains (d, [] (auto& c) { c.autoGainEstimate = std::pow (10.0, 3.0 / 20.0); });

    std::vector<double> first, second;
    struct Case { const char* name; bool enabled, delta, solo; double expectedDb; };
    const Case cases[] = {
        { "auto gain heard", true, false, false, 4.0 + 3.0 },
        { "auto gain off", false, false, false, 4.0 },
        { "delta", true, true, false, 4.0 },
        { "solo", true, false, true, 4.0 },
    };
    for (const auto& c : cases)
    {
        forBothChains (d, [&c] (auto& chain) {
            chain.autoGainEnabled = c.enabled;
            chain.delta = c.delta;
            chain.solo[0] = chain.solo[1] = c.solo;
        });
        d.engine.evaluateResponseCurves (0, first, false);
        d.engine.evaluateResponseCurves (1, second, false);
        ASSERT_EQ (first.size(), second.size());
        // Every level here is above the polynomial's range: exact logarithms.
        for (size_t k = 0; k < first.size(); ++k)
            EXPECT_NEAR (second[k] - first[k], c.expectedDb, 1e-9) << c.name << " " << f[k];
    }
}

TEST (ResponseCurves, GridFollowsTheRateAtTheNextRequest)
{
    EngineDriver d (44100.0, 2);
    const std::vector<double> f { 1000.0, 30000.0 };
    sendCurveFrequencies (d, f);
    auto& grid = d.engine.stereoEngine.grids[0];
    std::vector<double> curve;
    d.engine.evaluateResponseCurves (0, curve, false);
    EXPECT_EQ (grid.gridRate, 4.0 * 44100.0);
    EXPECT_NEAR (std::arg (grid.grid.points[1]), 2.0 * pi * 30000.0 / 176400.0, 1e-12);

    d.prepareToPlay (96000.0);
    d.engine.evaluateResponseCurves (0, curve, false);
    EXPECT_EQ (grid.gridRate, 2.0 * 96000.0);
    EXPECT_EQ (grid.frequencies, f);
    EXPECT_NEAR (std::arg (grid.grid.points[1]), 2.0 * pi * 30000.0 / 192000.0, 1e-12);
    const auto& displayPoints = d.engine.stereoEngine.displayPoints();
    ASSERT_EQ (displayPoints.size(), SpectrumAnalyser::numBands);
    EXPECT_NEAR (std::arg (displayPoints.points[0]),
                 2.0 * pi * d.engine.stereoEngine.analyser.getDisplayFrequencies()[0] / 192000.0, 1e-12);
}

// In Eco the high-pass runs at the host rate although the grid is built for
// the oversampled rate: the curve follows the host-rate design.
TEST (ResponseCurves, EcoHighPassFollowsTheHostRateDesign)
{
    EngineDriver d (44100.0, 0);
    ASSERT_EQ (d.engine.stereoEngine.chain.ecoFactor, 2.0);
    designPassFilters (d, true, 50.0, 6);
    const double f = 50.0;
    sendCurveFrequencies (d, { f });
    std::vector<double> curve;
    d.engine.evaluateResponseCurves (0, curve, false);
    EXPECT_NEAR (curve[0], -3.0103, 0.01);
}

/** The legacy quality's linear paths around the equaliser, which the curve
    leaves out: the tracker acts on what the bands change (its emphasis and
    post-filter leave a high-pass near 5.5 Hz), and the output saturator is,
    for small signals, a high-pass near 5 Hz (skipped while solo is heard).
    Returns (what is heard) / (the evaluated response) in dB at w. */
template <typename Chain>
double legacyStagesDb (const Chain& chain, double hz, double hostRate, bool solo)
{
    const auto& t = chain.bandFilters.tracker;
    const Complex w = gridPoint (hz, chain.oversampledRate);
    const SectionSnapshot pre { t.preB0, t.preB1, 0.0, t.preA1, 0.0 };
    const SectionSnapshot post { t.postB0, t.postB1, 0.0, t.postA1, 0.0 };
    const Complex tracker = (1.0 + t.emphasis * pre.at (w)) * post.at (w) * t.outputScale;

    double gains[5];
    for (int b = 0; b < 5; ++b)
        gains[b] = chain.gainTarget[b];
    if (solo)
        for (int b = 0; b < 4; ++b)
            gains[b] = 1.0;
    Complex bands;
    evaluateBandSet (chain.bandFilters, &w, 1, gains, &bands, false);
    const Complex heard = solo ? tracker * bands : 1.0 + tracker * (bands - 1.0);
    return db (std::abs (heard / bands)) + (solo ? 0.0 : legacySaturatorDb (hz, hostRate));
}

/** Band b as a static bell (active, dynamics off) in both variants. */
void setStaticBell (EngineDriver& d, int b, double hz, double q, double gainDb)
{
    test::setBell (d.engine, b, hz, q, gainDb);
    d.engine.setBandDynamics (b, true, 0, false);
}

/** Band solo on one selected band: the engine's, the chains' and the band
    banks' copies, as the processor keeps them. */
void soloBand (EngineDriver& d, int band)
{
    d.setSolo (true, band);
    test::setSelection (d.engine, band);
    forBothChains (d, [band] (auto& chain) {
        for (auto* bank : { &chain.bandFilters, &chain.thresholdFilters })
        {
            bank->solo = 1;
            for (int b = 0; b < 4; ++b)
                bank->selected[b] = b == band;
        }
    });
}

// What the display shows is what the audio does: the static curve against
// the magnitude of the engine's impulse response, in every quality.
TEST (ResponseCurves, StaticCurveMatchesTheImpulseResponse)
{
    struct Band { double hz, q, gainDb; };
    struct Case
    {
        const char* name;
        double wideDb;
        std::vector<Band> bands;
        bool high; double highHz; int highSlope;
        bool low; double lowHz; int lowSlope;
        int solo; // band heard alone, or -1
    };
    const Case cases[] = {
        { "+6 dB wide", 6.0, {}, false, 0, 0, false, 0, 0, -1 },
        { "one boost", 0.0, { { 1000.0, 1.0, 6.0 } }, false, 0, 0, false, 0, 0, -1 },
        { "one cut under a raised wide band", 4.0, { { 3000.0, 2.0, -9.0 } }, false, 0, 0, false, 0, 0, -1 },
        { "overlapping boost and cut, 12 dB/oct high-pass, 24 dB/oct low-pass", -3.0,
          { { 200.0, 0.7, 4.0 }, { 400.0, 1.5, -8.0 } }, true, 40.0, 12, true, 12000.0, 24, -1 },
        { "four bands, 6 dB/oct high-pass, 72 dB/oct low-pass", 1.0,
          { { 80.0, 0.5, 5.0 }, { 900.0, 3.0, -12.0 }, { 2500.0, 1.0, 2.0 }, { 7000.0, 0.8, -4.0 } },
          true, 120.0, 6, true, 15000.0, 72, -1 },
        { "72 dB/oct high-pass, 6 dB/oct low-pass", 0.0, { { 5000.0, 1.0, 3.0 } }, true, 60.0, 72, true, 8000.0, 6, -1 },
        { "solo of a boosted band", -6.0, { { 500.0, 1.0, 9.0 }, { 4000.0, 1.0, -6.0 } }, false, 0, 0, false, 0, 0, 0 },
    };
    const auto f = logFrequencies (20.0, 18000.0, 48);

    // The two-channel variant in every quality; the one-channel twin (Mono
    // mode) in the qualities that share no code path with it.
    struct Run { int quality; int mode; };
    const Run runs[] = { { 0, channelModeStereo }, { 1, channelModeStereo }, { 2, channelModeStereo },
                         { 0, channelModeMono }, { 1, channelModeMono } };
    for (const auto& run : runs)
        for (const auto& c : cases)
        {
            const int quality = run.quality;
            EngineDriver d (44100.0, quality);
            d.setChannelMode (run.mode);
            d.setAutoGain (false); // grid 0 shows the equaliser without it
            d.setWideGainDb (c.wideDb);
            for (size_t b = 0; b < c.bands.size(); ++b)
                setStaticBell (d, static_cast<int> (b), c.bands[b].hz, c.bands[b].q, c.bands[b].gainDb);
            designPassFilters (d, c.high, c.highHz, c.highSlope, c.low, c.lowHz, c.lowSlope);
            if (c.solo >= 0)
                soloBand (d, c.solo);
            d.engine.reset();
            sendCurveFrequencies (d, f);
            std::vector<double> curve;
            d.engine.evaluateResponseCurves (0, curve, false);
            const auto measured = measureImpulseResponse (d, f, 32768);
            for (size_t k = 0; k < f.size(); ++k)
            {
                const double legacy = quality == 1
                    ? (run.mode == channelModeMono
                           ? legacyStagesDb (d.engine.monoEngine.chain, f[k], d.sampleRate, c.solo >= 0)
                           : legacyStagesDb (d.engine.stereoEngine.chain, f[k], d.sampleRate, c.solo >= 0))
                    : 0.0;
                if (curve[k] > -40.0)
                {
                    EXPECT_NEAR (curve[k] + legacy, measured[k], 0.1)
                        << c.name << ", quality " << quality << ", mode " << run.mode << ", " << f[k] << " Hz";
                }
            }
        }
}

//==============================================================================
// The dynamic and threshold curves.

/** A dynamic band (On, split) with its own ratio and times, weighting off. */
void setDynamicBell (EngineDriver& d, int b, double hz, double q, double gainDb, double thresholdDb, double ratio)
{
    test::setBell (d.engine, b, hz, q, gainDb, thresholdDb);
    d.engine.setBandDynamics (b, true, 1, true);
    d.engine.setBandTimes (b, false, ratio, 1.0, 50.0);
}

// The dynamic curve is the static curve with each band at its static gain
// times its current gain change: at a compressed band's centre it reads the
// level change the audio makes, far from it the static curve.
TEST (ResponseCurves, DynamicCurveShowsTheGainChangeHeard)
{
    EngineDriver d (44100.0, 2);
    d.setAutoGain (false);
    d.setSideChainMode (2);
    test::setWeighting (d.engine, false);
    setDynamicBell (d, 1, 1000.0, 1.0, 3.0, -40.0, 2.0);
    setStaticBell (d, 2, 8000.0, 1.0, -4.0);
    d.engine.reset();
    const std::vector<double> f { 1000.0, 8000.0, 30.0 };
    sendCurveFrequencies (d, f);

    std::vector<double> staticCurve, dynamicCurve;
    d.engine.evaluateResponseCurves (0, staticCurve, false);
    d.engine.evaluateResponseCurves (0, dynamicCurve, true);
    for (size_t k = 0; k < f.size(); ++k)
        EXPECT_NEAR (dynamicCurve[k], staticCurve[k], 1e-4) << "at rest, " << f[k]; // rest: 0.00001 dB

    const int n = 44100;
    std::vector<double> l (static_cast<size_t> (n)), r;
    for (int i = 0; i < n; ++i)
        l[static_cast<size_t> (i)] = 0.3 * std::sin (2.0 * pi * 1000.0 * i / 44100.0);
    r = l;
    d.processStereoBlock (l.data(), r.data(), n);
    double peak = 0.0;
    for (int i = n - 4410; i < n; ++i)
        peak = std::max (peak, std::abs (l[static_cast<size_t> (i)]));

    d.engine.evaluateResponseCurves (0, dynamicCurve, true);
    EXPECT_LT (dynamicCurve[0], staticCurve[0] - 10.0);
    EXPECT_NEAR (dynamicCurve[0], db (peak / 0.3), 0.3);
    EXPECT_NEAR (dynamicCurve[2], staticCurve[2], 0.05); // the compressed band's skirt
    EXPECT_NEAR (dynamicCurve[1], staticCurve[1], 0.3);
}

TEST (ResponseCurves, ThresholdCurveDrawsTheDynamicBandsAtTheirThresholds)
{
    EngineDriver d (44100.0, 2);
    setDynamicBell (d, 0, 200.0, 1.0, 0.0, -20.0, 2.0);
    setStaticBell (d, 3, 5000.0, 1.0, 6.0); // static: not part of the line
    const std::vector<double> f { 200.0, 5000.0, 20.0, 15000.0 };
    sendCurveFrequencies (d, f);

    std::vector<double> curve;
    d.engine.evaluateThresholdCurve (curve);
    ASSERT_EQ (curve.size(), f.size());
    // The line uses the sections designed for the bands' gains, so away
    // from the centres it follows their skirts, not a bell at the threshold.
    EXPECT_NEAR (curve[0], -20.0, 0.05);
    EXPECT_NEAR (curve[1], 0.0, 1.0);
    EXPECT_NEAR (curve[3], -0.026, 0.1);

    // The wide band's dynamics on: the rest of the spectrum at its threshold.
    test::setWide (d.engine, 0.0, -10.0);
    d.engine.setBandDynamics (4, true, 1, true);
    d.engine.evaluateThresholdCurve (curve);
    EXPECT_NEAR (curve[0], -20.0, 0.05);
    EXPECT_NEAR (curve[2], -10.0, 1.0);
    EXPECT_NEAR (curve[3], -10.0, 0.05);
    EXPECT_EQ (d.engine.stereoEngine.chain.thresholdFilters.bandActive[3], 0); // static band
    EXPECT_EQ (d.engine.stereoEngine.chain.thresholdFilters.bandActive[0], 1);
}

//==============================================================================
// Thread safety: the display evaluates curves on the message thread while the
// audio thread redesigns the pass filters (slope changes resize cascades) and
// processes audio. Run under ThreadSanitizer (VELL_TSAN) this also checks
// that every value crossing the threads is accessed whole.
TEST (ResponseCurvesConcurrency, CurvesWhileSlopesChangeAndAudioRuns)
{
    EngineDriver d (44100.0, 2);
    d.setSideChainMode (2);
    setDynamicBell (d, 0, 300.0, 1.0, 4.0, -30.0, 3.0);
    setStaticBell (d, 1, 2000.0, 2.0, -6.0);
    sendCurveFrequencies (d, logFrequencies (10.0, 40000.0, 512), 0);
    sendCurveFrequencies (d, logFrequencies (10.0, 40000.0, 512), 1);
    d.engine.reset();

    std::atomic<bool> done { false };
    std::atomic<int> curves { 0 }, oddCurves { 0 };

    std::thread display ([&] {
        std::vector<double> curve;
        for (int i = 0; ! done.load() || i < 4; ++i)
        {
            if (i % 4 == 3)
                d.engine.evaluateThresholdCurve (curve);
            else
                d.engine.evaluateResponseCurves (i % 2, curve, i % 4 == 2);
            if (curve.size() != 512u)
                ++oddCurves;
            curves.fetch_add (1);
        }
    });

    const int slopes[] = { 6, 12, 24, 72 };
    std::vector<double> l (256), r (256);
    for (int change = 0; change < 400; ++change)
    {
        designPassFilters (d, change % 5 != 0, 30.0 + change, slopes[change % 4], change % 7 != 0,
                           12000.0 - 10.0 * change, slopes[(change / 4) % 4]);
        estimateAutoGain (d.engine.stereoEngine.chain);
        estimateAutoGain (d.engine.monoEngine.chain);
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = r[i] = 0.3 * std::sin (0.05 * static_cast<double> (i + 256 * static_cast<size_t> (change)));
        d.processStereoBlock (l.data(), r.data(), static_cast<int> (l.size()));
    }
    done = true;
    display.join();

    EXPECT_GT (curves.load(), 0);
    EXPECT_EQ (oddCurves.load(), 0);
    // Once the writers are quiet the curve is that of the final settings.
    std::vector<double> now, again;
    d.engine.evaluateResponseCurves (0, now, false);
    designPassFilters (d, 399 % 5 != 0, 30.0 + 399, slopes[399 % 4], 399 % 7 != 0, 12000.0 - 3990.0,
                       slopes[(399 / 4) % 4]);
    d.engine.evaluateResponseCurves (0, again, false);
    EXPECT_EQ (now, again);
}

} // namespace
