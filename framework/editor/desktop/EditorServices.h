#pragma once

#include "framework/editor/desktop/X11Clipboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The system clipboard as the window uses it. The real one talks to the X11
    selection (X11Clipboard); tests use FakeClipboard, because without a
    display there is no clipboard. */
class Clipboard
{
public:
    virtual ~Clipboard() = default;
    virtual void setText (const juce::String& text) = 0;

    /** The clipboard's text if it is at most maxBytes bytes of UTF-8; a
        longer one is reported as too large rather than read. */
    virtual ClipboardText read (size_t maxBytes) = 0;
};

/** Holds the text in memory: for headless tests. */
class FakeClipboard : public Clipboard
{
public:
    void setText (const juce::String& newText) override    { text = newText; }
    ClipboardText read (size_t maxBytes) override           { return ClipboardText::of (text, maxBytes); }

    juce::String text;
};

/** Opens documents, folders and links in the user's default application.

    The one road out of the program to other applications: every link,
    manual, folder and mail address goes through here. On Linux it starts
    xdg-open with the target as a separate argument (no shell, so no quoting
    of paths or addresses can change what runs), reaps the child on the
    message thread and reports whether it succeeded. */
class Launcher
{
public:
    virtual ~Launcher() = default;

    /** Called on the message thread when the launch has ended: ok is false
        when the opener could not be started or reported a failure. */
    using Done = std::function<void (bool ok)>;

    /** Opens an address ("http://…", "mailto:…") or an absolute file or
        folder path. Returns false at once (and does not call done) when the
        target is refused or the opener could not be started; a later failure
        of the opener arrives through done. */
    virtual bool open (const juce::String& target, Done done = {}) = 0;

    /** What a launcher accepts: an absolute path, or an address with one of
        the schemes http, https, mailto or file; nothing that starts with '-'
        (xdg-open would read it as an option), nothing with control
        characters. */
    static bool isAcceptableTarget (const juce::String& target);
};

/** Starts a child process with an argument list (execvp, no shell) and
    polls it from a message-thread timer until it ends, so no zombie is left;
    its exit code decides success. The program name is xdg-open unless told
    otherwise (tests point it at a recording script). */
class ChildProcessLauncher : public Launcher,
                             private juce::Timer
{
public:
    explicit ChildProcessLauncher (juce::String openerProgram = "xdg-open");
    ~ChildProcessLauncher() override;

    bool open (const juce::String& target, Done done = {}) override;

    /** Launches still running. */
    int getNumRunning() const noexcept { return (int) running.size(); }

private:
    void timerCallback() override;

    struct Running
    {
        std::unique_ptr<juce::ChildProcess> process;
        Done done;
    };

    const juce::String program;
    std::vector<Running> running;
};

/** Clocks. Intervals (refresh steps, polls, timeouts) use the monotonic one,
    which never jumps; dates that are stored or compared with stored dates
    use the wall clock. */
class Clock
{
public:
    virtual ~Clock() = default;

    /** Milliseconds since 1970 (juce::Time::currentTimeMillis). */
    virtual juce::int64 wallClockMs() = 0;

    /** Milliseconds from an arbitrary start; never goes backwards. */
    virtual double monotonicMs() = 0;
};

class SystemClock : public Clock
{
public:
    juce::int64 wallClockMs() override;
    double monotonicMs() override;
};

/** A clock the test moves by hand. */
class ManualClock : public Clock
{
public:
    juce::int64 wallClockMs() override  { return wall; }
    double monotonicMs() override       { return monotonic; }

    juce::int64 wall = 0;
    double monotonic = 0.0;
};

/** What an editor reaches outside the program through. The editor owns one;
    tests replace parts of it (a fake clipboard, a recording launcher, a
    manual clock) before or after building the editor. */
class EditorServices
{
public:
    EditorServices (std::unique_ptr<Clipboard>, std::unique_ptr<Launcher>, std::unique_ptr<Clock>);
    ~EditorServices();

    Clipboard& clipboard() noexcept  { return *clipboardImpl; }
    Launcher& launcher() noexcept    { return *launcherImpl; }
    Clock& clock() noexcept          { return *clockImpl; }

    void setClipboard (std::unique_ptr<Clipboard> c)  { jassert (c != nullptr); clipboardImpl = std::move (c); }
    void setLauncher (std::unique_ptr<Launcher> l)    { jassert (l != nullptr); launcherImpl = std::move (l); }
    void setClock (std::unique_ptr<Clock> c)          { jassert (c != nullptr); clockImpl = std::move (c); }

    /** The services a new editor gets: the system's (X11 clipboard, xdg-open,
        system clocks), or what a test installed with setFactory. */
    static std::unique_ptr<EditorServices> createDefault();

    /** The system's services, whatever factory is installed. */
    static std::unique_ptr<EditorServices> createSystem();

    /** Installs the factory createDefault uses; an empty function restores
        the system's. For tests that build editors through the processor. */
    static void setFactory (std::function<std::unique_ptr<EditorServices>()> factory);

private:
    std::unique_ptr<Clipboard> clipboardImpl;
    std::unique_ptr<Launcher> launcherImpl;
    std::unique_ptr<Clock> clockImpl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorServices)
};
