#include "editor/Background.h"

#include "VellResources.h"

namespace
{
struct ScaleImages
{
    const char* background;
    int backgroundSize;
    const char* panel;
    int panelSize;
    int panelTop;
};

// Exact comparison: a scale between the three sets draws the 100 % images.
ScaleImages imagesFor (float scale)
{
    if (scale == 1.5f)
        return { VellResources::background150_png, VellResources::background150_pngSize,
                 VellResources::bottomPanel150_png, VellResources::bottomPanel150_pngSize, 223 };

    if (scale == 1.25f)
        return { VellResources::background125_png, VellResources::background125_pngSize,
                 VellResources::bottomPanel125_png, VellResources::bottomPanel125_pngSize, 186 };

    return { VellResources::background100_png, VellResources::background100_pngSize,
             VellResources::bottomPanel100_png, VellResources::bottomPanel100_pngSize, 150 };
}

/** Whether every pixel of an ARGB image is fully opaque. */
bool isFullyOpaque (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < data.height; ++y)
    {
        const auto* pixel = data.getLinePointer (y) + juce::PixelARGB::indexA;

        for (int x = 0; x < data.width; ++x, pixel += data.pixelStride)
            if (*pixel != 0xff)
                return false;
    }

    return true;
}

/** The face kept in an image, painted again after a repaint of any part of
    it (it only ever changes as a whole). It is painted into a transparent
    image, as into the window, and kept without alpha only when it covers
    every pixel: a stretched slice can leave a fraction of the right edge
    column uncovered at some widths, which an image without alpha (JUCE's
    cache of an opaque component) would show as opaque. At a device scale
    other than 1 the face is painted directly. */
class FaceImage : public juce::CachedComponentImage
{
public:
    explicit FaceImage (juce::Component& c) : owner (c) {}

    void paint (juce::Graphics& g) override
    {
        if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
        {
            owner.paintEntireComponent (g, false);
            return;
        }

        const auto bounds = owner.getLocalBounds();

        if (bounds.isEmpty())
            return;

        if (image.isNull() || image.getBounds() != bounds)
        {
            image = juce::Image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);

            {
                juce::Graphics imageGraphics (image);
                owner.paintEntireComponent (imageGraphics, false);
            }

            // Without alpha the image is copied instead of blended.
            if (isFullyOpaque (image))
                image = image.convertedToFormat (juce::Image::RGB);
        }

        g.setColour (juce::Colours::black);
        g.drawImageAt (image, 0, 0);
    }

    bool invalidateAll() override
    {
        image = {};
        return true;
    }

    bool invalidate (const juce::Rectangle<int>&) override { return invalidateAll(); }
    void releaseResources() override { image = {}; }

private:
    juce::Component& owner;
    juce::Image image;
};
} // namespace

Background::Background()
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);

    // The face changes only with the size, the scale or the display's
    // visibility, and resampling its stretched slices on every repaint
    // cost more than copying it: it is kept in an image.
    keepInImage (true);
}

void Background::keepInImage (bool keep)
{
    setCachedComponentImage (keep ? new FaceImage (*this) : nullptr);
}

void Background::resized()
{
    ScalableComp::resized();
    repaint(); // a new scale at the same size draws other images
}

SliceBorders Background::sliceBorders (float s)
{
    const int side = (int) (300.5f * s);
    return { side, (int) (80.5f * s), side, (int) (320.5f * s) };
}

int Background::panelTopFromBottom (float s)
{
    return imagesFor (s).panelTop;
}

void Background::paint (juce::Graphics& g)
{
    const float s = scale;
    const int w = getWidth(), h = getHeight();
    const auto images = imagesFor (s);

    drawNineSliceImage (g, images.background, images.backgroundSize, { 0, 0, w, h }, sliceBorders (s));

    const auto panel = getEmbeddedImage (images.panel, images.panelSize);

    if (panel.isValid() && ! g.getClipBounds().isEmpty())
        g.drawImageTransformed (panel, juce::AffineTransform::translation ((float) ((w - panel.getWidth()) / 2),
                                                                           (float) (h - images.panelTop)));

    if (displayHidden)
        return;

    // The resize corner: two small squares, the upper one outlined.
    const float fw = (float) w, fh = (float) h;
    g.setColour (juce::Colour (0xff414141));
    g.fillRect (fw - 16.0f * s, fh - 19.0f * s, 8.0f * s, 8.0f * s);
    g.fillRect (fw - 18.0f * s, fh - 21.0f * s, 7.0f * s, 7.0f * s);
    g.setColour (juce::Colour (0xff232323));
    g.drawRect (fw - 18.0f * s, fh - 21.0f * s, 7.0f * s, 7.0f * s, s);
}
