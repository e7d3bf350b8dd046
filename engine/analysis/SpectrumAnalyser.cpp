/*
 * Turns streamed audio into a smoothed spectrum of 400 log-spaced bands. prepare picks a transform
 * length and hop from the sample rate, and builds the window, the band edges and one shared
 * smoothing filter. feed windows samples into two half-overlapping frames per channel, and publish
 * copies each completed transform into published under the lock. After enough samples, afterChunk
 * runs updateDisplay, which turns a new published frame into bin powers, integrates them into dB
 * band levels and low-passes each band. Nothing is analysed until a prepare succeeds, because
 * transformSize stays 0 until then.
 */
#include "engine/analysis/SpectrumAnalyser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace vell
{

namespace
{
constexpr double pi = 3.141592653589793238462643;
constexpr double dbToNepers = 0.1151292546497023;     // ln 10 / 20
constexpr double nepersToDb = 8.685889638065035;      // 20 / ln 10
constexpr double spectrumGainDb = 34.962;             // display calibration of the band levels
constexpr double lowestLogFrequency = 2.229011854767727; // ln 9.290681 Hz
constexpr double logSpan = 8.49105303661972;          // 12.25 octaves in natural-log units
// Band powers below smallestPower report this floor instead of their logarithm.
constexpr double levelFloorDb = -100.0;
constexpr double startLevelDb = -200.0;
constexpr double smallestPower = 1e-10;
constexpr double lowestSampleRate = 100.0;
} // namespace

//==============================================================================
#if defined(_WIN32)
AnalyserLock::AnalyserLock() noexcept = default;
AnalyserLock::~AnalyserLock() = default;
void AnalyserLock::lock() noexcept { mutex.lock(); }
void AnalyserLock::unlock() noexcept { mutex.unlock(); }
#else
AnalyserLock::AnalyserLock() noexcept
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init (&attributes);
    pthread_mutexattr_settype (&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setprotocol (&attributes, PTHREAD_PRIO_INHERIT);
    // The platform may refuse priority inheritance. The retry changes only the protocol, so the
    // mutex stays recursive.
    if (pthread_mutex_init (&mutex, &attributes) != 0)
    {
        // Without priority inheritance the lock still protects the data.
        pthread_mutexattr_setprotocol (&attributes, PTHREAD_PRIO_NONE);
        pthread_mutex_init (&mutex, &attributes);
    }
    pthread_mutexattr_destroy (&attributes);
}

AnalyserLock::~AnalyserLock() { pthread_mutex_destroy (&mutex); }
void AnalyserLock::lock() noexcept { pthread_mutex_lock (&mutex); }
void AnalyserLock::unlock() noexcept { pthread_mutex_unlock (&mutex); }
#endif

//==============================================================================
bool AnalyserFft::prepare (uint32_t n)
{
    position = 0;
    // When the length is the same and a setup exists, the buffers are only zeroed, so a repeated
    // prepare allocates nothing.
    if (n == size && fft)
    {
        input.clear();
        output.clear();
        work.clear();
        return true;
    }

    // size is cleared first so that a failure below leaves the frame at length 0 with no setup,
    // and the next prepare comes through this path again.
    size = 0;
    fft = RealFftSetupPtr (RealFft::createSetup (n));
    if (! fft || ! input.allocate (n) || ! output.allocate (n) || ! work.allocate (n))
    {
        fft = RealFftSetupPtr();
        return false;
    }
    size = n;
    return true;
}

bool AnalyserFft::write (const float* source, uint32_t count, const float* window) noexcept
{
    // The window is indexed by frame position, so a frame filled over many calls still multiplies
    // each sample by the window value for its place.
    float* in = input.data() + position;
    const float* w = window + position;
    for (uint32_t i = 0; i < count; ++i)
        in[i] = source[i] * w[i];

    position += count;
    if (position < size)
        return false;

    // output keeps this packed real spectrum until the frame fills again; computeBinPowers unpacks
    // it.
    RealFft::transform (*fft.get(), input.data(), output.data(), work.data());
    position = 0;
    return true;
}

bool FramePair::prepare (uint32_t n)
{
    // The && skips the second frame when the first fails. The countdown restarts at half a frame
    // in either case, e.g. 2560 for N = 5120.
    const bool ok = first.prepare (n) && second.prepare (n);
    countdown = n / 2;
    lastCompleted = 0;
    return ok;
}

void FramePair::clearPositions() noexcept
{
    first.position = 0;
    second.position = 0;
    // The second frame again starts N/2 samples after the first.
    countdown = first.size / 2;
}

uint32_t FramePair::samplesToNextEvent() const noexcept
{
    // While the countdown runs, the next event is either the countdown reaching 0 or the first
    // frame filling. After that it is whichever frame fills first. Right after prepare with N =
    // 5120 this is min(5120, 2560) = 2560.
    const uint32_t untilFirst = first.size - first.position;
    return std::min (untilFirst, countdown > 0 ? countdown : second.size - second.position);
}

bool FramePair::push (const float* source, uint32_t count, const float* window) noexcept
{
    bool completed = false;
    if (first.write (source, count, window))
    {
        lastCompleted = 0;
        completed = true;
    }

    // The second frame starts half a frame later; count never crosses its start.
    if (countdown > 0)
    {
        // Callers keep count <= countdown through samplesToNextEvent, so this never wraps. Samples
        // counted down here reach only the first frame.
        countdown -= count;
    }
    else if (second.write (source, count, window))
    {
        lastCompleted = 1;
        completed = true;
    }
    return completed;
}

//==============================================================================
AnalyserGrid::AnalyserGrid() noexcept
{
    logStep = logSpan / (numPoints - 1);
    for (int i = 0; i < numPoints; ++i)
    {
        // Each point is computed from its index rather than by adding logStep repeatedly, so no
        // rounding builds up along the grid. logStep is 8.491 / 399 ≈ 0.0213, so neighbours are
        // about 2.15% apart.
        logFrequencies[size_t (i)] = lowestLogFrequency + i * logSpan / (numPoints - 1);
        frequencies[size_t (i)] = std::exp (logFrequencies[size_t (i)]);
    }
}

//==============================================================================
SpectrumAnalyser::SpectrumAnalyser() noexcept
{
    smoothedLevelsDb.fill (startLevelDb);
    bandLevelsDb.fill (startLevelDb);
    smoothing.fill ({ startLevelDb, startLevelDb, startLevelDb, startLevelDb });
}

uint32_t SpectrumAnalyser::transformSizeFor (double rate) noexcept
{
    // The negated test also sends NaN to 100 Hz, because NaN fails rate >= 100.
    if (! (rate >= lowestSampleRate))
        rate = lowestSampleRate;

    // For 44100 Hz: wanted = ceil(4900) = 4900, bits = 13 and powerAbove = 8192. The search below
    // then gives 5120 = 2^10 * 5.
    const auto wanted = static_cast<uint64_t> (std::ceil (0.5 * rate / 4.5));
    int bits = 0;
    while ((wanted >> bits) != 0)
        ++bits;
    const uint64_t powerAbove = uint64_t (1) << bits;

    // The smallest 2^a 3^b 5^c >= wanted with 5 <= a < bits; a >= 5 keeps the
    // length a multiple of 32 with a quarter made of 2, 3 and 5.
    uint64_t best = 0;
    // Each with3 is 2^a 3^b. The inner loop multiplies by 5 and stops at the first candidate that
    // reaches wanted, since later ones in that row only grow.
    for (int a = 5; a < bits; ++a)
        for (uint64_t with3 = uint64_t (1) << a; with3 < 2 * powerAbove; with3 *= 3)
            for (uint64_t candidate = with3; candidate < 2 * powerAbove; candidate *= 5)
                if (candidate >= wanted)
                {
                    if (best == 0 || candidate < best)
                        best = candidate;
                    break;
                }

    // bits < 6 means wanted < 32. In that case the loop never runs and powerAbove is used.
    if (bits < 6 || best == 0)
        best = powerAbove;

    // Below about 290 Hz the power of two would fall under the shortest length
    // the transform supports.
    return static_cast<uint32_t> (std::max<uint64_t> (best, 32));
}

uint32_t SpectrumAnalyser::hopSizeFor (double rate, uint32_t n) noexcept
{
    if (! (rate >= lowestSampleRate))
        rate = lowestSampleRate;

    const uint32_t half = n / 2;
    auto hop = static_cast<uint32_t> (std::min<double> (std::floor (rate / 100.0), half));
    hop = std::max<uint32_t> (hop, 1);
    // half / hop rounds down, which makes the hop grow. For 44100 Hz, N = 5120: hop = 441, 2560 /
    // 441 = 5, so the hop becomes 2560 / 5 = 512.
    if (hop < half)
        hop = half / (half / hop);
    return hop;
}

bool SpectrumAnalyser::prepare (double newSampleRate)
{
    if (! (newSampleRate >= lowestSampleRate))
        newSampleRate = lowestSampleRate;

    const uint32_t n = transformSizeFor (newSampleRate);
    // Readers that take the lock wait until the whole rebuild has finished.
    const std::lock_guard<AnalyserLock> guard (lock);

    // After a failed prepare, transformSize is 0, so the next call counts as a size change and
    // allocates and builds the window again.
    const bool sizeChanged = (n != transformSize);
    transformSize = 0; // silent until everything below stands
    newFrame = false;
    sampleRate = newSampleRate;

    // If this fails, transformSize stays 0 and feed ignores input until a later prepare succeeds.
    if (! pairs[0].prepare (n) || ! pairs[1].prepare (n))
        return false;

    if (sizeChanged)
    {
        if (! published[0].allocate (n) || ! published[1].allocate (n)
            || ! window.allocate (n) || ! binPowers.allocate (n / 2 + 2))
            return false;
    }
    else
    {
        published[0].clear();
        published[1].clear();
        binPowers.clear();
    }

    // Four-term Blackman-Harris, symmetric over the frame. It depends on the
    // length alone, and its tens of thousands of cosines are the dearest part
    // of a preparation, so an unchanged length keeps the window in place.
    if (sizeChanged)
    {
        float windowSum = 0.0f;
        for (uint32_t i = 0; i < n; ++i)
        {
            const double t = double (i) / double (n - 1);
            window[i] = static_cast<float> (0.35875 - 0.48829 * std::cos (2.0 * pi * t)
                                            + 0.14128 * std::cos (4.0 * pi * t) - 0.01168 * std::cos (6.0 * pi * t));
            windowSum += window[i];
        }
        // This is the square root of the window's mean, not of its mean square. scaleFactor folds
        // 2/N, this correction and the linear display gain into one amplitude multiplier, which
        // computeBinPowers squares.
        const float windowMeanRoot = std::sqrt (windowSum / static_cast<float> (n));
        scaleFactor = (2.0 / n) / windowMeanRoot * std::exp (spectrumGainDb * dbToNepers);
    }

    hopSize = hopSizeFor (newSampleRate, n);

    // Band edges half a grid step either side of each centre, as fractional
    // positions on the bin axis (N/2 + 1 bins over half the sample rate).
    const double binsPerHz = (n / 2 + 1) / (0.5 * newSampleRate);
    // Only the upper edges are clipped to N/2 + 1. A band entirely above half the rate therefore
    // gets lo > hi and reads the floor. At 44100 Hz the top band's lower edge lies near bin 5200.
    const double binLimit = n / 2 + 1;
    for (size_t i = 0; i < size_t (numBands); ++i)
    {
        bandLower[i] = std::max (0.0, std::exp (grid.logFrequencies[i] - 0.5 * grid.logStep) * binsPerHz);
        bandUpper[i] = std::min (binLimit, std::exp (grid.logFrequencies[i] + 0.5 * grid.logStep) * binsPerHz);
    }

    // Critically damped low-pass at 1/0.409 Hz, run once per display update.
    const double f = hopSize / (smoothingTime * newSampleRate);
    if (f < 0.5)
    {
        // k comes from the bilinear transform. The coefficients give unity gain at DC, since (b0 +
        // b1 + b2) / (1 - a1 - a2) = (4/p) / (4/p), so a steady level passes unchanged.
        const double k = 1.0 / std::tan (pi * f);
        const double p = k * k + 2.0 * k + 1.0;
        b0 = b2 = 1.0 / p;
        b1 = 2.0 / p;
        a1 = 2.0 * (k * k - 1.0) / p;
        a2 = -(k * k - 2.0 * k + 1.0) / p;
    }
    else
    {
        // When the cutoff reaches half the update rate, the filter becomes a plain pass-through.
        b0 = 1.0;
        b1 = b2 = a1 = a2 = 0.0;
    }

    setAllLevels (startLevelDb);
    // Set last, because a non-zero transformSize is what lets feed run.
    transformSize = n;
    return true;
}

void SpectrumAnalyser::setAllLevels (double levelDb) noexcept
{
    // bandsStale makes the next update rebuild these band levels from binPowers, so they last only
    // until then. The smoothing history keeps levelDb, and the display moves from that level.
    bandLevelsDb.fill (levelDb);
    bandsStale = true;
    smoothedLevelsDb.fill (levelDb);
    smoothing.fill ({ levelDb, levelDb, levelDb, levelDb });
}

//==============================================================================
void SpectrumAnalyser::pushStereo (const double* interleaved, int numFrames) noexcept
{
    feed<2> (interleaved, numFrames);
}

void SpectrumAnalyser::pushMono (const double* samples, int numFrames) noexcept
{
    feed<1> (samples, numFrames);
}

template <int Channels>
void SpectrumAnalyser::feed (const double* source, int numFrames) noexcept
{
    if (transformSize == 0 || numFrames <= 0)
        return;

    // Converted to single precision one channel at a time, a block of up to
    // one chunk; then cut where a frame completes or the second frames start,
    // so every run is a plain multiply-and-store, and a completed frame is
    // published right after the sample that completed it.
    constexpr uint32_t block = 32;
    // Stack buffers of one block per channel. Calls longer than 32 frames are handled block by
    // block.
    float channel[Channels][block];
    const auto total = static_cast<uint32_t> (numFrames);
    for (uint32_t blockStart = 0; blockStart < total; blockStart += block)
    {
        const uint32_t blockLength = std::min (block, total - blockStart);
        const double* in = source + Channels * blockStart;
        for (uint32_t i = 0; i < blockLength; ++i)
            for (int c = 0; c < Channels; ++c)
                channel[c][i] = static_cast<float> (in[Channels * i + uint32_t (c)]);

        uint32_t done = 0;
        while (done < blockLength)
        {
            uint32_t run = blockLength - done;
            // Mono checks only pair 0. In stereo both pairs are prepared, restarted and fed
            // identical runs, so they complete together and pair 0's result alone decides
            // publishing.
            for (int c = 0; c < Channels; ++c)
                run = std::min (run, pairs[c].samplesToNextEvent());

            const bool completed = pairs[0].push (channel[0] + done, run, window.data());
            if (Channels == 2)
                pairs[1].push (channel[Channels - 1] + done, run, window.data());
            if (completed)
                publish (Channels == 2);
            done += run;
        }
    }
    afterChunk (numFrames);
}

void SpectrumAnalyser::publish (bool stereo) noexcept
{
    // The whole N-float packed output of each channel is copied. twoChannels records which mode
    // produced this frame, so computeBinPowers averages only when both buffers are fresh.
    const std::size_t bytes = transformSize * sizeof (float);
    const std::lock_guard<AnalyserLock> guard (lock);
    std::memcpy (published[0].data(), pairs[0].latestOutput(), bytes);
    if (stereo)
        std::memcpy (published[1].data(), pairs[1].latestOutput(), bytes);
    twoChannels = stereo;
    newFrame = true;
}

void SpectrumAnalyser::afterChunk (int numFrames) noexcept
{
    // With chunks of at most 32 frames, at most one update runs per call and the excess carries
    // over. With hop 512, the 17th chunk gives 544 > 512, triggers an update and leaves 32.
    sampleCounter += static_cast<uint32_t> (std::max (numFrames, 0));
    if (sampleCounter > hopSize)
    {
        updateDisplay();
        sampleCounter -= hopSize;
    }
}

//==============================================================================
void SpectrumAnalyser::updateDisplay() noexcept
{
    {
        const std::lock_guard<AnalyserLock> guard (lock);
        // computeBinPowers reads published, which publish writes under this same lock.
        if (newFrame)
        {
            computeBinPowers();
            newFrame = false;
            bandsStale = true;
        }
    }

    // The band levels are a function of binPowers alone, so they are worked
    // out again only when those changed or the levels were cleared.
    if (bandsStale)
    {
        // Runs outside the lock. It reads only binPowers and the band edges, and writes
        // bandLevelsDb.
        integrateBands();
        bandsStale = false;
    }

    const std::lock_guard<AnalyserLock> guard (lock);
    for (size_t i = 0; i < size_t (numBands); ++i)
    {
        auto& s = smoothing[i];
        const double x = bandLevelsDb[i];
        // The a1 and a2 terms are added because their signs are folded into the coefficients in
        // prepare.
        const double y = b0 * x + b1 * s.x1 + b2 * s.x2 + a1 * s.y1 + a2 * s.y2;
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        smoothedLevelsDb[i] = y;
    }
}

void SpectrumAnalyser::computeBinPowers() noexcept
{
    // Packed layout: slot 0 holds the real bin 0, slot 1 the real bin N/2, and slots 2k and 2k + 1
    // hold bin k's real and imaginary parts.
    const uint32_t half = transformSize / 2;
    const double s2 = scaleFactor * scaleFactor;
    double* power = binPowers.data();

    // Bin 0 and bin N/2 are real and share the first two packed slots.
    auto addChannel = [half, s2, power] (const float* packed, double weight) {
        const double w = weight * s2;
        power[0] += w * double (packed[0]) * packed[0];
        power[half] += w * double (packed[1]) * packed[1];
        for (uint32_t k = 1; k < half; ++k)
        {
            const double re = packed[2 * k], im = packed[2 * k + 1];
            power[k] += w * (re * re + im * im);
        }
    };

    for (uint32_t k = 0; k <= half; ++k)
        power[k] = 0.0;
    // In stereo each channel is weighted 0.5, so the result is the mean of left and right power,
    // not their sum.
    addChannel (published[0].data(), twoChannels ? 0.5 : 1.0);
    if (twoChannels)
        addChannel (published[1].data(), 0.5);

    // The real end bins have no mirror image, so they count half.
    power[0] *= 0.5;
    power[half] *= 0.5;
}

void SpectrumAnalyser::integrateBands() noexcept
{
    const double* p = binPowers.data();
    const auto count = static_cast<int64_t> (binPowers.size());
    // Indices outside binPowers read as 0, so edges near bin 0 or past the last bin need no
    // special case.
    auto bin = [p, count] (int64_t k) { return (k >= 0 && k < count) ? p[k] : 0.0; };
    // The straight line between bins k and k + 1, read at x.
    auto along = [&bin] (int64_t k, double x) { return bin (k) + (x - double (k)) * (bin (k + 1) - bin (k)); };

    for (size_t i = 0; i < size_t (numBands); ++i)
    {
        const double lo = bandLower[i], hi = bandUpper[i];
        double value = 0.0;

        if (hi > lo)
        {
            // For the lowest band at 44100 Hz, lo ≈ 1.068 and hi ≈ 1.091 give c = 2 and e = 1, so
            // the single-segment case below applies.
            const auto c = static_cast<int64_t> (std::ceil (lo));
            const auto e = static_cast<int64_t> (std::floor (hi));
            if (e < c)
            {
                // the whole band lies between bins c - 1 and c
                value = 0.5 * (along (c - 1, lo) + along (c - 1, hi)) * (hi - lo);
            }
            else
            {
                // Trapezoids over the linear interpolation: a partial one from lo to bin c, whole
                // unit-wide ones from c to e, and a partial one from e to hi.
                value = 0.5 * (along (c - 1, lo) + bin (c)) * (double (c) - lo);
                for (int64_t k = c; k < e; ++k)
                    value += 0.5 * (bin (k) + bin (k + 1));
                value += 0.5 * (bin (e) + along (e, hi)) * (hi - double (e));
            }
        }

        // Half of ln times 20 / ln 10 is 10 log10, turning integrated power into dB.
        bandLevelsDb[i] = (value < smallestPower) ? levelFloorDb : std::log (value) * nepersToDb * 0.5;
    }
}

//==============================================================================
void SpectrumAnalyser::clearPositions() noexcept
{
    // published and newFrame are left alone, so a frame published before the restart can still
    // become levels at the next update.
    const std::lock_guard<AnalyserLock> guard (lock);
    pairs[0].clearPositions();
    pairs[1].clearPositions();
    setAllLevels (levelFloorDb);
}

void SpectrumAnalyser::reset() noexcept
{
    // clearPositions releases the lock before the counter is zeroed here.
    clearPositions();
    sampleCounter = 0;
}

void SpectrumAnalyser::copyDisplayFrequencies (double* destination) const noexcept
{
    const std::lock_guard<AnalyserLock> guard (lock);
    std::memcpy (destination, grid.frequencies.data(), sizeof (double) * numBands);
}

void SpectrumAnalyser::copySmoothedLevelsDb (double* destination) const noexcept
{
    const std::lock_guard<AnalyserLock> guard (lock);
    std::memcpy (destination, smoothedLevelsDb.data(), sizeof (double) * numBands);
}

} // namespace vell
