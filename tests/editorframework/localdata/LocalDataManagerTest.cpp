/*
 * Drives LocalDataManager's export, import, delete and show-folder flows through a fake UI that
 * records every question and message and holds the pending callbacks, so each test decides when
 * and how a dialog is answered. The fixture adds a data folder, a temporary package path and
 * helpers that wait for background work or find scratch folders beside the data folder. Background
 * work ends in one message shown through inform, and waitForMessages pumps the message loop until
 * that message has arrived. The static message builders and the resolution of the data folder are
 * checked separately, without the UI.
 */
#include "framework/editor/localdata/LocalDataManager.h"

#include "tests/framework/DataFolderFixture.h"
#include "tests/support/MessagePump.h"

namespace
{
using juce::File;
using juce::String;

/** Records what the flow asks and answers as told. */
struct FakeUi : LocalDataManager::Ui
{
    // The callback is only stored, never called here: the flow stays suspended until the test
    // calls choose, just as it would with a dialog open.
    void chooseFile (bool saving, const String& title, const File&, std::function<void (const File&)> done) override
    {
        asked.add ((saving ? "save: " : "open: ") + title);
        pendingChoice = std::move (done);
    }

    // Title and both button labels go into one string, so the test at the end of
    // DeleteNeedsBothConfirmations can check the order and wording of each question at once; the
    // body text is kept apart for the checks on its content.
    void confirm (const String& title, const String& text, const String& yes, const String& no, std::function<void (bool)> done) override
    {
        asked.add ("confirm: " + title + " [" + yes + "|" + no + "]");
        lastText = text;
        pendingAnswer = std::move (done);
    }

    // Only the last attached flag is kept: the tests expect true after an import and false after a
    // delete.
    void inform (const String& title, const String& text, const String& button, bool attached) override
    {
        shown.push_back ({ title, text, button });
        lastAttached = attached;
    }

    void openFolder (const File& folder) override { opened.add (folder.getFullPathName()); }

    void working (bool busy) override { workingStates.push_back (busy); }

    // Each callback is moved out before it is called, so a flow that asks again from inside it
    // (the second delete confirmation) stores its new callback without destroying the one that is
    // running.
    void choose (const File& f) { auto done = std::move (pendingChoice); done (f); }
    void answer (bool yes) { auto done = std::move (pendingAnswer); done (yes); }

    juce::StringArray asked, opened;
    std::vector<LocalDataManager::Message> shown;
    String lastText;
    bool lastAttached = true;
    std::vector<bool> workingStates;
    std::function<void (const File&)> pendingChoice;
    std::function<void (bool)> pendingAnswer;
};

class LocalDataManagerTest : public DataFolderFixture
{
protected:
    // The backup lies beside the data folder and the package in the temp directory, so both are
    // removed here before the base fixture cleans up.
    void TearDown() override
    {
        LocalDataPackage::backupFolderFor (folder).deleteRecursively();
        package.deleteFile();
        DataFolderFixture::TearDown();
    }

    // A random 64-bit number in the name keeps concurrent runs from sharing one package file.
    File package = File::getSpecialLocation (File::tempDirectory).getChildFile ("vell-manager-test-" + String (juce::Random::getSystemRandom().nextInt64()) + ".zip");
    /** Waits for the message of the operation running in the background. */
    void waitForMessages (size_t count)
    {
        // Pumps messages for up to 60 s until count messages have been shown; the busy flag must
        // already be cleared when the message arrives.
        ASSERT_TRUE (MessagePump::until ([&] { return ui.shown.size() >= count; }, 60000));
        EXPECT_FALSE (manager.isBusy());
    }

    /** A package of many entries, whose import takes a while, with the
        given global.conf; the entries are not left in the data folder. */
    void makeLongPackage (const String& globalConf)
    {
        // 400 files make the import slow enough for the busy state to be seen; removing "many"
        // after export means only an import can bring it back.
        writeFile ("global.conf", globalConf);
        ASSERT_TRUE (file ("many").createDirectory());
        for (int i = 0; i < 400; ++i)
            writeFile ("many/" + String (i) + ".txt", String (i));
        ASSERT_TRUE (LocalDataPackage::exportFolder (folder, package).succeeded());
        ASSERT_TRUE (file ("many").deleteRecursively());
    }

