// The editor opened on a processor in each of its channel layouts, on a
// restored state, and on a data channel that answers late or wrongly: it
// shows the processor's values, asks for nothing it should not and writes
// nothing while it is built.
#include "EditorTestSupport.h"

#include <vector>

using namespace EditorTest;

namespace
{
using Set = juce::AudioChannelSet;

/** Values away from the defaults, and what the window must show for them. */
void setDistinctValues (QuellwoodLabsTemplateAudioProcessor& p)
{
    // Band II (index 1) gets every band value, and expectDistinctValuesShown reads each of them
    // back through band II's controls, so a value changed here must be changed there too.
    setPlain (p, bandParam (1, paramBandGain), 5.0);
    setPlain (p, bandParam (1, paramBandFrequency), 1500.0);
    setPlain (p, bandParam (1, paramBandDynMode), 2.0); // Sticky
    // With split at 0, the checks below expect band II's WB button lit and the wide band's ratio
    // slider shown in place of band II's own.
    setPlain (p, bandParam (1, paramBandSplit), 0.0);
    // Type 2 is read back as shape button 2 of band II lit and shape button 1 dark.
    setPlain (p, bandParam (1, paramBandType), 2.0);
    // Only band II is selected, so the editor opens in view mode 1 with band II's controls shown
    // and the other bands' hidden.
    for (int b = 0; b < 4; ++b)
        setPlain (p, bandParam (b, paramBandSelected), b == 1 ? 1.0 : 0.0);
    setPlain (p, paramHpActive, 1.0);
    // The high-pass slope menu must show item index 3, the same number as this plain value.
    setPlain (p, paramHpType, 3.0);
    setPlain (p, paramWideGain, -3.0);
    setPlain (p, paramChannels, 6.0);
    setPlain (p, paramSideChainMode, 2.0);
    // Quality 0 shows "Eco" on the Quality button, and with it the low-pass slope menu sits at
    // index 0 and is disabled.
    setPlain (p, paramQuality, 0.0);
    // Analyser mode 2 lights the side-chain analyser button and leaves the output one dark.
    setPlain (p, paramAnalyserMode, 2.0);
    setPlain (p, paramDryMix, 25.0);
    setPlain (p, paramDelta, 1.0);
}

void expectDistinctValuesShown (QuellwoodLabsTemplateAudioProcessor& p, EditorTestAccess& a)
{
    // Sliders are compared with the parameter's getValue, not with the plain numbers set above, so
    // these checks hold whatever mapping each parameter uses between the two.
    auto value = [&p] (int index) { return (double) p.getManager().getParameter (index).getValue(); };

    EXPECT_DOUBLE_EQ (a.gainSlider (1).getValue(), value (bandParam (1, paramBandGain)));
    EXPECT_DOUBLE_EQ (a.freqSlider (1).getValue(), value (bandParam (1, paramBandFrequency)));
    EXPECT_DOUBLE_EQ (a.gainSliderW().getValue(), value (paramWideGain));
    EXPECT_DOUBLE_EQ (a.dryMixSlider().getValue(), value (paramDryMix));
    // Dynamics mode 2 must both light the button and change its text; modes other than 2 show
    // "THRESHOLD" in the refresh tests.
    EXPECT_EQ (a.dynButton (1).getButtonText(), "STICKY");
    EXPECT_TRUE (a.dynButton (1).getToggleState());
    EXPECT_TRUE (a.widebandButton (1).getToggleState()); // split off shows WB on
    EXPECT_TRUE (a.shapeButton (2, 1).getToggleState());
    EXPECT_FALSE (a.shapeButton (1, 1).getToggleState());
    EXPECT_TRUE (a.selectionButton (1).getToggleState());
    EXPECT_TRUE (a.hpActiveButton().getToggleState());
    // Combo and slope menus are checked by item index, which must equal the plain value set in
    // setDistinctValues.
    EXPECT_EQ (a.hpSlopeSlider().getSelectedItemIndex(), 3);
    EXPECT_EQ (a.channelsCombo().getSelectedItemIndex(), 6);
    EXPECT_EQ (a.sidechainModeCombo().getSelectedItemIndex(), 2);
    EXPECT_EQ (a.qualityCombo().getButtonText(), "Eco");
    EXPECT_EQ (a.lpSlopeSlider().getSelectedItemIndex(), 0);
    EXPECT_FALSE (a.lpSlopeSlider().isEnabled());
    EXPECT_TRUE (a.analyzerSC().getToggleState());
    EXPECT_FALSE (a.analyzerOut().getToggleState());
    EXPECT_EQ (a.displayModeCombo().getButtonText(), "Display: On");
    EXPECT_TRUE (a.deltaButton().getToggleState());

    // Band II alone is selected: its set is shown, the others hidden.
    EXPECT_EQ (a.editor.getViewMode(), 1);
    // View mode 1 matches the index of the one selected band; the wheel test shows the same
    // numbering for bands 0, 1 and 3.
    EXPECT_TRUE (a.gainSlider (1).isVisible());
    EXPECT_FALSE (a.gainSlider (0).isVisible());
    EXPECT_FALSE (a.routingGraph().isVisible());
    EXPECT_FALSE (a.ratioSlider (1).isVisible()); // WB on: the wide band's ratio takes its place
    EXPECT_TRUE (a.ratioSliderW().isVisible());
}

/** A processor whose data channel can be made to answer the display points
    late, short or long, and that records the commands it gets. */
class ScriptedProcessor : public QuellwoodLabsTemplateAudioProcessor
{
public:
    // none answers an empty var; shortArray answers 300 values and longArray 401. Both arrays hold
    // finite positive numbers, so their length alone is what the editor must refuse.
    enum class Points { none, shortArray, longArray, real };

