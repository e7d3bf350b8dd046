#pragma once

#include <cmath>

namespace vell
{

/** Coefficients of a first-order section y = b0·x + b1·x1 + a1·y1 (the
    feedback coefficient carries the sign that is added). */
struct OnePoleCoefficients
{
    double b0 = 1.0;
    double b1 = 0.0;
    double a1 = 0.0;
};

/** Bilinear one-pole low-pass at the normalised frequency f (cycles per
    sample), with g = tan(π·f) when prewarped and g = π·f otherwise:
    b0 = b1 = g / (1 + g), a1 = (1 − g) / (1 + g). This is the usual
    K = 1/g form multiplied through by g, so that f = 0 gives a hold
    (b0 = b1 = 0, a1 = 1) instead of ∞/∞. From f = 0.5 on, and for a
    frequency that is not a number, the section passes its input through. */
inline OnePoleCoefficients makeOnePoleFromG (double g) noexcept
{
    OnePoleCoefficients c;
    c.b0 = c.b1 = g / (1.0 + g);
    c.a1 = (1.0 - g) / (1.0 + g);
    return c;
}

inline OnePoleCoefficients makePrewarpedOnePole (double f) noexcept
{
    if (! (f < 0.5))
        return {};
    return makeOnePoleFromG (f > 0.0 ? std::tan (3.141592653589793 * f) : 0.0);
}

inline OnePoleCoefficients makeUnwarpedOnePole (double f) noexcept
{
    if (! (f < 0.5))
        return {};
    return makeOnePoleFromG (f > 0.0 ? 3.141592653589793 * f : 0.0);
}

/** The one-pole frequency in Hz of a time constant given in seconds: the
    time in which a step covers all but 10^(-1/2) of its way. */
inline double timeToOnePoleFrequency (double seconds) noexcept
{
    return 1.151292546497023 / (6.283185307179586 * seconds);
}

} // namespace vell
