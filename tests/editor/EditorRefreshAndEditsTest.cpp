// The editor's refresh and its edits: what the host automates reaches the
// controls and the display within one tick; each gesture makes the writes,
// undo steps and host messages it should; the Quality menu, band solo and
// the wheel.
#include "EditorTestSupport.h"

#include <functional>
#include <map>
#include <set>
#include <vector>

using namespace EditorTest;

namespace
{
using Editor = QuellwoodLabsTemplateAudioProcessorEditor;

/** What the host hears: value changes and gestures, by parameter index. */
struct HostEar : juce::AudioProcessorListener
{
    // Builds a map from each host parameter index to the manager's index by matching IDs; a host
    // parameter without an ID, or with no match, gets no entry in the map.
    explicit HostEar (QuellwoodLabsTemplateAudioProcessor& p) : processor (p)
    {
        auto& params = processor.getParameters();

        // For an index missing from hostToIndex, std::map's operator[] in the callbacks below
        // inserts an entry and reads 0.
        for (int h = 0; h < params.size(); ++h)
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[h]))
                for (int i = 0; i < paramCount; ++i)
                    if (processor.getManager().getParameter (i).getId() == withId->paramID)
                        hostToIndex[h] = i;

        // The ear holds a reference to the processor and removes itself from it in the destructor,
        // so it must not outlive the processor.
        processor.addListener (this);
    }

    ~HostEar() override { processor.removeListener (this); }

    // changed is a set: a parameter changed many times counts once, so the tests check a count of
    // 1 to mean that it was heard at all.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int h, float) override { changed.insert (hostToIndex[h]); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // begun and ended are vectors that keep order and duplicates, so the tests compare them with
    // exact lists of gestures.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int h) override { begun.push_back (hostToIndex[h]); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int h) override { ended.push_back (hostToIndex[h]); }

    // Lets a test drop what was heard during its setup and keep only what follows.
    void clear()
    {
        changed.clear();
        begun.clear();
        ended.clear();
    }

    QuellwoodLabsTemplateAudioProcessor& processor;
    std::map<int, int> hostToIndex;
    std::set<int> changed;
    std::vector<int> begun, ended;
};

/** As a host automates: through the host's own parameter object. */
void automate (QuellwoodLabsTemplateAudioProcessor& p, int index, float normalised)
{
    // Matches by ID and sets every host parameter with that ID, going through the host's parameter
    // objects rather than the editor.
    const auto id = p.getManager().getParameter (index).getId();

    for (auto* param : p.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (param); withId != nullptr && withId->paramID == id)
            param->setValue (normalised);
}

// Returns the normalised value, which is the form used by setParameterFromEditor and by the
// sliders checked below.
float value (QuellwoodLabsTemplateAudioProcessor& p, int index)
{
    return p.getManager().getParameter (index).getValue();
}

// Counts the records in the front end's undo history; tests compare this count before and after a
// gesture.
int undoRecords (QuellwoodLabsTemplateAudioProcessor& p)
{
    return p.getFrontEnd().history.getNumRecords();
}

struct RefreshedEditor : ::testing::Test
{
    RefreshedEditor()
    {
        // Two ticks before each test let the editor settle on the scene's starting state.
        scene.runFor (2);
    }

    // Runs the editor's refresh at once instead of waiting for its timer.
    void tick() { scene.editor->runRefreshTick(); }

    /** A new undo step starts only after the front end's merge window. */
    static void waitPastMergeWindow() { juce::Thread::sleep (1100); }

    // Members are initialised in the order they are declared, so scene must come before access and
    // the two references, all of which are built from it.
    EditorScene scene { 1.0f };
    EditorTestAccess access { *scene.editor };
    QuellwoodLabsTemplateAudioProcessor& processor = scene.processor;
    Editor& editor = *scene.editor;
};
} // namespace

