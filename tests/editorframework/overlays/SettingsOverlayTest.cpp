/*
 * Tests the settings page in four areas: the status text for update checks, the layout and tab
 * selection at each scale, what each button sends or opens, and how the controls mirror the
 * processor and shared settings when the page opens. A last fixture follows how the end of an
 * update check changes the status line. SettingsOverlay::lastSelectedTab is static and carries the
 * chosen tab into the next page built, so the tests reset it around their use. Opening links and
 * reading the time go through the openTarget and clock members, which the tests replace to record
 * calls and fix the current time.
 */
#include "framework/editor/overlays/SettingsOverlay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "framework/editor/network/ProductLinks.h"
#include "framework/processor/settings/GlobalSettings.h"
#include "tests/framework/TestProductProcessor.h"
#include "tests/framework/DataFolderFixture.h"

#include <gtest/gtest.h>

namespace
{
// Ages and times are in milliseconds.
constexpr juce::int64 hour = 3600 * 1000;
constexpr juce::int64 day = 24 * hour;
}

TEST (SettingsPage, UpdateStatusTexts)
{
    // The current time is passed in explicitly, so describeUpdateStatus is checked without any
    // clock.
    const juce::int64 now = 1765700000000;
    // Gives the stored time string of a check made age milliseconds before now.
    auto at = [now] (juce::int64 age) { return juce::String (now - age); };

    struct Case { juce::String version, time; bool available; const char* text; bool changes, check, download; };
    // An empty version leaves the buttons untouched. A missing, non-numeric or negative time reads
    // as never searched, and a version with markup is shown as (unknown). Ages below 500 ms, and
    // future times, read as just now, while 500 ms already reads as 1 second. 59 min 59.6 s still
    // reads as 59 minutes, so minutes are not rounded up into the next unit.
    const Case cases[] = {
        { "", at (hour), false, "", false, true, false },
        { "2.0.2", "", false, "Haven't searched for updates yet", true, true, false },
        { "2.0.2", "soon", false, "Haven't searched for updates yet", true, true, false },   // not a number
        { "2.0.2", "-5", false, "Haven't searched for updates yet", true, true, false },
        { "2.1.0", at (hour), true, "A product update is available!\nPlease download version 2.1.0", true, true, true },
        { "<b>9</b>", at (hour), true, "A product update is available!\nPlease download version (unknown)", true, true, true },
        { "2.0.2", at (499), false, "Product is up to date.\nSearched for updates just a moment ago.", true, true, false },
        { "2.0.2", at (500), false, "Product is up to date.\nSearched for updates 1 second(s) ago.", true, true, false },
        { "2.0.2", at (59 * 60000 + 59600), false, "Product is up to date.\nSearched for updates 59 minute(s) ago.", true, true, false },
        { "2.0.2", at (day), false, "Product is up to date.\nSearched for updates 1 day(s) ago.", true, true, false },
        { "2.0.2", at (45 * day), false, "Product is up to date.\nSearched for updates 45 day(s) ago.", true, true, false },
        { "2.0.2", at (-3 * day), false, "Product is up to date.\nSearched for updates just a moment ago.", true, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.version + " / " + c.time);
        const auto s = SettingsOverlay::describeUpdateStatus (c.version, c.time, c.available, now);
        EXPECT_EQ (s.text, c.text);
        EXPECT_EQ (s.changeButtons, c.changes);
        // The enable flags only matter when the status asks for the buttons to change.
        if (c.changes)
        {
            EXPECT_EQ (s.enableCheck, c.check);
            EXPECT_EQ (s.enableDownload, c.download);
        }
    }
}

