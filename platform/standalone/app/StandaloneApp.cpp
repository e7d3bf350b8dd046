// The Standalone application: JUCE's plug-in holder (audio device, the
// processor, its state between runs) in our own frame.
#include "framework/editor/desktop/AsyncUi.h"
#include "framework/processor/support/OutsideText.h"
#include "platform/standalone/StandaloneFrame.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
/** A saved state larger than this is not a state of ours. */
constexpr size_t maxStateFileBytes = 16 * 1024 * 1024;

/** The device selector in the frame's look, with the input mute when the
    processor could feed its output back into its input. */
class AudioSettingsPanel : public juce::Component
{
public:
    // Allows 0 to maxInputs input and 0 to maxOutputs output channels, shows MIDI inputs but no
    // MIDI output selector, lists channels as stereo pairs and does not hide advanced options
    // behind a button.
    AudioSettingsPanel (juce::StandalonePluginHolder& holder, int maxInputs, int maxOutputs)
        : selector (holder.deviceManager, 0, maxInputs, 0, maxOutputs, true, false, true, false)
    {
        addAndMakeVisible (selector);

        if (holder.getProcessorHasPotentialFeedbackLoop())
        {
            // Refers to the holder's own Value, so ticking the box mutes the input directly and
            // listeners on that Value hear the change.
            muteInput.getToggleStateValue().referTo (holder.getMuteInputValue());
            addAndMakeVisible (muteInput);
        }

        setSize (500, 450);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    }

    void resized() override
    {
        auto r = getLocalBounds().reduced (10);

        // Only when the toggle was made visible in the constructor; it takes a 28-pixel row at the
        // bottom, starting a third of the way across.
        if (muteInput.isVisible())
            muteInput.setBounds (r.removeFromBottom (28).withTrimmedLeft (r.getWidth() / 3));

        selector.setBounds (r);
    }

private:
    juce::AudioDeviceSelectorComponent selector;
    juce::ToggleButton muteInput { "Mute the audio input (against feedback)" };
};

class StandaloneApp : public juce::JUCEApplication, private juce::Value::Listener
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";
        // The settings file is named after the application with a .settings suffix;
        // osxLibrarySubFolder is used on macOS and folderName elsewhere.
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
#ifdef JucePlugin_PreferredChannelConfigurations
        // Channel configurations come from the build when it defines them; otherwise an empty list
        // is passed.
        juce::StandalonePluginHolder::PluginInOuts channels[] = { JucePlugin_PreferredChannelConfigurations };
        juce::Array<juce::StandalonePluginHolder::PluginInOuts> configurations (channels, juce::numElementsInArray (channels));
#else
        juce::Array<juce::StandalonePluginHolder::PluginInOuts> configurations;
#endif
        // With false, the holder uses the user settings without owning them; properties keeps them
        // and saves them at shutdown.
        holder = std::make_unique<juce::StandalonePluginHolder> (properties.getUserSettings(), false, juce::String(),
                                                                 nullptr, configurations);

        StandaloneFrame::Actions actions;
        actions.showAudioSettings = [this] { showAudioSettings(); };
        actions.saveState = [this] { saveState(); };
        actions.loadState = [this] { loadState(); };
        actions.resetState = [this] { resetState(); };
        actions.quit = [this] { systemRequestedQuit(); };

        frame = std::make_unique<StandaloneFrame> (getApplicationName(), std::move (actions));
        // The editor is put in the frame first, so the window has the editor's size when it is
        // placed and centred below.
        showEditor();

        holder->getMuteInputValue().addListener (this);
        // Called once by hand so the notice matches the muted value the holder starts with.
        valueChanged (holder->getMuteInputValue());

        if (auto* settings = properties.getUserSettings())
        {
            // −100000 marks a missing key. The saved position is used only when both coordinates
            // exist; otherwise the window is centred at its current, editor-given size.
            const int x = settings->getIntValue ("windowX", -100000), y = settings->getIntValue ("windowY", -100000);
            if (x != -100000 && y != -100000)
                frame->setTopLeftPosition (x, y);
            else
                frame->centreWithSize (frame->getWidth(), frame->getHeight());
        }

        // Shown only after its size and position are settled.
        frame->setVisible (true);
    }

    void shutdown() override
    {
        // Stop listening before the holder that owns the Value is destroyed.
        if (holder != nullptr)
            holder->getMuteInputValue().removeListener (this);

        // The SafePointer is null once the dialog is gone, so only an open dialog is deleted.
        if (settingsDialog != nullptr)
            delete settingsDialog.getComponent();

        if (frame != nullptr)
        {
            if (auto* settings = properties.getUserSettings())
            {
                // The position is read before the frame is destroyed below.
                settings->setValue ("windowX", frame->getX());
                settings->setValue ("windowY", frame->getY());
            }

            // The order matters: the processor is told its editor is going, then the frame goes,
            // and only then the holder and processor.
            closeEditor();
            frame = nullptr;
        }

        holder = nullptr;
        // Writes the window position and any other changed settings to disk.
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        // Saves the processor's state into the settings before quitting, through the holder.
        if (holder != nullptr)
            holder->savePluginState();

        quit();
    }

    void anotherInstanceStarted (const juce::String&) override {}