//==============================================================================
TEST_F (RefreshedEditor, HostAutomationOfEveryParameterReachesItsControlAndTheDisplayWithinOneTick)
{
    // The display's mirror of band, filter and wide-band values, which the checks read next to the
    // controls.
    auto& st = access.display().bandState;
    using Check = std::function<void (int index)>;

    // Each factory returns a check that takes the parameter index at run time, so one table holds
    // a check for every parameter.
    auto sliderShows = [this] (juce::Slider& s)
    {
        return [this, &s] (int index) { EXPECT_NEAR (s.getValue(), value (processor, index), 1.0e-6) << index; };
    };
    // With inverted set, a lit button means false; the WB button is lit when split is off.
    auto toggleShows = [this] (juce::Button& b, bool inverted = false)
    {
        return [this, &b, inverted] (int index)
        { EXPECT_EQ (b.getToggleState() != inverted, processor.getManager().getParameter (index).getBool()) << index; };
    };
    // A combo is checked by item index against the parameter's processing integer.
    auto comboShows = [this] (juce::ComboBox& c)
    {
        return [this, &c] (int index)
        { EXPECT_EQ (c.getSelectedItemIndex(), processor.getManager().getParameter (index).getProcessingInt()) << index; };
    };
    auto plain = [this] (int index) { return processor.getManager().getParameter (index).getProcessingInt(); };
    // both runs two checks in turn, so one parameter can test its control and its display field
    // together.
    auto both = [] (Check a, Check b) { return [a, b] (int index) { a (index); b (index); }; };
    auto displayFloat = [this] (auto& field) { return [this, &field] (int index) { EXPECT_FLOAT_EQ (field.value, value (processor, index)) << index; }; };
    auto displayBool = [this] (auto& field) { return [this, &field] (int index) { EXPECT_EQ (field.value, processor.getManager().getParameter (index).getBool()) << index; }; };
    auto displayInt = [plain] (auto& field) { return [plain, &field] (int index) { EXPECT_EQ (field.value, plain (index)) << index; }; };

    // Keyed by parameter index; the ASSERT after the table requires as many entries as there are
    // parameters.
    std::map<int, Check> checks;

    for (int b = 0; b < 4; ++b)
    {
        const auto u = (size_t) b;
        checks[bandParam (b, paramBandSelected)] = both (toggleShows (access.selectionButton (b)), displayBool (st.selected[u]));
        checks[bandParam (b, paramBandActive)] = both (toggleShows (access.activeButton (b)), displayBool (st.active[u]));
        checks[bandParam (b, paramBandGain)] = both (sliderShows (access.gainSlider (b)), displayFloat (st.gain[u]));
        checks[bandParam (b, paramBandQ)] = both (sliderShows (access.qSlider (b)), displayFloat (st.q[u]));
        checks[bandParam (b, paramBandFrequency)] = both (sliderShows (access.freqSlider (b)), displayFloat (st.frequency[u]));
        // Only the shape button whose number equals the type may be lit; type 1, for example,
        // lights button 1 and darkens buttons 0 and 2.
        checks[bandParam (b, paramBandType)] = both (displayInt (st.type[u]), [this, b, plain] (int index)
        {
            for (int shape = 0; shape < 3; ++shape)
                EXPECT_EQ (access.shapeButton (shape, b).getToggleState(), plain (index) == shape) << index;
        });
        // Any mode other than 0 lights the button; text reads "STICKY" for 2 and "THRESHOLD" for
        // both 0 and 1.
        checks[bandParam (b, paramBandDynMode)] = both (displayInt (st.dynMode[u]), [this, b, plain] (int index)
        {
            EXPECT_EQ (access.dynButton (b).getToggleState(), plain (index) != 0) << index;
            EXPECT_EQ (access.dynButton (b).getButtonText(), plain (index) == 2 ? "STICKY" : "THRESHOLD") << index;
        });
        // Threshold, attack and release have no display field, so only their sliders are checked.
        checks[bandParam (b, paramBandThreshold)] = sliderShows (access.thresholdSlider (b));
        checks[bandParam (b, paramBandRatio)] = both (sliderShows (access.ratioSlider (b)), displayFloat (st.ratio[u]));
        checks[bandParam (b, paramBandSplit)] = both (toggleShows (access.widebandButton (b), true), displayBool (st.split[u]));
        checks[bandParam (b, paramBandAttack)] = sliderShows (access.attackSlider (b));
        checks[bandParam (b, paramBandRelease)] = sliderShows (access.releaseSlider (b));
    }

    // The filter selections have no control in the window and are checked on the display alone.
    checks[paramHpSelected] = displayBool (st.selected[VellDisplay::hpHandle]);
    checks[paramHpActive] = both (toggleShows (access.hpActiveButton()), displayBool (st.active[VellDisplay::hpHandle]));
    checks[paramHpFrequency] = both (sliderShows (access.hpFreqSlider()), displayFloat (st.frequency[VellDisplay::hpHandle]));
    checks[paramHpType] = both (comboShows (access.hpSlopeSlider()), displayInt (st.type[VellDisplay::hpHandle]));
    checks[paramLpSelected] = displayBool (st.selected[VellDisplay::lpHandle]);
    checks[paramLpActive] = both (toggleShows (access.lpActiveButton()), displayBool (st.active[VellDisplay::lpHandle]));
    checks[paramLpFrequency] = both (sliderShows (access.lpFreqSlider()), displayFloat (st.frequency[VellDisplay::lpHandle]));
    checks[paramLpType] = both (comboShows (access.lpSlopeSlider()), displayInt (st.type[VellDisplay::lpHandle]));
    checks[paramWideGain] = both (sliderShows (access.gainSliderW()), displayFloat (st.gain[VellDisplay::wideHandle]));
    // The wide band's on/off flag appears on the display as dynamics mode 1 or 0.
    checks[paramWideDynActive] = both (toggleShows (access.dynButtonW()), [this, &st] (int index)
    { EXPECT_EQ (st.dynMode[VellDisplay::wideHandle].value, processor.getManager().getParameter (index).getBool() ? 1 : 0); });
    checks[paramWideThreshold] = sliderShows (access.thresholdSliderW());
    checks[paramWideRatio] = both (sliderShows (access.ratioSliderW()), displayFloat (st.ratio[VellDisplay::wideHandle]));
    checks[paramWideAttack] = sliderShows (access.attackSliderW());
    checks[paramWideRelease] = sliderShows (access.releaseSliderW());
    checks[paramBypass] = toggleShows (access.bypassButton());
    checks[paramDelta] = toggleShows (access.deltaButton());
    checks[paramDryMix] = sliderShows (access.dryMixSlider());
    checks[paramOutputGain] = sliderShows (access.outGainSlider());
    checks[paramEqAutoGain] = toggleShows (access.eqGainButton());
    // Names are indexed by processing value: 0 Eco, 1 Precise+, 2 Precise; only Eco sets the
    // display's eco flag and disables the low-pass slope menu.
    checks[paramQuality] = [this, plain] (int index)
    {
        const char* names[] = { "Eco", "Precise+", "Precise" };
        EXPECT_EQ (access.qualityCombo().getButtonText(), names[plain (index)]);
        EXPECT_EQ (access.display().qualityEco, plain (index) == 0);
        EXPECT_EQ (access.lpSlopeSlider().isEnabled(), plain (index) != 0);
    };
    checks[paramChannels] = comboShows (access.channelsCombo());
    // Mode 4 switches the display off; modes 0 to 3 light exactly one of the four analyser
    // buttons.
    checks[paramAnalyserMode] = [this, plain] (int index)
    {
        const int m = plain (index);
        EXPECT_EQ (access.displayModeCombo().getToggleState(), m != 4);
        EXPECT_EQ (access.analyzerIn().getToggleState(), m == 0);
        EXPECT_EQ (access.analyzerOut().getToggleState(), m == 1);
        EXPECT_EQ (access.analyzerSC().getToggleState(), m == 2);
        EXPECT_EQ (access.analyzerOff().getToggleState(), m == 3);
    };
    checks[paramDisplayEqRange] = [this, plain] (int index) { EXPECT_EQ (access.display().eqRangeIndex, plain (index)); };
    checks[paramDisplayFftFloor] = [this, plain] (int index) { EXPECT_EQ (access.display().fftFloorIndex, plain (index)); };
    checks[paramSideChainMode] = both (comboShows (access.sidechainModeCombo()), [this, plain] (int index)
    { EXPECT_EQ (access.display().sidechainInternal, plain (index) == 0); });

    // Fails at once if a parameter was left without a check or if two entries share an index.
    ASSERT_EQ ((int) checks.size(), paramCount);

    // Each parameter moved by the host to another value, then one tick;
    // a band is switched on first so its handle has something to show.
    automate (processor, bandParam (1, paramBandActive), 1.0f);
    tick();

    for (int index = 0; index < paramCount; ++index)
    {
        auto& p = processor.getManager().getParameter (index);
        const int steps = p.getNumSteps();
        const float now = p.getValue();
        // Stepped parameters jump to the far end: 0.5 or above goes to 0.0, anything lower goes to
        // 1.0. Continuous ones go to 0.31 when above 0.6 and to 0.73 otherwise, so 0.5 becomes
        // 0.73.
        float target = steps >= 2 ? (now >= 0.5f ? 0.0f : 1.0f) : (now > 0.6f ? 0.31f : 0.73f);

        if (index == paramQuality || index == paramLpType)
            target = 0.5f; // Precise+ keeps the low-pass slope menu in use; slope 2 is shown

        // One automation and one tick per parameter: each check proves the change arrived within a
        // single refresh.
        automate (processor, index, target);
        tick();

        // Names the failing parameter by ID in the gtest output.
        SCOPED_TRACE (p.getId());
        checks[index] (index);
    }
}

