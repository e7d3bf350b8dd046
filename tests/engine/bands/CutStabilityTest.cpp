// The joint cut's stability guard: its test against roots found independently,
// the factor it chooses, and what band processing and the display make of it.
#include "tests/engine/BandDriver.h"
#include "tests/engine/EngineDriver.h"
#include "engine/bands/CutStability.h"
#include "engine/dynamics/FastDecibels.h"
#include "engine/bands/ParallelBands.h"
#include "engine/analysis/ResponseEvaluation.h"

#include <gtest/gtest.h>

#include <complex>
#include <random>
#include <vector>

using namespace vell;
using namespace vell::test;

namespace
{
constexpr double pi = 3.141592653589793;
using Root = std::complex<long double>;

/** Roots of c[0]·x^n + c[1]·x^(n−1) + … + c[n] by Durand–Kerner iteration in
    long double; empty when it does not settle. */
std::vector<Root> rootsOf (std::vector<long double> c)
{
    const size_t n = c.size() - 1;
    const long double lead = c[0];
    for (auto& v : c)
        v /= lead;
    long double bound = 0.0L; // every root lies within 1 + max |c_k|
    for (size_t k = 1; k <= n; ++k)
        bound = std::max (bound, std::abs (c[k]));
    std::vector<Root> r (n);
    for (size_t k = 0; k < n; ++k)
        r[k] = std::polar (0.5L * (1.0L + bound), 0.4L + 2.0L * 3.14159265358979L * k / n);

    for (int iteration = 0; iteration < 5000; ++iteration)
    {
        long double change = 0.0L;
        for (size_t i = 0; i < n; ++i)
        {
            Root value = 1.0L, denominator = 1.0L;
            for (size_t k = 1; k <= n; ++k)
                value = value * r[i] + c[k];
            for (size_t j = 0; j < n; ++j)
                if (j != i)
                    denominator *= r[i] - r[j];
            const Root step = value / denominator;
            r[i] -= step;
            change = std::max (change, std::abs (step) / (1.0L + std::abs (r[i])));
        }
        if (change < 1e-13L)
            return r;
    }
    return {};
}

/** N = Π A_b + Σ c_b·B_b·Π_{j≠b} A_j in powers of z⁻¹, formed directly. */
std::vector<long double> jointCutInZ (const std::vector<CutBand>& bands)
{
    const auto times = [] (const std::vector<long double>& p, std::vector<long double> q)
    {
        std::vector<long double> out (p.size() + q.size() - 1, 0.0L);
        for (size_t i = 0; i < p.size(); ++i)
            for (size_t j = 0; j < q.size(); ++j)
                out[i + j] += p[i] * q[j];
        return out;
    };
    std::vector<long double> n { 1.0L };
    for (const auto& b : bands)
        n = times (n, { 1.0L, -b.a1, -b.a2 });
    for (size_t k = 0; k < bands.size(); ++k)
    {
        std::vector<long double> term { static_cast<long double> (bands[k].c) };
        term = times (term, { bands[k].b0, bands[k].b1, bands[k].b2 });
        for (size_t j = 0; j < bands.size(); ++j)
            if (j != k)
                term = times (term, { 1.0L, -bands[j].a1, -bands[j].a2 });
        for (size_t i = 0; i < n.size(); ++i)
            n[i] += term[i];
    }
    return n;
}

/** The largest root magnitude of the joint cut, found independently. */
long double largestPole (const std::vector<CutBand>& bands)
{
    long double largest = 0.0L;
    for (const auto& r : rootsOf (jointCutInZ (bands)))
        largest = std::max (largest, std::abs (r));
    return largest;
}

/** The processor's shelves as D_b: (d·s + Q)/(Q·s² + s + Q) placed at
    K·ratio^(1/4) for the low shelf, (Q·s² + d·s)/(Q·s² + s + Q) at
    K·ratio^(−1/4) for the high shelf, d = (√ratio − 1)/(ratio − 1). */
Biquad shelfSection (bool low, double hz, double q, double gainDb, double rate)
{
    const double ratio = gainDb == 0.0 ? 1.01 : dbToGain (std::abs (gainDb));
    const double d = (std::sqrt (ratio) - 1.0) / (ratio - 1.0);
    const double k = std::pow (ratio, low ? 0.25 : -0.25) / std::tan (pi * hz / rate);
    AnalogSection prototype;
    prototype.n2 = low ? 0.0 : q;
    prototype.n1 = d;
    prototype.n0 = low ? q : 0.0;
    prototype.d2 = q;
    prototype.d1 = 1.0;
    prototype.d0 = q;
    Biquad section;
    bilinearBiquad (section, prototype, std::atan (1.0 / k) / pi);
    return section;
}

Biquad lowShelfSection (double hz, double q, double gainDb, double rate)
{
    return shelfSection (true, hz, q, gainDb, rate);
}

/** The fault's settings: a wide bell at 1500 Hz and a steep low shelf at
    400 Hz, both at −18 dB. */
struct Reproducer
{
    double wideDb;
    bool dynamic; // the wide band's dynamics on (resting), so the gains come per frame
};

void setReproducer (EngineDriver& d, const Reproducer& r)
{
    d.setAutoGain (false);
    const auto write = [] (auto& chain)
    {
        const double rate = chain.oversampledRate;
        setBandSection (chain, 0, bellSection (1500.0, 0.5, -18.0, rate));
        setBandSection (chain, 1, lowShelfSection (400.0, 1.6, -18.0, rate));
        chain.gainTarget[0] = chain.gainTarget[1] = dbToGain (-18.0);
    };
    write (d.engine.stereoEngine.chain);
    write (d.engine.monoEngine.chain);
    d.engine.setBandDynamics (0, true, 0, true);
    d.engine.setBandDynamics (1, true, 0, true);
    setWide (d.engine, r.wideDb, 0.0);
    if (r.dynamic)
        d.engine.setBandDynamics (wideBandIndex, true, 1, true);
    d.engine.reset();
}

std::vector<CutBand> reproducerBands (double wideDb, double rate)
{
    const double c = dbToGain (wideDb + 18.0) - 1.0;
    return { cutBand (bellSection (1500.0, 0.5, -18.0, rate), c),
             cutBand (lowShelfSection (400.0, 1.6, -18.0, rate), c) };
}
} // namespace

