#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <vector>

/** The kinds of undoable action. A record always holds the state to go back
    to, so one record serves undo and, after the swap, redo. */
struct UndoActionType
{
    enum : int
    {
        ParameterChange      = 1, // paramIndex, value
        PresetSelection      = 2, // presetIndex
        PresetValues         = 3, // presetName, values
        ABSwitch             = 4, // isSlotB
        CopyAToB             = 5, // linked, values (slot B before the copy)
        CopyBToA             = 6, // linked, values (slot A before the copy)
        PresetRename         = 7, // presetName
        MultiParameterChange = 8  // paramValues
    };
};

/** One undoable action: its kind and the values needed to return to the
    state before it. A plain value type; copying copies every field. */
struct UndoRecord
{
    juce::String presetName;
    int paramIndex = 0;
    float value = 0.0f;
    std::vector<float> values;          // normalised, in parameter-list order
    int presetIndex = 0;
    bool isSlotB = false;
    bool linked = false;
    std::map<int, float> paramValues;   // parameter index -> normalised value
    int type = 0;                       // an UndoActionType; 0 when empty
    juce::uint32 time = 0;              // millisecond counter when pushed or last merged

    /** Back to the empty record, stamped with the given time. */
    void clear (juce::uint32 now);
};

/** The framework's process-wide 32-bit millisecond counter of system up-time.
    Times are only ever compared as unsigned differences, so the counter may
    wrap past 2^32 (about every 49.7 days) without breaking the merge rules. */
juce::uint32 undoMillisecondCounter();

/** Ring of 256 undo records, at most 255 of them in use. The records from
    the oldest up to the undo position can be undone (newest last), those
    from the position up to the newest can be redone.

    Not thread-safe by itself: the parameter front end holds its lock around
    every call. */
class UndoHistory
{
public:
    using Clock = std::function<juce::uint32()>;

    static constexpr int capacity = 256;

    /** Changes of one parameter closer together than this fold into the
        newest record; slower ones that keep coming under refreshTimeMs only
        refresh its time, so a slow continuous change stays one step. */
    static constexpr juce::uint32 mergeTimeMs = 49;
    static constexpr juce::uint32 refreshTimeMs = 1000;

    /** numParams is the length of the value lists records carry. */
    explicit UndoHistory (int numParams);

    int getNumParams() const noexcept               { return numParams; }

    /** The clock every time stamp and merge decision uses; tests inject a
        fake one. An empty clock restores the system counter. */
    void setClock (Clock newClock);
    juce::uint32 now() const;

    /** Appends a copy of r (time stamp included). Every record redo could
        still apply is dropped first; when the ring is full the oldest record
        is dropped. */
    void push (const UndoRecord& r);

    /** Removes the newest undoable record: the callers use it right after
        pushing or inspecting that record. Any redoable records go with it;
        nothing happens when nothing can be undone. */
    void dropNewest();

    /** Pushes a ParameterChange of index back to value, stamped now. */
    void recordParameterEvent (int index, float value);

    /** The undo step for one changed parameter whose value before the change
        is currentValue: folds it into the newest record when that is a
        single or multi change less than mergeTimeMs old, refreshes the time
        of a newest record of the same parameter less than refreshTimeMs old,
        and otherwise pushes a new record. True when a record was pushed. */
    bool recordOrMergeParameterChange (int index, float currentValue);

    bool canUndo() const noexcept                   { return currentIndex != startIndex; }
    bool canRedo() const noexcept                   { return currentIndex != endIndex; }

    /** The record an undo step would apply (just before the position), or
        null when nothing can be undone. */
    const UndoRecord* recordToUndo() const noexcept;
    UndoRecord* recordToUndo() noexcept;

    /** The record a redo step would apply (at the position), or null. */
    const UndoRecord* recordToRedo() const noexcept;

    /** Finishes an undo step: the position moves back one record and that
        slot takes the state captured just before the step was applied. */
    void completeUndo (const UndoRecord& captured);

    /** Finishes a redo step: the slot at the position takes the captured
        state and the position moves on one record. */
    void completeRedo (const UndoRecord& captured);

    /** Number of records held (undoable plus redoable), 0..capacity - 1. */
    int getNumRecords() const noexcept;

    /** Number of records that can be undone: 0 when everything has been
        undone, getNumRecords() when nothing has. This is the form in which a
        stored state keeps the position, since it needs no ring index. */
    int getUndoPosition() const noexcept;

    /** Moves the position without applying anything (restoring a stored
        history whose records describe the current state). The count comes
        from outside, so it is limited to 0..getNumRecords(). */
    void setUndoPosition (int position) noexcept;

    /** The record at a position counted from the oldest (0) to
        getNumRecords() - 1; an empty record for any other position. */
    const UndoRecord& getRecord (int position) const noexcept;

    /** Removes every record. */
    void clear();

    /** Ring indices, for callers that walk the history. */
    int getStartIndex() const noexcept              { return startIndex; }
    int getCurrentIndex() const noexcept            { return currentIndex; }
    int getEndIndex() const noexcept                { return endIndex; }

private:
    static int wrap (int index) noexcept            { return (index % capacity + capacity) % capacity; }

    std::vector<UndoRecord> records;
    int numParams = 0;
    int startIndex = 0;
    int currentIndex = 0;
    int endIndex = 0;
    Clock clock;
};
