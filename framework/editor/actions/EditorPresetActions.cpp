#include "framework/editor/actions/EditorPresetActions.h"

#include "framework/editor/actions/EditorParameterActions.h"
#include "framework/processor/settings/GlobalSettings.h"
#include "framework/processor/settings/LocalData.h"
#include "framework/processor/presets/PresetStore.h"

#include <vector>

namespace
{
/** The preset operations' locks in their order: the front end's, then the
    settings reload lock. */
struct PresetLocks
{
    explicit PresetLocks (ParamFrontEnd& frontEnd)
        : frontEndLock (frontEnd.lock), reloadLock (GlobalSettings::getShared().reloadLock)
    {
    }

    ParamFrontEnd::ScopedLock frontEndLock;
    juce::ScopedLock reloadLock;
};

bool recalledByPresets (const Parameter& p)
{
    return (p.getFlags() & ParameterFlags::notInPresets) == 0;
}

std::vector<float> liveValues (const ParamManager& m)
{
    std::vector<float> live;
    for (int i = 0; i < m.capacity; ++i)
        live.push_back (m.getParameter (i).getValue());
    return live;
}

/** What an operation whose write failed puts back. */
struct Snapshot
{
    explicit Snapshot (ParamManager& m)
        : working (m.workingPresets), stateA (m.stateA), stateB (m.stateB), current (m.currentPreset),
          currentChanged (m.currentPresetChanged), loaded (m.presetLoaded), live (liveValues (m))
    {
    }

    void restore (ParamManager& m) const
    {
        m.workingPresets = working;
        m.stateA = stateA;
        m.stateB = stateB;
        m.currentPreset = current;
        m.currentPresetChanged = currentChanged;
        m.presetLoaded = loaded;

        // Unforced: a parameter that is back where it was is no change.
        for (int i = 0; i < m.capacity; ++i)
            m.getParameter (i).setValue (false, live[(size_t) i]);
    }

