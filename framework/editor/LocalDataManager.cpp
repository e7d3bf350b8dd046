/*
 * Runs export, import and deletion of the local data folder for the editor and turns each
 * LocalDataPackage outcome into a title, text and button for a message box. The Ui object supplies
 * file choosers, confirmations and notices; JuceLocalDataUi provides them with asynchronous JUCE
 * dialogs. A busy flag is set before a dialog opens and cleared when its answer arrives, so no
 * second operation starts in between. Answers reach the manager through a weak reference, so a
 * manager destroyed while a dialog is open is skipped.
 */
#include "framework/editor/LocalDataManager.h"

#include "framework/processor/settings/LocalData.h"

using LocalDataPackage::Outcome;
using LocalDataPackage::Status;

namespace
{
    // The file chooser starts on the desktop, or in the home folder where no desktop folder
    // exists.
    juce::File startFolder()
    {
        const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
        return desktop.isDirectory() ? desktop : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    }

    // The reason is added as a second paragraph only when it is not empty; otherwise the text is
    // returned as given.
    juce::String withReason (const juce::String& text, const juce::String& reason)
    {
        return reason.isEmpty() ? text : text + "\n\n" + reason;
    }
}

LocalDataManager::LocalDataManager (Ui& u) : ui (u) {}
LocalDataManager::~LocalDataManager() = default;

// The folder is built from getLocalDataFile called with an empty name.
juce::File LocalDataManager::dataFolder()
{
    return juce::File (getLocalDataFile ({}));
}

//==============================================================================
LocalDataManager::Message LocalDataManager::exportMessage (const Outcome& o)
{
    // Only done and noLocalData have their own wording. Every other status reads as a failed
    // export, with the outcome's reason appended.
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
            // A default-constructed backup means nothing was saved, as when the data folder held
            // no data before. Otherwise the notice gives the backup's full path.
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
        // In this case the backup is the only remaining copy of the earlier data, so its path is
        // part of the message.
        case Status::failedNotRestored:
            return { "Local data import failed",
                     withReason ("The local data package could not be imported, and the previous local data could not be put "
                                 "back. A copy of it is saved in \"" + o.backup.getFullPathName() + "\".",
                                 o.reason),
                     "Ok" };
        // noLocalData, failedUnchanged, failedPartly and any other status all report that the data
        // was left as it was.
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
    // Of the failures, only failedPartly gets its own text, since some files are then already
    // gone.
    if (o.succeeded())
        return { "Local data deleted", "Local data has been deleted.", "OK" };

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
    // While any dialog of this manager is still open, export returns at once.
    if (busy)
        return;

    // Nothing to export: said at once, before a file is asked for.
    const auto folder = dataFolder();
    // The marker file is the test for data worth exporting. exportFolder checks it again after the
    // file has been chosen.
    if (! folder.getChildFile (LocalDataPackage::markerFileName).existsAsFile())
    {
        Outcome none;
        none.status = Status::noLocalData;
        const auto m = exportMessage (none);
        ui.inform (m.title, m.text, m.button, true);
        return;
    }

    // The work runs only after a file has been chosen. The lambda captures nothing and reaches the
    // folder through dataFolder.
    chooseThenReport (true, "File to be exported", [] (const juce::File& target, const LocalDataPackage::Limits& bounds)
    {
        return exportMessage (LocalDataPackage::exportFolder (dataFolder(), target, bounds));
    });
}

void LocalDataManager::importPackage()
{
    if (busy)
        return;

    chooseThenReport (false, "Select local data package to be imported",
                      [] (const juce::File& package, const LocalDataPackage::Limits& bounds)
    {
        return importMessage (LocalDataPackage::importPackage (package, dataFolder(), bounds));
    });
}

