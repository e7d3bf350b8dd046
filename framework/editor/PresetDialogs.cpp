/*
 * Builds the overlay dialogs for adding, overwriting and deleting user presets, overwriting or
 * reverting the default preset, reporting full preset slots and renaming the plug-in instance.
 * Each dialog reports a confirmed choice with an action message, a string its listener matches,
 * and then sends a change message; Cancel sends only the change message, and that message ends the
 * dialog. The name dialogs re-test the typed name against the front end or the instance registry
 * before each confirmation, and the dialogs bound to a preset index re-check that it is still
 * current, since the host may switch programs meanwhile. All sizes go through T, which truncates
 * design values multiplied by the dialog's scale.
 */
#include "framework/editor/PresetDialogs.h"

#include "framework/processor/InstanceRegistry.h"
#include "framework/processor/ParamFrontEnd.h"
#include "framework/processor/ParamManager.h"
#include "framework/processor/QuellwoodLabsAudioProcessor.h"
#include "lookandfeel/Fonts.h"

#include <mutex>

namespace
{
    /** (int) (v × s), in single precision, truncated. */
    int T (float v, float s) { return (int) (v * s); }

    const juce::Colour black { 0xff000000 };

    // At scale 1.5 a 360.5 × 140.5 dialog becomes 540 × 210, since 540.75 and 210.75 are
    // truncated.
    juce::Rectangle<int> dialogSize (float width, float height, float s)
    {
        return { 0, 0, T (width, s), T (height, s) };
    }

