// The processor as a whole: construction, latency and tail by rate, neutral
// settings giving the input back delayed, the chunking of odd host blocks, the
// layout flags, bypass and the guard against corrupt samples.
#include "ProcessorFixture.h"

#include "framework/processor/settings/GlobalSettings.h"

using namespace ProcessorTest;

TEST (ProcessorConstruction, StartsReadyAtFortyFourPointOneKilohertz)
{
    // A processor that has never been prepared already reports 44.1 kHz in both engines, so it can
    // run blocks without a prepareToPlay call.
    QuellwoodLabsTemplateAudioProcessor p;
    EXPECT_FALSE (p.isOneChannelLayout());
    EXPECT_TRUE (p.isSideChainAvailable());
    EXPECT_FALSE (p.isHostBypassed());
    EXPECT_EQ (p.getAnalyserMode(), 3);
    EXPECT_EQ (p.engine.stereoEngine.settings.sampleRate, 44100.0);
    EXPECT_EQ (p.engine.monoEngine.settings.sampleRate, 44100.0);
    // The tail is the engine latency converted to seconds. For example, a latency of 184 frames
    // gives 184 / 44100 ≈ 4.17 ms.
    EXPECT_NEAR (p.getTailLengthSeconds(), p.getEngineLatency() / 44100.0, 1e-12);

    // A host that never prepares still gets the equaliser, not silence.
    const auto input = sine (2, 8192, 440.0, 44100.0, 0.25f);
    const auto output = render (p, input, 512);
    // The output is compared with the input shifted by the engine latency. The 1e-5 bound allows
    // float rounding but no filtering.
    EXPECT_LE (worstNullError (input, output, p.getEngineLatency()), 1.0e-5f);
}

TEST (ProcessorConstruction, BandQSnapsFollowTheBandType)
{
    QuellwoodLabsTemplateAudioProcessor p;
    // "Default" has bands 1-3 as bells and band 4 as a high shelf.
    const auto bell = p.getManager().getParameter (bandParam (0, paramBandQ)).getSnapValues();
    const auto shelf = p.getManager().getParameter (bandParam (3, paramBandQ)).getSnapValues();
    ASSERT_FALSE (bell->empty());
    ASSERT_FALSE (shelf->empty());
    // The bell list starts at 0.1. The shelf list has ten entries and ends at 1.6.
    EXPECT_NEAR (bell->front(), 0.1, 1e-9);
    EXPECT_EQ (shelf->size(), 10u);
    EXPECT_NEAR (shelf->back(), 1.6, 1e-9);

    // A type change applied by a block switches the list to the very one the
    // other shape uses, nothing rebuilt.
    setPlain (p, bandParam (3, paramBandType), bandTypeBell);
    setPlain (p, bandParam (0, paramBandType), bandTypeLowShelf);
    p.prepareToPlay (44100.0, 64);
    render (p, sine (2, 64, 440.0, 44100.0, 0.1f), 64);
    // These are compared by value with the lists captured before the switch. Band 4, now a bell,
    // must hold the old bell list, and band 1, now a low shelf, must hold the old shelf list.
    EXPECT_EQ (*p.getManager().getParameter (bandParam (3, paramBandQ)).getSnapValues(), *bell);
    EXPECT_EQ (*p.getManager().getParameter (bandParam (0, paramBandQ)).getSnapValues(), *shelf);
}

