/*
 * Drives the export, import and delete flows of the local data page. Each public action checks and
 * sets busy, then goes through the Ui's asynchronous chooser or confirmations, and finally hands a
 * Work function to a Worker thread. The worker runs the LocalDataPackage operation, turns its
 * Outcome into a Message, and posts workFinished to the message thread through a weak reference,
 * so a destroyed manager is never called. workFinished joins the thread, clears busy and shows the
 * message. JuceLocalDataUi implements the Ui with JUCE's file chooser and asynchronous alert
 * windows.
 */
#include "framework/editor/localdata/LocalDataManager.h"

#include "framework/processor/settings/LocalData.h"

using LocalDataPackage::Outcome;
using LocalDataPackage::Status;

namespace
{
    // The chooser opens on the desktop when it is a folder, and otherwise on the home folder.
    juce::File startFolder()
    {
        const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
        return desktop.isDirectory() ? desktop : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    }

    // The reason follows after a blank line. An empty reason leaves the text as it is, so messages
    // without a cause end cleanly.
    juce::String withReason (const juce::String& text, const juce::String& reason)
    {
        return reason.isEmpty() ? text : text + "\n\n" + reason;
    }
}

//==============================================================================
/** Runs one operation and posts its end to the message thread. */
class LocalDataManager::Worker : public juce::Thread
{
public:
    // owner is weak so that the callback posted at the end of run can tell whether the manager
    // still exists. attached is carried through to inform.
    Worker (Work w, bool attached, juce::WeakReference<LocalDataManager> o)
        : juce::Thread ("local data"), work (std::move (w)), attachedToPage (attached), owner (std::move (o))
    {
    }

    void run() override
    {
        // The stop request polls threadShouldExit, which only the manager's destructor signals.
        // message is written here and read by workFinished only after the thread has been joined.
        message = work ([this] { return threadShouldExit(); });
        // The callback captures a copy of the weak reference rather than this. The destructor may
        // already have destroyed the Worker and the manager by the time the callback runs, and
        // then o.get() is null.
        juce::MessageManager::callAsync ([o = owner]
                                         {
                                             if (auto* m = o.get())
                                                 m->workFinished();
                                         });
    }

    Work work;
    const bool attachedToPage;
    const juce::WeakReference<LocalDataManager> owner;
    Message message; // read once the thread has ended
};

LocalDataManager::LocalDataManager (Ui& u) : ui (u) {}

LocalDataManager::~LocalDataManager()
{
    // Never killed: an operation stops at its next step, or finishes the
    // replacement it has begun, so the data is never left half written.
    if (worker != nullptr)
    {
        worker->signalThreadShouldExit();
        // The wait has no timeout. This lets an import that has begun replacing the data run to
        // its end.
        worker->waitForThreadToExit (-1);
    }
}

void LocalDataManager::startWork (Work work, bool attachedToPage)
{
    // busy and the page's busy state are set before the thread starts, so a click arriving
    // meanwhile is ignored.
    busy = true;
    ui.working (true);
    worker = std::make_unique<Worker> (std::move (work), attachedToPage, juce::WeakReference<LocalDataManager> (this));
    worker->startThread();
}

void LocalDataManager::workFinished()
{
    // When no worker is held, there is nothing to finish.
    if (worker == nullptr)
        return;

    // run posts this call as its last step, so this join is short. It guarantees that message is
    // fully written before it is read.
    worker->waitForThreadToExit (-1);
    // The fields are copied out first because reset destroys the Worker that holds them.
    const auto m = worker->message;
    const bool attached = worker->attachedToPage;
    worker.reset();

    busy = false;
    ui.working (false);
    ui.inform (m.title, m.text, m.button, attached);
}

juce::File LocalDataManager::dataFolder()
{
    // The path is looked up on every call. The Work lambdas call this when they are made, after
    // the chooser has answered.
    return juce::File (getLocalDataFile ({}));
}

//==============================================================================
LocalDataManager::Message LocalDataManager::exportMessage (const Outcome& o)
{
    // noLocalData has a fixed text. Every other failure falls to default and shows the reason.
    switch (o.status)
    {
        case Status::done:
            return { "Local data export complete", "The local data package has been exported.", "Ok" };
        case Status::noLocalData:
            return { "Can't find local data", "Error: Invalid local data structure.", "Ok" };
        default:
            return { "Local data export failed", withReason ("The local data package could not be exported.", o.reason), "Ok" };
    }
}

