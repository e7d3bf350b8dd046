// The parameter dispatcher: what each parameter writes into both engine
// variants, the Q re-range of a type change, band solo, the quality change,
// and measured responses of the whole processor.
#include "ProcessorFixture.h"

using namespace ProcessorTest;

namespace
{
class Dispatch : public PreparedProcessor
{
protected:
    void SetUp() override
    {
        prepare (2, false, 48000.0);
        apply();
    }

    /** Runs a block so that the sweep applies every changed parameter. */
    void apply()
    {
        juce::AudioBuffer<float> b (2, 32);
        b.clear();
        juce::MidiBuffer midi;
        proc().processBlock (b, midi);
    }

    void set (int index, double plain)
    {
        setPlain (proc(), index, plain);
        apply();
    }

    Parameter& parameter (int index) { return proc().getManager().getParameter (index); }
    vell::StereoEngine& stereo() { return proc().engine.stereoEngine; }
    vell::MonoEngine& mono() { return proc().engine.monoEngine; }
};
} // namespace

TEST_F (Dispatch, OutputLevelsAndSwitchesReachBothVariants)
{
    set (paramOutputGain, -6.0);
    set (paramDryMix, 25.0);
    set (paramDelta, 1.0);
    set (paramBypass, 1.0);
    for (auto* s : { &stereo().settings, &mono().settings })
    {
        EXPECT_NEAR (s->outputGain, std::pow (10.0, -6.0 / 20.0), 1e-9);
        EXPECT_EQ (s->delta, 1);
        EXPECT_EQ (s->bypass, 1);
    }
    EXPECT_NEAR (stereo().chain.dryMix, 0.25, 1e-12);
    EXPECT_NEAR (mono().chain.dryMix, 0.25, 1e-12);
    EXPECT_EQ (stereo().chain.delta, 1);
    EXPECT_EQ (mono().chain.delta, 1);
}

TEST_F (Dispatch, SideChainAndChannelModes)
{
    struct Case
    {
        int mode;
        bool internal, external;
    };
    for (const Case c : { Case { 1, false, true }, Case { 2, false, false }, Case { 0, true, false } })
    {
        set (paramSideChainMode, c.mode);
        EXPECT_EQ (stereo().settings.internalSideChain, c.internal) << c.mode;
        EXPECT_EQ (mono().settings.internalSideChain, c.internal) << c.mode;
        EXPECT_EQ (stereo().chain.dynamicBands.weightingEnabled, c.internal) << c.mode;
        EXPECT_EQ (proc().engine.externalSideChain, c.external) << c.mode;
    }

    for (int mode = 0; mode <= 6; ++mode)
    {
        set (paramChannels, mode);
        EXPECT_EQ (proc().engine.channelMode, mode);
        EXPECT_EQ (stereo().chain.stereoLinked, mode == 1 ? 1 : 0);
    }
}

TEST_F (Dispatch, AQualityChangeReprepares_TheSameQualityDoesNot)
{
    EXPECT_EQ (stereo().settings.quality, qualityPrecise);
    EXPECT_EQ (stereo().settings.oversamplingFactor, 4);

    auto& frequency = parameter (bandParam (2, paramBandFrequency));
    proc().parameterChanged (paramQuality); // the value already in force
    EXPECT_FALSE (frequency.hasChanged (ParameterChangeMask::processing));

    setPlain (proc(), paramQuality, qualityEco);
    proc().parameterChanged (paramQuality);
    EXPECT_EQ (stereo().settings.quality, qualityEco);
    EXPECT_EQ (mono().settings.quality, qualityEco);
    EXPECT_EQ (stereo().settings.oversamplingFactor, 2);
    // Every rate-dependent parameter is applied again and shown to the host again.
    EXPECT_TRUE (frequency.hasChanged (ParameterChangeMask::processing | ParameterChangeMask::host));
    EXPECT_TRUE (parameter (paramLpFrequency).hasChanged (ParameterChangeMask::processing));
    EXPECT_FALSE (parameter (bandParam (2, paramBandGain)).hasChanged (ParameterChangeMask::processing));
}

TEST_F (Dispatch, ATypeChangeReRangesTheQAndSwapsItsSnapList)
{
    const int q = bandParam (0, paramBandQ);
    set (q, 4.0);
    const auto bellSnaps = parameter (q).getSnapValues();

    parameter (q).testAndClearChanged (ParameterChangeMask::allConsumers);
    set (bandParam (0, paramBandType), bandTypeLowShelf);
    EXPECT_NEAR (parameter (q).getPlainValue(), 1.6, 1e-9);
    EXPECT_NEAR (parameter (q).getFactoryDefault(), 0.7071067811865476, 1e-12);
    EXPECT_TRUE (parameter (q).hasChanged (ParameterChangeMask::host)); // the host hears the new Q
    EXPECT_NEAR (parameter (q).getSnapValues()->back(), 1.6, 1e-9);

    // The stored 4.0 comes back with the bell, and so does the bell's list.
    set (bandParam (0, paramBandType), bandTypeBell);
    EXPECT_NEAR (parameter (q).getPlainValue(), 4.0, 1e-6);
    EXPECT_EQ (parameter (q).getSnapValues(), bellSnaps);
}

