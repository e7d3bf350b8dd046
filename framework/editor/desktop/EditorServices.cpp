#include "framework/editor/desktop/EditorServices.h"

#include <algorithm>
#include <mutex>

namespace
{
class SystemClipboardAccess : public Clipboard
{
public:
    void setText (const juce::String& text) override
    {
        // JUCE's window then answers other programs. An empty copy is left
        // out: reading JUCE's own copy back relies on it holding text.
        if (text.isNotEmpty())
            juce::SystemClipboard::copyTextToClipboard (text);
    }

    ClipboardText read (size_t maxBytes) override { return X11Clipboard::read (maxBytes); }
};

std::function<std::unique_ptr<EditorServices>()>& servicesFactory()
{
    static std::function<std::unique_ptr<EditorServices>()> factory;
    return factory;
}

// How often a running opener is asked whether it has ended.
constexpr int reapIntervalMs = 100;

/** Openers still running when their launcher went (the editor closed right
    after a click). Whichever launcher polls next asks them too, so they are
    reaped rather than left as zombies of the host, and their pipes closed. */
struct Orphans
{
    std::mutex lock;
    std::vector<std::unique_ptr<juce::ChildProcess>> processes;

    void adopt (std::unique_ptr<juce::ChildProcess> p)
    {
        const std::lock_guard<std::mutex> sl (lock);
        processes.push_back (std::move (p));
    }

    void reap()
    {
        const std::lock_guard<std::mutex> sl (lock);
        processes.erase (std::remove_if (processes.begin(), processes.end(),
                                         [] (const auto& p) { return ! p->isRunning(); }),
                         processes.end());
    }
};

Orphans& orphans()
{
    static Orphans o;
    return o;
}
} // namespace

//==============================================================================
bool Launcher::isAcceptableTarget (const juce::String& target)
{
    if (target.isEmpty() || target.startsWithChar ('-'))
        return false;

    for (auto p = target.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return false;

    if (target.startsWithChar ('/'))
        return true;

    for (auto* scheme : { "http://", "https://", "mailto:", "file://" })
        if (target.startsWithIgnoreCase (scheme))
            return true;

    return false;
}

//==============================================================================
ChildProcessLauncher::ChildProcessLauncher (juce::String openerProgram)
    : program (std::move (openerProgram))
{
}

ChildProcessLauncher::~ChildProcessLauncher()
{
    stopTimer();

    // An opener still running is reaped by the next launcher that polls;
    // its answer has nobody left to go to.
    for (auto& r : running)
        if (r.process->isRunning())
            orphans().adopt (std::move (r.process));

    orphans().reap();
}

bool ChildProcessLauncher::open (const juce::String& target, Done done)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! isAcceptableTarget (target))
        return false;

    auto process = std::make_unique<juce::ChildProcess>();

    // The argument list goes to execvp as it is: the target is one argument
    // whatever characters it holds. The opener's output is not read.
    if (! process->start (juce::StringArray { program, target }, 0))
        return false;

    running.push_back ({ std::move (process), std::move (done) });
    startTimer (reapIntervalMs);
    return true;
}

void ChildProcessLauncher::timerCallback()
{
    orphans().reap();

    // Collect the finished ones first: a callback may start another launch.
    std::vector<Running> finished;

    for (auto it = running.begin(); it != running.end();)
    {
        if (it->process->isRunning())
        {
            ++it;
            continue;
        }

        finished.push_back (std::move (*it));
        it = running.erase (it);
    }

    if (running.empty())
        stopTimer();

    for (auto& f : finished)
    {
        // execvp failing in the child (no opener installed) ends it with 255.
        const bool ok = f.process->getExitCode() == 0;

        if (f.done)
            f.done (ok);
    }
}

//==============================================================================
juce::int64 SystemClock::wallClockMs()
{
    return juce::Time::currentTimeMillis();
}

double SystemClock::monotonicMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

//==============================================================================
EditorServices::EditorServices (std::unique_ptr<Clipboard> c, std::unique_ptr<Launcher> l, std::unique_ptr<Clock> k)
    : clipboardImpl (std::move (c)), launcherImpl (std::move (l)), clockImpl (std::move (k))
{
    jassert (clipboardImpl != nullptr && launcherImpl != nullptr && clockImpl != nullptr);
}

EditorServices::~EditorServices() = default;

std::unique_ptr<EditorServices> EditorServices::createSystem()
{
    return std::make_unique<EditorServices> (std::make_unique<SystemClipboardAccess>(),
                                             std::make_unique<ChildProcessLauncher>(),
                                             std::make_unique<SystemClock>());
}

std::unique_ptr<EditorServices> EditorServices::createDefault()
{
    if (auto& factory = servicesFactory())
        if (auto s = factory())
            return s;

    return createSystem();
}

void EditorServices::setFactory (std::function<std::unique_ptr<EditorServices>()> factory)
{
    servicesFactory() = std::move (factory);
}
