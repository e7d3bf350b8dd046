// What the editor does with the action strings of its dialogs, settings page
// and banners. Action strings carry no value: where one needs a value (a
// setting, a name, the preset a dialog was opened for) the editor reads it
// from the page or dialog open in its dialog window, and ignores the action
// when that is not the kind that sends it.
#include "framework/editor/actions/EditorPresetActions.h"
#include "framework/editor/actions/EditorSettingsActions.h"
#include "framework/editor/overlays/PresetDialogs.h"
#include "framework/editor/network/ProductLinks.h"
#include "framework/editor/base/QuellwoodLabsEditor.h"
#include "framework/editor/overlays/SettingsOverlay.h"

namespace
{
const juce::Colour failureColour (0xffd04040);
constexpr int failureMs = 8000;
}

void QuellwoodLabsEditor::actionListenerCallback (const juce::String& action)
{
    if (isShutDown())
        return;

    namespace Settings = EditorSettingsActions;
    namespace Presets = EditorPresetActions;

    const auto reportIfFailed = [this] (bool written, const char* text)
    {
        if (! written)
            showInfoBanner (failureColour, text, {}, failureMs);
    };

    if (action.startsWith ("changeSettings_"))
    {
        auto* page = dynamic_cast<SettingsOverlay*> (openOverlay);
        if (page == nullptr)
            return;

        auto& labs = labsProcessor;
        bool written = true;

        if (action == "changeSettings_scale")
        {
            setUiScale (page->scale125Button.getToggleState() ? 1.25f
                        : page->scale150Button.getToggleState() ? 1.5f
                                                                 : 1.0f);
        }
        else if (action == "changeSettings_sliderMode")
        {
            written = Settings::writeGlobalSetting (labs, Settings::sliderMode, page->linearButton.getToggleState() ? 1.0 : 0.0);
        }
        else if (action == "changeSettings_sliderIncrementMode")
        {
            written = Settings::setSliderIncrementMode (! page->mouseToggle.getToggleState());
            mouseSettingsDirty = true;
        }
        else if (action == "changeSettings_mouseSensitivity")
        {
            written = Settings::writeGlobalSetting (labs, Settings::mouseSensitivity,
                                                    (double) (int) page->dragSensitivitySlider.getValue());
        }
        else if (action == "changeSettings_useOpenGL")
        {
            written = Settings::writeGlobalSetting (labs, Settings::useOpenGL, page->openGLButton.getToggleState() ? 1.0 : 0.0);
            attachOpenGL (labs.getGlobalParamList().getParameter (Settings::useOpenGL).getProcessingInt() == 1);
        }
        else if (action == "changeSettings_checkForUpdate")
        {
            written = Settings::setCheckForUpdates (labs, page->checkDailyToggle.getToggleState());
        }
        else if (action == "changeSettings_useHighestQualityRendering")
        {
            written = Settings::setHighestQualityRendering (labs, page->highestQualityToggle.getToggleState());
        }

        reportIfFailed (written, Settings::writeFailedText);
    }
    else if (action == "addUserPresetOverlay_add")
    {
        // The overwrite dialog is an add dialog too, but sends its own action.
        auto* add = dynamic_cast<AddUserPresetOverlay*> (openOverlay);
        if (add == nullptr || dynamic_cast<OverwriteUserPresetOverlay*> (openOverlay) != nullptr)
            return;

        const auto result = Presets::addUserPreset (labsProcessor, add->presetName);
        if (result == Presets::Result::noFreeSlot)
        {
            // Another instance took the last slot while the dialog was open:
            // say so instead of closing as if the preset were stored.
            openDialog (new CannotCreatePresetOverlay ("ALL USER PRESET SLOTS IN USE"));
        }

        reportIfFailed (result != Presets::Result::writeFailed, Presets::saveFailedText);
    }
    else if (action == "overwriteUserPresetOverlay_add")
    {
        auto* overwrite = dynamic_cast<OverwriteUserPresetOverlay*> (openOverlay);
        if (overwrite == nullptr)
            return;

        const auto result = Presets::overwriteCurrentPreset (labsProcessor, overwrite->presetName, overwrite->presetIndex);
        reportIfFailed (result != Presets::Result::writeFailed, Presets::saveFailedText);
    }
    else if (action == "deleteUserPresetOverlay_delete")
    {
        auto* confirmation = dynamic_cast<DeleteUserPresetOverlay*> (openOverlay);
        if (confirmation == nullptr)
            return;

        const auto result = Presets::deleteCurrentUserPreset (labsProcessor, confirmation->presetIndex);
        reportIfFailed (result != Presets::Result::writeFailed, Presets::deleteFailedText);
    }
    else if (action == "revertDefaultPresetOverlay_revert")
    {
        reportIfFailed (Presets::revertDefaultPreset (labsProcessor) != Presets::Result::writeFailed,
                        Presets::revertFailedText);
    }
    else if (action == "overwriteDefaultPresetOverlay_overwrite")
    {
        reportIfFailed (Presets::overwriteDefaultPreset (labsProcessor) != Presets::Result::writeFailed,
                        Presets::saveFailedText);
    }
    else if (action == "infoOverlay_checkForUpdate")
    {
        startUpdateCheck (false);
    }
    else if (action == "updateNotificationBanner_download")
    {
        const auto address = ProductLinks::productPage();
        if (address.isNotEmpty())
            openExternal (address);
    }
}
