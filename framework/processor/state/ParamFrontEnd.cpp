/*
 * Implements the lock and the single entry point through which the editor, host automation and
 * preset actions change parameters. Apart from setSampleRate, every operation runs under the
 * recursive lock, either directly or through its caller, so operations that call one another
 * relock on the same thread without deadlocking. Editor changes first push or merge an undo
 * record, then set the parameter, clear abIdentical and raise presetModifiedFlag. Preset
 * selection, A/B switching, undo and redo all apply their effect through applyUndoRecord, so a
 * forward action and undoing back to it follow one path.
 */
#include "framework/processor/state/ParamFrontEnd.h"

#include "framework/processor/settings/GlobalSettings.h"
#include "framework/processor/settings/LocalData.h"
#include "framework/processor/presets/PresetStore.h"
#include "framework/processor/state/UndoActions.h"

#include <cmath>

//==============================================================================
#if defined (_WIN32)
RecursivePriorityMutex::RecursivePriorityMutex() = default;
RecursivePriorityMutex::~RecursivePriorityMutex() = default;
void RecursivePriorityMutex::lock()     { mutex.lock(); }
void RecursivePriorityMutex::unlock()   { mutex.unlock(); }
bool RecursivePriorityMutex::try_lock() { return mutex.try_lock(); }
#else
// The attributes only configure init. The recursive type lets the owning thread lock again, and
// priority inheritance is requested only where the platform advertises it.
RecursivePriorityMutex::RecursivePriorityMutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init (&attributes);
    pthread_mutexattr_settype (&attributes, PTHREAD_MUTEX_RECURSIVE);
   #if defined (_POSIX_THREAD_PRIO_INHERIT) && _POSIX_THREAD_PRIO_INHERIT > 0
    pthread_mutexattr_setprotocol (&attributes, PTHREAD_PRIO_INHERIT);
   #endif
    pthread_mutex_init (&mutex, &attributes);
    // Destroying the attributes after init leaves the initialised mutex unaffected.
    pthread_mutexattr_destroy (&attributes);
}

RecursivePriorityMutex::~RecursivePriorityMutex()  { pthread_mutex_destroy (&mutex); }
void RecursivePriorityMutex::lock()                 { pthread_mutex_lock (&mutex); }
void RecursivePriorityMutex::unlock()               { pthread_mutex_unlock (&mutex); }
// Any nonzero result, such as EBUSY, counts as not acquired.
bool RecursivePriorityMutex::try_lock()             { return pthread_mutex_trylock (&mutex) == 0; }
#endif

//==============================================================================
namespace
{
// A notUndoable parameter is still set normally but never enters the history.
bool recordable (const Parameter& p)
{
    return (p.getFlags() & ParameterFlags::notUndoable) == 0;
}

// A notInPresets parameter keeps its live value when a preset or slot is applied.
bool recalledByPresets (const Parameter& p)
{
    return (p.getFlags() & ParameterFlags::notInPresets) == 0;
}
}

// manager is declared first, so it is initialised before the history and gestureBits are sized
// from its capacity.
ParamFrontEnd::ParamFrontEnd (std::unique_ptr<ParamManager> managerToOwn, const juce::String& settingsFileName)
    : manager (std::move (managerToOwn)),
      productSettingsFileName (settingsFileName),
      productSettingsFile (getLocalDataFile (settingsFileName)),
      history (manager->capacity),
      gestureBits ((size_t) manager->capacity, false)
{
}

ParamFrontEnd::~ParamFrontEnd() = default;

// An out-of-range index reads as not in a gesture instead of indexing past gestureBits.
bool ParamFrontEnd::inGesture (int index) const
{
    return index >= 0 && index < (int) gestureBits.size() && gestureBits[(size_t) index];
}

//==============================================================================
void ParamFrontEnd::beginGesture (int index)
{
    const ScopedLock sl (lock);

    if (index < 0 || index >= manager->capacity)
        return;

    auto& p = manager->getParameter (index);
    // This always pushes a fresh record of the start value. While gestureBits is set,
    // setParameterWithUndo records nothing, so the whole drag undoes to this value.
    if (recordable (p))
    {
        history.recordParameterEvent (index, p.getValue());
        undoChanged = true;
    }

    gestureBits[(size_t) index] = true;
}

