// The processor base: construction with its settings files, programs, the
// host's parameter view, the change flow, instance names, host extensions,
// latency and teardown.
#include "tests/framework/DataFolderFixture.h"
#include "tests/framework/TestProductProcessor.h"

#include "framework/processor/support/EmbeddedFonts.h"
#include "framework/processor/settings/GlobalSettings.h"
#include "framework/processor/state/UndoActions.h"
#include "framework/processor/support/OutsideText.h"

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace
{
using P = TestProductProcessor;

// Wraps a body in the root element of the product settings file, so a test can write settings for
// the next construction to read.
juce::String productSettings (const juce::String& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuellwoodLabs>" + body + "</QuellwoodLabs>\n";
}

/** Holds the processor's callback lock on another thread, as a host's
    audio thread does during a block. */
class BusyCallbackLock
{
public:
    // The constructor spins until the other thread holds the lock, so the code under test is sure
    // to find it busy.
    explicit BusyCallbackLock (juce::AudioProcessor& processor)
        : thread ([this, &processor]
          {
              const juce::ScopedLock sl (processor.getCallbackLock());
              held = true;
              while (! release)
                  std::this_thread::yield();
          })
    {
        while (! held)
            std::this_thread::yield();
    }

    // Releasing and joining here frees the lock when the scope ends, before the test goes on.
    ~BusyCallbackLock()
    {
        release = true;
        thread.join();
    }

private:
    // Atomic because both threads read and write them.
    std::atomic<bool> held { false }, release { false };
    std::thread thread;
};
} // namespace

using ProcessorBase = DataFolderFixture;
using ProcessorHostFlow = DataFolderFixture;

//==============================================================================
TEST_F (ProcessorBase, FirstInstanceWritesMachineSettingsAndTheNextReadsTheSameId)
{
    juce::String firstId;
    {
        // Constructing the first processor writes global.conf into the fixture's data folder with
        // its defaults.
        P first;
        const auto doc = juce::parseXML (file ("global.conf"));
        ASSERT_NE (doc, nullptr);
        EXPECT_EQ (doc->getChildByName ("sliderMode")->getAllSubText(), "velocity");
        EXPECT_EQ (doc->getChildByName ("mouseSensitivity")->getAllSubText(), "100");
        for (auto* key : { "useOpenGL", "checkForUpdate", "showUpdateNotifications", "GlobalParam_CacheAnalyzedAudioFiles" })
            EXPECT_EQ (doc->getChildByName (key)->getAllSubText(), "no") << key;

        firstId = doc->getChildByName ("id")->getAllSubText();
        // The machine id is a digit string from 0 up to 99999999.
        const auto id = firstId.getLargeIntValue();
        EXPECT_TRUE (firstId.containsOnly ("0123456789"));
        EXPECT_GE (id, 0);
        EXPECT_LT (id, 100000000);
        // Global parameter 6 shows the id as its text.
        EXPECT_EQ (first.getGlobalParamList().getParameter (6).getText(), firstId);

        // The two product settings the base owns get their defaults written.
        juce::String value;
        EXPECT_TRUE (GlobalSettings::getShared().getValue ("rendering", "always_highest_quality", value));
        EXPECT_EQ (value, "no");
        EXPECT_TRUE (GlobalSettings::getShared().getValue ("on_load", "AAX_stepped_force_old_behavior", value));
        EXPECT_EQ (value, "0");
    }

    // A later instance reads the id from the file and gets the same one.
    P second;
    EXPECT_EQ (second.getGlobalParamList().getParameter (6).getText(), firstId);
}

