// The editor as its constructor leaves it: how many controls of each kind,
// what each is bound to and drawn with, the stacking order of the control
// panel, the captions, the menus and the first requests to the processor.
#include "EditorTestSupport.h"

#include "lookandfeel/ColourTables.h"

#include <map>
#include <set>
#include <typeindex>
#include <vector>

using namespace EditorTest;

namespace
{
// Fixture for the construction tests: each TEST_F gets a freshly built scene at scale 1.0 and an
// access object onto that scene's editor, so no test sees controls changed by another.
struct ConstructedEditor : ::testing::Test
{
    EditorScene scene { 1.0f };
    EditorTestAccess access { *scene.editor };
};

/** The controls of the window: the panel's children and the five the editor
    holds itself (quality, channels, display, side chain, bypass). */
std::vector<juce::Component*> windowControls (EditorTestAccess& a)
{
    // Panel children come first, in their stacking order, followed by the five controls the editor
    // holds itself. HasTheControlsOfEachKind depends on this total: 121 panel children plus 5
    // gives 126.
    std::vector<juce::Component*> controls;

    for (auto* c : a.panel().getChildren())
        controls.push_back (c);

    // The C-style casts turn the different control types into one initializer_list of Component
    // pointers, so a single loop can append all five.
    for (juce::Component* c : { (juce::Component*) &a.qualityCombo(), (juce::Component*) &a.channelsCombo(),
                                (juce::Component*) &a.displayModeCombo(), (juce::Component*) &a.sidechainModeCombo(),
                                (juce::Component*) &a.bypassButton() })
        controls.push_back (c);

    return controls;
}
} // namespace

TEST_F (ConstructedEditor, HasTheControlsOfEachKind)
{
    // Keyed by dynamic type. typeid on the dereferenced Component gives the most derived class, so
    // a subclass is counted under its own entry, not under its base class.
    std::map<std::type_index, int> counts;

    for (auto* c : windowControls (access))
        ++counts[std::type_index (typeid (*c))];

    // The expected counts add up to 26+11+29+12+6+4+1+34+1+1+1 = 126. That is the panel's 121
    // children plus the five editor-held controls.
    const std::pair<std::type_index, int> expected[] = {
        { typeid (BetterSlider), 26 },     { typeid (RotaryVUSlider), 11 }, { typeid (juce::ToggleButton), 29 },
        { typeid (juce::ImageButton), 12 }, { typeid (juce::Label), 6 },     { typeid (ComboSlider), 4 },
        { typeid (juce::TextButton), 1 },  { typeid (ControlLabel), 34 },   { typeid (Background), 1 },
        { typeid (RoutingGraph), 1 },      { typeid (VellDisplay), 1 },
    };

    int total = 0;
    for (const auto& [type, count] : expected)
    {
        // operator[] inserts zero for a type that was never counted, so a missing kind fails with
        // 0 instead of throwing.
        EXPECT_EQ (counts[type], count) << type.name();
        total += count;
    }

    // If every listed count matches but the window also holds a type missing from the table, only
    // this total comes out larger.
    EXPECT_EQ ((int) windowControls (access).size(), total) << "a control of a kind not listed";
    EXPECT_EQ (access.panel().getNumChildComponents(), 121);
}

