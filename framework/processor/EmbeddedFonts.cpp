/*
 * Keeps one heap-allocated font holder in a file-local pointer. Creating, releasing and checking
 * it all happen under the same static lock, so concurrent plug-in instances always see a
 * consistent pointer.
 */
#include "framework/processor/EmbeddedFonts.h"

#include <memory>
#include <utility>

namespace
{
juce::CriticalSection& typefaceLock()
{
    // As a function-local static, the lock exists before its first use, whatever the order of
    // static initialisation.
    static juce::CriticalSection lock;
    return lock;
}

EmbeddedFonts* sharedFonts = nullptr;
} // namespace

EmbeddedFonts& EmbeddedFonts::getInstance()
{
    const juce::ScopedLock sl (typefaceLock());

    if (sharedFonts == nullptr)
        sharedFonts = new EmbeddedFonts();

    return *sharedFonts;
}

void EmbeddedFonts::releaseInstance()
{
    const juce::ScopedLock sl (typefaceLock());
    // The global is cleared first; the holder is deleted at scope end, while the lock is still
    // held.
    std::unique_ptr<EmbeddedFonts> holder (std::exchange (sharedFonts, nullptr));

    if (holder != nullptr)
    {
        holder->regular = nullptr;
        holder->semibold = nullptr;
    }
}

bool EmbeddedFonts::hasInstance()
{
    const juce::ScopedLock sl (typefaceLock());
    return sharedFonts != nullptr;
}
