#pragma once

#include <cstdint>

namespace vell
{

/** Most frames the processor hands the engine in one call. */
constexpr int maxChunkFrames = 32;

/** Most oversampling the engine runs (quality 1 or 2 up to 48 kHz). */
constexpr int maxOversamplingFactor = 4;

/** Length of the click-free bypass crossfade in host-rate frames, whatever
    the sample rate. */
constexpr int32_t bypassRampLength = 1600;

/** The value of "channelsParam": which signal the engine processes. */
enum ChannelMode : int32_t
{
    channelModeMono = 0,     // left input processed, written to both outputs
    channelModeStereo = 1,   // both channels, linked dynamics
    channelModeSum = 2,      // mid (L + R) / 2
    channelModeDiff = 3,     // side (L - R) / 2
    channelModeLeft = 4,
    channelModeRight = 5,
    channelModeDualMono = 6  // both channels, independent dynamics
};

/** The analyser mode passed with every chunk; "Analyzer: Off" and a hidden
    display both arrive as analyserModeNone. */
enum AnalyserMode : int32_t
{
    analyserModeInput = 0,
    analyserModeOutput = 1,
    analyserModeSideChain = 2,
    analyserModeNone = 3
};

/** Audio exchanged with the engine: `count` frames (0..32) of interleaved
    double samples. The engine reads and writes exactly `count` frames. */
template <int Channels>
struct AudioChunk
{
    static constexpr int channels = Channels;

    int32_t count = 0;
    alignas (16) double samples[maxChunkFrames * Channels] = {};

    double* frame (int index) noexcept { return samples + index * Channels; }
    const double* frame (int index) const noexcept { return samples + index * Channels; }
};

using StereoChunk = AudioChunk<2>;
using MonoChunk = AudioChunk<1>;

/** Settings at the head of each engine variant: written by the processor
    from parameters and commands, read by the engine on the audio thread. */
struct EngineSettings
{
    uint8_t bypass = 0;
    int32_t quality = 1;            // 0 "Eco", 1 legacy nonlinear mode, 2 "Precise"
    int32_t oversamplingFactor = 1; // 1, 2 or 4, chosen by prepare
    uint8_t internalSideChain = 1;  // "Int SC": detectors hear the weighted signal
    double sampleRate = 44100.0;
    int32_t bypassRamp = 0;         // bypass crossfade position 0..bypassRampLength
    uint8_t delta = 0;
    uint8_t solo = 0;
    uint8_t analyserCapture = 0;    // analyser fed with the input whatever the mode
    double outputGain = 1.0;        // linear
};

/** Ring buffer for every fixed delay of the engine. An element is one frame
    of `channels` doubles. The buffer is only (re)allocated by setLength and
    reserve, so running the line never allocates; a new length within the
    reserved capacity does not allocate either. */
class DelayLine
{
public:
    explicit DelayLine (int numChannels = 1) noexcept;
    ~DelayLine();

    DelayLine (const DelayLine&) = delete;
    DelayLine& operator= (const DelayLine&) = delete;

    /** New length ceil(a * b) + base elements (a = b = 0 for a plain count,
        or a sample rate and seconds). The newest stored elements are kept at
        the end of the new line; when it grew, zeros come out first. */
    void setLength (uint32_t base, double a = 0.0, double b = 0.0);

    /** Makes room for lengths up to `elements` without a later allocation
        (contents and length stay). A prepare reserves the longest length any
        quality can ask for at its rate, so a quality change while audio runs
        only moves samples. False when memory ran out (the line is unchanged). */
    bool reserve (uint32_t elements);

    /** Delays `elements` frames in place by exactly getLength() frames. */
    void process (double* data, int elements) noexcept;

    /** Zeroes the contents and restarts at index 0; the length stays. */
    void clear() noexcept;

    uint32_t getLength() const noexcept { return length; }
    int getNumChannels() const noexcept { return channels; }

private:
    double* buffer = nullptr; // 16-byte aligned, capacity rounded up to 8 elements
    uint32_t capacity = 0;    // elements the buffer holds
    uint32_t length = 0;
    uint32_t writeIndex = 0;
    int channels = 1;
};

} // namespace vell
