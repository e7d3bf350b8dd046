/*
 * Moves undo records between the history and the parameter manager. captureUndoRecord snapshots
 * what a record of a given type would change. applyUndoRecord writes a record's values back into
 * the manager, and describeUndoRecord builds the editor's text for it. Before applying a record, a
 * caller captures the current state so the captured record can take the applied one's place.
 * Preset and A/B recalls skip parameters flagged notInPresets, and the active A/B slot's contents
 * are read from the live parameters rather than its stored state.
 */
#include "framework/processor/state/UndoActions.h"

#include "framework/processor/state/ParamFrontEnd.h"

namespace
{
constexpr juce::uint32 notInPresets = ParameterFlags::notInPresets;

bool recalledByPresets (const Parameter& p)
{
    // Any flag set besides notInPresets does not matter; only that bit makes the result false.
    return (p.getFlags() & notInPresets) == 0;
}

// The values of one A/B slot for every parameter of the list. The live slot's
// state is brought up to date only now and then, so while a slot is live its
// values are the live ones; an inactive slot's are its state's (0 beyond its
// count).
std::vector<float> slotValues (const ParamManager& m, bool slotB)
{
    // The requested slot is live when the flags agree: activeSlot 1 with slotB true, or activeSlot
    // 0 with slotB false.
    const bool live = (m.activeSlot != 0) == slotB;
    const auto& state = slotB ? m.stateB : m.stateA;

    std::vector<float> out ((size_t) m.capacity);
    for (int i = 0; i < m.capacity; ++i)
        out[(size_t) i] = live ? m.getParameter (i).getValue() : state.getValue (i);
    return out;
}

// The name part of PresetValues and PresetRename. The Default slot keeps
// its name until a preset has been chosen.
void restorePresetName (ParamManager& m, const juce::String& name)
{
    if (m.currentPreset == 0 && ! m.presetLoaded)
        return;

    // Guards the index before it reaches workingPresets, so a stale currentPreset changes nothing.
    if (m.currentPreset < 0 || m.currentPreset >= m.getNumPresets())
        return;

    auto& working = m.workingPresets[(size_t) m.currentPreset];
    // Only a real change marks the preset modified and raises presetNamesChanged, so restoring an
    // identical name leaves both flags untouched.
    if (working.name != name)
    {
        working.name = name;
        working.modified = true;
        m.presetNamesChanged = true;
    }
}

// Undo of a copy between A and B: the overwritten slot gets its values back,
// as live values when it is the live slot, else into its stored state.
void restoreOverwrittenSlot (ParamManager& m, const UndoRecord& r, bool overwrittenIsB)
{
    // The link flag is restored before anything else. A linked record carries no values, because
    // captureUndoRecord skips them, so nothing more is restored.
    m.abLinked = r.linked;
    if (r.linked)
        return;

    const bool overwrittenIsLive = (m.activeSlot != 0) == overwrittenIsB;
    // A record shorter than the list restores only its own length: 10 values for 16 parameters set
    // parameters 0 to 9.
    const int n = juce::jmin (m.capacity, (int) r.values.size());

    if (overwrittenIsLive)
    {
        // Parameters that A/B actions leave alone were not changed by the
        // copy either, so its undo leaves them alone too.
        for (int i = 0; i < n; ++i)
            if (auto& p = m.getParameter (i); recalledByPresets (p))
                p.setValue (true, r.values[(size_t) i]);
        return;
    }

    auto& state = overwrittenIsB ? m.stateB : m.stateA;
    // Also bounded by the stored state's own count, which may be smaller than capacity.
    for (int i = 0; i < juce::jmin (n, state.numParams); ++i)
        state.setValue (i, r.values[(size_t) i]);
}

juce::String workingName (const ParamManager& m, int slot)
{
    // An out-of-range slot gives an empty name rather than indexing past workingPresets.
    return slot >= 0 && slot < m.getNumPresets() ? m.workingPresets[(size_t) slot].name : juce::String();
}

juce::String quoted (const juce::String& s)
{
    return "\"" + s + "\"";
}

// The value text of a normalised value followed by " unit" when the
// parameter has a unit.
juce::String valueWithUnit (const Parameter& p, float normalised)
{
    auto text = p.normalisedToText (normalised);
    const auto unit = p.getUnit();
    return unit.isEmpty() ? text : text + " " + unit;
}
}

//==============================================================================
void captureUndoRecord (ParamFrontEnd& frontEnd, UndoRecord& out, int type, int paramIndex,
                        const std::map<int, float>& paramSet)
{
    auto& m = frontEnd.getManager();

    // Clearing first leaves every field the type does not use at its default. The stamp comes from
    // the same clock that push and the merge rules use.
    out.clear (frontEnd.history.now());
    out.type = type;

    switch (type)
    {
        case UndoActionType::ParameterChange:
            out.paramIndex = paramIndex;
            // Read before the change is applied, so this is the value to go back to.
            out.value = m.getParameter (paramIndex).getValue();
            break;

        case UndoActionType::PresetSelection:
            out.presetIndex = m.currentPreset;
            break;

        case UndoActionType::PresetValues:
            out.values.resize ((size_t) m.capacity);
            for (int i = 0; i < m.capacity; ++i)
                out.values[(size_t) i] = m.getParameter (i).getValue();
            // The name is captured along with the values so that applying the record can restore
            // both.
            out.presetName = workingName (m, m.currentPreset);
            break;

        case UndoActionType::ABSwitch:
            out.isSlotB = m.activeSlot != 0;
            break;

        case UndoActionType::CopyAToB:
        case UndoActionType::CopyBToA:
            out.linked = m.abLinked;
            if (! m.abLinked)
                out.values = slotValues (m, type == UndoActionType::CopyAToB);
            break;

        case UndoActionType::PresetRename:
            out.presetName = workingName (m, m.currentPreset);
            break;

        case UndoActionType::MultiParameterChange:
            // Only the keys of paramSet are used; its values are ignored and replaced by the
            // current ones.
            for (const auto& entry : paramSet)
                out.paramValues[entry.first] = m.getParameter (entry.first).getValue();
            break;

        default:
            break;
    }
}

