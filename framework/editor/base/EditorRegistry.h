#pragma once

#include "framework/processor/state/ParamFrontEnd.h"

#include <juce_core/juce_core.h>

#include <mutex>
#include <vector>

class QuellwoodLabsEditor;

/** The process-wide set of live editors. An editor is entered when it is
    built and removed when it shuts down; a refresh message runs only for an
    editor that is still entered under the same registration number, so a
    message that outlived its editor (or finds a new editor at the old
    address) does nothing. */
class EditorRegistry
{
public:
    using ScopedLock = std::lock_guard<RecursivePriorityMutex>;

    /** Enters the editor; returns its registration number (never 0). */
    static juce::uint64 add (QuellwoodLabsEditor* editor);

    /** Removes the editor; nothing when it is not entered. */
    static void remove (QuellwoodLabsEditor* editor);

    /** Whether the editor is entered under that number. Call with the lock
        held when the answer must stay true for a while. */
    static bool contains (const QuellwoodLabsEditor* editor, juce::uint64 id);

    /** The editors entered now, oldest first. */
    static std::vector<QuellwoodLabsEditor*> getEditors();

    static int size();

    /** The registry's lock: recursive, lends its owner a waiter's priority. */
    static RecursivePriorityMutex& getLock();
};