TEST (ProcessorLatency, FollowsTheRateInEveryQuality)
{
    struct Case
    {
        double rate;
        int latency;
    };
    // Latency depends only on the rate: 184 frames at 44.1 and 48 kHz, 25 at 88.2 and 96 kHz, and
    // none at 192 kHz. Each quality from 0 to 2 must give the same figure.
    const Case cases[] = { { 44100.0, 184 }, { 48000.0, 184 }, { 88200.0, 25 }, { 96000.0, 25 }, { 192000.0, 0 } };

    for (const auto& c : cases)
        for (int quality = 0; quality <= 2; ++quality)
        {
            QuellwoodLabsTemplateAudioProcessor p;
            // Quality is set before prepareToPlay, so the first reported latency already reflects
            // it.
            setPlain (p, paramQuality, quality);
            p.prepareToPlay (c.rate, 256);
            EXPECT_EQ (p.getLatencySamples(), c.latency) << c.rate << " Hz, quality " << quality;
            // For example, 184 frames at 48 kHz gives a tail of 184 / 48000 ≈ 3.83 ms.
            EXPECT_NEAR (p.getTailLengthSeconds(), c.latency / c.rate, 1e-12);

            // A running quality change keeps what the host was told.
            setPlain (p, paramQuality, (quality + 1) % 3);
            const auto input = noise (2, 300, 0.1f);
            // One 300-frame block applies the new quality. The reported latency must stay put even
            // though the parameter moved.
            render (p, input, 300);
            EXPECT_EQ (p.getLatencySamples(), c.latency) << c.rate << " Hz, quality " << quality;
        }
}

// Neutral settings change nothing but the delay: every layout, single and
// double precision, and host blocks that are not multiples of the chunk.
TEST (ProcessorNullTest, GivesTheInputBackDelayedForEveryLayoutAndBlockSize)
{
    struct Layout
    {
        int channels;
        bool sideChain;
    };
    // The layouts are two- and one-channel main buses, each with and without a side-chain bus.
    const Layout layouts[] = { { 2, false }, { 2, true }, { 1, false }, { 1, true } };
    // The silenced ranges in the corrupt-sample test below show 32-frame chunks. Here 31 and 33
    // fall either side of 32, and 4097 is one frame past 4096, so every host block ends partway
    // into a chunk.
    const int blockSizes[] = { 1, 31, 33, 4097 };

    for (const auto& layout : layouts)
        for (int blockSize : blockSizes)
            for (bool doublePrecision : { false, true })
            {
                // 4 layouts × 4 block sizes × 2 precisions give 32 runs of the same assertions.
                // The trace labels any failure with its combination.
                SCOPED_TRACE (testing::Message() << layout.channels << " ch, side-chain " << layout.sideChain
                                                 << ", blocks of " << blockSize << (doublePrecision ? ", double" : ", float"));
                QuellwoodLabsTemplateAudioProcessor p;
                // If the layout is refused, this iteration stops before a processor with the wrong
                // buses is prepared.
                ASSERT_TRUE (arrange (p, layout.channels, layout.sideChain));
                p.prepareToPlay (48000.0, blockSize);

                const int frames = 9000;
                const auto input = noise (layout.channels, frames, 0.3f);
                // A loud 100 Hz side-chain is fed in. Under neutral settings it must leave no
                // trace in the output.
                const auto sc = sine (layout.channels, frames, 100.0, 48000.0, 0.5f);
                const auto* sideChain = layout.sideChain ? &sc : nullptr;
                const auto output = doublePrecision ? render<double> (p, input, blockSize, sideChain)
                                                    : render<float> (p, input, blockSize, sideChain);

                EXPECT_EQ (p.isOneChannelLayout(), layout.channels == 1);
                EXPECT_EQ (p.isSideChainAvailable(), layout.sideChain);
                // The same float-sized 1e-5 bound applies to double renders as well.
                EXPECT_LE (worstNullError (input, output, p.getLatencySamples()), 1.0e-5f);
            }
}

TEST_F (PreparedProcessor, ZeroFramesStillSweepAndStoreTheBypassArgument)
{
    prepare (2, false, 48000.0);
    // The +6 dB plain value must reach the engine as the linear factor 10^(6/20) ≈ 1.995, even
    // though no frames are processed.
    setPlain (proc(), paramOutputGain, 6.0);

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    // A bypassed call with zero frames still records the host's bypass argument and applies the
    // pending parameter change.
    proc().processBlockBypassed (empty, midi);
    EXPECT_TRUE (proc().isHostBypassed());
    EXPECT_NEAR (proc().engine.stereoEngine.settings.outputGain, std::pow (10.0, 6.0 / 20.0), 1e-9);

    // A normal call with zero frames clears the bypass flag again.
    proc().processBlock (empty, midi);
    EXPECT_FALSE (proc().isHostBypassed());
}

