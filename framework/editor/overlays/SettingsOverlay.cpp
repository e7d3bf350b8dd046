/*
 * The settings window of the plug-in editor: seven pages of controls chosen by a column of tab
 * buttons, with only the chosen page placed inside pageArea. The constructor builds every page's
 * widgets, hides link buttons that have no address, and wires the local data operations through
 * JuceLocalDataUi and LocalDataManager. It then sizes the window and reopens the tab last chosen
 * in any instance. initialiseFromProcessor copies the processor's settings into the controls
 * without notifications; later clicks are reported as "changeSettings_..." action messages, while
 * links, folders and the manual go out through openTarget. The static describeUpdateStatus turns
 * the stored version and check time into the update page's text and button states.
 */
#include "framework/editor/overlays/SettingsOverlay.h"

#include "framework/editor/network/ProductLinks.h"
#include "framework/editor/base/QuellwoodLabsEditor.h"
#include "framework/editor/overlays/SettingsPageTexts.h"
#include "framework/editor/network/UpdateCheck.h"
#include "framework/editor/network/UrlEscaping.h"
#include "framework/processor/settings/GlobalSettings.h"
#include "framework/processor/settings/LocalData.h"
#include "framework/processor/parameters/ParamList.h"
#include "framework/processor/host/QuellwoodLabsAudioProcessor.h"
#include "lookandfeel/Fonts.h"

#include "VellResources.h"

#include <cmath>
#include <utility>

namespace
{
    // Shown as the About heading and in the local data text, and used as the name of the local
    // data folder, of the manual file and in the support mail subject.
    const char* const productTitle = "ZMK Vell";

    /** Integer part of (v + 0.5) × s, in single precision. */
    int S (float v, float s) { return (int) ((v + 0.5f) * s); }

    // Icon font code points.
    constexpr int trashGlyph = 0xF1F8, folderGlyph = 0xF07C, globeGlyph = 0xF0AC, twitterGlyph = 0xF099,
                  facebookGlyph = 0xF09A;

    // Turns an icon font code point into a one-character string; it only shows as the icon when
    // the button uses symbolLookAndFeel, as iconButton sets.
    juce::String glyph (int codePoint) { return juce::String::charToString ((juce::juce_wchar) codePoint); }

