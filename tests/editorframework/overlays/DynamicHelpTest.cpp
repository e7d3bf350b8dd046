// The help layer and its two compiled documents: every id the editors
// register has an entry, the bubble's geometry (with the worked placement
// example), and the bubble following the mouse over regions that are
// registered anew on every refresh.
#include "framework/editor/overlays/DynamicHelpOverlay.h"
#include "framework/editor/overlays/HelpDocuments.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
// Builds a helpResources document shaped like the compiled ones. Each pair becomes an element
// named by its id, with the text as its CDATA body, so ("qSlider", "q") gives <qSlider title="T
// qSlider"><![CDATA[q]]></qSlider>. With withTitles false the title attribute is left out, which
// lets a test reach the missing-headline path.
juce::String entryDocument (std::initializer_list<std::pair<const char*, const char*>> entries, bool withTitles = true)
{
    juce::String doc ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<helpResources>\r\n");
    for (const auto& e : entries)
        doc << "  <" << e.first << (withTitles ? juce::String (" title=\"T ") + e.first + "\"" : juce::String())
            << "><![CDATA[" << e.second << "]]></" << e.first << ">\r\n";
    return doc + "</helpResources>\r\n";
}

// Every placement number in the tests below is computed against the default 830 x 598, unless a
// test passes another width.
std::unique_ptr<DynamicHelpOverlay> makeOverlay (float scale, int width = 830, int height = 598)
{
    auto overlay = std::make_unique<DynamicHelpOverlay>();
    overlay->setScale (scale);
    overlay->setBounds (0, 0, width, height);
    return overlay;
}
} // namespace

TEST (HelpDocuments, EveryRegisteredIdHasATitleAndAText)
{
    // The titles as the window shows them; the text must say something.
    const std::map<juce::String, juce::String> titles {
        { "undoRedo", "Undo/Redo" }, { "presetManagement", "Preset management" }, { "abStates", "A/B States" },
        { "settings", "Settings" }, { "help", "Dynamic help mode" },
        { "qSlider", "Q" }, { "freqSlider", "Frequency" }, { "gainSlider", "Gain" },
        { "thresholdSlider", "Threshold" }, { "ratioSlider", "Ratio" }, { "attackSlider", "Attack" },
        { "releaseSlider", "Release" }, { "shapeButtons", "Filter Shape" }, { "bandDynButton", "Threshold Active" },
        { "bandWidebandButton", "Link To Wideband" },
        { "qSliderG", "Q (Group)" }, { "freqSliderG", "Frequency (Group)" }, { "gainSliderG", "Gain (Group)" },
        { "thresholdSliderG", "Threshold (Group)" }, { "ratioSliderG", "Ratio (Group)" },
        { "attackSliderG", "Attack (Group)" }, { "releaseSliderG", "Release (Group)" },
        { "shapeButtonsG", "Filter Shape (Group)" }, { "bandDynButtonG", "Threshold Active (Group)" },
        { "bandWidebandButtonG", "Link To Wideband" },
        { "gainSliderW", "Gain (Wideband)" }, { "thresholdSliderW", "Threshold (Wideband)" },
        { "ratioSliderW", "Ratio (Wideband)" }, { "attackSliderW", "Attack (Wideband)" },
        { "releaseSliderW", "Release (Wideband)" }, { "bandDynButtonW", "Threshold Active (Wideband)" },
        { "bandSelectionButton", "Band Selection" }, { "bandActiveButton", "Band Active" },
        { "hpActiveButton", "High Pass Active" }, { "lpActiveButton", "Low Pass Active" },
        { "hpFreqSlider", "High Pass Frequency" }, { "lpFreqSlider", "Low Pass Frequency" },
        { "hpSlopeSlider", "High Pass Slope" }, { "lpSlopeSlider", "Low Pass Slope" }, { "dryMixSlider", "Dry Mix" },
        { "outGainSlider", "Output Gain" }, { "deltaButton", "Delta" }, { "bypassButton", "Bypass" },
        { "orderByFreqButton", "Order By Frequency" }, { "eqGainButton", "EQ Gain" }, { "display", "Display" },
        { "displayVAxis", "Horizontal Axis" }, { "displayHAxisLeft", "Vertical Axis Left" },
        { "displayHAxisRight", "Vertical Axis Right" }, { "soloButton", "Solo" },
        { "analyzerOff", "Spectrum Analyzer - Off" }, { "analyzerIn", "Spectrum Analyzer - Input" },
        { "analyzerOut", "Spectrum Analyzer - Output" }, { "analyzerSC", "Spectrum Analyzer - Sidechain" },
        { "analyzerModeCombo", "Display On/Off" }, { "sidechainModeCombo", "Sidechain Mode" },
        { "qualityCombo", "Process quality" }, { "channelsCombo", "Process mode" },
        { "resizeHandle", "Resizte Handle" },
    };

    // A default-constructed overlay looks entries up in both compiled documents, so ids from
    // either list must resolve through this one object.
    DynamicHelpOverlay overlay;
    std::vector<const char*> ids (HelpDocuments::toolbarIds.begin(), HelpDocuments::toolbarIds.end());
    ids.insert (ids.end(), HelpDocuments::productIds.begin(), HelpDocuments::productIds.end());
    // The two id lists together must be exactly as long as the title table, so a newly registered
    // id also needs a row here, or titles.at below throws.
    ASSERT_EQ (ids.size(), titles.size());

    for (const auto* id : ids)
    {
        juce::String headline, text;
        ASSERT_TRUE (overlay.findHelpEntry (id, headline, text)) << id;
        EXPECT_EQ (headline, titles.at (id)) << id;
        EXPECT_TRUE (text.trim().isNotEmpty()) << id;
        // 1200 characters is the upper bound on any entry's text.
        EXPECT_LE (text.length(), 1200) << id << ": one to four short paragraphs";
        EXPECT_FALSE (text.contains ("Cmd") || text.contains ("Apple") || text.contains ("Option")) << id;
    }
}