void ParamFrontEnd::endGesture (int index)
{
    const ScopedLock sl (lock);

    if (index < 0 || index >= manager->capacity)
        return;

    auto& p = manager->getParameter (index);
    // The drop below happens only if nothing was pushed since beginGesture and the value is
    // exactly back where it began. For example, a drag from 0.5 to 0.7 and back to 0.5 leaves no
    // record.
    const auto* newest = history.recordToUndo();

    if (newest != nullptr && newest->type == UndoActionType::ParameterChange && newest->paramIndex == index
        && newest->value == p.getValue() && recordable (p))
    {
        history.dropNewest();
        updateABIdentical();
        undoChanged = true;
    }

    gestureBits[(size_t) index] = false;
}

void ParamFrontEnd::setParameterWithUndo (int index, float normalised)
{
    const ScopedLock sl (lock);

    // A NaN is no value (the parameter refuses it), so it is no change either.
    if (index < 0 || index >= manager->capacity || std::isnan (normalised))
        return;

    auto& p = manager->getParameter (index);
    const float current = p.getValue();

    // Nothing is recorded during a drag, because its start is already in the history. An unchanged
    // value is not recorded either. undoChanged is raised only when the history call returns true.
    if (! inGesture (index) && recordable (p) && ! (normalised == current))
        if (history.recordOrMergeParameterChange (index, current))
            undoChanged = true;

    p.setValue (true, normalised);
    abIdentical = false;
    presetModifiedFlag = true;
}

void ParamFrontEnd::setParameterFromHost (int index, float normalised)
{
    const ScopedLock sl (lock);

    // Callers must pass a valid index, since it is not range-checked here. An equal value returns
    // early and leaves both flags as they were; NaN never compares equal, so the isnan test
    // catches it.
    auto& p = manager->getParameter (index);
    if (p.getValue() == normalised || std::isnan (normalised))
        return;

    p.setValue (true, normalised);
    abIdentical = false;
    presetModifiedFlag = true;
}

void ParamFrontEnd::setParametersWithUndo (int first, int last)
{
    const ScopedLock sl (lock);

    // The callers pass a band's own range; anything else names no parameter.
    if (first < 0 || last >= manager->capacity || first > last)
        return;

    // The snapshot of the live values, indexed by parameter number, is taken before anything is
    // reset, so one undo restores the whole range.
    UndoRecord r;
    r.clear (history.now());
    r.type = UndoActionType::MultiParameterChange;
    for (int i = first; i <= last; ++i)
        r.paramValues[i] = manager->getParameter (i).getValue();

    history.push (r);
    undoChanged = true;

    auto& m = *manager;
    auto& working = m.workingPresets[(size_t) m.currentPreset];
    const auto& stored = m.storedPresets[(size_t) m.currentPreset];

    // The working preset is reset first and the live parameters are then taken from it. For
    // example, first 4 and last 7 reset four entries.
    for (int i = first; i <= last; ++i)
        working.setValue (i, stored.getValue (i));

    for (int i = first; i <= last; ++i)
        if (auto& p = m.getParameter (i); recalledByPresets (p))
            p.setValue (true, working.getValue (i));

    updateABIdentical();
    presetModifiedFlag = true;
}

//==============================================================================
void ParamFrontEnd::selectPreset (int presetIndex)
{
    const ScopedLock sl (lock);

    // The previous index is pushed before the load, so undo returns to that preset.
    pushPresetSelection (manager->currentPreset);
    undoChanged = true;

    // Loading a preset is exactly what undoing back to it does.
    UndoRecord load;
    load.type = UndoActionType::PresetSelection;
    load.presetIndex = presetIndex;
    applyUndoRecord (*this, load);

    updateABIdentical();
    // The flag comes from the manager because the newly current preset may already carry unsaved
    // edits.
    presetModifiedFlag = manager->isCurrentPresetModified();
}

