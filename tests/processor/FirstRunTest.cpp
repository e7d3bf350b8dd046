// Several hosts started together on a machine that has never run the
// plug-in: every process builds its processor at the same moment on an empty
// data folder, changes one machine-wide setting of its own and saves. One
// machine id must come out of it, held by every process, and no process's
// setting may be lost.
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct ChildReport
{
    int process = -1;
    int id = -1;
    int saved = 0;
};

// The setting each process changes, and to what.
struct OwnSetting
{
    int index;
    const char* text;
};

constexpr OwnSetting ownSettings[] = {
    { 0, "linear" }, // sliderMode
    { 1, "150" },    // mouseSensitivity
    { 2, "yes" },    // useOpenGL
    { 3, "yes" },    // checkForUpdate
};
constexpr int numProcesses = 4;

/** The child's life: wait for the start, build the processor, change its
    own setting, save, report. Never returns. */
[[noreturn]] void runChild (int process, int startFd, int reportFd)
{
    char go = 0;
    const auto ignored = ::read (startFd, &go, 1); // returns at EOF: every process starts at once
    (void) ignored;

    ChildReport report;
    report.process = process;
    {
        QuellwoodLabsTemplateAudioProcessor p;
        auto& settings = p.getGlobalParamList();
        settings.getParameter (ownSettings[process].index).setFromText (ownSettings[process].text);
        report.saved = settings.save() ? 1 : 0;
        report.id = settings.getParameter (6).getProcessingInt();
    }

    const auto written = ::write (reportFd, &report, sizeof (report));
    ::_exit (written == (ssize_t) sizeof (report) ? 0 : 1);
}
} // namespace

TEST (FirstRun, ProcessesStartedTogetherOnAnEmptyFolderShareOneIdAndKeepEverySetting)
{
    const char* previous = std::getenv ("QUELLWOOD_LABS_DATA_DIR");
    const juce::String previousFolder = previous != nullptr ? previous : "";
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("vell-first-run-" + juce::String (juce::Time::getHighResolutionTicks()));

    for (int trial = 0; trial < 5; ++trial)
    {
        SCOPED_TRACE (testing::Message() << "trial " << trial);
        const auto folder = base.getChildFile (juce::String (trial));
        ASSERT_TRUE (folder.createDirectory());
        ::setenv ("QUELLWOOD_LABS_DATA_DIR", folder.getFullPathName().toRawUTF8(), 1);

        int start[2], reports[2];
        ASSERT_EQ (::pipe (start), 0);
        ASSERT_EQ (::pipe (reports), 0);

        std::vector<pid_t> children;
        for (int k = 0; k < numProcesses; ++k)
        {
            const pid_t pid = ::fork();
            ASSERT_GE (pid, 0);
            if (pid == 0)
            {
                ::close (start[1]);
                ::close (reports[0]);
                runChild (k, start[0], reports[1]);
            }
            children.push_back (pid);
        }

        // Closing the write end wakes every child at once.
        ::close (start[0]);
        ::close (start[1]);
        ::close (reports[1]);

        for (auto pid : children)
        {
            int status = 0;
            ASSERT_EQ (::waitpid (pid, &status, 0), pid);
            EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
        }

        std::vector<ChildReport> got;
        ChildReport r;
        while (::read (reports[0], &r, sizeof (r)) == (ssize_t) sizeof (r))
            got.push_back (r);
        ::close (reports[0]);
        ASSERT_EQ ((int) got.size(), numProcesses);

        const auto doc = juce::parseXML (folder.getChildFile ("global.conf"));
        ASSERT_NE (doc, nullptr);
        auto* idElement = doc->getChildByName ("id");
        ASSERT_NE (idElement, nullptr);
        const int fileId = idElement->getAllSubText().trim().getIntValue();

        for (const auto& child : got)
        {
            EXPECT_EQ (child.saved, 1) << "process " << child.process;
            EXPECT_EQ (child.id, fileId) << "process " << child.process;
        }

        const char* names[] = { "sliderMode", "mouseSensitivity", "useOpenGL", "checkForUpdate" };
        for (int k = 0; k < numProcesses; ++k)
        {
            auto* element = doc->getChildByName (names[ownSettings[k].index]);
            ASSERT_NE (element, nullptr) << names[k];
            EXPECT_EQ (element->getAllSubText().trim(), juce::String (ownSettings[k].text)) << names[k];
        }
    }

    if (previous != nullptr)
        ::setenv ("QUELLWOOD_LABS_DATA_DIR", previousFolder.toRawUTF8(), 1);
    else
        ::unsetenv ("QUELLWOOD_LABS_DATA_DIR");
    base.deleteRecursively();
}
