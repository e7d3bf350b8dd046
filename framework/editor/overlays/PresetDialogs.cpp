/*
 * Holds the preset and instance-name dialogs. NameDialogOverlay holds a restricted text field with
 * confirm and cancel buttons, and it enables confirm only while the subclass's isNameAcceptable
 * passes the trimmed text; the subclass's confirm() then acts on that text. ConfirmationOverlay
 * shows a message with one or two buttons, and it sends its action only if that action is
 * non-empty and stillApplies() holds. Both kinds always close through a change message, which
 * their owner answers. PresetNameRules reads the current preset while holding the front end's
 * lock, and both the overwrite and delete dialogs use it to tell whether the preset they were
 * opened for is still the one selected.
 */
#include "framework/editor/overlays/PresetDialogs.h"

#include "framework/processor/host/InstanceRegistry.h"
#include "framework/processor/state/ParamFrontEnd.h"
#include "framework/processor/presets/ParamManager.h"
#include "framework/processor/host/QuellwoodLabsAudioProcessor.h"
#include "lookandfeel/Fonts.h"

#include <mutex>

namespace
{
    /** (int) (v × s), in single precision, truncated. */
    int T (float v, float s) { return (int) (v * s); }

    const juce::Colour black { 0xff000000 };

    // The rectangle starts at the origin; callers use only its width and height.
    juce::Rectangle<int> dialogSize (float width, float height, float s)
    {
        return { 0, 0, T (width, s), T (height, s) };
    }

    void setUpNameField (BetterTextEditor& field, juce::TextEditor::Listener& listener, juce::LookAndFeel& lf)
    {
        // The restriction filters each insertion, whether typed or pasted, so the field never
        // holds more than maxLength characters or any character outside the allowed set.
        field.setInputRestrictions (PresetNameRules::maxLength, PresetNameRules::allowedCharacters);
        field.setWantsKeyboardFocus (true);
        field.addListener (&listener);
        field.setLookAndFeel (&lf);
    }

    void setUpButton (juce::TextButton& b, juce::Button::Listener& listener, juce::LookAndFeel& lf)
    {
        b.addListener (&listener);
        b.setLookAndFeel (&lf);
    }
}

//==============================================================================
const char* const PresetNameRules::allowedCharacters =
    "1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ()-+,";

bool PresetNameRules::isCurrentPreset (ParamFrontEnd& frontEnd, int presetIndex)
{
    return currentPresetIndex (frontEnd) == presetIndex;
}

int PresetNameRules::currentPresetIndex (ParamFrontEnd& frontEnd)
{
    // The current index is read while frontEnd.lock is held, so it cannot be read in the middle of
    // a change made under that lock.
    const std::lock_guard<RecursivePriorityMutex> guard (frontEnd.lock);
    return frontEnd.getManager().currentPreset;
}

juce::String PresetNameRules::currentPresetName (ParamFrontEnd& frontEnd)
{
    const std::lock_guard<RecursivePriorityMutex> guard (frontEnd.lock);
    // The index and its name are read under the same lock hold, so the name belongs to the index
    // that was read.
    return frontEnd.getPresetName (frontEnd.getManager().currentPreset);
}

//==============================================================================
NameDialogOverlay::NameDialogOverlay (const juce::String& dialogTitle, const juce::String& fieldName,
                                      const juce::String& confirmText)
    : WindowOverlay (dialogTitle), nameEditor (fieldName), confirmButton (confirmText)
{
    setUpNameField (nameEditor, *this, overlayLookAndFeel);
    setUpButton (confirmButton, *this, overlayLookAndFeel);
    setUpButton (cancelButton, *this, overlayLookAndFeel);
    addAndMakeVisible (nameEditor);
    addAndMakeVisible (confirmButton);
    addAndMakeVisible (cancelButton);

    // Nothing acceptable typed yet.
    confirmButton.setEnabled (false);
    // At scale 1 the dialog is 360 × 140.
    setSize (T (360.5f, scale), T (140.5f, scale));
}

NameDialogOverlay::~NameDialogOverlay()
{
    nameEditor.removeListener (this);
    // The constructor gave each child overlayLookAndFeel; each one is reset here so no child
    // points at it after the dialog is gone.
    for (juce::Component* c : { (juce::Component*) &nameEditor, (juce::Component*) &confirmButton, (juce::Component*) &cancelButton })
        c->setLookAndFeel (nullptr);
}

void NameDialogOverlay::updateConfirmButton()
{
    // The text is trimmed before the test, so "  Bass " is judged as "Bass". Text that is only
    // spaces trims to empty, which every subclass here refuses.
    confirmButton.setEnabled (isNameAcceptable (nameEditor.getText().trim()));
}

