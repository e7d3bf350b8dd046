// Frequency responses of the sections in the engine's convention
// y = b0·x + b1·x1 + b2·x2 + a1·y1 + a2·y2, evaluated independently of the
// designs, and the pole test.
#pragma once

#include "engine/filters/Biquad.h"

#include <cmath>
#include <complex>

namespace DesignTest
{
using Complex = std::complex<double>;
constexpr double pi = 3.141592653589793;

/** Response at normalised frequency f (cycles per sample). */
template <typename Section>
Complex response (const Section& s, double f)
{
    const Complex z1 = std::polar (1.0, -2.0 * pi * f);
    return (s.b0 + s.b1 * z1 + s.b2 * z1 * z1) / (1.0 - s.a1 * z1 - s.a2 * z1 * z1);
}

template <typename Section>
double magnitude (const Section& s, double f) { return std::abs (response (s, f)); }

inline double toDb (double m) { return 20.0 * std::log10 (m); }

/** The analog s that the bilinear transform with constant k maps to
    normalised frequency f: s = j·k·tan(π·f). */
inline Complex bilinearS (double k, double f) { return Complex (0.0, k * std::tan (pi * f)); }

/** Both poles of 1 - a1·z⁻¹ - a2·z⁻² strictly inside the unit circle,
    found from the roots rather than from a stability triangle. */
inline bool polesInside (double a1, double a2)
{
    if (! (std::isfinite (a1) && std::isfinite (a2)))
        return false;
    // z² - a1·z - a2 = 0
    const Complex disc = std::sqrt (Complex (a1 * a1 + 4.0 * a2, 0.0));
    const Complex p1 = (a1 + disc) * 0.5, p2 = (a1 - disc) * 0.5;
    return std::abs (p1) < 1.0 && std::abs (p2) < 1.0;
}

template <typename Section>
bool finiteSection (const Section& s)
{
    return std::isfinite (s.b0) && std::isfinite (s.b1) && std::isfinite (s.b2)
        && std::isfinite (s.a1) && std::isfinite (s.a2);
}
} // namespace DesignTest