TEST_F (ConstructedEditor, BindsEverySliderToItsParameter)
{
    struct Row
    {
        BetterSlider* slider;
        int index;
        const char* name;
        std::type_index lookAndFeel;
        juce::Slider::SliderStyle style;
    };

    const auto rotary = juce::Slider::RotaryVerticalDrag;
    const auto bar = juce::Slider::LinearBarVertical;
    auto& a = access;
    std::vector<Row> rows;

    // Band parameters repeat every 12 indices. For example, band 2's Q is at 12*2 + 3 = 27 and its
    // release at 12*2 + 11 = 35. Rows are pushed in the order the editor must register the
    // sliders.
    for (int b = 0; b < 4; ++b)
    {
        rows.push_back ({ &a.qSlider (b), 12 * b + 3, "Q", typeid (LookAndFeelSmallSlider), rotary });
        rows.push_back ({ &a.freqSlider (b), 12 * b + 4, "FREQ", typeid (LookAndFeelSmallSlider), rotary });
        rows.push_back ({ &a.gainSlider (b), 12 * b + 2, "GAIN", typeid (LookAndFeelBigSlider), rotary });
        // The threshold slider has an empty name, so it gets no caption and is not among the 34
        // named controls in CaptionsEveryNamedControl.
        rows.push_back ({ &a.thresholdSlider (b), 12 * b + 7, "", typeid (LookAndFeelTextSlider), rotary });
        rows.push_back ({ &a.ratioSlider (b), 12 * b + 8, "RATIO", typeid (LookAndFeelSmallSlider), rotary });
        rows.push_back ({ &a.attackSlider (b), 12 * b + 10, "ATTACK", typeid (LookAndFeelTextSlider), bar });
        rows.push_back ({ &a.releaseSlider (b), 12 * b + 11, "RELEASE", typeid (LookAndFeelTextSlider), bar });
    }

    // The wide-band and global sliders follow the 4 × 7 = 28 band rows. The 9 rows here bring the
    // total to 37, the size asserted for the registered list.
    rows.push_back ({ &a.gainSliderW(), 56, "GAIN", typeid (LookAndFeelGreyBigSlider), rotary });
    rows.push_back ({ &a.thresholdSliderW(), 58, "", typeid (LookAndFeelGrey), rotary });
    rows.push_back ({ &a.ratioSliderW(), 59, "RATIO", typeid (LookAndFeelGreySmallSlider), rotary });
    rows.push_back ({ &a.attackSliderW(), 60, "ATTACK", typeid (LookAndFeelGreyTextSlider), bar });
    rows.push_back ({ &a.releaseSliderW(), 61, "RELEASE", typeid (LookAndFeelGreyTextSlider), bar });
    rows.push_back ({ &a.hpFreqSlider(), 50, "FREQ", typeid (LookAndFeelTextSlider), bar });
    rows.push_back ({ &a.lpFreqSlider(), 54, "FREQ", typeid (LookAndFeelTextSlider), bar });
    rows.push_back ({ &a.dryMixSlider(), 64, "DRY MIX", typeid (LookAndFeelSmallSlider), rotary });
    rows.push_back ({ &a.outGainSlider(), 65, "OUT GAIN", typeid (LookAndFeelSmallSlider), rotary });

    auto& registered = a.registeredSliders();
    // ASSERT ends the test on a size mismatch, so the loop below never indexes past the registered
    // list.
    ASSERT_EQ (registered.size(), 37);
    auto& manager = scene.processor.getManager();

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE ("slider " + std::to_string (i) + " bound to " + std::to_string (row.index));
        // Position in the registered list must equal row order. A slider that is bound correctly
        // but registered at another position still fails here.
        EXPECT_EQ (registered[(int) i], row.slider) << "registration order";
        EXPECT_EQ (row.slider->getParameterIndex(), row.index);
        // The binding is compared by address against the manager's parameter, so a slider holding
        // a different object with the same index would fail.
        EXPECT_EQ (row.slider->getBoundParameter(), &manager.getParameter (row.index));
        EXPECT_EQ (row.slider->getName(), juce::String (row.name));
        EXPECT_EQ (std::type_index (typeid (row.slider->getLookAndFeel())), row.lookAndFeel);
        EXPECT_EQ (row.slider->getSliderStyle(), row.style);
        EXPECT_TRUE (row.slider->rebindOnParameterChange);
    }

    // Rings, dots and markers.
    for (int b = 0; b < 4; ++b)
    {
        EXPECT_EQ (a.gainSlider (b).getRingColour(), juce::Colour (0x7FEECC00));
        EXPECT_TRUE (a.gainSlider (b).markerEnabled);
        EXPECT_FLOAT_EQ (a.gainSlider (b).markerPosition, 0.5f);
        EXPECT_EQ (a.thresholdSlider (b).getRingColour(), juce::Colour (0x660084F2));
        EXPECT_FLOAT_EQ (a.ratioSlider (b).markerPosition, 0.341f);
        EXPECT_FALSE (a.ratioSlider (b).dotEnabled);
    }

    // Only the wide-band gain, threshold and ratio knobs have the dot enabled; the band ratio
    // knobs were checked above to have it off.
    EXPECT_TRUE (a.gainSliderW().dotEnabled && a.thresholdSliderW().dotEnabled && a.ratioSliderW().dotEnabled);
    EXPECT_EQ (a.gainSliderW().dotColour, juce::Colour (0x78000000));
    EXPECT_EQ (a.outGainSlider().getRingColour(), juce::Colour (0x660084F2));
    EXPECT_FLOAT_EQ (a.outGainSlider().markerPosition, 0.502f);
}

