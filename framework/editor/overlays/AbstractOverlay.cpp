/*
 * Implements the shared overlay behaviour. The base installs its own look-and-feel, caches its
 * painting as an image, and lays out and repaints again only on a changed scale. It also offers
 * two text helpers that draw a lighter copy one pixel lower, then the text over it. WindowOverlay
 * turns the scale into its layout fields in resized and paints a flat dialog background with
 * shading under the title bar.
 */
#include "framework/editor/overlays/AbstractOverlay.h"

#include "lookandfeel/Fonts.h"

namespace
{
    // Truncates toward zero. Example: 14.5 * 1.25 = 18.125 gives 18.
    int truncated (double v) noexcept { return static_cast<int> (v); }
}

//==============================================================================
AbstractOverlay::AbstractOverlay()
{
    // Set on the overlay itself, so every child without a look-and-feel of its own inherits it.
    setLookAndFeel (&overlayLookAndFeel);
    // The painting is cached and redrawn only after a repaint, which setScale triggers.
    setBufferedToImage (true);
}

AbstractOverlay::~AbstractOverlay()
{
    // Children may still point at the look-and-feels, which die after this
    // body; JUCE asserts when a look-and-feel in use is destroyed.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void AbstractOverlay::setScale (float newScale)
{
    // Exact comparison: the same scale neither lays out again nor repaints.
    if (newScale == scale)
        return;

    scale = newScale;
    // resized runs first, so the repaint already uses the new layout.
    resized();
    repaint();
}

void AbstractOverlay::drawEmbossedText (juce::Graphics& g, const juce::String& text, int x, int y, int w, int h,
                                        bool bold, const juce::Justification& justification, bool useColour,
                                        const juce::Colour& colour, float fontHeight)
{
    g.setFont (bold ? getCustomBoldFont (fontHeight) : getCustomFont (fontHeight));
    g.setColour (juce::Colour (0xffffffff));
    // The white copy goes first, so the text is painted over it and only its lower edge shows.
    g.drawText (text, x, y + 1, w, h, justification, true);
    g.setColour (useColour ? colour : juce::Colour (0x55000000));
    g.drawText (text, x, y, w, h, justification, true);
}

void AbstractOverlay::drawShadowedText (juce::Graphics& g, const juce::String& text, int startX, int baselineY,
                                        int maximumLineWidth, const juce::Colour& colour)
{
    g.setFont (getCustomFont (14.0f * scale));
    g.setColour (juce::Colour (0x99ffffff));
    g.drawMultiLineText (text, startX, baselineY + 1, maximumLineWidth);
    g.setColour (colour);
    g.drawMultiLineText (text, startX, baselineY, maximumLineWidth);
}

//==============================================================================
WindowOverlay::WindowOverlay (const juce::String& titleToUse) : title (titleToUse) {}

WindowOverlay::Layout WindowOverlay::layoutForScale (float s)
{
    Layout layout;
    layout.windowMargin = truncated (14.5 * s);
    // At scale 1: margin 14 and width 420 - 28 = 392, which are the member defaults. At 1.5:
    // margin 21 (from 21.75) and width 630 - 42 = 588.
    layout.contentWidth = truncated (420.5 * s) - 2 * layout.windowMargin;
    layout.contentX = layout.windowMargin;
    layout.contentY = 0;
    return layout;
}

void WindowOverlay::setScale (float newScale)
{
    AbstractOverlay::setScale (newScale);
    overlayButtonLookAndFeel.scale = newScale;
    overlaySymbolLookAndFeel.scale = newScale;
}

void WindowOverlay::resized()
{
    // Kept in members so subclasses and getLayout can read the layout without recomputing it.
    const auto layout = layoutForScale (scale);
    windowMargin = layout.windowMargin;
    contentWidth = layout.contentWidth;
    contentX = layout.contentX;
    contentY = layout.contentY;
}

void WindowOverlay::paint (juce::Graphics& g)
{
    paintWindow (g, title);
}

void WindowOverlay::paintWindow (juce::Graphics& g, const juce::String&)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    g.setColour (juce::Colour (0xffeeeeee));
    // Starts 10 pixels above the top with a corner size of 0, so the background is a plain
    // rectangle that covers the top edge fully.
    g.fillRoundedRectangle (0.0f, -10.0f, width, height + 10.0f, 0.0f);

    // Shading just below the window's title bar: four lines at 100 %, five
    // (and one pixel in) at the larger scales, where the bar is taller.
    if (scale == 1.0f)
    {
        // Reached only for a scale of exactly 1.0f; 1.25 and 1.5 use the five-line set below.
        const juce::uint32 shades[] = { 0x99000000, 0x55000000, 0x22000000, 0x11000000 };
        for (int i = 0; i < 4; ++i)
        {
            g.setColour (juce::Colour (shades[i]));
            g.drawLine (0.0f, 0.5f + (float) i, width - 0.5f, 0.5f + (float) i, 1.0f);
        }
    }
    else
    {
        const juce::uint32 shades[] = { 0x99000000, 0x50000000, 0x20000000, 0x10000000, 0x09000000 };
        for (int i = 0; i < 5; ++i)
        {
            g.setColour (juce::Colour (shades[i]));
            g.drawLine (1.0f, 0.5f + (float) i, width - 0.5f, 0.5f + (float) i, 1.0f);
        }
    }

    g.setColour (juce::Colour (0xeeffffff));
    // Drawn last, over the first shading line, as a light line along the very top.
    g.drawLine (0.0f, 0.5f, width, 0.5f, 1.0f);
}