TEST_F (Dispatch, SoloNeedsARequestAndASelectedBand)
{
    for (int b = 0; b < 4; ++b)
        set (bandParam (b, paramBandSelected), 0.0);

    // While audio runs the request reaches the engine with the next block.
    proc().handleCommand (7, true);
    apply();
    EXPECT_EQ (proc().engine.soloRequested, 1);
    EXPECT_EQ (stereo().settings.solo, 0);
    EXPECT_EQ (mono().chain.solo[0], 0);

    set (bandParam (2, paramBandSelected), 1.0);
    EXPECT_EQ (proc().engine.bandSelected[2], 1);
    EXPECT_EQ (stereo().chain.selected[2], 1);
    for (auto* s : { &stereo().settings, &mono().settings })
        EXPECT_EQ (s->solo, 1);
    EXPECT_EQ (stereo().chain.solo[0], 1);
    EXPECT_EQ (mono().chain.bandFilters.solo, 1);

    proc().handleCommand (7, false);
    apply();
    EXPECT_EQ (stereo().settings.solo, 0);
    EXPECT_EQ (mono().chain.solo[0], 0);
}

TEST_F (Dispatch, TheAnalyserRestartsOnlyWhenItBecomesVisible)
{
    // The analyser's levels: -200 dB after prepare, -100 dB after a restart.
    auto firstLevel = [this]
    {
        double levels[vell::SpectrumAnalyser::numBands];
        stereo().analyser.copySmoothedLevelsDb (levels);
        return levels[0];
    };
    EXPECT_EQ (proc().getAnalyserMode(), 3);
    set (paramAnalyserMode, 4); // still hidden
    EXPECT_LT (firstLevel(), -150.0);
    set (paramAnalyserMode, 1);
    EXPECT_EQ (proc().getAnalyserMode(), 1);
    EXPECT_NEAR (firstLevel(), -100.0, 1e-9);
}

TEST_F (Dispatch, BandDynamicsFollowTheSwitches)
{
    const int b = 1;
    set (bandParam (b, paramBandDynMode), bandDynOn);
    EXPECT_EQ (stereo().chain.dynamicBands.state[b], vell::bandDynamicSplit);
    set (bandParam (b, paramBandSplit), 0.0);
    EXPECT_EQ (mono().chain.dynamicBands.state[b], vell::bandDynamicLinked);
    set (bandParam (b, paramBandDynMode), bandDynSticky);
    EXPECT_EQ (stereo().chain.dynamicBands.state[b], vell::bandSticky);
    set (bandParam (b, paramBandActive), 0.0);
    EXPECT_EQ (stereo().chain.dynamicBands.state[b], vell::bandInactive);
    EXPECT_EQ (proc().getLatencySamples(), 184);

    set (paramWideDynActive, 1.0);
    EXPECT_EQ (mono().chain.dynamicBands.state[vell::wideBandIndex], 1);
}

TEST_F (Dispatch, TheBandDesignFeedsTheDetectorsSideChainFilters)
{
    const int b = 2;
    set (bandParam (b, paramBandThreshold), -20.0);
    set (bandParam (b, paramBandGain), 6.0);
    const auto& set2 = stereo().chain.dynamicBands;
    EXPECT_NEAR (set2.threshold[b], std::pow (10.0, -1.0), 1e-9);
    EXPECT_NEAR (set2.inverseThreshold[b], 10.0, 1e-9);
    EXPECT_EQ (set2.sideChainFilter[b].b0, stereo().chain.bandFilters.sectionsA[b].b0);
    EXPECT_NEAR (set2.complementFilter[b].b0, 1.0 - set2.sideChainFilter[b].b0, 1e-15);
    EXPECT_NEAR (set2.bandNormaliser[b], vell::normaliserOf (vell::measureBandResponse (set2, b)), 1e-12);
    EXPECT_NEAR (stereo().chain.gainTarget[b], std::pow (10.0, 6.0 / 20.0), 1e-9);
    EXPECT_NEAR (mono().chain.gainTarget[b], std::pow (10.0, 6.0 / 20.0), 1e-9);
}

//==============================================================================
// Measured through the whole processor.

