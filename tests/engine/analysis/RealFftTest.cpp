/*
 * Checks the real FFT against a direct double-precision DFT on both its native and portable paths,
 * then checks the packed output layout, the run without a work buffer, the lengths it refuses and
 * the aligned allocator it relies on. Frame ties one setup to input, output and work buffers of
 * the same length, and each test fills the input, calls a transform with the buffers' pointers and
 * reads the output. The packed layout holds X[0] in slot 0, X[N/2] in slot 1 and the real and
 * imaginary parts of bin k in slots 2k and 2k+1.
 */
#include "engine/analysis/RealFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using vell::AlignedArray;
using vell::RealFft;
using vell::RealFftSetupPtr;

namespace
{
constexpr double twoPi = 6.283185307179586476925287;

/** A length's setup with its input, output and work buffers. */
struct Frame
{
    // The buffers are allocated even when createSetup returns null, so callers must test the setup
    // before transforming.
    explicit Frame (uint32_t n) : setup (RealFft::createSetup (n))
    {
        input.allocate (n);
        output.allocate (n);
        work.allocate (n);
    }

    RealFftSetupPtr setup;
    AlignedArray<float> input, output, work;
};

/** The packed spectrum by the definition, in double precision. The twiddle
    index k n mod N is stepped exactly so long lengths stay accurate. */
std::vector<double> naivePackedDft (const float* x, uint32_t n)
{
    std::vector<double> c (n), s (n);
    for (uint32_t i = 0; i < n; ++i)
    {
        c[i] = std::cos (twoPi * i / n);
        s[i] = std::sin (twoPi * i / n);
    }

    std::vector<double> packed (n);
    // Bins 0 and N/2 of a real input have no imaginary part, which is why the packing can store
    // both of them in slots 0 and 1.
    for (uint32_t k = 0; k <= n / 2; ++k)
    {
        double re = 0.0, im = 0.0;
        uint32_t index = 0;
        for (uint32_t t = 0; t < n; ++t)
        {
            re += x[t] * c[index];
            im -= x[t] * s[index];
            // Adding k and wrapping keeps index equal to k·t mod n without forming the large
            // product. For n = 32 and k = 5 the index runs 0, 5, …, 30, 3.
            index += k;
            if (index >= n)
                index -= n;
        }
        if (k == 0)
            packed[0] = re;
        else if (k == n / 2)
            packed[1] = re;
        else
        {
            packed[2 * k] = re;
            packed[2 * k + 1] = im;
        }
    }
    return packed;
}

double relativeError (const float* got, const std::vector<double>& want)
{
    double diff = 0.0, norm = 0.0;
    for (std::size_t i = 0; i < want.size(); ++i)
    {
        diff += (got[i] - want[i]) * (got[i] - want[i]);
        norm += want[i] * want[i];
    }
    // The error is the L2 distance over all n slots divided by the norm of the reference, so 1e-5
    // is an error relative to the whole spectrum.
    return std::sqrt (diff / norm);
}

using TransformFn = void (*) (RealFft::Setup&, const float*, float*, float*) noexcept;

struct Path
{
    const char* name;
    TransformFn fn;
};

// Both entry points run on the same setup, so they share one twiddle table.
const Path paths[] = { { "native", &RealFft::transform }, { "portable", &RealFft::transformPortable } };
} // namespace

// Every length the analyser picks (8 kHz .. 384 kHz) and a few small ones that
// exercise single passes of each radix, on both the vector and the portable path.
TEST (RealFft, MatchesDirectDftForEveryAnalyserLength)
{
    // Each length is 32 times a product of 2s, 3s and 5s. For example 43200 = 32 · 1350 and 20000
    // = 32 · 625.
    const uint32_t lengths[] = { 32, 64, 96, 160, 480, 960, 2560, 3840, 5120, 5760, 10240, 11520, 20000, 21600, 43200 };
    std::mt19937 rng (1234);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);

    for (const uint32_t n : lengths)
    {
        Frame frame (n);
        ASSERT_TRUE (frame.setup) << n;
        EXPECT_EQ (RealFft::size (*frame.setup.get()), n);

        for (uint32_t i = 0; i < n; ++i)
            frame.input[i] = dist (rng);
        const auto want = naivePackedDft (frame.input.data(), n);
        const std::vector<float> before (frame.input.data(), frame.input.data() + n);

        for (const auto& path : paths)
        {
            // Zeroing the output first means a slot that a path never writes fails the check
            // instead of keeping the previous path's correct value.
            std::memset (frame.output.data(), 0, n * sizeof (float));
            path.fn (*frame.setup.get(), frame.input.data(), frame.output.data(), frame.work.data());
            EXPECT_LT (relativeError (frame.output.data(), want), 1e-5) << "N = " << n << ", " << path.name;
        }

        // The input must be byte-identical after both paths, so neither path may use it as
        // scratch.
        EXPECT_EQ (0, std::memcmp (before.data(), frame.input.data(), n * sizeof (float))) << "input changed, N = " << n;
    }
}

