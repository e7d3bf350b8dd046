/*
 * Checks the factory preset document against `FactoryPresetData` and against the parameters that
 * read it. Some tests check the document's exact CRLF text layout. Others parse it as XML and
 * compare each preset's attributes, in parameter index order, with the default texts overlaid by
 * that preset's differences. The rest check that every text reads back through its parameter, that
 * `Default` gives each parameter's default, and that a new manager fills its 13 factory slots from
 * the document, followed by 10 user slots. A fresh parameter list is built wherever values from
 * one preset must not carry into the next.
 */
#include "processor/FactoryPresets.h"
#include "processor/ParameterTable.h"

#include "FactoryPresetData.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>
#include <memory>
#include <string>

namespace
{
std::unique_ptr<juce::XmlElement> parseDocument()
{
    // Returns null if parsing fails, which the callers assert against.
    return juce::XmlDocument (getFactoryPresetDocument()).getDocumentElement();
}

const juce::XmlElement* valuesOf (const juce::XmlElement& preset)
{
    // A preset without a `QuellwoodLabs` child has its attributes read from the preset element
    // itself.
    auto* values = preset.getChildByName ("QuellwoodLabs");
    return values != nullptr ? values : &preset;
}

/** Every parameter named by the element takes the value its text gives. */
void applyPreset (ParamList& list, const juce::XmlElement& values)
{
    for (int i = 0; i < paramCount; ++i)
    {
        auto& p = list.getParameter (i);
        // Parameters the element does not name keep their current values.
        if (values.hasAttribute (p.getId()))
        {
            float n = 0.0f;
            // A failed parse returns from this function at once, leaving the later parameters
            // unset.
            ASSERT_TRUE (p.textToNormalised (values.getStringAttribute (p.getId()), n)) << p.getId();
            p.setValue (true, n);
        }
    }
}

// Builds the full text each parameter should have for a preset.
std::map<std::string, std::string> expectedTexts (const FactoryPresetData::Preset& preset)
{
    std::map<std::string, std::string> texts;
    for (const auto& a : FactoryPresetData::defaultValues)
        texts[a.first] = a.second;
    // Written after the defaults so a difference replaces the default text for the same id.
    for (const auto& a : preset.differences)
        texts[a.first] = a.second;
    return texts;
}
} // namespace

TEST (FactoryPresetDocument, IsCrlfTextInTheShippedLayout)
{
    const auto text = getFactoryPresetDocument();
    ASSERT_TRUE (text.startsWith ("<presets>\r\n\r\n  <preset _Name_=\"Default\">\r\n    <QuellwoodLabs bandSelected_1=\"On\" "));
    EXPECT_TRUE (text.endsWith ("/>\r\n  </preset>\r\n</presets>\r\n"));

    juce::StringArray lines;
    lines.addTokens (text, "\n", {});
    // Splitting on `\n` leaves an empty token after the final `\r\n`, which is removed here.
    lines.remove (lines.size() - 1); // after the final line end
    // 2 header lines (`<presets>` and a blank line), 3 lines for each of the 13 presets, 12 blank
    // separators and the closing `</presets>`: 54 lines.
    ASSERT_EQ (lines.size(), 2 + 13 * 3 + 12 + 1);
    for (const auto& line : lines)
    {
        EXPECT_TRUE (line.endsWithChar ('\r'));
        // The `\r` must be the last character, so no line holds a stray `\r` before its end.
        EXPECT_EQ (line.indexOfChar ('\r'), line.length() - 1);
    }
    for (int p = 0; p < 13; ++p)
    {
        const int first = 2 + 4 * p;
        EXPECT_TRUE (lines[first].startsWith ("  <preset _Name_=\""));
        EXPECT_TRUE (lines[first + 1].startsWith ("    <QuellwoodLabs "));
        EXPECT_EQ (lines[first + 2], "  </preset>\r");
        // The last preset has no blank line after it.
        if (p < 12)
        {
            EXPECT_EQ (lines[first + 3], "\r");
        }
    }
}