TEST_F (ConstructedEditor, StacksThePanelInTheOrderOfConstruction)
{
    auto& a = access;
    // The background is child 0, the back of the stack. The expected list then holds 1 + 4 bands ×
    // 15 + 21 wide and global controls + 34 captions + 5 display items = 121.
    std::vector<juce::Component*> expected { &a.background() };

    for (int b = 0; b < 4; ++b)
        for (juce::Component* c : { (juce::Component*) &a.bandLabel (b), (juce::Component*) &a.selectionButton (b),
                                    (juce::Component*) &a.activeButton (b), (juce::Component*) &a.dynButton (b),
                                    (juce::Component*) &a.widebandButton (b), (juce::Component*) &a.qSlider (b),
                                    (juce::Component*) &a.freqSlider (b), (juce::Component*) &a.gainSlider (b),
                                    (juce::Component*) &a.thresholdSlider (b), (juce::Component*) &a.ratioSlider (b),
                                    (juce::Component*) &a.attackSlider (b), (juce::Component*) &a.releaseSlider (b),
                                    (juce::Component*) &a.shapeButton (0, b), (juce::Component*) &a.shapeButton (1, b),
                                    (juce::Component*) &a.shapeButton (2, b) })
            expected.push_back (c);

    for (juce::Component* c : { (juce::Component*) &a.wideBandLabel(), (juce::Component*) &a.groupLabel(),
                                (juce::Component*) &a.dynButtonW(), (juce::Component*) &a.routingGraph(),
                                (juce::Component*) &a.gainSliderW(), (juce::Component*) &a.thresholdSliderW(),
                                (juce::Component*) &a.ratioSliderW(), (juce::Component*) &a.attackSliderW(),
                                (juce::Component*) &a.releaseSliderW(), (juce::Component*) &a.hpActiveButton(),
                                (juce::Component*) &a.lpActiveButton(), (juce::Component*) &a.hpFreqSlider(),
                                (juce::Component*) &a.lpFreqSlider(), (juce::Component*) &a.hpSlopeSlider(),
                                (juce::Component*) &a.lpSlopeSlider(), (juce::Component*) &a.eqGainButton(),
                                (juce::Component*) &a.soloButton(), (juce::Component*) &a.orderByFreqButton(),
                                (juce::Component*) &a.deltaButton(), (juce::Component*) &a.dryMixSlider(),
                                (juce::Component*) &a.outGainSlider() })
        expected.push_back (c);

    // Captions come after every control, so each caption is stacked above the control it labels.
    for (auto* caption : a.labels())
        expected.push_back (caption);

    // The display and its four analyzer buttons come last, so they are the frontmost children of
    // the panel.
    for (juce::Component* c : { (juce::Component*) &a.display(), (juce::Component*) &a.analyzerIn(),
                                (juce::Component*) &a.analyzerOut(), (juce::Component*) &a.analyzerSC(),
                                (juce::Component*) &a.analyzerOff() })
        expected.push_back (c);

    // Asserted first so the index loop cannot read past either list.
    ASSERT_EQ (a.panel().getNumChildComponents(), (int) expected.size());

    for (int i = 0; i < (int) expected.size(); ++i)
        EXPECT_EQ (a.panel().getChildComponent (i), expected[(size_t) i]) << "child " << i;

    // The editor's own children, back to front, after the toolbar's.
    auto& editor = *scene.editor;
    // Only relative order is checked, so the toolbar's children may sit anywhere below these. The
    // darkness layer lies above the panel and below the bypass button;
    // KeepsTheBypassSwitchUsableUnderTheShade depends on that.
    const std::vector<juce::Component*> front { &a.qualityCombo(), &a.channelsCombo(), &a.displayModeCombo(),
                                                &a.sidechainModeCombo(), &a.panel(), &a.darknessLayer(),
                                                &a.bypassButton() };
    // getIndexOfChildComponent returns -1 for a component that is not a child of the editor.
    // Starting at -1 means such a control fails EXPECT_GT on the first step.
    int previous = -1;

    for (auto* c : front)
    {
        const int index = editor.getIndexOfChildComponent (c);
        EXPECT_GT (index, previous);
        previous = index;
    }

    EXPECT_FALSE (a.darknessLayer().isVisible());

    // The starting values are the opposite of the expected ones, so the check only passes if the
    // getter actually writes both flags.
    bool onPanel = true, onChildren = false;
    // The panel does not take clicks itself but lets its children take them, so empty panel space
    // does not catch the mouse.
    a.panel().getInterceptsMouseClicks (onPanel, onChildren);
    EXPECT_FALSE (onPanel);
    EXPECT_TRUE (onChildren);
}