TEST_F (ProcessorBase, ProductSettingsReadAtConstructionAndPrepare)
{
    struct Case
    {
        const char* body;
        bool highestQuality;
        bool forceOldBehaviour;
    };

    // Only the exact text "yes" turns highest quality on, so "Yes" does not; "2" forces the old
    // AAX behaviour, while "abc" and "0" do not.
    const Case cases[] = {
        { "<rendering always_highest_quality=\"yes\"/><on_load AAX_stepped_force_old_behavior=\"2\"/>", true, true },
        { "<rendering always_highest_quality=\"Yes\"/><on_load AAX_stepped_force_old_behavior=\"abc\"/>", false, false },
        { "<rendering always_highest_quality=\"\"/><on_load AAX_stepped_force_old_behavior=\"0\"/>", false, false },
    };

    for (const auto& c : cases)
    {
        writeFile (productSettingsFileName, productSettings (c.body));
        // Set to the opposite first, so the check below proves that construction wrote it.
        aaxSteppedForceOldBehavior = ! c.forceOldBehaviour;

        // Constructing the processor reads both product settings.
        P p;
        EXPECT_EQ (p.isAlwaysHighestQuality(), c.highestQuality) << c.body;
        EXPECT_EQ (aaxSteppedForceOldBehavior.load(), c.forceOldBehaviour) << c.body;

        // prepareToPlay reads the quality setting again, writing nothing.
        GlobalSettings::getShared().setValue ("rendering", "always_highest_quality", c.highestQuality ? "no" : "yes");
        // prepareToPlay re-reads the quality setting after the shared settings were flipped, so
        // the flipped value must show.
        p.prepareToPlay (48000.0, 64);
        EXPECT_EQ (p.isAlwaysHighestQuality(), ! c.highestQuality) << c.body;
    }

    // Resets the process-wide flag so later tests start from false.
    aaxSteppedForceOldBehavior = false;
}

TEST_F (ProcessorBase, StoredUserDefaultBecomesEveryParametersDefault)
{
    // Preset number 1 ("Mine") shows as program 0 and supplies the stored defaults. Number 1000
    // ("User A") shows as the first user program.
    writeFile (productSettingsFileName,
               productSettings ("<presets><preset _No_=\"1\" _Name_=\"Mine\"><QuellwoodLabs bandGain_1=\"4.5\" bandFreq_1=\"200\"/></preset>"
                                "<preset _No_=\"1000\" _Name_=\"User A\"><QuellwoodLabs bandGain_1=\"-3\"/></preset></presets>"));
    P p;

    // The stored gain of 4.5 is both the current value and the parameter's default.
    EXPECT_NEAR (p.plainValue (P::gain), 4.5, 1e-5);
    EXPECT_NEAR (p.param (P::gain).getDefault(), 4.5, 1e-6);
    EXPECT_NEAR (p.param (P::freq).getDefault(), 200.0, 1e-3);
    // The host's default is the normalised form of the same 4.5.
    EXPECT_NEAR (p.getParameterDefaultValue (P::gain), p.param (P::gain).toNormalised (4.5), 1e-6);
    EXPECT_EQ (p.getProgramName (0), "Mine");
    EXPECT_EQ (p.getProgramName (P::numFactory), "User A");

    const auto& m = p.getManager();
    // Both A/B states hold the loaded value, and no working preset counts as modified.
    EXPECT_FLOAT_EQ (m.stateA.getValue (P::gain), p.param (P::gain).getValue());
    EXPECT_FLOAT_EQ (m.stateB.getValue (P::gain), p.param (P::gain).getValue());
    for (const auto& preset : m.workingPresets)
        EXPECT_FALSE (preset.modified);
}

