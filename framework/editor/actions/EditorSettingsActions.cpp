/*
 * Writes the settings page's values to their files: list settings are set forced and the whole
 * list saved, while the shared-document values go through GlobalSettings::setValue. Each returns
 * whether its write succeeded.
 */
#include "framework/editor/actions/EditorSettingsActions.h"

#include "framework/processor/settings/GlobalSettings.h"

namespace EditorSettingsActions
{
bool writeGlobalSetting (QuellwoodLabsAudioProcessor& processor, int index, double plainValue)
{
    auto& list = processor.getGlobalParamList();
    auto& setting = list.getParameter (index);
    setting.setValue (true, setting.toNormalised (plainValue));
    return list.save();
}

bool setCheckForUpdates (QuellwoodLabsAudioProcessor& processor, bool on)
{
    // Both writes always run, even when the first fails; true only when both were stored.
    const bool daily = writeGlobalSetting (processor, checkForUpdate, on ? 1.0 : 0.0);
    const bool banner = writeGlobalSetting (processor, showUpdateNotifications, on ? 1.0 : 0.0);
    return daily && banner;
}

bool setSliderIncrementMode (bool stepped)
{
    return GlobalSettings::getShared().setValue ("sliderIncrement", "mode", stepped ? "1" : "0");
}

bool setHighestQualityRendering (QuellwoodLabsAudioProcessor& processor, bool on)
{
    // The flag changes even when the file write below fails.
    processor.setAlwaysHighestQuality (on);
    return GlobalSettings::getShared().setValue ("rendering", "always_highest_quality", on ? "yes" : "no");
}
} // namespace EditorSettingsActions
