#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <unistd.h>

/** Every test program gets a settings folder of its own, removed when it
    ends: below the folder ctest names (the build tree), or below the
    system's temporary folder when started by hand, so no test ever touches
    the user's real settings. ctest runs each test in a process of its own
    and several at once; a folder per process keeps one test's settings
    writes (the interface scale, presets) from reaching another. */
class ScopedTestDataFolder
{
public:
    explicit ScopedTestDataFolder (const char* prefix)
    {
        const char* given = std::getenv ("QUELLWOOD_LABS_DATA_DIR");
        const auto parent = given != nullptr ? juce::File (given)
                                             : juce::File::getSpecialLocation (juce::File::tempDirectory);

        own = parent.getChildFile (juce::String (prefix) + "-" + juce::String ((int) ::getpid()) + "-"
                                   + juce::String (juce::Random::getSystemRandom().nextInt (1 << 30)));
        own.createDirectory();
        ::setenv ("QUELLWOOD_LABS_DATA_DIR", own.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTestDataFolder()
    {
        own.deleteRecursively();
    }

private:
    juce::File own;
};
