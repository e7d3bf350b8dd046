/*
 * Checks the processor's static layout test against a table of main input, output and side-chain
 * channel sets. It must accept exactly the four listed pairings and refuse every other row.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// The side chain goes in as the second input bus, after the main input; the outputs carry one bus.
juce::AudioProcessor::BusesLayout makeLayout (Set in, Set out, Set sideChain)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.inputBuses.add (sideChain);
    layout.outputBuses.add (out);
    return layout;
}

struct LayoutCase
{
    Set in, out, sideChain;
    bool accepted;
};
}

TEST (ProcessorLayouts, AcceptsExactlyTheFourChannelConfigurations)
{
    const Set none = Set::disabled(), mono = Set::mono(), stereo = Set::stereo();
    // Accepted rows are commented as total input channels over output channels, side chain
    // included: stereo in with a stereo side chain is 4/2.
    const LayoutCase cases[] = {
        { stereo, stereo, stereo, true },  // 4/2
        { stereo, stereo, none, true },    // 2/2
        { mono, mono, none, true },        // 1/1
        { mono, mono, mono, true },        // 2/1
        { stereo, stereo, mono, false },
        { mono, mono, stereo, false },
        { mono, stereo, none, false },
        { stereo, mono, none, false },
        { Set::create5point1(), Set::create5point1(), none, false },
        { none, stereo, none, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (QuellwoodLabsTemplateAudioProcessor::isLayoutAccepted (makeLayout (c.in, c.out, c.sideChain)), c.accepted)
            << c.in.getDescription() << " / " << c.out.getDescription() << " / sc " << c.sideChain.getDescription();
}
