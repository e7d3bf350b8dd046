#include "engine/chain/EngineTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vell
{

DelayLine::DelayLine (int numChannels) noexcept : channels (numChannels == 2 ? 2 : 1) {}

DelayLine::~DelayLine()
{
    std::free (buffer);
}

namespace
{
size_t roundedCapacity (uint32_t elements) noexcept
{
    return (static_cast<size_t> (elements) + 7u) & ~static_cast<size_t> (7u);
}
} // namespace

bool DelayLine::reserve (uint32_t elements)
{
    if (elements <= capacity)
        return true;

    const size_t newCapacity = roundedCapacity (elements);
    const size_t frame = static_cast<size_t> (channels);
    auto* newBuffer = static_cast<double*> (std::aligned_alloc (16, newCapacity * frame * sizeof (double)));
    if (newBuffer == nullptr)
        return false; // out of memory: the line keeps what it has

    std::memset (newBuffer, 0, newCapacity * frame * sizeof (double));

    // Oldest element first, so the line plays on exactly as before.
    for (uint32_t i = 0; i < length; ++i)
    {
        const uint32_t from = (writeIndex + i) % length;
        std::memcpy (newBuffer + i * frame, buffer + from * frame, frame * sizeof (double));
    }

    std::free (buffer);
    buffer = newBuffer;
    capacity = static_cast<uint32_t> (newCapacity);
    writeIndex = 0;
    return true;
}

void DelayLine::setLength (uint32_t base, double a, double b)
{
    uint32_t newLength = static_cast<uint32_t> (std::ceil (a * b)) + base;
    if (newLength == length)
        return;

    // Without memory for the longer line it stays as long as its storage
    // allows: a shorter delay, never a write past the buffer.
    if (! reserve (newLength))
        newLength = capacity;
    if (newLength == length)
        return;
    if (newLength == 0)
    {
        length = writeIndex = 0;
        return;
    }

    // Oldest element first, then the newest ones move to the end of the new
    // line: it plays out new zeros first and the kept history after them.
    const size_t frame = static_cast<size_t> (channels);
    if (length > 0)
        std::rotate (buffer, buffer + writeIndex * frame, buffer + static_cast<size_t> (length) * frame);
    const uint32_t kept = newLength < length ? newLength : length;
    std::memmove (buffer + (newLength - kept) * frame, buffer + (length - kept) * frame, kept * frame * sizeof (double));
    std::memset (buffer, 0, (newLength - kept) * frame * sizeof (double));

    length = newLength;
    writeIndex = 0;
}

void DelayLine::process (double* data, int elements) noexcept
{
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
