/*
 * Tests the preset and instance-name dialogs against a test processor whose first user slot is
 * named "Mine" and selected. Each test builds a dialog and attaches a Messages recorder to its
 * action and change broadcasts. It then drives the dialog through its text-changed, return-key or
 * button-click handlers and compares the recorded sequence after pumping the message queue.
 * Accepted input yields an action followed by a close, and rejected input yields nothing. A dialog
 * whose preset was deselected in the meantime only closes; further tests check the name field's
 * character filter and the layout at 100, 125 and 150 %.
 */
#include "framework/editor/overlays/PresetDialogs.h"

#include "tests/framework/TestProductProcessor.h"
#include "tests/support/MessagePump.h"

#include "framework/processor/state/ParamFrontEnd.h"

#include <gtest/gtest.h>

namespace
{
/** Collects what a dialog sends, in the order it arrives. */
struct Messages : juce::ActionListener, juce::ChangeListener
{
    // Registers on both broadcast channels here and unregisters in the destructor, so a Messages
    // must be destroyed before the overlay it refers to.
    explicit Messages (AbstractOverlay& o) : overlay (o)
    {
        overlay.addActionListener (this);
        overlay.addChangeListener (this);
    }
    ~Messages() override
    {
        overlay.removeActionListener (this);
        overlay.removeChangeListener (this);
    }
    // Actions and closes go into one list with distinct prefixes, so the tests can check the order
    // as well as the content.
    void actionListenerCallback (const juce::String& a) override { received.add ("action " + a); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { received.add ("close"); }

    // Broadcasts may arrive through the message queue, so the queue is drained before reading;
    // without this the list could still be empty after the dialog sent something.
    juce::StringArray get()
    {
        MessagePump::drain();
        return received;
    }

    AbstractOverlay& overlay;
    juce::StringArray received;
};

// Builds a StringArray from a brace list so that expected sequences can be written inline.
juce::StringArray sa (std::initializer_list<juce::String> items)
{
    juce::StringArray r;
    for (const auto& i : items)
        r.add (i);
    return r;
}

// setText with false sends no change notification, so the dialog's handler is called directly to
// run the same name check that typing would trigger.
void type (juce::TextEditor& field, juce::TextEditor::Listener& dialog, const juce::String& text)
{
    field.setText (text, false);
    dialog.textEditorTextChanged (field);
}

class PresetDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<TestProductProcessor>();
        frontEnd = &processor->getFrontEnd();
        userSlot = TestProductProcessor::numFactory; // the first user slot
        // A named, selected user slot is the state the overwrite and delete dialogs below are
        // opened for.
        frontEnd->getManager().workingPresets[(size_t) userSlot].name = "Mine";
        frontEnd->selectPreset (userSlot);
    }

    std::unique_ptr<TestProductProcessor> processor;
    ParamFrontEnd* frontEnd = nullptr;
    int userSlot = 0;
};
} // namespace

TEST_F (PresetDialogs, ReturnRunsTheSameNameTestAsTheButton)
{
    const auto factoryName = frontEnd->getPresetName (0);
    // The name that the following, unused user slot reports; the create dialog must refuse it.
    const auto placeholder = frontEnd->getPresetName (userSlot + 1);

    struct Case
    {
        const char* dialog;
        juce::String typed;
        bool accepted;
        juce::String stored;
    };

    // Each case gives the dialog, the typed text, whether confirming is allowed and the name
    // stored. Create refuses empty, blank, taken names compared without case, and the unused-slot
    // name, and it trims spaces, so "  Fresh (2)  " is stored as "Fresh (2)". Overwrite accepts
    // its own name only in its exact case.
    const std::vector<Case> cases {
        { "create", "", false, {} },
        { "create", "   ", false, {} },
        { "create", factoryName.toLowerCase(), false, {} },   // another preset's name in other case
        { "create", "Bright", false, {} },
        { "create", placeholder, false, {} },                  // the name an empty user slot shows
        { "create", "  Fresh (2)  ", true, "Fresh (2)" },
        { "overwrite", "Mine", true, "Mine" },                 // its own name, exactly
        { "overwrite", "mine", false, {} },                    // its own name in other case
        { "overwrite", "Bright", false, {} },
        { "overwrite", "Renamed", true, "Renamed" },
    };

    // Every case runs twice, confirmed by the button and then by Return, and both ways must give
    // the same outcome.
    for (const bool byReturn : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.dialog) + " \"" + c.typed + "\"" + (byReturn ? " Return" : " OK"));

            // The overwrite dialog is held through the create dialog's type, which it derives
            // from, so both expose nameEditor, confirmButton and presetName.
            std::unique_ptr<AddUserPresetOverlay> dialog;
            if (juce::String (c.dialog) == "create")
                dialog = std::make_unique<AddUserPresetOverlay> ("CREATE USER PRESET", frontEnd);
            else
                dialog = std::make_unique<OverwriteUserPresetOverlay> ("OVERWRITE USER PRESET", frontEnd, "Mine");

            Messages messages (*dialog);
            type (dialog->nameEditor, *dialog, c.typed);
            EXPECT_EQ (dialog->confirmButton.isEnabled(), c.accepted);

            if (byReturn)
                dialog->textEditorReturnKeyPressed (dialog->nameEditor);
            else
                dialog->buttonClicked (&dialog->confirmButton);

            // Both dialogs send an action ending in "add"; only the prefix tells them apart.
            const auto prefix = juce::String (c.dialog) == "create" ? "addUserPresetOverlay_" : "overwriteUserPresetOverlay_";
            if (c.accepted)
            {
                EXPECT_EQ (messages.get(), sa ({ juce::String ("action ") + prefix + "add", juce::String ("close") }));
                EXPECT_EQ (dialog->presetName, c.stored);
            }
            else
            {
                // A refused name sends neither the action nor a close, so the dialog stays open.
                EXPECT_TRUE (messages.get().isEmpty());
            }
        }
    }
}

