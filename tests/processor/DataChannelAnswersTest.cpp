// The processor's answers on the editor's data channel, each checked against
// the engine state it reads or writes.
#include "ProcessorFixture.h"

#include <cmath>
#include <future>
#include <thread>

namespace
{
// This is 20 / ln 10. Multiplying a natural log of a linear gain by it gives decibels, so a gain
// of 0.5 gives about -6.02 dB.
constexpr double decibelsPerNeper = 8.685889638065035;

class DataChannel : public ::testing::Test
{
protected:
    // Each test gets a fresh processor that is never prepared. The engine reference reads its
    // state directly.
    QuellwoodLabsTemplateAudioProcessor processor;
    vell::DspEngine& engine = processor.engine;

    Parameter& param (int index) { return processor.getManager().getParameter (index); }

    /** A plain value set as the editor sets it; it reaches the engine at once. */
    void set (int index, double plain) { processor.setParameterFromEditor (index, param (index).toNormalised (plain)); }

    void command (int id, const juce::var& value = {}) { processor.sendCommand (id, value); }

    // An array answer is returned as doubles. Any other answer gives an empty vector and a failure
    // naming the id.
    std::vector<double> numbers (int id)
    {
        const auto answer = processor.getData (id);
        std::vector<double> values;

        if (const auto* array = answer.getArray())
            for (const auto& v : *array)
                values.push_back ((double) v);

        EXPECT_TRUE (answer.isArray()) << "data id " << id;
        return values;
    }

    bool isVoid (int id) { return processor.getData (id).isVoid(); }

    /** 512 frequencies from 10 Hz to 40 kHz, as the editor sends them. */
    static juce::var editorFrequencies (int count = 512)
    {
        juce::Array<juce::var> list;
        for (int i = 0; i < count; ++i)
            list.add (10.0 * std::pow (4000.0, i / (double) (count - 1)));
        return list;
    }

    /** Band 1 as a bell at 1 kHz with the given gain. */
    void bellAt1k (double gainDb)
    {
        set (bandParam (0, paramBandActive), 1.0);
        set (bandParam (0, paramBandType), 1.0);
        set (bandParam (0, paramBandFrequency), 1000.0);
        set (bandParam (0, paramBandGain), gainDb);
    }

    /** Reads ids 10, 11 and 16 until they are void: every one-shot flag clear. */
    void drainCurveFlags()
    {
        for (int id : { 10, 11, 16 })
            while (! isVoid (id)) {}
    }
};

size_t nearestIndex (const std::vector<double>& frequencies, double f)
{
    // Candidates are compared by absolute log ratio, which is distance in octaves, so 707 Hz and
    // 1414 Hz are equally far from 1 kHz. On a tie the earlier index stays.
    size_t best = 0;
    for (size_t i = 1; i < frequencies.size(); ++i)
        if (std::abs (std::log (frequencies[i] / f)) < std::abs (std::log (frequencies[best] / f)))
            best = i;
    return best;
}
} // namespace

TEST_F (DataChannel, FlagsAndModes)
{
    // Ids 0, 1, 2 and 5 must agree with the processor's own accessors.
    EXPECT_EQ ((bool) processor.getData (0), processor.isSideChainAvailable());
    EXPECT_EQ ((bool) processor.getData (1), processor.isOneChannelLayout());
    EXPECT_EQ ((bool) processor.getData (2), processor.isHostBypassed());
    EXPECT_EQ ((int) processor.getData (5), processor.getAnalyserMode());

    for (const bool on : { true, false })
    {
        command (1, on); // analyser capture, in the variant in use (two-channel here)
        EXPECT_EQ ((bool) processor.getData (6), on);
        EXPECT_EQ (engine.stereoEngine.settings.analyserCapture != 0, on);
        EXPECT_EQ (engine.stereoEngine.analyser.isCapturing(), on);
        // The one-channel engine's capture setting stays 0 in both passes.
        EXPECT_EQ (engine.monoEngine.settings.analyserCapture, 0);
    }
}

TEST_F (DataChannel, AnalyserFrequenciesAndSpectrumAreTheAnalysersLists)
{
    const auto frequencies = numbers (7);
    // 400 frequencies come back, the analyser's own list.
    ASSERT_EQ (frequencies.size(), 400u);
    EXPECT_NEAR (frequencies.front(), std::exp (2.229011854767727), 1e-9);
    EXPECT_NEAR (frequencies.back(), std::exp (2.229011854767727 + 8.49105303661972), 1e-6);

    std::vector<double> levels (400);
    engine.stereoEngine.analyser.copySmoothedLevelsDb (levels.data());
    // Exact equality means id 8 passes the analyser's smoothed levels through unchanged.
    EXPECT_EQ (numbers (8), levels);

    // Without a selected band the solo spectrum is the spectrum itself.
    EXPECT_EQ (numbers (9), levels);
}

