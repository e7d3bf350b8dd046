// The parameter front end: gestures and merging as the editor drives them,
// host changes, band reset, presets, A/B, and undo/redo across every kind of
// record restoring the exact earlier state.
#include "framework/processor/state/UndoActions.h"
#include "tests/framework/FrontEndFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace undotest;

namespace
{
/** Everything an undo step may change, values as bit patterns. */
struct Snapshot
{
    // Both vectors hold the bit patterns from bits(), so an undo that lands on a nearly equal
    // float still fails. inactive is filled only while the slots are unlinked, so a change in
    // linking alone changes its length and makes two snapshots differ.
    std::vector<juce::uint32> live, inactive;
    int preset = -1;
    int slot = -1;
    bool linked = false;
    juce::String name;

    // Every field takes part, so a step that restores the values but not the slot, the link, the
    // preset or its name is caught.
    bool operator== (const Snapshot& o) const
    {
        return live == o.live && inactive == o.inactive && preset == o.preset && slot == o.slot
               && linked == o.linked && name == o.name;
    }
};

// Lets gtest print a Snapshot when EXPECT_EQ fails. Live values go out in hex to match their bit
// patterns, and each is followed by std::dec so the stream is not left in hex for later output.
std::ostream& operator<< (std::ostream& os, const Snapshot& s)
{
    os << "preset " << s.preset << " slot " << s.slot << " linked " << s.linked << " name " << s.name << " live";
    for (auto v : s.live)
        os << ' ' << std::hex << v << std::dec;
    return os;
}

// Reads every parameter up to capacity. The inactive slot's stored state is read from stateA when
// B is live (activeSlot != 0) and from stateB otherwise. The live slot's stored state is skipped
// because the live values stand for it.
Snapshot snapshot (const ParamManager& m)
{
    Snapshot s;
    for (int i = 0; i < m.capacity; ++i)
    {
        s.live.push_back (bits (m.getParameter (i).getValue()));
        // The live slot's values are the live ones (its state is brought up
        // to date only now and then); while linked, both slots follow them.
        if (! m.abLinked)
            s.inactive.push_back (bits ((m.activeSlot != 0 ? m.stateA : m.stateB).getValue (i)));
    }
    s.preset = m.currentPreset;
    s.slot = m.activeSlot;
    s.linked = m.abLinked;
    // currentPreset indexes workingPresets directly, so it must be a valid index whenever a
    // snapshot is taken.
    s.name = m.workingPresets[(size_t) m.currentPreset].name;
    return s;
}

}

