/*
 * Saves the x86 MXCSR or AArch64 FPCR in the constructor, sets the flush modes and writes the
 * saved value back in the destructor; on other targets both do nothing.
 */
#include "engine/support/FlushToZero.h"

#if defined(__SSE2__) || defined(__x86_64__)
 #include <xmmintrin.h>
 #define VELL_HAS_MXCSR 1
#elif defined(__aarch64__)
 #include <cstdint>
 #define VELL_HAS_FPCR 1
#endif

namespace vell
{

ScopedFlushToZero::ScopedFlushToZero() noexcept
{
#if VELL_HAS_MXCSR
    previousMode = _mm_getcsr();
    _mm_setcsr (previousMode | 0x8040u); // FTZ (bit 15) and DAZ (bit 6)
#elif VELL_HAS_FPCR
    uint64_t fpcr;
    asm volatile ("mrs %0, fpcr" : "=r"(fpcr));
    previousMode = static_cast<unsigned int> (fpcr);
    // Bit 24 is FPCR's flush-to-zero control; every other bit is written back as read.
    asm volatile ("msr fpcr, %0" : : "r"(fpcr | (1ull << 24)));
#endif
}

ScopedFlushToZero::~ScopedFlushToZero() noexcept
{
#if VELL_HAS_MXCSR
    _mm_setcsr (previousMode);
#elif VELL_HAS_FPCR
    uint64_t fpcr = previousMode;
    asm volatile ("msr fpcr, %0" : : "r"(fpcr));
#endif
}

} // namespace vell
