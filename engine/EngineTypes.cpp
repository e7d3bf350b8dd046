/*
 * A fixed-length delay line for one or two interleaved channels, kept in a heap buffer used as a
 * ring. setLength resizes it and keeps as much recent history as fits, process swaps each incoming
 * frame with the one stored length frames earlier, and clear zeroes the history.
 */
#include "engine/EngineTypes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vell
{

// Any channel count other than 2 becomes 1.
DelayLine::DelayLine (int numChannels) noexcept : channels (numChannels == 2 ? 2 : 1) {}

DelayLine::~DelayLine()
{
    std::free (buffer);
}

void DelayLine::setLength (uint32_t base, double a, double b)
{
    // The length in frames is ceil(a·b) + base; a = 1.5, b = 3 and base = 2 give 7. An unchanged
    // length keeps the buffer and position.
    const uint32_t newLength = static_cast<uint32_t> (std::ceil (a * b)) + base;
    if (newLength == length)
        return;

    double* newBuffer = nullptr;
    if (newLength > 0)
    {
        // Rounding capacity up to 8 frames makes the byte count a multiple of 64, which meets
        // aligned_alloc's rule that the size be a multiple of the alignment.
        const size_t capacity = (static_cast<size_t> (newLength) + 7u) & ~static_cast<size_t> (7u);
        const size_t bytes = capacity * static_cast<size_t> (channels) * sizeof (double);
        newBuffer = static_cast<double*> (std::aligned_alloc (16, bytes));
        std::memset (newBuffer, 0, bytes);

        // Newest element into the last slot, older ones before it: the line
        // then plays out the new zeros first and the kept history after them.
        const uint32_t kept = newLength < length ? newLength : length;
        uint32_t from = writeIndex;
        for (uint32_t i = 0; i < kept; ++i)
        {
            from = (from == 0 ? length : from) - 1;
            std::memcpy (newBuffer + static_cast<size_t> (newLength - 1 - i) * static_cast<size_t> (channels),
                         buffer + static_cast<size_t> (from) * static_cast<size_t> (channels),
                         static_cast<size_t> (channels) * sizeof (double));
        }
    }

    std::free (buffer);
    buffer = newBuffer;
    length = newLength;
    writeIndex = 0;
}

void DelayLine::process (double* data, int elements) noexcept
{
    // Length 0 leaves data untouched, which means no delay; otherwise each frame swaps with its
    // slot, giving a delay of exactly length frames.
    if (length == 0)
        return;

    const int c = channels;
    for (int i = 0; i < elements; ++i)
    {
        double* slot = buffer + static_cast<size_t> (writeIndex) * static_cast<size_t> (c);
        double* x = data + i * c;
        for (int ch = 0; ch < c; ++ch)
        {
            const double out = slot[ch];
            slot[ch] = x[ch];
            x[ch] = out;
        }
        if (++writeIndex == length)
            writeIndex = 0;
    }
}

void DelayLine::clear() noexcept
{
    if (buffer != nullptr)
        std::memset (buffer, 0, static_cast<size_t> (length) * static_cast<size_t> (channels) * sizeof (double));
    writeIndex = 0;
}

} // namespace vell
