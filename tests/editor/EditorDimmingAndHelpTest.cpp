// Control dimming over the view modes and band states, the help regions of
// each view mode against the help documents, and the window's sizes at each
// interface scale.
#include "EditorTestSupport.h"

#include "framework/editor/overlays/DynamicHelpOverlay.h"
#include "framework/editor/overlays/HelpDocuments.h"

#include <set>

using namespace EditorTest;

namespace
{
// Expected opacities: 1.0 for an active control and 0.3 for a dimmed one. Every alpha check allows
// a tolerance of 0.01.
constexpr float full = 1.0f, dim = 0.3f;

// One row of the dimming table: the parameter state to set, the view mode it must produce, and the
// alphas and enabled states expected on the reference band's controls and on the wide and global
// set.
struct DimmingCase
{
    const char* name;
    std::vector<int> selected;
    int dynMode;    // of every band
    // Written to the processor as paramBandSplit 0 when linked and 1 when not.
    bool linked;    // band linked to the wide band (split off)
    bool bandOn;    // every band active
    bool bypass, delta, wideDyn;
    int viewMode;
    // Expected opacities of the reference band's controls and of the wide set.
    float gain, threshold, ratio, link, thresholdW, ratioW, dryMix, hpFreq;
    bool selectionEnabled, soloEnabled;
};
} // namespace

TEST (EditorDimming, FollowsTheViewModesAndBandStates)
{
    const DimmingCase cases[] = {
        // name                        sel      dyn lnk  on     byp    dlt    wdyn  mode  gain  thr   rat   link  thrW  ratW  dry   hp    selEn  soloEn
        { "band, dynamics off",        { 1 },    0, false, true,  false, false, false, 1, full, dim,  dim,  dim,  dim,  dim,  full, full, true,  true },
        { "band, dynamics on",         { 1 },    1, false, true,  false, false, false, 1, full, full, full, full, full, full, full, full, true,  true },
        { "band, on and linked",       { 1 },    1, true,  true,  false, false, false, 1, full, full, dim,  full, full, full, full, full, true,  true },
        { "band, sticky",              { 1 },    2, false, true,  false, false, false, 1, full, dim,  dim,  dim,  dim,  dim,  full, full, true,  true },
        { "band switched off",         { 1 },    1, false, false, false, false, false, 1, dim,  dim,  dim,  dim,  full, full, full, full, false, true },
        { "band, bypassed",            { 1 },    1, false, true,  true,  false, false, 1, dim,  dim,  dim,  dim,  dim,  dim,  dim,  dim,  false, false },
        { "band, delta monitored",     { 1 },    0, false, true,  false, true,  false, 1, full, dim,  dim,  dim,  dim,  dim,  dim,  full, true,  true },
        { "group, wide dynamics on",   { 0, 2 }, 1, true,  true,  false, false, true,  4, full, full, dim,  full, full, full, full, full, true,  true },
        { "group, wide, not linked",   { 0, 2 }, 1, false, true,  false, false, true,  4, full, full, full, full, full, dim,  full, full, true,  true },
        { "wide band, dynamics on",    {},       0, false, true,  false, false, true,  5, full, dim,  dim,  dim,  full, full, full, full, true,  false },
        { "wide band, dynamics off",   {},       0, false, true,  false, false, false, 5, full, dim,  dim,  dim,  dim,  dim,  full, full, true,  false },
        { "wide band, bypassed",       {},       0, false, true,  true,  false, true,  5, dim,  dim,  dim,  dim,  dim,  dim,  dim,  dim,  false, false },
    };

    // Each case builds its own scene, so no parameter or selection carries over from the previous
    // row.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorScene scene (1.0f);
        EditorTestAccess access (*scene.editor);
        auto& p = scene.processor;

        for (int b = 0; b < 4; ++b)
        {
            // All four bands get the same values, so the result does not depend on which band ends
            // up as the reference band.
            setPlain (p, bandParam (b, paramBandActive), c.bandOn ? 1.0 : 0.0);
            setPlain (p, bandParam (b, paramBandDynMode), c.dynMode);
            setPlain (p, bandParam (b, paramBandSplit), c.linked ? 0.0 : 1.0);
        }

        // The high-pass filter is switched on in every case, so in this table only bypass dims its
        // frequency slider.
        setPlain (p, paramHpActive, 1.0);
        setPlain (p, paramBypass, c.bypass ? 1.0 : 0.0);
        setPlain (p, paramDelta, c.delta ? 1.0 : 0.0);
        setPlain (p, paramWideDynActive, c.wideDyn ? 1.0 : 0.0);
        scene.editor->runRefreshTick();
        // Selection last: switching a band on selects it.
        scene.selectBands ({});
        for (int b : c.selected)
            setPlain (p, bandParam (b, paramBandSelected), 1.0);

        // Two ticks follow the selection. The test then requires that no dimming update is left
        // pending.
        scene.editor->runRefreshTick();
        scene.editor->runRefreshTick();
        ASSERT_EQ (scene.editor->getViewMode(), c.viewMode);
        EXPECT_FALSE (access.dimmingPending());

        // The reference band is the first selected band, or band 0 when none is selected (the
        // wide-band rows). For example, the group rows select {0, 2}, so band 0 is checked.
        const int r = c.selected.empty() ? 0 : c.selected.front();
        // In view 5 the gain column is read from the wide-band knob, and the band's threshold,
        // ratio and link columns are not checked.
        auto& gain = c.viewMode == 5 ? (juce::Component&) access.gainSliderW() : access.gainSlider (r);
        EXPECT_NEAR (gain.getAlpha(), c.gain, 0.01f);

        if (c.viewMode != 5)
        {
            EXPECT_NEAR (access.thresholdSlider (r).getAlpha(), c.threshold, 0.01f);
            EXPECT_NEAR (access.ratioSlider (r).getAlpha(), c.ratio, 0.01f);
            EXPECT_NEAR (access.widebandButton (r).getAlpha(), c.link, 0.01f);
        }

        EXPECT_NEAR (access.thresholdSliderW().getAlpha(), c.thresholdW, 0.01f);
        EXPECT_NEAR (access.ratioSliderW().getAlpha(), c.ratioW, 0.01f);
        EXPECT_NEAR (access.dryMixSlider().getAlpha(), c.dryMix, 0.01f);
        // Out gain is checked against the dry-mix column, so both always share the expected alpha.
        EXPECT_NEAR (access.outGainSlider().getAlpha(), c.dryMix, 0.01f);
        EXPECT_NEAR (access.hpFreqSlider().getAlpha(), c.hpFreq, 0.01f);
        EXPECT_EQ (access.selectionButton (r).isEnabled(), c.selectionEnabled);
        EXPECT_EQ (access.soloButton().isEnabled(), c.soloEnabled);
        EXPECT_FALSE (access.soloButton().getAlpha() < 1.0f); // disabled, never dimmed

        // The processor reports no dynamics at work before audio ran.
        EXPECT_NEAR (access.deltaButton().getAlpha(), dim, 0.01f);

        // Each caption must copy its control's alpha and visibility exactly, which is why
        // EXPECT_EQ is used here rather than a tolerance.
        for (auto* caption : access.labels())
        {
            EXPECT_EQ (caption->getAlpha(), caption->captionedControl->getAlpha()) << caption->getText();
            EXPECT_EQ (caption->isVisible(), caption->captionedControl->isVisible()) << caption->getText();
        }
    }
}

