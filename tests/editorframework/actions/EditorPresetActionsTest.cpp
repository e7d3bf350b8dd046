// The preset dialogs' confirmations on the product processor: what they do
// to the presets, the live values and the undo history, and that a write
// that fails is reported and leaves everything as it was.
#include "tests/framework/DataFolderFixture.h"
#include "tests/editorframework/ScopedFullDisk.h"

#include "framework/editor/actions/EditorParameterActions.h"
#include "framework/editor/actions/EditorPresetActions.h"
#include "processor/PluginProcessor.h"


namespace
{
using Processor = QuellwoodLabsTemplateAudioProcessor;
using Result = EditorPresetActions::Result;
namespace Presets = EditorPresetActions;
namespace Params = EditorParameterActions;

// Parameter indices of band 0's gain and band 1's frequency, as bandParam gives them; the tests
// edit only these two so that a stored preset differs from the factory one.
const int gain1 = bandParam (0, paramBandGain);
const int freq2 = bandParam (1, paramBandFrequency);

// Normalised values of all paramCount parameters in list order, compared as floats so that even a
// change too small to show as text is caught.
std::vector<float> liveValues (Processor& p)
{
    std::vector<float> v;
    for (int i = 0; i < paramCount; ++i)
        v.push_back (p.getManager().getParameter (i).getValue());
    return v;
}

// Converts the plain value with the parameter's own toNormalised and sets it through
// setParameterFromEditor, the editor's path, so an edit can leave a ParameterChange record in the
// undo history, as the deletion test expects.
void edit (Processor& p, int index, double plain)
{
    p.setParameterFromEditor (index, p.getManager().getParameter (index).toNormalised (plain));
}

// Plain, unnormalised value, so assertions can compare gains such as 9.0 directly.
double plain (Processor& p, int index) { return p.getManager().getParameter (index).getPlainValue(); }

/** Everything a failed operation must leave as it was. */
struct PresetPicture
{
    // Takes the live values, the current preset, the undo record count, and each working preset's
    // name, hasContent and values.
    explicit PresetPicture (Processor& p)
        : live (liveValues (p)), current (p.getManager().currentPreset), records (p.getFrontEnd().history.getNumRecords())
    {
        for (const auto& preset : p.getManager().workingPresets)
        {
            names.add (preset.name);
            inUse.push_back (preset.hasContent);
            values.push_back (preset.values);
        }
    }

    // True only when all six captured fields match; the tests wrap it in EXPECT_TRUE.
    bool operator== (const PresetPicture& o) const
    {
        return live == o.live && current == o.current && records == o.records && names == o.names
            && inUse == o.inUse && values == o.values;
    }

    std::vector<float> live;
    int current;
    int records;
    juce::StringArray names;
    std::vector<bool> inUse;
    std::vector<std::vector<float>> values;
};

class PresetActions : public DataFolderFixture
{
protected:
    // The user-preset file as text; tests search it for _Name_ attributes to learn what reached
    // the disk.
    juce::String settingsText() { return readFile ("ZMK Vell.conf"); }

    /** A user preset of the given gain, saved; returns its slot. */
    int makeUserPreset (Processor& p, const juce::String& name, double gain)
    {
        // The gain is set first so the preset stores a value of its own, e.g. 3.0 for "B", which
        // the deletion test later reads back as text.
        edit (p, gain1, gain);
        EXPECT_EQ (Presets::addUserPreset (p, name), Result::done);
        // After a successful add the new preset is current, so currentPreset is its slot.
        return p.getManager().currentPreset;
    }
};
} // namespace

