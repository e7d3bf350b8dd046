/*
 * Keeps undo records in a fixed ring addressed by three indices, all reduced by wrap: startIndex
 * is the oldest record, currentIndex the undo position and endIndex one past the newest. Records
 * before currentIndex can be undone; those from it up to endIndex can be redone. Undo and redo
 * take two steps: the caller reads recordToUndo or recordToRedo and applies it, then calls
 * completeUndo or completeRedo with the state captured beforehand, which is swapped into the same
 * slot.
 */
#include "framework/processor/state/UndoHistory.h"

void UndoRecord::clear (juce::uint32 now)
{
    presetName = {};
    paramIndex = 0;
    value = 0.0f;
    values.clear();
    presetIndex = 0;
    isSlotB = false;
    linked = false;
    paramValues.clear();
    type = 0;
    time = now;
}

juce::uint32 undoMillisecondCounter()
{
    return juce::Time::getMillisecondCounter();
}

//==============================================================================
UndoHistory::UndoHistory (int numParamsToUse)
    : records ((size_t) capacity), numParams (juce::jmax (0, numParamsToUse))
{
    // One stamp is taken once and shared by every slot.
    const auto t = now();

    for (auto& r : records)
        r.clear (t);
}

void UndoHistory::setClock (Clock newClock)
{
    clock = std::move (newClock);
}

juce::uint32 UndoHistory::now() const
{
    // An empty std::function tests false, so clearing the clock falls back to the system counter.
    return clock ? clock() : undoMillisecondCounter();
}

void UndoHistory::push (const UndoRecord& r)
{
    // Moving the end back to the position discards every redoable record before the write.
    endIndex = currentIndex;

    auto& slot = records[(size_t) endIndex];
    slot.clear (r.time);
    slot = r;

    endIndex = wrap (endIndex + 1);
    currentIndex = endIndex;

    // With start 0 and 255 records, end is 255. The push writes slot 255 and end wraps to 0, equal
    // to start, so start moves to 1 and one slot always stays free, keeping start equal to end
    // meaning empty.
    if (currentIndex == startIndex)
        startIndex = wrap (startIndex + 1);
}

void UndoHistory::dropNewest()
{
    // The record dropped is the one before the position, the one the callers
    // have just pushed or inspected. Should anything be redoable (never the
    // case for those callers), it goes too, so that the position can never
    // end up past a record whose change has been undone.
    if (! canUndo())
        return;

    // Both end and position step back one, so the dropped slot becomes the new end.
    endIndex = wrap (currentIndex - 1);
    records[(size_t) endIndex].clear (now());
    currentIndex = endIndex;
}

void UndoHistory::recordParameterEvent (int index, float v)
{
    UndoRecord r;
    r.clear (now());
    r.type = UndoActionType::ParameterChange;
    r.paramIndex = index;
    r.value = v;
    push (r);
}

bool UndoHistory::recordOrMergeParameterChange (int index, float currentValue)
{
    // One reading serves both the age test and the new stamp, so the two cannot disagree.
    const auto t = now();

    if (auto* newest = recordToUndo())
    {
        const bool single = newest->type == UndoActionType::ParameterChange;
        const bool multi = newest->type == UndoActionType::MultiParameterChange;

        if (single || multi)
        {
            // For example, a record stamped 4294967290 and a current time of 10 give an elapsed
            // time of 16.
            const juce::uint32 elapsed = t - newest->time; // wraps with the counter

            if (elapsed <= mergeTimeMs)
            {
                // The old single value moves into the map before the record changes type, so the
                // first parameter's value to go back to survives.
                if (single && newest->paramIndex != index)
                {
                    newest->type = UndoActionType::MultiParameterChange;
                    newest->paramValues.clear();
                    newest->paramValues[newest->paramIndex] = newest->value;
                    newest->paramIndex = 0;
                    newest->value = 0.0f;
                }

                // The first value recorded for a parameter is the one to go
                // back to; later ones in the same burst are in-between values.
                if (newest->type == UndoActionType::MultiParameterChange)
                    newest->paramValues.emplace (index, currentValue);

                // Refreshing the stamp on every merge means changes arriving under 49 ms apart
                // keep merging for as long as they continue.
                newest->time = t;
                return false;
            }

            const bool sameParameter = single ? newest->paramIndex == index
                                              : newest->paramValues.count (index) != 0;

            // A change 300 ms after the last one only refreshes the stamp when it is to a
            // parameter the record already holds. Any other parameter, or any gap of 1000 ms or
            // more, pushes a new record.
            if (elapsed < refreshTimeMs && sameParameter)
            {
                newest->time = t;
                return false;
            }
        }
    }

    recordParameterEvent (index, currentValue);
    return true;
}

const UndoRecord* UndoHistory::recordToUndo() const noexcept
{
    // wrap turns a position of 0 into 255, the slot before it in the ring.
    return canUndo() ? &records[(size_t) wrap (currentIndex - 1)] : nullptr;
}

UndoRecord* UndoHistory::recordToUndo() noexcept
{
    return canUndo() ? &records[(size_t) wrap (currentIndex - 1)] : nullptr;
}

const UndoRecord* UndoHistory::recordToRedo() const noexcept
{
    return canRedo() ? &records[(size_t) currentIndex] : nullptr;
}

void UndoHistory::completeUndo (const UndoRecord& captured)
{
    if (! canUndo())
        return;

    currentIndex = wrap (currentIndex - 1);
    // The applied record is replaced by its opposite, so the same slot now serves a redo.
    records[(size_t) currentIndex] = captured;
}

void UndoHistory::completeRedo (const UndoRecord& captured)
{
    if (! canRedo())
        return;

    records[(size_t) currentIndex] = captured;
    currentIndex = wrap (currentIndex + 1);
}

int UndoHistory::getNumRecords() const noexcept
{
    // For example, start 200 and end 10 give wrap(-190), which is 66.
    return wrap (endIndex - startIndex);
}

int UndoHistory::getUndoPosition() const noexcept
{
    return wrap (currentIndex - startIndex);
}

void UndoHistory::setUndoPosition (int position) noexcept
{
    currentIndex = wrap (startIndex + juce::jlimit (0, getNumRecords(), position));
}

const UndoRecord& UndoHistory::getRecord (int position) const noexcept
{
    // A function-local static gives every out-of-range lookup a lasting empty record to refer to.
    static const UndoRecord empty;

    if (position < 0 || position >= getNumRecords())
        return empty;

    return records[(size_t) wrap (startIndex + position)];
}

void UndoHistory::clear()
{
    const auto t = now();

    for (auto& r : records)
        r.clear (t);

    // All three indices coincide, which is the empty state.
    startIndex = currentIndex = endIndex = 0;
}
