#pragma once

#include "framework/processor/host/QuellwoodLabsAudioProcessor.h"

class Clipboard;

/** The editor's writes of several parameters at once: the toolbar's undo,
    redo, preset steps, A/B switch and copies, the preset list's selection,
    the preset reset and the state code's paste.

    Each runs its front-end operation under the front end's lock and, after
    releasing it, applies the changes to the signal path when the callback
    lock is free and tells the host about every parameter the write changed
    (their host bits): a host's automation lanes and generic views then
    follow the window, and nothing waits for the next block. An operation
    that finds nothing to do changes nothing and tells the host nothing.

    Message thread only. */
namespace EditorParameterActions
{
    /** One undo or redo step; false when there was none. */
    bool undo (QuellwoodLabsAudioProcessor& processor);
    bool redo (QuellwoodLabsAudioProcessor& processor);

    /** The next (forward) or previous preset that holds something: a factory
        preset or a user slot in use. The search does not wrap; false, with
        nothing recorded, when there is no such preset in that direction. */
    bool stepPreset (QuellwoodLabsAudioProcessor& processor, bool forward);

    /** The A/B switch to the slot that is not live. */
    void switchAB (QuellwoodLabsAudioProcessor& processor);

    /** "A > B" and "A < B". */
    void copyAToB (QuellwoodLabsAudioProcessor& processor);
    void copyBToA (QuellwoodLabsAudioProcessor& processor);

    /** A preset chosen in the preset list (a slot index). */
    void selectPreset (QuellwoodLabsAudioProcessor& processor, int presetIndex);

    /** "Reset to Original State": the current preset back to its stored
        version. */
    void revertPreset (QuellwoodLabsAudioProcessor& processor);

    /** Loads the state code a pasted text holds (StateCode::paste); false
        when it holds none. */
    bool pasteStateCode (QuellwoodLabsAudioProcessor& processor, const juce::String& text);

    /** What a paste from the clipboard tells the user. */
    namespace PasteNotice
    {
        constexpr const char* noCode = "The clipboard holds no ZMK Vell state code: nothing was changed.";
        constexpr const char* nothingReadable =
            "The clipboard holds no ZMK Vell state code with a value that can be read: nothing was changed.";
        constexpr const char* tooLarge = "The text on the clipboard is too large for a ZMK Vell state code: nothing was changed.";
        constexpr const char* notText = "The clipboard holds no readable text: nothing was changed.";
    }

    /** Pastes the state code on the clipboard (its text up to
        StateCode::maxTextLength bytes) and returns what the user is told:
        nothing when a code was loaded (values whose text cannot be read
        keep their settings, as in a stored preset); otherwise why nothing
        was changed. */
    juce::String pasteFromClipboard (QuellwoodLabsAudioProcessor& processor, Clipboard& clipboard);

    /** What each of the above ends with; for callers that wrote parameters
        through the front end themselves. */
    void tellHost (QuellwoodLabsAudioProcessor& processor);
}
