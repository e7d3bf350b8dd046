#pragma once

// The multiply-add kernels of the half-band stages: one polyphase branch per
// output frame. Chosen once per process: SSE2 (the x86-64 baseline) or, when
// the processor has them, AVX2 with FMA or AVX-512 (the latter two give
// identical samples).

namespace vell
{
namespace halfband
{

/** For output k = 0..n-1 the newest frame is hist frame (newest − k). Every
    output gets the dot product of the branch (len taps, each repeated per
    channel, zero-padded to a multiple of 16 taps) with the frames from there
    on, plus centre times the frame centreOffset further into centreHist:
      interpolating: out frame 2k = centre term, out frame 2k+1 = dot product;
      otherwise:     out frame k = dot product + centre term. */
template <int Channels>
void branchOutputs (const double* taps, int len, const double* hist, int newest, int n,
                    double centre, int centreOffset, const double* centreHist,
                    double* output, bool interpolating) noexcept;

/** How many frames below hist frame (newest − n + 1) a call may read: the
    surplus outputs of its last group, computed and dropped. */
constexpr int framesReadBeyondNewest = 15;

/** The instruction set the kernels use: "avx512f", "avx2+fma", "sse2" or
    "scalar". */
const char* kernelName() noexcept;

/** Test hook: forces the baseline kernels (false) or restores the run-time
    choice (true). */
void useWidestKernels (bool widest) noexcept;

/** Test hook: the widest set the processor has of at most `bits` (128 the
    baseline, 256 AVX2, 512 AVX-512); returns the width now in use. */
int limitKernelWidth (int bits) noexcept;

} // namespace halfband
} // namespace vell