TEST_F (ProcessorBase, ProgramsAreThePresetSlotsAndHostIndicesAreChecked)
{
    P p;
    EXPECT_EQ (p.getNumPrograms(), P::numFactory + P::numUser);
    EXPECT_EQ (p.getProgramName (1), "Bright");
    EXPECT_EQ (p.getProgramName (P::numFactory), "USER001");

    // A negative index, one past the last program and a huge index must each be ignored by every
    // program call.
    for (int bad : { -1, P::numFactory + P::numUser, 1 << 30 })
    {
        // Each bad index has the name "N/A".
        EXPECT_EQ (p.getProgramName (bad), "N/A") << bad;
        p.changeProgramName (bad, "X");
        p.setCurrentProgram (bad);
    }
    // Nothing was loaded and no undo step was recorded.
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_FALSE (p.getFrontEnd().history.canUndo());

    // An empty user slot changes nothing.
    p.setCurrentProgram (P::numFactory);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_FALSE (p.getFrontEnd().history.canUndo());

    // A factory slot loads, with one undo step, and reaches the signal path.
    p.setCurrentProgram (1);
    EXPECT_EQ (p.getCurrentProgram(), 1);
    // Loading factory program 1 sets the gain to 6.
    EXPECT_NEAR (p.plainValue (P::gain), 6.0, 1e-5);
    EXPECT_EQ (p.getFrontEnd().history.getNumRecords(), 1);
    // The gain reaches the signal path exactly once.
    EXPECT_EQ (p.countCalls (P::gain), 1);

    p.changeProgramName (1, "Brighter");
    EXPECT_EQ (p.getProgramName (1), "Brighter");
}

TEST_F (ProcessorBase, HostTextsWithIllFormedBytesAreTakenSafely)
{
    // Texts as JUCE's wrappers hand them on: built from the host's bytes as
    // they came, overlong forms kept. Each road trims or cuts them.
    const std::string tail (4000, 'A');
    // Each text mixes ill-formed UTF-8 with a 4000-byte tail or blanks, so both trimming and
    // cutting are exercised.
    const std::string texts[] = { " \xc0\x80" + tail, "6\xc1\x81 dB", "\xe0\x80\x80" + tail + " ", "\xed\xa0\x80 6" };

    P p;
    auto* hostParam = p.getParameters()[P::gain];
    for (const auto& bytes : texts)
    {
        // Built from the raw bytes as JUCE's wrappers would hand them on.
        const auto text = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());

        // Parsing any such text gives a normalised value inside 0..1.
        const float value = hostParam->getValueForText (text);
        EXPECT_TRUE (value >= 0.0f && value <= 1.0f);

        p.changeProgramName (1, text);
        const auto name = p.getProgramName (1);
        // The stored program name is strict UTF-8.
        EXPECT_TRUE (OutsideText::isStrictUtf8 (name.toRawUTF8(), std::strlen (name.toRawUTF8())));
        // Dropping one character shortens the name by exactly one, so it holds only whole
        // characters.
        EXPECT_EQ (name.substring (1).length(), name.length() - 1);

        P::TrackProperties track;
        track.name = text;
        // The track name reaches the instance name, which must come out strict UTF-8 as well.
        p.updateTrackProperties (track);
        const auto instance = p.getInstanceName();
        EXPECT_TRUE (OutsideText::isStrictUtf8 (instance.toRawUTF8(), std::strlen (instance.toRawUTF8())));
    }
}

TEST_F (ProcessorBase, InstanceNamesAreUniqueAmongLiveInstances)
{
    auto a = std::make_unique<P>();
    auto b = std::make_unique<P>();
    auto c = std::make_unique<P>();
    // Construction numbers instances from 1 after the product title.
    EXPECT_EQ (a->getInstanceName(), "ZMK Vell (1)");
    EXPECT_EQ (b->getInstanceName(), "ZMK Vell (2)");
    EXPECT_EQ (c->getInstanceName(), "ZMK Vell (3)");

    // Destroying b frees number 2, which the next instance, d, reuses.
    b.reset();
    P d;
    EXPECT_EQ (d.getInstanceName(), "ZMK Vell (2)");

    struct Rename
    {
        const char* requested;
        const char* expected;
    };

    // a now holds "Kick 12", so c's request for it below is numbered instead.
    a->renameInstance ("Kick 12");
    const Rename renames[] = {
        { "  Snare  ", "Snare" },        // a free name is taken as typed, trimmed
        { "Snare", "Snare" },            // its own name is no clash
        { "Kick 12", "Kick (1)" },       // taken, ends in a digit: numbered from the text before the blank
        { "ZMK Vell (2)", "Kick (1)" },  // taken, ends in ')': refused
    };

    for (const auto& r : renames)
    {
        c->renameInstance (r.requested);
        EXPECT_EQ (c->getInstanceName(), r.expected) << r.requested;
    }

    // updateInstanceName generates a name, so "Bass" gets "(1)" although it is free.
    d.updateInstanceName ("Bass");
    EXPECT_EQ (d.getInstanceName(), "Bass (1)");
    // An empty name falls back to the title; a was renamed, so number 1 is free.
    d.updateInstanceName ({});
    EXPECT_EQ (d.getInstanceName(), "ZMK Vell (1)") << "the first instance's old number is free again";

    // The wrappers' track notification: a known name renames, none keeps.
    P::TrackProperties track;
    track.name = "Bass";
    // A track named "Bass" gives "Bass (1)" again: d's own name is no clash.
    d.updateTrackProperties (track);
    EXPECT_EQ (d.getInstanceName(), "Bass (1)");
    // Track properties without a name leave the instance name as it is.
    d.updateTrackProperties ({});
    EXPECT_EQ (d.getInstanceName(), "Bass (1)");
}