    // Shared by both name dialogs: input is limited to PresetNameRules' length and character set,
    // and the dialog itself becomes the listener, so each dialog's destructor removes it again.
    void setUpNameField (BetterTextEditor& field, juce::TextEditor::Listener& listener, juce::LookAndFeel& lf)
    {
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

    /** The label beside a name field ("New preset name:", "Instance name:"). */
    void drawFieldLabel (AbstractOverlay& o, juce::Graphics& g, const juce::String& text, int x, int y, float s)
    {
        o.drawEmbossedText (g, text, x, y + T (67.5f, s), T (110.5f, s), T (21.5f, s), false,
                            juce::Justification::centredLeft, true, black, 14.0f * s);
    }

    /** Name field, create-style confirm button and Cancel beside it. */
    void layOutNameDialog (juce::Component& field, juce::Button& confirm, juce::Button& cancel, int W, int H, int p, float s)
    {
        // Right-aligned inside the margin p: confirm sits at the bottom right and Cancel directly
        // to its left; at scale 1, T (2.5f, s) is 2 and T (80.5f, s) is 80, so Cancel spans
        // confirm.getX() − 82 to confirm.getX() − 2.
        field.setBounds (W - p - T (232.5f, s), T (66.5f, s), T (230.5f, s), T (20.5f, s));
        confirm.setBounds (W - p - T (120.5f, s), H - T (13.5f, s) - T (25.5f, s), T (120.5f, s), T (26.5f, s));
        cancel.setBounds (confirm.getX() - T (2.5f, s) - T (80.5f, s), confirm.getY(), T (80.5f, s), T (26.5f, s));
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
    // The index is read while holding frontEnd.lock, so it is not taken mid-change by code holding
    // the same lock; it may change again once the guard is released, which is why the dialogs
    // repeat the check at confirmation.
    const std::lock_guard<RecursivePriorityMutex> guard (frontEnd.lock);
    return frontEnd.getManager().currentPreset;
}

juce::String PresetNameRules::currentPresetName (ParamFrontEnd& frontEnd)
{
    const std::lock_guard<RecursivePriorityMutex> guard (frontEnd.lock);
    // Index and name are read under one hold of the lock, so the name belongs to the index read
    // with it.
    return frontEnd.getPresetName (frontEnd.getManager().currentPreset);
}

//==============================================================================
AddUserPresetOverlay::AddUserPresetOverlay (const juce::String& dialogTitle, ParamFrontEnd* fe)
    : WindowOverlay (dialogTitle), frontEnd (fe)
{
    setUpNameField (nameEditor, *this, overlayLookAndFeel);
    setUpButton (confirmButton, *this, overlayLookAndFeel);
    setUpButton (cancelButton, *this, overlayLookAndFeel);
    addAndMakeVisible (nameEditor);
    addAndMakeVisible (confirmButton);
    addAndMakeVisible (cancelButton);

    // Nothing typed yet: nothing to create.
    confirmButton.setEnabled (false);
    setSize (T (360.5f, scale), T (140.5f, scale));
}

// The children are detached from this dialog as listener and from overlayLookAndFeel, so none of
// them is left pointing at either once the dialog is gone.
AddUserPresetOverlay::~AddUserPresetOverlay()
{
    nameEditor.removeListener (this);
    for (juce::Component* c : { (juce::Component*) &nameEditor, (juce::Component*) &confirmButton, (juce::Component*) &cancelButton })
        c->setLookAndFeel (nullptr);
}

juce::String AddUserPresetOverlay::getMessage() const
{
    return "You are about to create a new global user preset. The preset will persist across and sessions.";
}

bool AddUserPresetOverlay::isNameAcceptable (const juce::String& trimmed) const
{
    // A null front end refuses every name, since there is nothing to check it against.
    return trimmed.isNotEmpty() && frontEnd != nullptr && ! frontEnd->presetNameExists (trimmed);
}

void AddUserPresetOverlay::updateConfirmButton()
{
    confirmButton.setEnabled (isNameAcceptable (nameEditor.getText().trim()));
}

void AddUserPresetOverlay::textEditorTextChanged (juce::TextEditor&)
{
    updateConfirmButton();
}

void AddUserPresetOverlay::textEditorReturnKeyPressed (juce::TextEditor&)
{
    confirmIfAcceptable();
}

void AddUserPresetOverlay::confirmIfAcceptable()
{
    // Return confirms exactly what the button would: a name another preset
    // has (in any letter case) is refused here too.
    updateConfirmButton();
    if (confirmButton.isEnabled())
        confirm();
}

void AddUserPresetOverlay::confirm()
{
    // presetName is stored before the action message goes out, so a listener handling the message
    // can read the trimmed name from the dialog; the overwrite dialog's prefix turns the message
    // into "overwriteUserPresetOverlay_add".
    presetName = nameEditor.getText().trim();
    sendActionMessage (actionPrefix + "add");
    sendChangeMessage();
}

void AddUserPresetOverlay::buttonClicked (juce::Button* b)
{
    // Cancel sends no action, so the listener only learns that the dialog ended.
    if (b == &cancelButton)
        sendChangeMessage();
    else if (b == &confirmButton)
        confirmIfAcceptable();
}

void AddUserPresetOverlay::paint (juce::Graphics& g)
{
    paintWindow (g, title);
    drawShadowedText (g, getMessage(), contentX, contentY + T (30.5f, scale), getWidth() - T (30.5f, scale), black);
    drawFieldLabel (*this, g, "New preset name:", contentX, contentY, scale);
}

void AddUserPresetOverlay::resized()
{
    WindowOverlay::resized();
    layOutNameDialog (nameEditor, confirmButton, cancelButton, getWidth(), getHeight(), windowMargin, scale);
    overlayLookAndFeel.scale = scale;
    // The font is set for new text and reapplied to the text already there, so a scale change also
    // resizes a name already typed.
    nameEditor.setFont (getCustomFont (14.0f * scale));
    nameEditor.applyFontToAllText (getCustomFont (14.0f * scale));
}

void AddUserPresetOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    // setSize leads to resized when the size changes, which lays out the children at the new
    // scale.
    setSize (T (360.5f, newScale), T (140.5f, newScale));
}

//==============================================================================
OverwriteUserPresetOverlay::OverwriteUserPresetOverlay (const juce::String& dialogTitle, ParamFrontEnd* fe,
                                                        const juce::String& name, int index)
    : AddUserPresetOverlay (dialogTitle, fe),
      presetIndex (index >= 0 || fe == nullptr ? index : PresetNameRules::currentPresetIndex (*fe))
{
    // presetIndex was resolved in the initialiser: a negative index means the currently selected
    // preset, read from the front end; with no front end the negative index is kept as given.
    actionPrefix = "overwriteUserPresetOverlay_";
    confirmButton.setButtonText ("Overwrite preset");
    setSize (T (360.5f, scale), T (140.5f, scale));

    presetName = name;
    // Filled without a text-changed notification, so the button is not re-tested here and is
    // switched on directly.
    nameEditor.setText (name, false);
    confirmButton.setEnabled (true);
}

OverwriteUserPresetOverlay::~OverwriteUserPresetOverlay() = default;

juce::String OverwriteUserPresetOverlay::getMessage() const
{
    return "You are about to overwrite the user preset.";
}

// Example: with presets "Bass" and "Lead" and this dialog for "Bass", "Pad" passes as unused and
// "Bass" as its own name, while "Lead" and "bass" fail, the latter because the existence check
// ignores case but this comparison does not.
bool OverwriteUserPresetOverlay::isNameAcceptable (const juce::String& trimmed) const
{
    if (trimmed.isEmpty() || frontEnd == nullptr)
        return false;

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
        // Closing without the action leaves both presets untouched.
        sendChangeMessage();
        return;
    }