TEST (HelpDocuments, HoldExactlyTheRegisteredIdsOnce)
{
    // Each compiled document is paired with its own id list, so an entry placed in the wrong
    // document fails the set comparison for both.
    for (const auto& [text, ids] : { std::pair { HelpDocuments::toolbarText(),
                                                 std::set<juce::String> (HelpDocuments::toolbarIds.begin(),
                                                                         HelpDocuments::toolbarIds.end()) },
                                     std::pair { HelpDocuments::productText(),
                                                 std::set<juce::String> (HelpDocuments::productIds.begin(),
                                                                         HelpDocuments::productIds.end()) } })
    {
        // The header must match byte for byte, including the \r\n, not merely parse.
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
        const auto root = HelpDocuments::parse (text);
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getTagName(), "helpResources");

        std::set<juce::String> found;
        for (auto* entry : root->getChildIterator())
        {
            // set::insert reports false in .second for a tag already seen, which catches an id
            // written twice in one document.
            EXPECT_TRUE (found.insert (entry->getTagName()).second) << entry->getTagName();
            EXPECT_TRUE (entry->hasAttribute ("title")) << entry->getTagName();
        }
        // Set equality means no registered id is missing and no extra entry exists.
        EXPECT_EQ (found, ids);
    }
}

TEST (HelpDocuments, GivenTextsStandAsWritten)
{
    DynamicHelpOverlay overlay;
    struct Row { const char* id; const char* text; };
    // findHelpEntry must return the stored text unchanged; the abStates row keeps its \r\n\r\n
    // between paragraphs and the < and > characters inside CDATA.
    for (const auto& row : { Row { "hpActiveButton", "Enables/disables the highpass filter." },
                             Row { "resizeHandle", "Resizes the plugin window." },
                             Row { "analyzerOff", "Turns the spectrum analyzer off." },
                             Row { "abStates", "A/B allows to switch between two parameter states, i.e. quickly compare "
                                               "alternative control settings.\r\n\r\nA>B or B<A copies one state to another." } })
    {
        juce::String headline, text;
        ASSERT_TRUE (overlay.findHelpEntry (row.id, headline, text));
        EXPECT_EQ (text, row.text) << row.id;
    }
}

