#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// glibc's own entry points, under the replacements below.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

namespace
{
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
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    note();
    if (void* p = __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    // Giving memory back may wait on the allocator just as taking it may.
    if (p != nullptr)
        note();
    __libc_free (p);
}
} // namespace

ScopedAllocationCounter::ScopedAllocationCounter() noexcept : start (allocations), wasCounting (counting)
{
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter() { counting = wasCounting; }

long ScopedAllocationCounter::count() const noexcept { return allocations - start; }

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
