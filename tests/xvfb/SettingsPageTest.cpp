// The settings page in its dialog window over a real editor: the manual, the
// links and the local data folder go out through the editor's launcher, and
// the local data file chooser opens in this process, above the page's
// always-on-top window.
#include "framework/editor/overlays/SettingsOverlay.h"
#include "framework/editor/overlays/ZMKDialog.h"
#include "framework/editor/network/UpdateCheck.h"
#include "framework/processor/settings/GlobalSettings.h"
#include "framework/processor/settings/LocalData.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestProductEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

// The open page hears how a check it asked for ended: a new answer replaces
// the status, a failure is named as one instead of showing the old result,
// and the update marker follows.
TEST (SettingsPageWindow, TheOpenPageShowsTheEndOfAnUpdateCheck)
{
    ::unsetenv ("http_proxy");
    auto& settings = GlobalSettings::getShared();
    settings.setValue ("current_version", "version", UpdateCheck::ownVersion);
    settings.setValue ("last_update_check", "version", "2.0.2");
    settings.setValue ("last_update_check", "time", juce::String (juce::Time::currentTimeMillis() - 3600'000));

    juce::String version = "2.3.0";
    LocalHttpServer server ([&] (const juce::String&)
    {
        return LocalHttpServer::Reply::http (200, "<p>Latest version: <strong>" + version.toStdString() + "</strong></p>");
    });
    ASSERT_TRUE (server.isListening());

    TestProductProcessor processor;
    TestProductEditor editor (processor);
    editor.addToDesktop (0);
    editor.setVisible (true);
    editor.buttonClicked (&editor.settingsButton);
    auto* page = dynamic_cast<SettingsOverlay*> (editor.openOverlay);
    ASSERT_NE (page, nullptr);
    page->selectTab (4);
    EXPECT_TRUE (page->updateStatusText.getText().startsWith ("Product is up to date.")) << page->updateStatusText.getText();
    EXPECT_FALSE (page->updateMarker.isVisible());

    const auto checkAndWait = [&]
    {
        page->buttonClicked (&page->checkForUpdatesButton);
        EXPECT_TRUE (MessagePump::until ([&] { return page->updateStatusText.getText() != "Searching..."; }, 20000));
        MessagePump::forMs (20);
    };

    // A newer version: the page says so at once and offers the download.
    ::setenv ("QUELLWOOD_LABS_UPDATE_URL", server.address ("/zmk-vell").toRawUTF8(), 1);
    checkAndWait();
    EXPECT_EQ (page->updateStatusText.getText(), "A product update is available!\nPlease download version 2.3.0");
    EXPECT_TRUE (page->downloadLatestButton.isEnabled());
    EXPECT_TRUE (page->updateMarker.isVisible());

    // A reply without a version, then a refused connection: a failure, not
    // the stored answer as if it were new; the stored answer stays.
    version = "not a version";
    checkAndWait();
    EXPECT_EQ (page->updateStatusText.getText(), juce::String (SettingsOverlay::updateCheckFailedText));
    ::setenv ("QUELLWOOD_LABS_UPDATE_URL", ("http://127.0.0.1:" + juce::String (LocalHttpServer::findClosedPort()) + "/x").toRawUTF8(), 1);
    checkAndWait();
    EXPECT_EQ (page->updateStatusText.getText(), juce::String (SettingsOverlay::updateCheckFailedText));
    EXPECT_EQ (UpdateCheck::readStoredVersion(), "2.3.0");

    // A check that cannot start (no address) ends as soon as it is asked.
    ::setenv ("QUELLWOOD_LABS_UPDATE_URL", "", 1);
    checkAndWait();
    EXPECT_EQ (page->updateStatusText.getText(), juce::String (SettingsOverlay::updateCheckFailedText));

    ::unsetenv ("QUELLWOOD_LABS_UPDATE_URL");
    EXPECT_TRUE (AsyncUrl::waitForAllFetches (15000));
    settings.setValue ("last_update_check", "version", "2.0.2");
}