TEST_F (PreparedProcessor, HostBypassGivesTheDryInputAfterTheCrossfade)
{
    prepare (2, false, 48000.0);
    // A 12 dB boost makes processed audio differ clearly from the dry input, so a match afterwards
    // shows bypass passes the input dry.
    setPlain (proc(), bandParam (0, paramBandGain), 12.0);

    juce::MidiBuffer midi;
    const auto input = noise (2, 8192, 0.3f);
    juce::AudioBuffer<float> block (2, 4096);
    juce::AudioBuffer<float> output (2, input.getNumSamples());
    // 8192 frames pass in two 4096-frame host blocks, processed in place in one reused buffer.
    for (int start = 0; start < input.getNumSamples(); start += 4096)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, start, 4096);
        proc().processBlockBypassed (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, block, ch, 0, 4096);
    }

    // After the 1600-frame crossfade only the delay remains.
    const int latency = proc().getLatencySamples();
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 4096; i < input.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (output.getSample (ch, i) - input.getSample (ch, i - latency)));
    EXPECT_LE (worst, 1.0e-5f);
}

TEST_F (PreparedProcessor, ASwitchOfEngineEntryHasEveryParameterAppliedAgain)
{
    prepare (2, false, 48000.0);
    juce::MidiBuffer midi;
    // All-zero buffers are used because only the channel count, which picks the entry, matters
    // here.
    juce::AudioBuffer<float> stereo (2, 64), mono (1, 64);
    stereo.clear();
    mono.clear();
    // This first two-channel block applies every pending change, so none remain afterwards.
    proc().processBlock (stereo, midi);

    auto& list = proc().getManager();
    auto pending = [&list]
    {
        int n = 0;
        for (int i = 0; i < paramCount; ++i)
            n += list.getParameter (i).hasChanged (ParameterChangeMask::processing) ? 1 : 0;
        return n;
    };
    EXPECT_EQ (pending(), 0);

    proc().processBlock (stereo, midi); // same entry: nothing to re-apply
    EXPECT_EQ (pending(), 0);

    juce::AudioBuffer<float> empty (1, 0);
    // A zero-frame call is enough to switch to the one-channel entry. The switch flags all
    // paramCount parameters again, not only those that changed.
    proc().processBlock (empty, midi); // the one-channel entry from now on
    EXPECT_TRUE (proc().isOneChannelLayout());
    EXPECT_EQ (pending(), paramCount);

    // The first one-channel block with frames applies all of them, so the count drops back to
    // zero.
    proc().processBlock (mono, midi);
    EXPECT_EQ (pending(), 0);
}

TEST_F (PreparedProcessor, CorruptStereoChunksAreSilencedAndTheNextChunkIsJudgedAfresh)
{
    prepare (2, false, 48000.0);
    auto input = sine (2, 4096, 440.0, 48000.0, 0.5f);
    // 1000 / 32 = 31.25, so this chunk starts at 31 × 32 = 992 and covers frames 992 to 1023.
    input.setSample (1, 1000, 100000.0f); // inside the chunk of frames 992..1023
    // 2000 / 32 = 62.5, so this chunk starts at 62 × 32 = 1984 and covers frames 1984 to 2015.
    input.setSample (0, 2000, std::numeric_limits<float>::quiet_NaN()); // frames 1984..2015

    const auto output = render (proc(), input, 512);
    const int latency = proc().getLatencySamples();

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (output.getSample (ch, i)));
            // Output frame i carries input frame i - latency. Earlier output frames hold only the
            // delay line's start and are skipped.
            const int source = i - latency;
            if (source < 0)
                continue;
            // Both channels are expected silent over each bad chunk, although each bad sample sits
            // in one channel only.
            const bool silenced = (source >= 992 && source < 1024) || (source >= 1984 && source < 2016);
            if (silenced)
            {
                ASSERT_LT (std::abs (output.getSample (ch, i)), 1.0e-4f) << ch << ", " << i;
            }
            else
            {
                // Every other frame, including the chunk right after a bad one, must be the
                // delayed input.
                ASSERT_NEAR (output.getSample (ch, i), input.getSample (ch, source), 1.0e-5f) << ch << ", " << i;
            }
        }
}