TEST_F (DataChannel, SoloSpectrumAddsTheSelectedBandsResponse)
{
    bellAt1k (6.0);
    set (bandParam (0, paramBandQ), 2.0);
    set (bandParam (0, paramBandSelected), 1.0);

    const auto frequencies = numbers (7);
    const auto plain = numbers (8);
    const auto withBand = numbers (9);
    ASSERT_EQ (withBand.size(), 400u);

    // The band's region passes at unity at its centre and is far down four
    // octaves away.
    const auto centre = nearestIndex (frequencies, 1000.0);
    const auto far = nearestIndex (frequencies, 1000.0 / 16.0);
    EXPECT_NEAR (withBand[centre] - plain[centre], 0.0, 0.5);
    EXPECT_LT (withBand[far] - plain[far], -20.0);

    for (size_t i = 0; i < withBand.size(); ++i)
        ASSERT_TRUE (std::isfinite (withBand[i])) << i;
}

TEST_F (DataChannel, StaticCurvesAreTheEnginesEvaluationOncePerRequest)
{
    bellAt1k (6.0);
    // Commands 5 and 6 set the two frequency lists. Draining afterwards clears any curve flags
    // they raised.
    command (5, editorFrequencies());
    command (6, editorFrequencies());
    drainCurveFlags();

    for (const int which : { 0, 1 })
    {
        const int id = 10 + which;
        EXPECT_TRUE (isVoid (id));
        // Command 2 requests curve 0, answered under id 10, and command 3 requests curve 1,
        // answered under id 11.
        command (2 + which);

        std::vector<double> expected;
        // The false argument gives the static curves. The dynamic test below passes true for ids
        // 12 and 13.
        engine.evaluateResponseCurves (which, expected, false);
        const auto curve = numbers (id);
        ASSERT_EQ (curve.size(), 512u);
        EXPECT_EQ (curve, expected);

        // The second curve includes the auto-gain target (on by default).
        const double autoGainDb = which == 1 ? (double) processor.getData (17) : 0.0;
        const auto freqs = engine.stereoEngine.grids[which].frequencies;
        // At 1 kHz, curve 0 reads the 6 dB boost, and curve 1 reads the boost plus the auto-gain
        // figure that id 17 reports.
        EXPECT_NEAR (curve[nearestIndex (freqs, 1000.0)], 6.0 + autoGainDb, 0.2);
        EXPECT_TRUE (isVoid (id)); // one request, one curve
    }
}

TEST_F (DataChannel, FrequencyListsGoToBothVariantsAtEveryLength)
{
    for (const int count : { 0, 3, 512, 5000 })
    {
        command (5, editorFrequencies (count == 3 ? 3 : count));

        for (const auto* grid : { &engine.stereoEngine.grids[0], &engine.monoEngine.grids[0] })
        {
            // The list reaches the first grid of both variants at any length, including 0 and
            // 5000.
            EXPECT_EQ (grid->frequencies.size(), (size_t) count);
            EXPECT_EQ (grid->grid.size(), count);
        }

        command (2);
        const auto answer = processor.getData (10);
        ASSERT_TRUE (answer.isArray()) << count; // an empty list answers an empty curve, not void
        EXPECT_EQ (answer.getArray()->size(), count);
    }

    // Elements that are no finite number count as 0 Hz; a value that is no
    // list changes nothing.
    juce::Array<juce::var> odd { juce::var ("1000"), juce::var (std::nan ("")), juce::var (100.0) };
    command (5, odd);
    // The string "1000" and the NaN both become 0 Hz, while 100.0 is kept.
    EXPECT_EQ (engine.stereoEngine.grids[0].frequencies, (std::vector<double> { 0.0, 0.0, 100.0 }));
    command (5, 440.0);
    // The non-list value leaves the three-entry grid as it was.
    EXPECT_EQ (engine.stereoEngine.grids[0].frequencies.size(), 3u);

    command (2);
    // Even with 0 Hz entries, every point of the curve stays finite.
    for (const double v : numbers (10))
        EXPECT_TRUE (std::isfinite (v));
}