TEST (SettingsPage, LayoutAndTabsAtEveryScale)
{
    // Resets the static carry-over so that the page opens on the first tab.
    SettingsOverlay::lastSelectedTab = 0;
    SettingsOverlay page ("SETTINGS", juce::AudioProcessor::wrapperType_VST3, nullptr, nullptr);
    EXPECT_EQ (page.getSelectedTab(), 0);

    struct Row { float s; juce::Rectangle<int> size, pageArea, mouse, importButton; int tab6y; };
    const Row rows[] = {
        { 1.0f, { 0, 0, 460, 360 }, { 120, 15, 325, 340 }, { 0, 204, 192, 56 }, { 0, 284, 325, 22 }, 153 },
        { 1.25f, { 0, 0, 575, 450 }, { 150, 19, 406, 425 }, { 0, 258, 241, 70 }, { 0, 357, 406, 28 }, 193 },
        { 1.5f, { 0, 0, 690, 540 }, { 180, 23, 487, 510 }, { 0, 306, 288, 84 }, { 0, 427, 487, 33 }, 233 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.s);
        page.setScale (r.s);
        EXPECT_EQ (page.getLocalBounds(), r.size);
        EXPECT_EQ (page.pageArea.getBounds(), r.pageArea);
        EXPECT_EQ (page.mouseToggle.getBounds(), r.mouse);
        EXPECT_EQ (page.importZipButton.getBounds(), r.importButton);
        // Index 6 exists, so the page has at least seven tab buttons.
        EXPECT_EQ (page.tabButtons[6].getY(), r.tab6y);
    }

    page.setScale (1.0f);
    EXPECT_EQ (page.exportZipButton.getBounds(), juce::Rectangle<int> (0, 191, 225, 22));
    EXPECT_EQ (page.aboutText.getBounds(), juce::Rectangle<int> (0, 34, 325, 311));

    // Exactly one tab on and one page shown; the choice carries to the next page.
    for (int i : { 3, 6, 0, 9, -2, 4 })
    {
        // Out-of-range indices 9 and -2 are included; after each, still exactly one tab is on and
        // one page is shown.
        page.selectTab (i);
        int on = 0;
        for (auto& t : page.tabButtons)
            on += t.getToggleState() ? 1 : 0;
        EXPECT_EQ (on, 1);
        EXPECT_EQ (page.pageArea.getNumChildComponents(), 1);
    }
    SettingsOverlay next ("SETTINGS", 0, nullptr, nullptr);
    // The next page opens on 4, the last tab selected on the previous one.
    EXPECT_EQ (next.getSelectedTab(), 4);
    // Resets the static value so that later tests start from the first tab again.
    SettingsOverlay::lastSelectedTab = 0;
}

TEST (SettingsPage, ButtonsSendTheirActionsAndOpenTheirLinks)
{
    SettingsOverlay page ("SETTINGS", 0, nullptr, nullptr);
    juce::StringArray opened;
    // Replacing openTarget records each target instead of handing it to the system.
    page.openTarget = [&opened] (const juce::String& t) { opened.add (t); };

    page.buttonClicked (&page.websiteButton);
    page.buttonClicked (&page.downloadLatestButton);
    page.buttonClicked (&page.reportBugButton);
    page.buttonClicked (&page.supportButton);
    page.buttonClicked (&page.manualButton);

    juce::StringArray expected;
    // Website and download both open the product page and the bug button opens the bug report; an
    // empty link is left out of the expected list, so the page must open nothing for it.
    for (const auto& link : { ProductLinks::productPage(), ProductLinks::productPage(), ProductLinks::bugReport() })
        if (link.isNotEmpty())
            expected.add (link);
    if (ProductLinks::supportMail().isNotEmpty())
        expected.add ("mailto:" + ProductLinks::supportMail() + "?subject=Technical%20support%20for%20ZMK%20Vell");
    // No local copy yet: the manual is installed from the program and opened from there.
    expected.add (SettingsOverlay::localManualFile().getFullPathName());
    EXPECT_EQ (opened, expected);
    // Opening the manual also installs it locally, as a file starting with the PDF signature.
    EXPECT_TRUE (SettingsOverlay::localManualFile().existsAsFile());
    EXPECT_TRUE (SettingsOverlay::localManualFile().loadFileAsString().startsWith ("%PDF"));

    // The mouse picture and the check box stay opposite.
    page.mouseToggle.setToggleState (true, juce::dontSendNotification);
    // Turning the mouse picture on must turn the check box off, and the reverse follows below.
    page.buttonClicked (&page.mouseToggle);
    EXPECT_FALSE (page.invertButtonsToggle.getToggleState());
    page.invertButtonsToggle.setToggleState (false, juce::dontSendNotification);
    page.buttonClicked (&page.invertButtonsToggle);
    EXPECT_TRUE (page.mouseToggle.getToggleState());
}

