#pragma once

#include <juce_graphics/juce_graphics.h>

/** The process-wide holder of the two embedded typefaces (regular and
    semibold), created on first use under the typeface lock. The last plug-in
    instance of the process releases it; the next use creates it again. */
class EmbeddedFonts
{
public:
    /** The holder, created under the typeface lock when there is none. */
    static EmbeddedFonts& getInstance();

    /** Under the typeface lock: takes the holder out of its global, releases
        both typefaces and deletes it. Does nothing when there is none. */
    static void releaseInstance();

    static bool hasInstance();

    juce::Typeface::Ptr getRegularTypeface() const { return regular; }
    juce::Typeface::Ptr getSemiboldTypeface() const { return semibold; }

private:
    EmbeddedFonts() = default;

    juce::Typeface::Ptr regular, semibold;

    JUCE_DECLARE_NON_COPYABLE (EmbeddedFonts)
};