    AddUserPresetOverlay::confirm();
}

void OverwriteUserPresetOverlay::paint (juce::Graphics& g)
{
    AddUserPresetOverlay::paint (g);
}

//==============================================================================
EditInstanceNameOverlay::EditInstanceNameOverlay (const juce::String& dialogTitle, QuellwoodLabsAudioProcessor* p)
    : WindowOverlay (dialogTitle), processor (p)
{
    setUpNameField (nameEditor, *this, overlayLookAndFeel);
    setUpButton (confirmButton, *this, overlayLookAndFeel);
    setUpButton (cancelButton, *this, overlayLookAndFeel);
    addAndMakeVisible (nameEditor);
    addAndMakeVisible (confirmButton);
    addAndMakeVisible (cancelButton);

    // The current name is taken (by this very instance): the test disables
    // the button as soon as the text-changed message arrives; until then
    // the button is off as well.
    confirmButton.setEnabled (false);
    if (processor != nullptr)
        nameEditor.setText (processor->getInstanceName(), true);

    setSize (T (360.5f, scale), T (140.5f, scale));
}

EditInstanceNameOverlay::~EditInstanceNameOverlay()
{
    nameEditor.removeListener (this);
    for (juce::Component* c : { (juce::Component*) &nameEditor, (juce::Component*) &confirmButton, (juce::Component*) &cancelButton })
        c->setLookAndFeel (nullptr);
}

bool EditInstanceNameOverlay::isNameAcceptable (const juce::String& trimmed)
{
    // Every name in the registry counts as taken, this instance's own included, so the unchanged
    // name can never be confirmed.
    return trimmed.isNotEmpty() && ! InstanceRegistry::getInstance().isNameInUse (trimmed);
}

void EditInstanceNameOverlay::updateConfirmButton()
{
    confirmButton.setEnabled (isNameAcceptable (nameEditor.getText().trim()));
}

void EditInstanceNameOverlay::textEditorTextChanged (juce::TextEditor&)
{
    updateConfirmButton();
}

void EditInstanceNameOverlay::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // Return repeats the test, as the registry may have changed since the last keystroke.
    updateConfirmButton();
    if (confirmButton.isEnabled())
        applyRename();
}

void EditInstanceNameOverlay::buttonClicked (juce::Button* b)
{
    if (b == &cancelButton)
    {
        sendChangeMessage();
    }
    else if (b == &confirmButton)
    {
        updateConfirmButton();
        if (confirmButton.isEnabled())
            applyRename();
    }
}

