#pragma once

#include "framework/processor/host/QuellwoodLabsAudioProcessor.h"

/** What the settings page's controls write: the machine-wide settings of
    "global.conf" (GlobalParamList) and two values of the shared settings
    document. Each write goes to its file at once; false when the file could
    not be written (the window says so; the previous file is intact).
    Message thread only. */
namespace EditorSettingsActions
{
    /** The machine-wide settings by their place in the list. */
    enum GlobalSetting : int
    {
        sliderMode = 0,              // 0 velocity, 1 linear
        mouseSensitivity = 1,        // 1..200
        useOpenGL = 2,               // 0 or 1
        checkForUpdate = 3,          // 0 or 1
        showUpdateNotifications = 4  // 0 or 1
    };

    /** Sets a machine-wide setting to a plain value (forced, so that every
        open editor's refresh sees it changed) and stores the whole list. */
    bool writeGlobalSetting (QuellwoodLabsAudioProcessor& processor, int index, double plainValue);

    /** The one check box sets both the daily check and the update banner. */
    bool setCheckForUpdates (QuellwoodLabsAudioProcessor& processor, bool on);

    /** "sliderIncrement"/"mode": "0" continuous, "1" stepped. */
    bool setSliderIncrementMode (bool stepped);

    /** The processor's flag, read by its offline preparation, and
        "rendering"/"always_highest_quality" ("yes" or "no"). */
    bool setHighestQualityRendering (QuellwoodLabsAudioProcessor& processor, bool on);

    /** What the window shows when a settings file could not be written. */
    constexpr const char* writeFailedText = "The setting could not be saved: the settings file could not be written.";
}
