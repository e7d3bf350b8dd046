/*
 * Designs windowed-sinc half-band filters and runs them as polyphase 2× interpolators and
 * decimators, chains two of each for 4×, and lets OversamplingStages pick a factor from the
 * selector and sample rate. Each stage keeps its history newest-first: a block is written downward
 * from writePos, the kernels read upward from the newest frame, and when writePos would drop below
 * zero the newest window is copied up. design and init allocate and must run before processing,
 * and choose sets the stage pointers used for factors 2 and 4.
 */
#include "engine/oversampling/Oversampling.h"
#include "engine/oversampling/HalfBandKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vell
{

namespace
{
constexpr double pi = 3.141592653589793;
// Room below index 0 for one block of new frames, plus the frames the
// kernels' last group of outputs may read beyond the newest one (a multiple
// of eight frames, so the history stays 64-byte aligned).
constexpr int spareFrames = 48;
// With writePos at 0, a block of maxBlock frames is written down to frame −maxBlock and the
// kernels may read 15 frames lower still, so both must fit in the spare frames.
static_assert (spareFrames >= HalfBandFir<1>::maxBlock + halfband::framesReadBeyondNewest,
               "the kernels would read below the history");

// Rounds taps/2 up to even: 31 taps give 16 and 13 taps give 6. For an odd tap count this is the
// number of taps whose parity differs from the centre's.
int branchLengthFor (int taps) noexcept { return taps / 2 + ((taps / 2) & 1); }

// The unrolled kernels consume 16 doubles per step.
int paddedLengthFor (int branch) noexcept { return (branch + 15) & ~15; }
} // namespace

//==============================================================================
int chooseOversamplingFactor (int selector, double sampleRate) noexcept
{
    // Selectors 1 and 2 get the larger factor: at 44.1 kHz they give 4 and the others 2, at 88.2
    // kHz 2 and 1, and above 96 kHz every selector gets 1.
    const bool precise = selector == 1 || selector == 2;
    if (sampleRate <= 48000.0)
        return precise ? 4 : 2;
    if (sampleRate <= 96000.0)
        return precise ? 2 : 1;
    return 1;
}

int oversamplingChainLatency (int selector, double sampleRate) noexcept
{
    // Works from the tap counts alone, with no designed stages. If the short branch were 16 and
    // the long one 32, factor 4 would give (15 >> 1) + 32 = 39.
    const int longBranch = branchLengthFor (longHalfBandTaps);
    const int shortBranch = branchLengthFor (shortHalfBandTaps);

    switch (chooseOversamplingFactor (selector, sampleRate))
    {
        case 4: return ((shortBranch - 1) >> 1) + longBranch;
        case 2: return (sampleRate <= 48000.0 ? longBranch : shortBranch) - 1;
        default: return 0;
    }
}

//==============================================================================
template <int Channels>
void HalfBandFir<Channels>::design (int taps, double gain)
{
    // These are cleared first, so every early return below leaves numTaps at 0 and the stage
    // outputs silence.
    numTaps = numBranch = window = writePos = 0;
    centre = 0.0;
    if (taps < 3 || (taps & 1) == 0 || ! impulse.allocate (static_cast<std::size_t> (taps)))
        return; // an undesigned stage outputs silence

    // Windowed sinc with zeros at every second tap; seven-term cosine window.
    static constexpr double a[7] = { 0.2712203606, -0.4334446123, 0.21800412, -0.0657853433,
                                     0.0107618673, -0.0007700127, 1.368088e-5 };
    const int middle = (taps - 1) / 2;
    double sum = 0.0;
    for (int k = 0; k < taps; ++k)
    {
        const int d = k - middle;
        double h;
        // The sinc's limit at d = 0 is 1. Even offsets are set to exactly 0, because sin(π·d/2)
        // computed in floating point would leave a tiny non-zero value that enters the sum.
        if (d == 0)
            h = 1.0;
        else if (d % 2 == 0)
            h = 0.0;
        else
        {
            const double x = pi * 0.5 * d;
            h = std::sin (x) / x;
        }

        double w = 0.0;
        for (int m = 0; m < 7; ++m)
            w += a[m] * std::cos (2.0 * pi * m * k / (taps - 1));

        impulse[static_cast<std::size_t> (k)] = h * w;
        sum += h * w;
    }
    // After this division the taps add up to 1, so the DC gain equals the gain factor applied when
    // the taps are packed.
    for (int k = 0; k < taps; ++k)
        impulse[static_cast<std::size_t> (k)] /= sum;

    const int half = taps / 2;
    const int branch = branchLengthFor (taps);
    const int padded = paddedLengthFor (branch);
    // For 11 taps: half is 5, branch 6 and padded 16, so the window is max(6, 16) = 16 frames.
    const int frames = std::max (half + 1, padded);

    // The history holds the spare frames below index 0 and two windows above it. New frames are
    // written into the lower window, and the wrap in processBlock copies into the upper one.
    if (! tapData.allocate (static_cast<std::size_t> (padded * Channels))
        || ! history.allocate (static_cast<std::size_t> ((spareFrames + 2 * frames) * Channels)))
        return;

    // Only the taps of the other parity than the centre are non-zero.
    for (int k = 0; k < taps; ++k)
    {
        // (k ^ half) & 1 is 0 when k has the centre's parity. For 11 taps (half 5) only even k
        // remain, and k >> 1 packs them to indices 0..5.
        if (k == half || ((k ^ half) & 1) == 0)
            continue;
        // Each tap is stored once per channel, so a kernel can multiply interleaved frames lane by
        // lane.
        for (int c = 0; c < Channels; ++c)
            tapData[static_cast<std::size_t> ((k >> 1) * Channels + c)] = impulse[static_cast<std::size_t> (k)] * gain;
    }

    numTaps = taps;
    centre = impulse[static_cast<std::size_t> (half)] * gain;
    numBranch = branch;
    window = frames;
    writePos = window;
}

template <int Channels>
void HalfBandFir<Channels>::reset() noexcept
{
    history.clear();
    writePos = window;
}

template <int Channels>
void HalfBandFir<Channels>::processBlock (const double* input, int n, double* output, bool delayOnly) noexcept
{
    constexpr int C = Channels;
    // An undesigned stage still writes all 2·n output frames, as zeros.
    if (numTaps == 0)
    {
        std::fill (output, output + 2 * n * C, 0.0);
        return;
    }

    // h skips the spare frames, so frame indices down to −spareFrames stay inside the buffer.
    double* h = history.data() + spareFrames * C;
    const int w = writePos;

    // Newest frame at the lowest index: input k lands at w − 1 − k.
    for (int k = 0; k < n; ++k)
        for (int c = 0; c < C; ++c)
            h[(w - 1 - k) * C + c] = input[k * C + c];

    const int centreOffset = historyLength() >> 1;
    if (delayOnly)
    {
        for (int k = 0; k < n; ++k)
        {
            const double* x = h + (w - 1 - k + centreOffset) * C;
            for (int c = 0; c < C; ++c)
            {
                // This path keeps the centre tap's timing without any dot products: even frames
                // carry the delayed input and odd frames are silent.
                output[(2 * k) * C + c] = 2.0 * x[c];
                output[(2 * k + 1) * C + c] = 0.0;
            }
        }
    }
    else
    {
        // With interpolating set, output frame 2k gets the centre term and frame 2k + 1 the
        // branch's dot product. The same history serves as both the branch history and the centre
        // history.
        halfband::branchOutputs<C> (tapData.data(), numBranch, h, w - 1, n, centre, centreOffset,
                                    h, output, true);
    }

    int next = w - n;
    // Example: window 16, writePos 16 and n 32 give next = −16. Frames −16..−1, the newest
    // sixteen, are copied to 16..31, and the next block is written from 15 downward. Because next
    // is negative, the source and destination ranges never overlap.
    if (next < 0)
    {
        std::memcpy (h + window * C, h + next * C, static_cast<std::size_t> (window * C) * sizeof (double));
        next = window;
    }
    writePos = next;
}

template <int Channels>
void HalfBandFir<Channels>::interpolate (const double* input, int n, double* output) noexcept
{
    // Input is split into blocks of at most maxBlock, the size the spare frames allow for. Each
    // input frame yields two output frames, hence the output offset 2·done.
    for (int done = 0; done < n; done += maxBlock)
    {
        const int block = std::min (maxBlock, n - done);
        processBlock (input + done * Channels, block, output + 2 * done * Channels, false);
    }
}

template <int Channels>
void HalfBandFir<Channels>::interpolateDelayOnly (const double* input, int n, double* output) noexcept
{
    for (int done = 0; done < n; done += maxBlock)
    {
        const int block = std::min (maxBlock, n - done);
        processBlock (input + done * Channels, block, output + 2 * done * Channels, true);
    }
}

//==============================================================================
template <int Channels>
void HalfBandDecimator<Channels>::design (int taps)
{
    filter.design (taps, 1.0);
    // The even-sample history is the same size as the filter's own history. If it cannot be
    // allocated, the whole stage is marked undesigned.
    if (filter.numTaps != 0 && ! evenHistory.allocate (filter.history.size()))
        filter.numTaps = 0; // an undesigned stage outputs silence
}

template <int Channels>
void HalfBandDecimator<Channels>::reset() noexcept
{
    filter.reset();
    evenHistory.clear();
}

template <int Channels>
void HalfBandDecimator<Channels>::processBlock (const double* input, int n, double* output) noexcept
{
    constexpr int C = Channels;
    HalfBandFir<C>& f = filter;
    if (f.numTaps == 0)
    {
        std::fill (output, output + n * C, 0.0);
        return;
    }
    double* odd = f.history.data() + spareFrames * C;
    double* even = evenHistory.data() + spareFrames * C;
    const int w = f.writePos;

    // Even input frames go to evenHistory and odd ones to the filter's history, at the same
    // positions, so a single writePos serves both.
    for (int k = 0; k < n; ++k)
        for (int c = 0; c < C; ++c)
        {
            even[(w - 1 - k) * C + c] = input[(2 * k) * C + c];
            odd[(w - 1 - k) * C + c] = input[(2 * k + 1) * C + c];
        }

    // Each output frame is the branch's dot product over the odd inputs, plus the centre tap times
    // the even input evenDelayLength() frames older. 2n input frames give n outputs.
    halfband::branchOutputs<C> (f.tapData.data(), f.numBranch, odd, w - 1, n, f.centre,
                                evenDelayLength(), even, output, false);

    int next = w - n;
    if (next < 0)
    {
        const std::size_t bytes = static_cast<std::size_t> (f.window * C) * sizeof (double);
        std::memcpy (odd + f.window * C, odd + next * C, bytes);
        std::memcpy (even + f.window * C, even + next * C, bytes);
        next = f.window;
    }
    f.writePos = next;
}

template <int Channels>
void HalfBandDecimator<Channels>::decimate (const double* input, int n, double* output) noexcept
{
    constexpr int maxBlock = HalfBandFir<Channels>::maxBlock;
    for (int done = 0; done < n; done += maxBlock)
    {
        const int block = std::min (maxBlock, n - done);
        processBlock (input + 2 * done * Channels, block, output + done * Channels);
    }
}

//==============================================================================
template <int Channels>
void Upsampler2Stage<Channels>::init (int firstTaps, int secondTaps)
{
    lower.design (firstTaps, 2.0);
    higher.design (secondTaps, 2.0);
}

template <int Channels>
void Upsampler2Stage<Channels>::reset() noexcept
{
    lower.reset();
    higher.reset();
}

template <int Channels>
void Upsampler2Stage<Channels>::process (const double* input, int n, double* output, bool delayOnly) noexcept
{
    constexpr int maxBlock = HalfBandFir<Channels>::maxBlock;
    alignas (64) double doubled[2 * maxBlock * Channels];

    for (int done = 0; done < n; done += maxBlock)
    {
        const int block = std::min (maxBlock, n - done);
        double* out = output + 4 * done * Channels;
        if (delayOnly)
        {
            lower.interpolateDelayOnly (input + done * Channels, block, doubled);
            // The second stage runs on each half of the doubled block in turn, 2·block output
            // frames each, giving 4·block frames per input block.
            higher.interpolateDelayOnly (doubled, block, out);
            higher.interpolateDelayOnly (doubled + block * Channels, block, out + 2 * block * Channels);
        }
        else
        {
            lower.interpolate (input + done * Channels, block, doubled);
            higher.interpolate (doubled, block, out);
            higher.interpolate (doubled + block * Channels, block, out + 2 * block * Channels);
        }
    }
}

template <int Channels>
void Upsampler2Stage<Channels>::interpolate (const double* input, int n, double* output) noexcept
{
    process (input, n, output, false);
}

template <int Channels>
void Upsampler2Stage<Channels>::interpolateDelayOnly (const double* input, int n, double* output) noexcept
{
    process (input, n, output, true);
}

//==============================================================================
template <int Channels>
void Downsampler2Stage<Channels>::init (int firstTaps, int secondTaps)
{
    lower.design (firstTaps);
    higher.design (secondTaps);
    std::fill (alignment, alignment + Channels, 0.0);
}

template <int Channels>
void Downsampler2Stage<Channels>::reset() noexcept
{
    lower.reset();
    higher.reset();
    std::fill (alignment, alignment + Channels, 0.0);
}

template <int Channels>
void Downsampler2Stage<Channels>::decimate (const double* input, int n, double* output) noexcept
{
    constexpr int C = Channels;
    constexpr int maxBlock = HalfBandFir<Channels>::maxBlock;
    // One frame in front for the frame held back from the previous block.
    alignas (64) double halved[(2 * maxBlock + 1) * C];

    for (int done = 0; done < n; done += maxBlock)
    {
        const int block = std::min (maxBlock, n - done);
        // The first stage turns 4·block input frames into 2·block frames. They are stored one
        // frame in, which leaves halved[0] free.
        higher.decimate (input + 4 * done * C, 2 * block, halved + C);
        for (int c = 0; c < C; ++c)
        {
            // The frame held from the previous block goes in front and the newest intermediate
            // frame is held back. With block 32, the second stage reads halved[0..63] and frame 64
            // waits for the next block, so its even/odd pairing is shifted by one intermediate
            // frame.
            halved[c] = alignment[c];
            alignment[c] = halved[2 * block * C + c];
        }
        lower.decimate (halved, block, output + done * C);
    }
}

//==============================================================================
template <int Channels>
OversamplingStages<Channels>::OversamplingStages()
{
    // Every variant is designed here, so choose only redirects pointers and allocates nothing.
    designHalfBandFir (longMain, longHalfBandTaps, 2.0);
    designHalfBandFir (longSide, longHalfBandTaps, 2.0);
    longDown.design (longHalfBandTaps);
    designHalfBandFir (shortMain, shortHalfBandTaps, 2.0);
    designHalfBandFir (shortSide, shortHalfBandTaps, 2.0);
    shortDown.design (shortHalfBandTaps);
    twoStageMain.init (longHalfBandTaps, shortHalfBandTaps);
    twoStageSide.init (longHalfBandTaps, shortHalfBandTaps);
    twoStageDown.init (longHalfBandTaps, shortHalfBandTaps);
}

template <int Channels>
int OversamplingStages<Channels>::choose (int selector, double sampleRate) noexcept
{
    currentFactor = chooseOversamplingFactor (selector, sampleRate);
    // All pointers are cleared first. For factor 1 none are set, reset skips them all, and the
    // processing methods copy instead.
    singleMain = singleSide = nullptr;
    singleDown = nullptr;
    upsamplerMain = upsamplerSide = nullptr;
    downsampler = nullptr;

    if (currentFactor == 4)
    {
        upsamplerMain = &twoStageMain;
        upsamplerSide = &twoStageSide;
        downsampler = &twoStageDown;
    }
    else if (currentFactor == 2)
    {
        // Factor 2 uses the long filters up to 48 kHz and the short ones above, the same test
        // oversamplingChainLatency applies.
        const bool useLong = sampleRate <= 48000.0;
        singleMain = useLong ? &longMain : &shortMain;
        singleSide = useLong ? &longSide : &shortSide;
        singleDown = useLong ? &longDown : &shortDown;
    }
    return currentFactor;
}

template <int Channels>
int OversamplingStages<Channels>::latencySamples() const noexcept
{
    if (currentFactor == 4)
        return ((downsampler->higher.branchLength() - 1) >> 1) + downsampler->lower.branchLength();
    if (currentFactor == 2)
        return singleDown->branchLength() - 1;
    return 0;
}

template <int Channels>
void OversamplingStages<Channels>::reset() noexcept
{
    // Only the stages selected by choose are cleared. A stage that a later choose picks keeps its
    // old history until reset runs again.
    if (singleMain != nullptr) singleMain->reset();
    if (singleSide != nullptr) singleSide->reset();
    if (singleDown != nullptr) singleDown->reset();
    if (upsamplerMain != nullptr) upsamplerMain->reset();
    if (upsamplerSide != nullptr) upsamplerSide->reset();
    if (downsampler != nullptr) downsampler->reset();
}

template <int Channels>
void OversamplingStages<Channels>::upsample (const double* input, int n, double* output, bool delayOnly) noexcept
{
    if (currentFactor == 4)
    {
        if (delayOnly)
            upsamplerMain->interpolateDelayOnly (input, n, output);
        else
            upsamplerMain->interpolate (input, n, output);
    }
    else if (currentFactor == 2)
    {
        if (delayOnly)
            singleMain->interpolateDelayOnly (input, n, output);
        else
            singleMain->interpolate (input, n, output);
    }
    else if (output != input)
        std::memmove (output, input, static_cast<std::size_t> (n * Channels) * sizeof (double));
}

template <int Channels>
void OversamplingStages<Channels>::upsampleSideChain (const double* input, int n, double* output) noexcept
{
    if (currentFactor == 4)
        upsamplerSide->interpolate (input, n, output);
    else if (currentFactor == 2)
        singleSide->interpolate (input, n, output);
    else if (output != input)
        std::memmove (output, input, static_cast<std::size_t> (n * Channels) * sizeof (double));
}

template <int Channels>
void OversamplingStages<Channels>::downsample (const double* input, int n, double* output) noexcept
{
    if (currentFactor == 4)
        downsampler->decimate (input, n, output);
    else if (currentFactor == 2)
        singleDown->decimate (input, n, output);
    else if (output != input)
        std::memmove (output, input, static_cast<std::size_t> (n * Channels) * sizeof (double));
}

template class HalfBandFir<1>;
template class HalfBandFir<2>;
template class HalfBandDecimator<1>;
template class HalfBandDecimator<2>;
template class Upsampler2Stage<1>;
template class Upsampler2Stage<2>;
template class Downsampler2Stage<1>;
template class Downsampler2Stage<2>;
template class OversamplingStages<1>;
template class OversamplingStages<2>;

} // namespace vell
