#pragma once

#include "framework/editor/overlays/AbstractOverlay.h"
#include "framework/editor/widgets/BetterTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ParamFrontEnd;
class QuellwoodLabsAudioProcessor;

/** The small dialogs that ask for a preset name, an instance name or a
    confirmation before the editor changes the preset store or the instance
    name. Each is the content of a ZMKDialog window opened by the editor's
    menu handler. A dialog reports the user's decision with an action string
    and then asks to be closed with a change message, in that order; only the
    instance dialog changes anything itself.

    The Return key confirms exactly when the confirm button would: the same
    name test runs first. The overwrite and delete dialogs remember the
    preset they were opened for and confirm nothing once the host has
    switched to another program in the meantime. */

/** The characters a preset or instance name may hold, at most 32 of them. */
namespace PresetNameRules
{
    extern const char* const allowedCharacters;
    constexpr int maxLength = 32;

    /** True when index is still the current preset of the front end. */
    bool isCurrentPreset (ParamFrontEnd& frontEnd, int presetIndex);

    /** The current preset's index and name, read under the front end's lock. */
    int currentPresetIndex (ParamFrontEnd& frontEnd);
    juce::String currentPresetName (ParamFrontEnd& frontEnd);
}

//==============================================================================
/** The dialogs that ask for a name: a message, a labelled name field,
    a confirm button that follows the name test, and "Cancel". */
class NameDialogOverlay : public WindowOverlay,
                          public juce::TextEditor::Listener,
                          public juce::ChangeListener
{
public:
    ~NameDialogOverlay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void setScale (float newScale) override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    /** The name test the confirm button follows (the field's text, trimmed). */
    virtual bool isNameAcceptable (const juce::String& trimmedName) const = 0;

    BetterTextEditor nameEditor;
    juce::TextButton confirmButton;
    juce::TextButton cancelButton { "Cancel" };

protected:
    NameDialogOverlay (const juce::String& title, const juce::String& fieldName, const juce::String& confirmText);

    virtual void confirm() = 0;
    virtual juce::String getMessage() const = 0;
    virtual juce::String getFieldLabel() const = 0;

    void updateConfirmButton();

private:
    /** Runs the name test and, when it passes, confirms: Return and the
        button alike. */
    void confirmIfAcceptable();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameDialogOverlay)
};

/** "CREATE USER PRESET": a name field, "Create preset" and "Cancel". */
class AddUserPresetOverlay : public NameDialogOverlay
{
public:
    AddUserPresetOverlay (const juce::String& title, ParamFrontEnd* frontEnd);
    ~AddUserPresetOverlay() override;

    bool isNameAcceptable (const juce::String& trimmedName) const override;

    /** The accepted name, trimmed; set when the user confirms. */
    juce::String presetName;
    juce::String actionPrefix { "addUserPresetOverlay_" };
    ParamFrontEnd* frontEnd = nullptr;

protected:
    void confirm() override;
    juce::String getMessage() const override;
    juce::String getFieldLabel() const override { return "New preset name:"; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddUserPresetOverlay)
};

/** "OVERWRITE USER PRESET": pre-filled with the selected user preset's name,
    which it may keep (in the same letter case), but it may not take
    another preset's name. */
class OverwriteUserPresetOverlay : public AddUserPresetOverlay
{
public:
    /** presetIndex: the preset the dialog is for; -1 takes the current one. */
    OverwriteUserPresetOverlay (const juce::String& title, ParamFrontEnd* frontEnd, const juce::String& name,
                                int presetIndex = -1);
    ~OverwriteUserPresetOverlay() override;

    bool isNameAcceptable (const juce::String& trimmedName) const override;

    /** The preset this dialog overwrites. */
    const int presetIndex;

protected:
    void confirm() override;
    juce::String getMessage() const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverwriteUserPresetOverlay)
};

//==============================================================================
/** "RENAME INSTANCE": renames this plug-in instance itself. */
class EditInstanceNameOverlay : public NameDialogOverlay
{
public:
    EditInstanceNameOverlay (const juce::String& title, QuellwoodLabsAudioProcessor* processor);
    ~EditInstanceNameOverlay() override;

    /** Not empty and held by no live instance (this one included). */
    bool isNameAcceptable (const juce::String& trimmedName) const override;

    QuellwoodLabsAudioProcessor* processor = nullptr;

protected:
    void confirm() override;
    juce::String getMessage() const override { return "Rename this specific plugin instance."; }
    juce::String getFieldLabel() const override { return "Instance name:"; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditInstanceNameOverlay)
};

//==============================================================================
/** The dialogs with a message and one or two buttons. */
class ConfirmationOverlay : public WindowOverlay
{
public:
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void setScale (float newScale) override;

    juce::TextButton confirmButton;
    juce::TextButton cancelButton { "Cancel" };

    /** The action sent on confirmation; empty for a notice. */
    const juce::String action;

protected:
    /** The dialog's width and height before scaling, and where its buttons sit. */
    enum class Size { wide, overwriteDefault, small };
    enum class ButtonRow { create, yesDelete, ok };

    ConfirmationOverlay (const juce::String& title, const juce::String& confirmText, const juce::String& action,
                         Size size, ButtonRow row);

    virtual juce::String getMessage() const = 0;

    /** False when the confirmation no longer applies (the preset changed). */
    virtual bool stillApplies() const { return true; }

    /** The delete dialog keeps its first baseline and its buttons' font at
        their 100 % values. */
    virtual bool scalesMessageAndButtons() const { return true; }

    const Size size;
    const ButtonRow row;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfirmationOverlay)
};

class OverwriteDefaultPresetOverlay : public ConfirmationOverlay,
                                      public juce::ChangeListener
{
public:
    explicit OverwriteDefaultPresetOverlay (const juce::String& title);
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

protected:
    juce::String getMessage() const override;
};

class CannotCreatePresetOverlay : public ConfirmationOverlay
{
public:
    explicit CannotCreatePresetOverlay (const juce::String& title);

    juce::TextButton& okButton = confirmButton;

protected:
    juce::String getMessage() const override;
};

class DeleteUserPresetOverlay : public ConfirmationOverlay
{
public:
    /** frontEnd and presetIndex (-1: the current one) let the dialog confirm
        nothing once the host has switched to another program. */
    DeleteUserPresetOverlay (const juce::String& title, const juce::String& presetName,
                             ParamFrontEnd* frontEnd = nullptr, int presetIndex = -1);

    const juce::String presetName;
    const int presetIndex;

protected:
    juce::String getMessage() const override;
    bool stillApplies() const override;
    bool scalesMessageAndButtons() const override { return false; }

private:
    ParamFrontEnd* frontEnd;
};

class RevertDefaultPresetOverlay : public ConfirmationOverlay
{
public:
    explicit RevertDefaultPresetOverlay (const juce::String& title);

protected:
    juce::String getMessage() const override;
};
