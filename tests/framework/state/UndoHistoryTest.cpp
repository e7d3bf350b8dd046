// The undo ring on its own: pushing, dropping, the position, wrapping past
// 255 records, and the merge rules driven by a fake millisecond counter.
#include "framework/processor/state/UndoHistory.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
struct FakeClock
{
    juce::uint32 ms = 1000;
    UndoHistory::Clock fn() { return [this] { return ms; }; }
};

UndoRecord presetSelection (int preset)
{
    UndoRecord r;
    r.type = UndoActionType::PresetSelection;
    r.presetIndex = preset;
    return r;
}

// The preset indices of every record, oldest first.
std::vector<int> presetsHeld (const UndoHistory& h)
{
    std::vector<int> out;
    for (int i = 0; i < h.getNumRecords(); ++i)
        out.push_back (h.getRecord (i).presetIndex);
    return out;
}
}

//==============================================================================
TEST (UndoHistoryRing, StartsEmptyAndDropOnEmptyDoesNothing)
{
    UndoHistory h (5);
    EXPECT_EQ (h.getNumParams(), 5);
    EXPECT_FALSE (h.canUndo());
    EXPECT_FALSE (h.canRedo());
    EXPECT_EQ (h.getNumRecords(), 0);
    EXPECT_EQ (h.getRecord (0).type, 0);

    h.dropNewest();
    EXPECT_EQ (h.getNumRecords(), 0);
    EXPECT_EQ (h.getStartIndex(), 0);
    EXPECT_EQ (h.getEndIndex(), 0);
}

TEST (UndoHistoryRing, KeepsTheNewest255AfterWrapping)
{
    UndoHistory h (1);

    for (int i = 0; i < 300; ++i)
        h.push (presetSelection (i));

    ASSERT_EQ (h.getNumRecords(), 255);
    EXPECT_EQ (h.getUndoPosition(), 255);
    EXPECT_EQ (h.getRecord (0).presetIndex, 45);
    EXPECT_EQ (h.getRecord (254).presetIndex, 299);

    // Undo with a swap that stores the negated index, as a capture would.
    int steps = 0;
    while (auto* r = h.recordToUndo())
    {
        auto opposite = *r;
        opposite.presetIndex = -r->presetIndex;
        h.completeUndo (opposite);
        ++steps;
    }

    EXPECT_EQ (steps, 255);
    EXPECT_EQ (h.getUndoPosition(), 0);
    EXPECT_TRUE (h.canRedo());
    EXPECT_EQ (h.getRecord (0).presetIndex, -45);
    EXPECT_EQ (h.getRecord (254).presetIndex, -299);

    // Redo runs forward through the same slots in the same order.
    ASSERT_NE (h.recordToRedo(), nullptr);
    EXPECT_EQ (h.recordToRedo()->presetIndex, -45);
    h.completeRedo (presetSelection (45));
    EXPECT_EQ (h.getUndoPosition(), 1);
    EXPECT_EQ (h.recordToUndo()->presetIndex, 45);
}

TEST (UndoHistoryRing, PushAfterUndoDropsEveryRedoRecord)
{
    UndoHistory h (1);
    for (int i = 1; i <= 4; ++i)
        h.push (presetSelection (i));

    h.completeUndo (presetSelection (40));
    h.completeUndo (presetSelection (30));
    ASSERT_EQ (h.getUndoPosition(), 2);

    h.push (presetSelection (9));
    EXPECT_EQ (presetsHeld (h), (std::vector<int> { 1, 2, 9 }));
    EXPECT_FALSE (h.canRedo());
}

TEST (UndoHistoryRing, DropNewestRemovesTheRecordJustPushed)
{
    UndoHistory h (1);
    h.push (presetSelection (1));
    h.push (presetSelection (2));
    h.dropNewest();
    EXPECT_EQ (presetsHeld (h), (std::vector<int> { 1 }));
    EXPECT_FALSE (h.canRedo());

    // With everything undone there is nothing before the position to drop.
    h.completeUndo (presetSelection (10));
    h.dropNewest();
    EXPECT_EQ (presetsHeld (h), (std::vector<int> { 10 }));
    EXPECT_TRUE (h.canRedo());
}