TEST_F (DataChannel, CurveRequestsWaitInTheVariantInUse)
{
    command (5, editorFrequencies());
    command (6, editorFrequencies());
    // Channels 0 selects Mono, which puts the one-channel variant in use.
    set (paramChannels, 0.0); // Mono: the one-channel variant answers
    ASSERT_TRUE (engine.monoVariantInUse());
    drainCurveFlags();

    command (2);
    command (3);
    command (4);
    // The requests raise flags in the mono variant's grids only.
    EXPECT_TRUE (engine.monoEngine.grids[0].curveChanged.load() != 0);
    EXPECT_TRUE (engine.monoEngine.grids[1].curveChanged.load() != 0);
    EXPECT_TRUE (engine.monoEngine.grids[0].thresholdCurveChanged.load() != 0);

    set (paramChannels, 1.0); // Stereo
    ASSERT_FALSE (engine.monoVariantInUse());
    // Clearing the stereo flags by hand means a void answer below can only come from the reads
    // consulting the stereo variant.
    engine.stereoEngine.grids[0].curveChanged = 0;
    engine.stereoEngine.grids[1].curveChanged = 0;
    engine.stereoEngine.grids[0].thresholdCurveChanged = 0;

    for (const int id : { 10, 11, 16 })
        EXPECT_TRUE (isVoid (id)) << id;

    // The mono flag is still set, because the reads in stereo did not consume it.
    EXPECT_TRUE (engine.monoEngine.grids[0].curveChanged.load() != 0);
}

TEST_F (DataChannel, BandSoloFollowsTheRequestAndTheSelection)
{
    for (int b = 0; b < 4; ++b)
        set (bandParam (b, paramBandSelected), 0.0);
    command (7, true); // no band selected
    // Id 3 reports the request, yet with no band selected both engines keep solo at 0.
    EXPECT_TRUE ((bool) processor.getData (3));
    EXPECT_EQ (engine.soloRequested, 1);
    EXPECT_EQ (engine.stereoEngine.settings.solo, 0);
    EXPECT_EQ (engine.monoEngine.settings.solo, 0);

    // Selecting band index 1 sets solo to 1 in both engines and both band-filter chains at once,
    // without a block.
    set (bandParam (1, paramBandSelected), 1.0);
    for (const auto solo : { engine.stereoEngine.settings.solo, engine.monoEngine.settings.solo })
        EXPECT_EQ (solo, 1);
    EXPECT_EQ (engine.stereoEngine.chain.bandFilters.solo, 1);
    EXPECT_EQ (engine.monoEngine.chain.bandFilters.solo, 1);

    // Withdrawing the request clears solo in both engines, although band index 1 stays selected.
    command (7, false);
    EXPECT_FALSE ((bool) processor.getData (3));
    EXPECT_EQ (engine.stereoEngine.settings.solo, 0);
    EXPECT_EQ (engine.monoEngine.settings.solo, 0);
}

TEST_F (DataChannel, DynamicAnswersOnlyWhileDynamicsAreActive)
{
    command (5, editorFrequencies());
    command (6, editorFrequencies());
    bellAt1k (6.0);

    struct Case
    {
        const char* what;
        double dynMode; // "Off|On|Sticky"
        bool wideOn;
        bool active;
    };

    // A sticky band on its own does not count as active. A band with dynamics on or the wide band
    // on does.
    for (const auto& c : { Case { "no dynamics", 0.0, false, false }, Case { "a sticky band alone", 2.0, false, false },
                           Case { "a band with dynamics on", 1.0, false, true }, Case { "the wide band on", 0.0, true, true } })
    {
        SCOPED_TRACE (c.what);
        set (bandParam (0, paramBandDynMode), c.dynMode);
        set (paramWideDynActive, c.wideOn ? 1.0 : 0.0);

        EXPECT_EQ ((bool) processor.getData (4), c.active);
        // Ids 12 to 15 answer only while dynamics are active and are void otherwise.
        for (const int id : { 12, 13, 14, 15 })
            EXPECT_EQ (isVoid (id), ! c.active) << id;

        if (! c.active)
            continue;

        for (const int which : { 0, 1 })
        {
            std::vector<double> expected;
            engine.evaluateResponseCurves (which, expected, true);
            EXPECT_EQ (numbers (12 + which), expected);
        }

        const auto& bands = engine.stereoEngine.chain.dynamicBands;
        const auto levels = numbers (14);
        const auto gains = numbers (15);
        // Five level values and five gain values come back, each copied exactly from the
        // corresponding meter.
        ASSERT_EQ (levels.size(), 5u);
        ASSERT_EQ (gains.size(), 5u);
        for (size_t b = 0; b < 5; ++b)
        {
            EXPECT_EQ (levels[b], bands.levelMeter[b].value);
            EXPECT_EQ (gains[b], bands.gainMeter[b].value);
        }
    }
}