void EditInstanceNameOverlay::applyRename()
{
    const auto requested = nameEditor.getText().trim();
    // Without a processor nothing can be renamed, and the dialog stays open.
    if (processor == nullptr)
        return;

    const auto before = processor->getInstanceName();
    processor->renameInstance (requested);

    // Another instance took the name since the test ran and the rename was
    // refused: the dialog stays open with its button off instead of
    // closing as though it had worked.
    if (processor->getInstanceName() == before)
    {
        updateConfirmButton();
        return;
    }

    sendActionMessage ("editInstanceNamerOverlay_rename");
    sendChangeMessage();
}

void EditInstanceNameOverlay::paint (juce::Graphics& g)
{
    paintWindow (g, title);
    drawShadowedText (g, "Rename this specific plugin instance.", contentX, contentY + T (30.5f, scale),
                      getWidth() - T (30.5f, scale), black);
    drawFieldLabel (*this, g, "Instance name:", contentX, contentY, scale);
}

void EditInstanceNameOverlay::resized()
{
    WindowOverlay::resized();
    layOutNameDialog (nameEditor, confirmButton, cancelButton, getWidth(), getHeight(), windowMargin, scale);
    overlayLookAndFeel.scale = scale;
    nameEditor.setFont (getCustomFont (14.0f * scale));
    nameEditor.applyFontToAllText (getCustomFont (14.0f * scale));
}

void EditInstanceNameOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    setSize (T (360.5f, newScale), T (140.5f, newScale));
}

//==============================================================================
ConfirmationOverlay::ConfirmationOverlay (const juce::String& dialogTitle, const juce::String& confirmText,
                                          const juce::String& actionToSend, Size s, ButtonRow r)
    : WindowOverlay (dialogTitle), action (actionToSend), size (s), row (r)
{
    confirmButton.setButtonText (confirmText);
    setUpButton (confirmButton, *this, overlayLookAndFeel);
    addAndMakeVisible (confirmButton);

    // An Ok-only dialog never adds Cancel as a child, so it is not shown even though resized still
    // gives it bounds.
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
        // An empty action, as in the Ok-only notice, only closes the dialog; stillApplies lets a
        // subclass drop the action when its target has changed, and the dialog closes either way.
        if (action.isNotEmpty() && stillApplies())
            sendActionMessage (action);
        sendChangeMessage();
    }
}

void ConfirmationOverlay::paint (juce::Graphics& g)
{
    paintWindow (g, title);
    // When scalesMessageAndButtons is false, the message keeps a fixed 30-pixel offset, and
    // resized leaves the look-and-feel scale as it is.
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
            confirmButton.setBounds (W - p - T (120.5f, s), H - T (13.5f, s) - T (25.5f, s), T (120.5f, s), T (26.5f, s));
            break;
        case ButtonRow::yesDelete:
            confirmButton.setBounds (W - p - T (105.5f, s), H - p - T (23.5f, s), T (110.5f, s), T (26.5f, s));
            break;
        case ButtonRow::ok:
            confirmButton.setBounds (W - p - T (80.5f, s), H - p - T (22.5f, s), T (80.5f, s), T (22.5f, s));
            break;
    }

    // Cancel keeps the confirm button's top and ends 2 pixels to its left at scale 1.
    cancelButton.setBounds (confirmButton.getX() - T (2.5f, s) - T (80.5f, s), confirmButton.getY(), T (80.5f, s), T (26.5f, s));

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

CannotCreatePresetOverlay::CannotCreatePresetOverlay (const juce::String& t)
    : ConfirmationOverlay (t, "Ok", {}, Size::small, ButtonRow::ok)
{
}

// This notice has no action string, so Ok only closes it.
juce::String CannotCreatePresetOverlay::getMessage() const
{
    return "All available preset slots are already in use. You'll have to delete at least one preset before creating a new one.";
}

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
    // The index was resolved like the overwrite dialog's: a negative index means the preset
    // current when the dialog was built. Without a front end nothing can be checked and the
    // deletion goes ahead; otherwise it proceeds only while that preset is still the current one.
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
