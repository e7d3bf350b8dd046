#pragma once

#include "engine/support/AlignedAllocator.h"
#include "engine/analysis/RealFft.h"

#include <array>
#include <cstdint>

#if defined(_WIN32)
 #include <mutex>
#else
 #include <pthread.h>
#endif

namespace vell
{

/** The analyser's own lock: recursive, and with priority inheritance so that
    the audio thread, which takes it to publish, is never held up for long by a
    lower-priority reader in the middle of a copy. Meets BasicLockable. */
class AnalyserLock
{
public:
    AnalyserLock() noexcept;
    ~AnalyserLock();

    AnalyserLock (const AnalyserLock&) = delete;
    AnalyserLock& operator= (const AnalyserLock&) = delete;

    void lock() noexcept;
    void unlock() noexcept;

private:
#if defined(_WIN32)
    std::recursive_mutex mutex;
#else
    pthread_mutex_t mutex;
#endif
};

/** One analysis frame: windowed samples are written as they arrive, and the
    frame is transformed the moment it is full. */
struct AnalyserFft
{
    uint32_t size = 0;
    uint32_t position = 0;
    AlignedArray<float> input, output, work;
    RealFftSetupPtr fft;

    /** Sizes the frame for n, reusing the storage when n is unchanged; every
        buffer is zeroed and the position returns to 0. False when n is not a
        supported transform length or the memory is not there. */
    bool prepare (uint32_t n);

    /** Stores `count` windowed samples; `count` must not run past the end of
        the frame. True when they filled it, in which case it has been
        transformed into `output` and the position is back at 0. */
    bool write (const float* source, uint32_t count, const float* window) noexcept;
};

/** The two half-overlapping frames of one channel. */
struct FramePair
{
    AnalyserFft first, second;
    uint32_t countdown = 0;     // samples before the second frame starts
    uint32_t lastCompleted = 0; // 0 or 1: the frame that completed most recently

    bool prepare (uint32_t n);
    void clearPositions() noexcept;

    /** Samples that can be fed before one of the frames completes or the
        second frame starts (at least 1). */
    uint32_t samplesToNextEvent() const noexcept;

    /** Feeds `count` samples (no more than samplesToNextEvent) to both frames
        as they are due; true when either frame completed on the last one. */
    bool push (const float* source, uint32_t count, const float* window) noexcept;

    const float* latestOutput() const noexcept { return (lastCompleted == 0 ? first : second).output.data(); }
};

/** The display grid: band centres spaced evenly in log frequency from
    9.290681 Hz over 12.25 octaves to 45254.839 Hz. */
struct AnalyserGrid
{
    static constexpr int numPoints = 400;

    std::array<double, numPoints> frequencies {};
    std::array<double, numPoints> logFrequencies {};
    double logStep = 0.0; // natural-log units between neighbours

    AnalyserGrid() noexcept;
};

/** The spectrum analyser of one engine variant. The audio thread pushes every
    chunk (`pushStereo` averages the powers of left and right, `pushMono`
    analyses one channel); frames of N samples overlapping by half are windowed
    (Blackman-Harris), transformed, integrated into 400 log-spaced bands,
    converted to dB and smoothed over time. Another thread reads the band
    frequencies and the smoothed levels with the copy functions, which hold the
    analyser's lock only for the copy. */
class SpectrumAnalyser
{
public:
    static constexpr int numBands = AnalyserGrid::numPoints;

    SpectrumAnalyser() noexcept;

    SpectrumAnalyser (const SpectrumAnalyser&) = delete;
    SpectrumAnalyser& operator= (const SpectrumAnalyser&) = delete;

    /** Sizes everything for the host sample rate and restarts the frames; the
        smoothed levels start again from -200 dB. Allocates only when the
        transform length changes. Returns false (and leaves the analyser
        silent) when the memory is not there. */
    bool prepare (double sampleRate);

    /** Feeds `numFrames` interleaved left/right frames (at most 32). */
    void pushStereo (const double* interleaved, int numFrames) noexcept;

    /** Feeds `numFrames` samples of one channel (at most 32). */
    void pushMono (const double* samples, int numFrames) noexcept;

    /** Restarts both frame pairs and sets every level to -100 dB; the last
        published frame stays. Used when the display becomes visible again. */
    void clearPositions() noexcept;

    /** clearPositions, and the display-update counter starts from 0. */
    void reset() noexcept;

    /** The display-update counter starts from 0 (the processor does this after
        clearPositions when the analyser is switched back on). */
    void clearSampleCounter() noexcept { sampleCounter = 0; }

    /** Copies the 400 band centre frequencies in Hz, holding the lock. */
    void copyDisplayFrequencies (double* destination) const noexcept;

    /** The band centre frequencies. They are fixed at construction, so the
        engine may read them without the lock (to build its display grid). */
    const std::array<double, numBands>& getDisplayFrequencies() const noexcept { return grid.frequencies; }

    /** Copies the 400 smoothed band levels in dB, holding the lock. */
    void copySmoothedLevelsDb (double* destination) const noexcept;

    /** The lock that guards the published spectra, for a reader that copies
        several things at once. */
    AnalyserLock& getLock() const noexcept { return lock; }

    /** Mirrors the engine's capture flag (editor command 1): while it is set
        the engine feeds the unprocessed input whatever the analyser mode. */
    void setCapture (bool shouldCapture) noexcept { capture = shouldCapture; }
    bool isCapturing() const noexcept { return capture; }

    uint32_t getTransformSize() const noexcept { return transformSize; }
    uint32_t getHopSize() const noexcept { return hopSize; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getScaleFactor() const noexcept { return scaleFactor; }
    const float* getWindow() const noexcept { return window.data(); }

    /** The transform length chosen for a sample rate: the smallest
        2^a 3^b 5^c (a >= 5) that gives at most 4.5 Hz between bins. */
    static uint32_t transformSizeFor (double sampleRate) noexcept;

    /** Samples between display updates: about a hundredth of a second,
        adjusted to divide N/2. */
    static uint32_t hopSizeFor (double sampleRate, uint32_t transformSize) noexcept;

private:
    struct SmoothingState
    {
        double x1, x2, y1, y2;
    };

    template <int Channels>
    void feed (const double* source, int numFrames) noexcept;
    void publish (bool stereo) noexcept;
    void updateDisplay() noexcept;
    void computeBinPowers() noexcept;
    void integrateBands() noexcept;
    void setAllLevels (double levelDb) noexcept;
    void afterChunk (int numFrames) noexcept;

    FramePair pairs[2];
    AlignedArray<float> window;
    double sampleRate = 44100.0;

    bool newFrame = false;
    bool bandsStale = false; // the band levels no longer match binPowers
    AlignedArray<float> published[2];
    bool twoChannels = false;
    mutable AnalyserLock lock;

    AlignedArray<double> binPowers;
    AnalyserGrid grid;
    std::array<double, numBands> bandLower {}, bandUpper {}; // band edges as fractional bins
    std::array<double, numBands> bandLevelsDb {};
    std::array<double, numBands> smoothedLevelsDb {};
    std::array<SmoothingState, numBands> smoothing {};
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0; // shared by every band

    double scaleFactor = 0.0;
    double smoothingTime = 0.409;

    uint32_t transformSize = 0;
    uint32_t hopSize = 0;
    uint32_t sampleCounter = 0;
    bool capture = false;
};

} // namespace vell
