// What the audio thread must never do: allocate or free memory (which may
// wait on the allocator's lock or the system), while a block applies even the
// heaviest parameter changes; and what it must always give: finite, bounded
// output under any automation.
#include "ProcessorFixture.h"

#include "AllocationCounter.h"

#include <functional>
#include <limits>

using namespace ProcessorTest;

TEST (AudioThread, AllocatesNothingEvenWhileApplyingHeavyChanges)
{
    for (int channels : { 2, 1 })
    {
        SCOPED_TRACE (testing::Message() << channels << " channels");
        QuellwoodLabsTemplateAudioProcessor p;
        ASSERT_TRUE (arrange (p, channels, true));
        p.prepareToPlay (48000.0, 512);

        auto block = noise (channels * 2, 512, 0.3f);
        juce::MidiBuffer midi;
        p.processBlock (block, midi); // warm-up: the first sweep applies "Default"

        // Each change is made here (as the host's own thread would) and
        // applied by the block's sweep or its chunk polls.
        struct Change
        {
            const char* what;
            int index;
            double plain;
        };
        const Change changes[] = {
            { "quality to Eco", paramQuality, qualityEco },
            { "quality to legacy", paramQuality, qualityLegacy },
            { "quality to Precise", paramQuality, qualityPrecise },
            { "high-pass on", paramHpActive, 1.0 },
            { "high-pass 72 dB/oct", paramHpType, passSlope72 },
            { "high-pass 6 dB/oct", paramHpType, passSlope6 },
            { "low-pass on", paramLpActive, 1.0 },
            { "low-pass 72 dB/oct", paramLpType, passSlope72 },
            { "low-pass 12 dB/oct", paramLpType, passSlope12 },
            { "band 1 to a low shelf", bandParam (0, paramBandType), bandTypeLowShelf },
            { "band 1 back to a bell", bandParam (0, paramBandType), bandTypeBell },
            { "band 2 dynamic", bandParam (1, paramBandDynMode), bandDynOn },
            { "band 2 ratio", bandParam (1, paramBandRatio), 11.0 },
            { "wide band dynamic", paramWideDynActive, 1.0 },
            { "external side-chain", paramSideChainMode, sideChainExternal },
            { "channel mode Sum", paramChannels, 2 },
            { "analyser on", paramAnalyserMode, 0 },
            { "auto gain off", paramEqAutoGain, 0.0 },
            { "auto gain on", paramEqAutoGain, 1.0 },
        };

        for (const auto& c : changes)
        {
            setPlain (p, c.index, c.plain);
            long counted;
            {
                const ScopedAllocationCounter counter;
                p.processBlock (block, midi);
                counted = counter.count();
            }
            EXPECT_EQ (counted, 0) << c.what;
        }
        p.handleCommand (7, true);
        {
            const ScopedAllocationCounter counter;
            p.processBlock (block, midi);
            EXPECT_EQ (counter.count(), 0) << "solo";
        }
    }
}

namespace
{
/** A minute of noise at -12 dBFS with a side-chain through a stereo
    processor, every block moving a few parameters anywhere in their ranges
    (pin then puts back what a test holds still); returns the output's peak,
    or infinity once a sample is not finite. */
float peakUnderRandomAutomation (juce::int64 seed, const std::function<void (QuellwoodLabsTemplateAudioProcessor&)>& pin)
{
    QuellwoodLabsTemplateAudioProcessor p;
    EXPECT_TRUE (arrange (p, 2, true));
    const double rate = 48000.0;
    const int blockSize = 480;
    p.prepareToPlay (rate, blockSize);

    juce::Random random (seed);
    juce::AudioBuffer<float> block (4, blockSize);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int b = 0; b < (int) (60.0 * rate) / blockSize; ++b)
    {
        for (int k = 0; k < 3; ++k)
        {
            auto& param = p.getManager().getParameter (random.nextInt (paramCount));
            param.setValue (true, random.nextFloat());
        }
        pin (p);
        for (int ch = 0; ch < 4; ++ch)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (ch, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));
        p.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const float y = block.getSample (ch, i);
                if (! std::isfinite (y))
                    return std::numeric_limits<float>::infinity();
                peak = std::max (peak, std::abs (y));
            }
    }
    return peak;
}

// Boosts, an expanding ratio far above its threshold and the output gain at
// their tops can reach a few thousand; a filter gone unstable passes this
// within a few blocks on its way to infinity.
constexpr float boundedPeak = 1.0e5f;
} // namespace

// With the wide band at its lowest gain no band ever cuts below it: every
// other parameter moves freely (qualities, filters, dynamics, modes).
TEST (AudioThread, RandomAutomationWithoutCuttingBandsKeepsTheOutputFiniteAndBounded)
{
    const auto wideGainAtItsLowest = [] (QuellwoodLabsTemplateAudioProcessor& p) { setPlain (p, paramWideGain, -18.0); };
    EXPECT_LT (peakUnderRandomAutomation (20240607, wideGainAtItsLowest), boundedPeak);
}

// Every parameter moves, the wide band's gain among them, so bands often cut
// below it together; strong overlapping cuts (a low shelf and a bell both at
// -18 dB, say) have no stable joint feedback as they stand and must be held
// back to one that is, never left to grow.
TEST (AudioThread, RandomAutomationOfEveryParameterKeepsTheOutputFiniteAndBounded)
{
    for (juce::int64 seed : { 20240607, 3, 15 })
        EXPECT_LT (peakUnderRandomAutomation (seed, [] (QuellwoodLabsTemplateAudioProcessor&) {}), boundedPeak) << seed;
}

// The host's own entries on its audio thread: automation through the host
// parameter objects (the front end's try-lock, the pending-change sweep),
// double-precision blocks and blocks the host bypasses, on every layout.
TEST (AudioThread, HostAutomationAndEveryBlockKindAllocateNothing)
{
    for (int channels : { 2, 1 })
    {
        SCOPED_TRACE (testing::Message() << channels << " channels");
        QuellwoodLabsTemplateAudioProcessor p;
        ASSERT_TRUE (arrange (p, channels, true));
        p.prepareToPlay (48000.0, 256);

        auto block = noise (channels * 2, 256, 0.3f);
        juce::AudioBuffer<double> doubleBlock (channels * 2, 256);
        for (int ch = 0; ch < doubleBlock.getNumChannels(); ++ch)
            for (int i = 0; i < 256; ++i)
                doubleBlock.setSample (ch, i, block.getSample (ch, i));
        juce::MidiBuffer midi;
        p.processBlock (block, midi); // warm-up: the first sweep applies "Default"

        auto& hostParams = p.getParameters();
        juce::Random random (5);
        for (int round = 0; round < 40; ++round)
        {
            long counted;
            {
                const ScopedAllocationCounter counter;
                for (int k = 0; k < 4; ++k)
                    hostParams[random.nextInt (hostParams.size())]->setValue (random.nextFloat());
                switch (round % 3)
                {
                    case 0:  p.processBlock (block, midi); break;
                    case 1:  p.processBlock (doubleBlock, midi); break;
                    default: p.processBlockBypassed (block, midi); break;
                }
                counted = counter.count();
            }
            EXPECT_EQ (counted, 0) << "round " << round;
        }
    }
}