TEST_F (PreparedProcessor, ACorruptSideChainSilencesOnlyTheSideChain)
{
    prepare (2, true, 48000.0);
    // External mode makes the processor read the side-chain bus, so the NaN at frame 700 of its
    // first channel actually reaches the processing.
    setPlain (proc(), paramSideChainMode, sideChainExternal);
    const auto input = sine (2, 4096, 440.0, 48000.0, 0.5f);
    auto sc = sine (2, 4096, 100.0, 48000.0, 0.5f);
    sc.setSample (0, 700, std::numeric_limits<float>::quiet_NaN());

    const auto output = render (proc(), input, 512, &sc);
    // The main input is clean and must come back as the delayed input throughout, so the bad
    // side-chain chunk never silences the main signal.
    EXPECT_LE (worstNullError (input, output, proc().getLatencySamples()), 1.0e-5f);
}

// Offline renders may be set to always use the legacy full-quality mode; the
// parameter keeps its value and realtime playback keeps the parameter's mode.
TEST (ProcessorPrepare, OfflineRendersTakeTheHighestQualityWhenTheSettingAsks)
{
    // The shared settings outlive each processor. Each case writes the key first, and the last
    // line puts back "no" for later tests.
    auto& settings = GlobalSettings::getShared();
    struct Case
    {
        const char* setting;
        bool offline;
        int expected;
    };
    // Only "yes" together with an offline render raises the engines to legacy quality. Realtime
    // with "yes" and offline with "no" both keep eco.
    const Case cases[] = {
        { "yes", true, qualityLegacy },
        { "yes", false, qualityEco },
        { "no", true, qualityEco },
    };
    for (const auto& c : cases)
    {
        settings.setValue ("rendering", "always_highest_quality", c.setting);
        juce::String stored;
        ASSERT_TRUE (settings.getValue ("rendering", "always_highest_quality", stored));
        // Reading the value back confirms the write was stored before the processor depends on it.
        ASSERT_EQ (stored, c.setting);
        QuellwoodLabsTemplateAudioProcessor p;
        setPlain (p, paramQuality, qualityEco);
        // This is set before prepareToPlay, which is where this test expects the quality to be
        // chosen.
        p.setNonRealtime (c.offline);
        p.prepareToPlay (48000.0, 512);

        EXPECT_EQ (p.engine.stereoEngine.settings.quality, c.expected) << c.setting << ", offline " << c.offline;
        EXPECT_EQ (p.engine.monoEngine.settings.quality, c.expected);
        // The parameter itself still reads eco. Only the engines' copies take the override.
        EXPECT_EQ (p.getManager().getParameter (paramQuality).getProcessingInt(), qualityEco);
        // The latency is 184 frames at 48 kHz whichever quality the engines use, matching the rate
        // table above.
        EXPECT_EQ (p.getLatencySamples(), 184);

        // The override holds until the parameter is applied again.
        const auto input = noise (2, 512, 0.1f);
        // A block with no new quality change leaves the override in place.
        render (p, input, 512);
        EXPECT_EQ (p.engine.stereoEngine.settings.quality, c.expected);
    }
    settings.setValue ("rendering", "always_highest_quality", "no");
}

