/*
 * Image helpers for generating art offline: a soft shadow from a blurred path mask, hard-edged
 * masks and their use on opaque images, column copying, arc bands and PNG encoding through libpng.
 * drawSoftShadow fills the path into a single-channel mask, copies it to floats, runs three
 * horizontal and vertical box passes, writes the result back and draws it tinted with the caller's
 * colour. hardMask and applyHardMask work as a pair: the first thresholds a path's coverage to 0
 * or 255, the second keeps an opaque image's pixels wherever that mask is non-zero and leaves the
 * rest transparent.
 */
#include "ArtKit.h"

#include <png.h>

namespace artgen
{
namespace
{
// One box pass of the given radius along rows (horizontal) or columns.
void boxPass (std::vector<float>& buf, int w, int h, int r, bool horizontal)
{
    // A radius of zero or less leaves the buffer untouched.
    if (r <= 0)
        return;

    const int n = horizontal ? w : h;
    const int lines = horizontal ? h : w;
    // Each line is copied first because results are written back in place while the running sum
    // still needs the original values.
    std::vector<float> line ((size_t) n);
    // Each output is the mean of 2r+1 samples, with samples outside the line counted as zero, so
    // edges fade: r = 1 at the start of [9, 9, 9] gives (0 + 9 + 9) / 3 = 6.
    const float norm = 1.0f / (float) (2 * r + 1);

    for (int l = 0; l < lines; ++l)
    {
        // The buffer is row-major: horizontal passes walk row l, vertical ones walk column l.
        auto at = [&] (int i) -> float& { return horizontal ? buf[(size_t) (l * w + i)] : buf[(size_t) (i * w + l)]; };
        for (int i = 0; i < n; ++i)
            line[(size_t) i] = at (i);

        float acc = 0.0f;
        // The sum starts as the window [-r, r] for i = 0; each step then adds the sample entering
        // on the right and drops the one leaving on the left, so a pass costs the same whatever r
        // is.
        for (int i = -r; i <= r; ++i)
            acc += (i >= 0 && i < n) ? line[(size_t) i] : 0.0f;

        for (int i = 0; i < n; ++i)
        {
            at (i) = acc * norm;
            const int add = i + r + 1, sub = i - r;
            acc += (add < n ? line[(size_t) add] : 0.0f) - (sub >= 0 ? line[(size_t) sub] : 0.0f);
        }
    }
}
} // namespace

void drawSoftShadow (Graphics& g, const Path& path, Colour colour, float radius, float dx, float dy)
{
    const int r = juce::jmax (1, juce::roundToInt (radius / 1.7f));   // three passes of r ≈ a blur of radius
    // Each of the three passes spreads the mask by r pixels, so the area is grown by 3r plus 2 to
    // keep the blurred edge inside it; radius 5 gives r = 3 and a margin of 11.
    const int margin = 3 * r + 2;
    auto area = path.getBounds().getSmallestIntegerContainer().expanded (margin);

    // The mask starts cleared, and the path is shifted so the area's top-left corner is the mask's
    // origin.
    Image mask (Image::SingleChannel, area.getWidth(), area.getHeight(), true);
    {
        Graphics mg (mask);
        mg.setColour (juce::Colours::white);
        mg.fillPath (path, juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()));
    }

    const int w = area.getWidth(), h = area.getHeight();
    std::vector<float> buf ((size_t) (w * h));
    {
        Image::BitmapData bd (mask, Image::BitmapData::readOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                buf[(size_t) (y * w + x)] = *bd.getPixelPointer (x, y);
    }
    // Box averages never leave the range of their inputs, so the values stay within 0–255 and the
    // clamp below only guards against rounding.
    for (int pass = 0; pass < 3; ++pass)
    {
        boxPass (buf, w, h, r, true);
        boxPass (buf, w, h, r, false);
    }
    {
        Image::BitmapData bd (mask, Image::BitmapData::writeOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                *bd.getPixelPointer (x, y) = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (buf[(size_t) (y * w + x)]));
    }

    g.saveState();
    g.setColour (colour);
    // A single-channel image drawn with its last argument true acts as the alpha of the current
    // colour; the offset is rounded to whole pixels, and the saved state keeps the caller's
    // colour.
    g.drawImageAt (mask, area.getX() + juce::roundToInt (dx), area.getY() + juce::roundToInt (dy), true);
    g.restoreState();
}

Image hardMask (const Path& path, int w, int h)
{
    // fillPath leaves anti-aliased edges; pixels at least half covered (128 or more) become 255
    // and all others 0.
    Image mask (Image::SingleChannel, w, h, true);
    {
        Graphics mg (mask);
        mg.setColour (juce::Colours::white);
        mg.fillPath (path);
    }
    Image::BitmapData bd (mask, Image::BitmapData::readWrite);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            auto* p = bd.getPixelPointer (x, y);
            *p = *p >= 128 ? 255 : 0;
        }
    return mask;
}