TEST (SettingsPage, ControlsShowTheSettingsWhenThePageOpens)
{
    TestProductProcessor processor;
    auto& globals = processor.getGlobalParamList();
    // Converts a plain value to its normalised form before setting it, so cases can be written in
    // plain units.
    auto setPlain = [&globals] (int index, double v) { auto& p = globals.getParameter (index); p.setValue (true, p.toNormalised (v)); };

    struct Case { int sliderMode, openGL, sensitivity; const char* increment; float scale; };
    // The scale 1.1 matches none of the three scale buttons, so all of them must be off.
    const Case cases[] = { { 1, 1, 150, "1", 1.25f }, { 0, 0, 100, "0", 1.0f }, { 0, 1, 30, "1", 1.1f }, { 1, 0, 200, "0", 1.5f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        setPlain (0, c.sliderMode);
        setPlain (1, c.sensitivity);
        setPlain (2, c.openGL);
        // The slider increment is read from the shared global settings, not from the processor's
        // parameters.
        GlobalSettings::getShared().setValue ("sliderIncrement", "mode", c.increment);

        SettingsOverlay page ("SETTINGS", 2, &processor.getFrontEnd(), nullptr);
        page.initialiseFromProcessor (processor, c.scale, false);

        EXPECT_EQ (page.linearButton.getToggleState(), c.sliderMode == 1);
        EXPECT_EQ (page.velocityButton.getToggleState(), c.sliderMode != 1);
        EXPECT_EQ (page.openGLButton.getToggleState(), c.openGL == 1);
        EXPECT_EQ (page.softwareButton.getToggleState(), c.openGL != 1);
        EXPECT_EQ (page.scale100Button.getToggleState(), c.scale == 1.0f);
        EXPECT_EQ (page.scale125Button.getToggleState(), c.scale == 1.25f);
        EXPECT_EQ (page.scale150Button.getToggleState(), c.scale == 1.5f);
        const bool stepped = juce::String (c.increment) == "1";
        // Increment "1" turns the invert check box on and the mouse picture off.
        EXPECT_EQ (page.invertButtonsToggle.getToggleState(), stepped);
        EXPECT_EQ (page.mouseToggle.getToggleState(), ! stepped);
        EXPECT_EQ ((int) page.dragSensitivitySlider.getValue(), c.sensitivity);
        EXPECT_TRUE (page.processingText.getText().startsWith ("Plugin Latency: "));
        EXPECT_TRUE (page.aboutText.getText().startsWith ("Version: 2.0.2\n"));
        EXPECT_FALSE (page.updateMarker.isVisible());
    }
}

// How a check ended reaches the open page: a failure after the user asked is
// named as one; a failed automatic check leaves the status alone; an answer
// shows the stored result and the marker follows it.
class SettingsPageUpdateCheck : public DataFolderFixture
{
};

TEST_F (SettingsPageUpdateCheck, TheEndOfACheckReplacesSearching)
{
    // A stored check of version 2.0.2 at time 1000000 gives the page a result to show.
    auto& settings = GlobalSettings::getShared();
    settings.setValue ("last_update_check", "version", "2.0.2");
    settings.setValue ("last_update_check", "time", "1000000");

    SettingsOverlay page ("SETTINGS", 0, nullptr, nullptr);
    // Fixes the clock two days after the stored time, hence "2 day(s) ago".
    page.clock = [] { return (juce::int64) 1000000 + 2 * day; };
    page.updateUpdateStatus();
    const auto stored = page.updateStatusText.getText();
    EXPECT_EQ (stored, "Product is up to date.\nSearched for updates 2 day(s) ago.");

    page.buttonClicked (&page.checkForUpdatesButton);
    EXPECT_EQ (page.updateStatusText.getText(), "Searching...");
    page.showUpdateCheckResult (false);
    // A failure after the user asked on the page replaces "Searching..." with the failure text.
    EXPECT_EQ (page.updateStatusText.getText(), juce::String (SettingsOverlay::updateCheckFailedText));

    // Restores the stored status first; a failed check that the page did not start must leave it
    // unchanged.
    page.updateUpdateStatus();
    page.showUpdateCheckResult (false); // automatic, not asked for on the page
    EXPECT_EQ (page.updateStatusText.getText(), stored);

    page.buttonClicked (&page.checkForUpdatesButton);
    // The stored time changes before the result arrives, and a successful end shows the stored
    // result again.
    settings.setValue ("last_update_check", "time", "1500000");
    page.showUpdateCheckResult (true);
    EXPECT_TRUE (page.updateStatusText.getText().startsWith ("Product is up to date.\n"));
    EXPECT_FALSE (page.updateMarker.isVisible());
}
