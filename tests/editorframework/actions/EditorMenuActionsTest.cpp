// The editor's menu choices, shortcuts and toolbar buttons on a headless
// editor: what each does to the state, the clipboard and the host.
#include "framework/editor/actions/EditorMenus.h"
#include "framework/editor/overlays/DynamicHelpOverlay.h"
#include "framework/editor/overlays/InfoBanner.h"
#include "framework/editor/actions/StateCode.h"
#include "tests/support/TestProductEditor.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using P = TestProductProcessor;
using M = juce::ModifierKeys;

/** Counts what the host hears. */
struct CountingHost : juce::AudioProcessorListener
{
    // Counts every notification per parameter index and keeps the last normalised value sent, so a
    // test can check that the host ended on the parameter's current value and not on an
    // intermediate one.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        ++notifications[index];
        lastValue[index] = value;
    }

    // Only parameter changes are counted here; whole-processor change messages are ignored.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::map<int, int> notifications;
    std::map<int, float> lastValue;
};

class EditorMenuActions : public ::testing::Test
{
protected:
    // The editor is built before the listener is added, and pending parameter changes are flushed
    // first, so the counts start empty and reflect only what the test itself does.
    void SetUp() override
    {
        editor = std::make_unique<TestProductEditor> (processor);
        processor.notifyHostOfChangedParameters();
        processor.addListener (&host);
    }

    // Members are destroyed in reverse order, so the host goes before the processor; it is removed
    // from the processor's listeners first so the processor holds no pointer to it.
    void TearDown() override
    {
        processor.removeListener (&host);
        editor.reset();
    }

    // Builds a key press with Ctrl held plus any extra modifier bits; the text character is left
    // at 0, so only the key code and modifiers matter.
    juce::KeyPress ctrl (int key, int extra = 0) const { return juce::KeyPress (key, M (M::ctrlModifier | extra), 0); }
    // Number of undo records, used to check that an action adds exactly one step or none.
    int records() { return processor.getFrontEnd().history.getNumRecords(); }

    P processor;
    CountingHost host;
    std::unique_ptr<TestProductEditor> editor;
};
} // namespace

TEST_F (EditorMenuActions, CtrlCCopiesTheStateCodeAndCtrlVPastesItAsOneStepTheHostHears)
{
    processor.setPlainValue (P::gain, 4.5);
    processor.setPlainValue (P::freq, 2500.0);
    // The code is captured before the copy, so the clipboard is compared with the state at the
    // moment Ctrl+C is pressed.
    const auto code = StateCode::write (processor.getFrontEnd());

    EXPECT_TRUE (editor->keyPressed (ctrl ('c'), nullptr));
    EXPECT_EQ (editor->clipboard().text, code);

    processor.setPlainValue (P::gain, -3.0);
    processor.setPlainValue (P::freq, 300.0);
    // Flushes the changes made by the direct sets so the counts cleared next start from the paste
    // alone.
    processor.notifyHostOfChangedParameters();
    host.notifications.clear();
    const int before = records();

    // Uppercase V with Shift added is still the paste shortcut.
    EXPECT_TRUE (editor->keyPressed (ctrl ('V', M::shiftModifier), nullptr));
    EXPECT_EQ (StateCode::write (processor.getFrontEnd()), code);
    // The whole paste, covering both gain and freq, is a single undo record.
    EXPECT_EQ (records(), before + 1);
    EXPECT_GE (host.notifications[P::gain], 1);
    // The host's last value must equal the parameter's normalised value, not its plain value.
    EXPECT_EQ (host.lastValue[P::gain], processor.param (P::gain).getValue());
    EXPECT_GE (host.notifications[P::freq], 1);
    // A successful paste shows no banner.
    EXPECT_EQ (editor->banner, nullptr);

    // Keys that are not the shortcuts are left to others.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('c', M(), 0), nullptr));
    // Alt is not Ctrl, so this key is not handled and stays available to other handlers.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('c', M (M::altModifier), 0), nullptr));
    EXPECT_FALSE (editor->keyPressed (ctrl ('x'), nullptr));
}