// busy is set before the chooser opens and is cleared only when the chooser calls back. Until
// then, export, import and delete all return early.
void LocalDataManager::chooseThenReport (bool saving, const juce::String& title,
                                         std::function<Message (const juce::File&, const LocalDataPackage::Limits&)> work)
{
    busy = true;
    ui.chooseFile (saving, title, startFolder(),
                   [self = juce::WeakReference<LocalDataManager> (this), work = std::move (work)] (const juce::File& chosen)
                   {
                       if (self == nullptr)
                           return;

                       self->busy = false;
                       // A cancelled chooser yields an empty File. busy has already been cleared
                       // above, so cancelling frees the manager again.
                       if (chosen == juce::File())
                           return;

                       // The package work runs synchronously inside the chooser's callback. Its
                       // message is then shown attached to the page.
                       const auto m = work (chosen, self->limits);
                       self->ui.inform (m.title, m.text, m.button, true);
                   });
}

// Deletion needs two confirmations in a row. busy stays set across both dialogs and is cleared by
// whichever answer ends the sequence.
void LocalDataManager::deleteAll()
{
    if (busy)
        return;

    busy = true;
    ui.confirm ("Deletion of local data", deleteQuestion (juce::SystemStats::getFullUserName()), "Yes", "Cancel",
                [self = juce::WeakReference<LocalDataManager> (this)] (bool first)
                {
                    if (self == nullptr)
                        return;

                    if (! first)
                    {
                        self->busy = false;
                        return;
                    }

                    // The inner callback copies the weak reference, so the second dialog also
                    // copes with a manager destroyed while it is open.
                    self->ui.confirm ("Confirm deletion of local data", "You are absolutely sure?", "Yes, totally!", "Cancel",
                                      [self] (bool second)
                                      {
                                          if (self == nullptr)
                                              return;

                                          self->busy = false;
                                          if (! second)
                                              return;

                                          const auto m = deleteMessage (LocalDataPackage::deleteFolder (dataFolder()));
                                          // Unlike the export and import notices, this one is
                                          // shown without the page as its owner.
                                          self->ui.inform (m.title, m.text, m.button, false);
                                      });
                });
}

// When the folder does not exist yet, nothing is opened.
void LocalDataManager::showFolder()
{
    const auto folder = dataFolder();
    if (folder.isDirectory())
        ui.openFolder (folder);
}

//==============================================================================
JuceLocalDataUi::JuceLocalDataUi (juce::Component& p, std::function<void (const juce::String&)> open)
    : parent (&p), openTarget (std::move (open))
{
}

JuceLocalDataUi::~JuceLocalDataUi() = default;

// Each call replaces the stored chooser, so only the latest one is kept alive. done receives the
// chosen file, or an empty File when the chooser is cancelled.
void JuceLocalDataUi::chooseFile (bool saving, const juce::String& title, const juce::File& start,
                                  std::function<void (const juce::File&)> done)
{
    // JUCE's own dialog (useOSNativeDialogBox false): see the class comment.
    chooser = std::make_unique<juce::FileChooser> (title, start, "*.zip", false);

    // Saving warns before overwriting an existing file. Both modes select files only, filtered to
    // zip archives by the pattern above.
    const int flags = saving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                   | juce::FileBrowserComponent::warnAboutOverwriting
                             : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    chooser->launchAsync (flags, [done = std::move (done)] (const juce::FileChooser& fc)
                          { done (fc.getResult()); });
}

// done receives true only for the yes button; any other answer counts as no.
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

// attachedToPage chooses whether the box is tied to the parent component or shown on its own. The
// empty callback means nothing waits for the box to close.
void JuceLocalDataUi::inform (const juce::String& title, const juce::String& text, const juce::String& button, bool attachedToPage)
{
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::NoIcon)
                       .withTitle (title)
                       .withMessage (text)
                       .withButton (button)
                       .withAssociatedComponent (attachedToPage ? parent.getComponent() : nullptr);

    juce::AlertWindow::showAsync (options, [] (int) {});
}

// The folder is passed on as a path string. Without an opener, the call does nothing.
void JuceLocalDataUi::openFolder (const juce::File& folder)
{
    if (openTarget)
        openTarget (folder.getFullPathName());
}