TEST_F (ProcessorBase, LastInstanceFreesTheSharedFontsAndSettingsDocument)
{
    auto first = std::make_unique<P>();
    auto second = std::make_unique<P>();
    // Makes sure the fonts exist, so their release can be seen.
    EmbeddedFonts::getInstance();
    ASSERT_NE (GlobalSettings::getShared().document, nullptr);

    // With another instance still alive, the shared fonts and settings document stay.
    first.reset();
    EXPECT_TRUE (EmbeddedFonts::hasInstance());
    EXPECT_NE (GlobalSettings::getShared().document, nullptr);

    // The last instance to go frees both.
    second.reset();
    EXPECT_FALSE (EmbeddedFonts::hasInstance());
    EXPECT_EQ (GlobalSettings::getShared().document, nullptr);
}

TEST_F (ProcessorBase, SurplusOutputsAreClearedAndFirstBlockSettlesLatency)
{
    // Mono in, stereo out: the second output channel has no input of its own.
    P p (P::BusesProperties()
             .withInput ("Input", juce::AudioChannelSet::mono(), true)
             .withOutput ("Output", juce::AudioChannelSet::stereo(), true));

    juce::AudioBuffer<float> buffer (2, 16);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 16; ++i)
            buffer.setSample (ch, i, 0.5f);

    juce::MidiBuffer midi;
    // Set before the first block, so the block settles the requested latency at 184.
    p.setLatencySamples (184);
    p.processBlock (buffer, midi);

    EXPECT_TRUE (p.isBlockSeen());
    EXPECT_EQ (p.getRequestedLatency(), 184);
    for (int i = 0; i < 16; ++i)
    {
        // Channel 0 carries its input through unchanged.
        EXPECT_EQ (buffer.getSample (0, i), 0.5f);
        // The surplus output channel is cleared to silence.
        EXPECT_EQ (buffer.getSample (1, i), 0.0f);
    }
}

//==============================================================================
TEST_F (ProcessorBase, LatencyReachesTheHostByInterfaceAndRunningState)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType wrapper;
        bool afterBlock;
        bool reportedNow;
        bool pending;
    };

    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_VST, false, true, false },
        { juce::AudioProcessor::wrapperType_VST, true, false, true },
        { juce::AudioProcessor::wrapperType_AAX, true, true, true },
        { juce::AudioProcessor::wrapperType_VST3, false, true, false },
    };

    for (const auto& c : cases)
    {
        // The wrapper type is picked up at construction, so it is set just before and reset at
        // once, keeping other tests on the default.
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.wrapper);
        P p;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ (p.wrapperType, c.wrapper);

        p.setLatencySamples (184);
        // A processed block makes the processor count as running.
        if (c.afterBlock)
        {
            juce::AudioBuffer<float> buffer (2, 8);
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
        }

        // For VST after a block the change is deferred: the host keeps 184 and the banner asks for
        // a restart. AAX after a block reports 25 and flags it pending. Before any block it is
        // reported at once with no banner.
        p.updateLatency (25);
        EXPECT_EQ (p.getLatencySamples(), c.reportedNow ? 25 : 184) << c.wrapper << c.afterBlock;
        EXPECT_EQ (p.isLatencyChangePending(), c.pending) << c.wrapper << c.afterBlock;
        EXPECT_EQ (p.getLatencyBannerText(), c.reportedNow ? juce::String() : latencyBannerText (25));

        // A deferred change reaches the host when playback restarts.
        p.releaseResources();
        EXPECT_FALSE (p.isLatencyChangePending());
        EXPECT_EQ (p.getRequestedLatency(), p.getLatencySamples());
    }

    EXPECT_EQ (latencyBannerText (25),
               "The plugin latency has been changed to 25 samples. Please restart playback to refresh DAW latency compensation.");
}

