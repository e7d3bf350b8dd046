#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// ThreadSanitizer owns the C allocator: it intercepts malloc and its kin and
// calls them while it starts, before a replacement of ours could reach
// glibc's. Under it only the C++ operators are counted (through the
// sanitizer's malloc), so the checks of the processor's audio path run there
// with a weaker counter, and the full one runs in every other build.
#if defined(__SANITIZE_THREAD__)
 #define VELL_COUNT_C_ALLOCATOR 0
#elif defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define VELL_COUNT_C_ALLOCATOR 0
 #endif
#endif
#ifndef VELL_COUNT_C_ALLOCATOR
 #define VELL_COUNT_C_ALLOCATOR 1
#endif

#if VELL_COUNT_C_ALLOCATOR

// glibc's own entry points, under the replacements below.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

#endif

namespace
{
#if VELL_COUNT_C_ALLOCATOR
void* takeMemory (std::size_t size) noexcept { return __libc_malloc (size); }
void* takeAligned (std::size_t alignment, std::size_t size) noexcept { return __libc_memalign (alignment, size); }
void giveBack (void* p) noexcept { __libc_free (p); }
#else
void* takeMemory (std::size_t size) noexcept { return std::malloc (size); }
void* takeAligned (std::size_t alignment, std::size_t size) noexcept
{
    // aligned_alloc wants a multiple of the alignment.
    return std::aligned_alloc (alignment, (size + alignment - 1) / alignment * alignment);
}
void giveBack (void* p) noexcept { std::free (p); }
#endif

thread_local bool counting = false;
thread_local long allocations = 0;

inline void note() noexcept
{
    if (counting)
        ++allocations;
}

void* allocate (std::size_t size)
{
    note();
    if (void* p = takeMemory (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    note();
    if (void* p = takeAligned (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    // Giving memory back may wait on the allocator just as taking it may.
    if (p != nullptr)
        note();
    giveBack (p);
}
} // namespace

ScopedAllocationCounter::ScopedAllocationCounter() noexcept : start (allocations), wasCounting (counting)
{
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter() { counting = wasCounting; }

long ScopedAllocationCounter::count() const noexcept { return allocations - start; }

#if VELL_COUNT_C_ALLOCATOR
// The C allocator is replaced too: the engine's aligned buffers come from it.
extern "C"
{
void* malloc (std::size_t size) { note(); return __libc_malloc (size); }
void* calloc (std::size_t n, std::size_t size) { note(); return __libc_calloc (n, size); }
void* realloc (void* p, std::size_t size) { note(); return __libc_realloc (p, size); }
void* aligned_alloc (std::size_t a, std::size_t size) { note(); return __libc_memalign (a, size); }
void* memalign (std::size_t a, std::size_t size) { note(); return __libc_memalign (a, size); }
int posix_memalign (void** p, std::size_t a, std::size_t size)
{
    note();
    *p = __libc_memalign (a, size);
    return *p != nullptr ? 0 : ENOMEM;
}
void free (void* p) { release (p); }
}
#endif

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