void NameDialogOverlay::textEditorTextChanged (juce::TextEditor&)
{
    updateConfirmButton();
}

void NameDialogOverlay::textEditorReturnKeyPressed (juce::TextEditor&)
{
    confirmIfAcceptable();
}

void NameDialogOverlay::confirmIfAcceptable()
{
    // Return confirms exactly what the button would: a name another preset
    // or instance holds is refused here too.
    updateConfirmButton();
    if (confirmButton.isEnabled())
        confirm();
}

void NameDialogOverlay::buttonClicked (juce::Button* b)
{
    // Cancel only asks to be closed, and nothing is acted on.
    if (b == &cancelButton)
        sendChangeMessage();
    else if (b == &confirmButton)
        confirmIfAcceptable();
}

void NameDialogOverlay::paint (juce::Graphics& g)
{
    paintWindow (g, title);
    // At scale 1 the message sits 30 px below contentY, and its width leaves 30 px at the right.
    drawShadowedText (g, getMessage(), contentX, contentY + T (30.5f, scale), getWidth() - T (30.5f, scale), black);
    drawEmbossedText (g, getFieldLabel(), contentX, contentY + T (67.5f, scale), T (110.5f, scale), T (21.5f, scale), false,
                      juce::Justification::centredLeft, true, black, 14.0f * scale);
}

void NameDialogOverlay::resized()
{
    WindowOverlay::resized();

    const int W = getWidth(), H = getHeight(), p = windowMargin;
    const float s = scale;
    // At scale 1 with W 360, the field is 230 × 20 at y 66, and its right edge sits p + 2 px from
    // the dialog's right.
    nameEditor.setBounds (W - p - T (232.5f, s), T (66.5f, s), T (230.5f, s), T (20.5f, s));
    // At scale 1 with H 140, the confirm button is at y = 140 − 13 − 25 = 102, so its 26 px height
    // reaches 128.
    confirmButton.setBounds (W - p - T (120.5f, s), H - T (13.5f, s) - T (25.5f, s), T (120.5f, s), T (26.5f, s));
    // The cancel button sits directly left of confirm, with a 2 px gap at scale 1.
    cancelButton.setBounds (confirmButton.getX() - T (2.5f, s) - T (80.5f, s), confirmButton.getY(), T (80.5f, s), T (26.5f, s));

    overlayLookAndFeel.scale = scale;
    nameEditor.setFont (getCustomFont (14.0f * scale));
    // setFont only affects text typed later; applyFontToAllText restyles the text already present,
    // so a name set before a scale change is redrawn at the new size.
    nameEditor.applyFontToAllText (getCustomFont (14.0f * scale));
}

void NameDialogOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    // The size comes from the new scale; when that changes the size, resized runs and lays the
    // children out again at the new scale.
    setSize (T (360.5f, newScale), T (140.5f, newScale));
}

//==============================================================================
AddUserPresetOverlay::AddUserPresetOverlay (const juce::String& dialogTitle, ParamFrontEnd* fe)
    : NameDialogOverlay (dialogTitle, "presetNameEditor", "Create preset"), frontEnd (fe)
{
}

AddUserPresetOverlay::~AddUserPresetOverlay() = default;

juce::String AddUserPresetOverlay::getMessage() const
{
    return "You are about to create a new global user preset. The preset will persist across and sessions.";
}

bool AddUserPresetOverlay::isNameAcceptable (const juce::String& trimmed) const
{
    // Without a front end no name can be checked, so confirm stays off.
    return trimmed.isNotEmpty() && frontEnd != nullptr && ! frontEnd->presetNameExists (trimmed);
}

void AddUserPresetOverlay::confirm()
{
    // The trimmed name is stored before the action goes out, so whoever handles the action can
    // read it from presetName.
    presetName = nameEditor.getText().trim();
    // With the prefix changed by the overwrite subclass, this sends
    // "overwriteUserPresetOverlay_add".
    sendActionMessage (actionPrefix + "add");
    sendChangeMessage();
}

//==============================================================================
OverwriteUserPresetOverlay::OverwriteUserPresetOverlay (const juce::String& dialogTitle, ParamFrontEnd* fe,
                                                        const juce::String& name, int index)
    : AddUserPresetOverlay (dialogTitle, fe),
      presetIndex (index >= 0 || fe == nullptr ? index : PresetNameRules::currentPresetIndex (*fe))
{
    // Only the prefix and the button text differ from adding, so the inherited confirm() sends the
    // overwrite action.
    actionPrefix = "overwriteUserPresetOverlay_";
    confirmButton.setButtonText ("Overwrite preset");

    presetName = name;
    nameEditor.setText (name, false);
    // setText with false sends no change message, so the test is not run; the preset's own current
    // name starts out as confirmable.
    confirmButton.setEnabled (true);
}