TEST (ProcessorResponse, ASixDecibelBellAtOneKilohertzGivesSixDecibelsThere)
{
    for (int quality = 0; quality <= 2; ++quality)
        for (double rate : { 44100.0, 48000.0, 96000.0 })
        {
            SCOPED_TRACE (testing::Message() << "quality " << quality << ", " << rate << " Hz");
            QuellwoodLabsTemplateAudioProcessor p;
            setPlain (p, paramQuality, quality);
            setPlain (p, paramEqAutoGain, 0.0);
            setPlain (p, bandParam (1, paramBandFrequency), 1000.0);
            setPlain (p, bandParam (1, paramBandQ), 1.0);
            setPlain (p, bandParam (1, paramBandGain), 6.0);
            p.prepareToPlay (rate, 512);

            const int frames = (int) rate; // one second: the 20 Hz gain smoothing settles
            const auto input = sine (2, frames, 1000.0, rate, 0.1f);
            const auto output = render (p, input, 512);
            const int count = (int) (rate / 10.0); // 100 whole periods at the end
            const double gain = amplitudeAt (output, 0, 1000.0, rate, frames - count, count)
                              / amplitudeAt (input, 0, 1000.0, rate, frames - count, count);
            // The legacy quality adds its output nonlinearity on top.
            EXPECT_NEAR (20.0 * std::log10 (gain), 6.0, quality == qualityLegacy ? 0.1 : 0.02);
        }
}

TEST (ProcessorResponse, ABandGainAutomatedMidStreamDoesNotClick)
{
    QuellwoodLabsTemplateAudioProcessor p;
    setPlain (p, paramEqAutoGain, 0.0);
    setPlain (p, bandParam (0, paramBandFrequency), 100.0);
    p.prepareToPlay (48000.0, 256);

    // A low tone moves little from one sample to the next; a gain that jumped
    // would show as a step many times larger.
    const double rate = 48000.0, frequency = 100.0;
    const float amplitude = 0.2f;
    const auto input = sine (2, 48000, frequency, rate, amplitude);
    juce::AudioBuffer<float> output (2, input.getNumSamples());
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += 256)
    {
        if (start == 24064) // mid-stream, mid-block for the chunk poll
            setPlain (p, bandParam (0, paramBandGain), 18.0);
        // 48000 is no multiple of 256: the last block is a short one, never
        // a read or write past the end of the signals.
        const int n = std::min (256, input.getNumSamples() - start);
        block.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);
        p.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
    }

    // The largest step a clean tone of the final level could make.
    const double finalGain = std::pow (10.0, 18.0 / 20.0);
    const double cleanStep = finalGain * amplitude * 2.0 * pi * frequency / rate;
    double worstStep = 0.0;
    for (int i = 24064; i < input.getNumSamples(); ++i)
        worstStep = std::max (worstStep, (double) std::abs (output.getSample (0, i) - output.getSample (0, i - 1)));
    EXPECT_LT (worstStep, 1.5 * cleanStep);

    const int count = 4800;
    const double gain = amplitudeAt (output, 0, frequency, rate, 48000 - count, count) / amplitude;
    EXPECT_NEAR (20.0 * std::log10 (gain), 18.0, 0.1);
}

// A low-pass corner at or above the Nyquist frequency of the rate its filter
// runs at (Eco at low host rates) must not turn the filter unstable.
TEST (ProcessorResponse, EveryPassFilterSettingStaysStableAtEveryRateAndQuality)
{
    for (double rate : { 22050.0, 32000.0, 44100.0, 96000.0 })
        for (int quality = 0; quality <= 2; ++quality)
        {
            QuellwoodLabsTemplateAudioProcessor p;
            setPlain (p, paramQuality, quality);
            setPlain (p, paramHpActive, 1.0);
            setPlain (p, paramLpActive, 1.0);
            p.prepareToPlay (rate, 512);

            for (int slope = passSlope6; slope <= passSlope72; ++slope)
                for (double corner : { 9000.0, 16000.0, 30000.0, 40000.0 })
                {
                    setPlain (p, paramHpType, slope);
                    setPlain (p, paramLpType, slope);
                    setPlain (p, paramHpFrequency, corner);
                    setPlain (p, paramLpFrequency, corner);
                    const auto output = render (p, noise (2, 4096, 0.5f), 512);
                    float peak = 0.0f;
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < output.getNumSamples(); ++i)
                        {
                            ASSERT_TRUE (std::isfinite (output.getSample (ch, i)))
                                << rate << " Hz, quality " << quality << ", slope " << slope << ", " << corner << " Hz";
                            peak = std::max (peak, std::abs (output.getSample (ch, i)));
                        }
                    // Steep filters ring on a jump of their corner; an unstable
                    // one grows without end.
                    EXPECT_LT (peak, 10.0f) << rate << " Hz, quality " << quality << ", slope " << slope << ", " << corner << " Hz";
                }
        }
}