TEST (FactoryPresetDocument, HoldsThirteenPresetsWithEveryStoredParameterInIndexOrder)
{
    ParamList list (paramCount);
    addProductParameters (list);

    juce::StringArray ids;
    // These three parameters are not stored in presets, which leaves 70 of the 73.
    for (int i = 0; i < paramCount; ++i)
        if (i != paramEqAutoGain && i != paramDisplayEqRange && i != paramDisplayFftFloor)
            ids.add (list.getParameter (i).getId());
    ASSERT_EQ (ids.size(), 70);

    const auto root = parseDocument();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "presets");
    EXPECT_EQ (root->getNumAttributes(), 0);
    ASSERT_EQ (root->getNumChildElements(), 13);
    ASSERT_EQ ((int) FactoryPresetData::presets.size(), 13);

    int slot = 0;
    // Document order must match the order of `FactoryPresetData::presets`.
    for (auto* preset : root->getChildIterator())
    {
        const auto& expected = FactoryPresetData::presets[(size_t) slot];
        SCOPED_TRACE (expected.name);
        EXPECT_EQ (preset->getTagName(), "preset");
        EXPECT_EQ (preset->getNumAttributes(), 1);
        EXPECT_EQ (preset->getStringAttribute ("_Name_"), juce::String (expected.name));
        ASSERT_EQ (preset->getNumChildElements(), 1);

        const auto* values = preset->getChildByName ("QuellwoodLabs");
        ASSERT_NE (values, nullptr);
        // Every stored parameter appears exactly once. The loop below also checks that the
        // attributes come in index order.
        ASSERT_EQ (values->getNumAttributes(), ids.size());

        const auto texts = expectedTexts (expected);
        for (int a = 0; a < values->getNumAttributes(); ++a)
        {
            EXPECT_EQ (values->getAttributeName (a), ids[a]);
            // `texts.at` throws if the expected texts have no entry for an id, which fails the
            // test.
            EXPECT_EQ (values->getAttributeValue (a), juce::String (texts.at (ids[a].toStdString())))
                << ids[a];
        }
        ++slot;
    }
}

TEST (FactoryPresetDocument, EveryPresetReadsBackThroughTheParameters)
{
    const auto root = parseDocument();
    ASSERT_NE (root, nullptr);

    for (auto* preset : root->getChildIterator())
    {
        SCOPED_TRACE (preset->getStringAttribute ("_Name_"));
        // A fresh list for each preset, so values set by one preset cannot carry into the next.
        ParamList list (paramCount);
        addProductParameters (list);
        const auto* values = valuesOf (*preset);
        applyPreset (list, *values);

        for (int i = 0; i < paramCount; ++i)
        {
            const auto& p = list.getParameter (i);
            if (! values->hasAttribute (p.getId()))
                continue;

            // What a parameter shows for its value reads back to that value:
            // saving the preset again keeps it.
            double again = 0.0;
            // Showing a value and reading that text back must give the same value, or a resave
            // would drift.
            ASSERT_TRUE (p.textToValue (p.getText(), again)) << p.getId();
            // Relative tolerance with a floor of 1e-6. A value of 30000 allows 0.03.
            EXPECT_NEAR (again, p.getPlainValue(), 1e-6 * std::max (1.0, std::abs (again))) << p.getId();
        }
    }
}

