/*
 * Drives a gain meter and a level meter from processed chunks. The gain meter smooths each gain
 * sample with a 0.5 ms one-pole, takes each channel's lowest value in the chunk and shows the
 * channel mean in dB. The level meter shows the mean of the chunk's level samples in dB. Both
 * displays then pass through a 0.3 s one-pole clocked once per 32 oversampled samples, jumping in
 * one direction and gliding in the other, and publish through storeShared. prepare sets the
 * coefficients before update; idle moves a display toward its rest value, and updateMeters runs
 * several meters interleaved frame by frame.
 */
#include "engine/DynamicsMeters.h"

#include "engine/FastDecibels.h"
#include "engine/OnePole.h"

#include <cmath>

namespace vell
{

namespace
{
// Corner frequency 1/(2π·0.5 ms); meterHz below is 1/(2π·0.3 s) in the same way.
constexpr double gainSmoothingHz = 318.30988618379064; // 0.5 ms
constexpr double meterHz = 0.5305164769729844;         // 0.3 s
constexpr double updateInterval = 32.0;                 // oversampled samples per update

// Both meters show their value through a 0.3 s one-pole at the update rate.
template <typename Meter>
void setMeterOnePole (Meter& meter, double oversampledRate) noexcept
{
    // Normalised to the update rate: at 96 kHz oversampled there are 3000 updates per second,
    // giving 0.5305/3000 ≈ 1.77·10⁻⁴.
    const auto k = makePrewarpedOnePole (meterHz / (oversampledRate / updateInterval));
    meter.meterB0 = k.b0;
    meter.meterB1 = k.b1;
    meter.meterA1 = k.a1;
}

int framesOf (int count) noexcept
{
    // Clamps to [0, maxChunkFrames], so a negative count means nothing to do.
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
    // The smoother restarts at unity gain, and the display at 0 dB.
    for (int c = 0; c < Channels; ++c)
        smoothX1[c] = smoothY1[c] = 1.0;
    storeShared (value, 0.0);
}

namespace
{
/** The gain meter's update after the smoothing: the lowest smoothed gain of
    each channel over the chunk, averaged over the channels, shown in dB. */
template <int Channels>
void showLowestGain (GainMeter<Channels>& meter, const double* lowest, bool expansion) noexcept
{
    double m = 0.0;
    for (int c = 0; c < Channels; ++c)
        m += lowest[c];
    // Mean of the per-channel minima; stereo minima of 0.5 and 1.0 give 0.75, about −2.5 dB.
    m *= 1.0 / Channels;

    const double d = fastAmplitudeToDb (m);
    const double smoothed = meter.meterB0 * d + meter.meterB1 * meter.meterX1 + meter.meterA1 * meter.meterY1;
    meter.meterX1 = d;

    // Attack direction at once, the way back smoothed.
    const bool rises = d > meter.value;
    // Without expansion a falling gain shows at once and the recovery glides; with expansion it is
    // the other way round. A value equal to the shown one counts as not rising.
    meter.meterY1 = (rises == expansion) ? d : smoothed;
    storeShared (meter.value, meter.meterY1);
}

/** The level meter's update after the sum of the chunk's n frames. */
template <int Channels>
void showLevelSum (LevelMeter<Channels>& meter, double sum, int n) noexcept
{
    const double a = std::abs (sum / (n * Channels)); // mean of the channels' means

    // 8.6858896… is 20/ln 10, so this is 20·log10(a); below 10⁻¹⁰ (−200 dB) the floor is shown
    // instead.
    const double d = a < 1.0e-10 ? levelMeterFloorDb : std::log (a) * 8.685889638065035;
    // Falling levels glide through the one-pole; equal or rising levels jump, and both history
    // values are reset.
    if (meter.value > d)
    {
        meter.meterY1 = meter.meterB0 * d + meter.meterB1 * meter.meterX1 + meter.meterA1 * meter.meterY1;
        meter.meterX1 = d;
    }
    else
    {
        meter.meterX1 = meter.meterY1 = d;
    }
    storeShared (meter.value, meter.meterY1);
}
} // namespace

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
            // i == 0 seeds each channel's minimum from the first frame.
            lowest[c] = (i == 0 || y < lowest[c]) ? y : lowest[c];
        }
    }
    for (int c = 0; c < Channels; ++c)
    {
        smoothX1[c] = x1[c];
        smoothY1[c] = y1[c];
    }
    showLowestGain (*this, lowest, expansion);
}