TEST_F (PresetDialogs, InstanceNamesFollowTheLiveInstances)
{
    // A second live processor; its renamed instance name counts as taken for this one.
    TestProductProcessor other;
    other.renameInstance ("Other Name");

    for (const bool byReturn : { false, true })
    {
        struct Case { juce::String typed; bool accepted; };
        // The instance's current name, the other instance's name and a blank name are refused; a
        // new name is accepted.
        const Case cases[] = { { processor->getInstanceName(), false }, { "Other Name", false }, { "  ", false },
                               { "Lead Vocal", true } };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.typed + (byReturn ? " Return" : " OK"));
            const auto before = processor->getInstanceName();
            EditInstanceNameOverlay dialog ("RENAME INSTANCE", processor.get());
            Messages messages (dialog);

            // It opens with its button off: the name is this instance's own.
            MessagePump::drain();
            EXPECT_FALSE (dialog.confirmButton.isEnabled());

            type (dialog.nameEditor, dialog, c.typed);
            EXPECT_EQ (dialog.confirmButton.isEnabled(), c.accepted);
            if (byReturn)
                dialog.textEditorReturnKeyPressed (dialog.nameEditor);
            else
                dialog.buttonClicked (&dialog.confirmButton);

            if (c.accepted)
            {
                EXPECT_EQ (messages.get(), sa ({ "action editInstanceNamerOverlay_rename", "close" }));
                // The stored name is the typed text trimmed.
                EXPECT_EQ (processor->getInstanceName(), c.typed.trim());
                // Restores the name so that the next case starts from the same state.
                processor->renameInstance (before);
            }
            else
            {
                EXPECT_TRUE (messages.get().isEmpty());
                EXPECT_EQ (processor->getInstanceName(), before);
            }
        }
    }
}

TEST_F (PresetDialogs, DeleteAndOverwriteActOnlyOnThePresetTheyWereOpenedFor)
{
    {
        DeleteUserPresetOverlay dialog ("DELETE USER PRESET", "Mine", frontEnd);
        Messages messages (dialog);
        // The dialog resolves the name "Mine" to its slot index when it is built.
        EXPECT_EQ (dialog.presetIndex, userSlot);
        dialog.buttonClicked (&dialog.confirmButton);
        EXPECT_EQ (messages.get(), sa ({ "action deleteUserPresetOverlay_delete", "close" }));
    }
    {
        DeleteUserPresetOverlay dialog ("DELETE USER PRESET", "Mine", frontEnd);
        Messages messages (dialog);
        frontEnd->selectPreset (userSlot + 1); // the host changes the program meanwhile
        dialog.buttonClicked (&dialog.confirmButton);
        // Its preset is no longer the selected one, so confirming sends only the close and no
        // delete action.
        EXPECT_EQ (messages.get(), sa ({ "close" }));
    }

    // The selection is restored before the overwrite dialog is built, so that it opens for the
    // user slot.
    frontEnd->selectPreset (userSlot);
    OverwriteUserPresetOverlay dialog ("OVERWRITE USER PRESET", frontEnd, "Mine");
    Messages messages (dialog);
    // Moving to another preset after opening makes Return only close, as in the delete case.
    frontEnd->selectPreset (1);
    dialog.textEditorReturnKeyPressed (dialog.nameEditor);
    EXPECT_EQ (messages.get(), sa ({ "close" }));
}

