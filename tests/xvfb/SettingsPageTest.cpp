// The settings page in its dialog window over a real editor: the manual, the
// links and the local data folder go out through the editor's launcher, and
// the local data file chooser opens in this process, above the page's
// always-on-top window.
#include "framework/editor/SettingsOverlay.h"
#include "framework/editor/ZMKDialog.h"
#include "framework/processor/LocalData.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestProductEditor.h"

#include <gtest/gtest.h>

TEST (SettingsPageWindow, LinksManualAndFolderGoThroughTheEditor)
{
    TestProductProcessor processor;
    TestProductEditor editor (processor);
    editor.addToDesktop (0);
    editor.setVisible (true);

    auto* page = new SettingsOverlay ("SETTINGS", 2, &processor.getFrontEnd(), &editor);
    page->initialiseFromProcessor (processor, editor.getUiScale(), false);
    editor.openDialog (page);
    ASSERT_TRUE (MessagePump::until ([&] { return page->isShowing(); }));

    page->selectTab (5);
    page->buttonClicked (&page->manualButton);
    page->buttonClicked (&page->supportButton);
    page->selectTab (3);
    ensureLocalDataFolder();
    page->buttonClicked (&page->showLocalDataButton);

    const auto manual = SettingsOverlay::localManualFile();
    ASSERT_EQ (editor.launcher().opened.size(), 3);
    EXPECT_EQ (editor.launcher().opened[0], manual.getFullPathName());
    EXPECT_TRUE (manual.loadFileAsString().startsWith ("%PDF"));
    EXPECT_TRUE (editor.launcher().opened[1].startsWith ("mailto:"));
    EXPECT_EQ (editor.launcher().opened[2], juce::File (getLocalDataFile ({})).getFullPathName());

    // Export with data present: JUCE's own chooser, on top; cancelled, it
    // leaves nothing behind and the page takes clicks again.
    juce::File (getLocalDataFile ("global.conf")).replaceWithText ("<QuellwoodLabs/>");
    page->buttonClicked (&page->exportZipButton);

    juce::FileChooserDialogBox* box = nullptr;
    ASSERT_TRUE (MessagePump::until ([&]
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if ((box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i))) != nullptr)
                return true;
        return false;
    }));
    EXPECT_TRUE (box->isAlwaysOnTop());
    EXPECT_TRUE (box->isCurrentlyModal());
    EXPECT_TRUE (page->localData->isBusy());
    box->exitModalState (0);
    ASSERT_TRUE (MessagePump::until ([&] { return ! page->localData->isBusy(); }));
}
