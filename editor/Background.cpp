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
} // namespace

Background::Background()
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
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
