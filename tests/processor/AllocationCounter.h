// Counts the calls the current thread makes into the heap inside a scope
// (C and C++, taking and giving back), by replacing the allocation functions.
#pragma once

class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    long count() const noexcept;

private:
    long start;
    bool wasCounting;
};