    /** What lies beside the data folder but its backup: scratch folders
        left behind. */
    juce::Array<File> leftBeside() const
    {
        // Matches siblings named after the folder plus a suffix: for a folder "X", "X.old" is
        // skipped as the backup, and anything else such as "X.tmp" counts as left behind.
        juce::Array<File> left;
        for (const auto& f : folder.getParentDirectory().findChildFiles (File::findFilesAndDirectories, false,
                                                                         folder.getFileName() + ".*"))
            if (f != LocalDataPackage::backupFolderFor (folder))
                left.add (f);
        return left;
    }

    // Members are built in declaration order, so ui exists before manager is built from it and is
    // destroyed after it.
    FakeUi ui;
    LocalDataManager manager { ui };
};
} // namespace

TEST_F (LocalDataManagerTest, ExportAndImportReportWhatHappened)
{
    // Without data there is nothing to export, and no file is asked for.
    manager.exportPackage();
    // With no data the flow stops before the chooser: nothing asked, one error message.
    EXPECT_TRUE (ui.asked.isEmpty());
    ASSERT_EQ (ui.shown.size(), 1u);
    EXPECT_EQ (ui.shown[0], (LocalDataManager::Message { "Can't find local data", "Error: Invalid local data structure.", "Ok" }));

    writeFile ("global.conf", "<QuellwoodLabs/>");
    writeFile ("ZMK Vell.conf", "<QuellwoodLabs/>");

    // Cancelling the chooser changes nothing and says nothing.
    manager.exportPackage();
    // Busy from the moment the chooser opens, so the second click asks nothing more.
    EXPECT_TRUE (manager.isBusy());
    manager.exportPackage(); // a second click while the chooser is open
    EXPECT_EQ (ui.asked, juce::StringArray ("save: File to be exported"));
    // An empty File stands for a cancelled chooser.
    ui.choose ({});
    EXPECT_FALSE (manager.isBusy());
    EXPECT_EQ (ui.shown.size(), 1u);

    manager.exportPackage();
    ui.choose (package);
    // Export runs in the background; its message is the second one shown overall.
    waitForMessages (2);
    ASSERT_EQ (ui.shown.size(), 2u);
    EXPECT_EQ (ui.shown[1].title, "Local data export complete");
    EXPECT_TRUE (package.existsAsFile());

    writeFile ("global.conf", "<QuellwoodLabs changed=\"1\"/>");
    manager.importPackage();
    // The earlier export ask stays in the list, so only the last entry belongs to this import.
    EXPECT_EQ (ui.asked[ui.asked.size() - 1], "open: Select local data package to be imported");
    ui.choose (package);
    waitForMessages (3);
    ASSERT_EQ (ui.shown.size(), 3u);
    EXPECT_EQ (ui.shown[2].title, "Local data import complete");
    // It names where the previous data went, and no button that does not exist.
    EXPECT_TRUE (ui.shown[2].text.contains (LocalDataPackage::backupFolderFor (folder).getFullPathName()));
    EXPECT_FALSE (ui.shown[2].text.containsIgnoreCase ("revert"));
    EXPECT_EQ (readFile ("global.conf"), "<QuellwoodLabs/>");

    // A broken package is a failure with its reason, never a success.
    ASSERT_TRUE (package.replaceWithText ("not a zip"));
    manager.importPackage();
    ui.choose (package);
    waitForMessages (4);
    EXPECT_EQ (ui.shown.back().title, "Invalid local data package");
    // A failed import must also remove any scratch folder it made.
    EXPECT_TRUE (leftBeside().isEmpty());
}

