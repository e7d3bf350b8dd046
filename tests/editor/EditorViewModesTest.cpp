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
        { "group without dynamics", { 1, 3 }, {}, false, 4, 1, true, false, true, false },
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
