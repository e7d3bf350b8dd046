/*
 * Tests the editor's desktop services: URL parameter escaping and query building, the launcher
 * that checks targets and opens them in a child process, and the factory that supplies services to
 * new editors. The launcher tests use a temporary shell script as the opener. It logs each
 * argument it gets and exits with a failure when its first argument contains "fail", so the tests
 * can show that a target arrives as one argument and that the exit status comes back through the
 * callback. One test reads /proc to count zombie children.
 */
#include "framework/editor/desktop/EditorServices.h"
#include "framework/editor/network/UrlEscaping.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

TEST (UrlEscaping, KeepsLettersDigitsAndTheUnreservedMarksAndWritesLowerCaseHexPerByte)
{
    struct Case
    {
        const char* in;
        const char* out;
    };

    // Only letters, digits and the marks _-.*!'() stay as they are. Everything else, including
    // "~", becomes % and two lower-case hex digits, such as a space giving %20.
    const Case cases[] = {
        { "abcXYZ019", "abcXYZ019" },
        { "_-.*!'()", "_-.*!'()" },
        { "a b", "a%20b" },
        { "line\nnext", "line%0anext" },
        { "~", "%7e" },
        { "a+b&c=d#e?f/g%", "a%2bb%26c%3dd%23e%3ff%2fg%25" },
        { "\"<>", "%22%3c%3e" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (escapeUrlParameter (c.in), c.out) << c.in;

    // Two bytes of UTF-8 for "é", three for the euro sign.
    EXPECT_EQ (escapeUrlParameter (juce::String::fromUTF8 ("\xc3\xa9\xe2\x82\xac")), "%c3%a9%e2%82%ac");
}

TEST (UrlEscaping, BuildsAQueryInTheGivenOrder)
{
    juce::StringPairArray p;
    p.set ("product", "ZMK Vell");
    p.set ("os_type", "Linux 6.1+x");
    p.set ("action", "checkupdate");
    // Pairs keep the order they were set in, and a "+" inside a value becomes %2b.
    EXPECT_EQ (buildUrlQuery (p), "product=ZMK%20Vell&os_type=Linux%206.1%2bx&action=checkupdate");
}

TEST (Launcher, AcceptsOnlyPathsAndKnownSchemes)
{
    struct Case
    {
        const char* target;
        bool ok;
    };

    // Absolute paths pass even when they contain shell characters. The launcher rejects empty
    // targets, a leading dash, relative paths, other schemes and an http URL with a newline in it.
    const Case cases[] = {
        { "http://quellwoodlabs.example/a?b=c", true },
        { "https://quellwoodlabs.example/", true },
        { "mailto:support@quellwoodlabs.example?subject=x", true },
        { "file:///tmp/x.pdf", true },
        { "/home/u/Quellwood Labs/$(rm -rf x)`y`\"z\"", true },
        { "", false },
        { "--help", false },
        { "-x", false },
        { "relative/path", false },
        { "javascript:alert(1)", false },
        { "http://a\nb", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Launcher::isAcceptableTarget (c.target), c.ok) << c.target;
}

namespace
{
/** An opener script that records its arguments, one per line, and fails
    for targets containing "fail". */
struct FakeOpener
{
    FakeOpener()
    {
        folder = juce::File::createTempFile ("opener");
        folder.createDirectory();
        script = folder.getChildFile ("fake-open");
        log = folder.getChildFile ("log.txt");
        // The folder and the script and log inside it are made in the constructor. The script
        // appends each argument as one line and exits with 4 when its first argument contains
        // "fail".
        script.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log.getFullPathName()
                                + "'; done\ncase \"$1\" in *fail*) exit 4;; esac\nexit 0\n", false, false, "\n");
        // The opener runs the script directly, so it needs execute permission.
        script.setExecutePermission (true);
    }

    ~FakeOpener() { folder.deleteRecursively(); }

    juce::File folder, script, log;
};
} // namespace

TEST (Launcher, RunsTheOpenerWithTheTargetAsOneArgumentAndReportsItsExit)
{
    FakeOpener opener;
    ChildProcessLauncher launcher (opener.script.getFullPathName());

    // Characters a shell would act on reach the opener untouched.
    const juce::String hostile ("/tmp/a b/$(touch pwned)`id`;\"q\"'s'");
    int answers = 0;
    bool firstOk = false, secondOk = true;

    // open returns true once the opener has started. The callback receives the opener's exit
    // result later, on the message loop.
    ASSERT_TRUE (launcher.open (hostile, [&] (bool ok) { firstOk = ok; ++answers; }));
    ASSERT_TRUE (launcher.open ("http://quellwoodlabs.example/fail", [&] (bool ok) { secondOk = ok; ++answers; }));

    ASSERT_TRUE (MessagePump::until ([&] { return answers == 2; }, 10000));
    EXPECT_TRUE (firstOk);
    EXPECT_FALSE (secondOk);
    EXPECT_EQ (launcher.getNumRunning(), 0);

    juce::StringArray lines;
    lines.addLines (opener.log.loadFileAsString());
    lines.removeEmptyStrings();
    // The two openers run at the same time and append in either order. Sorting restores a fixed
    // order, with "/" before "h".
    lines.sort (false);
    EXPECT_EQ (lines.joinIntoString ("|"), hostile + "|http://quellwoodlabs.example/fail");
    // No "pwned" file exists, so the $(...) in the target never ran.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
}

TEST (Launcher, AnOpenerStillRunningWhenItsLauncherGoesIsReapedLater)
{
    FakeOpener opener;
    opener.script.replaceWithText ("#!/bin/sh\nsleep 0.3\n", false, false, "\n");

    // Each task's children file lists its child pids. A child counts as a zombie when the state
    // after the ") " in its /proc stat file starts with Z.
    const auto countZombies = []
    {
        int zombies = 0;

        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        {
            juce::StringArray children;
            children.addTokens (task.getChildFile ("children").loadFileAsString(), " ", {});
            children.removeEmptyStrings();

            for (auto& pid : children)
                if (juce::File ("/proc/" + pid + "/stat").loadFileAsString().fromFirstOccurrenceOf (") ", false, false).startsWith ("Z"))
                    ++zombies;
        }

        return zombies;
    };

    {
        ChildProcessLauncher gone (opener.script.getFullPathName());
        // The launcher is destroyed while its opener is still sleeping, and no callback is given.
        ASSERT_TRUE (gone.open ("http://quellwoodlabs.example/", {}));
    }

    // The opener ends after 0.3 s; on a busy machine it may take longer, so
    // wait for its zombie rather than for a fixed time.
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (countZombies() == 0 && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (20);
    EXPECT_GE (countZombies(), 1);

    // The next launcher that polls reaps it.
    ChildProcessLauncher next (opener.script.getFullPathName());
    bool answered = false;
    ASSERT_TRUE (next.open ("http://quellwoodlabs.example/", [&] (bool) { answered = true; }));
    // Running a new launcher and waiting for its answer gives it the chance to reap the earlier
    // zombie.
    ASSERT_TRUE (MessagePump::until ([&] { return answered; }, 5000));
    EXPECT_EQ (countZombies(), 0);
}

TEST (Launcher, AMissingOpenerIsReportedAsAFailure)
{
    ChildProcessLauncher launcher ("quellwood-no-such-opener");
    bool answered = false, ok = true;

    // Either the start fails at once or the child reports its failure.
    if (launcher.open ("http://quellwoodlabs.example/", [&] (bool r) { ok = r; answered = true; }))
        ASSERT_TRUE (MessagePump::until ([&] { return answered; }, 10000));
    else
        answered = true, ok = false;

    EXPECT_FALSE (ok);
    // A target with a leading dash is refused before anything runs, so open returns false.
    EXPECT_FALSE (launcher.open ("-refused", {}));
}

TEST (EditorServices, TheInstalledFactoryProvidesTheServicesOfNewEditors)
{
    EditorServices::setFactory ([]
    {
        return std::make_unique<EditorServices> (std::make_unique<FakeClipboard>(),
                                                 std::make_unique<ChildProcessLauncher> ("true"),
                                                 std::make_unique<ManualClock>());
    });

    auto s = EditorServices::createDefault();
    s->clipboard().setText ("<ZMKVell/>");
    EXPECT_EQ (s->clipboard().read (100).text, "<ZMKVell/>");
    // The factory's ManualClock reports 0, which shows that these services came from the factory.
    EXPECT_EQ (s->clock().wallClockMs(), 0);

    // An empty factory makes createDefault fall back to the system services, whose wall clock
    // gives a real time far above zero.
    EditorServices::setFactory ({});
    auto system = EditorServices::createDefault();
    EXPECT_GT (system->clock().wallClockMs(), 1600000000000LL);

    // The monotonic clock never goes backwards.
    const auto a = system->clock().monotonicMs();
    const auto b = system->clock().monotonicMs();
    EXPECT_LE (a, b);
}
