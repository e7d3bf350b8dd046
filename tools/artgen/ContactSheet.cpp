#include "Designs.h"

namespace artgen
{
namespace
{
constexpr int gap = 24;        // between the images of one design and between designs
constexpr int labelH = 30;     // the design's name above its images
constexpr int maxRowWidth = 3300;
const int knobFramesShown[] = { 0, 37, 75, 112, 149 };

// What the sheet shows of one image: strips as a few frames side by side,
// everything else whole.
juce::Point<int> shownSize (const Design& d, const Image& img)
{
    if (d.kind == Design::Kind::strip)
        return { img.getWidth() * (int) std::size (knobFramesShown) + 4 * ((int) std::size (knobFramesShown) - 1), img.getWidth() };
    return { img.getWidth(), img.getHeight() };
}

juce::String label (const Design& d)
{
    return juce::String (d.stem) + "  (100 / 125 / 150 %)";
}

// Band handles and their marker are seen over the display's black ground,
// everything else over the control deck.
bool overDisplay (const Design& d)
{
    return d.kind == Design::Kind::sheet || juce::String (d.stem).startsWith ("handleMarker");
}

void drawShown (Graphics& g, const Design& d, const Image& img, int x, int y)
{
    if (overDisplay (d))
    {
        g.setColour (juce::Colours::black);
        g.fillRect (x - 6, y - 6, img.getWidth() + 12, img.getHeight() + 12);
    }
    g.setOpacity (1.0f);
    if (d.kind != Design::Kind::strip)
    {
        g.drawImageAt (img, x, y);
        return;
    }
    const int w = img.getWidth();
    for (size_t i = 0; i < std::size (knobFramesShown); ++i)
        g.drawImage (img, x + (int) i * (w + 4), y, w, w, 0, knobFramesShown[i] * w, w, w);
}
} // namespace

Image makeContactSheet (const std::vector<std::array<Image, 3>>& images, juce::Typeface::Ptr font)
{
    const auto& designs = allDesigns();

    struct Placed { size_t design; int x, y; };
    std::vector<Placed> placed;
    int x = gap, y = gap, rowH = 0, sheetW = 0;
    for (size_t i = 0; i < designs.size(); ++i)
    {
        int gw = 0, gh = 0;
        for (int s = 0; s < 3; ++s)
        {
            const auto sz = shownSize (designs[i], images[i][(size_t) s]);
            gw += sz.x + (s > 0 ? gap : 0);
            gh = juce::jmax (gh, sz.y);
        }
        gh += labelH;
        if (font != nullptr)   // a group is at least as wide as its label
            gw = juce::jmax (gw, juce::roundToInt (juce::Font (font).withHeight (15.0f).getStringWidthFloat (label (designs[i]))) + gap);
        if (x > gap && x + gw > maxRowWidth)
        {
            x = gap;
            y += rowH + gap;
            rowH = 0;
        }
        placed.push_back ({ i, x, y });
        x += gw + 2 * gap;
        sheetW = juce::jmax (sheetW, x - gap);
        rowH = juce::jmax (rowH, gh);
    }
    // the settings page's outlines, filled, on a row of their own
    const int outlineY = y + rowH + gap;
    const int outlineH = 160;
    const int sheetH = outlineY + labelH + outlineH + gap;

    Image sheet (Image::RGB, sheetW, sheetH, true);
    Graphics g (sheet);
    g.fillAll (Colour (0xff1b1e23));   // the control deck's tone

    for (const auto& p : placed)
    {
        const auto& d = designs[p.design];
        if (font != nullptr)
        {
            g.setFont (juce::Font (font).withHeight (15.0f));
            g.setColour (Colour (0xffc8ccd2));
            g.drawText (label (d), p.x, p.y, 1000, labelH - 6, juce::Justification::topLeft, false);
        }
        int ix = p.x;
        for (int s = 0; s < 3; ++s)
        {
            const auto& img = images[p.design][(size_t) s];
            drawShown (g, d, img, ix, p.y + labelH);
            ix += shownSize (d, img).x + gap;
        }
    }
    int ox = gap;
    for (const auto& o : allOutlines())
    {
        Path p;
        p.loadPathFromData (o.data.getData(), o.data.getSize());
        const auto area = juce::Rectangle<float> ((float) ox, (float) (outlineY + labelH), 300.0f, (float) outlineH);
        if (font != nullptr)
        {
            g.setFont (juce::Font (font).withHeight (15.0f));
            g.setColour (Colour (0xffc8ccd2));
            g.drawText (o.name, ox, outlineY, 300, labelH - 6, juce::Justification::topLeft, false);
        }
        g.setColour (Colour (0xffd0d4da));
        g.fillPath (p, p.getTransformToScaleToFit (area, true, juce::Justification::centredLeft));
        ox += 300 + 2 * gap;
    }
    return sheet;
}

} // namespace artgen