TEST_F (RefreshedEditor, SwitchingABandOffDeselectsItAndTellsTheHost)
{
    automate (processor, bandParam (2, paramBandActive), 1.0f);
    automate (processor, bandParam (2, paramBandSelected), 1.0f);
    tick();

    // The ear is attached after setup, so band III's earlier selection is not counted.
    HostEar ear (processor);
    automate (processor, bandParam (2, paramBandActive), 0.0f);
    // Drops anything heard from the automation itself, so what remains comes from the editor's
    // tick.
    ear.clear();
    tick();

    EXPECT_FALSE (processor.getManager().getParameter (bandParam (2, paramBandSelected)).getBool());
    // Deselecting the band the host switched off is a write the host must hear.
    EXPECT_EQ (ear.changed.count (bandParam (2, paramBandSelected)), 1u);
}

//==============================================================================
// Edits as a table: the gesture, the parameters it writes with their values,
// how many undo steps it adds, and what the host hears.
TEST_F (RefreshedEditor, EditsWriteUndoAndTellTheHost)
{
    struct Row
    {
        // Shown through SCOPED_TRACE, so a failure names its row.
        const char* gesture;
        std::function<void()> setUp, act;
        // Parameter indices with the normalised values they must hold after act, each checked to
        // within 1e-5.
        std::vector<std::pair<int, float>> writes;
        // Growth of the front end's undo record count caused by act alone.
        int undoSteps;
        std::vector<int> gestures; // parameters whose host gesture begins and ends
        // Each listed parameter must be heard at least once; parameters not listed are not
        // checked.
        std::vector<int> hostHears;
    };

    // Ticks after selecting so the editor's view follows the new selection before act runs.
    auto selectOnly = [this] (std::initializer_list<int> bands)
    {
        scene.selectBands (bands);
        tick();
    };
    // Writes a normalised value through the editor's path, used here to prepare state rather than
    // to test anything.
    auto setNormal = [this] (int index, float v) { processor.setParameterFromEditor (index, v); };

    const std::vector<Row> rows = {
        { "single slider drag",
          [&] { setNormal (paramOutputGain, 0.5f); },
          [&] { editor.sliderDragStarted (&access.outGainSlider());
                // Sync notification makes the slider's listener run before the drag ends, all
                // inside one gesture.
                access.outGainSlider().setValue (0.625, juce::sendNotificationSync);
                editor.sliderDragEnded (&access.outGainSlider()); },
          { { paramOutputGain, 0.625f } }, 1, { paramOutputGain }, { paramOutputGain } },
        { "group drag of Q, clamped and back",
          [&] { for (int b : { 0, 1 }) setNormal (bandParam (b, paramBandActive), 1.0f);
                // Band I's Q starts at 0.5 and band II's at 0.9; band III stays at 0.2 and is not
                // selected, so it must not move.
                setNormal (bandParam (0, paramBandQ), 0.5f); setNormal (bandParam (1, paramBandQ), 0.9f);
                setNormal (bandParam (2, paramBandQ), 0.2f);
                selectOnly ({ 0, 1 }); },
          [&] { auto& s = access.qSlider (0);
                editor.sliderDragStarted (&s);
                s.setValue (0.8, juce::sendNotificationSync);
                EXPECT_FLOAT_EQ (value (processor, bandParam (1, paramBandQ)), 1.0f);
                // Returning to 0.5 brings band II back to 0.9, so the offset is taken from the
                // values at drag start, not from the clamped ones.
                s.setValue (0.5, juce::sendNotificationSync);
                editor.sliderDragEnded (&s); },
          { { bandParam (0, paramBandQ), 0.5f }, { bandParam (1, paramBandQ), 0.9f }, { bandParam (2, paramBandQ), 0.2f } },
          1, { bandParam (0, paramBandQ) }, { bandParam (0, paramBandQ), bandParam (1, paramBandQ) } },
        { "group change without a drag starts from the current values",
          [&] { for (int b : { 0, 1 }) setNormal (bandParam (b, paramBandActive), 1.0f);
                setNormal (bandParam (0, paramBandGain), 0.5f); setNormal (bandParam (1, paramBandGain), 0.3f);
                selectOnly ({ 0, 1 }); },
          [&] { access.gainSlider (0).setValue (0.6, juce::sendNotificationSync); },
          { { bandParam (0, paramBandGain), 0.6f }, { bandParam (1, paramBandGain), 0.4f } },
          1, {}, { bandParam (0, paramBandGain), bandParam (1, paramBandGain) } },
        { "alt-click on bypass resets the gains",
          [&] { setNormal (paramOutputGain, 0.9f); setNormal (bandParam (3, paramBandGain), 0.1f);
                setNormal (bandParam (3, paramBandQ), 0.8f); tick(); },
          [&] { const float q = value (processor, bandParam (3, paramBandQ));
                // The modifier is global, so it is cleared right after the click, before the
                // checks, to keep it away from later rows.
                juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::altModifier);
                access.bypassButton().setToggleState (true, juce::dontSendNotification);
                editor.buttonClicked (&access.bypassButton());
                juce::ModifierKeys::currentModifiers = {};
                EXPECT_FALSE (access.bypassButton().getToggleState());
                // Only the gains return to 0.5; band IV's Q must keep its value.
                EXPECT_EQ (value (processor, bandParam (3, paramBandQ)), q); },
          { { paramOutputGain, 0.5f }, { bandParam (3, paramBandGain), 0.5f },
            { paramBypass, 0.0f } },
          1, {}, { paramOutputGain, bandParam (3, paramBandGain) } },
        { "alt+shift click on the low-pass handle reverts it to the preset",
          [&] { setNormal (paramLpFrequency, 0.3f); setNormal (paramLpType, 1.0f); setNormal (paramHpFrequency, 0.2f); },
          [&] { editor.bandUndoPointRequested (VellDisplay::lpHandle); },
          { { paramLpFrequency, processor.getManager().getParameter (paramLpFrequency).toNormalised (
                                    processor.getManager().getParameter (paramLpFrequency).getDefault()) },
            { paramHpFrequency, 0.2f } },
          1, {}, { paramLpFrequency, paramLpType } },
        { "a display drag of two bands",
          [&] { for (int b : { 0, 2 }) setNormal (bandParam (b, paramBandActive), 1.0f); tick(); },
          [&] { auto& st = access.display().bandState;
                for (int b : { 0, 2 })
                {
                    // Setting changed marks which fields the editor takes from the display when
                    // bandsChanged is called.
                    st.gain[(size_t) b].value = 0.7f; st.gain[(size_t) b].changed = true;
                    st.frequency[(size_t) b].value = 0.4f; st.frequency[(size_t) b].changed = true;
                }
                editor.bandsChanged (&access.display()); },
          { { bandParam (0, paramBandGain), 0.7f }, { bandParam (2, paramBandGain), 0.7f },
            { bandParam (0, paramBandFrequency), 0.4f }, { bandParam (2, paramBandFrequency), 0.4f } },
          1, {}, { bandParam (0, paramBandGain), bandParam (2, paramBandFrequency) } },
        { "the range of the display makes no undo step",
          [] {},
          [&] { editor.eqRangeChanged (&access.display(), 1); },
          { { paramDisplayEqRange, 1.0f } }, 0, {}, { paramDisplayEqRange } },
        { "order by frequency swaps the settings of the active bands",
          [&] { for (int b : { 1, 3 }) setNormal (bandParam (b, paramBandActive), 0.0f);
                for (int b : { 0, 2 }) setNormal (bandParam (b, paramBandActive), 1.0f);
                setNormal (bandParam (0, paramBandFrequency), 0.8f); setNormal (bandParam (0, paramBandGain), 0.2f);
                setNormal (bandParam (2, paramBandFrequency), 0.1f); setNormal (bandParam (2, paramBandGain), 0.9f);
                setNormal (bandParam (1, paramBandFrequency), 0.5f);
                selectOnly ({ 2 }); },
          [&] { editor.buttonClicked (&access.orderByFreqButton()); },
          { { bandParam (0, paramBandFrequency), 0.1f }, { bandParam (0, paramBandGain), 0.9f },
            { bandParam (2, paramBandFrequency), 0.8f }, { bandParam (2, paramBandGain), 0.2f },
            { bandParam (1, paramBandFrequency), 0.5f },
            { bandParam (0, paramBandSelected), 1.0f }, { bandParam (2, paramBandSelected), 0.0f } },
          1, {}, { bandParam (0, paramBandFrequency), bandParam (2, paramBandGain) } },
    };

    // Rows run in turn on one editor, so each setup starts from what the rows before it left.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.gesture);
        row.setUp();
        tick();
        // Waits past the merge window so act opens its own undo step instead of joining the
        // setup's.
        waitPastMergeWindow();

        // A new ear per row hears only what act does.
        HostEar ear (processor);
        const int before = undoRecords (processor);
        row.act();

        for (const auto& [index, v] : row.writes)
            EXPECT_NEAR (value (processor, index), v, 1.0e-5) << processor.getManager().getParameter (index).getId();

        EXPECT_EQ (undoRecords (processor) - before, row.undoSteps);
        EXPECT_EQ (ear.begun, row.gestures);
        EXPECT_EQ (ear.ended, row.gestures);

        for (int index : row.hostHears)
            EXPECT_EQ (ear.changed.count (index), 1u) << processor.getManager().getParameter (index).getId();
    }
}

