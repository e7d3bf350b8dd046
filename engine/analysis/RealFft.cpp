#include "engine/analysis/RealFft.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
 #include <xmmintrin.h>
 #define VELL_FFT_HAS_SSE 1
#else
 #define VELL_FFT_HAS_SSE 0
#endif

/*  How the transform is organised.

    With M = N/4 and L = N/8, lane j (0..3) of the frame is the real sequence
    y_j[m] = x[4m + j] of length M. Pairing its even and odd samples gives the
    complex sequence z_j[n] = y_j[2n] + i y_j[2n + 1] = x[8n + j] + i x[8n + 4 + j]
    of length L, and that is exactly how the input already lies in memory when
    read as four-lane vectors: vector 2n holds the four real parts, vector 2n + 1
    the four imaginary parts. So the input is, without any reordering, L complex
    four-lane values, and one mixed-radix complex transform of length L (radices
    4, 2, 3 and 5, self-sorting) runs on all four lanes at once.

    The combination step then untangles each lane's real M-point spectrum,
        Y_j[k] = (Z_j[k] + conj Z_j[L-k]) / 2 + W_M^k (Z_j[k] - conj Z_j[L-k]) / 2i,
    and merges the lanes with a radix-4 step over the decimated sub-sequences,
        X[k + qM] = sum_j W_N^(jk) (-i)^(jq) Y_j[k],
    using the symmetry X[N - k] = conj X[k] so that k only runs over 0..L.
    Both twiddles of one k are folded into one table entry per lane. */

namespace vell
{

namespace
{
constexpr int maxFactors = 13;

//==============================================================================
// Four-lane arithmetic: SSE and a portable form with the same operations.

struct PortableV
{
    float l[4];

    static PortableV load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
    static PortableV splat (float x) noexcept { return { { x, x, x, x } }; }
    void store (float* p) const noexcept { for (int i = 0; i < 4; ++i) p[i] = l[i]; }
};

inline PortableV operator+ (PortableV a, PortableV b) noexcept { return { { a.l[0] + b.l[0], a.l[1] + b.l[1], a.l[2] + b.l[2], a.l[3] + b.l[3] } }; }
inline PortableV operator- (PortableV a, PortableV b) noexcept { return { { a.l[0] - b.l[0], a.l[1] - b.l[1], a.l[2] - b.l[2], a.l[3] - b.l[3] } }; }
inline PortableV operator* (PortableV a, PortableV b) noexcept { return { { a.l[0] * b.l[0], a.l[1] * b.l[1], a.l[2] * b.l[2], a.l[3] * b.l[3] } }; }

inline void transpose4 (PortableV& a, PortableV& b, PortableV& c, PortableV& d) noexcept
{
    const PortableV r0 = { { a.l[0], b.l[0], c.l[0], d.l[0] } };
    const PortableV r1 = { { a.l[1], b.l[1], c.l[1], d.l[1] } };
    const PortableV r2 = { { a.l[2], b.l[2], c.l[2], d.l[2] } };
    const PortableV r3 = { { a.l[3], b.l[3], c.l[3], d.l[3] } };
    a = r0; b = r1; c = r2; d = r3;
}

/** lo = re0 im0 re1 im1, hi = re2 im2 re3 im3. */
inline void interleave (PortableV re, PortableV im, PortableV& lo, PortableV& hi) noexcept
{
    lo = { { re.l[0], im.l[0], re.l[1], im.l[1] } };
    hi = { { re.l[2], im.l[2], re.l[3], im.l[3] } };
}

#if VELL_FFT_HAS_SSE
struct SseV
{
    __m128 v;