TEST (RealFft, PackedLayoutOfSimpleSignals)
{
    const uint32_t n = 5760;
    Frame frame (n);
    ASSERT_TRUE (frame.setup);

    auto run = [&] (auto signal) {
        for (uint32_t i = 0; i < n; ++i)
            frame.input[i] = static_cast<float> (signal (i));
        RealFft::transform (*frame.setup.get(), frame.input.data(), frame.output.data(), frame.work.data());
        return std::vector<float> (frame.output.data(), frame.output.data() + n);
    };

    // Every slot not listed in nonZero must be near zero. The 2e-3 tolerance is absolute against
    // peaks of up to 5760.
    auto expectOnly = [&] (const std::vector<float>& out, std::vector<std::pair<uint32_t, double>> nonZero, const char* what) {
        for (uint32_t i = 0; i < n; ++i)
        {
            double want = 0.0;
            for (const auto& entry : nonZero)
                if (entry.first == i)
                    want = entry.second;
            ASSERT_NEAR (out[i], want, 2e-3) << what << ", slot " << i;
        }
    };

    const uint32_t k = 137;
    expectOnly (run ([] (uint32_t) { return 1.0; }), { { 0, double (n) } }, "constant: X[0] = N in slot 0");
    expectOnly (run ([] (uint32_t i) { return (i % 2 == 0) ? 1.0 : -1.0; }), { { 1, double (n) } }, "alternating: X[N/2] = N in slot 1");
    // A cosine at bin 137 gives Re X[137] = N/2 = 2880 in slot 274. The sine case on the next line
    // gives −2880 in slot 275.
    expectOnly (run ([&] (uint32_t i) { return std::cos (twoPi * k * i / n); }), { { 2 * k, n / 2.0 } }, "cosine: Re X[k] = N/2 in slot 2k");
    expectOnly (run ([&] (uint32_t i) { return std::sin (twoPi * k * i / n); }), { { 2 * k + 1, -(n / 2.0) } }, "sine: Im X[k] = -N/2 in slot 2k+1");
    // Bin N/2 − 1 = 2879 is the highest pair, so its real part lands in slot 2 · 2879 = 5758 = N −
    // 2.
    expectOnly (run ([&] (uint32_t i) { return std::cos (twoPi * (n / 2 - 1) * i / n); }), { { n - 2, n / 2.0 } }, "highest bin below Nyquist in slot N-2");
}

TEST (RealFft, WithoutWorkBufferGivesTheSameSpectrum)
{
    const uint32_t n = 3840;
    Frame frame (n);
    ASSERT_TRUE (frame.setup);
    std::mt19937 rng (99);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (uint32_t i = 0; i < n; ++i)
        frame.input[i] = dist (rng);

    RealFft::transform (*frame.setup.get(), frame.input.data(), frame.output.data(), frame.work.data());
    const std::vector<float> withWork (frame.output.data(), frame.output.data() + n);
    RealFft::transform (*frame.setup.get(), frame.input.data(), frame.output.data(), nullptr);
    // memcmp demands bit-identical output, not just near-equal output, with and without a work
    // buffer.
    EXPECT_EQ (0, std::memcmp (withWork.data(), frame.output.data(), n * sizeof (float)));
}

TEST (RealFft, RejectsLengthsOutsideTheSupportedForm)
{
    // not multiples of 32, or a quarter with a prime factor above 5
    for (const uint32_t n : { 0u, 16u, 48u, 100u, 5000u, 32u * 7u, 32u * 11u, 32u * 49u })
        EXPECT_EQ (RealFft::createSetup (n), nullptr) << n;
    // Destroying a null setup must return without effect.
    RealFft::destroySetup (nullptr);
}

TEST (AlignedAllocator, BlocksAreAlignedZeroedAndFreeable)
{
    for (const std::size_t bytes : { 1u, 7u, 64u, 1000u, 65536u })
    {
        auto* p = static_cast<unsigned char*> (vell::alignedAlloc (bytes));
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (p) % 64, 0u);
        for (std::size_t i = 0; i < bytes; ++i)
            ASSERT_EQ (p[i], 0);
        // Writing every requested byte shows that the whole requested size is usable, not only the
        // aligned start.
        std::memset (p, 0xff, bytes); // the whole usable range is writable
        vell::alignedFree (p);
    }
    vell::alignedFree (nullptr);
}