    juce::var getData (int id) override
    {
        // Only request 7, the display points, is scripted; every other id, and request 7 while
        // points is real, goes to the base processor.
        if (id == 7 && points != Points::real)
        {
            if (points == Points::none)
                return {};

            juce::Array<juce::var> values;
            // Values run 20, 21, 22 and so on; for shortArray the last one is 319.
            const int count = points == Points::shortArray ? 300 : 401;
            for (int i = 0; i < count; ++i)
                values.add (20.0 + i);
            return values;
        }

        return QuellwoodLabsTemplateAudioProcessor::getData (id);
    }

    // Each id is recorded before the base processor handles it, so commands keeps the order in
    // which the editor sent them.
    void handleCommand (int id, const juce::var& value) override
    {
        commands.push_back (id);
        QuellwoodLabsTemplateAudioProcessor::handleCommand (id, value);
    }

    // Starts as real, so a ScriptedProcessor answers like the base processor until a test changes
    // points.
    Points points = Points::real;
    std::vector<int> commands;
};
} // namespace

TEST (EditorOpening, ShowsTheValuesInEveryChannelLayout)
{
    // A disabled set stands for an absent side chain.
    const Set none = Set::disabled(), mono = Set::mono(), stereo = Set::stereo();
    // Each name counts input channels, side chain included, over output channels: stereo in plus
    // stereo side chain over stereo out gives "4/2", and mono plus mono over mono gives "2/1".
    const struct { Set in, out, sideChain; const char* name; } layouts[] = {
        { stereo, stereo, stereo, "4/2" }, { stereo, stereo, none, "2/2" },
        { mono, mono, none, "1/1" },       { mono, mono, mono, "2/1" },
    };

    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (layout.name);
        // The stored scale is reset for each layout, so the default size of 830 by 598 checked
        // below holds at 100 %.
        storeScale (1.0f);
        QuellwoodLabsTemplateAudioProcessor processor;
        juce::AudioProcessor::BusesLayout buses;
        // The main input is added first and the side chain second; setBusesLayout must accept
        // every row of the table.
        buses.inputBuses.add (layout.in);
        buses.inputBuses.add (layout.sideChain);
        buses.outputBuses.add (layout.out);
        ASSERT_TRUE (processor.setBusesLayout (buses));
        processor.prepareToPlay (48000.0, 512);
        setDistinctValues (processor);

        // The editor is declared after the processor, so it is destroyed first when each loop pass
        // ends.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        auto* product = dynamic_cast<QuellwoodLabsTemplateAudioProcessorEditor*> (editor.get());
        ASSERT_NE (product, nullptr);
        EditorTestAccess access (*product);

        // The window has its default size at 100 %.
        EXPECT_EQ (product->getWidth(), 830);
        EXPECT_EQ (product->getHeight(), 598);
        expectDistinctValuesShown (processor, access);

        // Audio in this layout reaches the analyser and the curves.
        juce::AudioBuffer<float> block (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), 512);
        juce::MidiBuffer midi;
        // A fixed seed gives the same noise on every run, with samples in the range -0.1 to 0.1.
        juce::Random random (3);

        for (int tick = 0; tick < 20; ++tick)
        {
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    block.setSample (ch, i, random.nextFloat() * 0.2f - 0.1f);

            processor.processBlock (block, midi);
            // Each block of audio is followed by one refresh tick, so the analyser and curves
            // receive data between repaints.
            product->runRefreshTick();
        }

        EXPECT_TRUE (access.display().getCurveLayer().isVisible());
    }
}

