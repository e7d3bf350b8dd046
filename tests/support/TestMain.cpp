// Test entry for suites that use JUCE: the message manager must exist before
// any processor is built, and is torn down after the last test.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // ctest points the settings folder at the build tree; a suite started by
    // hand must not write the user's real settings either, so it gets a
    // folder of its own that goes away with it.
    juce::File ownDataFolder;
    if (std::getenv ("QUELLWOOD_LABS_DATA_DIR") == nullptr)
    {
        ownDataFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("quellwood-tests-" + juce::String (juce::Time::currentTimeMillis())
                                           + "-" + juce::String (juce::Random::getSystemRandom().nextInt()));
        ownDataFolder.createDirectory();
        ::setenv ("QUELLWOOD_LABS_DATA_DIR", ownDataFolder.getFullPathName().toRawUTF8(), 1);
    }

    const int result = RUN_ALL_TESTS();

    if (ownDataFolder != juce::File())
        ownDataFolder.deleteRecursively();

    return result;
}
