#include "engine/BandDetector.h"

#include "engine/FilterDesign.h"
#include "engine/OnePole.h"

#include <cmath>

namespace vell
{

namespace
{
// Rises from 0 at u = 0 to 1 at u = 1 with three vanishing derivatives at
// both ends. A test value that is not a number (0/0) counts as no rise.
inline double smoothStep (double u) noexcept
{
    if (! (u > 0.0))
        return 0.0;
    if (u > 1.0)
        return 1.0;
    const double u2 = u * u;
    return u2 * u2 * (35.0 + u * (-84.0 + u * (70.0 - 20.0 * u)));
}

constexpr double followFrequencyHz = 183.23389971985694;   // 1 ms
constexpr double averageFrequencyHz = 9.161694985992847;   // 20 ms
constexpr double powerSmootherHz = 7440.476190476191;
constexpr double riseTolerance = 0.025;

// The power ratio (10 dB) from which a transient starts to shorten the
// release; from twice that (13 dB) on the release is the fast one.
const double transientPowerRatio = [] {
    const double a = std::exp (10.0 * 0.1151292546497023);
    return a * a;
}();

// Any frequency from 0.5 on passes the gain through. Times that give no
// finite frequency get 1.0 rather than ∞, so that mixing them with the
// other frequency by weights of 0 never forms 0·∞.
double normalisedTimeFrequency (double ms, double rate) noexcept
{
    if (! (ms > 0.0) || ! (rate > 0.0))
        return 1.0;
    const double f = timeToOnePoleFrequency (ms / 1000.0) / rate;
    return std::isfinite (f) ? f : 1.0;
}
} // namespace

template <int Channels>
void PowerSmoother<Channels>::designBessel (double f) noexcept
{
    ThirdOrderSection designed;
    designBesselLowpass3 (designed, f);
    b0 = designed.b0;
    b1 = designed.b1;
    b2 = designed.b2;
    b3 = designed.b3;
    a0 = 1.0;
    a1 = designed.a1;
    a2 = designed.a2;
    a3 = designed.a3;
    clear();
}

template <int Channels>
void PowerSmoother<Channels>::clear() noexcept
{
    for (int c = 0; c < Channels; ++c)
        x1[c] = x2[c] = x3[c] = y1[c] = y2[c] = y3[c] = 0.0;
}

template <int Channels>
BandDetector<Channels>::BandDetector() noexcept
{
    reset();
}

template <int Channels>
void BandDetector<Channels>::prepare (double oversampledRate) noexcept
{
    powerSmoother.designBessel (powerSmootherHz / oversampledRate);

    const auto follow = makePrewarpedOnePole (followFrequencyHz / oversampledRate);
    followB0 = follow.b0;
    followB1 = follow.b1;
    followA1 = follow.a1;

    const auto average = makePrewarpedOnePole (averageFrequencyHz / oversampledRate);
    averageB0 = average.b0;
    averageB1 = average.b1;
    averageA1 = average.a1;

    fastReleaseFreq = followFrequencyHz / oversampledRate;
}

template <int Channels>
void BandDetector<Channels>::reset() noexcept
{
    powerSmoother.clear();
    for (int c = 0; c < Channels; ++c)
    {
        followX1[c] = followY1[c] = 0.0;
        averageX1[c] = averageY1[c] = 0.0;
        gainX1[c] = gainY1[c] = 1.0;
    }
}

template <int Channels>
void BandDetector<Channels>::setTimes (double attackMs, double releaseMs, double oversampledRate) noexcept
{
    attackFreq = normalisedTimeFrequency (attackMs, oversampledRate);
    releaseFreq = normalisedTimeFrequency (releaseMs, oversampledRate);
    const auto attack = makeUnwarpedOnePole (attackFreq);
    attackB0 = attack.b0;
    attackB1 = attack.b1;
    attackA1 = attack.a1;
    programRelease = 1;
}

template <int Channels>
void BandDetector<Channels>::process (const Chunk& input, Chunk& level, Chunk& gain, double inverseThreshold) noexcept
{
    // Callers pass 1..32 frames; anything else must not run off the buffers.
    const int n = input.count < 0 ? 0 : (input.count > maxChunkFrames ? maxChunkFrames : input.count);
    level.count = n;
    gain.count = n;

    double power[maxChunkFrames][Channels];
    double average[maxChunkFrames][Channels];

    // Power, smoothed by the Bessel low-pass.
    auto& s = powerSmoother;
    for (int i = 0; i < n; ++i)
    {
        for (int c = 0; c < Channels; ++c)
        {
            const double x = input.samples[i * Channels + c];
            const double p = x * x;
            const double y = s.b0 * p + s.b1 * s.x1[c] + s.b2 * s.x2[c] + s.b3 * s.x3[c]
                           + s.a1 * s.y1[c] + s.a2 * s.y2[c] + s.a3 * s.y3[c];
            s.x3[c] = s.x2[c]; s.x2[c] = s.x1[c]; s.x1[c] = p;
            s.y3[c] = s.y2[c]; s.y2[c] = s.y1[c]; s.y1[c] = y;
            power[i][c] = y;
        }
    }

    // The slow average the follower is compared with after transients.
    const bool programDependent = programRelease == 1;
    if (programDependent)
    {
        for (int i = 0; i < n; ++i)
        {
            for (int c = 0; c < Channels; ++c)
            {
                const double p = power[i][c];
                const double y = averageB0 * p + averageB1 * averageX1[c] + averageA1 * averageY1[c];
                averageX1[c] = p;
                averageY1[c] = y;
                average[i][c] = y;
            }
        }
    }

    // Follower: rises are taken at once, falls decay with the 1 ms one-pole.
    for (int i = 0; i < n; ++i)
    {
        for (int c = 0; c < Channels; ++c)
        {
            const double p = power[i][c];
            const double w = smoothStep ((p / followY1[c] - 1.0) / riseTolerance);
            double y = followB0 * p + followB1 * followX1[c] + followA1 * followY1[c];
            y = y * (1.0 - w) + p * w;
            followX1[c] = p;
            followY1[c] = y;
            power[i][c] = y;
            level.samples[i * Channels + c] = std::sqrt (y > 0.0 ? y : 0.0);
        }
    }

    // Gain computer and smoother.
    const bool expands = curve.invRatio > 1.0;
    constexpr double channelShare = 1.0 / Channels;
    for (int i = 0; i < n; ++i)
    {
        double target[Channels];
        for (int c = 0; c < Channels; ++c)
            target[c] = curve.eval (level.samples[i * Channels + c], inverseThreshold);

        double fRelease = releaseFreq;
        if (programDependent)
        {
            double v = 0.0;
            for (int c = 0; c < Channels; ++c)
                v += smoothStep ((power[i][c] / average[i][c] - transientPowerRatio) / transientPowerRatio);
            v *= channelShare;
            fRelease = (1.0 - v) * releaseFreq + v * fastReleaseFreq;
        }

        // r > 0: the gain is moving in the attack direction.
        double w = 0.0;
        for (int c = 0; c < Channels; ++c)
        {
            const double r = expands ? target[c] / gainY1[c] - 1.0 : gainY1[c] / target[c] - 1.0;
            w += smoothStep (r / riseTolerance);
        }
        w *= channelShare;

        double b0, b1, a1;
        if (! expands && w == 1.0)
        {
            b0 = attackB0;
            b1 = attackB1;
            a1 = attackA1;
        }
        else
        {
            const double f = (1.0 - w) * fRelease + w * attackFreq;
            if (! (f == gainFreq))
            {
                const auto k = makeUnwarpedOnePole (f);
                gainB0 = k.b0;
                gainB1 = k.b1;
                gainA1 = k.a1;
                gainFreq = f;
            }
            b0 = gainB0;
            b1 = gainB1;
            a1 = gainA1;
        }

        for (int c = 0; c < Channels; ++c)
        {
            const double y = b0 * target[c] + b1 * gainX1[c] + a1 * gainY1[c];
            gainX1[c] = target[c];
            gainY1[c] = y;
            gain.samples[i * Channels + c] = y;
        }
    }
}

template struct PowerSmoother<1>;
template struct PowerSmoother<2>;
template struct BandDetector<1>;
template struct BandDetector<2>;

} // namespace vell