TEST_F (ProcessorBase, VstHooksAnswerReapersExtensions)
{
    P p;
    // Answers only "hasCockosExtensions"; a null text gives 0.
    EXPECT_EQ ((int) p.handleVstPluginCanDo (0, 0, (void*) "hasCockosExtensions", 0.0f), (int) 0xbeef0000u);
    EXPECT_EQ (p.handleVstPluginCanDo (0, 0, (void*) "receiveVstEvents", 0.0f), 0);
    EXPECT_EQ (p.handleVstPluginCanDo (0, 0, nullptr, 0.0f), 0);

    char buffer[vendorTextBufferSize] = {};
    // Call 7 writes the parameter's text for the normalised value into the buffer.
    EXPECT_EQ (p.handleVstManufacturerSpecific (7, P::gain, buffer, 0.5f), 0xbeef);
    EXPECT_STREQ (buffer, p.param (P::gain).normalisedToText (0.5f).toRawUTF8());
    // Call 8 answers for a stepped parameter such as bypass and returns 0 for the continuous freq.
    EXPECT_EQ (p.handleVstManufacturerSpecific (8, P::bypass, nullptr, 0.0f), 0xbeef);
    EXPECT_EQ (p.handleVstManufacturerSpecific (8, P::freq, nullptr, 0.0f), 0);
    std::strcpy (buffer, "High S");
    // Call 27 parses the type text "High S" and writes its normalised value, 1.0, as "1.000000".
    EXPECT_EQ (p.handleVstManufacturerSpecific (27, P::type, buffer, 0.0f), 0xbeef);
    EXPECT_STREQ (buffer, "1.000000");
    // An unknown call number is not handled.
    EXPECT_EQ (p.handleVstManufacturerSpecific (99, P::gain, buffer, 0.0f), 0);

    // No editor, so no control bindings to search.
    EXPECT_EQ (p.getParameterIndexForComponent (nullptr), -1);
    EXPECT_EQ (p.getComponentForParameter (P::gain), nullptr);

    // JUCE's own answer to REAPER's parameter-text call goes through the
    // parameter objects: the text without unit.
    auto* hostParam = p.getParameters()[P::gain];
    // JUCE's getText is the parameter's text without unit, while the current value text below
    // carries the unit.
    EXPECT_EQ (hostParam->getText (0.5f, 1024), p.param (P::gain).normalisedToText (0.5f));
    EXPECT_EQ (hostParam->getCurrentValueAsText(), p.param (P::gain).getTextWithUnit());
    // Parsing "6" gives the normalised value of 6.
    EXPECT_NEAR (hostParam->getValueForText ("6"), p.param (P::gain).toNormalised (6.0), 1e-6);
}