TEST_F (DataChannel, ThresholdCurveIsTheEnginesOncePerRequest)
{
    command (5, editorFrequencies());
    bellAt1k (6.0);
    set (bandParam (0, paramBandDynMode), 1.0);
    set (bandParam (0, paramBandThreshold), -20.0);
    drainCurveFlags();

    command (4);
    std::vector<double> expected;
    engine.evaluateThresholdCurve (expected);
    const auto curve = numbers (16);
    ASSERT_EQ (curve.size(), 512u);
    EXPECT_EQ (curve, expected);
    // With the band at 1 kHz, the threshold curve reads within 0.5 dB of the -20 dB threshold
    // there.
    EXPECT_NEAR (curve[nearestIndex (engine.stereoEngine.grids[0].frequencies, 1000.0)], -20.0, 0.5);
    EXPECT_TRUE (isVoid (16));
}

TEST_F (DataChannel, AutoGainCompensationInDecibels)
{
    bellAt1k (12.0);
    set (paramEqAutoGain, 1.0);

    const double estimate = engine.stereoEngine.chain.autoGainEstimate;
    // The estimate is a linear factor. For example, an estimate of 0.5 would make id 17 report
    // 8.6859 × ln 0.5 ≈ -6.02 dB.
    ASSERT_LT (estimate, 1.0); // a boost is compensated by a cut
    EXPECT_NEAR ((double) processor.getData (17), decibelsPerNeper * std::log (estimate), 1e-12);

    set (paramDelta, 1.0);
    // With delta on, id 17 reports 0 dB. Turning auto-gain off does the same.
    EXPECT_EQ ((double) processor.getData (17), 0.0);
    set (paramDelta, 0.0);

    set (paramEqAutoGain, 0.0);
    EXPECT_EQ ((double) processor.getData (17), 0.0);
}

TEST_F (DataChannel, UnknownIdsAnswerNothingAndChangeNothing)
{
    EXPECT_TRUE (isVoid (19));
    EXPECT_TRUE (isVoid (-1));
    // Id 19 lies past the known ids and -1 is negative. Id 18 is void only because no message is
    // pending.
    EXPECT_TRUE (isVoid (18)); // no pending message

    const auto before = engine.soloRequested;
    // Commands 8 and -1 are unknown and must leave the solo request untouched.
    command (8, true);
    command (-1, true);
    EXPECT_EQ (engine.soloRequested, before);
}

// While a block holds the callback lock, the editor's requests and commands
// are answered all the same (the audio thread never waits for a window), and
// the commands that change what a block does take effect with the next block.
TEST_F (DataChannel, TheEditorIsAnsweredWhileABlockRunsAndItsCommandsReachTheNextBlock)
{
    ASSERT_TRUE (ProcessorTest::arrange (processor, 2, false));
    processor.prepareToPlay (48000.0, 64);
    // Band index 1 is selected before audio starts, so the later solo request has a band to act
    // on.
    set (bandParam (1, paramBandSelected), 1.0);
    auto block = ProcessorTest::noise (2, 64, 0.3f);
    juce::MidiBuffer midi;
    processor.processBlock (block, midi); // audio runs from here on
    ASSERT_FALSE (engine.stereoEngine.analyser.isCapturing());
    ASSERT_EQ (engine.stereoEngine.settings.solo, 0);

    std::promise<void> locked, release;
    // This thread holds the callback lock as a running block would. The promise pair makes sure
    // the lock is taken before the editor starts and released only after the checks.
    std::thread audio ([&] {
        const juce::ScopedLock sl (processor.getCallbackLock());
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();

    // The editor calls run on their own thread. If any of them waited for the callback lock, it
    // could not finish while the audio thread holds the lock.
    auto editor = std::async (std::launch::async, [&] {
        command (5, editorFrequencies());
        command (1, true); // analyser capture
        command (7, true); // band solo
        command (0);       // analyser reset
        for (int id = 0; id < 19; ++id)
            processor.getData (id);
        return (bool) processor.getData (3);
    });
    // The 10-second bound turns a blocked editor into answered being false instead of a hung test.
    const bool answered = editor.wait_for (std::chrono::seconds (10)) == std::future_status::ready;

    // Nothing the block works with has changed under it.
    EXPECT_FALSE (engine.stereoEngine.analyser.isCapturing());
    EXPECT_EQ (engine.stereoEngine.settings.solo, 0);
    // The release and join come before the assertion on answered, so the thread is always joined
    // even if the editor timed out.
    release.set_value();
    audio.join();
    ASSERT_TRUE (answered);
    EXPECT_TRUE (editor.get()); // the request is reported at once

    // The next block applies the queued capture and solo commands, with solo reaching both
    // engines.
    processor.processBlock (block, midi);
    EXPECT_TRUE (engine.stereoEngine.analyser.isCapturing());
    EXPECT_EQ (engine.stereoEngine.settings.analyserCapture, 1);
    EXPECT_EQ (engine.stereoEngine.settings.solo, 1);
    EXPECT_EQ (engine.monoEngine.settings.solo, 1);
}