//==============================================================================
TEST_F (FrontEnd, UndoAndRedoOfEveryKindRestoreTheExactState)
{
    // states[k] is the state after step k, and states[0] is the state before any step. kinds[k -
    // 1] is the record type that step k left on top of the history.
    std::vector<Snapshot> states { snapshot (m()) };
    std::vector<int> kinds;

    // The clock moves 5000 before each action, so that action never merges with the record of the
    // step before it. Each step must therefore leave exactly one record.
    auto step = [&] (auto&& action)
    {
        clock += 5000;
        action();
        states.push_back (snapshot (m()));
        kinds.push_back (fe->history.recordToUndo()->type);
    };

    step ([&] { fe->setParameterWithUndo (gain, 0.8123f); });                 // 1
    // Only 10 ticks pass between the q and freq edits, so the second joins the first record
    // instead of pushing its own.
    step ([&] { fe->setParameterWithUndo (q, 0.1f);
                clock += 10;
                fe->setParameterWithUndo (freq, 0.33f); });                     // 8 (merged)
    step ([&] { fe->selectPreset (1); });                                       // 2
    step ([&] { fe->setParameterWithUndo (ratio, 0.123f); });                  // 1
    step ([&] { fe->revertPreset(); });                                         // 3
    step ([&] { fe->switchABSlot(); });                                         // 4
    step ([&] { fe->setParameterWithUndo (attack, 0.77f); });                  // 1
    step ([&] { fe->copyBToA(); });                                             // 6 (linked)
    step ([&] { fe->setParameterWithUndo (type, 1.0f); });                     // 1
    step ([&] { fe->switchABSlot(); });                                         // 4
    step ([&] { fe->copyAToB(); });                                             // 5 (A live, unlinked)
    step ([&] { fe->renamePreset (1, "Renamed"); });                           // 7
    step ([&] { fe->setParameterWithUndo (freq, 0.95f); });                    // 1
    step ([&] { fe->setParametersWithUndo (gain, type); });                    // 8 (band reset)
    step ([&] { fe->switchABSlot(); });                                         // 4
    step ([&] { fe->setParameterWithUndo (gain, 0.1f); });                     // 1
    step ([&] { fe->copyAToB(); });                                             // 5 (B live, unlinked)

    // There are seventeen steps and one record per step. If two steps merged or a step pushed
    // nothing, both this list and the record count would differ.
    EXPECT_EQ (kinds, (std::vector<int> { 1, 8, 2, 1, 3, 4, 1, 6, 1, 4, 5, 7, 1, 8, 4, 1, 5 }));
    ASSERT_EQ (records(), (int) kinds.size());

    // Every intermediate state differs from its neighbours, so a step that
    // restored nothing would show.
    for (size_t i = 1; i < states.size(); ++i)
        EXPECT_FALSE (states[i] == states[i - 1]) << "step " << i << " (kind " << kinds[i - 1] << ")";

    // The loop undoes from the last step down to the first. Each undo must report a change through
    // undoChanged and reproduce the snapshot from before its step bit for bit. After all
    // seventeen, undo fails and the position is 0.
    for (size_t i = states.size() - 1; i > 0; --i)
    {
        fe->undoChanged = false;
        ASSERT_TRUE (fe->undo());
        EXPECT_TRUE (fe->undoChanged);
        EXPECT_EQ (snapshot (m()), states[i - 1]) << "undo of step " << i << " (kind " << kinds[i - 1] << ")";
    }
    EXPECT_FALSE (fe->undo());
    EXPECT_EQ (fe->history.getUndoPosition(), 0);

    // Redo walks forward through the same records and must reach each later snapshot again.
    for (size_t i = 1; i < states.size(); ++i)
    {
        ASSERT_TRUE (fe->redo());
        EXPECT_EQ (snapshot (m()), states[i]) << "redo of step " << i << " (kind " << kinds[i - 1] << ")";
    }
    EXPECT_FALSE (fe->redo());

    // And back once more: the swapped records still hold the right states.
    for (size_t i = states.size() - 1; i > 0; --i)
    {
        ASSERT_TRUE (fe->undo());
        EXPECT_EQ (snapshot (m()), states[i - 1]) << "second undo of step " << i;
    }
}

// The history keeps 255 records, so 300 separate edits overwrite the oldest 45. Undo can then go
// from state 300 down to live[45] (255 undos, for k = 300 to 46) and then fails.
TEST_F (FrontEnd, UndoWalksBackThrough255StepsAfterTheRingWrapped)
{
    std::vector<std::vector<juce::uint32>> live;
    auto values = [&]
    {
        std::vector<juce::uint32> v;
        for (int i = 0; i < numParams; ++i)
            v.push_back (bits (value (i)));
        return v;
    };

    live.push_back (values());
    for (int k = 1; k <= 300; ++k)
    {
        // k cycles freq, attack, gain (k % 3 = 1, 2, 0), and k / 301 makes every value new. For
        // example, k = 3 sets gain to 3/301.
        edit (k % 3 == 0 ? gain : (k % 3 == 1 ? freq : attack), (float) k / 301.0f);
        live.push_back (values());
    }

    ASSERT_EQ (records(), 255);
    for (int k = 300; k > 45; --k)
    {
        ASSERT_TRUE (fe->undo());
        ASSERT_EQ (values(), live[(size_t) k - 1]) << k;
    }
    EXPECT_FALSE (fe->undo());
}

