#pragma once

// A small product list and a front end over it whose undo clock the test
// drives, for the front-end and undo-action suites.
#include "framework/processor/state/ParamFrontEnd.h"
#include "DataFolderFixture.h"

#include <cstring>

// Kept in a namespace of its own: the suites share one test executable.
namespace undotest
{
enum Index { gain, freq, q, type, active, ratio, attack, bypass, display, numParams };

constexpr int numFactory = 2; // slots: 0 Default, 1 PRST001, 2 USER001, 3 USER002

// A small product list: parameters of several classes, one that is never
// recorded (bypass, 0x10) and one that presets leave alone (display, 0x100).
inline std::unique_ptr<ParamManager> makeManager()
{
    auto m = std::make_unique<ParamManager> (numParams, numFactory, 2);
    m->setParameter (gain, new DecibelParameter ("bandGain_1", "Gain 1", "dB", 1, nullptr, 0x800, -18.0, 18.0, 0.0));
    m->setParameter (freq, new FrequencyParameter ("bandFreq_1", "Freq 1", "Hz", 0, nullptr, 8, 10.0, 40000.0, 1000.0));
    m->setParameter (q, new LogParameter ("bandQ_1", "Q 1", nullptr, 2, nullptr, 0, 0.1, 6.0, 1.0));
    m->setParameter (type, new DiscreteParameter ("bandType_1", "Type 1", nullptr, 0, 2, 1, "Low S|Bell|High S", 0));
    m->setParameter (active, new BooleanParameter ("bandActive_1", "Active 1", "Off|On", 0, 1.0));
    m->setParameter (ratio, new RatioParameter ("bandDynRatio_1", "Ratio 1", true, 11.0));
    m->setParameter (attack, new PowerTimeParameter ("bandDynAttack_1", "Attack 1", "ms", 2, nullptr, 0, 0.1, 500.0, 10.0, 4.0));
    m->setParameter (bypass, new BooleanParameter ("bypass_master", "Bypass", "Off|On", 0x10, 0.0));
    m->setParameter (display, new DiscreteParameter ("displayRange", "Range", "dB", 0, 3, 1, nullptr, 0x100));
    m->initialisePresetsFromLiveValues();

    // The factory preset PRST001 differs from Default in every parameter.
    auto& prst = m->workingPresets[1];
    const float other[numParams] = { 0.75f, 0.25f, 0.6f, 0.0f, 0.0f, 0.9f, 0.3f, 1.0f, 1.0f };
    for (int i = 0; i < numParams; ++i)
        prst.setValue (i, other[i]);
    prst.modified = false;
    m->storedPresets[1] = prst;
    return m;
}

inline juce::uint32 bits (float f)
{
    juce::uint32 u;
    std::memcpy (&u, &f, sizeof u);
    return u;
}

class FrontEnd : public DataFolderFixture
{
protected:
    void SetUp() override
    {
        DataFolderFixture::SetUp();
        fe = std::make_unique<ParamFrontEnd> (makeManager(), "ZMK Vell.conf");
        fe->history.setClock ([this] { return clock; });
    }

    ParamManager& m() { return fe->getManager(); }
    Parameter& param (int i) { return m().getParameter (i); }
    float value (int i) { return param (i).getValue(); }

    // One editor change, far enough after the last not to merge with it.
    void edit (int i, float v)
    {
        clock += 5000;
        fe->setParameterWithUndo (i, v);
    }

    int records() const { return fe->history.getNumRecords(); }

    juce::uint32 clock = 100000;
    std::unique_ptr<ParamFrontEnd> fe;
};
} // namespace undotest
