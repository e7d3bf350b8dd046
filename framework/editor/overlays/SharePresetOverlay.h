#pragma once

#include "framework/editor/overlays/AbstractOverlay.h"

#include <functional>

/** The "SHARE PRESET" dialog: the state code of the moment in a read-only
    field, copied to the clipboard or handed to the user's mail program as a
    new message. It sends no action strings and no change messages; the user
    closes it with the window's close button. */
class SharePresetOverlay : public WindowOverlay
{
public:
    explicit SharePresetOverlay (const juce::String& title);
    ~SharePresetOverlay() override;

    /** The code to show and share; put into the field as it is. */
    void setCode (const juce::String& newCode);
    const juce::String& getCode() const noexcept { return code; }

    /** How the dialog reaches the system: the editor's clipboard and its
        opener of addresses. Unset, the buttons do nothing. */
    std::function<void (const juce::String&)> copyToClipboard;
    std::function<void (const juce::String&)> openAddress;

    /** The WindowOverlay behaviour, then the dialog's size at the scale (also
        when unchanged) and the scale of the skin that draws its buttons. */
    void setScale (float newScale) override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;

    /** The new mail's subject and text for a code. */
    static juce::String mailSubject();
    static juce::String mailBody (const juce::String& code);

    /** "mailto:?subject=…&body=…" with both parts escaped: no recipient. */
    static juce::String mailAddress (const juce::String& code);

    static constexpr const char* explanation =
        "Copy & paste the following code to share (or recall) the current plug-in state.";

    juce::TextButton& getCopyButton() noexcept { return copyButton; }
    juce::TextButton& getEmailButton() noexcept { return emailButton; }
    juce::TextEditor& getCodeField() noexcept { return codeField; }

private:
    LfTextEditor codeFieldLookAndFeel;
    juce::TextButton copyButton { "Copy to Clipboard" };
    juce::TextButton emailButton { "Share via e-mail" };
    juce::TextEditor codeField;
    juce::String code;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharePresetOverlay)
};