    std::vector<PresetState> working;
    PresetState stateA, stateB;
    int current;
    bool currentChanged, loaded;
    std::vector<float> live;
};

/** The live values into a slot's working copy (its modified flag follows
    any value that differs; every parameter becomes held). */
void captureInto (ParamManager& m, int slot)
{
    auto& preset = m.workingPresets[(size_t) slot];
    for (int i = 0; i < preset.numParams && i < m.capacity; ++i)
        preset.setValue (i, m.getParameter (i).getValue());
}

/** Makes a slot current and live: the values it holds are written (forced),
    all of them or only those presets recall. */
void applyPreset (ParamManager& m, int slot, bool onlyRecalledByPresets)
{
    m.syncPresetState();

    const auto& preset = m.workingPresets[(size_t) slot];
    for (int i = 0; i < m.capacity; ++i)
        if (auto& p = m.getParameter (i); preset.isHeld (i) && (! onlyRecalledByPresets || recalledByPresets (p)))
            p.setValue (true, preset.getValue (i));

    if (m.currentPreset != slot)
    {
        m.currentPreset = slot;
        m.currentPresetChanged = true;
    }

    m.presetLoaded = true;
}

/** The current preset gives up its unsaved changes, the way the front end's
    revert restores it: a factory preset (or the default without a stored
    version) from the built-in list, the others from the user-preset file. */
void dropUnsavedChanges (ParamFrontEnd& frontEnd)
{
    auto& m = frontEnd.getManager();
    const bool factorySlot = m.currentPreset < m.numFactoryPresets;
    const bool factoryDefault = m.currentPreset == 0 && ! m.workingPresets[0].hasContent;

    if (factorySlot && (m.currentPreset != 0 || factoryDefault))
        m.revertCurrentPreset();
    else
        m.reloadPresetFromStore (frontEnd.productSettingsFileName);
}

/** After preset `deleted` is gone: the redo steps are dropped, every step
    made while it was current is erased, and so are the selections that
    left it or would select a preset that is already current. Returns the
    preset that was current before it (-1 when the history does not know
    one). The selection of the deleted preset itself, when it ends what is
    left, is dropped too: undo cannot bring the deleted preset back. */
int pruneHistoryOfPreset (UndoHistory& history, int deleted)
{
    constexpr int erased = 0;

    std::vector<UndoRecord> records;
    for (int k = 0; k < history.getUndoPosition(); ++k)
        records.push_back (history.getRecord (k));

    int current = deleted;
    int returnTo = -1;

    for (auto r = records.rbegin(); r != records.rend(); ++r)
    {
        switch (r->type)
        {
            case UndoActionType::ParameterChange:
            case UndoActionType::PresetValues:
            case UndoActionType::PresetRename:
            case UndoActionType::MultiParameterChange:
                if (current == deleted)
                    r->type = erased;
                break;

            case UndoActionType::PresetSelection:
                current = r->presetIndex;
                if (returnTo < 0 && current != deleted)
                    returnTo = current;
                if (current == deleted)
                    r->type = erased;
                break;

            default:
                break;
        }
    }

    // A selection whose preset was current already (the deleted one, or one
    // the erasing above left in place) selects nothing.
    int selected = deleted;
    for (auto r = records.rbegin(); r != records.rend(); ++r)
    {
        if (r->type != UndoActionType::PresetSelection)
            continue;

        if (r->presetIndex == selected)
            r->type = erased;
        else
            selected = r->presetIndex;
    }

    std::vector<UndoRecord> kept;
    for (const auto& r : records)
        if (r.type != erased)
            kept.push_back (r);

    if (! kept.empty() && kept.back().type == UndoActionType::PresetSelection && kept.back().presetIndex == returnTo)
        kept.pop_back();

    history.clear();
    for (const auto& r : kept)
        history.push (r);

    return returnTo;
}

void finish (ParamFrontEnd& frontEnd)
{
    auto& m = frontEnd.getManager();
    frontEnd.updateABIdentical();
    frontEnd.presetModifiedFlag = m.isCurrentPresetModified();
}

/** Makes slot current and writes it to the store; a write the file refuses
    puts back everything as `before` holds it. True when it was written. */
bool applyAndStore (ParamFrontEnd& frontEnd, int slot, const Snapshot& before)
{
    auto& m = frontEnd.getManager();
    applyPreset (m, slot, false);

    const bool saved = savePresetToStore (m, frontEnd.productSettingsFileName);
    if (! saved)
        before.restore (m);

    m.presetNamesChanged = true;
    finish (frontEnd);
    if (saved)
        frontEnd.presetModifiedFlag = false;
    return saved;
}
} // namespace