TEST_F (PresetActions, AddingTakesTheLiveValuesOfAModifiedFactoryPresetUnderTheNewName)
{
    Processor p;
    auto& m = p.getManager();
    Params::selectPreset (p, 3);
    // Kept before the edits, to show afterwards that the edits went into the new preset and not
    // into preset 3's working copy.
    const auto factoryValues = m.workingPresets[3].values;

    edit (p, gain1, 7.5);
    edit (p, freq2, 3300.0);
    const auto live = liveValues (p);

    ASSERT_EQ (Presets::addUserPreset (p, "Warm Bus"), Result::done);

    // With no user preset stored yet, the first user slot is the one right after the factory
    // presets.
    const int slot = m.numFactoryPresets;
    EXPECT_EQ (m.currentPreset, slot);
    EXPECT_EQ (m.workingPresets[(size_t) slot].name, "Warm Bus");
    EXPECT_TRUE (m.workingPresets[(size_t) slot].hasContent);
    EXPECT_EQ (liveValues (p), live);
    EXPECT_EQ (m.workingPresets[3].values, factoryValues); // the factory preset is back to itself
    // The new preset holds exactly the live values, so nothing counts as modified.
    EXPECT_FALSE (p.getFrontEnd().presetModifiedFlag.load());
    // The name in the file shows that the add was written, not only held in memory.
    EXPECT_TRUE (settingsText().contains ("_Name_=\"Warm Bus\""));

    // A second one goes into the next slot.
    edit (p, gain1, -2.0);
    ASSERT_EQ (Presets::addUserPreset (p, "Second"), Result::done);
    EXPECT_EQ (m.currentPreset, slot + 1);
}

TEST_F (PresetActions, AddingWhenEverySlotWasTakenMeanwhileStoresNothingAndSaysSo)
{
    Processor p;
    // Fills every user slot, so the next add has nowhere to go.
    for (int n = 0; n < p.getManager().numUserPresets; ++n)
        makeUserPreset (p, "Taken " + juce::String (n), (double) n);

    // Another instance filled the last gap after this dialog opened.
    Params::selectPreset (p, 2);
    edit (p, gain1, 4.0);
    const PresetPicture before (p);
    const auto file = settingsText();

    // Besides returning noFreeSlot, the add must change neither memory, history nor the file.
    EXPECT_EQ (Presets::addUserPreset (p, "One Too Many"), Result::noFreeSlot);
    EXPECT_TRUE (PresetPicture (p) == before);
    EXPECT_EQ (settingsText(), file);
}