TEST (NewInstance, StartsFromTheDefaultPresetWhichAlsoGivesTheDefaults)
{
    const auto manager = createParamManager();
    ASSERT_NE (manager, nullptr);
    auto& list = *manager;

    // Field order matches the initialisers below: selected, Q, frequency, type, attack, release.
    struct BandValues { double selected, q, frequency, type, attack, release; };
    const BandValues bands[4] = {
        { 1, 0.40, 80, 1, 20, 200 },
        { 0, 0.60, 400, 1, 10, 180 },
        { 0, 0.50, 2200, 1, 5, 160 },
        { 0, 0.60, 6000, 2, 4, 23 },
    };

    std::map<int, double> expected;
    for (int b = 0; b < 4; ++b)
    {
        expected[bandParam (b, paramBandSelected)] = bands[b].selected;
        expected[bandParam (b, paramBandActive)] = 1;
        expected[bandParam (b, paramBandGain)] = 0;
        expected[bandParam (b, paramBandQ)] = bands[b].q;
        expected[bandParam (b, paramBandFrequency)] = bands[b].frequency;
        expected[bandParam (b, paramBandType)] = bands[b].type;
        expected[bandParam (b, paramBandDynMode)] = 0;
        expected[bandParam (b, paramBandThreshold)] = 0;
        expected[bandParam (b, paramBandRatio)] = 2;
        expected[bandParam (b, paramBandSplit)] = 1;
        expected[bandParam (b, paramBandAttack)] = bands[b].attack;
        expected[bandParam (b, paramBandRelease)] = bands[b].release;
    }
    const std::map<int, double> rest {
        { paramHpSelected, 0 }, { paramHpActive, 0 }, { paramHpFrequency, 15 }, { paramHpType, 2 },
        { paramLpSelected, 0 }, { paramLpActive, 0 }, { paramLpFrequency, 30000 }, { paramLpType, 2 },
        { paramWideGain, 0 }, { paramWideDynActive, 0 }, { paramWideThreshold, 0 }, { paramWideRatio, 1.5 },
        { paramWideAttack, 8 }, { paramWideRelease, 200 }, { paramBypass, 0 }, { paramDelta, 0 },
        { paramDryMix, 0 }, { paramOutputGain, 0 }, { paramEqAutoGain, 1 }, { paramQuality, 2 },
        { paramChannels, 1 }, { paramAnalyserMode, 3 }, { paramDisplayEqRange, 0 }, { paramDisplayFftFloor, 0 },
        { paramSideChainMode, 0 },
    };
    expected.insert (rest.begin(), rest.end());
    // 4 bands × 12 values plus 25 others gives 73. A repeated key would make the map smaller than
    // `paramCount`.
    ASSERT_EQ ((int) expected.size(), paramCount);

    for (const auto& [index, value] : expected)
    {
        const auto& p = list.getParameter (index);
        // Stored values are normalised floats: compare with a float's precision.
        const double tolerance = 2e-6 * std::max (1.0, std::abs (value));
        EXPECT_NEAR (p.getPlainValue(), value, tolerance) << p.getId();
        // The value loaded from `Default` must also equal the parameter's own default.
        EXPECT_NEAR (p.getDefault(), value, tolerance) << p.getId();
        // A new manager leaves every parameter pending, so the first processing read takes all of
        // them.
        EXPECT_TRUE (p.hasChanged (ParameterChangeMask::processing)) << p.getId();
    }
}

TEST (FactoryPresetDocument, TextsTheDocumentUsesSelectTheirSteps)
{
    ParamList list (paramCount);
    addProductParameters (list);

    struct Case { int index; const char* text; double value; };
    // Texts such as `Precise-` or `Low S` must select their step just as the step's own display
    // text would.
    const Case cases[] = {
        { paramSideChainMode, "INT SC", 0 },
        { paramHpType, "24dB/oct", 2 },
        { paramLpType, "6dB/oct", 0 },
        { paramQuality, "Precise-", 2 },
        { paramAnalyserMode, "Analyzer: SC", 2 },
        { bandParam (0, paramBandDynMode), "Sticky", 2 },
        { bandParam (3, paramBandType), "Low S", 0 },
        { paramWideRatio, "1.0", 1.0 },
        { paramLpFrequency, "79", 79 },
        { paramDryMix, "17.3", 17.3 },
        { paramWideAttack, "9.1", 9.1 },
    };
    for (const auto& c : cases)
    {
        // Starts at -1 so a call that reports success without writing `v` fails the comparison,
        // since every expected value is non-negative.
        double v = -1.0;
        EXPECT_TRUE (list.getParameter (c.index).textToValue (c.text, v)) << c.text;
        EXPECT_DOUBLE_EQ (v, c.value) << c.text;
    }
}