LocalDataManager::Message LocalDataManager::importMessage (const Outcome& o)
{
    switch (o.status)
    {
        case Status::done:
            // An empty backup file means importPackage had no previous data to save, so no backup
            // path is named.
            return { "Local data import complete",
                     o.backup == juce::File()
                         ? juce::String ("The local data package has been imported.")
                         : "The local data package has been imported. The previous local data was saved to \""
                               + o.backup.getFullPathName() + "\".",
                     "Ok" };
        case Status::unreadablePackage:
            return { "Opening file failed", withReason ("Failed to unzip the provided file.", o.reason), "Ok" };
        case Status::invalidPackage:
            return { "Invalid local data package",
                     "The file doesn't appear to be a valid local data package. Only packages created via the export "
                     "function can be imported.",
                     "Ok" };
        case Status::failedRestored:
            return { "Local data import failed",
                     withReason ("The local data package could not be imported. The previous local data has been put back.", o.reason),
                     "Ok" };
        case Status::failedNotRestored:
            return { "Local data import failed",
                     withReason ("The local data package could not be imported, and the previous local data could not be put "
                                 "back. A copy of it is saved in \"" + o.backup.getFullPathName() + "\".",
                                 o.reason),
                     "Ok" };
        // These statuses share one text because the data folder was left untouched.
        case Status::noLocalData:
        case Status::failedUnchanged:
        case Status::failedPartly:
        default:
            return { "Local data import failed",
                     withReason ("The local data package could not be imported. The local data was left as it was.", o.reason),
                     "Ok" };
    }
}

LocalDataManager::Message LocalDataManager::deleteMessage (const Outcome& o)
{
    if (o.succeeded())
        return { "Local data deleted", "Local data has been deleted.", "OK" };

    // failedPartly says that some data is gone. Every other failure says nothing was deleted.
    return { "Local data not deleted",
             withReason (o.status == Status::failedPartly ? "Some of the local data could not be deleted."
                                                         : "The local data could not be deleted.",
                         o.reason),
             "OK" };
}

juce::String LocalDataManager::deleteQuestion (const juce::String& userName)
{
    return "You are about to delete all settings and presets of every Quellwood Labs plugin for the user \"" + userName
         + "\".\n\nDo you really want to proceed?";
}

//==============================================================================
void LocalDataManager::exportPackage()
{
    // A click while a chooser, confirmation or operation is pending is ignored.
    if (busy)
        return;

    // Nothing to export: said at once, before a file is asked for.
    const auto folder = dataFolder();
    // When the marker file is missing, the user is told at once and attached to the page, and no
    // chooser opens.
    if (! folder.getChildFile (LocalDataPackage::markerFileName).existsAsFile())
    {
        Outcome none;
        none.status = Status::noLocalData;
        const auto m = exportMessage (none);
        ui.inform (m.title, m.text, m.button, true);
        return;
    }

    // The factory runs only after the user picks a file. Its Work captures the folder, target and
    // bounds by value, so the thread never refers back to the manager.
    chooseThenReport (true, "File to be exported", [] (const juce::File& target, const LocalDataPackage::Limits& bounds) -> Work
    {
        return [folder = dataFolder(), target, bounds] (const LocalDataPackage::StopRequest& stop)
        { return exportMessage (LocalDataPackage::exportFolder (folder, target, bounds, stop)); };
    });
}

void LocalDataManager::importPackage()
{
    if (busy)
        return;

    // This follows the same pattern as export, with the chosen file as the package to read.
    chooseThenReport (false, "Select local data package to be imported",
                      [] (const juce::File& package, const LocalDataPackage::Limits& bounds) -> Work
    {
        return [folder = dataFolder(), package, bounds] (const LocalDataPackage::StopRequest& stop)
        { return importMessage (LocalDataPackage::importPackage (package, folder, bounds, stop)); };
    });
}

void LocalDataManager::chooseThenReport (bool saving, const juce::String& title,
                                         std::function<Work (const juce::File&, const LocalDataPackage::Limits&)> makeWork)
{
    // busy covers the time the chooser is open. The answer clears it, whether cancelled or not,
    // and startWork sets it again.
    busy = true;
    ui.chooseFile (saving, title, startFolder(),
                   [self = juce::WeakReference<LocalDataManager> (this), makeWork = std::move (makeWork)] (const juce::File& chosen)
                   {
                       // When the manager is destroyed while the chooser is open, the answer is
                       // dropped.
                       if (self == nullptr)
                           return;

                       self->busy = false;
                       // File() means the user cancelled.
                       if (chosen == juce::File())
                           return;

                       // limits is read at this moment, so a change made while the chooser was
                       // open still applies.
                       self->startWork (makeWork (chosen, self->limits), true);
                   });
}