TEST_F (ConstructedEditor, CaptionsEveryNamedControl)
{
    auto& a = access;
    std::vector<juce::Component*> named;

    // Named children are collected in stacking order. Captions have empty names, so they are not
    // collected themselves.
    for (auto* c : a.panel().getChildren())
        if (c->getName().isNotEmpty())
            named.push_back (c);

    // The 4 bands have 6 named controls each (threshold is unnamed), which gives 24. The 10
    // wide-band and global ones follow, which is why labels[24] is the wide band's GAIN and
    // labels[33] is OUT GAIN.
    ASSERT_EQ ((int) named.size(), 34);
    ASSERT_EQ (a.labels().size(), 34);

    // The four band gain knobs and the wide-band gain knob get the big caption skin and an offset
    // of -5 at scale 1.0. Every other caption uses the plain skin with offset 0.
    const std::vector<const juce::Component*> bigKnobs { &a.gainSlider (0), &a.gainSlider (1), &a.gainSlider (2),
                                                         &a.gainSlider (3), &a.gainSliderW() };

    for (int i = 0; i < 34; ++i)
    {
        const auto* caption = a.labels()[i];
        SCOPED_TRACE (caption->getText().toStdString());
        // Captions pair with named controls by position, so caption i must point at the i-th named
        // child and show its name.
        EXPECT_EQ (caption->captionedControl, named[(size_t) i]);
        EXPECT_EQ (caption->getText(), named[(size_t) i]->getName());
        EXPECT_TRUE (caption->getName().isEmpty());
        EXPECT_EQ (caption->findColour (juce::Label::textColourId), juce::Colour (0xFFF2F2F2));
        EXPECT_EQ (caption->getJustificationType(), juce::Justification::centredTop);
        // Both flags start as true, so the check only passes if the getter writes false into both.
        bool onSelf = true, onChildren = true;
        caption->getInterceptsMouseClicks (onSelf, onChildren);
        EXPECT_FALSE (onSelf || onChildren);

        const bool big = std::find (bigKnobs.begin(), bigKnobs.end(), named[(size_t) i]) != bigKnobs.end();
        EXPECT_EQ (std::type_index (typeid (caption->getLookAndFeel())),
                   big ? std::type_index (typeid (LookAndFeelNakedButtonBig)) : std::type_index (typeid (LookAndFeelNakedButton)));
        EXPECT_EQ (caption->captionOffsetY, big ? -5 : 0);
    }

    EXPECT_EQ (a.labels()[0]->getText(), "Q");
    EXPECT_EQ (a.labels()[24]->getText(), "GAIN"); // the wide band's
    EXPECT_EQ (a.labels()[33]->getText(), "OUT GAIN");
}

