/*
 * Designs the coefficients of the engine's recursive filters and runs its third-order section.
 * makeChebyshevSections builds analog low-pass prototypes, toHighpassSections mirrors them, and
 * bilinearBiquad maps each prototype onto a digital section at a normalised frequency.
 * designMatchedBell and designBesselLowpass3 fill their records directly, and each design resets
 * its record first, state included. initFilterBank returns a band bank to its start values but
 * keeps the tracker's emphasis weight, which prepare sets.
 */
#include "engine/filters/FilterDesign.h"
#include "engine/filters/FilterBank.h"

#include <cmath>
#include <complex>

namespace vell
{

namespace
{
constexpr double pi = 3.141592653589793;
constexpr double twoPi = 6.283185307179586;
constexpr double piSquared = 9.869604401089358;

// Bell gains nearer unity than this are designed as the neutral band.
constexpr double nearUnityBellGain = 1.0e-6;

// ln 10 / 20: decibels to a natural-log exponent.
constexpr double decibelsToNepers = 0.1151292546497023;

double limitFrequency (double f, double highest = maxDesignFrequency) noexcept
{
    // The negated comparison sends NaN, zero and negatives to the lowest frequency; for example, f
    // = 0.3 with highest 0.25 returns 0.25.
    if (! (f >= minDesignFrequency)) // also catches NaN
        return minDesignFrequency;
    return f > highest ? highest : f;
}
} // namespace

//==============================================================================
void designMatchedBell (Biquad& s, double f, double q, double gain) noexcept
{
    s = Biquad();
    // The closed form divides by g − 1: within a millionth of unity its own
    // rounding is as large as the bell (and nearer still the coefficients
    // turn into not-a-numbers that the filters would keep), while such a bell
    // differs from none by less than 0.00001 dB.
    if (! (gain > 0.0 && q > 0.0) || std::abs (gain - 1.0) < nearUnityBellGain || ! std::isfinite (gain)
        || ! std::isfinite (q))
    {
        s.b0 = 0.0; // D = 0: the band leaves the signal alone
        return;
    }

    // The centre is limited to a quarter of the rate so that the square roots below keep real
    // arguments for the bells the callers ask for.
    f = limitFrequency (f, maxBellFrequency);
    const double G = gain;
    const double w = twoPi * f;
    const double K = 1.0 / std::tan (0.5 * w);
    const double g = G * G;
    const double B = G * q * q;

    // The prototype's squared gain at the Nyquist frequency.
    const double w2 = w * w;
    const double A = B * (piSquared - w2) * (piSquared - w2);
    const double Z = (A + g * piSquared * w2) / (w2 * piSquared + A);

    // E divides U and V and is zero only when g = 1, which the near-unity guard above has already
    // turned away.
    const double E = B * (g - 1.0);
    const double U = (2.0 * Z * B + g * g - g * (0.25 * B * (Z + 7.0) + Z)) / E;
    const double V = ((1.0 - 2.0 * B) * g - Z + 0.25 * B * (7.0 * Z + 1.0)) / E;

    const double R = std::sqrt ((g - Z) / (g - 1.0));
    const double S = std::sqrt (Z);
    const double T = std::sqrt (2.0 * R + V);
    const double Y = std::sqrt (2.0 * S * R + U);

    const double K2 = K * K;
    // Each coefficient below is divided by M, which carries G − 1, so the section is the unit
    // difference D rather than the bell itself.
    const double M = (K2 + T * K + R) * (G - 1.0);

    s.b0 = K * ((S - 1.0) * K + Y - T) / M;
    s.b1 = -2.0 * K2 * (S - 1.0) / M;
    s.b2 = K * ((S - 1.0) * K + T - Y) / M;
    s.a1 = 2.0 * (K2 - R) * (G - 1.0) / M;
    s.a2 = -(K2 - T * K + R) * (G - 1.0) / M;
}

void bilinearBiquad (Biquad& s, const AnalogSection& p, double f) noexcept
{
    f = limitFrequency (f);
    // K = cot(π·f) prewarps so that the prototype's 1 rad/s falls exactly at f; f = 0.25 gives K =
    // 1.
    const double K = 1.0 / std::tan (pi * f);
    const double K2 = K * K;
    const double P = p.d2 * K2 + p.d1 * K + p.d0;

    s = Biquad();
    s.b0 = (p.n2 * K2 + p.n1 * K + p.n0) / P;
    s.b1 = 2.0 * (p.n0 - p.n2 * K2) / P;
    s.b2 = (p.n2 * K2 - p.n1 * K + p.n0) / P;
    // Feedback coefficients are stored with the sign they are added with in the recursion,
    // matching isStable's 1 − a1·z⁻¹ − a2·z⁻², hence the negated a2.
    s.a1 = 2.0 * (p.d2 * K2 - p.d0) / P;
    s.a2 = -(p.d2 * K2 - p.d1 * K + p.d0) / P;
}

AnalogSectionList makeChebyshevSections (int n) noexcept
{
    AnalogSectionList list;
    // Clamps the section count to 0..maxCascadeSections; n = −3 yields an empty list.
    list.count = n < 0 ? 0 : (n > maxCascadeSections ? maxCascadeSections : n);
    if (list.count == 0)
        return list;

    // Stop band 60 dB down: L = sqrt (10^6 − 1).
    const double L = 999.9994999998748;
    // Each section adds a pole pair, so n = 3 gives a sixth-order filter.
    const double order = 2.0 * list.count;
    const double mu = std::asinh (L) / order;
    // Rescales the response so that the −3 dB point lies at 1 rad/s.
    const double W = std::cosh (std::acosh (L) / order);

    for (int k = 1; k <= list.count; ++k)
    {
        // Pole angles are spread evenly; with k = 1 and order 4, theta = π/8.
        const double theta = (2.0 * k - 1.0) * (0.5 * pi) / order;
        const std::complex<double> p (-std::sin (theta) * std::sinh (mu), std::cos (theta) * std::cosh (mu));
        const std::complex<double> rho = 1.0 / p;
        const double u = 1.0 / std::cos (theta);
        const double rho2 = std::norm (rho);

        AnalogSection& s = list[k - 1];
        s.n2 = 1.0 / (u * u * W * W);
        s.n1 = 0.0;
        s.n0 = 1.0;
        s.d2 = 1.0 / (rho2 * W * W);
        s.d1 = -2.0 * rho.real() / (rho2 * W);
        s.d0 = 1.0;
    }
    return list;
}

AnalogSectionList toHighpassSections (const AnalogSectionList& list) noexcept
{
    AnalogSectionList result;
    result.count = list.count;
    for (int i = 0; i < list.count; ++i)
    {
        const AnalogSection& s = list[i];
        // s → 1/s, after multiplying through by s², reverses each polynomial's coefficients: n2·s²
        // + n1·s + n0 becomes n0·s² + n1·s + n2.
        result[i] = AnalogSection { s.n0, s.n1, s.n2, s.d0, s.d1, s.d2 };
    }
    return result;
}

AnalogSectionList makeHighpassSections (int n) noexcept
{
    return toHighpassSections (makeChebyshevSections (n));
}

//==============================================================================
void designBesselLowpass3 (ThirdOrderSection& s, double f) noexcept
{
    s = ThirdOrderSection();
    // NaN and any f ≥ 0.5 fail this test and leave the default-constructed section.
    if (! (f < 0.5))
        return; // identity

    f = f < minDesignFrequency ? minDesignFrequency : f;

    // 15 / (s³ + 6s² + 15s + 15) has its −3 dB point at 1.75567 rad/s.
    const double K = 1.75567236868121 / std::tan (pi * f);
    const double K2 = K * K;
    const double K3 = K2 * K;
    const double P = K3 + 6.0 * K2 + 15.0 * K + 15.0;

    s.b0 = s.b3 = 15.0 / P;
    s.b1 = s.b2 = 45.0 / P;
    s.a1 = (3.0 * K3 + 6.0 * K2 - 15.0 * K - 45.0) / P;
    s.a2 = (-3.0 * K3 + 6.0 * K2 + 15.0 * K - 45.0) / P;
    s.a3 = (K3 - 6.0 * K2 + 15.0 * K - 15.0) / P;
}

void processThirdOrderSection (ThirdOrderSection& s, const double* input, double* output, int count) noexcept
{
    // The state is kept in locals and written back once at the end; each input sample is read
    // before its output is stored, so in-place use works.
    double x1 = s.x1, x2 = s.x2, x3 = s.x3;
    double y1 = s.y1, y2 = s.y2, y3 = s.y3;
    for (int i = 0; i < count; ++i)
    {
        const double x = input[i];
        const double y = s.b0 * x + s.b1 * x1 + s.b2 * x2 + s.b3 * x3
                       + s.a1 * y1 + s.a2 * y2 + s.a3 * y3;
        x3 = x2; x2 = x1; x1 = x;
        y3 = y2; y2 = y1; y1 = y;
        output[i] = y;
    }
    s.x1 = x1; s.x2 = x2; s.x3 = x3;
    s.y1 = y1; s.y2 = y2; s.y3 = y3;
}

bool isStable (double a1, double a2) noexcept
{
    // Denominator 1 − a1·z⁻¹ − a2·z⁻²: the stability triangle.
    return std::abs (a2) < 1.0 && std::abs (a1) < 1.0 - a2;
}

//==============================================================================
namespace
{
template <typename Section>
void initBank (BandFilterBank<Section>& bank) noexcept
{
    bank.solo = 0;
    for (int b = 0; b < numEqBands; ++b)
    {
        bank.selected[b] = 0;
        bank.sectionsA[b] = Section();
        bank.bandActive[b] = 0;
    }

    auto& t = bank.tracker;
    // The reset below would clear the emphasis weight, so it is saved and restored around it.
    const double emphasis = t.emphasis; // prepare owns it
    t = NonlinearTracker<Section::channels>();
    // +42 dB as a linear factor, about 125.9.
    t.limit = std::exp (42.0 * decibelsToNepers);
    t.emphasis = emphasis;
}
} // namespace

void initFilterBank (BandFilterBank<Biquad>& bank) noexcept { initBank (bank); }
void initFilterBank (BandFilterBank<StereoBiquad>& bank) noexcept { initBank (bank); }

} // namespace vell
