#pragma once

#include "framework/processor/settings/LocalData.h"
#include "framework/processor/host/QuellwoodLabsAudioProcessor.h"
#include "framework/processor/presets/ParamManager.h"
#include "framework/processor/parameters/ParameterTypes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

/** Points the local data folder at a fresh folder of its own for each test,
    below the folder ctest names (or the system's temporary folder), so that
    no test ever reads or writes the user's real settings. */
class DataFolderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* given = std::getenv ("QUELLWOOD_LABS_DATA_DIR");
        previous = given != nullptr ? given : "";
        hadPrevious = given != nullptr;

        const auto parent = previous.isNotEmpty() ? juce::File (previous)
                                                  : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vell-tests");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = parent.getChildFile (juce::String (info->test_suite_name()) + "-" + info->name()
                                          + "-" + juce::String (juce::Time::getHighResolutionTicks()));
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
        ::setenv ("QUELLWOOD_LABS_DATA_DIR", folder.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        if (hadPrevious)
            ::setenv ("QUELLWOOD_LABS_DATA_DIR", previous.toRawUTF8(), 1);
        else
            ::unsetenv ("QUELLWOOD_LABS_DATA_DIR");

        folder.deleteRecursively();
    }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    void writeFile (const juce::String& name, const juce::String& text) const
    {
        ASSERT_TRUE (file (name).replaceWithText (text));
    }

    juce::String readFile (const juce::String& name) const { return file (name).loadFileAsString(); }

    /** A file's bytes as they are (a hostile file must not pass through
        juce::String to be compared). */
    std::string bytesOf (const juce::File& f) const
    {
        juce::MemoryBlock block;
        if (! f.loadFileAsData (block))
            return {};
        return std::string (static_cast<const char*> (block.getData()), block.getSize());
    }

    void writeBytes (const juce::String& name, const std::string& bytes) const
    {
        ASSERT_TRUE (file (name).replaceWithData (bytes.data(), bytes.size()));
    }

    /** The files a writer set aside in place of name. */
    juce::Array<juce::File> setAside (const juce::String& name) const
    {
        juce::Array<juce::File> found;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
            if (entry.getFile().getFileName().startsWith (name + setAsideInfix))
                found.add (entry.getFile());
        return found;
    }

    juce::File folder;

private:
    juce::String previous;
    bool hadPrevious = false;
};

/** The seven machine-wide settings of "global.conf", machine id 4242. */
inline void fillMachineSettings (GlobalParamList& list)
{
    QuellwoodLabsAudioProcessor::addMachineSettings (list, 4242);
}

/** A small product list: gain (with an alias), band type, frequency, Q and
    a selection switch that states never carry (flag 0x400). */
inline std::unique_ptr<ParamManager> makeTestManager()
{
    auto m = std::make_unique<ParamManager> (5, 13, 10);
    m->setParameter (0, new DecibelParameter ("bandGain_1|gain1", "Gain", "dB", 1, nullptr, 0x800, -18.0, 18.0, 0.0));
    m->setParameter (1, new DiscreteParameter ("bandType_1", "Type", nullptr, 0, 2, 1, "Low S|Bell|High S", 0));
    m->setParameter (2, new FrequencyParameter ("bandFreq_1", "Freq", "Hz", 0, nullptr, 8, 10.0, 40000.0, 1000.0));
    m->setParameter (3, new LogParameter ("bandQ_1", "Q", nullptr, 2, nullptr, 0, 0.1, 6.0, 1.0));
    m->setParameter (4, new BooleanParameter ("bandSelected_1", "Selected", "Off|On", 0x400 | 0x10, 0.0));
    m->initialisePresetsFromLiveValues();
    return m;
}

inline void setPlain (ParamManager& m, int index, double plain)
{
    auto& p = m.getParameter (index);
    p.setValue (true, p.toNormalised (plain));
}

inline double plainOf (ParamManager& m, int index)
{
    return m.getParameter (index).getPlainValue();
}

/** Runs body in a child process and gives its exit code; -1 when it did not
    end within timeoutMs (it is then killed), so that a read that blocks for
    ever fails the test instead of hanging the run. */
template <typename Body>
int inChildProcessWithin (int timeoutMs, Body&& body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit (body());

    for (int waited = 0; waited < timeoutMs; waited += 5)
    {
        int status = 0;
        if (::waitpid (pid, &status, WNOHANG) == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 100 + (WIFSIGNALED (status) ? WTERMSIG (status) : 0);

        ::usleep (5000);
    }

    ::kill (pid, SIGKILL);
    ::waitpid (pid, nullptr, 0);
    return -1;
}