TEST (HelpDocuments, LookupIgnoresCaseAndTheToolbarDocumentWins)
{
    // The first document takes the product role and the second the toolbar role; "shared" is in
    // both, and the toolbar's text is the one returned.
    DynamicHelpOverlay overlay (entryDocument ({ { "qSlider", "product q" }, { "shared", "product shared" } }),
                                entryDocument ({ { "shared", "toolbar shared" } }));
    juce::String headline, text;
    // "QSLIDER" finds the element tagged qSlider, and the headline comes from that element's title
    // attribute.
    ASSERT_TRUE (overlay.findHelpEntry ("QSLIDER", headline, text));
    EXPECT_EQ (headline, "T qSlider");
    EXPECT_EQ (text, "product q");
    ASSERT_TRUE (overlay.findHelpEntry ("shared", headline, text));
    EXPECT_EQ (text, "toolbar shared");
    EXPECT_FALSE (overlay.findHelpEntry ("nothing", headline, text));

    // The second argument does not parse as XML, yet lookups in the first document still succeed.
    // An entry without a title gets the fixed warning headline instead of an empty one.
    DynamicHelpOverlay untitled (entryDocument ({ { "x", "text" } }, false), "not xml");
    ASSERT_TRUE (untitled.findHelpEntry ("x", headline, text));
    EXPECT_EQ (headline, "Warning: Missing headline");
}

//==============================================================================
TEST (DynamicHelpOverlay, WorkedPlacementExample)
{
    // 830 x 598 at 100 %: a region (100, 200, 80, 40) with the bubble below
    // it and a text laid out 60 pixels high.
    auto overlay = makeOverlay (1.0f);
    // At 100 % an 830-wide overlay allows a bubble of at most 360 pixels.
    EXPECT_EQ (overlay->getBubbleMaxWidth(), 360);
    overlay->addHelpRegion ({ 100, 200, 80, 40 }, "qSlider", 0, 0);
    // The text size is set by hand so that the bubble height follows from a known 62.
    overlay->getHelpText().setBounds (0, 0, 342, 62);

    const auto bubble = overlay->getBubbleBounds (0);
    // x is the 4-pixel edge limit. y is 246, six pixels below the region's bottom at 240. The
    // height 101 is the text's 62 plus 30 above it and 9 below it.
    EXPECT_EQ (bubble, juce::Rectangle<int> (4, 246, 360, 101));
    // The text sits 9 right of and 30 below the bubble's corner: 4 + 9 = 13 and 246 + 30 = 276.
    EXPECT_EQ (overlay->getHelpText().getPosition(), juce::Point<int> (13, 276));
    // The headline box starts 13 in and 9 down from the bubble's corner (17, 255) and is as wide
    // as the text, 342.
    EXPECT_EQ (overlay->headlineBoxFor (bubble), juce::Rectangle<int> (17, 255, 342, 12));

    const auto pointer = overlay->pointerFor (overlay->getHelpRegions()[0], 0).getBounds();
    // The pointer is 8 wide and centred on the region's centre x of 140 (136 to 144). It runs from
    // 4 pixels inside the region's bottom edge at 240 down to the bubble's top at 246, a height of
    // 10.
    EXPECT_EQ (pointer, juce::Rectangle<float> (136.0f, 236.0f, 8.0f, 10.0f));
}

