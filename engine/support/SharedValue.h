#pragma once

// Values that one thread writes while another reads them without a lock: the
// filter coefficients, gains and meter readings that the display evaluates on
// the message thread while the audio thread (or the parameter dispatcher
// running on it) rewrites them.
//
// Each access is a relaxed atomic load or store of the whole value. On the
// targets we build for that is the same single move a plain access compiles
// to, so the audio path pays nothing; what it buys is that a reader can never
// see half of an 8-byte value, and that the race is a defined one (the thread
// sanitizer sees atomics on both sides instead of a data race). Relaxed order
// is enough because no reader relies on two such values belonging together:
// where that matters (a cascade's section count covering written sections) an
// acquire/release pair is used instead.

#include <cstdint>

namespace vell
{

template <typename T>
inline T loadShared (const T& value) noexcept
{
    static_assert (sizeof (T) <= 8, "one machine word at most");
    T result;
    __atomic_load (&value, &result, __ATOMIC_RELAXED);
    return result;
}

template <typename T>
inline void storeShared (T& destination, T value) noexcept
{
    static_assert (sizeof (T) <= 8, "one machine word at most");
    __atomic_store (&destination, &value, __ATOMIC_RELAXED);
}

} // namespace vell
