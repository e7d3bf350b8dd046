#pragma once

namespace vell
{

/** The widest vectors this processor runs, in bits: 512 with AVX-512 (F and
    DQ), 256 with AVX2 and FMA, 128 with SSE2 (every x86-64 processor), 64
    elsewhere. The wide forms of the engine's loops are chosen from this one
    answer. It keeps no state of its own, so it may be called from any static
    initialiser; callers on the audio path keep what it returned at load time. */
int widestVectorBits() noexcept;

} // namespace vell