// The mask is read at every pixel of opaque, so it must be at least as large.
Image applyHardMask (const Image& opaque, const Image& mask)
{
    const int w = opaque.getWidth(), h = opaque.getHeight();
    Image out (Image::ARGB, w, h, true);
    Image::BitmapData src (opaque, Image::BitmapData::readOnly);
    Image::BitmapData m (mask, Image::BitmapData::readOnly);
    Image::BitmapData dst (out, Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (*m.getPixelPointer (x, y) != 0)
                dst.setPixelColour (x, y, src.getPixelColour (x, y).withAlpha ((juce::uint8) 255));
    return out;
}

// Copies column source over columns from up to, but not including, to, row by row: from 10, to 20,
// source 9 makes columns 10–19 equal to column 9.
void makeColumnsUniform (Image& img, int from, int to, int source)
{
    Image::BitmapData bd (img, Image::BitmapData::readWrite);
    for (int y = 0; y < img.getHeight(); ++y)
    {
        const auto c = bd.getPixelColour (source, y);
        for (int x = from; x < to; ++x)
            bd.setPixelColour (x, y, c);
    }
}

Image blankArgb (int w, int h)
{
    return Image (Image::ARGB, w, h, true);
}

// Angles are in radians, measured clockwise from twelve o'clock as addPieSegment takes them, which
// is why x uses sin and y uses minus cos; a span that is empty or reversed yields an empty path.
Path arcBand (float cx, float cy, float r0, float r1, float a0, float a1, bool roundEnds)
{
    Path p;
    if (a1 - a0 <= 0.0001f)
        return p;
    p.addPieSegment (cx - r1, cy - r1, 2.0f * r1, 2.0f * r1, a0, a1, r0 / r1);
    if (roundEnds)
    {
        // Each rounded end is a circle whose diameter is the band's thickness, centred on the
        // middle radius: r0 = 8 and r1 = 12 give rm = 10 and d = 4.
        const float rm = 0.5f * (r0 + r1), d = r1 - r0;
        for (float a : { a0, a1 })
        {
            const float x = cx + rm * std::sin (a), y = cy - rm * std::cos (a);
            p.addEllipse (x - 0.5f * d, y - 0.5f * d, d, d);
        }
    }
    // Non-zero winding makes the end circles and the segment fill as one shape where they overlap.
    p.setUsingNonZeroWinding (true);
    return p;
}

// PNG through libpng directly: JUCE's writer offers neither the compression
// level nor interlacing. Film strips are written interlaced: deflate only
// looks 32 KB back, less than one large frame, but each interlace pass holds
// a sub-sampled copy of every frame that fits in that window, so the frames
// compress against each other.
juce::MemoryBlock encodePng (const Image& img, bool interlaced)
{
    const int w = img.getWidth(), h = img.getHeight();
    const bool alpha = img.hasAlphaChannel();
    const int channels = alpha ? 4 : 3;

    // Rows are packed tightly at w × channels bytes each, the layout the row pointers below
    // assume.
    std::vector<png_byte> pixels ((size_t) (w * h * channels));
    {
        Image::BitmapData bd (img, Image::BitmapData::readOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto c = bd.getPixelColour (x, y);   // unpremultiplied
                auto* p = &pixels[(size_t) ((y * w + x) * channels)];
                p[0] = c.getRed();
                p[1] = c.getGreen();
                p[2] = c.getBlue();
                if (alpha)
                    p[3] = c.getAlpha();
            }
    }
    std::vector<png_bytep> rows ((size_t) h);
    for (int y = 0; y < h; ++y)
        rows[(size_t) y] = &pixels[(size_t) (y * w * channels)];

    juce::MemoryOutputStream out;
    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png_create_info_struct (png);
    // libpng reports errors by jumping back to this setjmp, so any failure during writing ends
    // here and returns an empty block.
    if (png == nullptr || info == nullptr || setjmp (png_jmpbuf (png)))
    {
        png_destroy_write_struct (&png, &info);
        return {};
    }
    // The write callback appends each chunk libpng produces to out; no flush function is given.
    png_set_write_fn (png, &out,
                      [] (png_structp p, png_bytep data, png_size_t length)
                      { static_cast<juce::MemoryOutputStream*> (png_get_io_ptr (p))->write (data, length); },
                      nullptr);
    png_set_compression_level (png, 9);
    // Eight bits per channel, RGBA when the image has alpha and RGB otherwise, matching how the
    // pixel buffer was packed.
    png_set_IHDR (png, info, (png_uint_32) w, (png_uint_32) h, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                  interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_rows (png, info, rows.data());
    png_write_png (png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct (&png, &info);
    return out.getMemoryBlock();
}

} // namespace artgen
