/*
 * Shows a help bubble for whichever registered area of the editor the mouse rests over. The editor
 * registers areas with an id and a placement. A 200 ms timer compares the mouse position with them
 * and looks the id up in two parsed help documents. When an entry with a headline is found, it
 * fills and sizes the child text box, places it inside a bubble set by choosePlacement and
 * computeBubbleBounds, and repaints only the old and new bubble areas. currentRegion follows the
 * area under the mouse and bubbleRegion the area whose bubble is shown; stored copies of their
 * region data let both outlast a fresh registration.
 */
#include "framework/editor/overlays/DynamicHelpOverlay.h"

#include "framework/editor/overlays/HelpDocuments.h"
#include "lookandfeel/Fonts.h"

namespace
{
    int truncated (double v) noexcept { return static_cast<int> (v); }

    // Headline used when a matching entry has no title attribute.
    const char* const missingHeadline = "Warning: Missing headline";
    constexpr juce::uint32 bubbleShadowColour = 0x19000000;
    constexpr float bubbleCornerSize = 4.0f;
}

DynamicHelpOverlay::DynamicHelpOverlay()
    : DynamicHelpOverlay (HelpDocuments::productText(), HelpDocuments::toolbarText())
{
}

// Both documents are parsed once here. findHelpEntry skips a root that is null, so a document that
// fails to parse only removes its entries.
DynamicHelpOverlay::DynamicHelpOverlay (const juce::String& productDocument, const juce::String& toolbarDocument)
    : productHelpRoot (HelpDocuments::parse (productDocument)),
      toolbarHelpRoot (HelpDocuments::parse (toolbarDocument))
{
    // The layer repaints only the bubble's area; a cached image of the whole
    // window would be redrawn for every bubble instead.
    setBufferedToImage (false);
    // Clicks pass through the layer and its text box to the editor below.
    setInterceptsMouseClicks (false, false);

    helpText.setLookAndFeel (&helpTextLookAndFeel);
    helpText.setMultiLine (true, true);
    helpText.setReadOnly (true);
    helpText.setCaretVisible (false);
    helpText.setScrollbarsShown (false);
    helpText.setInterceptsMouseClicks (false, false);
    // Uses the scale in effect at construction; setScale applies the font again later.
    helpText.setFont (getCustomFont (14.0f * scale));
    addChildComponent (helpText);

    // The mouse is polled every 200 ms rather than followed through mouse events, which this layer
    // does not receive.
    startTimer (200);
}

DynamicHelpOverlay::~DynamicHelpOverlay()
{
    stopTimer();
    // The text box stops using the look-and-feel before that member is destroyed, as in the base
    // destructor.
    helpText.setLookAndFeel (nullptr);
}

void DynamicHelpOverlay::addHelpRegion (const juce::Rectangle<int>& area, const juce::String& helpId, int placement,
                                        int extra)
{
    // Regions are appended without a duplicate test. The hit test takes the first one that
    // contains the mouse, so where areas overlap, the one added earlier wins.
    helpRegions.push_back ({ area, helpId, placement, extra });
}

void DynamicHelpOverlay::clearHelpRegions()
{
    // currentRegion is left as it is; on the next tick currentRegionStillListed finds it gone, and
    // the lookup runs again.
    helpRegions.clear();
}

void DynamicHelpOverlay::setScale (float newScale)
{
    AbstractOverlay::setScale (newScale);
    helpTextLookAndFeel.scale = newScale;
    // applyFontToAllText also changes the text already in the box, not just text added later.
    helpText.applyFontToAllText (getCustomFont (14.0f * newScale));
}

void DynamicHelpOverlay::resized()
{
    // The smaller of half the window and 360 scaled. Example: a 600-pixel-wide window at scale 1
    // gives min(300, 360) = 300.
    bubbleMaxWidth = juce::jmin (truncated (getWidth() * 0.5), truncated (360.5 * scale));
    repaint();
}

//==============================================================================
void DynamicHelpOverlay::timerCallback()
{
    // Only a layer on screen follows the mouse.
    if (isShowing())
        updateForMousePosition (getMouseXYRelative());
}

bool DynamicHelpOverlay::currentRegionStillListed()
{
    // No region under the mouse has nothing that could go missing.
    if (currentRegion < 0)
        return true;

    // The quick case: the same region is still at the same index.
    if (currentRegion < static_cast<int> (helpRegions.size()) && helpRegions[(size_t) currentRegion].sameAs (currentRegionData))
        return true;

    // The regions were registered anew (every refresh does) in another order
    // or with other controls: find the same area again by its id and place.
    for (size_t i = 0; i < helpRegions.size(); ++i)
    {
        if (helpRegions[i].sameAs (currentRegionData))
        {
            // bubbleRegion follows the new index only when it pointed at the same region as
            // currentRegion.
            if (bubbleRegion == currentRegion)
                bubbleRegion = static_cast<int> (i);
            currentRegion = static_cast<int> (i);
            return true;
        }
    }
    return false;
}