template <int Channels>
void GainMeter<Channels>::idle() noexcept
{
    // Above the rest value the display snaps to it; below, it glides up toward it.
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
    showLevelSum (*this, sum, n);
}

template <int Channels>
void LevelMeter<Channels>::idle() noexcept
{
    // The level display glides down toward the floor and snaps once it is at or below it.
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

template <int Channels>
void updateMeters (const MeterJob<Channels>* jobs, int numJobs) noexcept
{
    constexpr int most = maxMeterJobs;
    // Clamped to maxMeterJobs to fit the arrays on the stack.
    const int m = numJobs < 0 ? 0 : (numJobs > most ? most : numJobs);
    if (m == 0)
        return;
    const int n = framesOf (jobs[0].levels->count);
    bool together = true;
    for (int k = 0; k < m; ++k)
        together = together && framesOf (jobs[k].levels->count) == n && framesOf (jobs[k].gains->count) == n;
    // Mismatched frame counts fall back to per-meter calls; n = 0 lands here too, and each update
    // then returns at once.
    if (! together || n == 0)
    {
        for (int k = 0; k < m; ++k)
        {
            jobs[k].levelMeter->update (*jobs[k].levels);
            jobs[k].gainMeter->update (*jobs[k].gains, jobs[k].expansion);
        }
        return;
    }

    // The operations of update, in the same order for each meter, but frame
    // by frame across the meters.
    double sum[most], x1[most][Channels], y1[most][Channels], lowest[most][Channels];
    for (int k = 0; k < m; ++k)
    {
        sum[k] = 0.0;
        for (int c = 0; c < Channels; ++c)
        {
            x1[k][c] = jobs[k].gainMeter->smoothX1[c];
            y1[k][c] = jobs[k].gainMeter->smoothY1[c];
        }
    }
    for (int i = 0; i < n; ++i)
    {
        for (int k = 0; k < m; ++k)
        {
            const GainMeter<Channels>& g = *jobs[k].gainMeter;
            const double* levels = jobs[k].levels->samples + i * Channels;
            const double* gains = jobs[k].gains->samples + i * Channels;
            for (int c = 0; c < Channels; ++c)
            {
                sum[k] += levels[c];
                const double y = g.smoothB0 * gains[c] + g.smoothB1 * x1[k][c] + g.smoothA1 * y1[k][c];
                x1[k][c] = gains[c];
                y1[k][c] = y;
                lowest[k][c] = (i == 0 || y < lowest[k][c]) ? y : lowest[k][c];
            }
        }
    }
    for (int k = 0; k < m; ++k)
    {
        auto& g = *jobs[k].gainMeter;
        for (int c = 0; c < Channels; ++c)
        {
            g.smoothX1[c] = x1[k][c];
            g.smoothY1[c] = y1[k][c];
        }
        showLowestGain (g, lowest[k], jobs[k].expansion);
        showLevelSum (*jobs[k].levelMeter, sum[k], n);
    }
}

// Explicit instantiations for mono and stereo.
template void updateMeters (const MeterJob<1>*, int) noexcept;
template void updateMeters (const MeterJob<2>*, int) noexcept;
template struct GainMeter<1>;
template struct GainMeter<2>;
template struct LevelMeter<1>;
template struct LevelMeter<2>;

} // namespace vell
