/*
 * Paints the routing picture straight from the parameter values read at paint time. The dimming
 * factor is worked out first from the two bypass sources. Then come the wide-band line and its
 * block, one row per band (line, numeral disc, dynamics mark and an optional dashed link), the two
 * rails, and last the summing node. markFor turns a band's dynamics state and split switch into
 * its mark, and drawRoutingText draws every label. Nothing is cached between paints.
 */
#include "editor/RoutingGraph.h"

#include "editor/display/BandHandle.h"
#include "framework/processor/state/ParamFrontEnd.h"
#include "framework/processor/presets/ParamManager.h"
#include "lookandfeel/Fonts.h"
#include "processor/ParamIndex.h"

#include <cmath>

void drawRoutingText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      juce::Justification justification, juce::Colour colour, float fontHeight, float alphaFactor)
{
    g.setFont (getCustomBoldFont (fontHeight));
    g.setColour (colour.withAlpha (0.95f * alphaFactor));
    g.drawText (text, area, justification, true);
}

RoutingGraph::RoutingGraph()
{
    // Not opaque, so whatever lies behind shows through. Clicks pass through this component and
    // its children to what lies under it.
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
}

// State 1 gives "t" with the dashed link, or "ts" without the link when split. State 2 gives "*"
// without a link. Any other value, 0 included, gives an empty text and no link, so paint draws no
// mark for that band.
RoutingGraph::Mark RoutingGraph::markFor (int dynamicsState, bool split)
{
    switch (dynamicsState)
    {
        case 1:  return split ? Mark { "ts", false } : Mark { "t", true };
        case 2:  return { "*", false };
        default: return {};
    }
}

void RoutingGraph::paint (juce::Graphics& g)
{
    const float s = scale;

    // Reads through the front end's parameter list; without one every value
    // reads as off, as an index beyond the list would.
    auto param = [this] (int index) -> const Parameter*
    {
        return paramFrontEnd != nullptr ? &paramFrontEnd->getManager().getParameter (index) : nullptr;
    };
    // Without a front end, isOn is false and stateOf is 0, which markFor turns into no mark.
    auto isOn = [&] (int index) { const auto* p = param (index); return p != nullptr && p->getBool(); };
    auto stateOf = [&] (int index) { const auto* p = param (index); return p != nullptr ? p->getProcessingInt() : 0; };

    // a is 0.3 while either the bypass parameter or the host bypass is set, otherwise 1.
    const float a = (isOn (paramBypass) || hostBypassed) ? 0.3f : 1.0f;
    // k is the fourth root of a: for a = 0.3 it is about 0.74. The drawing therefore dims far less
    // than the raw 0.3, and k scales both the brightness of the light colours and the alpha of
    // every text.
    const auto k = (float) std::sqrt (std::sqrt ((double) a));
    auto dimmed = [k] (juce::uint32 argb) { return juce::Colour (argb).withMultipliedBrightness (k); };

    const juce::Colour black (0xff000000);
    // The half-pixel offset, used on all the straight lines here, moves each line by half a pixel
    // from the scaled grid position.
    const float wideLineY = 71.0f * s + 0.5f;

    // The wide-band line and its block.
    g.setColour (dimmed (0xffffffff));
    g.drawLine (0.0f, wideLineY, 120.0f * s, wideLineY, s);
    const juce::Rectangle<float> block (20.0f * s, 65.0f * s + 0.5f, 72.0f * s, 12.0f * s);
    g.fillRoundedRectangle (block, 6.0f * s);
    drawRoutingText (g, "WIDEBAND", block, juce::Justification::centred, black, 12.0f * s, k);

    if (isOn (paramWideDynActive))
        drawRoutingText (g, "t", { 82.0f * s, 65.0f * s - 1.0f, 24.0f * s, 12.0f * s }, juce::Justification::left,
                         black, 12.0f * s, k);

    // Starts at the wide-band line, so with no active band the light rail segment has zero length.
    int lightRailTop = (int) (71.0f * s + 0.5f);

    for (int b = 0; b < numParamBands; ++b)
    {
        const float fb = (float) b;
        const bool active = isOn (bandParam (b, paramBandActive));
        const auto bandColour = dimmed (active ? 0xffdddddd : 0xff666666);
        const float numeralAlpha = active ? k : k / 2.0f;
        // Rows step 12 pixels per band at scale 1: band 0 lies at 11.5 and band 3 at 47.5.
        const float rowY = 12.0f * s * fb + 11.0f * s + 0.5f;

        // Rows go downwards as b grows, so the first active band fixes the top of the light rail.
        if (active)
            lightRailTop = (int) juce::jmin (rowY, (float) lightRailTop);

        g.setColour (bandColour);
        g.drawLine (10.0f * s, rowY, 104.0f * s, rowY, s);

        // Each disc moves 12s right and 12s down per band, so the discs form a diagonal. Band b's
        // disc spans x from 20+12b to 32+12b at scale 1.
        const juce::Rectangle<float> disc (20.0f * s + 12.0f * s * fb, 5.0f * s + 12.0f * s * fb, 12.0f * s, 12.0f * s);
        g.fillRoundedRectangle (disc, 6.0f * s);
        // An inactive band's numeral is drawn at half the alpha of an active one.
        drawRoutingText (g, toRomanNumeral (b + 1), disc, juce::Justification::centred, black, 12.0f * s, numeralAlpha);

        const auto mark = markFor (stateOf (bandParam (b, paramBandDynMode)), isOn (bandParam (b, paramBandSplit)));

        if (mark.dashedLink)
        {
            // The link runs from the bottom of the band's disc (17+12b) down to the top of the
            // wide-band block (65), at the disc's centre x of 26+12b.
            const float x = 26.0f * s + 12.0f * s * fb + 0.5f;
            const juce::Line<float> link (x, 17.0f * s + 12.0f * s * fb + 0.5f, x, 65.0f * s);
            const float dashes[] = { 2.0f, 3.0f };
            g.setColour (bandColour);
            // The dash pattern of 2 on, 3 off is not multiplied by s, while the line thickness is.
            g.drawDashedLine (link, dashes, 2, s, 0);
        }

        // The mark sits just right of the disc, raised by 6 unscaled pixels, in the band's own
        // dimmed colour.
        if (mark.text.isNotEmpty())
            drawRoutingText (g, mark.text, { 33.0f * s + 12.0f * s * fb, 12.0f * s * fb + 5.0f * s - 6.0f, 24.0f * s, 12.0f * s },
                             juce::Justification::left, bandColour, 12.0f * s, k);
    }

    // The rails: dark over their whole length, light from the first active row down.
    const float railX[] = { 10.0f * s + 0.5f, 104.0f * s + 0.5f };
    // The dark full-length rails are drawn first so the light segments cover them from
    // lightRailTop down.
    g.setColour (dimmed (0xff666666));
    for (const float x : railX)
        g.drawLine (x, 11.0f * s + 0.5f, x, wideLineY, s);

    g.setColour (dimmed (0xffdddddd));
    for (const float x : railX)
        g.drawLine (x, (float) lightRailTop, x, wideLineY, s);

    // The summing node.
    const juce::Rectangle<float> node (98.0f * s, 65.0f * s + 0.5f, 12.0f * s, 12.0f * s);
    g.setColour (dimmed (0xffdddddd));
    g.fillRoundedRectangle (node, 6.0f * s);
    drawRoutingText (g, "+", node, juce::Justification::centred, black, 12.0f * s, k);
}