TEST (EditorDimming, SkipsBandRulesWithoutAReferenceBand)
{
    // The host deselects every band between the view mode's choice and the
    // dimming: nothing outside the four bands may be read.
    EditorScene scene (1.0f);
    EditorTestAccess access (*scene.editor);
    // Band 1 switched on, with bands 0 and 1 selected, gives the group view, mode 4.
    setPlain (scene.processor, bandParam (1, paramBandActive), 1.0);
    scene.selectBands ({ 0, 1 });
    scene.editor->runRefreshTick();
    ASSERT_EQ (scene.editor->getViewMode(), 4);

    scene.selectBands ({});
    // Clearing the editor's change flags hides the deselection from the editor. The view mode
    // therefore stays at 4 while no band is selected.
    for (int b = 0; b < 4; ++b)
        scene.processor.getManager().getParameter (bandParam (b, paramBandSelected)).testAndClearChanged (ParameterChangeMask::editor);

    // Forcing a pending update makes updateControlDimming run in this state, with no reference
    // band available.
    access.dimmingPending() = true;
    scene.editor->updateControlDimming();

    DynamicHelpOverlay overlay;
    scene.editor->registerHelpRegions (&overlay);

    // Ids ending in G belong to the group's band set. Without a reference band, none of them may
    // be registered.
    for (const auto& region : overlay.getHelpRegions())
        EXPECT_FALSE (region.helpId.endsWith ("G")) << region.helpId;
}