namespace EditorPresetActions
{
Result addUserPreset (QuellwoodLabsAudioProcessor& processor, const juce::String& name)
{
    auto& frontEnd = processor.getFrontEnd();
    auto& m = frontEnd.getManager();

    // Searched again: another instance may have taken the slot since the
    // dialog opened.
    int slot = -1;
    {
        const juce::ScopedLock reload (GlobalSettings::getShared().reloadLock);
        slot = findFreeUserPresetSlot (m, frontEnd.productSettingsFileName);
    }

    bool saved = false;
    {
        const PresetLocks locks (frontEnd);
        if (slot < 0 || slot >= m.getNumPresets())
            return Result::noFreeSlot;

        const Snapshot before (m);

        captureInto (m, slot);
        auto& preset = m.workingPresets[(size_t) slot];
        if (preset.name != name)
        {
            preset.name = name;
            preset.modified = true;
        }

        dropUnsavedChanges (frontEnd);
        saved = applyAndStore (frontEnd, slot, before);
    }

    EditorParameterActions::tellHost (processor);
    return saved ? Result::done : Result::writeFailed;
}

Result overwriteCurrentPreset (QuellwoodLabsAudioProcessor& processor, const juce::String& name, int openedFor)
{
    auto& frontEnd = processor.getFrontEnd();
    auto& m = frontEnd.getManager();
    bool saved = false;

    {
        const PresetLocks locks (frontEnd);
        if (m.currentPreset < 0 || m.currentPreset >= m.getNumPresets() || (openedFor >= 0 && openedFor != m.currentPreset))
            return Result::nothingToDo;

        auto& preset = m.workingPresets[(size_t) m.currentPreset];
        const auto oldName = preset.name;
        const bool oldModified = preset.modified;
        const bool rename = oldName != name;

        if (rename)
            frontEnd.renamePreset (m.currentPreset, name);

        saved = frontEnd.saveCurrentPreset();

        // A rename that did not reach the file is taken back with its undo
        // step: the list must not show a name the file does not hold.
        if (! saved && rename && preset.name == name)
        {
            frontEnd.history.dropNewest();
            preset.name = oldName;
            preset.modified = oldModified;
            m.presetNamesChanged = true;
            frontEnd.undoChanged = true;
        }
    }

    EditorParameterActions::tellHost (processor);
    return saved ? Result::done : Result::writeFailed;
}

Result deleteCurrentUserPreset (QuellwoodLabsAudioProcessor& processor, int openedFor)
{
    auto& frontEnd = processor.getFrontEnd();
    auto& m = frontEnd.getManager();
    auto result = Result::nothingToDo;

    {
        const PresetLocks locks (frontEnd);
        const int deleted = m.currentPreset;

        if (deleted >= m.numFactoryPresets && deleted < m.getNumPresets() && (openedFor < 0 || openedFor == deleted))
        {
            if (! deleteUserPreset (m, frontEnd.productSettingsFileName, deleted))
            {
                result = Result::writeFailed;
            }
            else
            {
                frontEnd.revertPreset();
                const int returnTo = pruneHistoryOfPreset (frontEnd.history, deleted);
                applyPreset (m, returnTo >= 0 ? returnTo : 0, true);

                // The slot is empty now, whatever its name.
                m.presetNamesChanged = true;
                frontEnd.undoChanged = true;
                finish (frontEnd);
                result = Result::done;
            }
        }
    }

    EditorParameterActions::tellHost (processor);
    return result;
}

Result overwriteDefaultPreset (QuellwoodLabsAudioProcessor& processor)
{
    auto& frontEnd = processor.getFrontEnd();
    auto& m = frontEnd.getManager();
    bool saved = false;

    {
        const PresetLocks locks (frontEnd);
        const Snapshot before (m);

        captureInto (m, 0);
        saved = applyAndStore (frontEnd, 0, before);
    }

    EditorParameterActions::tellHost (processor);
    return saved ? Result::done : Result::writeFailed;
}

Result revertDefaultPreset (QuellwoodLabsAudioProcessor& processor)
{
    auto& frontEnd = processor.getFrontEnd();
    auto& m = frontEnd.getManager();

    {
        const PresetLocks locks (frontEnd);

        // The stored default goes first: when the file cannot be written it
        // stays, and so does everything else.
        const juce::File file (getLocalDataFile (frontEnd.productSettingsFileName));
        if (file.existsAsFile() && ! deleteUserPreset (m, frontEnd.productSettingsFileName, 0))
            return Result::writeFailed;

        const auto live = liveValues (m);
        const bool haveSlot = m.currentPreset >= 0 && m.currentPreset < m.getNumPresets();
        frontEnd.pushPresetValues (haveSlot ? m.workingPresets[(size_t) m.currentPreset].name : juce::String(),
                                   live.data());
        frontEnd.undoChanged = true;

        applyPreset (m, 0, false);
        m.revertCurrentPreset();

        m.presetNamesChanged = true;
        finish (frontEnd);
    }

    EditorParameterActions::tellHost (processor);
    return Result::done;
}
} // namespace EditorPresetActions