void LocalDataManager::deleteAll()
{
    if (busy)
        return;

    // busy spans both confirmations and is cleared by whichever answer ends the flow.
    busy = true;
    ui.confirm ("Deletion of local data", deleteQuestion (juce::SystemStats::getFullUserName()), "Yes", "Cancel",
                [self = juce::WeakReference<LocalDataManager> (this)] (bool first)
                {
                    if (self == nullptr)
                        return;

                    // Cancel on the first box ends the flow. The second box appears only after a
                    // yes.
                    if (! first)
                    {
                        self->busy = false;
                        return;
                    }

                    self->ui.confirm ("Confirm deletion of local data", "You are absolutely sure?", "Yes, totally!", "Cancel",
                                      [self] (bool second)
                                      {
                                          if (self == nullptr)
                                              return;

                                          self->busy = false;
                                          if (! second)
                                              return;

                                          // The stop request is ignored because deleteFolder takes
                                          // none, so the destructor waits for the deletion to
                                          // finish. false shows the message unattached to the
                                          // page.
                                          self->startWork ([folder = dataFolder()] (const LocalDataPackage::StopRequest&)
                                                           { return deleteMessage (LocalDataPackage::deleteFolder (folder)); },
                                                           false);
                                      });
                });
}

void LocalDataManager::showFolder()
{
    // Only an existing folder is handed to the Ui. Otherwise the click does nothing.
    const auto folder = dataFolder();
    if (folder.isDirectory())
        ui.openFolder (folder);
}

//==============================================================================
JuceLocalDataUi::JuceLocalDataUi (juce::Component& p, std::function<void (const juce::String&)> open,
                                  std::function<void (bool)> working)
    : parent (&p), openTarget (std::move (open)), onWorking (std::move (working))
{
}

JuceLocalDataUi::~JuceLocalDataUi() = default;

void JuceLocalDataUi::chooseFile (bool saving, const juce::String& title, const juce::File& start,
                                  std::function<void (const juce::File&)> done)
{
    // JUCE's own dialog (useOSNativeDialogBox false): see the class comment.
    chooser = std::make_unique<juce::FileChooser> (title, start, "*.zip", false);

    // Both modes select files only. Saving adds an overwrite warning, while exportFolder still
    // replaces the target only after the new package has been read back.
    const int flags = saving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                   | juce::FileBrowserComponent::warnAboutOverwriting
                             : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    // getResult is File() on cancel, which is the value chooseThenReport treats as no choice.
    chooser->launchAsync (flags, [done = std::move (done)] (const juce::FileChooser& fc)
                          { done (fc.getResult()); });
}

void JuceLocalDataUi::confirm (const juce::String& title, const juce::String& text, const juce::String& yes,
                               const juce::String& no, std::function<void (bool)> done)
{
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::QuestionIcon)
                       .withTitle (title)
                       .withMessage (text)
                       .withButton (yes)
                       .withButton (no)
                       .withAssociatedComponent (parent.getComponent());

    // With two buttons the first answers 1, the last 0.
    juce::AlertWindow::showAsync (options, [done = std::move (done)] (int result) { done (result == 1); });
}

void JuceLocalDataUi::inform (const juce::String& title, const juce::String& text, const juce::String& button, bool attachedToPage)
{
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::NoIcon)
                       .withTitle (title)
                       .withMessage (text)
                       .withButton (button)
                       .withAssociatedComponent (attachedToPage ? parent.getComponent() : nullptr);

    // Nothing follows the message, so the callback is empty.
    juce::AlertWindow::showAsync (options, [] (int) {});
}

void JuceLocalDataUi::openFolder (const juce::File& folder)
{
    // Without an openTarget the request is dropped.
    if (openTarget)
        openTarget (folder.getFullPathName());
}

void JuceLocalDataUi::working (bool isWorking)
{
    // onWorking defaults to empty in the constructor declaration, so the call is guarded.
    if (onWorking)
        onWorking (isWorking);
}