TEST (UndoHistoryRing, PushCopiesEveryFieldAndResetsTheSlot)
{
    UndoHistory h (3);
    UndoRecord full;
    full.type = UndoActionType::MultiParameterChange;
    full.paramValues = { { 1, 0.25f }, { 2, 0.5f } };
    full.values = { 0.1f, 0.2f, 0.3f };
    full.presetName = "Name";
    full.time = 77;
    h.push (full);

    const auto& held = h.getRecord (0);
    EXPECT_EQ (held.paramValues, full.paramValues);
    EXPECT_EQ (held.values, full.values);
    EXPECT_EQ (held.presetName, "Name");
    EXPECT_EQ (held.time, 77u);

    // The slot reused after a drop holds nothing of the earlier record.
    h.dropNewest();
    h.push (presetSelection (4));
    EXPECT_TRUE (h.getRecord (0).paramValues.empty());
    EXPECT_TRUE (h.getRecord (0).values.empty());
    EXPECT_TRUE (h.getRecord (0).presetName.isEmpty());
}

TEST (UndoHistoryRing, PositionZeroIsRepresentableAndOutsideCountsAreLimited)
{
    UndoHistory h (1);
    for (int i = 0; i < 300; ++i) // wrapped, so the start is not ring index 0
        h.push (presetSelection (i));

    struct Case { int asked; int expected; };
    for (auto c : { Case { 0, 0 }, Case { 7, 7 }, Case { 255, 255 }, Case { 256, 255 },
                    Case { -1, 0 }, Case { 1 << 30, 255 }, Case { INT_MIN, 0 } })
    {
        h.setUndoPosition (c.asked);
        EXPECT_EQ (h.getUndoPosition(), c.expected) << c.asked;
        EXPECT_EQ (h.canUndo(), c.expected > 0);
        EXPECT_EQ (h.canRedo(), c.expected < 255);
        EXPECT_EQ (h.getNumRecords(), 255);
    }

    h.setUndoPosition (0);
    EXPECT_EQ (h.recordToUndo(), nullptr);
    EXPECT_EQ (h.recordToRedo()->presetIndex, 45);

    UndoHistory empty (1);
    empty.setUndoPosition (3);
    EXPECT_EQ (empty.getUndoPosition(), 0);
}

//==============================================================================
class UndoMerge : public ::testing::Test
{
protected:
    void SetUp() override { h.setClock (clock.fn()); }

    // A change of index whose value before the change was before, at time t.
    bool change (juce::uint32 t, int index, float before)
    {
        clock.ms = t;
        return h.recordOrMergeParameterChange (index, before);
    }

    FakeClock clock;
    UndoHistory h { 10 };
};

TEST_F (UndoMerge, ChangesOfOneParameter20MsApartFold)
{
    EXPECT_TRUE (change (1000, 4, 0.1f));
    EXPECT_FALSE (change (1020, 4, 0.2f));
    EXPECT_FALSE (change (1040, 4, 0.3f));

    ASSERT_EQ (h.getNumRecords(), 1);
    const auto& r = h.getRecord (0);
    EXPECT_EQ (r.type, UndoActionType::ParameterChange);
    EXPECT_EQ (r.paramIndex, 4);
    EXPECT_EQ (r.value, 0.1f);
    EXPECT_EQ (r.time, 1040u);
}

TEST_F (UndoMerge, TwoParametersFoldIntoOneMultiChange)
{
    change (1000, 3, 0.3f);
    change (1010, 7, 0.7f);
    change (1050, 3, 0.9f); // 40 ms after the second: keeps 3's first value

    ASSERT_EQ (h.getNumRecords(), 1);
    const auto& r = h.getRecord (0);
    EXPECT_EQ (r.type, UndoActionType::MultiParameterChange);
    EXPECT_EQ (r.paramIndex, 0);
    EXPECT_EQ (r.value, 0.0f);
    EXPECT_EQ (r.paramValues, (std::map<int, float> { { 3, 0.3f }, { 7, 0.7f } }));
    EXPECT_EQ (r.time, 1050u);
}