TEST (EditorCaptions, BigKnobOffsetFollowsTheScaleTheEditorWasBuiltAt)
{
    // The big-knob caption offset at scales 1.0, 1.25 and 1.5 is -5, -6 and -7. Captions with any
    // text other than GAIN stay at 0.
    for (const auto& [scale, offset] : { std::pair { 1.0f, -5 }, { 1.25f, -6 }, { 1.5f, -7 } })
    {
        EditorScene scene (scale);
        EditorTestAccess a (*scene.editor);
        // A scene built at a given scale must report that scale back through the access object.
        EXPECT_FLOAT_EQ (a.uiScale(), scale);

        for (auto* caption : a.labels())
        {
            const bool gain = caption->getText() == "GAIN";
            EXPECT_EQ (caption->captionOffsetY, gain ? offset : 0) << scale;
        }
    }

    // Leaves the stored scale at 1.0 for the tests that follow, because the last scene here was
    // built at 1.5.
    storeScale (1.0f);
}

TEST_F (ConstructedEditor, NamesAndSkinsTheButtons)
{
    auto& a = access;
    const char* numerals[] = { "I", "II", "III", "IV" };

    for (int b = 0; b < 4; ++b)
    {
        EXPECT_EQ (a.selectionButton (b).getButtonText(), numerals[b]);
        EXPECT_EQ (a.bandLabel (b).getText(), juce::String ("BAND ") + numerals[b]);
        EXPECT_EQ (a.activeButton (b).getButtonText(), "ON");
        EXPECT_EQ (a.widebandButton (b).getButtonText(), "WB");
        EXPECT_EQ (std::type_index (typeid (a.selectionButton (b).getLookAndFeel())), std::type_index (typeid (LookAndFeelMedButtonBigTypo)));
        EXPECT_EQ (std::type_index (typeid (a.activeButton (b).getLookAndFeel())), std::type_index (typeid (LookAndFeelCustom)));
        EXPECT_EQ (std::type_index (typeid (a.dynButton (b).getLookAndFeel())), std::type_index (typeid (LookAndFeelRegularButton)));
        EXPECT_EQ (std::type_index (typeid (a.widebandButton (b).getLookAndFeel())), std::type_index (typeid (LookAndFeelTextLinkSymbolButton)));

        for (int shape = 0; shape < 3; ++shape)
            EXPECT_TRUE (a.shapeButton (shape, b).getClickingTogglesState());
    }

    EXPECT_EQ (a.soloButton().getButtonText(), "BAND\nSOLO");
    EXPECT_EQ (a.orderByFreqButton().getButtonText(), "ORDER\nBY\nFREQ");
    // Order by frequency does not toggle when clicked, while the bypass button does.
    EXPECT_FALSE (a.orderByFreqButton().getClickingTogglesState());
    EXPECT_FALSE (a.qualityCombo().getClickingTogglesState());
    EXPECT_TRUE (a.bypassButton().getClickingTogglesState());
    EXPECT_EQ (a.wideBandLabel().getText(), "WIDE BAND");
    EXPECT_EQ (a.groupLabel().getText(), "GROUP");

    for (auto* button : { &a.analyzerIn(), &a.analyzerOut(), &a.analyzerSC(), &a.analyzerOff() })
    {
        EXPECT_EQ (button->findColour (juce::TextButton::textColourOnId), juce::Colour (0xFFBBEEFF));
        EXPECT_EQ (button->findColour (juce::TextButton::textColourOffId), juce::Colour (0xFF3A6A91));
        EXPECT_EQ (std::type_index (typeid (button->getLookAndFeel())), std::type_index (typeid (LookAndFeelNakedButton)));
    }

    // One skin of each class, all at the editor's scale; the grey one differs
    // from the others in one colour only.
    std::set<std::type_index> classes;
    // Every skin must carry the editor's scale, 1.0 here. The set counts the distinct dynamic
    // classes among them.
    for (auto* laf : a.lookAndFeels())
    {
        classes.insert (typeid (*laf));
        EXPECT_FLOAT_EQ (laf->scale, 1.0f);
    }
    EXPECT_EQ (classes.size(), 18u);

    // Positions 0, 7 and 9 in the access list are read as the reference skin, the grey skin and
    // the text-slider skin. These indices depend on the order in which the access object returns
    // the skins.
    auto lafs = a.lookAndFeels();
    auto* grey = lafs[7];
    auto* textSlider = lafs[9];
    for (const int id : colourTableIds)
    {
        // The grey skin must match skin 0 in every listed colour except textColourOffId. The
        // text-slider skin must match skin 0 in every one.
        const auto expected = id == juce::TextButton::textColourOffId ? juce::Colour (0xFF666666)
                                                                       : lafs[0]->findColour (id);
        EXPECT_EQ (grey->findColour (id), expected) << std::hex << id;
        EXPECT_EQ (textSlider->findColour (id), lafs[0]->findColour (id)) << std::hex << id;
    }
}

