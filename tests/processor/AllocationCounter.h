// Counts the heap allocations the current thread makes inside a scope, by
// replacing the global allocation functions of the test program.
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