void ParamFrontEnd::revertPreset()
{
    const ScopedLock sl (lock);

    auto& m = *manager;
    std::vector<float> live ((size_t) m.capacity);
    for (int i = 0; i < m.capacity; ++i)
        live[(size_t) i] = m.getParameter (i).getValue();

    pushPresetValues (m.workingPresets[(size_t) m.currentPreset].name, live.data());
    undoChanged = true;

    // Factory slots other than 0 revert in memory. Slot 0 does so only while it has no content.
    // Every other case, including slot 0 with content, reloads from the settings file.
    const bool factorySlot = m.currentPreset < m.numFactoryPresets;
    const bool factoryDefault = m.currentPreset == 0 && ! m.workingPresets[0].hasContent;

    if (factorySlot && (m.currentPreset != 0 || factoryDefault))
    {
        m.revertCurrentPreset();
    }
    else
    {
        // The global reloadLock is taken after this object's lock, the same order
        // saveCurrentPreset uses.
        const juce::ScopedLock reload (GlobalSettings::getShared().reloadLock);
        m.reloadPresetFromStore (productSettingsFileName);
    }

    updateABIdentical();
    presetModifiedFlag = false;
}

bool ParamFrontEnd::saveCurrentPreset()
{
    const ScopedLock sl (lock);
    const juce::ScopedLock reload (GlobalSettings::getShared().reloadLock);

    // Only a preset that reached the file counts as saved; otherwise the
    // editor keeps showing it as modified.
    const bool saved = savePresetToStore (*manager, productSettingsFileName);
    if (saved)
        presetModifiedFlag = false;

    return saved;
}

void ParamFrontEnd::renamePreset (int presetIndex, const juce::String& name)
{
    const ScopedLock sl (lock);

    auto& m = *manager;
    if (presetIndex < 0 || presetIndex >= m.getNumPresets())
        return;

    auto& preset = m.workingPresets[(size_t) presetIndex];
    // Slot 0 keeps its name until a preset has been loaded into it.
    const bool nameMayChange = presetIndex != 0 || m.presetLoaded;

    auto rename = [&]
    {
        preset.name = name;
        preset.modified = true;
        m.presetNamesChanged = true;
        presetModifiedFlag = true;
    };

    if (presetIndex != m.currentPreset)
    {
        if (nameMayChange && preset.name != name)
            rename();
        return;
    }

    // The record is pushed before it is known whether the name changes. It is dropped again when
    // it does not, though undoChanged stays raised.
    UndoRecord r;
    r.clear (history.now());
    r.type = UndoActionType::PresetRename;
    r.presetName = preset.name;
    history.push (r);
    undoChanged = true;

    if (nameMayChange && preset.name != name)
        rename();
    else
        history.dropNewest();
}

juce::String ParamFrontEnd::getPresetName (int presetIndex) const
{
    const ScopedLock sl (lock);

    if (presetIndex < 0 || presetIndex >= manager->getNumPresets())
        return "N/A";

    const auto& name = manager->workingPresets[(size_t) presetIndex].name;
    return name.isEmpty() ? juce::String ("N/A") : name;
}

bool ParamFrontEnd::presetNameExists (const juce::String& name) const
{
    const ScopedLock sl (lock);

    // Both sides are lowercased, so "Lead" matches "lead".
    const auto wanted = name.toLowerCase();
    for (const auto& preset : manager->workingPresets)
        if (preset.name.toLowerCase() == wanted)
            return true;

    return false;
}

//==============================================================================
void ParamFrontEnd::pushPresetSelection (int presetIndex)
{
    const ScopedLock sl (lock);

    UndoRecord r;
    r.clear (history.now());
    r.type = UndoActionType::PresetSelection;
    r.presetIndex = presetIndex;
    history.push (r);
}

void ParamFrontEnd::pushPresetValues (const juce::String& name, const float* values)
{
    const ScopedLock sl (lock);

    UndoRecord r;
    r.clear (history.now());
    r.type = UndoActionType::PresetValues;
    r.presetName = name;
    // Exactly history.getNumParams() floats are copied, so a non-null buffer must hold at least
    // that many.
    if (values != nullptr)
        r.values.assign (values, values + history.getNumParams());
    history.push (r);
}