TEST (DynamicHelpOverlay, BubbleSizesAtTheThreeScales)
{
    // The text is laid out at int((maxWidth - 18 + 0.5) * scale) (the width
    // in pixels is scaled once more); a short text gets the minimum bubble.
    struct Case { float scale; int width, maxWidth, textWidth, minBubble; };
    // Worked rows: at 1.25, (450 - 18 + 0.5) * 1.25 = 540.625, truncated to 540; at 1.5, 522.5 *
    // 1.5 = 783.75, giving 783. The last row shows the maximum width following the overlay's
    // width: 500 wide gives 250 and a text of 232. minBubble is 180 times the scale.
    for (const auto& c : { Case { 1.0f, 830, 360, 342, 180 }, Case { 1.25f, 1038, 450, 540, 225 },
                           Case { 1.5f, 1245, 540, 783, 270 }, Case { 1.0f, 500, 250, 232, 180 } })
    {
        auto overlay = makeOverlay (c.scale, c.width, 700);
        EXPECT_EQ (overlay->getBubbleMaxWidth(), c.maxWidth) << c.scale;

        overlay->addHelpRegion ({ 300, 300, 40, 40 }, "qSlider", 0, 0);
        // Moving the mouse into the region is what lays out and shows the text, so the width check
        // depends on this call.
        overlay->updateForMousePosition ({ 310, 310 });
        EXPECT_EQ (overlay->getHelpText().getWidth(), c.textWidth) << c.scale;
        EXPECT_TRUE (overlay->getHelpText().isVisible());

        // A 10 x 20 text is narrower than any minimum, so the bubble width falls back to the
        // scale's minimum.
        overlay->getHelpText().setSize (10, 20);
        EXPECT_EQ (overlay->getBubbleBounds (0).getWidth(), c.minBubble) << c.scale;
    }
}

TEST (DynamicHelpOverlay, AutomaticPlacementAndClamping)
{
    auto overlay = makeOverlay (1.0f);
    // All four automatic cases are judged against this 200 x 40 text.
    overlay->getHelpText().setSize (200, 40);
    struct Case { juce::Rectangle<int> area; int placement; };
    // Each region carries -1 as its placement, leaving the choice to choosePlacement. The codes
    // returned are 0 below, 1 left, 2 above and 3 right, as the case comments give them.
    for (const auto& c : { Case { { 100, 10, 40, 40 }, 0 },    // centre within 40 of the top: below
                           Case { { 100, 560, 40, 30 }, 2 },   // near the bottom: above
                           Case { { 100, 300, 40, 40 }, 3 },   // room on the right
                           Case { { 600, 300, 40, 40 }, 1 } }) // no room on the right: left
        EXPECT_EQ (overlay->choosePlacement ({ c.area, "x", -1, 0 }), c.placement) << c.area.toString();

    // Pushed back to 4 pixels from the edge, whatever the region says.
    overlay->addHelpRegion ({ 800, 10, 20, 20 }, "x", 3, 0);
    // A region at x 800 to 820 with placement 3 (right) overflows the 830 width near the top edge,
    // so both the right and the top are clamped.
    const auto bubble = overlay->getBubbleBounds (0);
    EXPECT_EQ (bubble.getRight(), 830 - 4);
    EXPECT_EQ (bubble.getY(), 4);

    // Placement 2 centres on half the text's width.
    overlay->addHelpRegion ({ 300, 300, 100, 20 }, "x", 2, 0);
    // With the 200-wide text set above, half is 100, and the region's centre x is 300 + 100 / 2 =
    // 350.
    EXPECT_EQ (overlay->getBubbleBounds (1).getX(), 350 - 100);
}