// Each text is either empty, plain words, a tag the state code does not accept, or an accepted tag
// whose only value does not read as a number.
TEST_F (EditorMenuActions, APasteWithoutAStateCodeChangesNothingAndSaysSo)
{
    processor.setPlainValue (P::gain, 2.0);
    const auto code = StateCode::write (processor.getFrontEnd());
    const int before = records();

    for (const juce::String text : { "", "just some words", "<OtherProduct bandGain_1=\"3.0\"/>",
                                     "<ZMKVell bandGain_1=\"nan\"/>" })
    {
        SCOPED_TRACE (text);
        editor->clipboard().text = text;
        // Clears the previous banner so each pass checks a banner raised by its own paste.
        editor->removeBanner();

        EXPECT_TRUE (editor->keyPressed (ctrl ('v'), nullptr));
        EXPECT_EQ (StateCode::write (processor.getFrontEnd()), code);
        EXPECT_EQ (records(), before);
        ASSERT_NE (editor->banner, nullptr);
        // The banner must carry the fixed notice text about a missing state code.
        EXPECT_TRUE (editor->banner->getText().contains ("no ZMK Vell state code"));
    }
}

TEST_F (EditorMenuActions, EachMenuIdDoesItsActionAndOtherIdsNothing)
{
    processor.setPlainValue (P::gain, 5.0);
    const auto code = StateCode::write (processor.getFrontEnd());

    // Copy (5), then paste (6) after a change.
    QuellwoodLabsEditor::handleMenuResult (PresetMenuId::copyState, editor.get());
    EXPECT_EQ (editor->clipboard().text, code);
    processor.setPlainValue (P::gain, -5.0);
    QuellwoodLabsEditor::handleMenuResult (PresetMenuId::pasteState, editor.get());
    EXPECT_EQ (StateCode::write (processor.getFrontEnd()), code);

    // The scales, also the one already in force.
    for (const auto& [id, scale] : { std::pair<int, float> { 22, 1.5f }, { 21, 1.25f }, { 21, 1.25f }, { 20, 1.0f } })
    {
        // The ids run 22, 21, 21, 20 and give the scales 1.5, 1.25, 1.25 and 1.0; the repeated 21
        // checks that choosing the scale already in force leaves it unchanged.
        QuellwoodLabsEditor::handleMenuResult (id, editor.get());
        EXPECT_EQ (editor->getUiScale(), scale) << id;
    }

    // Reset (1): back to the preset's stored values, one undo step.
    const int before = records();
    QuellwoodLabsEditor::handleMenuResult (PresetMenuId::resetPreset, editor.get());
    // The stored value of the current preset's gain is 0.0, so the earlier 5.0 is replaced.
    EXPECT_EQ (processor.plainValue (P::gain), 0.0);
    EXPECT_EQ (records(), before + 1);
    EXPECT_GE (host.notifications[P::gain], 1);

    // Nothing for a dismissed menu, unknown ids, no editor or another component.
    processor.setPlainValue (P::gain, 7.0);
    const auto state = StateCode::write (processor.getFrontEnd());
    editor->clipboard().text = "untouched";
    juce::Component other;

    // These ids fall in the gaps and beyond the known range; 99 is left out.
    for (const int id : { 0, 10, 19, 23, 98, 100, -1 })
        QuellwoodLabsEditor::handleMenuResult (id, editor.get());
    QuellwoodLabsEditor::handleMenuResult (PresetMenuId::copyState, nullptr);
    // A component that is not the editor is ignored for both copy and reset.
    QuellwoodLabsEditor::handleMenuResult (PresetMenuId::copyState, &other);
    QuellwoodLabsEditor::handleMenuResult (PresetMenuId::resetPreset, &other);

    EXPECT_EQ (editor->clipboard().text, "untouched");
    EXPECT_EQ (StateCode::write (processor.getFrontEnd()), state);
    // The scale is still 1.0, the value set by the last pass of the scale loop.
    EXPECT_EQ (editor->getUiScale(), 1.0f);
    EXPECT_EQ (editor->dialog, nullptr);
}

