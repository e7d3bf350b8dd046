#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

/** ctest points the settings folder at the build tree; a suite started by
    hand must not write the user's real settings either, so it gets a folder
    of its own that goes away with it. */
class ScopedTestDataFolder
{
public:
    explicit ScopedTestDataFolder (const char* prefix)
    {
        if (std::getenv ("QUELLWOOD_LABS_DATA_DIR") != nullptr)
            return;

        own = juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile (juce::String (prefix) + "-" + juce::String (juce::Time::currentTimeMillis()) + "-"
                                 + juce::String (juce::Random::getSystemRandom().nextInt()));
        own.createDirectory();
        ::setenv ("QUELLWOOD_LABS_DATA_DIR", own.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTestDataFolder()
    {
        if (own != juce::File())
            own.deleteRecursively();
    }

private:
    juce::File own;
};
