#pragma once

namespace vell
{

/** Sets the processor's flush-to-zero and denormals-are-zero modes for the
    lifetime of the object and restores the previous mode afterwards. Recursive
    filters decaying towards silence otherwise spend most of their time on
    denormal numbers. */
class ScopedFlushToZero
{
public:
    ScopedFlushToZero() noexcept;
    ~ScopedFlushToZero() noexcept;

    ScopedFlushToZero (const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator= (const ScopedFlushToZero&) = delete;

private:
    unsigned int previousMode = 0;
};

} // namespace vell