void DynamicHelpOverlay::updateForMousePosition (juce::Point<int> position)
{
    // A region that is gone (another view shows other controls under a
    // resting mouse) makes this tick look again, as a move would.
    const bool regionGone = ! currentRegionStillListed();

    // With the mouse unmoved and its region still listed, there is nothing to do.
    if (position == lastMousePosition && ! regionGone)
        return;
    lastMousePosition = position;

    // The first listed area containing the mouse wins; -1 means none.
    int hit = -1;
    for (size_t i = 0; i < helpRegions.size(); ++i)
    {
        if (helpRegions[i].area.contains (position))
        {
            hit = static_cast<int> (i);
            break;
        }
    }

    // Still over the same region: the bubble already shown stays.
    if (hit == currentRegion && ! regionGone)
        return;

    currentRegion = hit;
    // For -1, regionAt gives an empty region with no id.
    currentRegionData = regionAt (hit);

    juce::String newHeadline, newText;
    if (hit < 0 || currentRegionData.helpId.isEmpty() || ! findHelpEntry (currentRegionData.helpId, newHeadline, newText)
        || newHeadline.isEmpty())
    {
        // Nothing to explain here: no bubble, rather than the previous
        // control's bubble left standing beside this one.
        hideBubble();
        return;
    }

    // The bubble's region data is copied, so paint keeps working after the regions are registered
    // again.
    bubbleRegion = hit;
    bubbleRegionData = currentRegionData;
    headline = newHeadline;
    helpText.setText (newText, true);

    // The text width leaves room for the bubble's side margins. Example: bubbleMaxWidth 300 at
    // scale 1 gives int(282.5) = 282.
    const int textWidth = truncated ((bubbleMaxWidth - 18 + 0.5) * scale);
    // A first, generous height lays the text out at its final width; the next call shrinks the box
    // to the measured text height plus 2.
    helpText.setBounds (0, 0, textWidth, truncated (200.5 * scale));
    helpText.setBounds (0, 0, textWidth, helpText.getTextHeight() + 2);

    // placeBubble also moves the text box into the bubble. refreshArea repaints this area together
    // with the previous one, so the old bubble is erased.
    refreshArea (areaToRefresh (bubbleRegionData, placeBubble (bubbleRegionData)));
    // Made visible only after it has been moved to its place inside the bubble.
    helpText.setVisible (true);
}

void DynamicHelpOverlay::hideBubble()
{
    // Only a bubble that is shown needs its area repainted. bubbleRegion is cleared first, so
    // paint then draws nothing there.
    if (bubbleRegion >= 0)
    {
        bubbleRegion = -1;
        refreshArea (areaToRefresh (bubbleRegionData, placeBubble (bubbleRegionData)));
    }
    helpText.setVisible (false);
}

//==============================================================================
bool DynamicHelpOverlay::findHelpEntry (const juce::String& helpId, juce::String& headlineOut,
                                        juce::String& textOut) const
{
    bool found = false;
    // The product document is searched before the toolbar document, so the product's entry wins
    // when both have the id.
    for (const auto* root : { productHelpRoot.get(), toolbarHelpRoot.get() })
    {
        if (root == nullptr)
            continue;

        for (auto* entry : root->getChildIterator())
        {
            // Ids match tag names without regard to case.
            if (! entry->getTagName().equalsIgnoreCase (helpId))
                continue;

            const auto* content = entry->getFirstChildElement();
            // The body is the first child's text; an entry with no child gives an empty body.
            textOut = content != nullptr ? content->getText() : juce::String();
            // A title attribute that is present but empty gives an empty headline, which
            // updateForMousePosition treats as nothing to show.
            headlineOut = entry->hasAttribute ("title") ? entry->getStringAttribute ("title")
                                                        : juce::String (missingHeadline);
            found = true;
            break;
        }
    }
    return found;
}

DynamicHelpOverlay::HelpRegion DynamicHelpOverlay::regionAt (int index) const
{
    // Any index outside the list, -1 included, gives a default region.
    if (index >= 0 && index < static_cast<int> (helpRegions.size()))
        return helpRegions[(size_t) index];
    return {};
}