private:
    void valueChanged (juce::Value& muted) override
    {
        // The notice shows only when a feedback loop is possible and the input is muted; the null
        // check covers calls made while no frame exists.
        if (frame != nullptr)
            frame->setInputMutedNoticeVisible (holder->getProcessorHasPotentialFeedbackLoop() && (bool) muted.getValue());
    }

    void showEditor()
    {
        auto* processor = holder->processor.get();
        // A processor without its own editor gets JUCE's generic editor.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->hasEditor() ? processor->createEditorIfNeeded()
                                                                                   : new juce::GenericAudioProcessorEditor (*processor));
        // The editor resizes itself (its own corner); the frame follows it.
        frame->setEditor (std::move (editor));
    }

    void closeEditor()
    {
        // Only an AudioProcessorEditor is reported to the processor, before the frame destroys it.
        if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (frame->getEditor()))
            holder->processor->editorBeingDeleted (editor);

        frame->setEditor (nullptr);
    }

    void showAudioSettings()
    {
        // An open dialog is brought forward instead of opening a second one.
        if (settingsDialog != nullptr)
        {
            settingsDialog->toFront (true);
            return;
        }

        int maxInputs = 0, maxOutputs = 0;
        // Channel limits come from the default layouts of the first input and output buses, and
        // stay 0 when a bus is missing; a processor with no input bus offers no input channels.
        if (auto* bus = holder->processor->getBus (true, 0))
            maxInputs = juce::jmax (0, bus->getDefaultLayout().size());
        if (auto* bus = holder->processor->getBus (false, 0))
            maxOutputs = juce::jmax (0, bus->getDefaultLayout().size());

        auto panel = std::make_unique<AudioSettingsPanel> (*holder, maxInputs, maxOutputs);
        panel->setLookAndFeel (&frame->getFrameLookAndFeel());

        juce::DialogWindow::LaunchOptions o;
        o.content.setOwned (panel.release());
        o.dialogTitle = "Audio/MIDI Settings";
        o.dialogBackgroundColour = frame->getFrameLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        o.escapeKeyTriggersCloseButton = true;
        o.useNativeTitleBar = false;
        o.resizable = false;
        o.componentToCentreAround = frame.get();

        // launchAsync returns at once; the SafePointer becomes null when the dialog window is
        // deleted.
        settingsDialog = o.launchAsync();
        if (settingsDialog != nullptr)
            settingsDialog->setLookAndFeel (&frame->getFrameLookAndFeel());
    }

    void saveState()
    {
        AsyncUi::chooseFile (*frame, "Save the current state", stateFolder(), "*",
                             juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                 | juce::FileBrowserComponent::warnAboutOverwriting,
                             [this] (const juce::File& file)
                             {
                                 // An empty File means no file was chosen.
                                 if (file == juce::File())
                                     return;

                                 juce::MemoryBlock data;
                                 holder->processor->getStateInformation (data);

                                 // Overwrites the file with the raw state bytes; a failed write is
                                 // reported in an alert.
                                 if (! file.replaceWithData (data.getData(), data.getSize()))
                                     AsyncUi::showAlert (*frame, "Save current state", "The state could not be written to " + file.getFullPathName() + ".");
                             });
    }

    void loadState()
    {
        AsyncUi::chooseFile (*frame, "Load a saved state", stateFolder(), "*",
                             juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             [this] (const juce::File& file)
                             {
                                 if (file == juce::File())
                                     return;

                                 juce::MemoryBlock data;
                                 // Files that readRegularFile does not report as ok, including
                                 // those over the 16 MiB cap, and empty files are turned away
                                 // before reaching the processor.
                                 if (OutsideText::readRegularFile (file, maxStateFileBytes, data) != OutsideText::FileRead::ok
                                     || data.getSize() == 0)
                                 {
                                     AsyncUi::showAlert (*frame, "Load a saved state", "The file could not be read as a state.");
                                     return;
                                 }

                                 // The cast to int is exact because the read is capped at 16 MiB.
                                 holder->processor->setStateInformation (data.getData(), (int) data.getSize());
                             });
    }

    void resetState()
    {
        // Audio stops first, the editor is removed before its processor is deleted, and the stored
        // filterState entry is dropped before a new processor is created and shown.
        holder->stopPlaying();
        closeEditor();
        holder->deletePlugin();

        if (auto* settings = properties.getUserSettings())
            settings->removeValue ("filterState");

        holder->createPlugin();
        showEditor();
        holder->startPlaying();
    }

    static juce::File stateFolder()
    {
        // Save and load dialogs open in the user's documents folder.
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    }

    juce::ApplicationProperties properties;
    std::unique_ptr<juce::StandalonePluginHolder> holder;
    std::unique_ptr<StandaloneFrame> frame;
    // Null whenever no dialog exists, which is how showAudioSettings and shutdown tell whether one
    // is open.
    juce::Component::SafePointer<juce::DialogWindow> settingsDialog;
};
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (StandaloneApp)
