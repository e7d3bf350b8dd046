#pragma once

#include "framework/editor/overlays/AbstractOverlay.h"
#include "framework/editor/localdata/LocalDataManager.h"
#include "lookandfeel/LookAndFeelOverlay.h"
#include "lookandfeel/SettingsGlyphs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class ParamFrontEnd;
class QuellwoodLabsEditor;
class QuellwoodLabsAudioProcessor;

/** The settings page: seven tabs on the left ("Sliders", "Graphics",
    "Processing", "Local Data", "Updates", "Help", "About") and the page of
    the selected tab on the right. Its controls report changes as action
    strings the editor applies; the local data buttons work through a
    LocalDataManager that this page owns, so that a file chooser or a
    question still open belongs to a live owner. */
class SettingsOverlay : public WindowOverlay,
                        public juce::Slider::Listener
{
public:
    /** title "SETTINGS", the processor's wrapper type, its front end and
        the editor that opens the page (none of them owned; the editor may
        be null in tests). */
    SettingsOverlay (const juce::String& title, int pluginFormat, ParamFrontEnd* frontEnd, QuellwoodLabsEditor* editor);
    ~SettingsOverlay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void setScale (float newScale) override;
    void sliderValueChanged (juce::Slider*) override;

    /** Shows the page of tab index (0..6). */
    void selectTab (int index);
    int getSelectedTab() const noexcept { return selectedTab; }

    /** Rebuilds the update status text and the update buttons from the
        stored result of the last check. */
    void updateUpdateStatus();

    /** The end of an update check while the page is open: answered shows the
        newly stored result; a failure after "Check for updates" shows
        updateCheckFailedText instead of the old result, which stays stored.
        A failed automatic check leaves the status as it was. */
    void showUpdateCheckResult (bool answered);

    static constexpr const char* updateCheckFailedText = "Update check failed.\nPlease try again later.";

    /** What the opener does before it shows the page, after it has compared
        the stored version with this one: every control shows its setting,
        the Processing and About texts are written, the update status and the
        marker are set. updateAvailable counts only without an editor. */
    void initialiseFromProcessor (QuellwoodLabsAudioProcessor& processor, float uiScale, bool updateAvailable);

    //==============================================================================
    /** The status of the last check: storedVersion and storedTime as the
        settings hold them, nowMs the wall clock. enableCheck and
        enableDownload tell the buttons' state (unchanged when the stored
        version is empty). A time that is not a positive number reads as no
        check at all. */
    struct UpdateStatus
    {
        juce::String text;
        bool changeButtons = true, enableCheck = true, enableDownload = false;
    };
    static UpdateStatus describeUpdateStatus (const juce::String& storedVersion, const juce::String& storedTime,
                                              bool updateAvailable, juce::int64 nowMs);

    /** Where the settings page looks for the local copy of the manual. */
    static juce::File localManualFile();

    /** Puts the manual the program carries at localManualFile(), unless the
        same one is there; false when it could not be written. */
    static bool installManual();

    /** How links, folders and the manual are opened; the editor's launcher
        unless a test installs its own. */
    std::function<void (const juce::String&)> openTarget;

    /** The wall clock of the update status; the system's unless a test sets it. */
    std::function<juce::int64()> clock;

    //==============================================================================
    QuellwoodLabsEditor* editor = nullptr;

    LookAndFeelOverlayCheckbox checkboxLookAndFeel;
    LookAndFeelOverlaySymbol symbolLookAndFeel;

    juce::Label continuousDragLabel;
    juce::ToggleButton linearButton { "Linear" }, velocityButton { "Velocity" };
    juce::Label dragSensitivityLabel;
    juce::Slider dragSensitivitySlider;
    juce::Label mouseConfigurationLabel;
    MouseToggleButton mouseToggle;
    juce::ToggleButton invertButtonsToggle { "Invert Left/Right Buttons" };

    juce::Label drawModeLabel;
    juce::ToggleButton softwareButton { "Software" }, openGLButton { "OpenGL (experimental)" };
    juce::Label uiScaleLabel;
    juce::ToggleButton scale100Button { "100%" }, scale125Button { "125%" }, scale150Button { "150%" };

    juce::Label documentationLabel;
    juce::TextButton manualButton { "User manual" }, videoTutorialButton { "Official video tutorial" },
                     reportBugButton { "Report a bug" }, supportButton { "Support" };

    juce::Label productUpdatesLabel;
    juce::TextEditor updateStatusText;
    juce::TextButton checkForUpdatesButton { "Check for updates" }, downloadLatestButton { "Download latest version" };
    juce::Label automaticLookupsLabel;
    juce::ToggleButton checkDailyToggle { "Check for updates (once per day)" };

    juce::Label localDataLabel;
    juce::TextEditor localDataText;
    juce::Label importLabel;
    juce::TextEditor importText;
    juce::Label exportLabel;
    juce::TextEditor exportText;
    juce::TextButton importZipButton { "Import Zip" }, exportZipButton { "Export Zip" };
    juce::TextButton deleteLocalDataButton, showLocalDataButton;

    juce::Label processingLabel;
    juce::TextEditor processingText;
    juce::ToggleButton highestQualityToggle { "Highest quality rendering" };

    juce::Label titleLabel;
    juce::ShapeButton logoButton { {}, juce::Colour (0xff000000), juce::Colour (0xff000000), juce::Colour (0xff000000) };
    juce::TextEditor aboutText;
    juce::TextButton websiteButton, twitterButton, facebookButton;

    LfTextEditor textEditorLookAndFeel;

    int latencySamples = 0;
    double sampleRate = 0.0;
    const int pluginFormat;
    ParamFrontEnd* const settingsFrontEnd;

    juce::Component pageArea;
    std::array<juce::Component, 7> pages;
    std::array<juce::ToggleButton, 7> tabButtons;
    MenuMarker updateMarker;

    static const std::array<const char*, 7> settingsTabNames;

    /** The tab any settings page showed last in this process. */
    static int lastSelectedTab;

    /** The local data buttons' flow, and the window side it talks to. */
    std::unique_ptr<LocalDataManager::Ui> localDataUi;
    std::unique_ptr<LocalDataManager> localData;

private:
    void open (const juce::String& target);
    void setDescriptionFonts();

    int selectedTab = 0;
    int aboutScrollBarThickness = 0;
    bool updateAvailableWithoutEditor = false;
    bool searchingForUpdates = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsOverlay)
};
