#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>

/** The process-wide holder of the two Open Sans typefaces compiled into the
    program (Regular and Semibold), shared by every plug-in instance of the
    process. It is built on first use under the font lock; the last plug-in
    instance releases it and a later use builds a fresh one. Both faces are
    fitted to the pixel grid for drawing (see fittedToPixels).

    Text is drawn through getCustomFont and getCustomBoldFont
    (lookandfeel/Fonts.h), which fall back to JUCE's default font in the one
    case where no holder can be had. */
class EmbeddedFonts
{
public:
    /** The holder, built on first call. Null only to a call made from inside
        the holder's own construction on the same thread. */
    static EmbeddedFonts* getInstance();

    /** Under the font lock: unpublishes the holder, releases the Semibold and
        then the Regular face, and frees it. Fonts made earlier keep their own
        references to the faces. Does nothing when there is no holder. */
    static void deleteInstance();

    static bool hasInstance();

    /** How many holders this process has built so far (tests follow the
        holder's life with it; an address may be reused). */
    static int getCreationCount();

    /** A typeface from font-file bytes. When the bytes do not make a usable
        face (FreeType then hands back a face with no name and no glyphs, and
        every text drawn with it would silently vanish) the default
        sans-serif face of the system is returned instead. probeText is a
        text the font is known to have glyphs for. */
    static juce::Typeface::Ptr loadTypeface (const void* data, size_t size, const juce::String& probeText);

    /** True when the face has a name and draws the probe text with some width. */
    static bool isUsable (const juce::Typeface::Ptr& face, const juce::String& probeText);

    /** The face with its glyphs fitted to the pixel grid vertically when they
        are drawn at small sizes: the baseline, the x-height, the gap under
        the dot of "i" and "j" and the cap height land on whole pixels, so
        that small text is crisp and a lower-case "i" keeps its dot apart from
        its stem. Name, style, metrics, advances and kerning are the face's
        own, so text takes exactly the room it took before. A face whose
        lower-case letters cannot be measured is drawn unchanged. */
    static juce::Typeface::Ptr fittedToPixels (const juce::Typeface::Ptr& face);

    juce::Typeface::Ptr regularTypeface, semiboldTypeface;

private:
    EmbeddedFonts();

    static std::atomic<EmbeddedFonts*> instance;

    JUCE_DECLARE_NON_COPYABLE (EmbeddedFonts)
};