void ParamFrontEnd::pushABSwitch (int slot)
{
    const ScopedLock sl (lock);

    UndoRecord r;
    r.clear (history.now());
    r.type = UndoActionType::ABSwitch;
    // Any nonzero slot means B.
    r.isSlotB = slot != 0;
    history.push (r);
}

//==============================================================================
bool ParamFrontEnd::undo()
{
    const ScopedLock sl (lock);

    const auto* newest = history.recordToUndo();
    if (newest == nullptr)
        return false;

    // The record is copied because completeUndo overwrites the slot that newest points into.
    const UndoRecord r = *newest;
    UndoRecord opposite;
    // The opposite record must be captured before applying, since it has to hold the state this
    // step is about to overwrite.
    captureUndoRecord (*this, opposite, r.type, r.paramIndex, r.paramValues);
    applyUndoRecord (*this, r);
    history.completeUndo (opposite);

    finishStep();
    return true;
}

bool ParamFrontEnd::redo()
{
    const ScopedLock sl (lock);

    const auto* next = history.recordToRedo();
    if (next == nullptr)
        return false;

    const UndoRecord r = *next;
    UndoRecord opposite;
    captureUndoRecord (*this, opposite, r.type, r.paramIndex, r.paramValues);
    applyUndoRecord (*this, r);
    history.completeRedo (opposite);

    finishStep();
    return true;
}

void ParamFrontEnd::finishStep()
{
    updateABIdentical();
    presetModifiedFlag = manager->isCurrentPresetModified();
    undoChanged = true;
}

void ParamFrontEnd::switchABSlot()
{
    const ScopedLock sl (lock);

    auto& m = *manager;
    // The record names the slot being left, which is what undo returns to.
    pushABSwitch (m.activeSlot);
    undoChanged = true;

    // The switch is what undoing back to the other slot does.
    UndoRecord target;
    target.type = UndoActionType::ABSwitch;
    target.isSlotB = m.activeSlot == 0;
    applyUndoRecord (*this, target);

    presetModifiedFlag = m.isCurrentPresetModified();
}

void ParamFrontEnd::copyAToB()  { copyState (true); }
void ParamFrontEnd::copyBToA()  { copyState (false); }

void ParamFrontEnd::copyState (bool toB)
{
    const ScopedLock sl (lock);

    auto& m = *manager;
    UndoRecord r;
    // The undo record is captured before syncPresetState and the copy change anything.
    captureUndoRecord (*this, r, toB ? UndoActionType::CopyAToB : UndoActionType::CopyBToA, 0, {});
    history.push (r);
    undoChanged = true;

    m.syncPresetState();

    auto& target = toB ? m.stateB : m.stateA;
    target = toB ? m.stateA : m.stateB;

    // Live parameters change only when the copy lands in the active slot, as with B active and a
    // copy A to B. Only values the target slot holds are applied.
    if ((m.activeSlot != 0) == toB)
        for (int i = 0; i < m.capacity; ++i)
            if (auto& p = m.getParameter (i); recalledByPresets (p) && target.isHeld (i))
                p.setValue (true, target.getValue (i));

    m.abLinked = false;
    updateABIdentical(); // parameters A/B actions leave alone may still differ
}

//==============================================================================
void ParamFrontEnd::setSampleRate (double rate)
{
    // This method takes no lock. An equal rate does nothing, and the first real rate always
    // differs from the initial 0.0.
    if (rate == sampleRate)
        return;

    for (int i = 0; i < manager->capacity; ++i)
        if (auto& p = manager->getParameter (i); (p.getFlags() & ParameterFlags::sampleRateDependent) != 0)
            p.markChanged (ParameterChangeMask::allConsumers);

    sampleRate = rate;
}

void ParamFrontEnd::updateABIdentical()
{
    const ScopedLock sl (lock);

    const auto& m = *manager;
    // The live values are compared with the slot not in use, using exact float equality, and the
    // loop stops at the first difference.
    const auto& inactive = m.activeSlot != 0 ? m.stateA : m.stateB;

    bool identical = true;
    for (int i = 0; i < m.capacity && identical; ++i)
        identical = m.getParameter (i).getValue() == inactive.getValue (i);

    abIdentical = identical;
}
