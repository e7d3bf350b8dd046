#include "engine/chain/OutputStage.h"

#include <cmath>

namespace vell
{

namespace
{
constexpr double pi = 3.141592653589793;

// Reference level -18 dB: the shaping sees the signal 18 dB up.
const double referenceLevel = std::exp (-18.0 * 0.1151292546497023);

// tanh(1) of the Pade form and its exact slope there: the straight
// continuation outside [-1, 1].
constexpr double shapeAtOne = 0.7615941559574054;
constexpr double slopeAtOne = 0.4199743416363573;

// [7/6] Pade approximant of tanh on [-1, 1], straight lines beyond; the
// slope inside is taken as 1 - T^2.
inline void shape (double v, double& t, double& d) noexcept
{
    if (v > 1.0)
    {
        t = shapeAtOne + (v - 1.0) * slopeAtOne;
        d = slopeAtOne;
    }
    else if (v < -1.0)
    {
        t = (v + 1.0) * slopeAtOne - shapeAtOne;
        d = slopeAtOne;
    }
    else
    {
        const double v2 = v * v;
        const double v4 = v2 * v2;
        const double v6 = v4 * v2;
        t = v * (v6 + 378.0 * v4 + 17325.0 * v2 + 135135.0)
              / (28.0 * v6 + 3150.0 * v4 + 62370.0 * v2 + 135135.0);
        d = 1.0 - t * t;
    }
}
} // namespace

void SaturatorState::prepare (double sampleRate) noexcept
{
    a = 0.5 / std::tan (pi * 5.0 / sampleRate);
    c = a + 0.5;
}

double saturateTanh (SaturatorState& s, double x) noexcept
{
    const double u = x / referenceLevel;
    double v = s.vPrev;
    double t = 0.0, d = 0.0;
    for (int step = 0; step < 4; ++step)
    {
        shape (v, t, d);
        v -= (v - u + s.a * (t - s.tPrev)) / (1.0 + s.a * d);
    }
    const double y = (t - s.tPrev) * s.c * referenceLevel;
    s.tPrev = t;
    s.vPrev = v;
    return y;
}

} // namespace vell