//==============================================================================
TEST_F (RefreshedEditor, BandButtonsFollowTheirRules)
{
    for (int b = 0; b < 4; ++b)
        processor.setParameterFromEditor (bandParam (b, paramBandActive), b < 2 ? 1.0f : 0.0f);

    scene.selectBands ({ 0 });
    tick();

    // Shift adds a band and never takes one away.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    // Shift-clicks band II on and then off; shift only adds, so both bands stay selected and the
    // view becomes the group view, mode 4.
    access.selectionButton (1).setToggleState (true, juce::dontSendNotification);
    editor.buttonClicked (&access.selectionButton (1));
    access.selectionButton (1).setToggleState (false, juce::dontSendNotification);
    editor.buttonClicked (&access.selectionButton (1));
    juce::ModifierKeys::currentModifiers = {};
    tick();
    EXPECT_TRUE (processor.getManager().getParameter (bandParam (0, paramBandSelected)).getBool());
    EXPECT_TRUE (processor.getManager().getParameter (bandParam (1, paramBandSelected)).getBool());
    EXPECT_EQ (editor.getViewMode(), 4);

    // Switching off one band of a selection switches off the selection.
    access.activeButton (0).setToggleState (false, juce::dontSendNotification);
    // Band II's button goes dark at once, before any tick.
    editor.buttonClicked (&access.activeButton (0));
    EXPECT_FALSE (access.activeButton (1).getToggleState());
    tick();

    for (int b : { 0, 1 })
    {
        EXPECT_FALSE (processor.getManager().getParameter (bandParam (b, paramBandActive)).getBool());
        EXPECT_FALSE (processor.getManager().getParameter (bandParam (b, paramBandSelected)).getBool());
    }

    // Switching a band on selects it alone.
    access.activeButton (3).setToggleState (true, juce::dontSendNotification);
    // Switching band IV on selects it alone: view mode 3.
    editor.buttonClicked (&access.activeButton (3));
    tick();
    EXPECT_EQ (editor.getViewMode(), 3);

    // An alt click on a dynamics button sets Sticky whatever the button showed.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    // The toggle state is not set before the click, so the result cannot depend on what the button
    // showed.
    editor.buttonClicked (&access.dynButton (3));
    juce::ModifierKeys::currentModifiers = {};
    tick();
    EXPECT_EQ (processor.getManager().getParameter (bandParam (3, paramBandDynMode)).getProcessingInt(), 2);
    EXPECT_EQ (access.dynButton (3).getButtonText(), "STICKY");

    // A click on the lit bell keeps it lit.
    access.shapeButton (1, 3).setToggleState (true, juce::dontSendNotification);
    // Normalised 0.5 makes type 1, the bell, the lit shape after the tick; the button is then
    // darkened as a click would do, and the handler must light it again.
    processor.setParameterFromEditor (bandParam (3, paramBandType), 0.5f);
    tick();
    access.shapeButton (1, 3).setToggleState (false, juce::dontSendNotification);
    editor.buttonClicked (&access.shapeButton (1, 3));
    EXPECT_TRUE (access.shapeButton (1, 3).getToggleState());
}

