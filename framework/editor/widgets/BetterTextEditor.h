#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The single-line name field of the preset and instance dialogs: gaining
    the focus neither selects the text nor moves the caret. */
class BetterTextEditor : public juce::TextEditor
{
public:
    explicit BetterTextEditor (const juce::String& componentName = {});
    ~BetterTextEditor() override;

protected:
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BetterTextEditor)
};
