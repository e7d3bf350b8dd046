// The editor's answers to the update check in their
// plainest form: each moves to the file of the feature that gives it its
// real behaviour.
#include "framework/editor/QuellwoodLabsEditor.h"

void QuellwoodLabsEditor::urlTextReceived (AsyncUrl*, const juce::String&) {}
void QuellwoodLabsEditor::urlFailed (AsyncUrl*, const juce::String&) {}
void QuellwoodLabsEditor::startUpdateCheck (bool) {}
void QuellwoodLabsEditor::compareWithLatestVersion() {}
