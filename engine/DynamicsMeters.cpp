#include "engine/DynamicsMeters.h"

#include "engine/FastDecibels.h"
#include "engine/OnePole.h"

#include <cmath>

namespace vell
{

namespace
{
constexpr double gainSmoothingHz = 318.30988618379064; // 0.5 ms
constexpr double meterHz = 0.5305164769729844;         // 0.3 s
constexpr double updateInterval = 32.0;                 // oversampled samples per update

// Both meters show their value through a 0.3 s one-pole at the update rate.
template <typename Meter>
void setMeterOnePole (Meter& meter, double oversampledRate) noexcept
{
    const auto k = makePrewarpedOnePole (meterHz / (oversampledRate / updateInterval));
    meter.meterB0 = k.b0;
    meter.meterB1 = k.b1;
    meter.meterA1 = k.a1;
}

int framesOf (int count) noexcept
{
    return count < 0 ? 0 : (count > maxChunkFrames ? maxChunkFrames : count);
}
} // namespace

template <int Channels>
GainMeter<Channels>::GainMeter() noexcept
{
    reset();
}

template <int Channels>
void GainMeter<Channels>::prepare (double oversampledRate) noexcept
{
    const auto smooth = makePrewarpedOnePole (gainSmoothingHz / oversampledRate);
    smoothB0 = smooth.b0;
    smoothB1 = smooth.b1;
    smoothA1 = smooth.a1;
    setMeterOnePole (*this, oversampledRate);
}

template <int Channels>
void GainMeter<Channels>::reset() noexcept
{
    for (int c = 0; c < Channels; ++c)
        smoothX1[c] = smoothY1[c] = 1.0;
    storeShared (value, 0.0);
}

template <int Channels>
void GainMeter<Channels>::update (const AudioChunk<Channels>& gain, bool expansion) noexcept
{
    const int n = framesOf (gain.count);
    if (n == 0)
        return;

    // Frame by frame with the channels side by side, so their recursions
    // overlap instead of running one after the other.
    double x1[Channels], y1[Channels], lowest[Channels];
    for (int c = 0; c < Channels; ++c)
    {
        x1[c] = smoothX1[c];
        y1[c] = smoothY1[c];
    }
    for (int i = 0; i < n; ++i)
    {
        for (int c = 0; c < Channels; ++c)
        {
            const double x = gain.samples[i * Channels + c];
            const double y = smoothB0 * x + smoothB1 * x1[c] + smoothA1 * y1[c];
            x1[c] = x;
            y1[c] = y;
            lowest[c] = (i == 0 || y < lowest[c]) ? y : lowest[c];
        }
    }
    double m = 0.0;
    for (int c = 0; c < Channels; ++c)
    {
        smoothX1[c] = x1[c];
        smoothY1[c] = y1[c];
        m += lowest[c];
    }
    m *= 1.0 / Channels;

    const double d = fastAmplitudeToDb (m);
    const double smoothed = meterB0 * d + meterB1 * meterX1 + meterA1 * meterY1;
    meterX1 = d;

    // Attack direction at once, the way back smoothed.
    const bool rises = d > value;
    meterY1 = (rises == expansion) ? d : smoothed;
    storeShared (value, meterY1);
}

template <int Channels>
void GainMeter<Channels>::idle() noexcept
{
    if (value > gainMeterRestDb)
    {
        meterX1 = meterY1 = gainMeterRestDb;
        storeShared (value, gainMeterRestDb);
        return;
    }
    meterY1 = meterB0 * gainMeterRestDb + meterB1 * meterX1 + meterA1 * meterY1;
    meterX1 = gainMeterRestDb;
    storeShared (value, meterY1);
}

template <int Channels>
void LevelMeter<Channels>::prepare (double oversampledRate) noexcept
{
    setMeterOnePole (*this, oversampledRate);
}

template <int Channels>
void LevelMeter<Channels>::reset() noexcept
{
    for (int c = 0; c < Channels; ++c)
        smoothX1[c] = smoothY1[c] = 0.0;
    meterX1 = meterY1 = levelMeterFloorDb;
    storeShared (value, levelMeterFloorDb);
}

template <int Channels>
void LevelMeter<Channels>::update (const AudioChunk<Channels>& level) noexcept
{
    const int n = framesOf (level.count);
    if (n == 0)
        return;

    double sum = 0.0;
    for (int i = 0; i < n * Channels; ++i)
        sum += level.samples[i];
    const double a = std::abs (sum / (n * Channels)); // mean of the channels' means

    const double d = a < 1.0e-10 ? levelMeterFloorDb : std::log (a) * 8.685889638065035;
    if (value > d)
    {
        meterY1 = meterB0 * d + meterB1 * meterX1 + meterA1 * meterY1;
        meterX1 = d;
    }
    else
    {
        meterX1 = meterY1 = d;
    }
    storeShared (value, meterY1);
}

template <int Channels>
void LevelMeter<Channels>::idle() noexcept
{
    if (value > levelMeterFloorDb)
    {
        meterY1 = meterB0 * levelMeterFloorDb + meterB1 * meterX1 + meterA1 * meterY1;
        meterX1 = levelMeterFloorDb;
        storeShared (value, meterY1);
        return;
    }
    meterX1 = meterY1 = levelMeterFloorDb;
    storeShared (value, levelMeterFloorDb);
}

template struct GainMeter<1>;
template struct GainMeter<2>;
template struct LevelMeter<1>;
template struct LevelMeter<2>;

} // namespace vell
