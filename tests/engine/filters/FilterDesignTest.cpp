#include "engine/filters/FilterBank.h"
#include "engine/filters/FilterDesign.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <thread>
#include <vector>

using namespace vell;

namespace
{
using cd = std::complex<double>;
constexpr double pi = 3.141592653589793;

double toDb (double magnitude) { return 20.0 * std::log10 (magnitude); }

/** Frequency response of a section at normalised frequency f, from the
    coefficients (the usual z^-1 form, with the added-feedback convention). */
cd response (const Biquad& s, double f)
{
    const cd z1 = std::polar (1.0, -2.0 * pi * f);
    return (s.b0 + s.b1 * z1 + s.b2 * z1 * z1) / (1.0 - s.a1 * z1 - s.a2 * z1 * z1);
}

cd analog (const AnalogSection& p, cd s)
{
    return (p.n2 * s * s + p.n1 * s + p.n0) / (p.d2 * s * s + p.d1 * s + p.d0);
}

cd analog (const AnalogSectionList& list, cd s)
{
    cd h = 1.0;
    for (const auto& p : list)
        h *= analog (p, s);
    return h;
}

/** The analog frequency that the bilinear transform prewarped at fc maps the
    digital frequency f to (in units of the cutoff). */
double warped (double f, double fc) { return std::tan (pi * f) / std::tan (pi * fc); }

cd cascadeResponse (const AnalogSectionList& prototypes, double fc, double f)
{
    cd h = 1.0;
    for (const auto& p : prototypes)
    {
        Biquad s;
        bilinearBiquad (s, p, fc);
        h *= response (s, f);
    }
    return h;
}

/** Jury's conditions for z³ − a1·z² − a2·z − a3 (all roots inside the unit circle). */
bool isStableThirdOrder (const ThirdOrderSection& s)
{
    const double c2 = -s.a1, c1 = -s.a2, c0 = -s.a3;
    const double p1 = 1.0 + c2 + c1 + c0;
    const double pm1 = -1.0 + c2 - c1 + c0;
    return p1 > 0.0 && -pm1 > 0.0 && std::abs (c0) < 1.0
        && std::abs (c0 * c0 - 1.0) > std::abs (c0 * c2 - c1);
}

bool finite (const Biquad& s)
{
    return std::isfinite (s.b0) && std::isfinite (s.b1) && std::isfinite (s.b2)
        && std::isfinite (s.a1) && std::isfinite (s.a2);
}
} // namespace

//==============================================================================
// The bell: 1 + (G − 1)·D is exactly G at the centre, 1 at DC, and at the
// Nyquist frequency what the analog bell has at ω = π.
TEST (MatchedBell, ExactAtCentreDcAndNyquist)
{
    struct Case { double f, q, gain; };
    const Case cases[] = {
        { 0.001, 0.1, 2.0 },   { 0.01, 0.7, 1.01 },  { 0.05, 1.0, 31.6 }, { 0.1, 6.0, 4.0 },
        { 0.2, 0.4, 0.25 },    { 0.25, 1.0, 2.0 },   { 0.25, 6.0, 0.05 }, { 0.0002, 3.0, 10.0 },
        { 0.125, 0.1, 0.5 },   { 0.24, 2.5, 16.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "f " << c.f << " q " << c.q << " G " << c.gain);
        Biquad d;
        d.x1 = 5.0; // the design clears the state
        designMatchedBell (d, c.f, c.q, c.gain);
        EXPECT_EQ (d.x1, 0.0);
        EXPECT_EQ (d.a0, 1.0);
        ASSERT_TRUE (isStable (d.a1, d.a2));

        const auto bell = [&] (double f) { return std::abs (1.0 + (c.gain - 1.0) * response (d, f)); };

        EXPECT_NEAR (d.b0 + d.b1 + d.b2, 0.0, 1e-12);
        EXPECT_NEAR (bell (0.0), 1.0, 1e-12);
        EXPECT_NEAR (bell (c.f) / c.gain, 1.0, 1e-9);

        // The analog bell at the unwarped centre w, evaluated at s = jπ.
        const double w = 2.0 * pi * c.f;
        const double sg = std::sqrt (c.gain);
        const cd s (0.0, pi);
        const cd prototype = (s * s + s * sg * w / c.q + w * w) / (s * s + s * w / (sg * c.q) + w * w);
        EXPECT_NEAR (bell (0.5) / std::abs (prototype), 1.0, 1e-9);
    }
}

