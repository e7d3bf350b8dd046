#include "framework/processor/support/EmbeddedFonts.h"

#include "VellResources.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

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

// Heights above the baseline, as fractions of the font height, of the lines
// a face's small text is fitted to.
struct GridLines
{
    float xHeight = 0.0f;   // top of a flat lower-case letter ("x")
    float dotBottom = 0.0f; // lower edge of the dot of "i"
    float capHeight = 0.0f; // top of a flat capital ("H")

    bool isUsable() const
    {
        // The dot must stand clear of the stem; a face whose "i" is one piece
        // (or that has no "i") gives no line to fit it to.
        return xHeight > 0.2f && capHeight > xHeight && dotBottom > xHeight + 0.02f && dotBottom < 1.0f;
    }
};

// The highest point of a glyph's outline above the baseline, and the lowest
// point of it that lies above the given height (10 when there is none).
std::pair<float, float> outlineHeights (juce::Typeface& face, juce::juce_wchar c, float above)
{
    juce::Path outline;
    float top = 0.0f, lowestAbove = 10.0f;

    if (face.getOutlineForGlyph ((int) c, outline))
        for (juce::PathFlatteningIterator it (outline); it.next();)
            for (const float up : { -it.y1, -it.y2 })
            {
                top = juce::jmax (top, up);
                if (up > above)
                    lowestAbove = juce::jmin (lowestAbove, up);
            }

    return { top, lowestAbove };
}

GridLines measureGridLines (juce::Typeface& face)
{
    GridLines lines;
    lines.xHeight = outlineHeights (face, 'x', 0.0f).first;
    lines.capHeight = outlineHeights (face, 'H', 0.0f).first;
    // The stem of "i" ends at the x-height; anything above it is the dot.
    lines.dotBottom = outlineHeights (face, 'i', lines.xHeight * 1.02f).second;
    return lines;
}

// Where the lines fall at one font height: a piecewise-linear stretch of the
// glyph's height above the baseline that puts the x-height on a whole pixel,
// keeps at least one empty pixel row between it and the dot of "i", and puts
// the cap height on a whole pixel where that needs only a small stretch.
// Descenders are left as they are.
struct VerticalFit
{
    static std::optional<VerticalFit> forHeight (const GridLines& lines, float fontHeight)
    {
        // Below this the letters are too small to fit; above it whole pixels
        // no longer matter to the eye.
        if (fontHeight < 8.0f || fontHeight > 40.0f)
            return std::nullopt;

        VerticalFit fit;
        fit.m = lines.xHeight * fontHeight;
        fit.d = lines.dotBottom * fontHeight;
        const float c = lines.capHeight * fontHeight;

        fit.fittedM = std::floor (fit.m + 0.5f);
        fit.fittedD = fit.fittedM + juce::jmax (1.0f, std::floor (fit.d - fit.m + 0.5f));

        fit.lowerScale = fit.fittedM / fit.m;
        fit.middleScale = (fit.fittedD - fit.fittedM) / (fit.d - fit.m);
        fit.upperScale = c > fit.d ? juce::jlimit (0.85f, 1.15f, (std::floor (fit.fittedD + c - fit.d + 0.5f) - fit.fittedD) / (c - fit.d))
                                   : 1.0f;

        // Lower-case letters rounded to a very different height would look
        // like another font.
        if (fit.lowerScale < 0.8f || fit.lowerScale > 1.25f)
            return std::nullopt;

        return fit;
    }

    // A height above the baseline, in pixels, moved onto the grid.
    float fitted (float up) const
    {
        if (up <= 0.0f) return up;
        if (up <= m)    return up * lowerScale;
        if (up <= d)    return fittedM + (up - m) * middleScale;
        return fittedD + (up - d) * upperScale;
    }

