#pragma once

#include <cmath>

namespace vell
{

/** 20·log10(x) for meters and curves: a sixth-order polynomial on
    0.1 ≤ x ≤ 1.01 (within 0.09 dB, no logarithm in the common range), the
    exact value floored at 1e-5 (−100 dB) elsewhere. A value that is not a
    number reads as the floor, so a meter never latches onto NaN. */
inline double fastAmplitudeToDb (double x) noexcept
{
    if (x >= 0.1 && x <= 1.01)
        return -31.282444
             + x * (155.674992
             + x * (-520.770336
             + x * (1121.945
             + x * (-1403.141
             + x * (927.08179
             + x * -249.560792)))));

    return std::log (x > 1.0e-5 ? x : 1.0e-5) * 8.685889638065035;
}

/** 10·log10 of a squared magnitude with the same polynomial: half the
    amplitude form, so −0.026 dB for a flat response and −50 dB at most down. */
inline double powerToDb (double m) noexcept
{
    return 0.5 * fastAmplitudeToDb (m);
}

} // namespace vell