int DynamicHelpOverlay::choosePlacement (const HelpRegion& region) const
{
    // A region registered with a placement other than -1 keeps it; -1 is chosen here.
    if (region.placement != -1)
        return region.placement;

    const auto s = scale;
    const auto& r = region.area;
    const int cy = r.getY() + r.getHeight() / 2;
    // m is the distance from the top and bottom edges within which a bubble goes below or above
    // instead of beside the region.
    const int m = truncated (40.5 * s);
    // wa estimates the bubble width: the text width plus both margins, capped at the scaled
    // maximum.
    const int wa = juce::jmin (2 * truncated (9.5 * s) + helpText.getWidth(), truncated ((bubbleMaxWidth + 0.5) * s));

    // Away from both edges, the bubble goes right (3) if it fits before the window's right edge,
    // otherwise left (1).
    if (cy > m && cy + m < getHeight())
        return r.getX() + wa + r.getWidth() + truncated (6.5 * s) < getWidth() ? 3 : 1;

    // Near the top (cy <= m) it goes below (0), near the bottom above (2). Example at scale 1: m =
    // 40, and a region at y 10 with height 20 has cy 20, so it goes below.
    return cy > m ? 2 : 0;
}

juce::Rectangle<int> DynamicHelpOverlay::computeBubbleBounds (const HelpRegion& region) const
{
    const auto s = scale;
    const auto& r = region.area;
    const int tw = helpText.getWidth();
    const int th = helpText.getHeight();
    const int margin9 = truncated (9.5 * s);

    // Width is the text plus margins, between 180 and the maximum, both scaled. Example: tw 282
    // with margin 9 at scale 1 gives 300, inside both limits.
    const int w = juce::jmax (juce::jmin (tw + 2 * margin9, truncated ((bubbleMaxWidth + 0.5) * s)), truncated (180.5 * s));
    // Height is the text height plus the headline row and three margins.
    const int h = th + truncated (12.5 * s) + 3 * margin9;
    const int d = truncated (6.5 * s);

    int x = 0, y = 0;
    switch (choosePlacement (region))
    {
        case 0: x = r.getX() + r.getWidth() / 2 - w / 2;  y = r.getY() + r.getHeight() + d; break;
        // Side placements put the bubble's top at the region's centre minus a third of its height.
        case 1: x = r.getX() - w - d;                     y = r.getY() + r.getHeight() / 2 - h / 3; break;
        // Centred on half the text's width, not the bubble's.
        case 2: x = r.getX() + r.getWidth() / 2 - tw / 2; y = r.getY() + 1 - h - d; break;
        case 3: x = r.getX() + r.getWidth() + d;          y = r.getY() + r.getHeight() / 2 - h / 3; break;
        case 4: x = r.getX() + r.getWidth() / 2 - w / 2;  y = r.getY() + r.getHeight() / 2 + d; break;
        default: break;
    }

    const int e = truncated (4.5 * s);
    // Kept e pixels inside the window. The right and bottom limits are applied last, so they
    // decide when the window is smaller than the bubble.
    x = juce::jmin (juce::jmax (x, e), getWidth() - w - e);
    y = juce::jmin (juce::jmax (y, e), getHeight() - h - e);
    return { x, y, w, h };
}

juce::Rectangle<int> DynamicHelpOverlay::placeBubble (const HelpRegion& region)
{
    const auto bounds = computeBubbleBounds (region);
    // The text box sits a margin in from the left and below the headline row.
    helpText.setTopLeftPosition (bounds.getX() + truncated (9.5 * scale),
                                 bounds.getY() + truncated (12.5 * scale) + truncated (18.5 * scale));
    return bounds;
}

// Calls placeBubble, so it also moves the text box.
juce::Rectangle<int> DynamicHelpOverlay::getBubbleBounds (int regionIndex)
{
    return placeBubble (regionAt (regionIndex));
}

juce::Rectangle<int> DynamicHelpOverlay::expandedForRepaint (juce::Rectangle<int> bubble) const
{
    // Each side grows by about 12 scaled pixels, so the shadow drawn outside the bubble rectangle
    // is repainted too.
    const int grow = truncated (12.5 * scale);
    return { bubble.getX() - grow, bubble.getY() - grow, juce::jmax (0, bubble.getWidth() + 2 * grow),
             juce::jmax (0, bubble.getHeight() + 2 * grow) };
}

juce::Rectangle<int> DynamicHelpOverlay::areaToRefresh (const HelpRegion& region, juce::Rectangle<int> bubble) const
{
    // A bubble pushed back from the window's edge leaves its pointer at the
    // region, away from the bubble: its area (with the shadow) goes too.
    const auto pointer = pointerFor (region, choosePlacement (region)).getBounds().getSmallestIntegerContainer();
    const auto area = expandedForRepaint (bubble);
    // expanded(3) also covers the pointer's shadow, drawn up to 2 pixels lower and to the right.
    return pointer.isEmpty() ? area : area.getUnion (pointer.expanded (3));
}

