// The editor's answer to overlay actions in its plainest form: it moves to
// the file of the feature that gives it its real behaviour.
#include "framework/editor/QuellwoodLabsEditor.h"

void QuellwoodLabsEditor::actionListenerCallback (const juce::String&) {}