    static SseV load (const float* p) noexcept { return { _mm_load_ps (p) }; }
    static SseV splat (float x) noexcept { return { _mm_set1_ps (x) }; }
    void store (float* p) const noexcept { _mm_store_ps (p, v); }
};

inline SseV operator+ (SseV a, SseV b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
inline SseV operator- (SseV a, SseV b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
inline SseV operator* (SseV a, SseV b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }

inline void transpose4 (SseV& a, SseV& b, SseV& c, SseV& d) noexcept
{
    _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v);
}

inline void interleave (SseV re, SseV im, SseV& lo, SseV& hi) noexcept
{
    lo.v = _mm_unpacklo_ps (re.v, im.v);
    hi.v = _mm_unpackhi_ps (re.v, im.v);
}
#endif

//==============================================================================
// Complex four-lane values: complex vector c occupies floats 8c .. 8c + 7, the
// four real parts first, then the four imaginary parts.

template <typename V>
struct Cplx
{
    V re, im;
};

template <typename V>
inline Cplx<V> loadC (const float* base, uint32_t index) noexcept
{
    return { V::load (base + 8 * index), V::load (base + 8 * index + 4) };
}

template <typename V>
inline void storeC (float* base, uint32_t index, Cplx<V> c) noexcept
{
    c.re.store (base + 8 * index);
    c.im.store (base + 8 * index + 4);
}

template <typename V> inline Cplx<V> operator+ (Cplx<V> a, Cplx<V> b) noexcept { return { a.re + b.re, a.im + b.im }; }
template <typename V> inline Cplx<V> operator- (Cplx<V> a, Cplx<V> b) noexcept { return { a.re - b.re, a.im - b.im }; }
template <typename V> inline Cplx<V> scale (Cplx<V> a, V k) noexcept { return { a.re * k, a.im * k }; }

/** a multiplied by -i. */
template <typename V> inline Cplx<V> mulMinusI (Cplx<V> a) noexcept { return { a.im, V::splat (0.0f) - a.re }; }

/** a times the scalar complex (wr, wi), the same on every lane. */
template <typename V>
inline Cplx<V> mulScalar (Cplx<V> a, const float* w) noexcept
{
    const V wr = V::splat (w[0]), wi = V::splat (w[1]);
    return { a.re * wr - a.im * wi, a.re * wi + a.im * wr };
}
} // namespace

//==============================================================================
struct RealFft::Setup
{
    uint32_t size = 0;        // N
    uint32_t vectorCount = 0; // L = N/8, complex four-lane values in the half-length transform
    uint32_t factors[2 + maxFactors] = {}; // L, number of passes, then the radix of each pass
    float* passTwiddles = nullptr;   // per pass, per p: W_n^(p u) for u = 1 .. r-1 as (re, im)
    float* combineTable = nullptr;   // per k = 0..L: four lane vectors T1.re, T1.im, T2.re, T2.im
    float* scratch = nullptr;        // N floats, used when the caller gives no work buffer
};

namespace
{
//==============================================================================
// One self-sorting decimation-in-frequency pass of radix r over a sequence of
// current length n = r m, repeated for s interleaved sub-sequences:
//   y[q + s (r p + u)] = W_n^(p u) sum_t x[q + s (p + t m)] W_r^(t u).

template <typename V>
void pass2 (const float* x, float* y, uint32_t s, uint32_t m, const float* tw) noexcept
{
    for (uint32_t p = 0; p < m; ++p, tw += 2)
        for (uint32_t q = 0; q < s; ++q)
        {
            const auto a0 = loadC<V> (x, q + s * p);
            const auto a1 = loadC<V> (x, q + s * (p + m));
            storeC (y, q + s * (2 * p), a0 + a1);
            storeC (y, q + s * (2 * p + 1), mulScalar (a0 - a1, tw));
        }
}

template <typename V>
void pass3 (const float* x, float* y, uint32_t s, uint32_t m, const float* tw) noexcept
{
    const V half = V::splat (0.5f);
    const V sin60 = V::splat (0.866025403784438646763723f);

    for (uint32_t p = 0; p < m; ++p, tw += 4)
        for (uint32_t q = 0; q < s; ++q)
        {
            const auto a0 = loadC<V> (x, q + s * p);
            const auto a1 = loadC<V> (x, q + s * (p + m));
            const auto a2 = loadC<V> (x, q + s * (p + 2 * m));
            const auto sum = a1 + a2;
            const auto mid = a0 - scale (sum, half);
            const auto rot = mulMinusI (scale (a1 - a2, sin60));
            storeC (y, q + s * (3 * p), a0 + sum);
            storeC (y, q + s * (3 * p + 1), mulScalar (mid + rot, tw));
            storeC (y, q + s * (3 * p + 2), mulScalar (mid - rot, tw + 2));
        }
}

template <typename V>
void pass4 (const float* x, float* y, uint32_t s, uint32_t m, const float* tw) noexcept
{
    for (uint32_t p = 0; p < m; ++p, tw += 6)
        for (uint32_t q = 0; q < s; ++q)
        {
            const auto a0 = loadC<V> (x, q + s * p);
            const auto a1 = loadC<V> (x, q + s * (p + m));
            const auto a2 = loadC<V> (x, q + s * (p + 2 * m));
            const auto a3 = loadC<V> (x, q + s * (p + 3 * m));
            const auto evenSum = a0 + a2, evenDiff = a0 - a2;
            const auto oddSum = a1 + a3, oddDiffRot = mulMinusI (a1 - a3);
            storeC (y, q + s * (4 * p), evenSum + oddSum);
            storeC (y, q + s * (4 * p + 1), mulScalar (evenDiff + oddDiffRot, tw));
            storeC (y, q + s * (4 * p + 2), mulScalar (evenSum - oddSum, tw + 2));
            storeC (y, q + s * (4 * p + 3), mulScalar (evenDiff - oddDiffRot, tw + 4));
        }
}

template <typename V>
void pass5 (const float* x, float* y, uint32_t s, uint32_t m, const float* tw) noexcept
{
    // cos and sin of 2 pi / 5 and 4 pi / 5
    const V c1 = V::splat (0.309016994374947424102293f);
    const V c2 = V::splat (-0.809016994374947424102293f);
    const V s1 = V::splat (0.951056516295153572116439f);
    const V s2 = V::splat (0.587785252292473129168706f);

    for (uint32_t p = 0; p < m; ++p, tw += 8)
        for (uint32_t q = 0; q < s; ++q)
        {
            const auto a0 = loadC<V> (x, q + s * p);
            const auto a1 = loadC<V> (x, q + s * (p + m));
            const auto a2 = loadC<V> (x, q + s * (p + 2 * m));
            const auto a3 = loadC<V> (x, q + s * (p + 3 * m));
            const auto a4 = loadC<V> (x, q + s * (p + 4 * m));
            const auto sum14 = a1 + a4, sum23 = a2 + a3;
            const auto diff14 = a1 - a4, diff23 = a2 - a3;

            const auto real1 = a0 + scale (sum14, c1) + scale (sum23, c2);
            const auto real2 = a0 + scale (sum14, c2) + scale (sum23, c1);
            const auto imag1 = mulMinusI (scale (diff14, s1) + scale (diff23, s2));
            const auto imag2 = mulMinusI (scale (diff14, s2) - scale (diff23, s1));

            storeC (y, q + s * (5 * p), a0 + sum14 + sum23);
            storeC (y, q + s * (5 * p + 1), mulScalar (real1 + imag1, tw));
            storeC (y, q + s * (5 * p + 2), mulScalar (real2 + imag2, tw + 2));
            storeC (y, q + s * (5 * p + 3), mulScalar (real2 - imag2, tw + 4));
            storeC (y, q + s * (5 * p + 4), mulScalar (real1 - imag1, tw + 6));
        }
}

/** Lane-wise product of the untangling and lane twiddles for bin k: the lane
    contributions A_j = W_N^(jk) Y_j[k], still one value per lane. `k` and
    `mirror` index Z (k and L - k, taken modulo L); the table entry is bin k's. */
template <typename V>
inline Cplx<V> laneContribution (const float* z, uint32_t k, uint32_t mirror, const float* table) noexcept
{
    const auto zk = loadC<V> (z, k);
    const auto zm = loadC<V> (z, mirror);
    const V pRe = zk.re + zm.re, pIm = zk.im - zm.im; // Z[k] + conj Z[L-k]
    const V qRe = zk.re - zm.re, qIm = zk.im + zm.im; // Z[k] - conj Z[L-k]
    const V t1r = V::load (table), t1i = V::load (table + 4);
    const V t2r = V::load (table + 8), t2i = V::load (table + 12);
    return { t1r * pRe - t1i * pIm + t2r * qRe - t2i * qIm,
             t1r * pIm + t1i * pRe + t2r * qIm + t2i * qRe };
}

template <typename V>
void combine (const RealFft::Setup& setup, const float* z, float* out) noexcept
{
    const uint32_t L = setup.vectorCount;
    const uint32_t M = 2 * L;
    const float* table = setup.combineTable;
    const V zero = V::splat (0.0f);

    for (uint32_t g = 0; g < L / 4; ++g)
    {
        Cplx<V> a[4];
        for (uint32_t s = 0; s < 4; ++s)
        {
            const uint32_t k = 4 * g + s;
            a[s] = laneContribution<V> (z, k, k == 0 ? 0 : L - k, table + 16 * k);
        }

        // After the transposes, r[j] and i[j] hold lane j's contribution for
        // the four bins k = 4g .. 4g + 3.
        V r0 = a[0].re, r1 = a[1].re, r2 = a[2].re, r3 = a[3].re;
        V i0 = a[0].im, i1 = a[1].im, i2 = a[2].im, i3 = a[3].im;
        transpose4 (r0, r1, r2, r3);
        transpose4 (i0, i1, i2, i3);

        V lo, hi;
        // X[k] = A0 + A1 + A2 + A3
        interleave (r0 + r1 + r2 + r3, i0 + i1 + i2 + i3, lo, hi);
        lo.store (out + 8 * g);
        hi.store (out + 8 * g + 4);

        // X[M + k] = A0 - i A1 - A2 + i A3
        interleave (r0 + i1 - r2 - i3, i0 - r1 - i2 + r3, lo, hi);
        lo.store (out + 2 * M + 8 * g);
        hi.store (out + 2 * M + 8 * g + 4);

        // X[2M - k] = conj (A0 - A1 + A2 - A3) and X[M - k] = conj (A0 + i A1 - A2 - i A3)
        // run backwards through the output; they are written one bin at a time.
        alignas (16) float upperRe[4], upperIm[4], lowerRe[4], lowerIm[4];
        (r0 - r1 + r2 - r3).store (upperRe);
        (zero - (i0 - i1 + i2 - i3)).store (upperIm);
        (r0 - i1 - r2 + i3).store (lowerRe);
        (zero - (i0 + r1 - i2 - r3)).store (lowerIm);

        for (uint32_t s = 0; s < 4; ++s)
        {
            const uint32_t k = 4 * g + s;
            if (k == 0)
            {
                out[1] = upperRe[0]; // X[N/2] is real and shares the slot of Im X[0]
                continue;            // X[M] came from the forward run
            }
            out[2 * (2 * M - k)] = upperRe[s];
            out[2 * (2 * M - k) + 1] = upperIm[s];
            out[2 * (M - k)] = lowerRe[s];
            out[2 * (M - k) + 1] = lowerIm[s];
        }
    }

    // k = L gives the two bins X[L] and X[M + L] that the runs above leave out;
    // Z is periodic in L, so both Z[k] and Z[L - k] are Z[0] there.
    const auto a = laneContribution<V> (z, 0, 0, table + 16 * L);
    alignas (16) float re[4], im[4];
    a.re.store (re);
    a.im.store (im);
    out[2 * L] = re[0] + re[1] + re[2] + re[3];
    out[2 * L + 1] = im[0] + im[1] + im[2] + im[3];
    out[2 * (M + L)] = re[0] + im[1] - re[2] - im[3];
    out[2 * (M + L) + 1] = im[0] - re[1] - im[2] + re[3];
}

template <typename V>
void runTransform (RealFft::Setup& setup, const float* input, float* output, float* work) noexcept
{
    if (work == nullptr)
        work = setup.scratch;

    const uint32_t passes = setup.factors[1];
    const float* twiddles = setup.passTwiddles;
    const float* source = input;
    uint32_t n = setup.vectorCount;
    uint32_t stride = 1;

    // The passes alternate between output and work so that the last one lands
    // in work, leaving output free for the combination step.
    for (uint32_t i = 0; i < passes; ++i)
    {
        float* target = ((passes - 1 - i) % 2 == 0) ? work : output;
        const uint32_t radix = setup.factors[2 + i];
        const uint32_t m = n / radix;

        switch (radix)
        {
            case 2: pass2<V> (source, target, stride, m, twiddles); break;
            case 3: pass3<V> (source, target, stride, m, twiddles); break;
            case 4: pass4<V> (source, target, stride, m, twiddles); break;
            default: pass5<V> (source, target, stride, m, twiddles); break;
        }

        twiddles += 2 * (radix - 1) * m;
        source = target;
        n = m;
        stride *= radix;
    }

    combine<V> (setup, source, output);
}

/** e^(-2 pi i a / n) in double precision, the angle reduced first. */
void unitRoot (uint64_t a, uint64_t n, double& re, double& im) noexcept
{
    const double angle = 6.283185307179586476925287 * static_cast<double> (a % n) / static_cast<double> (n);
    re = std::cos (angle);
    im = -std::sin (angle);
}
} // namespace

//==============================================================================
RealFft::Setup* RealFft::createSetup (uint32_t n) noexcept
{
    if (n < 32 || n % 32 != 0)
        return nullptr;

    const uint32_t L = n / 8;

    // Radix 4 as often as possible, then 2, 3 and 5; a 2 is moved to the front
    // so that the larger radices run on the longer strides.
    uint32_t radices[maxFactors] = {};
    uint32_t count = 0;
    uint32_t rest = L;
    for (const uint32_t radix : { 4u, 2u, 3u, 5u })
        while (rest % radix == 0)
        {
            if (count == maxFactors)
                return nullptr;
            rest /= radix;
            if (radix == 2 && count > 0)
            {
                std::memmove (radices + 1, radices, count * sizeof (uint32_t));
                radices[0] = 2;
            }
            else
            {
                radices[count] = radix;
            }
            ++count;
        }

    if (rest != 1)
        return nullptr;

    auto* setup = new (std::nothrow) Setup();
    if (setup == nullptr)
        return nullptr;

    setup->size = n;
    setup->vectorCount = L;
    setup->factors[0] = L;
    setup->factors[1] = count;
    std::memcpy (setup->factors + 2, radices, count * sizeof (uint32_t));

    std::size_t twiddleFloats = 0;
    for (uint32_t i = 0, len = L; i < count; ++i)
    {
        const uint32_t m = len / radices[i];
        twiddleFloats += 2 * (radices[i] - 1) * m;
        len = m;
    }

    setup->passTwiddles = static_cast<float*> (alignedAlloc (twiddleFloats * sizeof (float)));
    setup->combineTable = static_cast<float*> (alignedAlloc (16 * (std::size_t (L) + 1) * sizeof (float)));
    setup->scratch = static_cast<float*> (alignedAlloc (std::size_t (n) * sizeof (float)));
    if (setup->passTwiddles == nullptr || setup->combineTable == nullptr || setup->scratch == nullptr)
    {
        destroySetup (setup);
        return nullptr;
    }

    float* tw = setup->passTwiddles;
    for (uint32_t i = 0, len = L; i < count; ++i)
    {
        const uint32_t m = len / radices[i];
        for (uint32_t p = 0; p < m; ++p)
            for (uint32_t u = 1; u < radices[i]; ++u)
            {
                double re, im;
                unitRoot (uint64_t (p) * u, len, re, im);
                *tw++ = static_cast<float> (re);
                *tw++ = static_cast<float> (im);
            }
        len = m;
    }

    // Per k and lane j: T1 = W_N^(jk) / 2 acts on Z[k] + conj Z[L-k], and
    // T2 = -i W_N^((j+4)k) / 2 on Z[k] - conj Z[L-k]; W_N^(4k) is W_M^k.
    for (uint32_t k = 0; k <= L; ++k)
    {
        float* entry = setup->combineTable + 16 * k;
        for (uint32_t j = 0; j < 4; ++j)
        {
            double re1, im1, re2, im2;
            unitRoot (uint64_t (j) * k, n, re1, im1);
            unitRoot (uint64_t (j + 4) * k, n, re2, im2);
            entry[j] = static_cast<float> (0.5 * re1);
            entry[4 + j] = static_cast<float> (0.5 * im1);
            entry[8 + j] = static_cast<float> (0.5 * im2);
            entry[12 + j] = static_cast<float> (-0.5 * re2);
        }
    }

    return setup;
}

void RealFft::destroySetup (Setup* setup) noexcept
{
    if (setup == nullptr)
        return;
    alignedFree (setup->passTwiddles);
    alignedFree (setup->combineTable);
    alignedFree (setup->scratch);
    delete setup;
}

uint32_t RealFft::size (const Setup& setup) noexcept
{
    return setup.size;
}

void RealFft::transform (Setup& setup, const float* input, float* output, float* work) noexcept
{
#if VELL_FFT_HAS_SSE
    runTransform<SseV> (setup, input, output, work);
#else
    runTransform<PortableV> (setup, input, output, work);
#endif
}

void RealFft::transformPortable (Setup& setup, const float* input, float* output, float* work) noexcept
{
    runTransform<PortableV> (setup, input, output, work);
}

} // namespace vell
