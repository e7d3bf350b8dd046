/*
 * Answers from GCC's runtime CPU checks, which run after __builtin_cpu_init so they work even
 * before constructors; builds that are not x86-64 GCC report 64.
 */
#include "engine/support/CpuFeatures.h"

namespace vell
{

int widestVectorBits() noexcept
{
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq"))
        return 512;
    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        return 256;
    return 128;
#else
    return 64;
#endif
}

} // namespace vell