//==============================================================================
TEST (EditorHelpRegions, EveryIdHasAnEntryAndTheSetFollowsTheViewMode)
{
    // Tag names are lowercased here and ids are lowercased at lookup, so an id matches its entry
    // whatever the case.
    std::set<juce::String> documented;

    for (const auto& text : { HelpDocuments::toolbarText(), HelpDocuments::productText() })
    {
        auto root = HelpDocuments::parse (text);
        ASSERT_NE (root, nullptr);

        for (auto* entry : root->getChildIterator())
            documented.insert (entry->getTagName().toLowerCase());
    }

    // productRegions counts the regions beyond the toolbar's. bandOfSet is the band whose gain
    // knob must carry the band set.
    struct ModeCase { std::vector<int> selected; int dynBand; int viewMode; size_t productRegions; int bandOfSet; const char* suffix; };
    // With bands 1 and 3 selected, the reference band is 3 when band 3 alone has dynamics on, and
    // otherwise band 1, the first selected. The wide-band view registers 34 product regions, the
    // others 38.
    const ModeCase modes[] = { { { 2 }, -1, 2, 38, 2, "" },
                               { { 1, 3 }, 3, 4, 38, 3, "G" },
                               { { 1, 3 }, -1, 4, 38, 1, "G" },
                               { {}, -1, 5, 34, -1, "W" } };

    // used is collected across all four modes at each scale, so the check below can require every
    // product id at every scale.
    for (float scale : { 1.0f, 1.25f, 1.5f })
    {
        EditorScene scene (scale);
        EditorTestAccess access (*scene.editor);
        std::set<juce::String> used;

        for (const auto& mode : modes)
        {
            SCOPED_TRACE (juce::String (scale) + " view " + juce::String (mode.viewMode));

            for (int b = 0; b < 4; ++b)
            {
                // All bands are switched on. Dynamics are on only for dynBand, and for no band
                // when dynBand is -1.
                setPlain (scene.processor, bandParam (b, paramBandActive), 1.0);
                setPlain (scene.processor, bandParam (b, paramBandDynMode), b == mode.dynBand ? 1.0 : 0.0);
            }

            scene.editor->runRefreshTick();
            scene.selectBands ({});
            for (int b : mode.selected)
                setPlain (scene.processor, bandParam (b, paramBandSelected), 1.0);

            scene.editor->runRefreshTick();
            ASSERT_EQ (scene.editor->getViewMode(), mode.viewMode);

            DynamicHelpOverlay overlay;
            scene.editor->registerHelpRegions (&overlay);
            const auto& regions = overlay.getHelpRegions();
            // The toolbar contributes a fixed number of regions; only the product part changes
            // with the view mode.
            ASSERT_EQ (regions.size(), HelpDocuments::toolbarIds.size() + mode.productRegions);

            for (const auto& region : regions)
            {
                // A count of exactly 1 means each registered id has a documented entry.
                EXPECT_EQ (documented.count (region.helpId.toLowerCase()), 1u) << region.helpId;
                used.insert (region.helpId);
            }

            // The band set lies on the band edited or the group's reference band.
            for (const auto& region : regions)
            {
                // The band gain id carries the suffix G in group view 4 and no suffix otherwise.
                // Its area must be the gain knob of bandOfSet.
                if (region.helpId == juce::String ("gainSlider") + (mode.viewMode == 4 ? "G" : ""))
                {
                    EXPECT_EQ (region.area, access.gainSlider (mode.bandOfSet).getBounds());
                }

                if (region.helpId == "gainSliderW")
                {
                    EXPECT_EQ (region.area, access.gainSliderW().getBounds());
                }
            }

            // The display's regions tile it, the strips 40 pixels at every scale.
            const auto d = access.display().getBounds();
            juce::RectangleList<int> tiles;
            int tileArea = 0;

            for (const auto& region : regions)
                if (region.helpId.startsWith ("display"))
                {
                    tiles.add (region.area);
                    tileArea += region.area.getWidth() * region.area.getHeight();

                    if (region.helpId.startsWith ("displayHAxis"))
                    {
                        EXPECT_EQ (region.area.getWidth(), 40);
                    }
                }

            // The bounding box must equal the display and the summed area must equal its area. A
            // gap could only pass if matched by an overlap of the same size.
            EXPECT_EQ (tiles.getBounds(), d);
            EXPECT_EQ (tileArea, d.getWidth() * d.getHeight());
        }

        // Over all view modes the editor uses each of its ids.
        for (const char* id : HelpDocuments::productIds)
            EXPECT_EQ (used.count (id), 1u) << id;
    }
}