TEST_F (LocalDataManagerTest, TheWorkRunsInTheBackgroundAndTheWindowKnowsIt)
{
    makeLongPackage ("<QuellwoodLabs/>");

    manager.importPackage();
    ui.choose (package);

    // The click handler has returned: the work runs, the message waits for
    // its end, and further clicks are ignored meanwhile.
    EXPECT_TRUE (manager.isBusy());
    EXPECT_TRUE (ui.shown.empty());
    // working(true) is reported once; the ignored clicks below add nothing, and the end of the
    // work adds false.
    EXPECT_EQ (ui.workingStates, std::vector<bool> { true });
    const auto asked = ui.asked.size();
    manager.exportPackage();
    manager.importPackage();
    manager.deleteAll();
    EXPECT_EQ (ui.asked.size(), asked);

    waitForMessages (1);
    EXPECT_EQ (ui.shown[0].title, "Local data import complete");
    EXPECT_TRUE (ui.lastAttached);
    EXPECT_EQ (ui.workingStates, (std::vector<bool> { true, false }));
    EXPECT_EQ (readFile ("many/399.txt"), "399");

    // Deleting runs there as well, its message on its own.
    manager.deleteAll();
    // The first answer leads to the second confirmation; both must be yes before the delete
    // starts.
    ui.answer (true);
    ui.answer (true);
    waitForMessages (2);
    EXPECT_EQ (ui.shown[1].title, "Local data deleted");
    EXPECT_FALSE (ui.lastAttached);
    EXPECT_FALSE (file ("many").exists());
}

TEST_F (LocalDataManagerTest, ClosingThePageDuringAnImportLeavesTheDataWhole)
{
    makeLongPackage ("<QuellwoodLabs id=\"package\"/>");
    writeFile ("global.conf", "<QuellwoodLabs id=\"mine\"/>");
    writeFile ("mine.txt", "mine");

    // Closed at once, and closed a little later: either way the data is
    // either all the user's or all the package's, and nothing is left beside it.
    for (const int afterMs : { 0, 5, 20, 60 })
    {
        SCOPED_TRACE (afterMs);
        // A manager of its own per round, on the heap, so it can be destroyed while its import
        // runs; it shares ui with the fixture's manager.
        auto closing = std::make_unique<LocalDataManager> (ui);
        closing->importPackage();
        ui.choose (package);
        juce::Thread::sleep (afterMs);
        closing.reset();
        MessagePump::drain(); // the message of the finished work finds no manager

        // Either outcome is allowed, depending on how far the import got; the check is that it is
        // whole either way.
        const bool imported = readFile ("global.conf") == "<QuellwoodLabs id=\"package\"/>";
        if (imported)
        {
            EXPECT_FALSE (file ("mine.txt").exists());
            EXPECT_EQ (file ("many").findChildFiles (File::findFiles, false).size(), 400);
            // Back to the user's data for the next round.
            ASSERT_TRUE (file ("many").deleteRecursively());
            writeFile ("global.conf", "<QuellwoodLabs id=\"mine\"/>");
            writeFile ("mine.txt", "mine");
        }
        else
        {
            EXPECT_EQ (readFile ("global.conf"), "<QuellwoodLabs id=\"mine\"/>");
            EXPECT_EQ (readFile ("mine.txt"), "mine");
            EXPECT_FALSE (file ("many").exists());
        }
        EXPECT_TRUE (leftBeside().isEmpty());
    }
    // No round shows a message, since each manager was gone before its work finished.
    EXPECT_TRUE (ui.shown.empty());
}

