#pragma once

#include "framework/editor/localdata/LocalDataPackage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The four buttons of the settings page's "Local Data" tab: export the
    local data folder to a package, import one in its place, delete it after
    two confirmations, show it in the file manager. Every step that waits for
    the user (file chooser, confirmation, message) is asynchronous and goes
    through a Ui, so the flow runs the same in the window and in tests. The
    packing, unpacking and deleting run on a thread of their own, so that the
    window stays responsive however large the folder or the package; their
    message is shown on the message thread once they are done. A click while
    an operation waits for the user or runs is ignored. Destroying the
    manager stops a running operation and waits for it: an import stopped
    before it replaces the data leaves the data as it was, one that has begun
    replacing it finishes (or puts the backup back) first. */
class LocalDataManager
{
public:
    /** What the flow asks of the window. */
    struct Ui
    {
        virtual ~Ui() = default;

        /** Asks for a package file to write (saving) or to read; done gets
            the chosen file, or File() when the user cancelled. */
        virtual void chooseFile (bool saving, const juce::String& title, const juce::File& startFolder,
                                 std::function<void (const juce::File&)> done) = 0;

        /** A question with two buttons; done gets true for the first. */
        virtual void confirm (const juce::String& title, const juce::String& text, const juce::String& yes,
                              const juce::String& no, std::function<void (bool)> done) = 0;

        /** A message with one button; attached to the page unless told not. */
        virtual void inform (const juce::String& title, const juce::String& text, const juce::String& button,
                             bool attachedToPage) = 0;

        /** Opens a folder in the system's file manager. */
        virtual void openFolder (const juce::File& folder) = 0;

        /** An operation started (true) or ended (false) its work. */
        virtual void working (bool) {}
    };

    /** A message as the user sees it. */
    struct Message
    {
        juce::String title, text, button;
        bool operator== (const Message& o) const { return title == o.title && text == o.text && button == o.button; }
    };

    explicit LocalDataManager (Ui& ui);
    ~LocalDataManager();

    void exportPackage();
    void importPackage();
    void deleteAll();
    void showFolder();

    bool isBusy() const noexcept { return busy; }

    /** The folder the operations work on: the shared local data folder. */
    static juce::File dataFolder();

    /** The messages shown after each operation. */
    static Message exportMessage (const LocalDataPackage::Outcome&);
    static Message importMessage (const LocalDataPackage::Outcome&);
    static Message deleteMessage (const LocalDataPackage::Outcome&);
    static juce::String deleteQuestion (const juce::String& userName);

    /** Bounds on the packages read and written. */
    LocalDataPackage::Limits limits;

private:
    using Work = std::function<Message (const LocalDataPackage::StopRequest&)>;

    /** Asks for a file; once chosen (not cancelled, this manager still
        alive), does the work and shows its message over the page. */
    void chooseThenReport (bool saving, const juce::String& title,
                           std::function<Work (const juce::File&, const LocalDataPackage::Limits&)> makeWork);

    /** Runs work on the worker thread and shows its message when done. */
    void startWork (Work work, bool attachedToPage);
    void workFinished();

    class Worker;

    Ui& ui;
    bool busy = false;
    std::unique_ptr<Worker> worker;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LocalDataManager)
    JUCE_DECLARE_NON_COPYABLE (LocalDataManager)
};

/** The window's side of the flow: JUCE's own file chooser (in the plug-in's
    process, above our always-on-top dialogs; the desktop's native chooser
    runs as another program, can open behind them and changes the host's
    working directory) and JUCE's asynchronous message boxes. The chooser
    lives here until the user has answered. */
class JuceLocalDataUi : public LocalDataManager::Ui
{
public:
    /** parent: the settings page the boxes belong to; openTarget: how a
        folder is handed to the system (the editor's launcher); onWorking:
        told when an operation starts and ends its work (the page shows its
        buttons busy). */
    JuceLocalDataUi (juce::Component& parent, std::function<void (const juce::String&)> openTarget,
                     std::function<void (bool)> onWorking = {});
    ~JuceLocalDataUi() override;

    void chooseFile (bool saving, const juce::String& title, const juce::File& startFolder,
                     std::function<void (const juce::File&)> done) override;
    void confirm (const juce::String& title, const juce::String& text, const juce::String& yes, const juce::String& no,
                  std::function<void (bool)> done) override;
    void inform (const juce::String& title, const juce::String& text, const juce::String& button, bool attachedToPage) override;
    void openFolder (const juce::File& folder) override;
    void working (bool) override;

private:
    juce::Component::SafePointer<juce::Component> parent;
    std::function<void (const juce::String&)> openTarget;
    std::function<void (bool)> onWorking;
    std::unique_ptr<juce::FileChooser> chooser;
};