TEST_F (ConstructedEditor, FillsTheMenusWithTheParametersValueLists)
{
    struct Row
    {
        juce::ComboBox* menu;
        juce::StringArray items;
    };

    // Both slope menus list the same four values. Each menu is compared item by item in order.
    const juce::StringArray slopes { "6dB/oct", "12dB/oct", "24dB/oct", "72dB/oct" };
    const Row rows[] = {
        { &access.hpSlopeSlider(), slopes },
        { &access.lpSlopeSlider(), slopes },
        { &access.channelsCombo(), { "Mono", "Stereo", "Sum", "Diff", "Left", "Right", "Dual Mono" } },
        { &access.sidechainModeCombo(), { "Int SC", "Ext SC", "Int SC (Flat)" } },
    };

    for (const auto& row : rows)
    {
        // ASSERT stops on a count mismatch, so getItemText is never called past the last item.
        ASSERT_EQ (row.menu->getNumItems(), row.items.size());

        for (int i = 0; i < row.items.size(); ++i)
        {
            EXPECT_EQ (row.menu->getItemText (i), row.items[i]);
            // Item ids run from 1 upward because a JUCE ComboBox treats id 0 as no selection. For
            // example, the fourth item, "Diff", has id 4.
            EXPECT_EQ (row.menu->getItemId (i), i + 1);
        }

        // None of the four menus takes keyboard focus.
        EXPECT_FALSE (row.menu->getWantsKeyboardFocus());
    }

    EXPECT_EQ (access.hpSlopeSlider().getName(), "SLOPE");
    // The channel menu has no name, so it gets no caption. The slope menus are named SLOPE and so
    // are captioned.
    EXPECT_TRUE (access.channelsCombo().getName().isEmpty());
}

TEST_F (ConstructedEditor, KeepsTheBypassSwitchUsableUnderTheShade)
{
    auto& editor = *scene.editor;
    // The editor is shown and run for a while so the start-up curtain is gone before any hit test.
    editor.setVisible (true);
    scene.runFor (4); // the start-up curtain goes
    access.darknessLayer().setVisible (true);
    // The bypass button is a direct child of the editor, so its bounds are already in editor
    // coordinates.
    const auto centre = access.bypassButton().getBounds().getCentre();
    EXPECT_EQ (editor.getComponentAt (centre), &access.bypassButton());

    // The dry-mix bounds are converted into panel coordinates. A point there must hit the darkness
    // layer, which blocks the panel's controls, while the bypass button, stacked above the layer,
    // still takes clicks.
    const auto elsewhere = access.panel().getLocalArea (&access.dryMixSlider(), access.dryMixSlider().getLocalBounds()).getCentre();
    EXPECT_EQ (editor.getComponentAt (elsewhere), &access.darknessLayer());
}

TEST_F (ConstructedEditor, StartsWithEveryValueDefinedAndTheSpectrumAtTheFloor)
{
    auto& feed = access.feed();

    // Before any audio has run, every spectrum value sits at the floor of -200.
    for (const double v : feed.spectrum)
        EXPECT_EQ (v, -200.0);

    // The display points came from a complete answer, and every point has a
    // bin of the 512.
    EXPECT_TRUE (scene.editor->hasDisplayFrequencies());

    // Each display point must map to a valid bin, 0 through 511.
    for (const int bin : feed.getBinIndex())
        EXPECT_TRUE (bin >= 0 && bin < 512);

    EXPECT_DOUBLE_EQ (feed.getCurveFrequencies().front(), 10.0);
    // The low end must be exactly 10, while the top end is allowed a rounding error of 1e-6 around
    // 40000.
    EXPECT_NEAR (feed.getCurveFrequencies().back(), 40000.0, 1e-6);
}