OverwriteUserPresetOverlay::~OverwriteUserPresetOverlay() = default;

juce::String OverwriteUserPresetOverlay::getMessage() const
{
    return "You are about to overwrite the user preset.";
}

bool OverwriteUserPresetOverlay::isNameAcceptable (const juce::String& trimmed) const
{
    if (trimmed.isEmpty() || frontEnd == nullptr)
        return false;

    // A name that no preset holds is free, whatever this preset is called.
    if (! frontEnd->presetNameExists (trimmed))
        return true;

    // The preset may keep its own name, exactly as it is written.
    return trimmed == frontEnd->getPresetName (presetIndex);
}

void OverwriteUserPresetOverlay::confirm()
{
    // The host may have switched programs while the dialog was open: then
    // the preset on screen is not the one this dialog was opened for.
    if (frontEnd != nullptr && ! PresetNameRules::isCurrentPreset (*frontEnd, presetIndex))
    {
        // The dialog closes without sending the overwrite action.
        sendChangeMessage();
        return;
    }

    AddUserPresetOverlay::confirm();
}

//==============================================================================
EditInstanceNameOverlay::EditInstanceNameOverlay (const juce::String& dialogTitle, QuellwoodLabsAudioProcessor* p)
    : NameDialogOverlay (dialogTitle, {}, "Rename Instance"), processor (p)
{
    // The current name is taken (by this very instance): the test disables
    // the button as soon as the text-changed message arrives.
    if (processor != nullptr)
        nameEditor.setText (processor->getInstanceName(), true);
}

EditInstanceNameOverlay::~EditInstanceNameOverlay() = default;

bool EditInstanceNameOverlay::isNameAcceptable (const juce::String& trimmed) const
{
    // Unlike the overwrite dialog there is no exception for the current name, so the instance's
    // own name is refused until it is changed.
    return trimmed.isNotEmpty() && ! InstanceRegistry::getInstance().isNameInUse (trimmed);
}

void EditInstanceNameOverlay::confirm()
{
    if (processor == nullptr)
        return;

    const auto before = processor->getInstanceName();
    // The rename is judged by comparing names afterwards, because renameInstance returns nothing
    // here.
    processor->renameInstance (nameEditor.getText().trim());

    // Another instance took the name since the test ran and the rename was
    // refused: the dialog stays open with its button off instead of
    // closing as though it had worked.
    if (processor->getInstanceName() == before)
    {
        updateConfirmButton();
        return;
    }

    // The change message after the action closes the dialog only once the rename has been made.
    sendActionMessage ("editInstanceNamerOverlay_rename");
    sendChangeMessage();
}

//==============================================================================
ConfirmationOverlay::ConfirmationOverlay (const juce::String& dialogTitle, const juce::String& confirmText,
                                          const juce::String& actionToSend, Size s, ButtonRow r)
    : WindowOverlay (dialogTitle), action (actionToSend), size (s), row (r)
{
    // The label is set here instead of in the initializer, before the button is set up and shown.
    confirmButton.setButtonText (confirmText);
    setUpButton (confirmButton, *this, overlayLookAndFeel);
    addAndMakeVisible (confirmButton);

    // The ok row has only one button. The cancel button is never listened to or shown, though
    // resized still gives it bounds.
    if (row != ButtonRow::ok)
    {
        setUpButton (cancelButton, *this, overlayLookAndFeel);
        addAndMakeVisible (cancelButton);
    }

    // The overwrite-default dialog is built at the wide size; its own size
    // comes with setScale, before it is shown.
    const auto built = size == Size::overwriteDefault ? dialogSize (360.5f, 140.5f, scale)
                                                      : (size == Size::small ? dialogSize (320.5f, 110.5f, scale)
                                                                             : dialogSize (360.5f, 140.5f, scale));
    setSize (built.getWidth(), built.getHeight());
}

void ConfirmationOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    const auto r = size == Size::overwriteDefault ? dialogSize (330.5f, 140.5f, newScale)
                                                  : (size == Size::small ? dialogSize (320.5f, 110.5f, newScale)
                                                                         : dialogSize (360.5f, 140.5f, newScale));
    setSize (r.getWidth(), r.getHeight());
}

