// Which control set the window shows for each selection: one band, a group
// of bands (its reference band's set under the group caption), the wide band
// with its routing picture when none is selected, and the wide band's
// ratio, attack and release in place of a band's own while its WB switch is on.
#include "EditorTestSupport.h"

using namespace EditorTest;

namespace
{
struct Case
{
    const char* name;
    std::vector<int> selected;
    std::vector<int> dynamicBands;
    bool splitOff; // WB on for every band
    int viewMode;
    int shownBand; // -1: none
    bool groupLabel, wideSet, thresholdW, wideTimes;
};
} // namespace

TEST (EditorViewModes, ShowsTheSetOfTheSelection)
{
    const Case cases[] = {
        { "band III alone", { 2 }, {}, false, 2, 2, false, false, false, false },
        { "group without dynamics", { 1, 3 }, {}, false, 4, 1, true, false, false, false },
        { "group, band IV dynamic", { 1, 3 }, { 3 }, false, 4, 3, true, false, false, false },
        { "band I with WB on", { 0 }, {}, true, 0, 0, false, false, false, true },
        { "none selected", {}, {}, false, 5, -1, false, true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        storeScale (1.0f);
        QuellwoodLabsTemplateAudioProcessor processor;

        for (int b = 0; b < 4; ++b)
        {
            const bool selected = std::find (c.selected.begin(), c.selected.end(), b) != c.selected.end();
            const bool dynamic = std::find (c.dynamicBands.begin(), c.dynamicBands.end(), b) != c.dynamicBands.end();
            setPlain (processor, bandParam (b, paramBandSelected), selected ? 1.0 : 0.0);
            setPlain (processor, bandParam (b, paramBandDynMode), dynamic ? 1.0 : 0.0);
            setPlain (processor, bandParam (b, paramBandSplit), c.splitOff ? 0.0 : 1.0);
        }

        QuellwoodLabsTemplateAudioProcessorEditor editor (processor, makeServices());
        EditorTestAccess a (editor);
        EXPECT_EQ (editor.getViewMode(), c.viewMode);

        for (int b = 0; b < 4; ++b)
        {
            const bool shown = b == c.shownBand;
            EXPECT_EQ (a.gainSlider (b).isVisible(), shown) << b;
            EXPECT_EQ (a.qSlider (b).isVisible(), shown) << b;
            EXPECT_EQ (a.shapeButton (1, b).isVisible(), shown) << b;
            EXPECT_EQ (a.ratioSlider (b).isVisible(), shown && ! c.splitOff) << b;
            EXPECT_EQ (a.bandLabel (b).isVisible(), shown && c.viewMode != 4) << b;
            EXPECT_TRUE (a.selectionButton (b).isVisible()) << b;
        }

        EXPECT_EQ (a.groupLabel().isVisible(), c.groupLabel);
        EXPECT_EQ (a.routingGraph().isVisible(), c.wideSet);
        EXPECT_EQ (a.wideBandLabel().isVisible(), c.wideSet);
        EXPECT_EQ (a.gainSliderW().isVisible(), c.wideSet);
        EXPECT_EQ (a.dynButtonW().isVisible(), c.wideSet);
        EXPECT_EQ (a.thresholdSliderW().isVisible(), c.thresholdW);
        EXPECT_EQ (a.ratioSliderW().isVisible(), c.wideTimes);
        EXPECT_EQ (a.releaseSliderW().isVisible(), c.wideTimes);

        // Every caption goes with its control.
        for (auto* caption : a.labels())
            EXPECT_EQ (caption->isVisible(), caption->captionedControl->isVisible()) << caption->getText();
    }
}

// The band sets, the group and the wide band share one panel: whatever the
// selection, two controls shown at the same place would be drawn over each
// other (two pointers on one knob, two values printed into one box).
TEST (EditorViewModes, ShowsOneControlAtEachPlace)
{
    struct Selection
    {
        const char* name;
        std::vector<int> selected, dynamicBands, wideLinkedBands;
    };

    const Selection selections[] = {
        { "band I", { 0 }, {}, {} },
        { "band II, dynamics on", { 1 }, { 1 }, {} },
        { "band IV, WB on", { 3 }, { 3 }, { 3 } },
        { "group, dynamics off", { 1, 2 }, {}, {} },
        { "group, dynamics off, WB on", { 0, 2 }, {}, { 0, 2 } },
        { "group, band III dynamic", { 0, 2 }, { 2 }, {} },
        { "group, dynamics and WB on", { 0, 1, 2, 3 }, { 0, 1, 2, 3 }, { 0, 1, 2, 3 } },
        { "no band: the wide band", {}, { 0 }, {} },
    };

    for (const float scale : { 1.0f, 1.25f, 1.5f })
    {
        EditorScene scene (scale);
        EditorTestAccess a (*scene.editor);

        // The threshold knobs have no name; their parameter tells them apart.
        auto describe = [] (juce::Component* c)
        {
            auto text = c->getName() + " " + c->getBounds().toString();
            if (auto* slider = dynamic_cast<BetterSlider*> (c))
                text << " (parameter " << slider->getParameterIndex() << ")";
            return text;
        };

        for (const auto& s : selections)
        {
            SCOPED_TRACE (juce::String (s.name) + " at " + juce::String (scale));
            auto has = [] (const std::vector<int>& bands, int b) { return std::find (bands.begin(), bands.end(), b) != bands.end(); };

            for (int b = 0; b < 4; ++b)
            {
                setPlain (scene.processor, bandParam (b, paramBandActive), 1.0);
                setPlain (scene.processor, bandParam (b, paramBandDynMode), has (s.dynamicBands, b) ? 1.0 : 0.0);
                setPlain (scene.processor, bandParam (b, paramBandSplit), has (s.wideLinkedBands, b) ? 0.0 : 1.0);
            }

            scene.selectBands ({});
            for (const int b : s.selected)
                setPlain (scene.processor, bandParam (b, paramBandSelected), 1.0);

            scene.editor->runRefreshTick();

            // The panel's face and the display lie under everything by design.
            std::vector<juce::Component*> shown;
            for (auto* child : a.panel().getChildren())
                if (child->isVisible() && child != &a.background() && child != &a.display() && ! child->getBounds().isEmpty())
                    shown.push_back (child);

            for (size_t i = 0; i < shown.size(); ++i)
                for (size_t j = i + 1; j < shown.size(); ++j)
                {
                    const auto common = shown[i]->getBounds().getIntersection (shown[j]->getBounds());
                    const auto smaller = std::min (shown[i]->getBounds().getWidth() * shown[i]->getBounds().getHeight(),
                                                   shown[j]->getBounds().getWidth() * shown[j]->getBounds().getHeight());

                    // Neighbours may touch (a caption's last row on its knob);
                    // sharing a third of one's area is one drawn over the other.
                    EXPECT_LT (common.getWidth() * common.getHeight() * 3, smaller)
                        << describe (shown[i]) << " and " << describe (shown[j]);
                }
        }
    }
}

// A group that becomes another group stays in the group view, yet its
// controls are those of the new group's reference band: the old band's set,
// left on view, would edit a band that is no longer selected.
TEST (EditorViewModes, AnotherGroupShowsItsOwnReferenceBand)
{
    EditorScene scene (1.0f);
    scene.setUpBands(); // bands II and III have dynamics on, I and IV off
    EditorTestAccess a (*scene.editor);

    const struct { std::initializer_list<int> selected; int shown; } steps[] = {
        { { 1, 2 }, 1 }, { { 0, 3 }, 0 }, { { 0, 2, 3 }, 2 }, { { 2, 3 }, 2 }, { { 0, 3 }, 0 },
    };

    for (const auto& step : steps)
    {
        scene.selectBands (step.selected);
        scene.editor->runRefreshTick();
        ASSERT_EQ (scene.editor->getViewMode(), 4);

        for (int b = 0; b < 4; ++b)
        {
            EXPECT_EQ (a.gainSlider (b).isVisible(), b == step.shown) << "band " << b << ", expected band " << step.shown;
            EXPECT_EQ (a.thresholdSlider (b).isVisible(), b == step.shown) << "band " << b;
        }
    }
}
