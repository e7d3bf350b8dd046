// The processor as a host drives it from several threads at once: an audio
// thread running small blocks under the callback lock (as JUCE's wrappers
// do), a message thread saving and restoring states, changing programs,
// undoing and switching A/B, an automation thread, and an open window's
// refresh asking for every data id and sending commands. The audio thread must
// never find the callback lock taken, every block must stay finite, and
// every saved state must be one whole state. The ThreadSanitizer build of CI
// runs these too.
#include "ProcessorFixture.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace ProcessorTest;

namespace
{
using Clock = std::chrono::steady_clock;

/** Seconds the stress test runs: VELL_STRESS_SECONDS, else 10. */
double stressSeconds()
{
    const char* given = std::getenv ("VELL_STRESS_SECONDS");
    const double seconds = given != nullptr ? std::atof (given) : 0.0;
    return seconds > 0.0 ? seconds : 10.0;
}

void restore (juce::AudioProcessor& p, const juce::MemoryBlock& state)
{
    p.setStateInformation (state.getData(), (int) state.getSize());
}

/** A state of this product as the given version would have saved it, with
    band gains in dB and a Quality. */
juce::MemoryBlock stateOf (const char* version, double band1Db, double band3Db, int quality)
{
    QuellwoodLabsTemplateAudioProcessor source;
    juce::MemoryBlock block;
    source.getStateInformation (block);

    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    EXPECT_NE (xml, nullptr);

    auto& manager = source.getManager();
    xml->setAttribute (manager.getParameter (bandParam (0, paramBandGain)).getId(), band1Db);
    xml->setAttribute (manager.getParameter (bandParam (2, paramBandGain)).getId(), band3Db);
    xml->setAttribute (manager.getParameter (paramQuality).getId(), quality);
    xml->deleteAllChildElementsWithTagName ("logical"); // the attributes are the values read
    if (auto* info = xml->getChildByName ("info"))
        info->setAttribute ("version", version);

    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (*xml, out);
    return out;
}

/** What a restored state amounts to: every parameter's plain value and
    range, and the version the processor took from it. */
struct Fingerprint
{
    std::vector<double> values;
    juce::String version;

    bool operator== (const Fingerprint& other) const { return values == other.values && version == other.version; }
};

Fingerprint fingerprintOf (QuellwoodLabsTemplateAudioProcessor& p)
{
    Fingerprint f;
    auto& m = p.getManager();
    for (int i = 0; i < m.capacity; ++i)
    {
        const auto& param = m.getParameter (i);
        f.values.push_back (param.getPlainValue());
        f.values.push_back (param.getMinimum());
        f.values.push_back (param.getMaximum());
    }
    f.version = p.getStateVersion();
    return f;
}

Fingerprint fingerprintOfState (const juce::MemoryBlock& state)
{
    QuellwoodLabsTemplateAudioProcessor p;
    restore (p, state);
    return fingerprintOf (p);
}
} // namespace