//==============================================================================
// The Routh–Hurwitz test against the roots themselves, on random polynomials
// of every degree it serves.
TEST (CutStability, HurwitzTestAgreesWithTheRoots)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> coefficient (-1.0, 3.0);
    int agreed[2] = { 0, 0 };
    for (int trial = 0; trial < 4000; ++trial)
    {
        const int degree = 1 + trial % maxCutDegree;
        std::vector<double> a (static_cast<size_t> (degree + 1));
        for (auto& v : a)
            v = coefficient (rng);
        std::vector<long double> descending (a.rbegin(), a.rend());
        const auto roots = rootsOf (descending);
        if (roots.empty())
            continue;
        long double rightmost = -1e30L;
        for (const auto& r : roots)
            rightmost = std::max (rightmost, r.real());
        if (std::abs (rightmost) < 1e-9L)
            continue; // too close to the boundary to judge
        const bool stable = rightmost < 0.0L;
        ASSERT_EQ (isHurwitz (a.data(), degree), stable) << "degree " << degree << ", trial " << trial;
        ++agreed[stable ? 1 : 0];
    }
    EXPECT_GT (agreed[1], 50); // the sample holds stable polynomials as well
    EXPECT_GT (agreed[0], 50);

    const double zeroLead[] = { 1.0, 2.0, 0.0 };
    const double notANumber[] = { 1.0, std::nan (""), 1.0 };
    const double rootAtZero[] = { 0.0, 1.0, 1.0 };
    EXPECT_FALSE (isHurwitz (zeroLead, 2));
    EXPECT_FALSE (isHurwitz (notANumber, 2));
    EXPECT_FALSE (isHurwitz (rootAtZero, 2));
}