TEST (DynamicHelpOverlay, BubbleFollowsTheMouseAcrossRegions)
{
    auto overlay = makeOverlay (1.0f);
    overlay->addHelpRegion ({ 10, 100, 50, 50 }, "qSlider", 0, 0);
    // An empty id here, and an id with no entry next; both must behave as if the region had no
    // help.
    overlay->addHelpRegion ({ 100, 100, 50, 50 }, "", 0, 0);
    overlay->addHelpRegion ({ 200, 100, 50, 50 }, "noSuchEntry", 0, 0);
    overlay->addHelpRegion ({ 300, 100, 50, 50 }, "gainSlider", 0, 0);
    // At (310, 120) both this region and the one before contain the point, and the
    // earlier-registered one (index 3) is the one reported.
    overlay->addHelpRegion ({ 300, 100, 500, 50 }, "freqSlider", 0, 0); // covered by the one before

    overlay->updateForMousePosition ({ 20, 120 });
    // Region 0 contains (20, 120) and its id resolves, so the bubble belongs to index 0.
    EXPECT_EQ (overlay->getBubbleRegion(), 0);
    EXPECT_EQ (overlay->getHeadline(), "Q");
    // Kept so the check after the loop can confirm that hiding repaints over this bubble.
    const auto firstBubble = overlay->getLastRepaintArea();

    // An id without text hides the old bubble (it would otherwise stay drawn
    // beside the new control) and repaints where it stood.
    for (const auto& p : { juce::Point<int> (120, 120), juce::Point<int> (220, 120) })
    {
        overlay->updateForMousePosition (p);
        EXPECT_EQ (overlay->getBubbleRegion(), -1);
        EXPECT_FALSE (overlay->getHelpText().isVisible());
        // The region under the mouse is still tracked (1, then 2, the x divided by 100) even
        // though no bubble shows.
        EXPECT_EQ (overlay->getCurrentRegion(), p.x / 100);
    }
    // After the two moves, the last repaint area must cover the first bubble's interior.
    EXPECT_TRUE (overlay->getLastRepaintArea().contains (firstBubble.reduced (1)));

    overlay->updateForMousePosition ({ 310, 120 });
    EXPECT_EQ (overlay->getHeadline(), "Gain");
    // Staying inside region 3 keeps the same bubble index.
    overlay->updateForMousePosition ({ 320, 130 }); // same region: nothing new
    EXPECT_EQ (overlay->getBubbleRegion(), 3);

    overlay->updateForMousePosition ({ 700, 500 });
    // (700, 500) lies in no region, so both the bubble index and the current region reset to -1.
    EXPECT_EQ (overlay->getBubbleRegion(), -1);
    EXPECT_EQ (overlay->getCurrentRegion(), -1);
}

TEST (DynamicHelpOverlay, RegionsRegisteredAnewAreFoundAgain)
{
    auto overlay = makeOverlay (1.0f);
    overlay->addHelpRegion ({ 10, 10, 50, 50 }, "undoRedo", -1, -1);
    overlay->addHelpRegion ({ 100, 100, 50, 50 }, "qSlider", 0, 0);
    overlay->updateForMousePosition ({ 120, 120 });
    // The qSlider region was registered second, so its index is 1.
    ASSERT_EQ (overlay->getBubbleRegion(), 1);

    // The same controls in another order: the index follows the region.
    overlay->clearHelpRegions();
    overlay->addHelpRegion ({ 100, 100, 50, 50 }, "qSlider", 0, 0);
    overlay->addHelpRegion ({ 10, 10, 50, 50 }, "undoRedo", -1, -1);
    overlay->updateForMousePosition ({ 120, 120 });
    // After clearing and registering in reverse order, the same point yields index 0. The bubble
    // index is resolved again from the current list, not kept from before.
    EXPECT_EQ (overlay->getBubbleRegion(), 0);
    EXPECT_EQ (overlay->getHeadline(), "Q");

    // Another view under the resting mouse: the next tick shows its control.
    overlay->clearHelpRegions();
    overlay->addHelpRegion ({ 100, 100, 50, 50 }, "gainSliderW", 0, 0);
    // Same rectangle, different id: the headline changes although the mouse has not moved.
    overlay->updateForMousePosition ({ 120, 120 });
    EXPECT_EQ (overlay->getHeadline(), "Gain (Wideband)");

    // Its control gone altogether: the bubble goes too.
    overlay->clearHelpRegions();
    // With no regions at all, the update hides both the bubble and its text.
    overlay->updateForMousePosition ({ 120, 120 });
    EXPECT_EQ (overlay->getBubbleRegion(), -1);
    EXPECT_FALSE (overlay->getHelpText().isVisible());
}

TEST (DynamicHelpOverlay, TheLayerLetsClicksThrough)
{
    DynamicHelpOverlay overlay;
    bool self = true, children = true;
    // Neither the layer nor its children take clicks, so the controls beneath keep receiving them
    // while help shows.
    overlay.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_EQ (overlay.getCachedComponentImage(), nullptr);
    // Only the help text's own flag is checked here; the children flag is left from the call
    // above.
    overlay.getHelpText().getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
}