    /** The maker's mark: a framed plate with an equaliser curve over three
        bars, about 546 by 454 units, in seven outlines. */
    juce::Path makeLogo()
    {
        juce::Path p;
        // With non-zero winding, a point inside both the plate and the reversed window sums to
        // zero and stays empty, so the bars, curve and dot added later can fill it again.
        p.setUsingNonZeroWinding (true);
        p.addRoundedRectangle (0.0f, 0.0f, 546.0f, 454.0f, 70.0f);

        // The window runs the other way round, so it is a hole in the plate.
        juce::Path window;
        window.addRoundedRectangle (40.0f, 40.0f, 466.0f, 374.0f, 42.0f);
        // verticalFlip (454) maps y to 454 − y. The window spans y 40 to 414, which maps to 414 to
        // 40, so it covers the same area but is now traced the other way round.
        window.applyTransform (juce::AffineTransform::verticalFlip (454.0f));
        p.addPath (window);

        // Three bars that all end at y 370 (250 + 120, 190 + 180, 280 + 90), with heights 120, 180
        // and 90.
        p.addRoundedRectangle (110.0f, 250.0f, 60.0f, 120.0f, 10.0f);
        p.addRoundedRectangle (243.0f, 190.0f, 60.0f, 180.0f, 10.0f);
        p.addRoundedRectangle (376.0f, 280.0f, 60.0f, 90.0f, 10.0f);

        // The curve runs from (80, 200) up to a peak at (273, 90) and down to (466, 230). It is
        // then stroked 22 units wide with rounded ends, because a bare open path would fill
        // nothing.
        juce::Path curve;
        curve.startNewSubPath (80.0f, 200.0f);
        curve.cubicTo (180.0f, 200.0f, 210.0f, 90.0f, 273.0f, 90.0f);
        curve.cubicTo (336.0f, 90.0f, 366.0f, 230.0f, 466.0f, 230.0f);
        juce::Path stroked;
        juce::PathStrokeType (22.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (stroked, curve);
        p.addPath (stroked);
        // A 50-unit dot centred on (273, 90), the curve's peak.
        p.addEllipse (248.0f, 65.0f, 50.0f, 50.0f);
        return p;
    }

    // A zero border puts the heading text flush with the left edge of its bounds, in line with the
    // page's other controls at x 0.
    void configureHeading (juce::Label& l, const juce::String& text, juce::LookAndFeel& lf)
    {
        l.setLookAndFeel (&lf);
        l.setBorderSize ({ 0, 0, 0, 0 });
        l.setText (text, juce::dontSendNotification);
    }

    // A read-only, word-wrapped text block with no caret, where focusing selects nothing. Only
    // processingText asks for scroll bars.
    void configureDescription (juce::TextEditor& t, const juce::String& text, juce::LookAndFeel& lf, bool scrollBars)
    {
        t.setLookAndFeel (&lf);
        t.setMultiLine (true, true);
        t.setReadOnly (true);
        t.setSelectAllWhenFocused (false);
        t.setBorder ({ 0, 0, 0, 0 });
        t.setCaretVisible (false);
        t.setIndents (0, 0);
        t.setScrollbarsShown (scrollBars);
        t.setText (text, false);
    }
}

// The names are in tab order: tab i and pages[i] share an index, and the constructor fills pages 0
// to 6 in this order.
const std::array<const char*, 7> SettingsOverlay::settingsTabNames { "Sliders", "Graphics", "Processing", "Local Data",
                                                                      "Updates", "Help", "About" };
// Static, so it is shared by every instance and survives closing and reopening the window for as
// long as the program runs.
int SettingsOverlay::lastSelectedTab = 0;

//==============================================================================
SettingsOverlay::SettingsOverlay (const juce::String& t, int format, ParamFrontEnd* frontEnd, QuellwoodLabsEditor* e)
    : WindowOverlay (t), editor (e), pluginFormat (format), settingsFrontEnd (frontEnd)
{
    auto& headingLf = overlayButtonLookAndFeel;

    // Adds a control to page 0 to 6 by index: 0 Sliders, 1 Graphics, 2 Processing, 3 Local Data, 4
    // Updates, 5 Help, 6 About.
    auto addTo = [this] (int page, juce::Component& c) { pages[(size_t) page].addAndMakeVisible (c); };
    // Radio buttons use group ids 1 (drag mode), 2 (draw mode) and 22 (scale). Because clicking
    // toggles the state, JUCE unticks the other buttons in the same group.
    auto radio = [this] (juce::ToggleButton& b, int group, const juce::String& tip)
    {
        b.setLookAndFeel (&overlayLookAndFeel);
        b.setRadioGroupId (group);
        b.setClickingTogglesState (true);
        b.setTooltip (tip);
        b.addListener (this);
    };
    auto checkBox = [this] (juce::ToggleButton& b)
    {
        b.setLookAndFeel (&checkboxLookAndFeel);
        b.setClickingTogglesState (true);
        b.addListener (this);
    };
    auto textButton = [this] (juce::TextButton& b)
    {
        b.setLookAndFeel (&checkboxLookAndFeel);
        b.addListener (this);
    };
    // Icon buttons draw their glyph with symbolLookAndFeel and explain themselves only through the
    // tooltip.
    auto iconButton = [this] (juce::TextButton& b, int codePoint, const juce::String& tip)
    {
        b.setButtonText (glyph (codePoint));
        b.setLookAndFeel (&symbolLookAndFeel);
        b.setTooltip (tip);
        b.addListener (this);
    };

    // Sliders.
    configureHeading (mouseConfigurationLabel, "Mouse Configuration", headingLf);
    checkBox (invertButtonsToggle);
    // mouseToggle is kept as the opposite of invertButtonsToggle, both here in
    // initialiseFromProcessor and on every click in buttonClicked.
    mouseToggle.mouseOutline = loadMouseOutline();
    mouseToggle.setClickingTogglesState (true);
    mouseToggle.setRepaintsOnMouseActivity (true);
    mouseToggle.setLookAndFeel (&overlayLookAndFeel);
    mouseToggle.addListener (this);
    configureHeading (continuousDragLabel, "Continuous Drag", headingLf);
    radio (linearButton, 1, "Linear: Control movement proportional to mouse movement.");
    radio (velocityButton, 1, "Velocity: Control movement depends on mouse speed.");
    configureHeading (dragSensitivityLabel, "Drag Sensitivity", headingLf);
    dragSensitivitySlider.setLookAndFeel (&overlayLookAndFeel);
    dragSensitivitySlider.setSliderStyle (juce::Slider::LinearBarVertical);
    // Whole-number values from 1 to 200. A double-click returns the slider to 100, and the text
    // box shows a "%" suffix.
    dragSensitivitySlider.setRange (1.0, 200.0, 1.0);
    dragSensitivitySlider.setDoubleClickReturnValue (true, 100.0);
    dragSensitivitySlider.setTextValueSuffix ("%");
    dragSensitivitySlider.setTooltip ("Linear mode mouse sensivity.");
    dragSensitivitySlider.addListener (this);
    for (juce::Component* c : { (juce::Component*) &mouseConfigurationLabel, (juce::Component*) &invertButtonsToggle,
                                (juce::Component*) &mouseToggle, (juce::Component*) &continuousDragLabel,
                                (juce::Component*) &linearButton, (juce::Component*) &velocityButton,
                                (juce::Component*) &dragSensitivityLabel, (juce::Component*) &dragSensitivitySlider })
        addTo (0, *c);

    // Graphics.
    configureHeading (drawModeLabel, "Draw Mode", headingLf);
    radio (softwareButton, 2, "Software based rendering.");
    radio (openGLButton, 2, "Open GL based rendering.");
    configureHeading (uiScaleLabel, "User Interface Scale", headingLf);
    // The scale choices carry no tooltip; their text is set outside this file.
    radio (scale100Button, 22, {});
    radio (scale125Button, 22, {});
    radio (scale150Button, 22, {});
    for (juce::Component* c : { (juce::Component*) &drawModeLabel, (juce::Component*) &softwareButton, (juce::Component*) &openGLButton,
                                (juce::Component*) &uiScaleLabel, (juce::Component*) &scale100Button,
                                (juce::Component*) &scale125Button, (juce::Component*) &scale150Button })
        addTo (1, *c);

    // Processing.
    configureDescription (processingText, {}, textEditorLookAndFeel, true);
    configureHeading (processingLabel, "Processing", headingLf);
    checkBox (highestQualityToggle);
    for (juce::Component* c : { (juce::Component*) &processingText, (juce::Component*) &processingLabel,
                                (juce::Component*) &highestQualityToggle })
        addTo (2, *c);

    // Local Data.
    configureHeading (localDataLabel, "Local Data Management", headingLf);
    configureDescription (localDataText,
                          "Your preferences and presets are saved on this machine as configuration files. "
                          "The local data manager allows browsing, exporting and importing this data.\n\n"
                          "Important: These operations affect *all* ZMK plugins, not just " + juce::String (productTitle),
                          textEditorLookAndFeel, false);
    configureHeading (importLabel, "Local Data Import", headingLf);
    configureDescription (importText,
                          "Imports a zipped local data package. This operation overwrites any previously present local data.",
                          textEditorLookAndFeel, false);
    configureHeading (exportLabel, "Local Data Export", headingLf);
    configureDescription (exportText,
                          "Creates a zip file holding your local data of all Quellwood Labs plugins: preferences and presets.",
                          textEditorLookAndFeel, false);
    textButton (importZipButton);
    textButton (exportZipButton);
    iconButton (deleteLocalDataButton, trashGlyph,
                "Delete local data for all Quellwood Labs plugins. This includes all preferences and user presets. Everything!");
    iconButton (showLocalDataButton, folderGlyph, "View the local data directory in the file manager.");
    for (juce::Component* c : { (juce::Component*) &localDataLabel, (juce::Component*) &localDataText, (juce::Component*) &importLabel,
                                (juce::Component*) &importText, (juce::Component*) &exportLabel, (juce::Component*) &exportText,
                                (juce::Component*) &importZipButton, (juce::Component*) &exportZipButton,
                                (juce::Component*) &deleteLocalDataButton, (juce::Component*) &showLocalDataButton })
        addTo (3, *c);

    // Updates.
    configureHeading (productUpdatesLabel, "Product Updates", headingLf);
    // Starts empty until updateUpdateStatus writes the status.
    configureDescription (updateStatusText, {}, textEditorLookAndFeel, false);
    configureHeading (automaticLookupsLabel, "Automatic Lookups", headingLf);
    textButton (downloadLatestButton);
    textButton (checkForUpdatesButton);
    checkBox (checkDailyToggle);
    for (juce::Component* c : { (juce::Component*) &productUpdatesLabel, (juce::Component*) &updateStatusText,
                                (juce::Component*) &automaticLookupsLabel, (juce::Component*) &downloadLatestButton,
                                (juce::Component*) &checkForUpdatesButton, (juce::Component*) &checkDailyToggle })
        addTo (4, *c);

    // Help.
    configureHeading (documentationLabel, "Documentation and Support", headingLf);
    for (auto* b : { &manualButton, &videoTutorialButton, &reportBugButton, &supportButton })
        textButton (*b);
    for (juce::Component* c : { (juce::Component*) &documentationLabel, (juce::Component*) &manualButton,
                                (juce::Component*) &videoTutorialButton, (juce::Component*) &reportBugButton,
                                (juce::Component*) &supportButton })
        addTo (5, *c);

    // About.
    configureHeading (titleLabel, productTitle, overlayBigLabelLookAndFeel);
    // The logo fits itself to the button's bounds and keeps its proportions, without a drop
    // shadow.
    logoButton.setShape (makeLogo(), true, true, false);
    iconButton (websiteButton, globeGlyph, "Quellwood Labs website");
    iconButton (facebookButton, facebookGlyph, "Quellwood Labs Facebook page");
    iconButton (twitterButton, twitterGlyph, "Quellwood Labs @ Twitter");
    configureDescription (aboutText, {}, textEditorLookAndFeel, false);
    for (juce::Component* c : { (juce::Component*) &titleLabel, (juce::Component*) &logoButton, (juce::Component*) &websiteButton,
                                (juce::Component*) &facebookButton, (juce::Component*) &twitterButton, (juce::Component*) &aboutText })
        addTo (6, *c);

    // One tab per page. The loop indexes settingsTabNames with the tab's index, so there must
    // never be more tabButtons than names.
    for (size_t i = 0; i < tabButtons.size(); ++i)
    {
        auto& tab = tabButtons[i];
        tab.setLookAndFeel (&overlayButtonLookAndFeel);
        tab.setButtonText (settingsTabNames[i]);
        tab.setRepaintsOnMouseActivity (true);
        tab.addListener (this);
        addAndMakeVisible (tab);
    }
    // This only marks the first tab for now; selectTab at the end of the constructor sets the real
    // one.
    tabButtons[0].setToggleState (true, juce::dontSendNotification);

    // A link the build was given no address for is not offered.
    for (const auto& [button, address] : { std::pair<juce::Button*, juce::String> { &videoTutorialButton, ProductLinks::videoTutorial() },
                                           { &reportBugButton, ProductLinks::bugReport() },
                                           { &supportButton, ProductLinks::supportMail() },
                                           { &websiteButton, ProductLinks::productPage() },
                                           { &downloadLatestButton, ProductLinks::productPage() },
                                           { &facebookButton, ProductLinks::facebookPage() },
                                           { &twitterButton, ProductLinks::twitterPage() } })
        if (address.isEmpty())
            button->setVisible (false);

    // Added hidden; it is shown only while an update is available.
    addChildComponent (updateMarker);
    if (editor != nullptr)
    {
        // The comparison runs before the flag is read, so the marker reflects the latest stored
        // version. With no editor, the marker waits for initialiseFromProcessor.
        editor->compareWithLatestVersion();
        updateMarker.setVisible (editor->isUpdateAvailable());
    }

    // pageArea holds only the chosen page; selectTab swaps the page in and out.
    addAndMakeVisible (pageArea);

    // Links, folders and the manual go out through the editor's launcher,
    // which says so in a banner when a target cannot be opened.
    openTarget = [this] (const juce::String& target)
    {
        // With no editor, nothing is opened and nothing is reported.
        if (editor != nullptr)
            editor->openExternal (target);
    };
    // The time source for the age of the last update check; updateUpdateStatus falls back to the
    // system time when this is empty.
    clock = [] { return juce::Time::currentTimeMillis(); };

    // While a package is packed or unpacked the window stays live; the
    // buttons that would start another operation show that one is running.
    localDataUi = std::make_unique<JuceLocalDataUi> (*this, [this] (const juce::String& target) { open (target); },
                                                     [this] (bool working)
                                                     {
                                                         // Import, export and delete are disabled while an
                                                         // operation runs. showLocalDataButton stays usable.
                                                         for (auto* b : { &importZipButton, &exportZipButton, &deleteLocalDataButton })
                                                             b->setEnabled (! working);
                                                     });
    // LocalDataManager is given the UI object, so localDataUi has to be built first.
    localData = std::make_unique<LocalDataManager> (*localDataUi);

    // S adds 0.5 before scaling and truncates. At scale 1.25, S (460) = (int) (460.5 × 1.25) =
    // (int) 575.625 = 575, and S (360) = (int) 450.625 = 450.
    setSize (S (460.0f, scale), S (360.0f, scale));
    // selectTab clamps the index, so a stored tab out of range still opens a valid page.
    selectTab (lastSelectedTab);
}

// The look-and-feel objects are members of this overlay, so every component that uses one is
// detached from it here.
SettingsOverlay::~SettingsOverlay()
{
    // Nothing may keep pointing at the look-and-feels that go with the page.
    std::function<void (juce::Component&)> clear = [&clear] (juce::Component& c)
    {
        // clear is a std::function captured by reference so that it can call itself; it detaches
        // each child before its parent.
        for (auto* child : c.getChildren())
            clear (*child);
        c.setLookAndFeel (nullptr);
    };
    // Pages that are not shown are still cleared, since they keep their children even when outside
    // pageArea.
    for (auto& page : pages)
        clear (page);
    for (auto& tab : tabButtons)
        tab.setLookAndFeel (nullptr);
}

//==============================================================================
SettingsOverlay::UpdateStatus SettingsOverlay::describeUpdateStatus (const juce::String& version, const juce::String& time,
                                                                     bool updateAvailable, juce::int64 nowMs)
{
    // Fields that are not set keep the defaults of UpdateStatus.
    UpdateStatus s;

    // With no stored version, changeButtons is false and the text keeps its default, so the caller
    // leaves both buttons as they are.
    if (version.isEmpty())
    {
        s.changeButtons = false;
        return s;
    }

    // A stored time that is not a positive whole number (a hand-edited or
    // damaged file) counts as no check at all, not as one in 1970.
    const auto trimmed = time.trim();
    // At most 18 digits keeps the number below the int64 limit of 19 digits, so getLargeIntValue
    // cannot overflow. "0" fails the positive test.
    const bool timeValid = trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789") && trimmed.length() <= 18
                        && trimmed.getLargeIntValue() > 0;

    if (! timeValid)
    {
        s.text = "Haven't searched for updates yet";
        return s;
    }

    // A pending update is reported before any age text, and only then is the download button
    // enabled.
    if (updateAvailable)
    {
        // The version comes from a settings file a package may have brought.
        const auto shown = UpdateCheck::isAcceptableVersion (version) ? version : juce::String ("(unknown)");
        s.text = "A product update is available!\nPlease download version " + shown;
        s.enableDownload = true;
        return s;
    }

    // The age is computed in single-precision float, which is only fine enough for these coarse
    // units. The day, hour and minute counts truncate, while seconds round: 90,000,000 ms gives 1
    // day, 5,400,000 ms gives 1 hour, 1,400 ms gives 1 second, and 400 ms gives 0.
    const auto d = (float) (nowMs - trimmed.getLargeIntValue());
    const auto days = (juce::int64) (d / 86400000.0f);
    const auto hours = (juce::int64) (d / 3600000.0f);
    const auto minutes = (juce::int64) (d / 60000.0f);
    const auto seconds = (juce::int64) (d / 1000.0f + 0.5f);

    juce::String age;
    // The largest non-zero unit wins. A stored time in the future makes every count zero or
    // negative, which ends at "just a moment ago".
    if (days > 0)
        age = "Searched for updates " + juce::String (days) + " day(s) ago.";
    else if (hours > 0)
        age = "Searched for updates " + juce::String (hours) + " hour(s) ago.";
    else if (minutes > 0)
        age = "Searched for updates " + juce::String (minutes) + " minute(s) ago.";
    else if (seconds > 0)
        age = "Searched for updates " + juce::String (seconds) + " second(s) ago.";
    else
        age = "Searched for updates just a moment ago.";

    s.text = "Product is up to date.\n" + age;
    return s;
}

void SettingsOverlay::updateUpdateStatus()
{
    // The editor's flag is preferred; without an editor, the value last passed to
    // initialiseFromProcessor is used.
    const bool available = editor != nullptr ? editor->isUpdateAvailable() : updateAvailableWithoutEditor;

    const auto status = describeUpdateStatus (UpdateCheck::readStoredVersion(), UpdateCheck::readStoredTime(),
                                              available, clock ? clock() : juce::Time::currentTimeMillis());

    updateStatusText.setText (status.text, false);

    if (status.changeButtons)
    {
        // setEnabled is called only when the state actually differs.
        if (checkForUpdatesButton.isEnabled() != status.enableCheck)
            checkForUpdatesButton.setEnabled (status.enableCheck);
        if (downloadLatestButton.isEnabled() != status.enableDownload)
            downloadLatestButton.setEnabled (status.enableDownload);
    }
}

void SettingsOverlay::showUpdateCheckResult (bool answered)
{
    // std::exchange reads and clears the flag in one step. The failure text then appears only for
    // a check started with checkForUpdatesButton, and only once.
    const bool asked = std::exchange (searchingForUpdates, false);
    // The status is rebuilt first, so on failure the next step replaces the text just written.
    updateUpdateStatus();
    updateMarker.setVisible (editor != nullptr ? editor->isUpdateAvailable() : updateAvailableWithoutEditor);

    if (! answered && asked)
        updateStatusText.setText (updateCheckFailedText, false);
}

juce::File SettingsOverlay::localManualFile()
{
    // For example, the file is "ZMK Vell - Manual.pdf" in the product's local data folder.
    return juce::File (getLocalDataFile (productTitle)).getChildFile (juce::String (productTitle) + " - Manual.pdf");
}

bool SettingsOverlay::installManual()
{
    // The program carries the manual and puts it where this page opens it,
    // again whenever the copy there is not this version's.
    const auto target = localManualFile();
    // The size is compared first as a cheap test. Only when the sizes match are all the bytes
    // compared, and an identical copy is kept without writing.
    const auto size = (juce::int64) VellResources::manual_pdfSize;

    if (target.existsAsFile() && target.getSize() == size)
    {
        juce::MemoryBlock present;
        if (target.loadFileAsData (present) && present.matches (VellResources::manual_pdf, (size_t) size))
            return true;
    }

    // A folder that already exists counts as success here.
    if (! target.getParentDirectory().createDirectory())
        return false;

    // The manual is written to a hidden file beside the target and only then swapped in. A failed
    // write leaves any existing copy untouched, and the TemporaryFile deletes its own file when it
    // goes out of scope.
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    {
        // The inner scope closes the stream before the size check and the swap below.
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk() || ! out.write (VellResources::manual_pdf, (size_t) size))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    // Returns false when the written size is wrong or the swap fails.
    return temp.getFile().getSize() == size && temp.overwriteTargetFileWithTemporary();
}

void SettingsOverlay::initialiseFromProcessor (QuellwoodLabsAudioProcessor& processor, float uiScale, bool updateAvailable)
{
    auto& globals = processor.getGlobalParamList();
    // The four global parameters by index are slider mode (1 means linear, anything else
    // velocity), drag sensitivity, OpenGL (1 means on) and check daily (on from a plain value of
    // 0.5).
    const int sliderMode = globals.getParameter (0).getProcessingInt();
    const int sensitivity = globals.getParameter (1).getProcessingInt();
    const int useOpenGL = globals.getParameter (2).getProcessingInt();
    const bool checkDaily = globals.getParameter (3).getPlainValue() >= 0.5;

    juce::String increment;
    GlobalSettings::getShared().getValue ("sliderIncrement", "mode", increment);
    // A missing or empty setting reads as 0, so the slider increment counts as not stepped.
    const bool stepped = increment.getIntValue() != 0;

    linearButton.setToggleState (sliderMode == 1, juce::dontSendNotification);
    velocityButton.setToggleState (sliderMode != 1, juce::dontSendNotification);
    softwareButton.setToggleState (useOpenGL != 1, juce::dontSendNotification);
    openGLButton.setToggleState (useOpenGL == 1, juce::dontSendNotification);
    // These are exact float comparisons, so a scale other than 1, 1.25 or 1.5 leaves all three
    // buttons unticked.
    scale100Button.setToggleState (uiScale == 1.0f, juce::dontSendNotification);
    scale125Button.setToggleState (uiScale == 1.25f, juce::dontSendNotification);
    scale150Button.setToggleState (uiScale == 1.5f, juce::dontSendNotification);
    mouseToggle.setToggleState (! stepped, juce::dontSendNotification);
    invertButtonsToggle.setToggleState (stepped, juce::dontSendNotification);
    dragSensitivitySlider.setValue (sensitivity, juce::dontSendNotification);
    checkDailyToggle.setToggleState (checkDaily, juce::dontSendNotification);
    highestQualityToggle.setToggleState (processor.isAlwaysHighestQuality(), juce::dontSendNotification);

    // The latency and sample rate are kept as members and fed into the processing text.
    latencySamples = processor.getLatencySamples();
    sampleRate = processor.getCurrentSampleRate();
    aboutText.setText (SettingsPageTexts::about (processor.wrapperType), true);
    processingText.setText (SettingsPageTexts::processing (latencySamples, sampleRate), false);

    // Stored so that updateUpdateStatus and the marker have a value even with no editor.
    updateAvailableWithoutEditor = updateAvailable;
    updateUpdateStatus();
    updateMarker.setVisible (editor != nullptr ? editor->isUpdateAvailable() : updateAvailable);
}

//==============================================================================
void SettingsOverlay::selectTab (int index)
{
    // Out-of-range values are clamped: 9 becomes 6 and −1 becomes 0.
    index = juce::jlimit (0, (int) pages.size() - 1, index);

    for (size_t i = 0; i < tabButtons.size(); ++i)
        tabButtons[i].setToggleState ((int) i == index, juce::dontSendNotification);

    // Removal runs from the last child down. The pages are members, so removing them does not
    // delete them.
    for (int i = pageArea.getNumChildComponents(); --i >= 0;)
        pageArea.removeChildComponent (i);

    pageArea.addAndMakeVisible (pages[(size_t) index]);
    selectedTab = index;
    // Also stored in the static member, so the next window opens on this tab.
    lastSelectedTab = index;
}

void SettingsOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);

    // Each look-and-feel reads its scale when drawing, so all six are updated before the window is
    // resized.
    for (auto* lf : { (ScalableLookAndFeel*) &overlayLookAndFeel, (ScalableLookAndFeel*) &overlayButtonLookAndFeel,
                      (ScalableLookAndFeel*) &overlayBigLabelLookAndFeel, (ScalableLookAndFeel*) &overlaySymbolLookAndFeel,
                      (ScalableLookAndFeel*) &checkboxLookAndFeel, (ScalableLookAndFeel*) &symbolLookAndFeel })
        lf->scale = newScale;

    // setSize leads to resized when the size changes, which lays every page out again at the new
    // scale.
    setSize (S (460.0f, newScale), S (360.0f, newScale));
}