TEST_F (RefreshedEditor, DisplayOffAndOnRestoresTheAnalyserMode)
{
    EditorTest::setPlain (processor, paramAnalyserMode, 2.0);
    tick();
    access.displayModeCombo().setToggleState (false, juce::dontSendNotification);
    editor.buttonClicked (&access.displayModeCombo());
    // Mode 4 switches the display off; mode 2 must be remembered for when it is switched on.
    EXPECT_EQ (processor.getManager().getParameter (paramAnalyserMode).getProcessingInt(), 4);
    tick();

    access.displayModeCombo().setToggleState (true, juce::dontSendNotification);
    editor.buttonClicked (&access.displayModeCombo());
    EXPECT_EQ (processor.getManager().getParameter (paramAnalyserMode).getProcessingInt(), 2);
}

TEST_F (RefreshedEditor, QualityMenuAnswersAndSetsEveryLiveInstance)
{
    QuellwoodLabsTemplateAudioProcessor other; // no window open

    // Menu result 3 sets quality 2 and result 2 sets quality 1.
    access.qualityMenuResult (3);
    EXPECT_EQ (processor.getManager().getParameter (paramQuality).getProcessingInt(), 2);
    access.qualityMenuResult (2);
    EXPECT_EQ (processor.getManager().getParameter (paramQuality).getProcessingInt(), 1);

    // Each of these results leaves the quality unchanged.
    for (int ignored : { 0, -1, 4, 9, 11 })
    {
        access.qualityMenuResult (ignored);
        EXPECT_EQ (processor.getManager().getParameter (paramQuality).getProcessingInt(), 1);
    }

    EditorTest::setPlain (other, paramQuality, 0.0);
    // Result 10 sets quality 1 on every live instance, including one with no window open.
    access.qualityMenuResult (10);
    EXPECT_EQ (other.getManager().getParameter (paramQuality).getProcessingInt(), 1);
    EXPECT_EQ (processor.getManager().getParameter (paramQuality).getProcessingInt(), 1);

    // A window that has gone gets nothing.
    Editor::qualityMenuCallback (1, nullptr);
}