TEST (HostThreads, TheAudioThreadNeverWaitsWhileOtherThreadsSaveRestoreAndAutomate)
{
    QuellwoodLabsTemplateAudioProcessor p;
    ASSERT_TRUE (arrange (p, 2, false));
    const double rate = 96000.0;
    const int blockSize = 64;
    p.prepareToPlay (rate, blockSize);

    // States to restore: the current one, an old one that migrates, and one
    // at another Quality with wide gains.
    std::vector<juce::MemoryBlock> states (1);
    p.getStateInformation (states[0]);
    states.push_back (stateOf ("1.2.0", 10.0, -8.0, qualityEco));
    states.push_back (stateOf ("2.0.2", 17.0, -15.0, qualityLegacy));
    const int numFactory = p.getManager().numFactoryPresets;

    // Audio is already running when the other threads start, as in a host
    // playing back: until a first block has come, another thread may apply
    // changes itself, and the audio thread would find the lock taken.
    {
        auto first = noise (2, blockSize, 0.3f, 2);
        juce::MidiBuffer midi;
        const juce::ScopedLock sl (p.getCallbackLock());
        p.processBlock (first, midi);
    }

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 }, waits { 0 }, badBlocks { 0 };

    std::thread audio ([&]
    {
        auto block = noise (2, blockSize, 0.3f, 3);
        juce::MidiBuffer midi;
        auto& callbackLock = p.getCallbackLock();
        while (running.load())
        {
            // The wrapper's blocking lock around each block: finding it
            // taken is a wait of the audio thread.
            if (! callbackLock.tryEnter())
            {
                ++waits;
                callbackLock.enter();
            }
            p.processBlock (block, midi);
            callbackLock.exit();

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    const float y = block.getSample (ch, i);
                    if (! std::isfinite (y) || std::abs (y) > 1.0e5f)
                        ++badBlocks;
                    block.setSample (ch, i, 0.3f * std::sin (0.05f * (float) (i + blocks.load())));
                }
            ++blocks;
        }
    });

    std::thread automation ([&]
    {
        juce::Random random (11);
        const int qualityHost = p.paramToHostIndex (paramQuality);
        while (running.load())
        {
            p.setParameter (random.nextInt (paramCount), random.nextFloat());
            p.setParameter (qualityHost, (float) random.nextInt (3) / 2.0f);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    // An open window: the analyser runs, and the refresh asks for all it
    // draws and sends what a user's clicks send.
    p.editorOpen = true;
    std::thread window ([&]
    {
        juce::Array<juce::var> frequencies;
        for (int i = 0; i < 256; ++i)
            frequencies.add (10.0 * std::pow (2000.0, i / 255.0));
        int tick = 0;
        while (running.load())
        {
            for (int id = 0; id < p.getNumIds(); ++id)
                p.markRequested (id);
            p.pollData();
            switch (tick++ % 8)
            {
                case 0:  p.sendCommand (5 + tick % 2, frequencies); break;
                case 1:  p.sendCommand (1, tick % 3 == 0); break;
                case 2:  p.sendCommand (7, tick % 5 < 2); break;
                case 3:  p.sendCommand (0, {}); break;
                default: p.sendCommand (2 + tick % 3, {}); break;
            }
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    // The message thread: saves, restores, programs, undo, A/B and edits.
    juce::Random random (5);
    int steps = 0;
    const auto end = Clock::now() + std::chrono::duration<double> (stressSeconds());
    while (Clock::now() < end)
    {
        switch (steps++ % 6)
        {
            case 0:
            {
                juce::MemoryBlock saved;
                p.getStateInformation (saved);
                states[(size_t) random.nextInt ((int) states.size())] = saved;
                break;
            }
            case 1: restore (p, states[(size_t) random.nextInt ((int) states.size())]); break;
            case 2: p.setCurrentProgram (random.nextInt (numFactory)); break;
            case 3: p.getFrontEnd().undo(); break;
            case 4: p.getFrontEnd().switchABSlot(); break;
            default: p.setParameterFromEditor (random.nextInt (paramCount), random.nextFloat()); break;
        }
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }

    running = false;
    window.join();
    automation.join();
    audio.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (steps, 0);
    EXPECT_EQ (waits.load(), 0) << "of " << blocks.load() << " blocks";
    EXPECT_EQ (badBlocks.load(), 0);

    // What the threads left reaches the signal path with the next block.
    auto block = noise (2, blockSize, 0.3f);
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
    const int quality = juce::jlimit (0, 2, p.getManager().getParameter (paramQuality).getProcessingInt());
    EXPECT_EQ (p.engine.stereoEngine.settings.quality, quality);
    EXPECT_EQ (p.engine.monoEngine.settings.quality, quality);
}

TEST (HostThreads, ASaveBesideARestoreIsAlwaysOneOfTheStates)
{
    // An old state (its gains narrowed to ±12 dB on restore), a new one with
    // gains beyond that, and a third: a chunk that paired the new values
    // with the old version would reload narrowed, matching none of them.
    const std::vector<juce::MemoryBlock> states {
        stateOf ("1.2.0", 10.0, -8.0, qualityEco),
        stateOf ("2.0.2", 17.0, -15.0, qualityLegacy),
        stateOf ("2.0.2", -4.0, 11.0, qualityPrecise),
    };

    std::vector<Fingerprint> references;
    for (const auto& s : states)
        references.push_back (fingerprintOfState (s));
    for (size_t a = 0; a < references.size(); ++a)
        for (size_t b = a + 1; b < references.size(); ++b)
            ASSERT_FALSE (references[a] == references[b]) << a << " " << b;

    QuellwoodLabsTemplateAudioProcessor p;
    restore (p, states[0]);

    std::atomic<bool> running { true };
    std::thread restorer ([&]
    {
        for (int n = 0; running.load(); ++n)
            restore (p, states[(size_t) (n % 3)]);
    });

    // 3000 saves, or as many as three seconds allow (a sanitizer's build
    // is several times slower).
    std::set<std::string> saved;
    const auto end = Clock::now() + std::chrono::seconds (3);
    for (int n = 0; n < 3000 && Clock::now() < end; ++n)
    {
        juce::MemoryBlock chunk;
        p.getStateInformation (chunk);
        saved.insert (std::string (static_cast<const char*> (chunk.getData()), chunk.getSize()));
    }
    running = false;
    restorer.join();

    int checked = 0;
    for (const auto& text : saved)
    {
        const juce::MemoryBlock chunk (text.data(), text.size());
        const auto f = fingerprintOfState (chunk);
        int matches = 0;
        for (const auto& r : references)
            matches += f == r ? 1 : 0;
        EXPECT_EQ (matches, 1) << "chunk " << checked;
        ++checked;
    }
    EXPECT_GE (checked, 2);
}