//==============================================================================
TEST_F (FrontEnd, ADragRecordsItsStartValueOnceAndVanishesWhenItEndsWhereItBegan)
{
    // beginGesture pushes its record at once, holding the value before the drag, so the edits
    // during the drag add nothing.
    const float start = value (gain);

    fe->beginGesture (gain);
    EXPECT_EQ (records(), 1);
    EXPECT_EQ (fe->history.recordToUndo()->value, start);

    for (float v : { 0.6f, 0.7f, 0.8f })
        edit (gain, v); // far apart, yet nothing is recorded during the drag
    EXPECT_EQ (records(), 1);
    EXPECT_EQ (value (gain), 0.8f);

    fe->endGesture (gain);
    EXPECT_EQ (records(), 1);

    // A drag that returns to where it started leaves no step behind.
    const float qStart = value (q);
    // This drag goes 0.9 and then back to qStart. endGesture drops the record that beginGesture
    // pushed, so only the earlier gain drag's record remains. undoChanged is still set because the
    // history did change.
    fe->beginGesture (q);
    edit (q, 0.9f);
    edit (q, qStart);
    fe->undoChanged = false;
    fe->endGesture (q);
    EXPECT_EQ (records(), 1);
    EXPECT_TRUE (fe->undoChanged);

    // After the drag, changes are recorded again.
    edit (q, 0.2f);
    EXPECT_EQ (records(), 2);

    // Indices outside the list are ignored.
    fe->beginGesture (-1);
    fe->beginGesture (numParams);
    fe->endGesture (numParams);
    EXPECT_EQ (records(), 2);
}

// The three edits are 20 ticks apart, so they merge into one record. That record keeps the value
// from before the first edit, gain's normalised plain 0.0, so one undo goes back past all three.
TEST_F (FrontEnd, EditorChangesMergeByTheClockOfTheHistory)
{
    fe->setParameterWithUndo (gain, 0.6f);
    clock += 20;
    fe->setParameterWithUndo (gain, 0.7f);
    clock += 20;
    fe->setParameterWithUndo (gain, 0.8f);
    ASSERT_EQ (records(), 1);
    EXPECT_EQ (fe->history.recordToUndo()->value, param (gain).toNormalised (0.0));

    ASSERT_TRUE (fe->undo());
    EXPECT_EQ (value (gain), param (gain).toNormalised (0.0));
}

TEST_F (FrontEnd, UnrecordedAndUnchangedValuesAreSetButNotRecorded)
{
    // bypass carries a flag that keeps it out of the history. The value is still set.
    fe->setParameterWithUndo (bypass, 1.0f); // flag 0x10
    EXPECT_EQ (value (bypass), 1.0f);
    EXPECT_EQ (records(), 0);

    // Setting q to its current value pushes no record. It still sets all sixteen low change bits,
    // clears abIdentical and marks the preset modified, so consumers are told even though nothing
    // moved.
    fe->abIdentical = true;
    fe->presetModifiedFlag = false;
    param (q).testAndClearChanged (ParameterChangeMask::allConsumers);
    fe->setParameterWithUndo (q, value (q));
    EXPECT_EQ (records(), 0);
    EXPECT_EQ (param (q).getChangedBits() & 0xffffu, 0xffffu);
    EXPECT_FALSE (fe->abIdentical);
    EXPECT_TRUE (fe->presetModifiedFlag);

    // Outside the list, or not a number: nothing at all.
    fe->undoChanged = false;
    // An index outside the list or a NaN value is dropped before anything happens: no flag and no
    // record, on the editor path and the host path alike.
    fe->presetModifiedFlag = false;
    fe->setParameterWithUndo (numParams, 0.5f);
    fe->setParameterWithUndo (gain, std::nanf (""));
    fe->setParameterFromHost (gain, std::nanf (""));
    EXPECT_FALSE (fe->undoChanged);
    EXPECT_FALSE (fe->presetModifiedFlag);
    EXPECT_EQ (records(), 0);
}

// A host change sets the value and marks the preset modified, but it never pushes a record.
TEST_F (FrontEnd, HostChangesAreNeverRecorded)
{
    fe->setParameterFromHost (freq, 0.9f);
    EXPECT_EQ (value (freq), 0.9f);
    EXPECT_EQ (records(), 0);
    EXPECT_TRUE (fe->presetModifiedFlag);

    // The same value again marks nothing.
    param (freq).testAndClearChanged (ParameterChangeMask::allConsumers);
    // Unlike the editor path above, the same value from the host sets no change bits.
    fe->setParameterFromHost (freq, 0.9f);
    EXPECT_EQ (param (freq).getChangedBits(), 0u);

    // Outside the list only the fallback parameter changes.
    const auto before = snapshot (m());
    // The test picks a value that differs from the current fallback so that the write shows. The
    // fallback is put back at the end so later reads find it as before.
    const float fallback = invalidParameter.getValue();
    fe->setParameterFromHost (numParams + 5, fallback == 0.5f ? 0.25f : 0.5f);
    EXPECT_NE (invalidParameter.getValue(), fallback);
    EXPECT_EQ (snapshot (m()), before);
    invalidParameter.setValue (true, fallback);
}

