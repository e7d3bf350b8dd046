#pragma once

#include "engine/support/AlignedAllocator.h"

#include <cstdint>

namespace vell
{

/** Forward discrete Fourier transform of real single-precision frames, for the
    lengths the spectrum analyser uses: N a multiple of 32 with N/4 built from
    the primes 2, 3 and 5.

    The frame is read as four interleaved sub-sequences (lane j holds x[j],
    x[4 + j], x[8 + j], ...), whose quarter-length transforms run side by side
    in four-lane single-precision arithmetic (SSE where the processor has it,
    plain loops elsewhere) and are then combined into the N-point spectrum.

    Output order ("packed"), with X[k] = sum x[n] e^(-2 pi i k n / N), unscaled:
    out[0] = X[0], out[1] = X[N/2] (both real), out[2k] = Re X[k] and
    out[2k + 1] = Im X[k] for k = 1 .. N/2 - 1. */
class RealFft
{
public:
    /** Tables for one length; created once, used by any number of transforms. */
    struct Setup;

    /** Builds the tables for length n, or returns null when n is not a multiple
        of 32 with n/4 = 2^p 3^q 5^r (or the memory is not there). */
    static Setup* createSetup (uint32_t n) noexcept;

    /** Releases a setup; null is ignored. */
    static void destroySetup (Setup* setup) noexcept;

    /** The length a setup was built for. */
    static uint32_t size (const Setup& setup) noexcept;

    /** Transforms N floats of input into the packed spectrum of N floats.
        `work` is N floats of scratch; when it is null the setup's own scratch
        is used, so one setup must then not be shared between threads. All
        three buffers are 64-byte aligned and distinct; input is not changed.
        Allocates nothing. */
    static void transform (Setup& setup, const float* input, float* output, float* work) noexcept;

    /** The same transform on the portable four-lane path that platforms
        without SSE use; kept callable so that path stays tested everywhere. */
    static void transformPortable (Setup& setup, const float* input, float* output, float* work) noexcept;
};

/** Owns one setup and releases it on destruction. */
class RealFftSetupPtr
{
public:
    RealFftSetupPtr() noexcept = default;
    explicit RealFftSetupPtr (RealFft::Setup* s) noexcept : setup (s) {}
    ~RealFftSetupPtr() { RealFft::destroySetup (setup); }

    RealFftSetupPtr (const RealFftSetupPtr&) = delete;
    RealFftSetupPtr& operator= (const RealFftSetupPtr&) = delete;
    RealFftSetupPtr (RealFftSetupPtr&& other) noexcept : setup (other.setup) { other.setup = nullptr; }
    RealFftSetupPtr& operator= (RealFftSetupPtr&& other) noexcept
    {
        if (this != &other)
        {
            RealFft::destroySetup (setup);
            setup = other.setup;
            other.setup = nullptr;
        }
        return *this;
    }

    RealFft::Setup* get() const noexcept { return setup; }
    explicit operator bool() const noexcept { return setup != nullptr; }

private:
    RealFft::Setup* setup = nullptr;
};

} // namespace vell