// The joint cut's test (sections mapped one by one) against the roots of the
// polynomial expanded in z, for random sections, feedback coefficients and
// margins: poles anywhere in the disc, including close to z = 1.
TEST (CutStability, JointCutTestAgreesWithTheRoots)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    const double radii[] = { 1.0, 0.999, 0.99999 };
    int agreed[2] = { 0, 0 };
    for (int trial = 0; trial < 3000; ++trial)
    {
        std::vector<CutBand> bands (static_cast<size_t> (2 + trial % 3));
        for (auto& b : bands)
        {
            const double r = 1.0 - std::pow (10.0, -0.5 - 3.5 * unit (rng)); // 0.68 .. 0.99997
            const double angle = pi * std::pow (unit (rng), 2.0);
            b.a1 = 2.0 * r * std::cos (angle);
            b.a2 = -r * r;
            b.b0 = 2.0 * unit (rng) - 1.0;
            b.b1 = 2.0 * unit (rng) - 1.0;
            b.b2 = 2.0 * unit (rng) - 1.0;
            b.c = 20.0 * std::pow (unit (rng), 3.0);
        }
        const double radius = radii[trial % 3];
        const long double largest = largestPole (bands);
        if (largest == 0.0L || std::abs (largest - radius) < 1e-7L)
            continue;
        const bool stable = largest < radius;
        ASSERT_EQ (jointCutIsStable (bands.data(), static_cast<int> (bands.size()), 1.0, radius), stable)
            << "trial " << trial << ", largest pole " << static_cast<double> (largest);
        ++agreed[stable ? 1 : 0];
    }
    EXPECT_GT (agreed[1], 100);
    EXPECT_GT (agreed[0], 100);
}

// The fault itself: each band of the pair is stable alone, their joint cut is
// not, and the factor found keeps the joint cut stable with its feedback
// doubled, and no more.
TEST (CutStability, ScaleKeepsTheGainMargin)
{
    const double rate = 48000.0 * 4.0;
    for (double wideDb : { 0.0, 6.0 })
    {
        const auto bands = reproducerBands (wideDb, rate);
        EXPECT_GT (largestPole (bands), 1.0L) << wideDb;
        for (const auto& b : bands)
            EXPECT_LT (largestPole ({ b }), 1.0L);

        const double alpha = stableCutScale (bands.data(), 2);
        EXPECT_GT (alpha, 0.0);
        EXPECT_LT (alpha, 0.5);
        EXPECT_TRUE (jointCutIsStable (bands.data(), 2, cutGainMargin * alpha));
        EXPECT_FALSE (jointCutIsStable (bands.data(), 2, cutGainMargin * (alpha + 1e-6)));
    }

    // A set that passes keeps its coefficients exactly; one band is never
    // limited.
    const auto mild = reproducerBands (-12.0, rate);
    EXPECT_EQ (stableCutScale (mild.data(), 2), 1.0);
    const auto strong = reproducerBands (6.0, rate);
    EXPECT_EQ (stableCutScale (strong.data(), 1), 1.0);
}

// The factor moves continuously with the settings: a cut deepened in small
// steps past the edge never makes the applied cut jump.
TEST (CutStability, ScaleFollowsTheSettingsContinuously)
{
    const double rate = 96000.0;
    double previousEffective = 0.0;
    bool limited = false;
    for (double db = -3.0; db >= -30.0; db -= 0.05)
    {
        auto bands = reproducerBands (0.0, rate);
        const double c = dbToGain (-db) - 1.0;
        for (auto& b : bands)
            b.c = c;
        const double alpha = stableCutScale (bands.data(), 2);
        limited = limited || alpha < 1.0;
        const double effective = alpha * c;
        if (previousEffective > 0.0)
        {
            EXPECT_LT (std::abs (effective - previousEffective), 0.05 * previousEffective) << db;
        }
        previousEffective = effective;
    }
    EXPECT_TRUE (limited);
}

// Why a lone cutting band is never tested: every band our designs produce is
// stable in the feedback path for any c > −1, however far c lies from the
// gain it was designed for (the wide gain sets c, the band's own gain the
// design); the bands' own poles (α = 0) are what a limited set falls back on.
TEST (CutStability, ALoneBandIsStableForEveryFeedback)
{
    for (double rate : { 44100.0, 48000.0 * 8.0, 192000.0 })
        for (double hz : { 10.0, 30.0, 1000.0, 12000.0, 0.25 * rate })
            for (double q : { 0.1, 0.3, 1.0, 1.6, 6.0 })
                for (double db : { -18.0, -0.1, 0.0, 18.0 })
                    for (double c : { -0.999, -0.5, 0.3, 7.0, 62.0, 1.0e4 })
                    {
                        const double shelfHz = std::min (hz, 0.2 * rate);
                        const double shelfQ = std::min (1.6, std::max (0.3, q));
                        for (const auto& band : { cutBand (bellSection (hz, q, db, rate), c),
                                                  cutBand (shelfSection (true, shelfHz, shelfQ, db, rate), c),
                                                  cutBand (shelfSection (false, shelfHz, shelfQ, db, rate), c) })
                        {
                            EXPECT_TRUE (jointCutIsStable (&band, 1, 1.0))
                                << rate << " " << hz << " " << q << " " << db << " " << c;
                            EXPECT_TRUE (jointCutIsStable (&band, 1, 0.0));
                        }
                    }
}

