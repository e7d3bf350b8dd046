#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace vell
{

/** Alignment of every buffer the analyser and its transform work on: one cache
    line, and more than any vector load needs. */
constexpr std::size_t bufferAlignment = 64;

/** Allocates `bytes` zero-filled bytes starting on a multiple of 64. The block
    carries 64 spare bytes; the usable address is the first multiple of 64
    strictly above the raw one, and the raw address sits in the pointer-sized
    slot just below it so that alignedFree can find it again. Returns null when
    the system has no memory left. */
inline void* alignedAlloc (std::size_t bytes) noexcept
{
    if (bytes > SIZE_MAX - bufferAlignment)
        return nullptr;

    void* raw = std::calloc (bytes + bufferAlignment, 1);
    if (raw == nullptr)
        return nullptr;

    // calloc returns at least pointer-aligned blocks, so the gap below the
    // usable address always holds the stored pointer.
    const auto rawAddress = reinterpret_cast<std::uintptr_t> (raw);
    const auto usableAddress = (rawAddress & ~static_cast<std::uintptr_t> (bufferAlignment - 1)) + bufferAlignment;
    auto* usable = reinterpret_cast<void*> (usableAddress);
    std::memcpy (static_cast<char*> (usable) - sizeof (void*), &raw, sizeof (void*));
    return usable;
}

/** Releases a block from alignedAlloc; a null address is ignored. */
inline void alignedFree (void* usable) noexcept
{
    if (usable == nullptr)
        return;

    void* raw = nullptr;
    std::memcpy (&raw, static_cast<char*> (usable) - sizeof (void*), sizeof (void*));
    std::free (raw);
}

/** An owned, zero-filled, 64-byte aligned array of trivially copyable values.
    It is resized only by `allocate`, which the analyser calls from its
    preparation; everything on the audio path works on the existing storage. */
template <typename T>
class AlignedArray
{
    static_assert (std::is_trivially_copyable<T>::value, "the storage is zero-filled raw memory");

public:
    AlignedArray() noexcept = default;
    ~AlignedArray() { alignedFree (items); }

    AlignedArray (const AlignedArray&) = delete;
    AlignedArray& operator= (const AlignedArray&) = delete;

    AlignedArray (AlignedArray&& other) noexcept : items (other.items), count (other.count)
    {
        other.items = nullptr;
        other.count = 0;
    }

    AlignedArray& operator= (AlignedArray&& other) noexcept
    {
        if (this != &other)
        {
            alignedFree (items);
            items = other.items;
            count = other.count;
            other.items = nullptr;
            other.count = 0;
        }
        return *this;
    }

    /** Replaces the contents with `n` zeros. Returns false, leaving the array
        empty, when the memory is not there. */
    bool allocate (std::size_t n) noexcept
    {
        alignedFree (items);
        items = nullptr;
        count = 0;
        if (n == 0)
            return true;
        if (n > SIZE_MAX / sizeof (T))
            return false;
        items = static_cast<T*> (alignedAlloc (n * sizeof (T)));
        if (items == nullptr)
            return false;
        count = n;
        return true;
    }

    /** Zeroes the existing contents without touching the allocation. */
    void clear() noexcept
    {
        if (items != nullptr)
            std::memset (static_cast<void*> (items), 0, count * sizeof (T));
    }

    T* data() noexcept { return items; }
    const T* data() const noexcept { return items; }
    std::size_t size() const noexcept { return count; }
    T& operator[] (std::size_t i) noexcept { return items[i]; }
    const T& operator[] (std::size_t i) const noexcept { return items[i]; }

private:
    T* items = nullptr;
    std::size_t count = 0;
};

} // namespace vell