// Preset 1 stores gain 0.75 and freq 0.25. The reset over gain..display is one
// MultiParameterChange record. display's flag (0x100) keeps its edited 0.0.
TEST_F (FrontEnd, BandResetTakesTheStoredPresetValuesAsOneStep)
{
    fe->selectPreset (1);
    edit (gain, 0.1f);
    edit (freq, 0.9f);
    edit (display, 0.0f);
    const int before = records();

    fe->setParametersWithUndo (gain, display); // display (0x100) is left alone
    EXPECT_EQ (records(), before + 1);
    EXPECT_EQ (fe->history.recordToUndo()->type, UndoActionType::MultiParameterChange);
    EXPECT_EQ (value (gain), 0.75f);
    EXPECT_EQ (value (freq), 0.25f);
    EXPECT_EQ (value (display), 0.0f);
    EXPECT_TRUE (fe->presetModifiedFlag);

    ASSERT_TRUE (fe->undo());
    EXPECT_EQ (value (gain), 0.1f);
    EXPECT_EQ (value (freq), 0.9f);

    // A range that is not inside the list does nothing.
    fe->setParametersWithUndo (q, numParams);
    fe->setParametersWithUndo (q, gain);
    EXPECT_EQ (fe->history.getNumRecords(), before + 1);
}

//==============================================================================
TEST_F (FrontEnd, PresetSelectionAndItsUndoLeaveParametersPresetsDoNotRecall)
{
    // display is left at 0.0 by the preset selection. The record from pushPresetValues holds all
    // values, so its undo sets display to 0.5 as well.
    edit (display, 0.0f);
    m().currentPresetChanged = false;

    fe->selectPreset (1);
    EXPECT_EQ (m().currentPreset, 1);
    EXPECT_TRUE (m().currentPresetChanged);
    EXPECT_TRUE (m().presetLoaded);
    EXPECT_EQ (value (gain), 0.75f);
    EXPECT_EQ (value (display), 0.0f);

    // A whole-values record restores every parameter, those included.
    const std::vector<float> all (numParams, 0.5f);
    fe->pushPresetValues ("PRST001", all.data());
    ASSERT_TRUE (fe->undo());
    EXPECT_EQ (value (display), 0.5f);
    EXPECT_EQ (value (gain), 0.5f);

    // A selection outside the list records a step and changes nothing.
    const int before = fe->history.getUndoPosition();
    // Index 99 still pushes a step, but currentPreset stays 1.
    fe->selectPreset (99);
    EXPECT_EQ (fe->history.getUndoPosition(), before + 1);
    EXPECT_EQ (m().currentPreset, 1);
}

TEST_F (FrontEnd, RevertReturnsAFactoryPresetToItsStoredValues)
{
    // Revert takes the factory preset's stored gain of 0.75, clears the modified flag and leaves a
    // PresetValues record whose undo brings back the edited 0.2.
    fe->selectPreset (1);
    edit (gain, 0.2f);
    EXPECT_TRUE (fe->presetModifiedFlag);

    fe->revertPreset();
    EXPECT_EQ (value (gain), 0.75f);
    EXPECT_FALSE (fe->presetModifiedFlag);
    EXPECT_EQ (fe->history.recordToUndo()->type, UndoActionType::PresetValues);

    ASSERT_TRUE (fe->undo());
    EXPECT_EQ (value (gain), 0.2f);
}

TEST_F (FrontEnd, SavingAndRevertingAUserPresetGoThroughTheFile)
{
    // The expected gain is 0.3 after a round trip through plain units, not 0.3 itself, because the
    // revert reads the preset back from the file.
    fe->selectPreset (2); // USER001
    edit (gain, 0.3f);
    ASSERT_TRUE (fe->saveCurrentPreset());
    EXPECT_FALSE (fe->presetModifiedFlag);
    EXPECT_TRUE (file ("ZMK Vell.conf").existsAsFile());

    edit (gain, 0.9f);
    fe->revertPreset(); // re-read from the file, not the placeholder stored copy
    EXPECT_EQ (value (gain), param (gain).toNormalised (param (gain).toPlain (0.3f)));
    EXPECT_FALSE (fe->presetModifiedFlag);
}

