// What the editor does with the action strings of its dialogs, settings page
// and banners.
#include "framework/editor/ProductLinks.h"
#include "framework/editor/QuellwoodLabsEditor.h"

void QuellwoodLabsEditor::actionListenerCallback (const juce::String& action)
{
    if (isShutDown())
        return;

    if (action == "infoOverlay_checkForUpdate")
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