void ConfirmationOverlay::buttonClicked (juce::Button* b)
{
    if (b == &cancelButton)
    {
        sendChangeMessage();
    }
    else if (b == &confirmButton)
    {
        // When the action is empty (as in CannotCreatePresetOverlay) or stillApplies() returns
        // false, confirm only closes the dialog.
        if (action.isNotEmpty() && stillApplies())
            sendActionMessage (action);
        sendChangeMessage();
    }
}

void ConfirmationOverlay::paint (juce::Graphics& g)
{
    paintWindow (g, title);
    // When the message does not scale, it stays a fixed 30 px below contentY at every scale.
    const int baseline = contentY + (scalesMessageAndButtons() ? T (30.5f, scale) : 30);
    drawShadowedText (g, getMessage(), contentX, baseline, getWidth() - T (30.5f, scale), black);
}

void ConfirmationOverlay::resized()
{
    WindowOverlay::resized();

    const int W = getWidth(), H = getHeight(), p = windowMargin;
    const float s = scale;

    switch (row)
    {
        case ButtonRow::create:
            // At scale 1 with H 140 this matches the name dialog's confirm button: 120 × 26 at y
            // 102.
            confirmButton.setBounds (W - p - T (120.5f, s), H - T (13.5f, s) - T (25.5f, s), T (120.5f, s), T (26.5f, s));
            break;
        case ButtonRow::yesDelete:
            // At scale 1 this is 110 × 26, placed 23 px plus the margin above the bottom edge.
            confirmButton.setBounds (W - p - T (105.5f, s), H - p - T (23.5f, s), T (110.5f, s), T (26.5f, s));
            break;
        case ButtonRow::ok:
            // The ok button is 80 × 22 at scale 1, shorter than the 26 px buttons of the other
            // rows.
            confirmButton.setBounds (W - p - T (80.5f, s), H - p - T (22.5f, s), T (80.5f, s), T (22.5f, s));
            break;
    }

    cancelButton.setBounds (confirmButton.getX() - T (2.5f, s) - T (80.5f, s), confirmButton.getY(), T (80.5f, s), T (26.5f, s));

    // The buttons' look-and-feel follows the dialog's scale only when the message scales too;
    // otherwise it keeps the scale it had.
    if (scalesMessageAndButtons())
        overlayLookAndFeel.scale = scale;
}

//==============================================================================
OverwriteDefaultPresetOverlay::OverwriteDefaultPresetOverlay (const juce::String& t)
    : ConfirmationOverlay (t, "Yes, overwrite", "overwriteDefaultPresetOverlay_overwrite", Size::overwriteDefault, ButtonRow::create)
{
}

juce::String OverwriteDefaultPresetOverlay::getMessage() const
{
    return "You are about to overwrite the default preset. Are you sure?\n(the default present can be reset to factory any time).";
}

// With no action, Ok only closes the dialog.
CannotCreatePresetOverlay::CannotCreatePresetOverlay (const juce::String& t)
    : ConfirmationOverlay (t, "Ok", {}, Size::small, ButtonRow::ok)
{
}

juce::String CannotCreatePresetOverlay::getMessage() const
{
    return "All available preset slots are already in use. You'll have to delete at least one preset before creating a new one.";
}

// A negative index with a front end present means the preset current when the dialog opens, so the
// check made at confirm time compares against that preset.
DeleteUserPresetOverlay::DeleteUserPresetOverlay (const juce::String& t, const juce::String& name, ParamFrontEnd* fe, int index)
    : ConfirmationOverlay (t, "Yes, Delete", "deleteUserPresetOverlay_delete", Size::small, ButtonRow::yesDelete),
      presetName (name),
      presetIndex (index >= 0 || fe == nullptr ? index : PresetNameRules::currentPresetIndex (*fe)),
      frontEnd (fe)
{
}

juce::String DeleteUserPresetOverlay::getMessage() const
{
    return "You are about to delete \"" + presetName + "\", are you sure?";
}

bool DeleteUserPresetOverlay::stillApplies() const
{
    // Without a front end the deletion always goes ahead; with one, it goes ahead only while the
    // same preset is still current.
    return frontEnd == nullptr || PresetNameRules::isCurrentPreset (*frontEnd, presetIndex);
}

RevertDefaultPresetOverlay::RevertDefaultPresetOverlay (const juce::String& t)
    : ConfirmationOverlay (t, "Yes, Delete", "revertDefaultPresetOverlay_revert", Size::wide, ButtonRow::yesDelete)
{
}

juce::String RevertDefaultPresetOverlay::getMessage() const
{
    return "You are about to revert your customer default preset back to the factory setting, are you sure?";
}