// Centres beyond a quarter of the rate are designed at the quarter (the
// callers' own limit; the closed form fails well before the Nyquist
// frequency), and arguments without a bell give the neutral band D = 0. So
// do gains a rounding away from unity, where the closed form's coefficients
// are not-a-numbers.
TEST (MatchedBell, LimitedCentreAndNeutralForInvalidArguments)
{
    Biquad atQuarter, beyond;
    designMatchedBell (atQuarter, 0.25, 0.1, 2.0);
    for (double f : { 0.3, 0.45, 0.5, 0.9 })
    {
        designMatchedBell (beyond, f, 0.1, 2.0);
        EXPECT_EQ (beyond.b0, atQuarter.b0);
        EXPECT_EQ (beyond.a2, atQuarter.a2);
    }

    const double nan = std::nan ("");
    struct Case { double q, gain; };
    for (const Case c : { Case { 1.0, 1.0 }, Case { 1.0, 0.0 }, Case { 1.0, -2.0 }, Case { 0.0, 2.0 },
                          Case { nan, 2.0 }, Case { 1.0, nan }, Case { 1.0, INFINITY },
                          Case { 6.0, 1.0000000000000004 }, Case { 40.0, 1.0 + 1e-14 },
                          Case { 40.0, 1.0 - 1e-14 }, Case { 1.0, 1.0 - 1e-7 } })
    {
        Biquad d;
        designMatchedBell (d, 0.1, c.q, c.gain);
        EXPECT_EQ (d.b0, 0.0);
        EXPECT_EQ (d.b1, 0.0);
        EXPECT_EQ (d.b2, 0.0);
        EXPECT_EQ (d.a1, 0.0);
        EXPECT_EQ (d.a2, 0.0);
    }
}

// The bilinear transform matches the analog prototype at the prewarped
// frequency, for low-pass, high-pass, band-pass-like and notch prototypes.
TEST (BilinearBiquad, MatchesPrototypeThroughTheTransform)
{
    const AnalogSection prototypes[] = {
        { 0.0, 0.0, 1.0, 1.0, std::sqrt (2.0), 1.0 }, // Butterworth low-pass
        { 1.0, 0.0, 0.0, 1.0, 0.5, 1.0 },             // resonant high-pass
        { 0.0, 0.3, 0.0, 1.0, 0.3, 1.0 },             // band-pass
        { 0.5, 0.1, 2.0, 0.7, 1.3, 1.1 },             // arbitrary
        makeChebyshevSections (1)[0],
        makeHighpassSections (2)[1],
    };
    const double cutoffs[] = { 1e-4, 0.01, 0.1, 0.25, 0.4 };

    for (const auto& p : prototypes)
        for (double fc : cutoffs)
        {
            Biquad s;
            bilinearBiquad (s, p, fc);
            ASSERT_TRUE (isStable (s.a1, s.a2));
            for (double f : { 0.0, 0.3 * fc, fc, 1.7 * fc, 0.49 })
            {
                if (f >= 0.5)
                    continue;
                const cd expected = analog (p, cd (0.0, warped (f, fc)));
                const cd actual = response (s, f);
                EXPECT_NEAR (std::abs (actual - expected), 0.0, 1e-9 * (1.0 + std::abs (expected)))
                    << "fc " << fc << " f " << f;
            }
        }
}