TEST_F (UndoMerge, TheFoldWindowEndsAfter49Ms)
{
    struct Case { juce::uint32 gap; bool folds; };
    for (auto c : { Case { 0, true }, Case { 48, true }, Case { 49, true }, Case { 50, false }, Case { 999, false } })
    {
        h.clear();
        change (5000, 1, 0.1f);
        change (5000 + c.gap, 2, 0.2f); // another parameter: only a fold joins them
        EXPECT_EQ (h.getNumRecords(), c.folds ? 1 : 2) << c.gap;
    }
}

TEST_F (UndoMerge, SlowChangesOfOneParameterStayOneStepUntilAPauseOf1000Ms)
{
    juce::uint32 t = 2000;
    change (t, 5, 0.5f);
    for (int i = 0; i < 33; ++i) // ten seconds of changes 300 ms apart
        change (t += 300, 5, 0.5f + (float) i * 0.01f);

    ASSERT_EQ (h.getNumRecords(), 1);
    EXPECT_EQ (h.getRecord (0).value, 0.5f);
    EXPECT_EQ (h.getRecord (0).time, t);

    EXPECT_FALSE (change (t += 999, 5, 0.9f));
    EXPECT_EQ (h.getNumRecords(), 1);

    EXPECT_TRUE (change (t += 1000, 5, 0.95f));
    ASSERT_EQ (h.getNumRecords(), 2);
    EXPECT_EQ (h.getRecord (1).value, 0.95f);
}

TEST_F (UndoMerge, RefreshAppliesToAMultiChangeHoldingTheParameterOnly)
{
    change (1000, 1, 0.1f);
    change (1010, 2, 0.2f);
    EXPECT_FALSE (change (1500, 2, 0.25f)); // held: time refreshed
    EXPECT_EQ (h.getRecord (0).time, 1500u);
    EXPECT_EQ (h.getRecord (0).paramValues.at (2), 0.2f);

    EXPECT_TRUE (change (1600, 3, 0.3f)); // not held and too late to fold
    EXPECT_EQ (h.getNumRecords(), 2);
}

TEST_F (UndoMerge, OtherRecordKindsAndUndoneRecordsAreNeverMergedInto)
{
    h.push (presetSelection (2));
    EXPECT_TRUE (change (1000, 1, 0.1f));
    EXPECT_EQ (h.getNumRecords(), 2);

    // Undo the change: the newest undoable record is the preset selection.
    h.completeUndo (*h.recordToUndo());
    EXPECT_TRUE (change (1005, 1, 0.2f));
    EXPECT_EQ (h.getNumRecords(), 2);
    EXPECT_EQ (h.getRecord (1).value, 0.2f);
}

TEST_F (UndoMerge, TheCounterWrappingPast2To32KeepsTheRules)
{
    const juce::uint32 nearEnd = 0xffffffffu - 10u;

    change (nearEnd, 6, 0.6f);
    EXPECT_FALSE (change (nearEnd + 20u, 6, 0.7f));       // wraps to 9: 20 ms later
    EXPECT_FALSE (change (nearEnd + 60u, 8, 0.8f));          // 40 ms later: fold
    EXPECT_EQ (h.getNumRecords(), 1);
    EXPECT_EQ (h.getRecord (0).type, UndoActionType::MultiParameterChange);

    EXPECT_FALSE (change (nearEnd + 900u, 8, 0.85f)); // refresh across the wrap
    EXPECT_TRUE (change (nearEnd + 1900u, 8, 0.9f));  // 1000 ms pause
    EXPECT_EQ (h.getNumRecords(), 2);

    // A record stamped just after the wrap and a clock just before it (a
    // difference of almost 2^32) is old, not new.
    h.clear();
    change (5, 1, 0.1f);
    EXPECT_TRUE (change (2, 2, 0.2f));
}