TEST (EditorOpening, ShowsARestoredStateAndItsWindowSize)
{
    storeScale (1.0f);
    juce::MemoryBlock state;

    {
        // The first processor lives only inside this scope; it hands over its parameter values and
        // its window size of 900 by 500 through the saved state alone.
        QuellwoodLabsTemplateAudioProcessor original;
        setDistinctValues (original);
        original.storeEditorSize (900, 500);
        original.getStateInformation (state);
    }

    QuellwoodLabsTemplateAudioProcessor restored;
    // The state is loaded before any editor exists, so the editor takes its values and its size
    // while it is built.
    restored.setStateInformation (state.getData(), (int) state.getSize());

    std::unique_ptr<juce::AudioProcessorEditor> editor (restored.createEditorIfNeeded());
    auto* product = dynamic_cast<QuellwoodLabsTemplateAudioProcessorEditor*> (editor.get());
    ASSERT_NE (product, nullptr);
    EditorTestAccess access (*product);

    expectDistinctValuesShown (restored, access);
    EXPECT_EQ (product->getWidth(), 900);
    EXPECT_EQ (product->getHeight(), 500);

    // A second state loaded while the window is open is shown at the next tick.
    {
        QuellwoodLabsTemplateAudioProcessor other;
        setPlain (other, bandParam (1, paramBandGain), -7.0);
        other.storeEditorSize (1000, 600);
        other.getStateInformation (state);
    }

    restored.setStateInformation (state.getData(), (int) state.getSize());
    // One tick must bring both the new gain and the new window size of 1000 by 600, with no new
    // editor.
    product->runRefreshTick();
    EXPECT_DOUBLE_EQ (access.gainSlider (1).getValue(),
                      (double) restored.getManager().getParameter (bandParam (1, paramBandGain)).getValue());
    EXPECT_EQ (product->getWidth(), 1000);
    EXPECT_EQ (product->getHeight(), 600);
}

TEST (EditorOpening, WritesNoParameterAndSendsTheFirstCommandsInOrder)
{
    storeScale (1.0f);
    ScriptedProcessor processor;
    setDistinctValues (processor);

    // Takes a snapshot of every parameter after the distinct values are set and before the editor
    // exists.
    std::vector<float> before;
    for (int i = 0; i < paramCount; ++i)
        before.push_back (processor.getManager().getParameter (i).getValue());

    // Drops the commands recorded while the values were set, so only those sent while the editor
    // is built are counted.
    processor.commands.clear();
    QuellwoodLabsTemplateAudioProcessorEditor editor (processor, makeServices());

    // Exact float comparison: any write-back, even one that only rounds a value, would show up
    // here.
    for (int i = 0; i < paramCount; ++i)
        EXPECT_EQ (processor.getManager().getParameter (i).getValue(), before[(size_t) i]) << "parameter " << i;

    // The analyser grid first, then the two curves asked for once each.
    EXPECT_EQ (processor.commands, (std::vector<int> { 5, 2, 4 }));
}

TEST (EditorOpening, TakesTheBandSoloStateFromTheProcessor)
{
    storeScale (1.0f);

    // Runs once with solo off and once with solo on, so the editor cannot pass by always showing
    // one state.
    for (const bool solo : { false, true })
    {
        QuellwoodLabsTemplateAudioProcessor processor;
        setPlain (processor, bandParam (0, paramBandSelected), 1.0);
        // The solo state is set on the processor before the editor exists, so the editor must read
        // it while it is built.
        processor.sendCommand (7, solo);

        QuellwoodLabsTemplateAudioProcessorEditor editor (processor, makeServices());
        EditorTestAccess access (editor);
        EXPECT_EQ (access.bandSoloOn(), solo);
        EXPECT_EQ (access.soloButton().getToggleState(), solo);
    }
}

