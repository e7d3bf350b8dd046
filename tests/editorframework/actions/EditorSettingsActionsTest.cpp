// What the settings page's controls write, and that a write the disk
// refuses is reported.
#include "tests/framework/DataFolderFixture.h"
#include "tests/editorframework/ScopedFullDisk.h"

#include "framework/editor/actions/EditorSettingsActions.h"
#include "framework/processor/settings/GlobalSettings.h"
#include "processor/PluginProcessor.h"


namespace
{
using Processor = QuellwoodLabsTemplateAudioProcessor;
namespace Settings = EditorSettingsActions;

class SettingsActions : public DataFolderFixture
{
protected:
    // Plain value of the global parameter at index, in its own units such as 150.0 for mouse
    // sensitivity.
    double setting (Processor& p, int index) { return p.getGlobalParamList().getParameter (index).getPlainValue(); }

    /** What a fresh list reads back from "global.conf". */
    double stored (Processor& p, int index)
    {
        // A second processor reads the stored settings when it is built, so its value is what the
        // disk holds; p is not used.
        Processor other;
        juce::ignoreUnused (p);
        return setting (other, index);
    }

    juce::String shared (const char* element, const char* key)
    {
        auto& settings = GlobalSettings::getShared();
        // Reloaded so that writes made since the last load are seen.
        settings.reloadIfChanged();
        juce::String value;
        settings.getValue (element, key, value);
        return value;
    }
};
} // namespace

TEST_F (SettingsActions, MachineWideSettingsAreWrittenForcedAndStored)
{
    Processor p;
    auto& list = p.getGlobalParamList();

    // Each setting is written with a value and then with another one, so each write in the table
    // is a change.
    const std::pair<int, double> table[] = {
        { Settings::sliderMode, 1.0 }, { Settings::sliderMode, 0.0 }, { Settings::mouseSensitivity, 150.0 },
        { Settings::mouseSensitivity, 1.0 }, { Settings::useOpenGL, 1.0 }, { Settings::useOpenGL, 0.0 },
    };

    for (const auto& [index, value] : table)
    {
        SCOPED_TRACE (juce::String (index) + " = " + juce::String (value));
        // All change flags are cleared first, so the editor flag seen afterwards comes from this
        // write alone.
        list.getParameter (index).testAndClearChanged (ParameterChangeMask::allConsumers);

        ASSERT_TRUE (Settings::writeGlobalSetting (p, index, value));
        EXPECT_NEAR (setting (p, index), value, 1.0e-3);
        EXPECT_NEAR (stored (p, index), value, 1.0e-3);

        // Written with force: the refresh of every editor sees the change,
        // also when the value was already there.
        EXPECT_TRUE (list.getParameter (index).hasChanged (ParameterChangeMask::editor));
        list.getParameter (index).testAndClearChanged (ParameterChangeMask::allConsumers);
        // Writes the value that is already there; it must still be flagged for the editor.
        ASSERT_TRUE (Settings::writeGlobalSetting (p, index, value));
        EXPECT_TRUE (list.getParameter (index).hasChanged (ParameterChangeMask::editor));
    }
}

TEST_F (SettingsActions, TheUpdateCheckBoxSwitchesTheCheckAndTheBannerTogether)
{
    Processor p;
    // One call switches both the update check and its notification, so both read 0 after false and
    // 1 after true.
    ASSERT_TRUE (Settings::setCheckForUpdates (p, false));
    EXPECT_EQ (stored (p, Settings::checkForUpdate), 0.0);
    EXPECT_EQ (stored (p, Settings::showUpdateNotifications), 0.0);

    ASSERT_TRUE (Settings::setCheckForUpdates (p, true));
    EXPECT_EQ (stored (p, Settings::checkForUpdate), 1.0);
    EXPECT_EQ (stored (p, Settings::showUpdateNotifications), 1.0);
}

TEST_F (SettingsActions, IncrementModeAndHighestQualityGoToTheSharedDocument)
{
    Processor p;
    ASSERT_TRUE (Settings::setSliderIncrementMode (true));
    // The shared document holds text: "1"/"0" for the increment mode, "yes"/"no" for highest
    // quality.
    EXPECT_EQ (shared ("sliderIncrement", "mode"), "1");
    ASSERT_TRUE (Settings::setSliderIncrementMode (false));
    EXPECT_EQ (shared ("sliderIncrement", "mode"), "0");

    ASSERT_TRUE (Settings::setHighestQualityRendering (p, true));
    EXPECT_TRUE (p.isAlwaysHighestQuality());
    EXPECT_EQ (shared ("rendering", "always_highest_quality"), "yes");
    ASSERT_TRUE (Settings::setHighestQualityRendering (p, false));
    EXPECT_FALSE (p.isAlwaysHighestQuality());
    EXPECT_EQ (shared ("rendering", "always_highest_quality"), "no");
}

TEST_F (SettingsActions, AWriteTheDiskRefusesIsReported)
{
    Processor p;
    // Set to false first, so that writing true under the full disk is a real change that has to be
    // written.
    ASSERT_TRUE (Settings::setSliderIncrementMode (false));
    const auto before = readFile ("global.conf");

    // Starts as true, so only a write that returns false can pass the checks below.
    bool global = true, shared = true;
    {
        const ScopedFullDisk fullDisk;
        global = Settings::writeGlobalSetting (p, Settings::mouseSensitivity, 42.0);
        shared = Settings::setSliderIncrementMode (true);
    }

    EXPECT_FALSE (global);
    EXPECT_FALSE (shared);
    // Neither refused write may alter global.conf.
    EXPECT_EQ (readFile ("global.conf"), before);
}
