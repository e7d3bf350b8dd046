#pragma once

#include "framework/processor/settings/LocalData.h"
#include "framework/processor/presets/ParamManager.h"
#include "framework/processor/parameters/ParameterTypes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

/** Points the local data folder at a fresh folder of its own for each test,
    below the folder ctest names (or the system's temporary folder), so that
    no test ever reads or writes the user's real settings. */
class DataFolderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* given = std::getenv ("QUELLWOOD_LABS_DATA_DIR");
        previous = given != nullptr ? given : "";
        hadPrevious = given != nullptr;

        const auto parent = previous.isNotEmpty() ? juce::File (previous)
                                                  : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vell-tests");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = parent.getChildFile (juce::String (info->test_suite_name()) + "-" + info->name()
                                          + "-" + juce::String (juce::Time::getHighResolutionTicks()));
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
        ::setenv ("QUELLWOOD_LABS_DATA_DIR", folder.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        if (hadPrevious)
            ::setenv ("QUELLWOOD_LABS_DATA_DIR", previous.toRawUTF8(), 1);
        else
            ::unsetenv ("QUELLWOOD_LABS_DATA_DIR");

        folder.deleteRecursively();
    }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    void writeFile (const juce::String& name, const juce::String& text) const
    {
        ASSERT_TRUE (file (name).replaceWithText (text));
    }

    juce::String readFile (const juce::String& name) const { return file (name).loadFileAsString(); }

    juce::File folder;

private:
    juce::String previous;
    bool hadPrevious = false;
};

/** A small product list: gain (with an alias), band type, frequency, Q and
    a selection switch that states never carry (flag 0x400). */
inline std::unique_ptr<ParamManager> makeTestManager()
{
    auto m = std::make_unique<ParamManager> (5, 13, 10);
    m->setParameter (0, new DecibelParameter ("bandGain_1|gain1", "Gain", "dB", 1, nullptr, 0x800, -18.0, 18.0, 0.0));
    m->setParameter (1, new DiscreteParameter ("bandType_1", "Type", nullptr, 0, 2, 1, "Low S|Bell|High S", 0));
    m->setParameter (2, new FrequencyParameter ("bandFreq_1", "Freq", "Hz", 0, nullptr, 8, 10.0, 40000.0, 1000.0));
    m->setParameter (3, new LogParameter ("bandQ_1", "Q", nullptr, 2, nullptr, 0, 0.1, 6.0, 1.0));
    m->setParameter (4, new BooleanParameter ("bandSelected_1", "Selected", "Off|On", 0x400 | 0x10, 0.0));
    m->initialisePresetsFromLiveValues();
    return m;
}

inline void setPlain (ParamManager& m, int index, double plain)
{
    auto& p = m.getParameter (index);
    p.setValue (true, p.toNormalised (plain));
}

inline double plainOf (ParamManager& m, int index)
{
    return m.getParameter (index).getPlainValue();
}