TEST_F (ProcessorBase, StateWriterInReaperNamesTheInstanceAfterItsTrack)
{
    // Static so the captureless callback and the static trackInfo can both refer to its address.
    static char track = 0;
    struct Reaper
    {
        // Writes "Drums" only for the track and attribute the test hands out.
        static bool trackInfo (void* forTrack, const char* attribute, char* buffer, bool)
        {
            if (forTrack != &track || std::strcmp (attribute, "P_NAME") != 0)
                return false;
            std::strcpy (buffer, "Drums");
            return true;
        }
        static int cursor() { return 0; }
    };

    // Answers a single opcode: for one index it returns the track's address, and for the two
    // function names it returns the fake functions.
    ReaperExtensions::HostCallback callback = [] (juce::int32 opcode, juce::int32 index, juce::pointer_sized_int, void* ptr, float) -> juce::pointer_sized_int
    {
        if (opcode != (juce::int32) 0xdeadbeefu)
            return 0;
        if (index == (juce::int32) 0xdeadf00eu)
            return (juce::pointer_sized_int) &track;
        if (ptr != nullptr && std::strcmp ((const char*) ptr, "GetSetMediaTrackInfo_String") == 0)
            return (juce::pointer_sized_int) &Reaper::trackInfo;
        if (ptr != nullptr && std::strcmp ((const char*) ptr, "GetCursorPosition") == 0)
            return (juce::pointer_sized_int) &Reaper::cursor;
        return 0;
    };

    // Resolves the extension functions through the callback's lookup.
    static const auto api = ReaperApi::resolve (ReaperExtensions::makeLookup (callback));
    P p;
    p.setReaperExtensions (std::make_unique<ReaperExtensions> (callback, api));

    juce::MemoryBlock state;
    // Writing the state asks the host for the track name and generates the instance name from it,
    // quoted and numbered.
    p.getStateInformation (state);
    EXPECT_EQ (p.getInstanceName(), "ZMK Vell \"Drums\" (1)");
}

//==============================================================================
TEST_F (ProcessorHostFlow, EditorChangeReachesSignalPathEditorAndHostOnceEach)
{
    P p;
    HostListener host;
    p.addListener (&host);
    // Clears all consumers' change bits, so only this test's change shows.
    p.param (P::gain).testAndClearChanged (ParameterChangeMask::allConsumers);

    const float v = p.param (P::gain).toNormalised (3.0);
    // One editor change gives one signal-path call, the editor's change bit, one host notification
    // and one undo record.
    p.setParameterFromEditor (P::gain, v);

    EXPECT_EQ (p.countCalls (P::gain), 1);
    EXPECT_TRUE (p.param (P::gain).testAndClearChanged (ParameterChangeMask::editor));
    EXPECT_FALSE (p.param (P::gain).testAndClearChanged (ParameterChangeMask::editor));
    ASSERT_EQ (host.changes.size(), 1u);
    EXPECT_EQ (host.changes[0].index, P::gain);
    EXPECT_EQ (host.changes[0].value, v);
    EXPECT_EQ (p.getFrontEnd().history.getNumRecords(), 1);

    // Nothing is sent twice, and nothing is applied twice.
    p.notifyHostOfChangedParameters();
    p.applyPendingParameterChanges();
    EXPECT_EQ (host.changes.size(), 1u);
    EXPECT_EQ (p.countCalls (P::gain), 1);
    // The host's display was refreshed once.
    EXPECT_EQ (host.displayUpdates, 1);

    p.beginParameterGesture (P::q);
    p.endParameterGesture (P::q);
    // A gesture for the out-of-range index 99 is not forwarded.
    p.beginParameterGesture (99);
    EXPECT_EQ (host.gestureBegins, std::vector<int> { P::q });
    EXPECT_EQ (host.gestureEnds, std::vector<int> { P::q });

    p.removeListener (&host);
}