//==============================================================================
// With gains per frame each channel's feedback set is judged on its own: the
// channel whose cuts are too strong is held back and stays bounded, the other
// comes out exactly as it would beside a channel that needs nothing.
TEST (CutStability, EachChannelIsLimitedOnItsOwn)
{
    const double rate = 192000.0;
    const auto run = [rate] (double leftDb, std::vector<double>& x)
    {
        BandFilterBank<StereoBiquad> bank;
        initFilterBank (bank);
        copyCoefficients (bank.sectionsA[0], bellSection (1500.0, 0.5, -18.0, rate));
        copyCoefficients (bank.sectionsA[1], lowShelfSection (400.0, 1.6, -18.0, rate));
        bank.bandActive[0] = bank.bandActive[1] = 1;
        for (size_t start = 0; start < x.size(); start += 2 * maxChunkFrames)
        {
            BandGainTable<2> table;
            table.fill (1.0, maxChunkFrames);
            for (int t = 0; t < maxChunkFrames; ++t)
            {
                const double wobble = 1.0 + 0.05 * std::sin (0.001 * static_cast<double> (start) + 0.2 * t);
                for (int b = 0; b < 2; ++b)
                {
                    table.gain[b][2 * t] = dbToGain (leftDb) * wobble;
                    table.gain[b][2 * t + 1] = dbToGain (-4.0) * wobble;
                }
            }
            applyBandsPerFrame (bank, x.data() + start, maxChunkFrames, table);
        }
    };

    std::mt19937 rng (9);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<double> input (2 * maxChunkFrames * 6000); // 1 s
    for (auto& v : input)
        v = dist (rng);
    auto limited = input, untouched = input;
    run (-18.0, limited);
    run (-4.0, untouched);

    double peak = 0.0;
    for (size_t i = 0; i < input.size(); i += 2)
    {
        ASSERT_EQ (limited[i + 1], untouched[i + 1]) << i;
        peak = std::max (peak, std::abs (limited[i]));
    }
    EXPECT_LE (peak, 4.0);
}

// Each channel's guard finds the frame of its largest cut by its own scan of
// the frames: two channels scan side by side, one channel alone. With strong
// overlapping cuts that need limiting every call, the frame chosen sets α,
// so each channel must come out exactly as the one-channel structure gives
// it, for any frame count.
TEST (CutStability, TwoChannelsAreLimitedAsOneChannelRunsAre)
{
    const double rate = 192000.0;
    BandFilterBank<StereoBiquad> stereo;
    BandFilterBank<Biquad> left, right;
    const Biquad sections[3] = { bellSection (1500.0, 0.5, -18.0, rate), lowShelfSection (400.0, 1.6, -18.0, rate),
                                 bellSection (900.0, 0.7, -18.0, rate) };
    initFilterBank (stereo);
    initFilterBank (left);
    initFilterBank (right);
    for (int b = 0; b < 3; ++b)
    {
        copyCoefficients (stereo.sectionsA[b], sections[b]);
        copyCoefficients (left.sectionsA[b], sections[b]);
        copyCoefficients (right.sectionsA[b], sections[b]);
        stereo.bandActive[b] = left.bandActive[b] = right.bandActive[b] = 1;
    }

    std::mt19937 rng (21);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::uniform_int_distribution<int> frames (1, maxChunkFrames);
    for (int call = 0; call < 300; ++call)
    {
        const int count = frames (rng);
        BandGainTable<2> table;
        BandGainTable<1> tl, tr;
        for (int t = 0; t < count; ++t)
            for (int c = 0; c < 2; ++c)
            {
                // Every band cuts by 12 to 24 dB at every frame, a different
                // amount on each channel, so the largest cut is anywhere.
                auto& mono = c == 0 ? tl : tr;
                const double w = 1.0 + 0.1 * dist (rng);
                mono.gain[4][t] = table.gain[4][2 * t + c] = w;
                for (int b = 0; b < 3; ++b)
                    mono.gain[b][t] = table.gain[b][2 * t + c] = w * dbToGain (-18.0 + 6.0 * dist (rng));
            }
        double x[2 * maxChunkFrames], l[maxChunkFrames], r[maxChunkFrames];
        for (int t = 0; t < count; ++t)
        {
            l[t] = x[2 * t] = dist (rng);
            r[t] = x[2 * t + 1] = dist (rng);
        }
        applyBandsPerFrame (stereo, x, count, table);
        applyBandsPerFrame (left, l, count, tl);
        applyBandsPerFrame (right, r, count, tr);
        for (int t = 0; t < count; ++t)
        {
            ASSERT_EQ (x[2 * t], l[t]) << "call " << call << ", frame " << t;
            ASSERT_EQ (x[2 * t + 1], r[t]) << "call " << call << ", frame " << t;
        }
        ASSERT_LT (stereo.cutMemo[0].alpha, 1.0) << call;
        ASSERT_LT (stereo.cutMemo[1].alpha, 1.0) << call;
    }
}