TEST_F (PresetDialogs, ConfirmationsSendTheirActionBeforeClosingAndCancelOnlyCloses)
{
    // A case with an empty action expects the confirm button to send only the close.
    struct Case { std::function<std::unique_ptr<ConfirmationOverlay>()> make; juce::String action; };
    const Case cases[] = {
        { [] { return std::make_unique<OverwriteDefaultPresetOverlay> ("OVERWRITE DEFAULT PRESET"); }, "overwriteDefaultPresetOverlay_overwrite" },
        { [] { return std::make_unique<RevertDefaultPresetOverlay> ("REVERT DEFAULT PRESET"); }, "revertDefaultPresetOverlay_revert" },
        { [] { return std::make_unique<CannotCreatePresetOverlay> ("ALL USER PRESET SLOTS IN USE"); }, {} },
    };

    for (const auto& c : cases)
    {
        auto dialog = c.make();
        Messages messages (*dialog);
        dialog->buttonClicked (&dialog->confirmButton);
        EXPECT_EQ (messages.get(), c.action.isEmpty() ? sa ({ "close" })
                                                      : sa ({ "action " + c.action, juce::String ("close") }));
        // Clears the record so that the cancel click is checked on its own, on the same dialog.
        messages.received.clear();
        dialog->buttonClicked (&dialog->cancelButton);
        EXPECT_EQ (messages.get(), sa ({ "close" }));
    }
}

TEST_F (PresetDialogs, NameFieldsTakeOnlyTheAllowedCharacters)
{
    AddUserPresetOverlay dialog ("CREATE USER PRESET", frontEnd);
    // The slash and the escaped bytes are dropped, while letters, space, plus, parentheses and the
    // comma pass.
    dialog.nameEditor.insertTextAtCaret ("Bass/Lead \xc3\xa9+(1),x");
    EXPECT_EQ (dialog.nameEditor.getText(), "BassLead +(1),x");
    dialog.nameEditor.setText ({}, false);
    dialog.nameEditor.insertTextAtCaret (juce::String::repeatedString ("a", 40));
    // Forty characters are typed and the field keeps 32.
    EXPECT_EQ (dialog.nameEditor.getText().length(), 32);
}

TEST_F (PresetDialogs, LayoutFollowsTheScale)
{
    // The rows are not one uniform rounding of the 100 % values: x 114 becomes 142 at 125 %
    // although 114 × 1.25 is 142.5, while width 230 becomes 288 from 287.5.
    struct Row { float s; juce::Rectangle<int> size, field, confirm, cancel; };
    const Row rows[] = {
        { 1.0f, { 0, 0, 360, 140 }, { 114, 66, 230, 20 }, { 226, 102, 120, 26 }, { 144, 102, 80, 26 } },
        { 1.25f, { 0, 0, 450, 175 }, { 142, 83, 288, 25 }, { 282, 128, 150, 33 }, { 179, 128, 100, 33 } },
        { 1.5f, { 0, 0, 540, 210 }, { 171, 99, 345, 30 }, { 339, 152, 180, 39 }, { 216, 152, 120, 39 } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.s);
        AddUserPresetOverlay create ("CREATE USER PRESET", frontEnd);
        create.setScale (r.s);
        EXPECT_EQ (create.getLocalBounds(), r.size);
        EXPECT_EQ (create.nameEditor.getBounds(), r.field);
        EXPECT_EQ (create.confirmButton.getBounds(), r.confirm);
        EXPECT_EQ (create.cancelButton.getBounds(), r.cancel);
    }

    // Covers the delete dialog's two buttons, the overwrite-default confirm button and the single
    // OK of the slots-full dialog.
    struct Small { float s; juce::Rectangle<int> del, delCancel, overwriteDefault, ok; };
    const Small smalls[] = {
        { 1.0f, { 201, 73, 110, 26 }, { 119, 73, 80, 26 }, { 196, 102, 120, 26 }, { 226, 74, 80, 22 } },
        { 1.25f, { 251, 91, 138, 33 }, { 148, 91, 100, 33 }, { 245, 128, 150, 33 }, { 282, 92, 100, 28 } },
        { 1.5f, { 301, 109, 165, 39 }, { 178, 109, 120, 39 }, { 294, 152, 180, 39 }, { 339, 111, 120, 33 } },
    };
    for (const auto& r : smalls)
    {
        SCOPED_TRACE (r.s);
        // Built without a front end, since only geometry is checked here.
        DeleteUserPresetOverlay del ("DELETE USER PRESET", "Mine");
        del.setScale (r.s);
        EXPECT_EQ (del.confirmButton.getBounds(), r.del);
        EXPECT_EQ (del.cancelButton.getBounds(), r.delCancel);
        OverwriteDefaultPresetOverlay od ("OVERWRITE DEFAULT PRESET");
        od.setScale (r.s);
        EXPECT_EQ (od.confirmButton.getBounds(), r.overwriteDefault);
        CannotCreatePresetOverlay full ("ALL USER PRESET SLOTS IN USE");
        full.setScale (r.s);
        EXPECT_EQ (full.okButton.getBounds(), r.ok);
    }
}