TEST_F (FrontEnd, AFailedSaveLeavesThePresetModified)
{
    // The data folder is a plain file, so nothing can be written below it.
    const auto blocker = folder.getChildFile ("blocked");
    // The data folder variable points below a plain file, so the save fails. It returns false, and
    // the preset stays modified.
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    ::setenv ("QUELLWOOD_LABS_DATA_DIR", blocker.getChildFile ("sub").getFullPathName().toRawUTF8(), 1);

    edit (gain, 0.3f);
    EXPECT_FALSE (fe->saveCurrentPreset());
    EXPECT_TRUE (fe->presetModifiedFlag);
}

TEST_F (FrontEnd, RenamingPresets)
{
    // The Default slot keeps its name until a preset has been chosen; the
    // record pushed for it is dropped again.
    fe->renamePreset (0, "Mine");
    // Slot 0 keeps "Default" while no preset has been chosen. The record pushed for the rename is
    // dropped, but undoChanged is still set.
    EXPECT_EQ (m().workingPresets[0].name, "Default");
    EXPECT_EQ (records(), 0);
    EXPECT_TRUE (fe->undoChanged);

    fe->selectPreset (1);
    const int before = records();
    fe->renamePreset (1, "PRST001"); // own name: pushed and dropped
    EXPECT_EQ (records(), before);

    // A new name for the current preset pushes one record and marks both the names and the preset
    // as changed. A rename of another slot (3) changes the name without a record, and slot 17 is
    // out of range. The undo then restores "PRST001".
    fe->renamePreset (1, "Bright");
    EXPECT_EQ (records(), before + 1);
    EXPECT_EQ (fe->getPresetName (1), "Bright");
    EXPECT_TRUE (m().presetNamesChanged);
    EXPECT_TRUE (m().workingPresets[1].modified);

    // Another slot is renamed without a record.
    fe->renamePreset (3, "Other");
    EXPECT_EQ (fe->getPresetName (3), "Other");
    EXPECT_EQ (records(), before + 1);
    fe->renamePreset (17, "Nowhere");

    ASSERT_TRUE (fe->undo());
    EXPECT_EQ (fe->getPresetName (1), "PRST001");
}

TEST_F (FrontEnd, PresetNamesAndTheirLookup)
{
    // getPresetName gives "N/A" for an emptied name and for indices -1 and 4. presetNameExists
    // ignores case but needs the whole name to match.
    m().workingPresets[2].name.clear();
    EXPECT_EQ (fe->getPresetName (2), "N/A");
    EXPECT_EQ (fe->getPresetName (-1), "N/A");
    EXPECT_EQ (fe->getPresetName (4), "N/A");
    EXPECT_EQ (fe->getPresetName (0), "Default");

    EXPECT_TRUE (fe->presetNameExists ("default"));
    EXPECT_TRUE (fe->presetNameExists ("user002"));
    EXPECT_FALSE (fe->presetNameExists ("Defaults"));
}

//==============================================================================
TEST_F (FrontEnd, ABSwitchKeepsEachSlotsValues)
{
    // copyAToB unlinks the slots and makes B equal to A. The edits on B then clear abIdentical.
    // Switching back restores A's gain of 0.2, while stateB keeps 0.4. display is not part of
    // either slot, so its 0.0 stays through both switches.
    edit (gain, 0.2f);
    fe->copyAToB(); // unlinks, B = A
    EXPECT_TRUE (fe->abIdentical);

    fe->switchABSlot();
    EXPECT_EQ (m().activeSlot, 1);
    edit (gain, 0.4f);
    edit (display, 0.0f); // left alone by A/B actions
    EXPECT_FALSE (fe->abIdentical);

    fe->switchABSlot();
    EXPECT_EQ (m().activeSlot, 0);
    EXPECT_EQ (value (gain), 0.2f);
    EXPECT_EQ (value (display), 0.0f);
    EXPECT_EQ (m().stateB.getValue (gain), 0.4f);

    ASSERT_TRUE (fe->undo()); // back to B
    EXPECT_EQ (m().activeSlot, 1);
    EXPECT_EQ (value (gain), 0.4f);
    EXPECT_EQ (describeUndoRecord (*fe, *fe->history.recordToRedo()), "Restore A/B back to A");
}

