/*
 * Looks up compiled-in skin images by design name and interface scale, decodes each set of bytes
 * once into a process-wide cache, and draws them as nine- or three-slice frames or as one frame of
 * a vertical film strip. The name lookup yields raw bytes, getEmbeddedImage turns bytes into an
 * Image through the cache, and the drawing helpers take either bytes or a decoded Image. The
 * film-strip helpers map a value to a frame index and a frame index to a knob angle.
 */
#include "lookandfeel/SlicedImages.h"

#include "VellResources.h"

#include <cmath>
#include <map>

namespace
{
/** Holds every embedded image decoded so far, for as long as JUCE runs in
    this process. Keyed by the address of the compiled-in bytes. */
class EmbeddedImageHolder : private juce::DeletedAtShutdown
{
public:
    // Clears the singleton pointer when DeletedAtShutdown deletes the holder, so getInstance never
    // hands out the deleted object.
    ~EmbeddedImageHolder() override { clearSingletonInstance(); }

    juce::Image get (const void* data, int size)
    {
        // Lookup and insertion happen under one lock, so callers asking for the same bytes at once
        // decode them only once.
        const juce::ScopedLock sl (lock);

        // The key is the address, not the content: the same bytes reached at another address would
        // be decoded again.
        auto found = images.find (data);
        if (found != images.end())
            return found->second;

        // An image that does not decode is remembered as invalid too, so it
        // is not decoded again on every paint.
        auto image = juce::ImageCache::getFromMemory (data, size);
        images.emplace (data, image);
        return image;
    }

    // With false, getInstance may create a new holder after the old one was deleted.
    JUCE_DECLARE_SINGLETON (EmbeddedImageHolder, false)

private:
    juce::CriticalSection lock;
    std::map<const void*, juce::Image> images;
};

JUCE_IMPLEMENT_SINGLETON (EmbeddedImageHolder)

// One slice, destination ← source; slices without area are skipped.
void drawSlice (juce::Graphics& g, const juce::Image& image,
                int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh)
{
    // Sizes reach zero or below when borders meet or exceed the area or image: a 20-pixel area
    // with 12-pixel left and right borders gives a centre width of −4, and that slice is dropped.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;

    // With false, the image's own alpha is used rather than filling its alpha channel with the
    // current brush.
    g.drawImage (image, dx, dy, dw, dh, sx, sy, sw, sh, false);
}
} // namespace

int imageScalePercent (float scale)
{
    // The comparison is exact, so only these two scales pick their own image sets; 1.2 or 1.75
    // fall back to 100.
    if (scale == 1.25f) return 125;
    if (scale == 1.5f)  return 150;
    return 100;
}

juce::String imageResourceName (const juce::String& stem, float scale)
{
    // ("knobSmall", 1.0f) gives "knobSmall100_png".
    return stem + juce::String (imageScalePercent (scale)) + "_png";
}

EmbeddedImage findEmbeddedImage (const juce::String& stem, float scale)
{
    EmbeddedImage found;
    // getNamedResource writes the byte count into found.size through its reference parameter.
    found.data = VellResources::getNamedResource (imageResourceName (stem, scale).toRawUTF8(), found.size);

    // A missing resource is always reported as null with size 0, whatever size the lookup left.
    if (found.data == nullptr)
        found.size = 0;

    return found;
}

juce::Image getEmbeddedImage (const void* data, int size)
{
    // Null or empty bytes give an invalid image without touching the cache, so the holder is
    // created only on first real use.
    if (data == nullptr || size <= 0)
        return {};

    return EmbeddedImageHolder::getInstance()->get (data, size);
}

juce::Image getScaledImage (const juce::String& stem, float scale)
{
    const auto found = findEmbeddedImage (stem, scale);
    return getEmbeddedImage (found.data, found.size);
}

void drawNineSliceImage (juce::Graphics& g, const void* data, int size, juce::Rectangle<int> area, SliceBorders b)
{
    drawNineSliceImage (g, getEmbeddedImage (data, size), area, b);
}

void drawNineSliceImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area, SliceBorders b)
{
    if (! image.isValid())
        return;

    // Destination columns are L, w−L−R and R wide, source columns L, W−L−R and R (rows likewise
    // with T and B). A 40×40 image with borders of 10 drawn into 200×60 keeps 10×10 corners,
    // stretches the 20 middle pixels of the top edge to 180 and the 20×20 centre to 180×40.
    const int W = image.getWidth(), H = image.getHeight();
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const int L = b.left, T = b.top, R = b.right, B = b.bottom;

    drawSlice (g, image, x,         y,         L,         T,         0,     0,     L,         T);
    drawSlice (g, image, x + L,     y,         w - L - R, T,         L,     0,     W - L - R, T);
    drawSlice (g, image, x + w - R, y,         R,         T,         W - R, 0,     R,         T);
    drawSlice (g, image, x,         y + T,     L,         h - T - B, 0,     T,     L,         H - T - B);
    drawSlice (g, image, x + L,     y + T,     w - L - R, h - T - B, L,     T,     W - L - R, H - T - B);
    drawSlice (g, image, x + w - R, y + T,     R,         h - T - B, W - R, T,     R,         H - T - B);
    drawSlice (g, image, x,         y + h - B, L,         B,         0,     H - B, L,         B);
    drawSlice (g, image, x + L,     y + h - B, w - L - R, B,         L,     H - B, W - L - R, B);
    drawSlice (g, image, x + w - R, y + h - B, R,         B,         W - R, H - B, R,         B);
}

void drawThreeSliceImage (juce::Graphics& g, const void* data, int size, juce::Rectangle<int> area,
                          SliceBorders b, bool singleCentreColumn)
{
    drawThreeSliceImage (g, getEmbeddedImage (data, size), area, b, singleCentreColumn);
}

void drawThreeSliceImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area,
                          SliceBorders b, bool singleCentreColumn)
{
    if (! image.isValid())
        return;

    const int W = image.getWidth(), H = image.getHeight();
    const int x = area.getX(), y = area.getY(), w = area.getWidth();
    const int L = b.left, R = b.right;

    // Every slice uses the image's full height H, placed at the area's top y.
    drawSlice (g, image, x, y, L, H, 0, 0, L, H);

    if (singleCentreColumn)
        drawSlice (g, image, x + L, y, w - L - R, H, W / 2, 0, 1, H);
    else
        drawSlice (g, image, x + L, y, w - L - R, H, L, 0, W - L - R, H);

    drawSlice (g, image, x + w - R, y, R, H, W - R, 0, R, H);
}

int filmStripFrame (double value, double minimum, double maximum, int frames)
{
    if (frames < 1)
        return 0;

    // A zero-width range gives infinity, or NaN when the value equals the minimum; the check below
    // turns either into 0.
    double p = (value - minimum) / (maximum - minimum);

    if (! std::isfinite (p))
        p = 0.0;

    // Rounded up, then held to 0 .. frames − 1. With 64 frames, p = 0.5 gives 31.5 → 32, and p =
    // 1.2 gives 75.6 → 76, held to 63.
    const double frame = std::ceil (p * (double) (frames - 1));
    return (int) juce::jlimit (0.0, (double) (frames - 1), frame);
}

double filmStripAngleDegrees (int frame, int frames)
{
    // With one frame or none there is nothing to spread, so the start angle is returned.
    if (frames < 2)
        return -134.0;

    // The 268° sweep is split evenly. With 64 frames, frame 32 is −134 + 268 × 32 / 63 ≈ 2.1°.
    return -134.0 + 268.0 * juce::jlimit (0, frames - 1, frame) / (double) (frames - 1);
}

int filmStripFrameCount (const juce::Image& strip)
{
    if (! strip.isValid() || strip.getWidth() <= 0)
        return 0;

    // Integer division drops a partial frame at the bottom: a 50×260 strip has 5 frames.
    return strip.getHeight() / strip.getWidth();
}

void drawFilmStripFrame (juce::Graphics& g, const juce::Image& strip, int frame, int x, int y)
{
    const int frames = filmStripFrameCount (strip);

    // This also covers an invalid strip, whose count is 0.
    if (frame < 0 || frame >= frames)
        return;

    const int size = strip.getWidth();
    // Frame n is the square that starts n widths down the strip.
    g.drawImage (strip, x, y, size, size, 0, frame * size, size, size, false);
}
