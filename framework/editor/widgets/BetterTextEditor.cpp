#include "framework/editor/widgets/BetterTextEditor.h"

BetterTextEditor::BetterTextEditor (const juce::String& name)
    : juce::TextEditor (name)
{
}

BetterTextEditor::~BetterTextEditor() = default;

void BetterTextEditor::focusGained (FocusChangeType cause)
{
    // Clicking into a name keeps the caret where it is and the text
    // unselected, as the focus loss leaves them.
    juce::TextEditor::focusLost (cause);
}

void BetterTextEditor::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
}