TEST_F (FrontEnd, UndoingACopyWhileLinkedOnlyLinksAgain)
{
    // While the slots are linked, the copy's undo only links them again. stateB's values and the
    // live gain stay as they were.
    edit (gain, 0.2f);
    fe->copyAToB();
    EXPECT_FALSE (m().abLinked);
    EXPECT_TRUE (fe->abIdentical);
    const auto b = m().stateB.values;

    ASSERT_TRUE (fe->undo());
    EXPECT_TRUE (m().abLinked);
    EXPECT_EQ (m().stateB.values, b);
    EXPECT_EQ (value (gain), 0.2f);
}

TEST_F (FrontEnd, UndoingACopyIntoTheInactiveSlotRestoresItsValues)
{
    // The setup gives B a gain of 0.9 apart from A, so the copy overwrites it, and the undo must
    // put that 0.9 back.
    fe->copyAToB(); // unlink
    fe->switchABSlot();
    edit (gain, 0.9f); // B live
    fe->switchABSlot(); // B keeps 0.9, A live again
    ASSERT_EQ (m().stateB.getValue (gain), 0.9f);

    edit (freq, 0.1f);
    fe->copyAToB();
    EXPECT_EQ (m().stateB.getValue (gain), m().stateA.getValue (gain));

    const float liveGain = value (gain);
    // The flag is cleared first, so the check below shows that the undo itself sets
    // stateB.modified. The undo leaves the live parameters alone because A is live.
    m().stateB.modified = false;
    ASSERT_TRUE (fe->undo());
    EXPECT_EQ (m().stateB.getValue (gain), 0.9f);
    EXPECT_EQ (value (gain), liveGain); // A is live: parameters untouched
    EXPECT_TRUE (m().stateB.modified);
    EXPECT_FALSE (m().abLinked);

    // Redo and undo again with nothing different: B's flag stays clear.
    ASSERT_TRUE (fe->redo());
    ASSERT_TRUE (fe->undo());
    m().stateB.modified = false;
    ASSERT_TRUE (fe->redo());
    ASSERT_TRUE (fe->undo());
    EXPECT_TRUE (m().stateB.modified);
}

//==============================================================================
TEST_F (FrontEnd, ANewSampleRateMarksTheRateDependentParameters)
{
    // All change bits are cleared first, so only the bits set by setSampleRate remain. A new rate
    // marks freq for all consumers and leaves gain alone. The same rate again marks nothing.
    for (int i = 0; i < numParams; ++i)
        param (i).testAndClearChanged (ParameterChangeMask::allConsumers);

    fe->setSampleRate (44100.0);
    EXPECT_EQ (param (freq).getChangedBits(), ParameterChangeMask::allConsumers);
    EXPECT_EQ (param (gain).getChangedBits(), 0u);
    EXPECT_EQ (fe->sampleRate, 44100.0);

    param (freq).testAndClearChanged (ParameterChangeMask::allConsumers);
    fe->setSampleRate (44100.0);
    EXPECT_EQ (param (freq).getChangedBits(), 0u);

    fe->setSampleRate (48000.0);
    EXPECT_EQ (param (freq).getChangedBits(), ParameterChangeMask::allConsumers);
}

TEST (FrontEndLock, IsRecursiveForItsOwnerAndExclusiveForOthers)
{
    RecursivePriorityMutex mutex;
    // try_lock is run on a separate thread, and the lock is released at once if it was taken, so
    // the main thread's hold is tested as another thread sees it.
    auto othersMayTake = [&]
    {
        bool taken = false;
        std::thread other ([&] { taken = mutex.try_lock(); if (taken) mutex.unlock(); });
        other.join();
        return taken;
    };

    // The owner's second lock succeeds and needs its own unlock. Other threads stay out until both
    // unlocks are done.
    mutex.lock();
    ASSERT_TRUE (mutex.try_lock()); // an operation may call another
    mutex.unlock();
    EXPECT_FALSE (othersMayTake());
    mutex.unlock();
    EXPECT_TRUE (othersMayTake());
}
