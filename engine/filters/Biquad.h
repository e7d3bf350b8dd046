#pragma once

// Recursive filter sections of the engine.
//
// Every section stores a0 = 1 (never used) and keeps its feedback coefficients
// with the sign that is *added* in the recursion:
//     y[n] = b0·x[n] + b1·x[n-1] + b2·x[n-2] + a1·y[n-1] + a2·y[n-2]
// A design that derives (b0 + b1 z^-1 + b2 z^-2) / (1 + d1 z^-1 + d2 z^-2)
// therefore stores a1 = -d1 and a2 = -d2.

#include "engine/support/SharedValue.h"

#include <atomic>
#include <cstddef>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace vell
{

/** Second-order section of the one-channel engine variant. */
struct Biquad
{
    static constexpr int channels = 1;

    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double a0 = 1.0, a1 = 0.0, a2 = 0.0;
};

/** Second-order section of the two-channel engine variant: every state value
    is a (left, right) pair so both channels run in one two-lane operation;
    the coefficients are shared. */
struct alignas (16) StereoBiquad
{
    static constexpr int channels = 2;

    double x1[2] = { 0.0, 0.0 }, x2[2] = { 0.0, 0.0 };
    double y1[2] = { 0.0, 0.0 }, y2[2] = { 0.0, 0.0 };
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double a0 = 1.0, a1 = 0.0, a2 = 0.0;
};

/** Analog prototype H(s) = (n2·s² + n1·s + n0) / (d2·s² + d1·s + d0), s
    normalised to the cutoff (1 rad/s). The default is H = 1. */
struct AnalogSection
{
    double n2 = 0.0, n1 = 0.0, n0 = 1.0;
    double d2 = 0.0, d1 = 0.0, d0 = 1.0;
};

/** Third-order section (the detectors' Bessel smoother), direct form I. */
struct ThirdOrderSection
{
    double x1 = 0.0, x2 = 0.0, x3 = 0.0;
    double y1 = 0.0, y2 = 0.0, y3 = 0.0;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, b3 = 0.0;
    double a0 = 1.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
};

//==============================================================================
inline void clearState (Biquad& s) noexcept { s.x1 = s.x2 = s.y1 = s.y2 = 0.0; }

inline void clearState (StereoBiquad& s) noexcept
{
    for (int c = 0; c < 2; ++c)
        s.x1[c] = s.x2[c] = s.y1[c] = s.y2[c] = 0.0;
}

/** Unity coefficients and cleared state. */
template <typename Section>
inline void setUnity (Section& s) noexcept { s = Section(); }

/** Copies the six coefficients only, so a running section keeps its state
    (a moving cutoff then does not click). Works between any two section
    record types. The display reads live coefficients from the message
    thread, so each one is stored whole (see SharedValue.h). */
template <typename Dest, typename Source>
inline void copyCoefficients (Dest& d, const Source& s) noexcept
{
    storeShared (d.b0, s.b0); storeShared (d.b1, s.b1); storeShared (d.b2, s.b2);
    storeShared (d.a0, 1.0);  storeShared (d.a1, s.a1); storeShared (d.a2, s.a2);
}

/** Runs a one-channel section in place over count samples. */
inline void processBiquad (Biquad& s, double* samples, int count) noexcept
{
    double x1 = s.x1, x2 = s.x2, y1 = s.y1, y2 = s.y2;
    for (int i = 0; i < count; ++i)
    {
        const double x = samples[i];
        const double y = s.b0 * x + s.b1 * x1 + s.b2 * x2 + s.a2 * y2 + s.a1 * y1;
        x2 = x1; x1 = x;
        y2 = y1; y1 = y;
        samples[i] = y;
    }
    s.x1 = x1; s.x2 = x2; s.y1 = y1; s.y2 = y2;
}

#if defined(__SSE2__)
/** A two-channel section's step with both channels in the two lanes of one
    vector and the state held in registers: the same operations in the same
    order as the one-channel form, the newest output's feedback last, so the
    recursion waits for one multiply and one add per frame. */
struct LaneSection
{
    __m128d b0, b1, b2, a1, a2;
    __m128d x1, x2, y1, y2;

    void load (const StereoBiquad& s) noexcept
    {
        b0 = _mm_set1_pd (s.b0); b1 = _mm_set1_pd (s.b1); b2 = _mm_set1_pd (s.b2);
        a1 = _mm_set1_pd (s.a1); a2 = _mm_set1_pd (s.a2);
        x1 = _mm_load_pd (s.x1); x2 = _mm_load_pd (s.x2);
        y1 = _mm_load_pd (s.y1); y2 = _mm_load_pd (s.y2);
    }

    void store (StereoBiquad& s) const noexcept
    {
        _mm_store_pd (s.x1, x1); _mm_store_pd (s.x2, x2);
        _mm_store_pd (s.y1, y1); _mm_store_pd (s.y2, y2);
    }

    __m128d step (__m128d x) noexcept
    {
        __m128d y = _mm_add_pd (_mm_mul_pd (b0, x), _mm_mul_pd (b1, x1));
        y = _mm_add_pd (y, _mm_mul_pd (b2, x2));
        y = _mm_add_pd (y, _mm_mul_pd (a2, y2));
        y = _mm_add_pd (y, _mm_mul_pd (a1, y1));
        x2 = x1; x1 = x;
        y2 = y1; y1 = y;
        return y;
    }
};
#endif

/** Runs a two-channel section in place over count interleaved (left, right)
    frames, both channels side by side in one two-lane operation. */
inline void processBiquad (StereoBiquad& s, double* frames, int count) noexcept
{
#if defined(__SSE2__)
    LaneSection l;
    l.load (s);
    for (int i = 0; i < count; ++i)
        _mm_storeu_pd (frames + 2 * i, l.step (_mm_loadu_pd (frames + 2 * i)));
    l.store (s);
#else
    for (int c = 0; c < 2; ++c)
    {
        double x1 = s.x1[c], x2 = s.x2[c], y1 = s.y1[c], y2 = s.y2[c];
        for (int i = 0; i < count; ++i)
        {
            const double x = frames[2 * i + c];
            const double y = s.b0 * x + s.b1 * x1 + s.b2 * x2 + s.a2 * y2 + s.a1 * y1;
            x2 = x1; x1 = x;
            y2 = y1; y1 = y;
            frames[2 * i + c] = y;
        }
        s.x1[c] = x1; s.x2[c] = x2; s.y1[c] = y1; s.y2[c] = y2;
    }
#endif
}

//==============================================================================
/** The longest cascade: 72 dB/oct is six second-order sections. */
constexpr int maxCascadeSections = 6;

/** Section vector of a pass-filter cascade.

    The storage for the longest cascade is part of the record, so a slope
    change never allocates on the audio thread and the sections never move:
    the message thread may evaluate the cascade for the display while the
    audio thread changes its length. Only the section count changes, and it
    is published atomically after the sections it covers are written. */
template <typename Section>
class BiquadVector
{
public:
    BiquadVector() noexcept = default;
    BiquadVector (const BiquadVector&) = delete;
    BiquadVector& operator= (const BiquadVector&) = delete;

    /** The number of sections in use (acquire: the sections it covers are
        fully written). */
    int size() const noexcept { return count.load (std::memory_order_acquire); }
    static constexpr int capacity() noexcept { return maxCascadeSections; }
    bool empty() const noexcept { return size() == 0; }

    /** Sets the number of sections. Sections that stay keep coefficients and
        state; sections that are added start as unity sections with cleared
        state. The count is limited to 0..capacity(). */
    void resize (int newSize) noexcept
    {
        newSize = newSize < 0 ? 0 : (newSize > maxCascadeSections ? maxCascadeSections : newSize);
        const int old = count.load (std::memory_order_relaxed);
        for (int i = old < 0 ? 0 : old; i < newSize; ++i)
        {
            // A reader that loaded a longer count before an earlier shrink may
            // still be reading this section: its coefficients are stored whole.
            clearState (sections[i]);
            copyCoefficients (sections[i], Section());
        }
        count.store (newSize, std::memory_order_release);
    }

    Section& operator[] (int i) noexcept { return sections[i]; }
    const Section& operator[] (int i) const noexcept { return sections[i]; }
    Section* data() noexcept { return sections; }
    const Section* data() const noexcept { return sections; }

    /** Clears the state of every section in use; coefficients stay. */
    void clearStates() noexcept
    {
        const int n = size();
        for (int i = 0; i < n; ++i)
            clearState (sections[i]);
    }

private:
    Section sections[maxCascadeSections] {};
    std::atomic<int> count { 0 };
};

} // namespace vell
