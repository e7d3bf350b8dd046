#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace skintest
{
/** A transparent image with a drawing done into it. */
inline juce::Image render (int w, int h, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

/** A component painted by its look-and-feel into a transparent image. */
inline juce::Image paint (juce::Component& c)
{
    return render (c.getWidth(), c.getHeight(), [&] (juce::Graphics& g) { c.paintEntireComponent (g, true); });
}

/** Bounding box of the pixels the predicate accepts (empty when none). */
inline juce::Rectangle<int> inkBounds (const juce::Image& image, const std::function<bool (juce::Colour)>& accept)
{
    int x0 = image.getWidth(), y0 = image.getHeight(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (accept (image.getPixelAt (x, y)))
            {
                x0 = juce::jmin (x0, x); y0 = juce::jmin (y0, y);
                x1 = juce::jmax (x1, x); y1 = juce::jmax (y1, y);
            }
    return x1 < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

inline juce::Rectangle<int> anyInk (const juce::Image& image)
{
    return inkBounds (image, [] (juce::Colour c) { return c.getAlpha() > 0; });
}

/** The highest alpha among pixels the predicate accepts. */
inline int maxAlpha (const juce::Image& image, const std::function<bool (juce::Colour)>& accept)
{
    int best = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (accept (c))
                best = juce::jmax (best, (int) c.getAlpha());
        }
    return best;
}

inline bool isWhite (juce::Colour c) { return c.getRed() > 240 && c.getGreen() > 240 && c.getBlue() > 240; }
inline bool isBlack (juce::Colour c) { return c.getRed() < 16 && c.getGreen() < 16 && c.getBlue() < 16 && c.getAlpha() > 0; }

inline bool samePixels (const juce::Image& a, const juce::Image& b, juce::Point<int> offsetInA = {})
{
    for (int y = 0; y < b.getHeight(); ++y)
        for (int x = 0; x < b.getWidth(); ++x)
            if (a.getPixelAt (x + offsetInA.x, y + offsetInA.y) != b.getPixelAt (x, y))
                return false;
    return true;
}

/** The largest difference in any channel between two images of one size. */
inline int maxDifference (const juce::Image& a, const juce::Image& b)
{
    int worst = 0;
    for (int y = 0; y < b.getHeight(); ++y)
        for (int x = 0; x < b.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            worst = juce::jmax (worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                juce::jmax (std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha())));
        }
    return worst;
}

/** Attaches a look-and-feel to a component for a scope, so that the colours
    the skin looks up on the component come from the skin's table. */
struct UsingSkin
{
    UsingSkin (juce::Component& c, juce::LookAndFeel& lf) : component (c) { c.setLookAndFeel (&lf); }
    ~UsingSkin() { component.setLookAndFeel (nullptr); }
    juce::Component& component;
};

/** A parent that is disabled, so what it holds counts as disabled too. */
struct DisabledParent : juce::Component
{
    DisabledParent() { setEnabled (false); }
};
} // namespace skintest
