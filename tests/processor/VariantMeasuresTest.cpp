// The one-channel engine variant takes the two-channel variant's side-chain
// normalisers and auto-gain estimate instead of measuring its own. That holds
// only while the two would measure exactly the same: checked here against
// the one-channel variant's own measures under random automation of every
// parameter, Quality and the channel layout included.
#include "ProcessorFixture.h"

#include "engine/analysis/AutoGain.h"
#include "engine/bands/BandProcessing.h"
#include "engine/bands/DynamicBandSet.h"

using namespace ProcessorTest;

TEST (VariantMeasures, TheOneChannelVariantsOwnMeasuresEqualTheSharedOnesBitForBit)
{
    QuellwoodLabsTemplateAudioProcessor p;
    ASSERT_TRUE (arrange (p, 2, true));
    p.prepareToPlay (48000.0, 256);

    juce::Random random (17);
    juce::MidiBuffer midi;
    int checked = 0;
    for (int round = 0; round < 400; ++round)
    {
        for (int k = 0; k < 4; ++k)
            p.getManager().getParameter (random.nextInt (paramCount)).setValue (true, random.nextFloat());
        if (round % 7 == 0)
            setPlain (p, paramQuality, random.nextInt (3));

        auto block = noise (random.nextBool() ? 4 : 2, 256, 0.2f, round);
        p.processBlock (block, midi);

        auto& stereo = p.engine.stereoEngine.chain;
        auto& mono = p.engine.monoEngine.chain;
        ASSERT_EQ (stereo.oversampledRate, mono.oversampledRate);

        for (int b = 0; b < vell::numEqBands; ++b)
            ASSERT_EQ (mono.dynamicBands.bandNormaliser[b],
                       vell::normaliserOf (vell::measureBandResponse (mono.dynamicBands, b))) << "band " << b;

        const double sharedWide = mono.dynamicBands.wideNormaliser;
        vell::measureWideNormaliser (mono);
        ASSERT_EQ (mono.dynamicBands.wideNormaliser, sharedWide) << "round " << round;

        const double sharedEstimate = mono.autoGainEstimate;
        vell::estimateAutoGain (mono);
        ASSERT_EQ (mono.autoGainEstimate, sharedEstimate) << "round " << round;
        ++checked;
    }
    EXPECT_EQ (checked, 400);
}