//==============================================================================
// The inverse Chebyshev cascades: −3.01 dB at the cutoff, the stop band never
// above −60 dB, the pass band never above 0 dB; the high-pass mirrors it.
TEST (ChebyshevCascade, HalfPowerAtCutoffAndStopBandBound)
{
    EXPECT_TRUE (makeChebyshevSections (0).empty());
    EXPECT_TRUE (makeHighpassSections (0).empty());

    for (int n : { 1, 2, 3, 6 })
    {
        SCOPED_TRACE (testing::Message() << "sections " << n);
        const auto lowpass = makeChebyshevSections (n);
        const auto highpass = makeHighpassSections (n);
        ASSERT_EQ (lowpass.size(), n);
        ASSERT_EQ (highpass.size(), n);

        EXPECT_NEAR (toDb (std::abs (analog (lowpass, cd (0.0, 1.0)))), -3.0103, 1e-3);
        EXPECT_NEAR (std::abs (analog (lowpass, cd (0.0, 0.0))), 1.0, 1e-12);
        EXPECT_NEAR (toDb (std::abs (analog (highpass, cd (0.0, 1.0)))), -3.0103, 1e-3);

        // The stop band starts where the unscaled design's edge landed.
        const double order = 2.0 * n;
        const double edge = std::cosh (std::acosh (999.9994999998748) / order);
        double peakStop = -1000.0, peakPass = -1000.0;
        for (int i = 0; i <= 4000; ++i)
        {
            const double w = std::pow (10.0, -3.0 + 6.0 * i / 4000.0);
            const double level = toDb (std::abs (analog (lowpass, cd (0.0, w))));
            if (w >= edge)
                peakStop = std::max (peakStop, level);
            peakPass = std::max (peakPass, level);
            // s → 1/s mirrors the response on the log-frequency axis.
            EXPECT_NEAR (std::abs (analog (highpass, cd (0.0, 1.0 / w))),
                         std::abs (analog (lowpass, cd (0.0, w))), 1e-9);
        }
        EXPECT_LE (peakStop, -60.0 + 1e-6);
        EXPECT_GT (peakStop, -60.5); // equiripple: the bound is reached
        EXPECT_LE (peakPass, 1e-9);

        // Digital cascades: exactly −3.01 dB at the cutoff (prewarped).
        for (double fc : { 0.0005, 0.02, 0.2, 0.25 })
        {
            EXPECT_NEAR (toDb (std::abs (cascadeResponse (lowpass, fc, fc))), -3.0103, 1e-3);
            EXPECT_NEAR (toDb (std::abs (cascadeResponse (highpass, fc, fc))), -3.0103, 1e-3);
            for (int i = 1; i < 200; ++i)
            {
                const double f = 0.5 * i / 200.0;
                EXPECT_LE (toDb (std::abs (cascadeResponse (lowpass, fc, f))), 1e-9);
                if (warped (f, fc) >= edge)
                {
                    EXPECT_LE (toDb (std::abs (cascadeResponse (lowpass, fc, f))), -60.0 + 1e-6);
                }
                if (warped (f, fc) <= 1.0 / edge)
                {
                    EXPECT_LE (toDb (std::abs (cascadeResponse (highpass, fc, f))), -60.0 + 1e-6);
                }
            }
        }
    }
}

TEST (ChebyshevCascade, SectionCountIsLimitedToTheLongestSlope)
{
    EXPECT_EQ (makeChebyshevSections (-3).size(), 0);
    EXPECT_EQ (makeChebyshevSections (maxCascadeSections + 5).size(), maxCascadeSections);
}

//==============================================================================
TEST (BesselLowpass3, MatchesPrototypeThroughTheTransform)
{
    // 15 / (s³ + 6s² + 15s + 15), its −3 dB point moved to 1 rad/s.
    const auto prototype = [] (double w) {
        const cd s (0.0, w * 1.75567236868121);
        return 15.0 / (s * s * s + 6.0 * s * s + 15.0 * s + 15.0);
    };

    for (double fc : { 1e-4, 0.003, 0.05, 0.2, 0.45 })
    {
        ThirdOrderSection s;
        s.y1 = 3.0;
        designBesselLowpass3 (s, fc);
        EXPECT_EQ (s.y1, 0.0);
        ASSERT_TRUE (isStableThirdOrder (s)) << fc;

        for (double f : { 0.0, 0.5 * fc, fc, 2.0 * fc, 0.49 })
        {
            if (f >= 0.5)
                continue;
            const cd z1 = std::polar (1.0, -2.0 * pi * f);
            const cd h = (s.b0 + s.b1 * z1 + s.b2 * z1 * z1 + s.b3 * z1 * z1 * z1)
                       / (1.0 - s.a1 * z1 - s.a2 * z1 * z1 - s.a3 * z1 * z1 * z1);
            const cd expected = prototype (warped (f, fc));
            // Far below the rate the direct-form denominator is a small
            // difference of terms near 3: allow for its rounding.
            const double tolerance = 2e-9 * (1.0 + std::pow (1e-3 / fc, 3.0));
            EXPECT_NEAR (std::abs (h - expected), 0.0, tolerance) << "fc " << fc << " f " << f;
        }
        EXPECT_NEAR (toDb (std::abs (prototype (1.0))), -3.0103, 1e-3);
    }
}