void DynamicHelpOverlay::refreshArea (juce::Rectangle<int> area)
{
    auto toRepaint = area;
    if (! lastRepaintArea.isEmpty())
        toRepaint = toRepaint.isEmpty() ? lastRepaintArea : toRepaint.getUnion (lastRepaintArea);

    // The union of the new and previous areas is clipped to the layer, and nothing is repainted
    // when that leaves no area.
    toRepaint = toRepaint.getIntersection (getLocalBounds());
    if (toRepaint.getWidth() > 0 && toRepaint.getHeight() > 0)
        repaint (toRepaint);

    // Only the new area is remembered; it is repainted again next time, when the bubble moves or
    // hides.
    lastRepaintArea = area;
}

//==============================================================================
juce::Rectangle<int> DynamicHelpOverlay::headlineBoxFor (juce::Rectangle<int> bubble) const
{
    const int margin9 = truncated (9.5 * scale);
    return { bubble.getX() + margin9 + truncated (4.5 * scale), bubble.getY() + margin9,
             juce::jmax (bubble.getWidth() - 2 * margin9, 0), truncated (12.5 * scale) };
}

juce::Path DynamicHelpOverlay::pointerFor (const HelpRegion& region, int placement) const
{
    const auto r = region.area.toFloat();
    // a is half the pointer's base width, using integer division: at scale 1, 8 / 2 gives 4.
    const float a = static_cast<float> (truncated (8.5 * scale) / 2);
    const float d = static_cast<float> (truncated (6.5 * scale));
    const float e = static_cast<float> (truncated (4.5 * scale));
    const float cx = r.getX() + r.getWidth() * 0.5f;
    const float cy = r.getY() + r.getHeight() * 0.5f;

    juce::Path pointer;
    switch (placement)
    {
        // Each pointer's base lies d outside the region, along the edge of the bubble as placed,
        // and its tip reaches e into the region. For 0 the base sits below the region and the tip
        // points up.
        case 0: pointer.addTriangle (cx - a, r.getBottom() + d, cx + a, r.getBottom() + d, cx, r.getBottom() - e); break;
        case 1: pointer.addTriangle (r.getX() - d, cy - a, r.getX() - d, cy + a, r.getX() + e, cy); break;
        case 2: pointer.addTriangle (cx - a, r.getY() - d, cx + a, r.getY() - d, cx, r.getY() + e); break;
        case 3: pointer.addTriangle (r.getRight() + d, cy - a, r.getRight() + d, cy + a, r.getRight() - e, cy); break;
        case 4: pointer.addTriangle (cx - a, cy + d, cx + a, cy + d, cx, cy - e); break;
        default: break;
    }
    return pointer;
}

void DynamicHelpOverlay::paint (juce::Graphics& g)
{
    // No bubble shown: the layer paints nothing.
    if (bubbleRegion < 0)
        return;

    // Computed from the stored bubble data, not from the region under the mouse.
    const auto bubble = computeBubbleBounds (bubbleRegionData);
    const auto pointer = pointerFor (bubbleRegionData, choosePlacement (bubbleRegionData));
    const auto bx = static_cast<float> (bubble.getX());
    const auto by = static_cast<float> (bubble.getY());
    const auto bw = static_cast<float> (bubble.getWidth());
    const auto bh = static_cast<float> (bubble.getHeight());
    // Grows a size by 2 and never returns below 0.
    const auto wider = [] (float v) { return juce::jmax (0.0f, v + 2.0f); };

    // A soft shadow below and to the right, in two passes.
    g.setColour (juce::Colour (bubbleShadowColour));
    // Two offset passes of the translucent colour darken toward the lower right; the white bubble
    // and pointer are then painted over them.
    g.fillPath (pointer, juce::AffineTransform::translation (1.0f, 1.0f));
    g.fillRoundedRectangle (bx - 2.0f, by, wider (bw), wider (bh), bubbleCornerSize);
    g.fillRoundedRectangle (bx + 1.0f, by + 1.0f, bw, bh, bubbleCornerSize);
    g.fillPath (pointer, juce::AffineTransform::translation (2.0f, 2.0f));
    g.fillRoundedRectangle (bx - 1.0f, by + 1.0f, wider (bw), wider (bh), bubbleCornerSize);
    g.fillRoundedRectangle (bx + 2.0f, by + 2.0f, bw, bh, bubbleCornerSize);

    g.setColour (juce::Colour (0xffffffff));
    g.fillPath (pointer);
    g.fillRoundedRectangle (bx, by, bw, bh, bubbleCornerSize);

    g.setColour (juce::Colour (0xff000000));
    g.setFont (getCustomBoldFont (16.0f * scale));
    // Only the headline is drawn here; the body text is painted by the text box child.
    g.drawText (headline, headlineBoxFor (bubble), juce::Justification::centredLeft, true);
}
