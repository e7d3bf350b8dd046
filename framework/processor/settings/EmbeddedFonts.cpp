#include "framework/processor/settings/EmbeddedFonts.h"

#include "VellResources.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

std::atomic<EmbeddedFonts*> EmbeddedFonts::instance { nullptr };

namespace
{
// Exists from the first use to the end of the process, so that a release
// racing a creation always finds it.
juce::CriticalSection& fontLock()
{
    static juce::CriticalSection lock;
    return lock;
}

bool beingCreated = false; // guarded by fontLock
int creations = 0;         // guarded by fontLock

const juce::String latinProbe ("Ag");

// JUCE hands font bytes to FreeType and, when FreeType cannot open them,
// goes on to read the face it did not get. Only bytes FreeType opens are
// passed on.
bool freeTypeOpens (const void* data, size_t size)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType (&library) != 0)
        return false;

    FT_Face face = nullptr;
    const bool opened = FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face) == 0;

    if (opened)
        FT_Done_Face (face);

    FT_Done_FreeType (library);
    return opened;
}
} // namespace

EmbeddedFonts::EmbeddedFonts()
{
    // Semibold first, then Regular.
    semiboldTypeface = loadTypeface (VellResources::OpenSansSemibold_ttf,
                                     (size_t) VellResources::OpenSansSemibold_ttfSize, latinProbe);
    regularTypeface = loadTypeface (VellResources::OpenSansRegular_ttf,
                                    (size_t) VellResources::OpenSansRegular_ttfSize, latinProbe);
}

EmbeddedFonts* EmbeddedFonts::getInstance()
{
    if (auto* existing = instance.load (std::memory_order_acquire))
        return existing;

    const juce::ScopedLock sl (fontLock());

    if (instance.load (std::memory_order_relaxed) == nullptr && ! beingCreated)
    {
        beingCreated = true;
        auto* created = new EmbeddedFonts();
        beingCreated = false;
        ++creations;

        // Published only once both faces exist: the unlocked read above sees
        // either nothing or a complete holder.
        instance.store (created, std::memory_order_release);
    }

    return instance.load (std::memory_order_relaxed);
}

void EmbeddedFonts::deleteInstance()
{
    const juce::ScopedLock sl (fontLock());

    std::unique_ptr<EmbeddedFonts> holder (instance.exchange (nullptr, std::memory_order_acq_rel));

    if (holder != nullptr)
    {
        holder->semiboldTypeface = nullptr;
        holder->regularTypeface = nullptr;
    }
}

bool EmbeddedFonts::hasInstance()
{
    return instance.load (std::memory_order_acquire) != nullptr;
}

int EmbeddedFonts::getCreationCount()
{
    const juce::ScopedLock sl (fontLock());
    return creations;
}

bool EmbeddedFonts::isUsable (const juce::Typeface::Ptr& face, const juce::String& probeText)
{
    return face != nullptr && face->getName().isNotEmpty() && face->getStringWidth (probeText) > 0.0f;
}

juce::Typeface::Ptr EmbeddedFonts::loadTypeface (const void* data, size_t size, const juce::String& probeText)
{
    if (data != nullptr && size > 0 && freeTypeOpens (data, size))
    {
        auto face = juce::Typeface::createSystemTypefaceFor (data, size);

        if (isUsable (face, probeText))
            return face;
    }

    // Straight to the platform's default face: going through a Font would ask
    // the default look-and-feel, which may map every font back to this holder.
    const juce::Font sans (juce::Font::getDefaultSansSerifFontName(), juce::Font::getDefaultStyle(), 14.0f);
    return juce::Font::getDefaultTypefaceForFont (sans);
}
