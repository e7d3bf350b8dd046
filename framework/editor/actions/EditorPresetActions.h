#pragma once

#include "framework/processor/host/QuellwoodLabsAudioProcessor.h"

/** What the preset dialogs' confirmations do to the preset store and the
    live parameters: create a user preset, overwrite or rename the current
    one, delete it (pruning the undo history of it), and store or drop the
    default state.

    Each takes the front end's lock, then the settings reload lock, for its
    whole run, and afterwards applies the changes and tells the host (see
    EditorParameterActions). The store reports whether the settings file was
    written: a preset only counts as saved (its slot "in use") when it was,
    and an operation whose write failed leaves the presets, the current slot
    and the live values as they were and answers writeFailed, so the window
    can say so.

    Message thread only. */
namespace EditorPresetActions
{
    enum class Result
    {
        done,
        nothingToDo,   // deleting while a factory preset is current
        noFreeSlot,    // every user slot was taken by the time the user confirmed
        writeFailed    // the settings file could not be written; nothing changed
    };

    /** "addUserPresetOverlay_add": the live values become a new user preset
        in the first free user slot, under the given name, and the current
        preset; the preset that was current drops its unsaved changes. */
    Result addUserPreset (QuellwoodLabsAudioProcessor& processor, const juce::String& name);

    /** "overwriteUserPresetOverlay_add": renames the current preset (one
        undo step) when the name differs, then saves it. openedFor is the
        preset the dialog was opened for: when the host has selected another
        one since, nothing happens (nothingToDo); -1 takes the current one. */
    Result overwriteCurrentPreset (QuellwoodLabsAudioProcessor& processor, const juce::String& name,
                                   int openedFor = -1);

    /** "deleteUserPresetOverlay_delete": marks the current user preset
        deleted in the file, erases the undo steps made on it and returns to
        the preset that was current before it (the default preset when there
        is none). A factory preset is not deleted, nor one other than the
        dialog was opened for (nothingToDo; openedFor -1: the current one). */
    Result deleteCurrentUserPreset (QuellwoodLabsAudioProcessor& processor, int openedFor = -1);

    /** "overwriteDefaultPresetOverlay_overwrite": the live values become the
        stored default state (the first slot), which becomes current. */
    Result overwriteDefaultPreset (QuellwoodLabsAudioProcessor& processor);

    /** "revertDefaultPresetOverlay_revert": drops the stored default state,
        so the factory version returns; current and live (one undo step). */
    Result revertDefaultPreset (QuellwoodLabsAudioProcessor& processor);

    /** What the window shows when a write failed. */
    constexpr const char* saveFailedText = "The preset could not be saved: the settings file could not be written.";
    constexpr const char* deleteFailedText = "The preset could not be deleted: the settings file could not be written.";
    constexpr const char* revertFailedText =
        "The default state could not be reverted: the settings file could not be written.";
}
