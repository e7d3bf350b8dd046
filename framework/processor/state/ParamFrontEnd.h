#pragma once

#include "framework/processor/presets/ParamManager.h"
#include "framework/processor/state/UndoHistory.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#if ! defined (_WIN32)
 #include <pthread.h>
#endif

/** A recursive mutex that lends its owner the priority of a waiting thread,
    so that a host thread with a high priority never waits long behind the
    message thread holding it. Meets BasicLockable and Lockable. */
class RecursivePriorityMutex
{
public:
    RecursivePriorityMutex();
    ~RecursivePriorityMutex();

    void lock();
    void unlock();
    bool try_lock();

private:
   #if defined (_WIN32)
    std::recursive_mutex mutex;
   #else
    pthread_mutex_t mutex;
   #endif

    JUCE_DECLARE_NON_COPYABLE (RecursivePriorityMutex)
};

/** The one door through which the editor, the host-facing code and the
    preset actions change the product's parameters. It owns the manager (the
    parameters with their presets and A/B states), serialises every change
    under one recursive lock, records undoable actions, tracks drag gestures
    and keeps the A/B-identical and preset-modified flags the editor shows.

    Every operation takes `lock` for its whole run. Callers that combine
    several operations, or read the manager or the history directly, hold
    `lock` themselves (ScopedLock). The audio thread never takes it. */
class ParamFrontEnd
{
    // First, so that it is destroyed last: every other member may refer to
    // the parameters it owns.
    std::unique_ptr<ParamManager> manager;

public:
    using ScopedLock = std::lock_guard<RecursivePriorityMutex>;

    /** Takes ownership of the manager. settingsFileName names the product
        settings document in the local data folder that holds the user
        presets. */
    ParamFrontEnd (std::unique_ptr<ParamManager> managerToOwn, const juce::String& settingsFileName);
    ~ParamFrontEnd();

    ParamManager& getManager() const noexcept       { return *manager; }
    int getNumParams() const noexcept               { return manager->capacity; }

    //==============================================================================
    /** A drag of one parameter starts: its start value is recorded (a
        gesture always starts a new record) and changes during the drag
        record nothing. */
    void beginGesture (int index);

    /** The drag ends; one that ended where it began leaves no record. */
    void endGesture (int index);

    /** A change from the editor: recorded or merged (see UndoHistory), then
        set with force. */
    void setParameterWithUndo (int index, float normalised);

    /** A change from host automation: set when it differs, never recorded. */
    void setParameterFromHost (int index, float normalised);

    /** Resets parameters first..last (inclusive) to the current preset's
        stored values as one undoable step (a band reset). */
    void setParametersWithUndo (int first, int last);

    //==============================================================================
    /** Makes a preset current and loads its values (undoable). */
    void selectPreset (int presetIndex);

    /** Returns the current preset to its stored version (undoable). */
    void revertPreset();

    /** Writes the current preset to the user-preset file. Not undoable.
        False when the file could not be written; the preset then still
        counts as modified. */
    bool saveCurrentPreset();

    /** Renames a preset; the current one undoably. */
    void renamePreset (int presetIndex, const juce::String& name);

    /** The working preset's name; "N/A" when it is empty or the index names
        no preset. */
    juce::String getPresetName (int presetIndex) const;

    /** True when a working preset has this name, compared without regard to
        case. */
    bool presetNameExists (const juce::String& name) const;

    //==============================================================================
    /** Pushes a record of kind PresetSelection, PresetValues or ABSwitch
        with the given fields, stamped now. values holds getNumParams()
        entries (none are read when it is null). */
    void pushPresetSelection (int presetIndex);
    void pushPresetValues (const juce::String& name, const float* values);
    void pushABSwitch (int slot);

    //==============================================================================
    /** One undo or redo step: captures the state the record would change,
        applies the record and stores the captured state in its place, so the
        same slot then serves the other direction. False when there was no
        step to take. The caller tells the host afterwards. */
    bool undo();
    bool redo();

    /** The A/B switch: the live values go into the slot being left and the
        other slot's values become live (undoable). */
    void switchABSlot();

    /** Copy A>B and B>A (undoable). */
    void copyAToB();
    void copyBToA();

    //==============================================================================
    /** A new processing rate: the rate-dependent parameters are marked
        changed so that every consumer applies them again. */
    void setSampleRate (double rate);

    /** Recomputes abIdentical: every live value equals the inactive slot's. */
    void updateABIdentical();

    //==============================================================================
    mutable RecursivePriorityMutex lock;

    const juce::String productSettingsFileName;
    const juce::String productSettingsFile;

    /** Change count of the shared settings document the editor last applied. */
    juce::uint32 settingsChangeCount = 0;

    /** Read by the editor's refresh without the lock. */
    std::atomic<bool> abIdentical { false };
    std::atomic<bool> presetModifiedFlag { false };

    /** A record was pushed, dropped or swapped since the editor last looked;
        the editor clears it, the state reader reads it. */
    std::atomic<bool> undoChanged { false };

    double sampleRate = 0.0;

    UndoHistory history;

    /** Host order and old-automation scaling, filled by the product. */
    bool hostIndexRemap = false;
    std::vector<int> hostToInternal;
    std::vector<int> internalToHost;
    std::map<int, float> LegacyAutomationScale;

private:
    /** What every undo or redo step ends with. */
    void finishStep();

    /** The A/B copy of one state into the other, with its undo record. */
    void copyState (bool toB);

    bool inGesture (int index) const;

    std::vector<bool> gestureBits;

    JUCE_DECLARE_NON_COPYABLE (ParamFrontEnd)
};