TEST (NewInstance, HasThirteenFactorySlotsFilledFromTheDocumentAndTenUserSlots)
{
    const auto manager = createParamManager();
    // 13 factory slots followed by 10 user slots.
    ASSERT_EQ (manager->getNumPresets(), 23);
    EXPECT_EQ (manager->numFactoryPresets, 13);
    EXPECT_EQ (manager->numUserPresets, 10);
    EXPECT_EQ (manager->currentPreset, 0);
    EXPECT_FALSE (manager->isCurrentPresetModified());

    // Values a slot holds for the parameters no preset names: the constructor's.
    const std::map<int, double> unnamed { { paramEqAutoGain, 1.0 }, { paramDisplayEqRange, 0.0 }, { paramDisplayFftFloor, 0.0 } };

    for (int slot = 0; slot < 13; ++slot)
    {
        const auto& expected = FactoryPresetData::presets[(size_t) slot];
        SCOPED_TRACE (expected.name);
        const auto& working = manager->workingPresets[(size_t) slot];
        const auto& stored = manager->storedPresets[(size_t) slot];
        EXPECT_EQ (working.name, juce::String (expected.name));
        EXPECT_EQ (stored.name, working.name);
        EXPECT_FALSE (working.modified);

        const auto texts = expectedTexts (expected);
        for (int i = 0; i < paramCount; ++i)
        {
            const auto& p = manager->getParameter (i);
            // Each slot holds every parameter, including the ones the document does not name.
            EXPECT_TRUE (working.isHeld (i)) << p.getId();

            float want = 0.0f;
            const auto text = texts.find (p.getId().toStdString());
            if (text != texts.end())
                ASSERT_TRUE (p.textToNormalised (text->second, want)) << p.getId();
            else
                want = p.toNormalised (unnamed.at (i));

            // Exact float equality: the slot must hold just what `textToNormalised` gives for the
            // document's text.
            EXPECT_EQ (working.getValue (i), want) << p.getId();
            EXPECT_EQ (stored.getValue (i), want) << p.getId();
        }
    }

    for (int slot = 13; slot < 23; ++slot)
    {
        const auto& user = manager->workingPresets[(size_t) slot];
        // Slot 13 is `USER001` and slot 22 is `USER010`.
        EXPECT_EQ (user.name, juce::String::formatted ("USER%03d", slot - 12));
        // Constructor values until the user's own presets are read.
        EXPECT_EQ (user.getValue (paramBandFrequency), manager->getParameter (paramBandFrequency).toNormalised (50.0));
        // `Default` sets the analyser mode to 3, so a user slot holding 1.0 still has the
        // constructor's value.
        EXPECT_EQ (user.getValue (paramAnalyserMode), manager->getParameter (paramAnalyserMode).toNormalised (1.0));
    }
}

TEST (NewInstance, StatesAAndBStartLinkedAtDefault)
{
    const auto manager = createParamManager();
    EXPECT_TRUE (manager->abLinked);
    EXPECT_EQ (manager->activeSlot, 0);
    for (int i = 0; i < paramCount; ++i)
    {
        const float live = manager->getParameter (i).getValue();
        // A new manager's A and B both equal the live values, which is what `abLinked` starting
        // true reflects.
        EXPECT_EQ (manager->stateA.getValue (i), live);
        EXPECT_EQ (manager->stateB.getValue (i), live);
    }
}

TEST (NewInstance, DeEssPresetsDifferInSplitWideTimesAndDryMix)
{
    const auto manager = createParamManager();
    // The two factory slots compared here are slots 11 and 12.
    const auto& split = manager->workingPresets[11];
    const auto& linked = manager->workingPresets[12];

    std::vector<juce::String> different;
    for (int i = 0; i < paramCount; ++i)
        if (split.getValue (i) != linked.getValue (i))
            different.push_back (manager->getParameter (i).getId());

    // The differing ids are collected in index order, so this also fixes their order.
    const std::vector<juce::String> expected { "bandDynSplit_3", "bandDynRatio_wide", "bandDynAttack_wide",
                                               "bandDynRelease_wide", "dryMix_master" };
    EXPECT_EQ (different, expected);
}
