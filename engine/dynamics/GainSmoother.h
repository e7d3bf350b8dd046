#pragma once

#include <cmath>

namespace vell
{

/** A 20 Hz bilinear one-pole that moves a gain towards its target once per
    band-processing call (one call per 32 oversampled samples at most), so a
    gain change reaches the signal in small steps instead of a jump. */
struct GainSmoother
{
    double a0 = 1.0, a1 = 0.0, b1 = 0.0;
    double previousTarget = 1.0;
    double value = 1.0;

    /** Coefficients for an update rate of oversampledRate / 32; a pass-through
        when 20 Hz is not below half of it. */
    void prepare (double oversampledRate) noexcept
    {
        const double f = 20.0 / (oversampledRate / 32.0);
        if (! (f < 0.5))
        {
            a0 = 1.0; a1 = 0.0; b1 = 0.0;
            return;
        }
        const double k = 1.0 / std::tan (3.141592653589793 * f);
        a0 = a1 = 1.0 / (k + 1.0);
        b1 = (k - 1.0) / (k + 1.0);
    }

    /** One update towards target; returns the new value. */
    double advance (double target) noexcept
    {
        value = a0 * target + a1 * previousTarget + b1 * value;
        previousTarget = target;
        return value;
    }

    /** Starts at target without a glide. */
    void jumpTo (double target) noexcept { value = previousTarget = target; }
};

} // namespace vell