TEST (ProcessorConstruction, AaxHostsSeeTheSideChainModeBeforeTheDisplayParameters)
{
    // What each wrapper does before it creates its processor.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
    QuellwoodLabsTemplateAudioProcessor aax;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    QuellwoodLabsTemplateAudioProcessor vst3;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    // Each pair holds a host index and the parameter index expected for the AAX instance. The { 0,
    // 0 } pair checks that index 0 maps to itself.
    const int expected[][2] = { { 69, paramAnalyserMode }, { 70, paramSideChainMode }, { 71, paramDisplayEqRange },
                                { 72, paramDisplayFftFloor }, { 0, 0 }, { 68, paramChannels } };
    for (const auto& e : expected)
        EXPECT_EQ (aax.hostToParamIndex (e[0]), e[1]) << e[0];
    EXPECT_EQ (aax.getParameterName (70), "Sidechain Mode");
    // Under VST3, host index 70 still maps to paramDisplayEqRange, so the reordering applies only
    // to the AAX instance.
    EXPECT_EQ (vst3.hostToParamIndex (70), paramDisplayEqRange);
}

TEST (ProcessorPrepare, ALayoutChangeHasEveryParameterAppliedAgainOnlyOnce)
{
    QuellwoodLabsTemplateAudioProcessor p;
    auto pending = [&p]
    {
        int n = 0;
        for (int i = 0; i < paramCount; ++i)
            n += p.getManager().getParameter (i).hasChanged (ParameterChangeMask::processing) ? 1 : 0;
        return n;
    };
    const auto block = noise (1, 64, 0.1f);

    ASSERT_TRUE (arrange (p, 1, false));
    p.prepareToPlay (48000.0, 64);
    EXPECT_TRUE (p.isOneChannelLayout());
    render (p, block, 64);
    // Once a block has run on the one-channel layout, nothing is pending.
    EXPECT_EQ (pending(), 0);

    ASSERT_TRUE (arrange (p, 2, false));
    p.prepareToPlay (48000.0, 64);
    EXPECT_FALSE (p.isOneChannelLayout());
    // Preparing for a different layout flags every parameter for processing.
    EXPECT_EQ (pending(), paramCount);

    render (p, noise (2, 64, 0.1f), 64);
    p.prepareToPlay (48000.0, 64);
    // After a block has applied them, preparing again with the same layout flags nothing.
    // Re-application follows an actual layout change only.
    EXPECT_EQ (pending(), 0);
}

// The side-chain reaches the detectors from channels 3 and 4, or from a
// lone channel 3 on both sides.
TEST (ProcessorRouting, AThreeChannelBufferFeedsChannelThreeToBothSidesOfTheSideChain)
{
    // Each run builds a fresh processor whose wide band compresses hard, with a -40 dB threshold
    // and a 4:1 ratio, so the key changes the gain clearly.
    auto run = [] (int channels, bool silentSideChain)
    {
        QuellwoodLabsTemplateAudioProcessor p;
        EXPECT_TRUE (arrange (p, 2, true));
        setPlain (p, paramSideChainMode, sideChainExternal);
        setPlain (p, paramWideDynActive, 1.0);
        setPlain (p, paramWideThreshold, -40.0);
        setPlain (p, paramWideRatio, 4.0);
        p.prepareToPlay (48000.0, 512);

        // The main noise uses the same arguments in every run, so the outputs can differ only
        // through the side-chain.
        const auto main = noise (2, 9600, 0.1f, 1);
        const auto key = sine (1, 9600, 100.0, 48000.0, silentSideChain ? 0.0f : 0.8f);
        // The side-chain buffer has channels - 2 channels: one in the three-channel case and two
        // in the four-channel case. Each channel is a copy of the one-channel key.
        juce::AudioBuffer<float> sc (channels - 2, 9600);
        for (int ch = 0; ch < channels - 2; ++ch)
            sc.copyFrom (ch, 0, key, 0, 0, 9600);
        return render (p, main, 512, &sc);
    };

    const auto three = run (3, false);
    const auto four = run (4, false);
    const auto silent = run (4, true);
    // The three-channel result must match the four-channel one, so the lone channel acts as both
    // sides of the key.
    EXPECT_LE (worstNullError (four, three, 0), 1.0e-6f);
    EXPECT_GT (worstNullError (four, silent, 0), 1.0e-3f); // the key does act
}