TEST_F (PresetActions, AFailedWriteIsReportedAndNothingIsMarkedSaved)
{
    Processor p;
    const int kept = makeUserPreset (p, "Kept", 2.0);
    Params::selectPreset (p, 1);
    edit (p, gain1, -6.0);
    edit (p, freq2, 700.0);

    struct Case
    {
        const char* what;
        std::function<Result (Processor&)> action;
    };

    // Each case is run once against the same processor; the picture is retaken before each so the
    // earlier cases cannot affect the comparison.
    const Case cases[] = {
        { "create a user preset", [] (Processor& q) { return Presets::addUserPreset (q, "Lost"); } },
        { "store the default state", [] (Processor& q) { return Presets::overwriteDefaultPreset (q); } },
        { "revert the default state", [] (Processor& q) { return Presets::revertDefaultPreset (q); } },
        { "rename and save the current preset", [] (Processor& q) { return Presets::overwriteCurrentPreset (q, "Renamed"); } },
        { "save the current preset", [] (Processor& q) { return Presets::overwriteCurrentPreset (q, q.getFrontEnd().getPresetName (q.getManager().currentPreset)); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        p.getManager().syncPresetState(); // the live values are the current preset's working copy anyway
        const PresetPicture before (p);
        const auto file = settingsText();
        const bool modified = p.getFrontEnd().presetModifiedFlag;

        // Declared outside the block so that fullDisk ends before the checks and settingsText
        // reads the file with the disk usable again.
        Result result;
        {
            const ScopedFullDisk fullDisk;
            result = c.action (p);
        }

        EXPECT_EQ (result, Result::writeFailed);
        EXPECT_TRUE (PresetPicture (p) == before);
        // The modified flag is checked separately because PresetPicture does not capture it.
        EXPECT_EQ (p.getFrontEnd().presetModifiedFlag.load(), modified);
        EXPECT_EQ (settingsText(), file);
    }

    // Deleting a user preset that cannot be deleted keeps it.
    Params::selectPreset (p, kept);
    const PresetPicture before (p);
    {
        const ScopedFullDisk fullDisk;
        EXPECT_EQ (Presets::deleteCurrentUserPreset (p), Result::writeFailed);
    }
    EXPECT_TRUE (PresetPicture (p) == before);
    // Checked on its own as well: the failed delete must not clear the slot's content.
    EXPECT_TRUE (p.getManager().workingPresets[(size_t) kept].hasContent);
}

TEST_F (PresetActions, OverwriteRenamesAsOneUndoStepOrOnlySaves)
{
    Processor p;
    auto& m = p.getManager();
    const int slot = makeUserPreset (p, "Drums", 1.0);
    edit (p, gain1, 5.0);

    // Saving under the same name must add no undo record; renaming must add exactly one.
    const int records = p.getFrontEnd().history.getNumRecords();
    ASSERT_EQ (Presets::overwriteCurrentPreset (p, "Drums"), Result::done);
    EXPECT_EQ (p.getFrontEnd().history.getNumRecords(), records);
    EXPECT_FALSE (p.getFrontEnd().presetModifiedFlag.load());
    EXPECT_TRUE (settingsText().contains ("_Name_=\"Drums\""));

    ASSERT_EQ (Presets::overwriteCurrentPreset (p, "Drum Bus"), Result::done);
    EXPECT_EQ (m.workingPresets[(size_t) slot].name, "Drum Bus");
    EXPECT_EQ (p.getFrontEnd().history.getNumRecords(), records + 1);
    EXPECT_TRUE (settingsText().contains ("_Name_=\"Drum Bus\""));
    // The old name is gone from the file, so renaming replaced the entry rather than adding a
    // second one.
    EXPECT_FALSE (settingsText().contains ("_Name_=\"Drums\""));
}

TEST_F (PresetActions, DeletingErasesTheStepsMadeOnThePresetAndReturnsToThePreviousOne)
{
    Processor p;
    auto& m = p.getManager();
    auto& history = p.getFrontEnd().history;
    const int b = makeUserPreset (p, "B", 3.0);
    const int d = makeUserPreset (p, "D", -3.0);

    Params::selectPreset (p, 0);
    // Cleared on preset 0, so the history holds only the steps from here on: select B, edit B,
    // select D, edit D.
    history.clear();

    Params::selectPreset (p, b);
    edit (p, freq2, 1500.0);
    const auto editedB = liveValues (p);
    Params::selectPreset (p, d);
    edit (p, freq2, 4500.0);

    ASSERT_EQ (Presets::deleteCurrentUserPreset (p), Result::done);

    EXPECT_EQ (m.currentPreset, b);
    EXPECT_FALSE (m.workingPresets[(size_t) d].hasContent);
    // B's gain was stored as 3.0 by makeUserPreset, so this text shows that B is live again.
    EXPECT_EQ (p.getManager().getParameter (gain1).getText(), "3.0");
    // The steps made on D (its selection and its edit) are erased; the selection of B and the edit
    // of B remain.
    ASSERT_EQ (history.getNumRecords(), 2);
    EXPECT_EQ (history.getRecord (0).type, UndoActionType::PresetSelection);
    EXPECT_EQ (history.getRecord (0).presetIndex, 0);
    EXPECT_EQ (history.getRecord (1).type, UndoActionType::ParameterChange);
    EXPECT_FALSE (history.canRedo());

    // The edit of B was made on B; B's working copy is what is live now.
    const auto live = liveValues (p);
    // Parameters flagged notInPresets are skipped because presets do not carry them.
    for (int i = 0; i < paramCount; ++i)
    {
        if ((m.getParameter (i).getFlags() & ParameterFlags::notInPresets) == 0)
        {
            EXPECT_EQ (live[(size_t) i], editedB[(size_t) i]) << m.getParameter (i).getId();
        }
    }

    // No undo brings D back.
    while (p.getFrontEnd().undo())
        EXPECT_NE (m.currentPreset, d);
    // With every step undone the history is back at the preset that was current when it was
    // cleared.
    EXPECT_EQ (m.currentPreset, 0);
}

TEST_F (PresetActions, DeletingWithAHistoryOnlyOfThePresetEndsEmptyOnTheDefault)
{
    Processor p;
    auto& m = p.getManager();
    const int d = makeUserPreset (p, "Only", 4.0);
    // The history now holds only the edit made on the preset, so deleting erases all of it and
    // nothing remains to return to but preset 0.
    p.getFrontEnd().history.clear();
    edit (p, freq2, 2000.0);

    ASSERT_EQ (Presets::deleteCurrentUserPreset (p), Result::done);
    EXPECT_EQ (m.currentPreset, 0);
    EXPECT_EQ (p.getFrontEnd().history.getNumRecords(), 0);
    EXPECT_FALSE (m.workingPresets[(size_t) d].hasContent);
    // A live entry for "Only" would carry _Deleted_="0"; its absence shows the deletion reached
    // the file.
    EXPECT_FALSE (settingsText().contains ("_Name_=\"Only\" _Deleted_=\"0\""));
}

TEST_F (PresetActions, DeletingWhileAFactoryPresetIsCurrentDeletesNothing)
{
    Processor p;
    makeUserPreset (p, "Keep me", 1.0);
    // A factory preset is current while a user preset exists, so delete must refuse rather than
    // pick the user preset.
    Params::selectPreset (p, 4);
    const PresetPicture before (p);
    const auto file = settingsText();

    EXPECT_EQ (Presets::deleteCurrentUserPreset (p), Result::nothingToDo);
    EXPECT_TRUE (PresetPicture (p) == before);
    EXPECT_EQ (settingsText(), file);
}

TEST_F (PresetActions, TheDefaultStateIsStoredAndRevertedToTheFactoryOne)
{
    Processor p;
    auto& m = p.getManager();
    // Read before any change, while the unmodified default is live.
    const double factoryGain = plain (p, gain1);

    Params::selectPreset (p, 5);
    edit (p, gain1, 9.0);
    // Stores the live values from preset 5 as the default, makes preset 0 current and gives it
    // content of its own.
    ASSERT_EQ (Presets::overwriteDefaultPreset (p), Result::done);
    EXPECT_EQ (m.currentPreset, 0);
    EXPECT_TRUE (m.workingPresets[0].hasContent);
    EXPECT_EQ (plain (p, gain1), 9.0);

    // A new instance starts from the stored default.
    {
        // A processor built afterwards reads the stored default, so the store reached the disk.
        Processor other;
        EXPECT_EQ (plain (other, gain1), 9.0);
    }

    edit (p, gain1, 2.0);
    const auto beforeRevert = liveValues (p);
    const int records = p.getFrontEnd().history.getNumRecords();

    // Reverting drops slot 0's content, so the factory gain returns; it is one undo step, and
    // undoing it restores the exact values from before.
    ASSERT_EQ (Presets::revertDefaultPreset (p), Result::done);
    EXPECT_EQ (m.currentPreset, 0);
    EXPECT_FALSE (m.workingPresets[0].hasContent);
    EXPECT_EQ (plain (p, gain1), factoryGain);
    EXPECT_EQ (p.getFrontEnd().history.getNumRecords(), records + 1);

    ASSERT_TRUE (Params::undo (p));
    EXPECT_EQ (liveValues (p), beforeRevert);

    // A fresh processor again gets the factory gain, so the revert reached the disk too.
    Processor fresh;
    EXPECT_EQ (plain (fresh, gain1), factoryGain);
}

TEST_F (PresetActions, DeleteAndOverwriteActOnlyOnThePresetTheDialogWasOpenedFor)
{
    Processor p;
    const int first = makeUserPreset (p, "First", 1.0);
    const int second = makeUserPreset (p, "Second", 2.0);

    // The dialog opened for "First"; the host has selected "Second" since.
    const PresetPicture before (p);
    const auto file = settingsText();
    // The slot passed is the one the dialog was opened for; since "Second" is current, both
    // actions on "First" do nothing.
    EXPECT_EQ (Presets::deleteCurrentUserPreset (p, first), Result::nothingToDo);
    EXPECT_EQ (Presets::overwriteCurrentPreset (p, "Renamed", first), Result::nothingToDo);
    EXPECT_TRUE (PresetPicture (p) == before);
    EXPECT_EQ (settingsText(), file);

    EXPECT_EQ (Presets::overwriteCurrentPreset (p, "Second B", second), Result::done);
    EXPECT_EQ (Presets::deleteCurrentUserPreset (p, second), Result::done);
    EXPECT_FALSE (p.getManager().workingPresets[(size_t) second].hasContent);
    EXPECT_TRUE (p.getManager().workingPresets[(size_t) first].hasContent);
}