TEST (BesselLowpass3, AtOrAboveNyquistIsIdentity)
{
    for (double f : { 0.5, 0.7, 3.0 })
    {
        ThirdOrderSection s;
        designBesselLowpass3 (s, f);
        const double in[4] = { 1.0, -2.0, 0.5, 7.0 };
        double out[4];
        processThirdOrderSection (s, in, out, 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (out[i], in[i]);
    }
}

// Filtering: a long impulse response's DFT equals the designed response, and
// a run split into calls (in place) equals one call.
TEST (BesselLowpass3, ProcessingFollowsTheDesignAcrossCalls)
{
    ThirdOrderSection whole, split;
    designBesselLowpass3 (whole, 0.03);
    designBesselLowpass3 (split, 0.03);

    constexpr int length = 4096;
    std::vector<double> impulse (length, 0.0), a (length), b (length);
    impulse[0] = 1.0;
    processThirdOrderSection (whole, impulse.data(), a.data(), length);
    b = impulse;
    for (int start = 0, step = 1; start < length; start += step, step = step % 37 + 1)
        processThirdOrderSection (split, b.data() + start, b.data() + start, std::min (step, length - start));

    for (int i = 0; i < length; ++i)
        ASSERT_EQ (a[i], b[i]) << i;

    for (double f : { 0.0, 0.01, 0.03, 0.1 })
    {
        cd dft = 0.0;
        for (int i = 0; i < length; ++i)
            dft += a[static_cast<size_t> (i)] * std::polar (1.0, -2.0 * pi * f * i);
        const cd z1 = std::polar (1.0, -2.0 * pi * f);
        const auto& s = whole;
        const cd h = (s.b0 + s.b1 * z1 + s.b2 * z1 * z1 + s.b3 * z1 * z1 * z1)
                   / (1.0 - s.a1 * z1 - s.a2 * z1 * z1 - s.a3 * z1 * z1 * z1);
        EXPECT_NEAR (std::abs (dft - h), 0.0, 1e-9) << f;
    }
}

//==============================================================================
// Every design, at every cutoff the parameters allow and every rate a section
// may run at, gives a stable section with finite coefficients, also where the
// requested frequency reaches or passes the Nyquist frequency of that rate.
TEST (FilterDesign, StableForEveryCutoffAndRate)
{
    const double hostRates[] = { 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    const AnalogSectionList cascades[] = { makeChebyshevSections (1), makeChebyshevSections (2),
                                           makeChebyshevSections (6), makeHighpassSections (1),
                                           makeHighpassSections (2), makeHighpassSections (6) };

    for (double host : hostRates)
        for (int factor : { 1, 2, 4 })
            for (int i = 0; i <= 120; ++i)
            {
                const double hz = 10.0 * std::pow (4000.0, i / 120.0); // 10 Hz .. 40 kHz
                const double f = hz / (host * factor);
                SCOPED_TRACE (testing::Message() << hz << " Hz at " << host << " x" << factor);

                for (const auto& list : cascades)
                    for (const auto& p : list)
                    {
                        Biquad s;
                        bilinearBiquad (s, p, f);
                        ASSERT_TRUE (finite (s));
                        ASSERT_TRUE (isStable (s.a1, s.a2));
                    }

                for (double q : { 0.1, 0.7, 6.0, 40.0 })
                    for (double gain : { 1.01, 2.0, 31.6, 0.5, 0.03 })
                    {
                        Biquad s;
                        designMatchedBell (s, f, q, gain);
                        ASSERT_TRUE (finite (s)) << "q " << q << " G " << gain;
                        ASSERT_TRUE (isStable (s.a1, s.a2)) << "q " << q << " G " << gain;
                    }

                ThirdOrderSection bessel;
                designBesselLowpass3 (bessel, f);
                if (f < 0.5)
                {
                    ASSERT_TRUE (isStableThirdOrder (bessel));
                }
            }
}

// A request at or above the Nyquist frequency is designed at the limit: a
// low-pass there passes the audible band, a high-pass there blocks it.
TEST (FilterDesign, CutoffAtOrAboveNyquistIsLimited)
{
    for (double f : { 0.5, 0.625, 2.5 })
    {
        Biquad limited, atLimit;
        bilinearBiquad (limited, makeChebyshevSections (1)[0], f);
        bilinearBiquad (atLimit, makeChebyshevSections (1)[0], maxDesignFrequency);
        EXPECT_EQ (limited.b0, atLimit.b0);
        EXPECT_EQ (limited.a1, atLimit.a1);
        EXPECT_EQ (limited.a2, atLimit.a2);
        EXPECT_NEAR (std::abs (cascadeResponse (makeChebyshevSections (6), f, 0.1)), 1.0, 1e-3);
        EXPECT_LT (std::abs (cascadeResponse (makeHighpassSections (6), f, 0.1)), 1e-3);
    }
}

//==============================================================================
TEST (BiquadVector, ResizeKeepsSectionsAndAddsUnity)
{
    BiquadVector<StereoBiquad> v;
    const StereoBiquad* storage = v.data();
    EXPECT_EQ (v.size(), 0);

    v.resize (2);
    for (int i = 0; i < 2; ++i)
    {
        v[i].b0 = 0.5 + i;
        v[i].a1 = 0.25;
        v[i].x1[1] = 3.0 + i;
        v[i].y2[0] = -1.0;
    }

    // 24 → 72 dB/oct: the first two keep everything, four unity sections follow.
    v.resize (6);
    EXPECT_EQ (v.size(), 6);
    EXPECT_EQ (v.data(), storage); // never moves
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (v[i].b0, 0.5 + i);
        EXPECT_EQ (v[i].x1[1], 3.0 + i);
        EXPECT_EQ (v[i].y2[0], -1.0);
    }
    for (int i = 2; i < 6; ++i)
    {
        EXPECT_EQ (v[i].b0, 1.0);
        EXPECT_EQ (v[i].a0, 1.0);
        EXPECT_EQ (v[i].a1, 0.0);
        EXPECT_EQ (v[i].x1[1], 0.0);
    }

    // Shortened and grown again: the returning sections are fresh.
    v[3].b0 = 9.0;
    v.resize (1);
    v.resize (4);
    EXPECT_EQ (v[0].b0, 0.5);
    EXPECT_EQ (v[3].b0, 1.0);

    v.resize (100);
    EXPECT_EQ (v.size(), maxCascadeSections);
    v.resize (-1);
    EXPECT_EQ (v.size(), 0);
}

TEST (BiquadVector, CascadeAssemblyKeepsStateOnACutoffChange)
{
    BiquadVector<Biquad> v;
    setCascadeSections (v, makeChebyshevSections (2), 0.01);
    v[0].x1 = 0.75;
    v[1].y1 = -0.5;

    setCascadeSections (v, makeChebyshevSections (2), 0.02);
    EXPECT_EQ (v[0].x1, 0.75);
    EXPECT_EQ (v[1].y1, -0.5);
    Biquad expected;
    bilinearBiquad (expected, makeChebyshevSections (2)[1], 0.02);
    EXPECT_EQ (v[1].b0, expected.b0);
    EXPECT_EQ (v[1].a2, expected.a2);

    setCascadeSections (v, makeChebyshevSections (6), 0.02);
    EXPECT_EQ (v.size(), 6);
    EXPECT_EQ (v[0].x1, 0.75);
    EXPECT_EQ (v[5].x1, 0.0);
    bilinearBiquad (expected, makeChebyshevSections (6)[5], 0.02);
    EXPECT_EQ (v[5].b1, expected.b1);
}

// The display reads a cascade on another thread while slopes change: the
// sections never move and every count it sees covers written sections.
TEST (BiquadVector, ReaderSeesValidSectionsWhileTheCountChanges)
{
    LowPassFilter<StereoBiquad> lowPass;
    std::atomic<bool> done { false };
    std::atomic<bool> bad { false };

    std::thread reader ([&] {
        while (! done.load())
        {
            const int n = lowPass.sections.size();
            if (n < 0 || n > maxCascadeSections)
                bad = true;
            for (int i = 0; i < n; ++i)
                if (! (loadShared (lowPass.sections[i].a0) == 1.0))
                    bad = true;
        }
    });

    for (int i = 0; i < 20000; ++i)
        setCascadeSections (lowPass.sections, makeChebyshevSections (i % 2 == 0 ? 6 : 1), 0.01 + 1e-6 * i);

    done = true;
    reader.join();
    EXPECT_FALSE (bad.load());
}

//==============================================================================
TEST (FilterBank, InitialisationRestoresStartValues)
{
    BandFilterBank<StereoBiquad> bank;
    bank.solo = 1;
    bank.selected[2] = 1;
    bank.bandActive[3] = 1;
    bank.sectionsA[1].b1 = 0.3;
    bank.sectionsA[1].y1[1] = 2.0;
    bank.tracker.position[1] = 0.4;
    bank.tracker.preB0 = 0.1;
    bank.tracker.postY1[0] = 5.0;
    bank.tracker.outputScale = 1.05;
    bank.tracker.emphasis = 2000.0;

    initFilterBank (bank);
    EXPECT_EQ (bank.solo, 0);
    for (int b = 0; b < numEqBands; ++b)
    {
        EXPECT_EQ (bank.selected[b], 0);
        EXPECT_EQ (bank.bandActive[b], 0);
        EXPECT_EQ (bank.sectionsA[b].b0, 1.0);
        EXPECT_EQ (bank.sectionsA[b].b1, 0.0);
        EXPECT_EQ (bank.sectionsA[b].y1[1], 0.0);
    }
    EXPECT_NEAR (bank.tracker.limit, std::pow (10.0, 42.0 / 20.0), 1e-9);
    EXPECT_EQ (bank.tracker.position[1], 0.0);
    EXPECT_EQ (bank.tracker.preB0, 1.0);
    EXPECT_EQ (bank.tracker.postB0, 1.0);
    EXPECT_EQ (bank.tracker.postY1[0], 0.0);
    EXPECT_EQ (bank.tracker.outputScale, 1.0);
    EXPECT_EQ (bank.tracker.emphasis, 2000.0); // set by prepare, kept

    BandFilterBank<Biquad> mono;
    mono.sectionsA[0].x2 = 1.0;
    initFilterBank (mono);
    EXPECT_EQ (mono.sectionsA[0].x2, 0.0);
    EXPECT_NEAR (mono.tracker.limit, std::pow (10.0, 42.0 / 20.0), 1e-9);
}

// The processing helpers run the recursion with the added-feedback sign: a
// stereo section filters both lanes exactly as two one-channel sections.
TEST (Biquad, StereoLanesMatchOneChannelSections)
{
    Biquad design;
    bilinearBiquad (design, makeChebyshevSections (1)[0], 0.05);
    Biquad left = design, right = design;
    StereoBiquad stereo;
    copyCoefficients (stereo, design);

    std::vector<double> l (64), r (64), frames (128);
    for (int i = 0; i < 64; ++i)
    {
        l[static_cast<size_t> (i)] = std::sin (0.3 * i);
        r[static_cast<size_t> (i)] = i == 0 ? 1.0 : 0.0;
        frames[static_cast<size_t> (2 * i)] = l[static_cast<size_t> (i)];
        frames[static_cast<size_t> (2 * i + 1)] = r[static_cast<size_t> (i)];
    }
    processBiquad (left, l.data(), 64);
    processBiquad (right, r.data(), 64);
    processBiquad (stereo, frames.data(), 64);
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ (frames[static_cast<size_t> (2 * i)], l[static_cast<size_t> (i)]);
        EXPECT_EQ (frames[static_cast<size_t> (2 * i + 1)], r[static_cast<size_t> (i)]);
    }

    // Impulse response against the transfer function (sign of a1, a2).
    cd dft = 0.0;
    for (int i = 0; i < 64; ++i)
        dft += r[static_cast<size_t> (i)] * std::polar (1.0, -2.0 * pi * 0.01 * i);
    EXPECT_NEAR (std::abs (dft - response (design, 0.01)), 0.0, 1e-3);
}
