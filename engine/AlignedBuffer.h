/*
 * Owns a block of doubles from aligned operator new and frees it with the matching aligned delete;
 * allocate replaces any earlier block, and moves hand the pointer over and leave the source null
 * with size 0, so each block is released once.
 */
#pragma once

#include <cstddef>
#include <cstring>
#include <new>

namespace vell
{

/** An owned, zero-filled array of doubles aligned to a cache line, so vector
    loads never straddle lines. Allocates only in allocate(); moving it never
    touches the data. */
class AlignedBuffer
{
public:
    static constexpr std::size_t alignment = 64;

    AlignedBuffer() noexcept = default;
    explicit AlignedBuffer (std::size_t count) { allocate (count); }
    ~AlignedBuffer() { release(); }

    AlignedBuffer (const AlignedBuffer&) = delete;
    AlignedBuffer& operator= (const AlignedBuffer&) = delete;

    AlignedBuffer (AlignedBuffer&& other) noexcept : data_ (other.data_), size_ (other.size_)
    {
        other.data_ = nullptr;
        other.size_ = 0;
    }

    AlignedBuffer& operator= (AlignedBuffer&& other) noexcept
    {
        if (this != &other)
        {
            // The old block goes first so assignment never leaks it; the self-check keeps a
            // self-move from freeing its own data.
            release();
            data_ = other.data_;
            size_ = other.size_;
            other.data_ = nullptr;
            other.size_ = 0;
        }
        return *this;
    }

    /** Replaces the contents by count zeros. */
    void allocate (std::size_t count)
    {
        release();
        // A count of 0 leaves a null, empty buffer, which clear and release accept.
        if (count == 0)
            return;
        // Bytes, not elements: 100 doubles request 800 bytes.
        data_ = static_cast<double*> (::operator new (count * sizeof (double), std::align_val_t (alignment)));
        size_ = count;
        clear();
    }

    void clear() noexcept
    {
        if (data_ != nullptr)
            std::memset (data_, 0, size_ * sizeof (double));
    }

    double* data() noexcept { return data_; }
    const double* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    // No bounds check: callers keep i below size().
    double& operator[] (std::size_t i) noexcept { return data_[i]; }
    const double& operator[] (std::size_t i) const noexcept { return data_[i]; }

private:
    void release() noexcept
    {
        if (data_ != nullptr)
            ::operator delete (data_, std::align_val_t (alignment));
        data_ = nullptr;
        size_ = 0;
    }

    double* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace vell