void applyUndoRecord (ParamFrontEnd& frontEnd, const UndoRecord& r)
{
    auto& m = frontEnd.getManager();

    switch (r.type)
    {
        case UndoActionType::ParameterChange:
            m.getParameter (r.paramIndex).setValue (true, r.value);
            break;

        case UndoActionType::PresetSelection:
        {
            if (r.presetIndex < 0 || r.presetIndex >= m.getNumPresets())
                break;

            m.syncPresetState();

            const auto& preset = m.workingPresets[(size_t) r.presetIndex];
            // Only parameters that are recalled by presets and held by that preset change; every
            // other parameter keeps its current value.
            for (int i = 0; i < m.capacity; ++i)
                if (auto& p = m.getParameter (i); recalledByPresets (p) && preset.isHeld (i))
                    p.setValue (true, preset.getValue (i));

            // The changed flag is raised only when the index really differs.
            if (m.currentPreset != r.presetIndex)
            {
                m.currentPreset = r.presetIndex;
                m.currentPresetChanged = true;
            }

            // Set so that restorePresetName no longer treats slot 0 as the untouched Default slot.
            m.presetLoaded = true;
            break;
        }

        case UndoActionType::PresetValues:
        {
            const int n = juce::jmin (m.capacity, (int) r.values.size());
            // Unlike the selection and A/B cases, this writes every parameter, including those
            // flagged notInPresets.
            for (int i = 0; i < n; ++i)
                m.getParameter (i).setValue (true, r.values[(size_t) i]);

            restorePresetName (m, r.presetName);
            break;
        }

        case UndoActionType::ABSwitch:
        {
            m.syncPresetState();

            const auto& target = r.isSlotB ? m.stateB : m.stateA;
            for (int i = 0; i < m.capacity; ++i)
                if (auto& p = m.getParameter (i); recalledByPresets (p) && target.isHeld (i))
                    p.setValue (false, target.getValue (i));

            // The slot switch is recorded only after the target's values have been loaded.
            m.activeSlot = r.isSlotB ? 1 : 0;
            break;
        }

        case UndoActionType::CopyAToB:
            restoreOverwrittenSlot (m, r, true);
            break;

        case UndoActionType::CopyBToA:
            restoreOverwrittenSlot (m, r, false);
            break;

        case UndoActionType::PresetRename:
            restorePresetName (m, r.presetName);
            break;

        case UndoActionType::MultiParameterChange:
            for (const auto& entry : r.paramValues)
                m.getParameter (entry.first).setValue (true, entry.second);
            break;

        default:
            break;
    }
}

juce::String describeUndoRecord (ParamFrontEnd& frontEnd, const UndoRecord& r)
{
    auto& m = frontEnd.getManager();

    switch (r.type)
    {
        case UndoActionType::ParameterChange:
        {
            const auto& p = m.getParameter (r.paramIndex);
            // For a parameter with a unit, the text ends in the value text, a space and the unit;
            // without a unit it ends in the value text alone.
            return "Change " + quoted (p.getName()) + " parameter value back to " + valueWithUnit (p, r.value);
        }

        case UndoActionType::PresetSelection:
        {
            // A record read back from a stored state may name a slot this
            // build lacks; applying it does nothing, and the text says so.
            const bool known = r.presetIndex >= 0 && r.presetIndex < m.getNumPresets();
            return "Change the current preset back to " + quoted (known ? workingName (m, r.presetIndex) : "N/A");
        }

        case UndoActionType::PresetValues:
            return "Restore " + quoted (r.presetName) + " preset values";

        case UndoActionType::ABSwitch:
            return juce::String ("Restore A/B back to ") + (r.isSlotB ? "B" : "A");

        case UndoActionType::CopyAToB:
            // A linked record restores only the link flag, so the text speaks of the initial state
            // rather than overwritten values.
            return r.linked ? "Revert A>B to initial state" : "Restore overwritten values by copy A>B operation";

        case UndoActionType::CopyBToA:
            return r.linked ? "Revert B>A to initial state" : "Restore overwritten values by copy B>A operation";

        case UndoActionType::PresetRename:
            return "Restore the preset name back to " + quoted (r.presetName);

        case UndoActionType::MultiParameterChange:
        {
            // With seven entries, six parts are written and " <...>" is appended when the seventh
            // is reached. With exactly six entries the loop ends first and no ellipsis is added.
            constexpr int maxParts = 6;
            juce::String text;
            int parts = 0;

            for (const auto& entry : r.paramValues)
            {
                if (parts == maxParts)
                    return text + " <...>";

                const auto& p = m.getParameter (entry.first);
                // Entries come in ascending parameter index, the map's order, joined by " and ".
                text << (parts == 0 ? "Change " : " and ") << quoted (p.getName()) << " to "
                     << valueWithUnit (p, entry.second);
                ++parts;
            }

            return text;
        }

        default:
            // Unknown types give an empty string, as the header states.
            return {};
    }
}