TEST_F (EditorMenuActions, ToolbarButtonsWriteThroughTheFrontEndAndTellTheHost)
{
    // Calls the editor's click handler directly, so no toggle or click logic inside the button
    // itself runs first.
    auto click = [this] (juce::Button& b) { editor->buttonClicked (&b); };

    // Undo and redo of an edit from the window.
    processor.setParameterFromEditor (P::gain, processor.param (P::gain).toNormalised (6.0));
    processor.notifyHostOfChangedParameters();
    host.notifications.clear();

    click (editor->undoButton);
    EXPECT_EQ (processor.plainValue (P::gain), 0.0);
    EXPECT_GE (host.notifications[P::gain], 1);
    click (editor->redoButton);
    // The value is compared within a tolerance because it went through a plain-to-normalised
    // conversion and back.
    EXPECT_NEAR (processor.plainValue (P::gain), 6.0, 1.0e-4);

    // The next preset is "Bright" (slot 1) with its own gain.
    click (editor->presetNextButton);
    // Slot 1's stored values are gain 6.0 and freq 8000.
    EXPECT_EQ (processor.getManager().currentPreset, 1);
    EXPECT_NEAR (processor.plainValue (P::gain), 6.0, 1.0e-4);
    EXPECT_NEAR (processor.plainValue (P::freq), 8000.0, 0.5);
    click (editor->presetPrevButton);
    EXPECT_EQ (processor.getManager().currentPreset, 0);

    // A > B unlinks the states; an edit on A, then the switch shows B.
    click (editor->copyAToBButton);
    // Copying A to B leaves the two states unlinked, so the edit that follows changes only the
    // live slot.
    EXPECT_FALSE (processor.getManager().abLinked);
    processor.setParameterFromEditor (P::freq, processor.param (P::freq).toNormalised (300.0));
    processor.notifyHostOfChangedParameters();
    host.notifications.clear();

    // With slot 0 live, this button makes slot 1 live; slot 1 still holds freq 1000 from the copy
    // made before the edit to 300.
    click (editor->stateAButton);
    EXPECT_EQ (processor.getManager().activeSlot, 1);
    EXPECT_NEAR (processor.plainValue (P::freq), 1000.0, 0.5);
    EXPECT_GE (host.notifications[P::freq], 1);

    click (editor->stateBButton);
    // Switching back restores slot 0 with the edited freq of 300.
    EXPECT_EQ (processor.getManager().activeSlot, 0);
    EXPECT_NEAR (processor.plainValue (P::freq), 300.0, 0.5);
}

TEST_F (EditorMenuActions, TheHelpButtonLaysTheHelpLayerOverTheEditorAndTakesItAway)
{
    // The toggle state is set without notification, so only the explicit buttonClicked call acts
    // on it.
    editor->helpButton.setToggleState (true, juce::dontSendNotification);
    editor->buttonClicked (&editor->helpButton);
    ASSERT_NE (editor->helpOverlay, nullptr);
    EXPECT_EQ (editor->helpOverlay->getParentComponent(), editor.get());
    // The overlay is a child of the editor and covers its whole area.
    EXPECT_EQ (editor->helpOverlay->getBounds(), editor->getLocalBounds());

    // Clicks go through it to the controls below.
    bool self = true, children = true;
    // Both flags are set to true first, so the false values can only come from the overlay.
    editor->helpOverlay->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    editor->helpButton.setToggleState (false, juce::dontSendNotification);
    editor->buttonClicked (&editor->helpButton);
    // Once the toggle is off, the click removes the overlay and clears the pointer.
    EXPECT_EQ (editor->helpOverlay, nullptr);
}
