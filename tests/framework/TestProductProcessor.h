/*
 * Provides a test product on the processor base whose parameter, preset and host traffic tests can
 * inspect. The static makeManager builds the parameter list and slots before the base exists,
 * because its result is handed straight to the base constructor. The constructor runs one sweep of
 * pending changes, as a product would, and then empties the call log. After that, every
 * parameterChanged is appended to calls and passed to onChanged if one is set. HostListener works
 * alongside it, keeping in arrival order each value, gesture and display notice the processor
 * sends its host.
 */
#pragma once

#include "framework/processor/parameters/ParameterTypes.h"
#include "framework/processor/host/QuellwoodLabsAudioProcessor.h"

#include <functional>
#include <memory>
#include <vector>

/** A small product on the processor base: seven parameters of several
    classes, three factory slots (slot 1 "Bright" with its own values) and two
    user slots, and a parameterChanged that only records its calls. */
class TestProductProcessor : public QuellwoodLabsAudioProcessor
{
public:
    enum Index { gain, type, freq, q, bypass, selected, ratio, numParams };
    static constexpr int numFactory = 3;
    static constexpr int numUser = 2;

    // Static so it can run inside the base-class initialiser, before this object's own members
    // exist.
    static std::unique_ptr<ParamManager> makeManager()
    {
        auto m = std::make_unique<ParamManager> (numParams, numFactory, numUser);
        m->setParameter (gain, new DecibelParameter ("bandGain_1|gain1", "Gain", "dB", 1, nullptr, 0x800, -18.0, 18.0, 0.0));
        m->setParameter (type, new DiscreteParameter ("bandType_1", "Type", nullptr, 0, 2, 1, "Low S|Bell|High S", 0));
        m->setParameter (freq, new FrequencyParameter ("bandFreq_1", "Freq", "Hz", 0, nullptr, 8, 10.0, 40000.0, 1000.0));
        m->setParameter (q, new LogParameter ("bandQ_1", "Q", nullptr, 2, nullptr, 0, 0.1, 6.0, 1.0));
        m->setParameter (bypass, new BooleanParameter ("bypass_master", "Bypass", "Off|On", 0x10 | 0x4, 0.0));
        m->setParameter (selected, new BooleanParameter ("bandSelected_1", "Selected", "Off|On", 0x400 | 0x10 | 0x200, 0.0));
        m->setParameter (ratio, new RatioParameter ("bandDynRatio_1", "Ratio", true, 11.0));
        m->setDefaultSnapLists();
        // Every slot starts as a copy of the live defaults; only slot 1 is changed below.
        m->initialisePresetsFromLiveValues();

        auto& bright = m->workingPresets[1];
        bright.name = "Bright";
        bright.setValue (gain, m->getParameter (gain).toNormalised (6.0));
        bright.setValue (freq, m->getParameter (freq).toNormalised (8000.0));
        // Clearing the flag and then copying working into stored makes the Bright values the saved
        // state of slot 1, so it does not start out as an unsaved edit.
        bright.modified = false;
        m->storedPresets = m->workingPresets;
        return m;
    }

    explicit TestProductProcessor (const BusesProperties& buses = defaultBuses())
        : QuellwoodLabsAudioProcessor (makeManager(), buses)
    {
        // What a product does right after the base: the engine takes every
        // value once at construction.
        sweepPendingChanges();
        // Drops the calls made by the construction sweep, so countCalls and calls show only what a
        // test itself triggers.
        calls.clear();
    }

    void parameterChanged (int index) override
    {
        calls.push_back (index);
        // An empty std::function is skipped, so tests that don't set a hook only get the log.
        if (onChanged)
            onChanged (index);
    }

    // Counts how often index appears in the log, for example 2 after two changes to it, and 0 if
    // it never changed.
    int countCalls (int index) const
    {
        int n = 0;
        for (int c : calls)
            n += c == index ? 1 : 0;
        return n;
    }

    Parameter& param (int index) { return getManager().getParameter (index); }

    // Takes a value in the parameter's own units, such as 8000.0 for freq, and converts it with
    // toNormalised before setting it.
    void setPlainValue (int index, double plain)
    {
        auto& p = param (index);
        p.setValue (true, p.toNormalised (plain));
    }

    double plainValue (int index) { return param (index).getPlainValue(); }

    using QuellwoodLabsAudioProcessor::BusesProperties;
    using QuellwoodLabsAudioProcessor::sweepPendingChanges;

    std::vector<int> calls;
    std::function<void (int)> onChanged;
};

/** Records what the processor tells its host. */
struct HostListener : public juce::AudioProcessorListener
{
    struct Change
    {
        int index;
        float value;
    };

    // Each host value change is kept with its index, in the order it arrives.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { changes.push_back ({ index, value }); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++displayUpdates; }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { gestureBegins.push_back (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { gestureEnds.push_back (index); }

    std::vector<Change> changes;
    std::vector<int> gestureBegins;
    std::vector<int> gestureEnds;
    int displayUpdates = 0;
};