TEST_F (LocalDataManagerTest, DeleteNeedsBothConfirmations)
{
    writeFile ("global.conf", "<QuellwoodLabs/>");

    manager.deleteAll();
    // The first question quotes the user's full name and ends with a final question after a blank
    // line.
    EXPECT_TRUE (ui.lastText.contains ("\"" + juce::SystemStats::getFullUserName() + "\""));
    EXPECT_TRUE (ui.lastText.endsWith ("\n\nDo you really want to proceed?"));
    // Declining the first question ends the flow: no second question and no deletion.
    ui.answer (false);
    EXPECT_TRUE (file ("global.conf").existsAsFile());

    manager.deleteAll();
    ui.answer (true);
    ui.answer (false);
    EXPECT_TRUE (file ("global.conf").existsAsFile());
    EXPECT_TRUE (ui.shown.empty());

    manager.deleteAll();
    ui.answer (true);
    ui.answer (true);
    waitForMessages (1);
    EXPECT_FALSE (file ("global.conf").exists());
    ASSERT_EQ (ui.shown.size(), 1u);
    EXPECT_EQ (ui.shown[0], (LocalDataManager::Message { "Local data deleted", "Local data has been deleted.", "OK" }));
    EXPECT_FALSE (ui.lastAttached);

    // Five questions in all: one from the first round, two each from the second and third.
    EXPECT_EQ (ui.asked, juce::StringArray ({ "confirm: Deletion of local data [Yes|Cancel]",
                                              "confirm: Deletion of local data [Yes|Cancel]",
                                              "confirm: Confirm deletion of local data [Yes, totally!|Cancel]",
                                              "confirm: Deletion of local data [Yes|Cancel]",
                                              "confirm: Confirm deletion of local data [Yes, totally!|Cancel]" }));
}

TEST_F (LocalDataManagerTest, ShowFolderOpensOnlyAnExistingFolder)
{
    // The fixture's folder exists, so it is opened once.
    manager.showFolder();
    EXPECT_EQ (ui.opened, juce::StringArray (folder.getFullPathName()));

    ASSERT_TRUE (folder.deleteRecursively());
    manager.showFolder();
    // A deleted folder is not opened, so the count stays at one.
    EXPECT_EQ (ui.opened.size(), 1);
}

TEST (LocalDataManagerMessages, FailuresNameTheirReason)
{
    using LocalDataPackage::Status;
    // The Outcome is built by hand: the message builders only format it, and nothing is imported.
    LocalDataPackage::Outcome o;
    o.reason = "Could not copy x.";
    o.backup = File ("/data/Quellwood Labs.old");

    const struct { Status status; const char* title; } cases[] = {
        { Status::unreadablePackage, "Opening file failed" },
        { Status::failedUnchanged, "Local data import failed" },
        { Status::failedRestored, "Local data import failed" },
        { Status::failedNotRestored, "Local data import failed" },
    };
    for (const auto& c : cases)
    {
        o.status = c.status;
        const auto m = LocalDataManager::importMessage (o);
        EXPECT_EQ (m.title, c.title);
        // Every failure text ends with the reason from the outcome.
        EXPECT_TRUE (m.text.endsWith ("Could not copy x.")) << m.text;
        EXPECT_EQ (m.button, "Ok");
    }
    o.status = Status::failedNotRestored;
    // Only when the data was not restored does the text also name the backup, where the previous
    // data can still be found.
    EXPECT_TRUE (LocalDataManager::importMessage (o).text.contains ("/data/Quellwood Labs.old"));

    o.status = Status::failedUnchanged;
    EXPECT_EQ (LocalDataManager::exportMessage (o).title, "Local data export failed");
    o.status = Status::failedPartly;
    EXPECT_EQ (LocalDataManager::deleteMessage (o).title, "Local data not deleted");
}

TEST_F (LocalDataManagerTest, ARelativeFolderIsResolvedOnce)
{
    // File choosers and hosts move the working directory; the data folder
    // must not move with it.
    const auto start = File::getCurrentWorkingDirectory();
    // The relative path in the variable is resolved against the working directory of the first
    // call; the second call, after a change of directory, must return the same folder.
    ASSERT_TRUE (folder.setAsCurrentWorkingDirectory());
    ::setenv ("QUELLWOOD_LABS_DATA_DIR", "relative-data", 1);
    const auto first = LocalDataManager::dataFolder();
    EXPECT_EQ (first, folder.getChildFile ("relative-data"));

    ASSERT_TRUE (folder.getParentDirectory().setAsCurrentWorkingDirectory());
    EXPECT_EQ (LocalDataManager::dataFolder(), first);
    start.setAsCurrentWorkingDirectory();
}