TEST_F (RefreshedEditor, ShiftAndCtrlHoldBandSolo)
{
    // Shift together with the command key turns band solo on; shift alone keeps it on, and
    // releasing every key turns it off.
    const juce::ModifierKeys both (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::commandModifier);

    access.handleSoloKeys (both);
    EXPECT_TRUE (access.bandSoloOn());
    access.handleSoloKeys (juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE (access.bandSoloOn());
    access.handleSoloKeys ({});
    EXPECT_FALSE (access.bandSoloOn());

    // Solo from the button, then the keys: releasing them switches it off.
    access.soloButton().setToggleState (true, juce::dontSendNotification);
    editor.buttonClicked (&access.soloButton());
    // Pressing and releasing the keys turns solo off even though it was switched on from the
    // button.
    access.handleSoloKeys (both);
    access.handleSoloKeys ({});
    EXPECT_FALSE (access.bandSoloOn());
}

TEST_F (RefreshedEditor, TheWheelWalksTheSelectionThroughTheActiveBands)
{
    // Every band but band III is on, so the wheel must step past band III.
    for (int b = 0; b < 4; ++b)
        processor.setParameterFromEditor (bandParam (b, paramBandActive), b != 2 ? 1.0f : 0.0f);

    // With no band selected the editor starts in the wide band's view, mode 5.
    scene.selectBands ({});
    tick();

    auto wheel = [&] (float deltaY, bool smooth = false)
    {
        juce::MouseWheelDetails details { 0.0f, deltaY, false, smooth, false };
        // A fixed point measured from the bottom of the window, so it stays over the same area
        // whatever the window's height.
        const juce::Point<float> pos (20.0f, (float) (editor.getHeight() - 250 + 95));
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        // A hand-built event whose source and target are both the editor, passed to the handler
        // directly.
        const juce::MouseEvent e (source, pos, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &editor, &editor,
                                  juce::Time::getCurrentTime(), pos, juce::Time::getCurrentTime(), 0, false);
        editor.mouseWheelMove (e, details);
        tick();
        // Returns the view mode after the tick, so each wheel step is checked by where the
        // selection ended up.
        return editor.getViewMode();
    };

    EXPECT_EQ (wheel (1.0f), 0);
    EXPECT_EQ (wheel (1.0f), 1);
    EXPECT_EQ (wheel (1.0f), 3);  // band 3 is off: skipped
    EXPECT_EQ (wheel (1.0f), 3);  // the highest stays
    EXPECT_EQ (wheel (1.0f, true), 3); // trackpad: ignored
    EXPECT_EQ (wheel (-1.0f), 1);
    EXPECT_EQ (wheel (-1.0f), 0);
    EXPECT_EQ (wheel (-1.0f), 5); // below the lowest: the wide band
}