TEST_F (ProcessorHostFlow, HostChangeIsAppliedOnceAndNotRecorded)
{
    P p;
    HostListener host;
    p.addListener (&host);

    const float v = p.param (P::freq).toNormalised (250.0);
    // A change from the host through JUCE's parameter object.
    p.getParameters()[P::freq]->setValue (v);

    EXPECT_EQ (p.param (P::freq).getValue(), v);
    EXPECT_EQ (p.countCalls (P::freq), 1);
    EXPECT_TRUE (p.param (P::freq).testAndClearChanged (ParameterChangeMask::editor));
    EXPECT_FALSE (p.getFrontEnd().history.canUndo());
    // It is applied and flagged for the editor, but not recorded for undo or echoed to the host.
    EXPECT_TRUE (host.changes.empty());

    // Another notification pass tells the host once, then never again.
    p.notifyHostOfChangedParameters();
    p.notifyHostOfChangedParameters();
    ASSERT_EQ (host.changes.size(), 1u);
    EXPECT_EQ (host.changes[0].index, P::freq);

    // The same value again changes and marks nothing.
    const auto bits = p.param (P::freq).getChangedBits();
    // The same value again changes no bits and makes no call.
    p.setParameter (P::freq, v);
    EXPECT_EQ (p.param (P::freq).getChangedBits(), bits);
    EXPECT_EQ (p.countCalls (P::freq), 1);

    p.removeListener (&host);
}

TEST_F (ProcessorHostFlow, BusyCallbackLockDefersOnlyTheSignalPath)
{
    P p;
    HostListener host;
    p.addListener (&host);

    {
        BusyCallbackLock busy (p);
        // With the callback lock busy, the editor change is still recorded and sent to the host,
        // but neither change reaches the signal path.
        p.setParameterFromEditor (P::q, 0.75f);
        p.setParameter (P::freq, 0.25f);
        EXPECT_TRUE (p.calls.empty());
        EXPECT_EQ (p.getFrontEnd().history.getNumRecords(), 1);
        EXPECT_EQ (host.changes.size(), 1u);
    }

    // The next block (here: a sweep under the lock) applies both.
    {
        const juce::ScopedLock sl (p.getCallbackLock());
        // The sweep must run under the callback lock, as it does during a block.
        p.sweepPendingChanges();
    }
    EXPECT_EQ (p.countCalls (P::q), 1);
    EXPECT_EQ (p.countCalls (P::freq), 1);

    p.removeListener (&host);
}

TEST_F (ProcessorHostFlow, HostAutomationNeverWaitsForTheFrontEndLock)
{
    P p;
    p.getFrontEnd().abIdentical = true;
    p.getFrontEnd().presetModifiedFlag = false;
    std::atomic<bool> held { false }, release { false };
    std::thread editor ([&]
    {
        // Stands in for an editor thread holding the front-end lock during a long operation.
        const ParamFrontEnd::ScopedLock sl (p.getFrontEnd().lock);
        held = true;
        while (! release)
            std::this_thread::yield();
    });
    while (! held)
        std::this_thread::yield();

    // As a host's audio thread automates while a preset loads elsewhere: the
    // value goes in at once and reaches the signal path.
    p.setParameter (P::q, 0.625f);
    EXPECT_EQ (p.param (P::q).getValue(), 0.625f);
    EXPECT_EQ (p.countCalls (P::q), 1);
    // Host automation marks the A/B states as different and the preset as modified.
    EXPECT_FALSE (p.getFrontEnd().abIdentical);
    EXPECT_TRUE (p.getFrontEnd().presetModifiedFlag);

    release = true;
    editor.join();
    // No undo record was made for the host's change.
    EXPECT_FALSE (p.getFrontEnd().history.canUndo());
}

TEST_F (ProcessorHostFlow, SweepFollowsChainedChangesForThreePasses)
{
    P p;

    // Each applied parameter changes another one earlier in the list, as a
    // band type changes its Q range, so each link needs a pass of its own.
    const std::vector<int> chain { P::ratio, P::q, P::freq, P::type, P::gain };
    // Applying chain[k] marks chain[k + 1], so each link can only be seen on the next pass.
    p.onChanged = [&] (int index)
    {
        for (size_t k = 0; k + 1 < chain.size(); ++k)
            if (chain[k] == index)
                p.param (chain[k + 1]).markChanged (ParameterChangeMask::processing);
    };

    p.param (P::ratio).markChanged (ParameterChangeMask::processing);
    {
        const juce::ScopedLock sl (p.getCallbackLock());
        // The sweep stops after 3 passes: ratio, q and freq are applied, and type is left marked.
        EXPECT_EQ (p.sweepPendingChanges(), 3);
    }
    EXPECT_EQ (p.calls, (std::vector<int> { P::ratio, P::q, P::freq }));
    EXPECT_TRUE (p.param (P::type).hasChanged (ParameterChangeMask::processing));

    p.calls.clear();
    // The next apply picks up what the sweep left: type, then gain.
    p.applyPendingParameterChanges();
    EXPECT_EQ (p.calls, (std::vector<int> { P::type, P::gain }));
}