void SettingsOverlay::paint (juce::Graphics& g)
{
    paintWindow (g, title);
}

void SettingsOverlay::setDescriptionFonts()
{
    // The size scales with the window: 14 at 100 %, 17.5 at 125 % and 21 at 150 %.
    const auto font = getCustomFont (14.0f * scale);
    for (auto* t : { &processingText, &updateStatusText, &localDataText, &importText, &exportText, &aboutText })
    {
        t->setFont (font);
        t->applyFontToAllText (font);
    }
}

void SettingsOverlay::resized()
{
    WindowOverlay::resized();
    const float s = scale;

    const int boxW = S (50.0f, s), boxH = S (18.0f, s);
    // The text box sits below the slider and is editable. The style is set only when it differs
    // from the current one.
    if (dragSensitivitySlider.getTextBoxPosition() != juce::Slider::TextBoxBelow || dragSensitivitySlider.isTextBoxEditable() != true
        || dragSensitivitySlider.getTextBoxWidth() != boxW || dragSensitivitySlider.getTextBoxHeight() != boxH)
        dragSensitivitySlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, boxW, boxH);

    // At scale 1, L is 22 (the height of a row), R is 34 (the step between sections) and r is 24
    // (the step between rows within a section).
    const int L = S (22.0f, s), R = S (34.0f, s), r = S (24.0f, s);

    for (size_t i = 0; i < tabButtons.size(); ++i)
        tabButtons[i].setBounds (S (15.0f, s), S (15.0f, s) + (int) i * S (23.0f, s), S (100.0f, s), L);

    // The marker sits on the "Updates" tab, right of its text, where the
    // update controls are.
    const auto& updatesTab = tabButtons[4];
    updateMarker.setBounds (updatesTab.getX() + S (66.0f, s), updatesTab.getY() + S (6.0f, s), S (10.0f, s), S (10.0f, s));

    // At scale 1, the window is 460 by 360, so the page area is 325 by 340, to the right of the
    // tabs.
    pageArea.setBounds (S (120.0f, s), S (15.0f, s), getWidth() - S (135.0f, s), getHeight() - S (20.0f, s));
    const int PW = pageArea.getWidth(), PH = pageArea.getHeight();

    // Sliders.
    continuousDragLabel.setBounds (0, 0, PW, L);
    // Sections start at multiples of R: at scale 1, the drag buttons are at y 34, the slider at
    // 102, the mouse heading at 136, the checkbox at 170 and the mouse picture at 204.
    velocityButton.setBounds (0, R, S (110.0f, s), L);
    linearButton.setBounds (velocityButton.getRight(), R, S (64.0f, s), L);
    dragSensitivityLabel.setBounds (0, 2 * R, PW, L);
    dragSensitivitySlider.setBounds (0, 3 * R, S (60.0f, s), S (18.0f, s));
    mouseConfigurationLabel.setBounds (0, 4 * R, PW, L);
    invertButtonsToggle.setBounds (0, 5 * R, PW, L);
    mouseToggle.setBounds (0, 6 * R, S (30.0f, s) + PW / 2, S (56.0f, s));

    // Graphics.
    const int step = S (28.0f, s);
    // At scale 1, the scale rows sit at y 34, 62 and 90, the draw mode heading at 134 and its
    // buttons at 168.
    uiScaleLabel.setBounds (0, 0, PW, L);
    scale100Button.setBounds (0, R, PW, L);
    scale125Button.setBounds (0, R + step, PW, L);
    scale150Button.setBounds (0, R + 2 * step, PW, L);
    drawModeLabel.setBounds (0, 2 * R + 2 * step + S (10.0f, s), PW, L);
    softwareButton.setBounds (0, 3 * R + 2 * step + S (10.0f, s), S (110.0f, s), L);
    openGLButton.setBounds (softwareButton.getRight(), softwareButton.getY(), S (140.0f, s), L);

    // Processing.
    processingLabel.setBounds (0, 0, PW, L);
    processingText.setBounds (0, R, PW, S (45.0f, s));
    highestQualityToggle.setBounds (0, R + S (55.0f, s), PW, L);

    // Local Data.
    deleteLocalDataButton.setBounds (PW - S (56.0f, s), 0, S (26.0f, s), L);
    showLocalDataButton.setBounds (PW - S (28.0f, s), 0, S (26.0f, s), L);
    localDataLabel.setBounds (0, 0, PW, L);
    localDataText.setBounds (0, R, PW, S (85.0f, s));
    // At scale 1, E is 132 and X is 191, which puts the import heading at 225, its text at 249 and
    // its button at 284.
    const int E = R + S (98.0f, s);
    exportLabel.setBounds (0, E, S (240.0f, s), L);
    exportText.setBounds (0, E + r, PW, S (30.0f, s));
    const int X = E + r + S (35.0f, s);
    exportZipButton.setBounds (0, X, PW - S (100.0f, s), L);
    importLabel.setBounds (0, X + R, PW, L);
    importText.setBounds (0, X + R + r, PW, S (30.0f, s));
    importZipButton.setBounds (0, X + R + r + S (35.0f, s), PW, L);

    // Updates.
    productUpdatesLabel.setBounds (0, 0, PW, L);
    updateStatusText.setBounds (0, R, PW, S (35.0f, s));
    checkForUpdatesButton.setBounds (0, R + S (45.0f, s), PW, L);
    downloadLatestButton.setBounds (0, R + S (45.0f, s) + r, PW, L);
    automaticLookupsLabel.setBounds (0, 2 * R + S (45.0f, s) + r, PW, L);
    checkDailyToggle.setBounds (0, 2 * R + S (45.0f, s) + 2 * r, PW, L);

    // Help.
    documentationLabel.setBounds (0, 0, PW, L);
    manualButton.setBounds (0, R, PW, L);
    videoTutorialButton.setBounds (0, R + r, PW, L);
    reportBugButton.setBounds (0, 2 * R + r, PW, L);
    supportButton.setBounds (0, 2 * R + 2 * r, PW, L);

    // About.
    logoButton.setBounds (0, 0, S (26.0f, s), S (25.0f, s));
    // The title starts right of the 26-unit logo and stops where the three icon buttons begin at
    // PW − 84.
    titleLabel.setBounds (S (32.0f, s), 1, PW - S (84.0f, s), L);
    websiteButton.setBounds (PW - S (84.0f, s), 0, S (26.0f, s), L);
    facebookButton.setBounds (PW - S (56.0f, s), 0, S (26.0f, s), L);
    twitterButton.setBounds (PW - S (28.0f, s), 0, S (26.0f, s), L);
    // At scale 1, the text starts at y 34 and is 311 high (340 + 5 − 34), 5 more than the room
    // left in the page.
    aboutText.setBounds (0, S (10.0f, s) + r, PW, PH + 5 - (S (10.0f, s) + r));

    setDescriptionFonts();
    // The thickness is cached, so setScrollBarThickness is called only when the scaled value
    // changes.
    if (aboutScrollBarThickness != S (8.0f, s))
    {
        aboutScrollBarThickness = S (8.0f, s);
        aboutText.setScrollBarThickness (aboutScrollBarThickness);
    }
    overlayLookAndFeel.scale = scale;

    // Every page, shown or not, gets the page area's full size, so a page swapped in later is
    // already laid out.
    for (auto& page : pages)
        page.setBounds (0, 0, PW, PH);
}