//==============================================================================
// The reproducer through the engine: a few seconds of noise stay bounded by
// the largest static gain, with chunk-constant and per-frame gains, in both
// variants.
TEST (CutStability, StrongOverlappingCutsStayBounded)
{
    const Reproducer cases[] = { { 0.0, false }, { 6.0, false }, { 0.0, true }, { 6.0, true } };
    for (const auto& r : cases)
        for (int mode : { channelModeStereo, channelModeMono })
        {
            EngineDriver d (48000.0, 2);
            d.setChannelMode (mode);
            setReproducer (d, r);

            std::mt19937 rng (3);
            std::uniform_real_distribution<double> dist (-0.25, 0.25);
            const double bound = 4.0 * dbToGain (r.wideDb) * 0.25;
            double peak = 0.0;
            const int block = 4800;
            std::vector<double> left (block), right (block);
            for (int b = 0; b < 30; ++b) // 3 s
            {
                for (int i = 0; i < block; ++i)
                {
                    left[static_cast<size_t> (i)] = dist (rng);
                    right[static_cast<size_t> (i)] = dist (rng);
                }
                if (mode == channelModeMono)
                    d.processMonoBlock (left.data(), block);
                else
                    d.processStereoBlock (left.data(), right.data(), block);
                for (int i = 0; i < block; ++i)
                    peak = std::max ({ peak, std::abs (left[static_cast<size_t> (i)]),
                                       mode == channelModeMono ? 0.0 : std::abs (right[static_cast<size_t> (i)]) });
            }
            EXPECT_LE (peak, bound) << "wide " << r.wideDb << " dB, dynamic " << r.dynamic << ", mode " << mode;
        }
}

// The display shows the limited cut that is heard: the static curve against
// the engine's impulse response in the guarded case.
TEST (CutStability, CurveOfALimitedCutMatchesTheImpulseResponse)
{
    for (double wideDb : { 0.0, 6.0 })
    {
        EngineDriver d (48000.0, 2);
        setReproducer (d, { wideDb, false });

        std::vector<double> f;
        for (int i = 0; i < 40; ++i)
            f.push_back (30.0 * std::pow (16000.0 / 30.0, i / 39.0));
        for (auto* v : { &d.engine.stereoEngine.grids[0], &d.engine.monoEngine.grids[0] })
            v->setFrequencies (f.data(), static_cast<int> (f.size()), 0.0);
        std::vector<double> curve;
        d.engine.evaluateResponseCurves (0, curve, false);

        const int length = 1 << 16;
        const double amplitude = 0.01;
        std::vector<double> l (static_cast<size_t> (length), 0.0), r (l);
        l[0] = r[0] = amplitude;
        d.processStereoBlock (l.data(), r.data(), length);
        for (size_t k = 0; k < f.size(); ++k)
        {
            std::complex<double> sum = 0.0;
            for (int n = 0; n < length; ++n)
                sum += l[static_cast<size_t> (n)] * std::polar (1.0, -2.0 * pi * f[k] * n / d.sampleRate);
            const double measured = 20.0 * std::log10 (std::abs (sum) / amplitude);
            EXPECT_NEAR (curve[k], measured, 0.1) << "wide " << wideDb << " dB, " << f[k] << " Hz";
        }
    }
}