    // An outline normalised to height 1 (y downwards, baseline at 0),
    // fitted for drawing at fontHeight pixels.
    juce::Path apply (const juce::Path& outline, float fontHeight) const
    {
        const auto y = [&] (float normalised) { return -fitted (-normalised * fontHeight) / fontHeight; };
        juce::Path result;

        for (juce::Path::Iterator it (outline); it.next();)
        {
            switch (it.elementType)
            {
                case juce::Path::Iterator::startNewSubPath: result.startNewSubPath (it.x1, y (it.y1)); break;
                case juce::Path::Iterator::lineTo:          result.lineTo (it.x1, y (it.y1)); break;
                case juce::Path::Iterator::quadraticTo:     result.quadraticTo (it.x1, y (it.y1), it.x2, y (it.y2)); break;
                case juce::Path::Iterator::cubicTo:         result.cubicTo (it.x1, y (it.y1), it.x2, y (it.y2), it.x3, y (it.y3)); break;
                case juce::Path::Iterator::closePath:       result.closeSubPath(); break;
                default: break;
            }
        }

        return result;
    }

    float m = 0, d = 0, fittedM = 0, fittedD = 0, lowerScale = 1, middleScale = 1, upperScale = 1;
};

// JUCE draws the glyphs of faces loaded through FreeType straight from their
// outlines, without the vertical hinting it gives the platform faces of other
// systems: at 11 to 14 pixels the x-height falls between pixel rows and the
// dot of "i" blurs into its stem. This face hands JUCE the same outlines,
// fitted to the grid, wherever a glyph is drawn upright at its own height on
// whole-pixel baselines (as JUCE's glyph cache draws text); everything that
// decides where text goes is the wrapped face's.
class PixelFittedTypeface final : public juce::Typeface
{
public:
    PixelFittedTypeface (juce::Typeface::Ptr wrapped, const GridLines& gridLines)
        : juce::Typeface (wrapped->getName(), wrapped->getStyle()), face (std::move (wrapped)), lines (gridLines)
    {
    }

    float getAscent() const override { return face->getAscent(); }
    float getDescent() const override { return face->getDescent(); }
    float getHeightToPointsFactor() const override { return face->getHeightToPointsFactor(); }
    float getStringWidth (const juce::String& text) override { return face->getStringWidth (text); }
    bool isSuitableForFont (const juce::Font& font) const override { return face->isSuitableForFont (font); }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
    {
        face->getGlyphPositions (text, glyphs, xOffsets);
    }

    bool getOutlineForGlyph (int glyph, juce::Path& path) override { return face->getOutlineForGlyph (glyph, path); }

    juce::EdgeTable* getEdgeTableForGlyph (int glyph, const juce::AffineTransform& transform, float fontHeight) override
    {
        const auto fit = VerticalFit::forHeight (lines, fontHeight);
        juce::Path outline;

        if (! fit.has_value() || ! isUprightAtHeight (transform, fontHeight)
            || ! face->getOutlineForGlyph (glyph, outline) || outline.isEmpty())
            return face->getEdgeTableForGlyph (glyph, transform, fontHeight);

        const auto fitted = fit->apply (outline, fontHeight);
        return new juce::EdgeTable (fitted.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (1, 0),
                                    fitted, transform);
    }

private:
    // Pixel rows mean something only when the glyph is neither rotated nor
    // sheared, is as tall as its font, and starts on a whole pixel row.
    static bool isUprightAtHeight (const juce::AffineTransform& t, float fontHeight)
    {
        return t.mat01 == 0.0f && t.mat10 == 0.0f && std::abs (t.mat11 - fontHeight) <= fontHeight * 1.0e-4f
               && t.mat12 == std::floor (t.mat12);
    }

    const juce::Typeface::Ptr face;
    const GridLines lines;

    JUCE_DECLARE_NON_COPYABLE (PixelFittedTypeface)
};
} // namespace

EmbeddedFonts::EmbeddedFonts()
{
    // Semibold first, then Regular.
    semiboldTypeface = fittedToPixels (loadTypeface (VellResources::OpenSansSemibold_ttf,
                                                     (size_t) VellResources::OpenSansSemibold_ttfSize, latinProbe));
    regularTypeface = fittedToPixels (loadTypeface (VellResources::OpenSansRegular_ttf,
                                                    (size_t) VellResources::OpenSansRegular_ttfSize, latinProbe));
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

juce::Typeface::Ptr EmbeddedFonts::fittedToPixels (const juce::Typeface::Ptr& face)
{
    if (face == nullptr)
        return face;

    const auto lines = measureGridLines (*face);
    return lines.isUsable() ? juce::Typeface::Ptr (new PixelFittedTypeface (face, lines)) : face;
}
