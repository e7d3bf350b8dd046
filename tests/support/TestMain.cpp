// Test entry for suites that use JUCE: the message manager must exist before
// any processor is built, and is torn down after the last test.
#include "tests/support/TestDataFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const ScopedTestDataFolder dataFolder ("quellwood-tests");

    return RUN_ALL_TESTS();
}