TEST (EditorOpening, KeepsTheAnalyserHiddenUntilTheDisplayPointsAreComplete)
{
    using Points = ScriptedProcessor::Points;

    // Each kind of bad answer gets a fresh processor and editor, so a complete answer left over
    // from one pass cannot hide a failure in the next.
    for (const auto bad : { Points::none, Points::shortArray, Points::longArray })
    {
        storeScale (1.0f);
        ScriptedProcessor processor;
        processor.points = bad;
        processor.prepareToPlay (48000.0, 512);
        // Mode 0 would show the analyser, so the analyser stays hidden only because the display
        // points are incomplete.
        setPlain (processor, paramAnalyserMode, 0.0); // the input

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        auto* product = dynamic_cast<QuellwoodLabsTemplateAudioProcessorEditor*> (editor.get());
        ASSERT_NE (product, nullptr);
        EditorTestAccess access (*product);

        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (5);

        auto run = [&] (int ticks)
        {
            for (int tick = 0; tick < ticks; ++tick)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 512; ++i)
                        block.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);

                processor.processBlock (block, midi);
                product->runRefreshTick();
            }
        };

        // Ten ticks of bad answers must leave the editor without display frequencies, however many
        // times it asks.
        run (10);
        EXPECT_FALSE (product->hasDisplayFrequencies());
        EXPECT_FALSE (access.display().getAnalyserLayer().isVisible());

        // Until a complete answer arrives, every display frequency must stay at zero.
        for (const double f : access.feed().displayFrequencies)
            EXPECT_EQ (f, 0.0);

        // The request is repeated: the first complete answer is taken.
        processor.points = Points::real;
        // Three ticks are enough for the repeated request to receive the real answer.
        run (3);
        EXPECT_TRUE (product->hasDisplayFrequencies());
        EXPECT_TRUE (access.display().getAnalyserLayer().isVisible());

        for (const double f : access.feed().displayFrequencies)
            EXPECT_TRUE (std::isfinite (f) && f > 0.0);
    }
}

TEST (EditorOpening, OpensCompactWithTheDisplayHiddenAndSwitchesBack)
{
    storeScale (1.0f);
    QuellwoodLabsTemplateAudioProcessor processor;
    // Mode 4 hides the display, so the window opens at the compact height of 264 while keeping the
    // full width of 830.
    setPlain (processor, paramAnalyserMode, 4.0);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* product = dynamic_cast<QuellwoodLabsTemplateAudioProcessorEditor*> (editor.get());
    ASSERT_NE (product, nullptr);
    EditorTestAccess access (*product);

    EXPECT_FALSE (access.displayModeCombo().getToggleState());
    EXPECT_EQ (access.displayModeCombo().getButtonText(), "Display: Off");
    EXPECT_EQ (product->getWidth(), 830);
    EXPECT_EQ (product->getHeight(), 264);
    EXPECT_FALSE (access.displayHasArea());
    EXPECT_TRUE (access.background().displayHidden);
    // In the compact layout the first selection button sits at (251, 42).
    EXPECT_EQ (access.selectionButton (0).getPosition(), juce::Point<int> (251, 42));

    // Switched on, the display takes the remembered mode: the output.
    access.displayModeCombo().setToggleState (true, juce::dontSendNotification);
    product->buttonClicked (&access.displayModeCombo());
    EXPECT_EQ (processor.getManager().getParameter (paramAnalyserMode).getProcessingInt(), 1);

    // The height returns to 598 only after a tick, not when the button is clicked.
    product->runRefreshTick();
    EXPECT_EQ (product->getHeight(), 598);
    EXPECT_TRUE (access.displayHasArea());
    EXPECT_EQ (access.displayModeCombo().getButtonText(), "Display: On");
}

TEST (EditorOpening, MirrorsTheFilterSelectionIntoTheDisplayAlone)
{
    // The high- and low-pass handles have no band buttons: their selection
    // reaches the display and leaves the four band buttons as they were.
    storeScale (1.0f);
    QuellwoodLabsTemplateAudioProcessor processor;
    for (int b = 0; b < 4; ++b)
        setPlain (processor, bandParam (b, paramBandSelected), b == 0 ? 1.0 : 0.0);

    QuellwoodLabsTemplateAudioProcessorEditor editor (processor, makeServices());
    EditorTestAccess access (editor);

    // Both filter handles are selected from the processor side while the window is open.
    setPlain (processor, paramHpSelected, 1.0);
    setPlain (processor, paramLpSelected, 1.0);
    editor.runRefreshTick();

    // The display keeps the high- and low-pass handles in their own slots of bandState.
    EXPECT_TRUE (access.display().bandState.selected[VellDisplay::hpHandle].value);
    EXPECT_TRUE (access.display().bandState.selected[VellDisplay::lpHandle].value);

    // Only band I's button may stay lit; the filter selections must not change any band button.
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ (access.selectionButton (b).getToggleState(), b == 0) << b;
}