//==============================================================================
TEST (EditorSizes, DefaultMinimumCompactAndHostResizeAtEachScale)
{
    // For each scale: default width and height, the minimum height, and the compact height used
    // when the display is hidden.
    struct SizeCase { float scale; int width, height, minHeight, compactHeight; };
    const SizeCase cases[] = { { 1.0f, 830, 598, 454, 264 }, { 1.25f, 1038, 748, 568, 329 }, { 1.5f, 1245, 897, 681, 394 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        EditorScene scene (c.scale);
        EditorTestAccess access (*scene.editor);
        auto& editor = *scene.editor;

        EXPECT_EQ (editor.getWidth(), c.width);
        EXPECT_EQ (editor.getHeight(), c.height);

        // A request that is too small gives the default width and clamps the height to the minimum
        // height.
        editor.setEditorSize (10, 10);
        EXPECT_EQ (editor.getWidth(), c.width);
        EXPECT_EQ (editor.getHeight(), c.minHeight);

        editor.setEditorSize (c.width + 200, c.height + 100);
        EXPECT_EQ (editor.getWidth(), c.width + 200);
        EXPECT_EQ (editor.getHeight(), c.height + 100);

        // The display hidden: the compact window, without display area.
        setPlain (scene.processor, paramAnalyserMode, 4.0);
        // Analyser mode 4 hides the display. After this refresh the window shrinks to the compact
        // height at the default width.
        editor.runRefreshTick();
        EXPECT_EQ (editor.getWidth(), c.width);
        EXPECT_EQ (editor.getHeight(), c.compactHeight);
        EXPECT_FALSE (access.displayHasArea());

        // Shown again: the size kept with the state comes back.
        setPlain (scene.processor, paramAnalyserMode, 1.0);
        editor.runRefreshTick();
        EXPECT_EQ (editor.getWidth(), c.width + 200);
        EXPECT_EQ (editor.getHeight(), c.height + 100);

        // A host resizing the window within the limits: laid out as given,
        // the display growing with it.
        const auto displayBefore = access.display().getBounds();
        // The window goes from width+200 to width+40, which is 160 pixels narrower. The display
        // loses exactly those 160 pixels, so the whole width change goes to it.
        editor.setSize (c.width + 40, c.minHeight + 20);
        EXPECT_EQ (editor.getWidth(), c.width + 40);
        EXPECT_EQ (editor.getHeight(), c.minHeight + 20);
        EXPECT_EQ (access.display().getWidth(), displayBefore.getWidth() - 160);
        EXPECT_TRUE (access.displayHasArea());
        // The panel must fill the editor after a host resize.
        EXPECT_EQ (access.panel().getBounds(), editor.getLocalBounds());
    }
}

TEST (EditorSizes, StoredSizeIsReadWhateverTheCaseOfItsAttributeNames)
{
    // The scale is stored as 1.0 so this processor's state is written at a known scale.
    storeScale (1.0f);
    juce::MemoryBlock state;

    {
        QuellwoodLabsTemplateAudioProcessor original;
        original.storeEditorSize (900, 500);
        original.getStateInformation (state);
    }

    // The chunk: magic, the text's length, the XML text.
    ASSERT_GT (state.getSize(), 8u);
    // The first 8 bytes hold the 4-byte magic and the 4-byte length, so the XML text starts at
    // offset 8.
    auto text = juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8, (int) state.getSize() - 8);
    ASSERT_TRUE (text.contains (" width=\"900\"") && text.contains (" height=\"500\""));
    // Only the case of the attribute names changes; the values 900 and 500 stay the same.
    text = text.replace (" width=\"900\"", " WIDTH=\"900\"").replace (" height=\"500\"", " Height=\"500\"");

    juce::MemoryOutputStream chunk;
    // The original magic is reused. Then come the new text length, written by MemoryOutputStream
    // as a little-endian int, and the text without its terminating zero.
    chunk.write (state.getData(), 4);
    const auto utf8 = text.toUTF8();
    const auto length = (juce::uint32) std::strlen (utf8.getAddress());
    chunk.writeInt ((int) length);
    chunk.write (utf8.getAddress(), length);

    QuellwoodLabsTemplateAudioProcessor restored;
    restored.setStateInformation (chunk.getData(), (int) chunk.getDataSize());
    // The editor built from the restored state must take the stored 900 × 500 even though the
    // attribute names now differ in case.
    std::unique_ptr<juce::AudioProcessorEditor> editor (restored.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 900);
    EXPECT_EQ (editor->getHeight(), 500);
}