TEST_F (ProcessorHostFlow, HostOrderAndLegacyScale)
{
    P p;
    HostListener host;
    p.addListener (&host);

    // The order must list all 7 host indices; a wrong length or a repeated index is refused.
    EXPECT_FALSE (p.setHostParameterOrder ({ 0, 1, 2 })) << "wrong length";
    EXPECT_FALSE (p.setHostParameterOrder ({ 0, 1, 2, 3, 4, 6, 6 })) << "not a permutation";
    // Swaps host indices 5 and 6, so host index 5 is Ratio and 6 is Selected.
    ASSERT_TRUE (p.setHostParameterOrder ({ 0, 1, 2, 3, 4, 6, 5 }));

    EXPECT_EQ (p.getParameterName (5), "Ratio");
    EXPECT_EQ (p.getParameterName (6), "Selected");
    EXPECT_EQ (p.getParameters()[5]->getName (100), "Ratio");
    EXPECT_EQ (p.getParameterNumSteps (6), 2);
    EXPECT_FALSE (p.isMetaParameter (6));
    // Meta status and step counts follow the host index.
    EXPECT_TRUE (p.isMetaParameter (5));
    EXPECT_FALSE (p.isParameterAutomatable (P::bypass));
    // A host index past the end is named "invalid".
    EXPECT_EQ (p.getParameterName (7), "invalid");

    p.setParameterFromEditor (P::ratio, 0.5f);
    ASSERT_EQ (host.changes.size(), 1u);
    // The host is told the host index 5 for ratio.
    EXPECT_EQ (host.changes[0].index, 5);

    // A factor of 0.5: host values are scaled by it going in, divided by it
    // coming out and clamped; parameters without a factor pass unchanged.
    EXPECT_FALSE (p.setLegacyAutomationFactor (P::q, 0.0f));
    EXPECT_FALSE (p.setLegacyAutomationFactor (99, 0.5f));
    ASSERT_TRUE (p.setLegacyAutomationFactor (P::q, 0.5f));
    EXPECT_EQ (p.getFrontEnd().LegacyAutomationScale.at (P::q), 0.5f);

    // Going in, 0.4 * 0.5 = 0.2.
    p.setParameter (P::q, 0.4f);
    EXPECT_FLOAT_EQ (p.param (P::q).getValue(), 0.2f);
    p.param (P::q).setValue (true, 0.8f);
    // Coming out, 0.8 / 0.5 = 1.6, clamped to 1.0.
    EXPECT_FLOAT_EQ (p.getParameter (P::q), 1.0f);
    p.param (P::q).setValue (true, 0.25f);
    // Coming out, 0.25 / 0.5 = 0.5.
    EXPECT_FLOAT_EQ (p.getParameter (P::q), 0.5f);
    // freq has no factor, so 0.4 passes unchanged both ways.
    p.setParameter (P::freq, 0.4f);
    EXPECT_FLOAT_EQ (p.getParameter (P::freq), 0.4f);

    // Cleared, host values pass unscaled again.
    p.clearLegacyAutomationFactors();
    EXPECT_TRUE (p.getFrontEnd().LegacyAutomationScale.empty());
    p.setParameter (P::q, 0.4f);
    EXPECT_FLOAT_EQ (p.param (P::q).getValue(), 0.4f);
    EXPECT_FLOAT_EQ (p.getParameter (P::q), 0.4f);

    p.removeListener (&host);
}
