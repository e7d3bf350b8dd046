#pragma once

#include <csignal>
#include <sys/resource.h>

/** A disk with no room left: no file of this process may grow beyond a few
    bytes while it lives (writes fail with EFBIG instead of a signal). Root
    may write into read-only folders, so this is how a test makes a settings
    write fail. */
class ScopedFullDisk
{
public:
    ScopedFullDisk()
    {
        previousHandler = ::signal (SIGXFSZ, SIG_IGN);
        ::getrlimit (RLIMIT_FSIZE, &previousLimit);
        const struct rlimit tiny { 64, previousLimit.rlim_max };
        ::setrlimit (RLIMIT_FSIZE, &tiny);
    }

    ~ScopedFullDisk()
    {
        ::setrlimit (RLIMIT_FSIZE, &previousLimit);
        ::signal (SIGXFSZ, previousHandler);
    }

    ScopedFullDisk (const ScopedFullDisk&) = delete;
    ScopedFullDisk& operator= (const ScopedFullDisk&) = delete;

private:
    struct rlimit previousLimit {};
    void (*previousHandler) (int) = nullptr;
};