//==============================================================================
void SettingsOverlay::open (const juce::String& target)
{
    // Empty targets, such as links the build has no address for, are ignored, and so is a missing
    // opener.
    if (target.isNotEmpty() && openTarget)
        openTarget (target);
}

void SettingsOverlay::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &dragSensitivitySlider)
        sendActionMessage ("changeSettings_mouseSensitivity");
}

void SettingsOverlay::buttonClicked (juce::Button* b)
{
    // Tab clicks are handled first and end the method, so a tab never also sends a settings
    // message.
    for (size_t i = 0; i < tabButtons.size(); ++i)
    {
        if (b == &tabButtons[i])
        {
            selectTab ((int) i);
            return;
        }
    }

    if (b == &linearButton || b == &velocityButton)
    {
        sendActionMessage ("changeSettings_sliderMode");
        repaint();
    }
    else if (b == &softwareButton || b == &openGLButton)
    {
        sendActionMessage ("changeSettings_useOpenGL");
        repaint();
    }
    else if (b == &mouseToggle)
    {
        // The two controls stay opposite: clicking either one silently flips the other, and both
        // report the same message.
        invertButtonsToggle.setToggleState (! mouseToggle.getToggleState(), juce::dontSendNotification);
        sendActionMessage ("changeSettings_sliderIncrementMode");
        repaint();
    }
    else if (b == &invertButtonsToggle)
    {
        mouseToggle.setToggleState (! invertButtonsToggle.getToggleState(), juce::dontSendNotification);
        sendActionMessage ("changeSettings_sliderIncrementMode");
        repaint();
    }
    else if (b == &highestQualityToggle)
    {
        sendActionMessage ("changeSettings_useHighestQualityRendering");
    }
    else if (b == &checkDailyToggle)
    {
        sendActionMessage ("changeSettings_checkForUpdate");
        repaint();
    }
    else if (b == &scale100Button || b == &scale125Button || b == &scale150Button)
    {
        sendActionMessage ("changeSettings_scale");
    }
    else if (b == &manualButton)
    {
        const auto manual = localManualFile();
        // The local copy is opened when it is installed or already present, even when the install
        // failed. Only when there is no local file does the online manual open.
        if (installManual() || manual.existsAsFile())
            open (manual.getFullPathName());
        else
            open (ProductLinks::manualOnline());
    }
    else if (b == &websiteButton || b == &downloadLatestButton)
    {
        open (ProductLinks::productPage());
    }
    else if (b == &facebookButton)
    {
        open (ProductLinks::facebookPage());
    }
    else if (b == &twitterButton)
    {
        open (ProductLinks::twitterPage());
    }
    else if (b == &reportBugButton)
    {
        open (ProductLinks::bugReport());
    }
    else if (b == &videoTutorialButton)
    {
        open (ProductLinks::videoTutorial());
    }
    else if (b == &supportButton)
    {
        // Nothing happens without an address. The subject is percent-encoded, so spaces become
        // "%20".
        if (ProductLinks::supportMail().isNotEmpty())
            open ("mailto:" + ProductLinks::supportMail() + "?subject=Technical%20support%20for%20"
                  + escapeUrlParameter (productTitle));
    }
    else if (b == &checkForUpdatesButton)
    {
        // The flag tells showUpdateCheckResult that this page asked for the check; "Searching..."
        // stays until a result arrives.
        searchingForUpdates = true;
        updateStatusText.setText ("Searching...", false);
        sendActionMessage ("infoOverlay_checkForUpdate");
    }
    else if (b == &importZipButton)
    {
        // The local data operations run through localData, which reports through localDataUi and
        // disables the operation buttons while it works.
        localData->importPackage();
    }
    else if (b == &exportZipButton)
    {
        localData->exportPackage();
    }
    else if (b == &deleteLocalDataButton)
    {
        localData->deleteAll();
    }
    else if (b == &showLocalDataButton)
    {
        localData->showFolder();
    }
}
