// What each kind of undo record captures, applies and says.
#include "framework/processor/state/UndoActions.h"
#include "tests/framework/FrontEndFixture.h"

#include <gtest/gtest.h>

using namespace undotest;

namespace
{
// Builds a record with only the kind set, so each case below starts from what a
// default-constructed UndoRecord holds and changes just the fields that kind reads.
UndoRecord make (int kind)
{
    UndoRecord r;
    r.type = kind;
    return r;
}

UndoRecord single (int index, float v)
{
    // A ParameterChange holds one normalised value for one parameter index: the value an undo
    // would put back.
    auto r = make (UndoActionType::ParameterChange);
    r.paramIndex = index;
    r.value = v;
    return r;
}

UndoRecord multi (std::map<int, float> entries)
{
    // std::map keeps entries sorted by parameter index, so the order they are written in here does
    // not decide the order they are held in.
    auto r = make (UndoActionType::MultiParameterChange);
    r.paramValues = std::move (entries);
    return r;
}

UndoRecord withPreset (int kind, int preset, const char* name = "")
{
    // Among the cases below, only PresetValues and PresetRename describe themselves by the name;
    // PresetSelection goes by the index alone.
    auto r = make (kind);
    r.presetIndex = preset;
    r.presetName = name;
    return r;
}

UndoRecord withFlags (int kind, bool slotB, bool linked)
{
    // isSlotB is what ABSwitch reports, and linked picks between the two texts of each copy kind.
    auto r = make (kind);
    r.isSlotB = slotB;
    r.linked = linked;
    return r;
}
}

TEST_F (FrontEnd, DescriptionsOfEveryKind)
{
    // Values go through each parameter's own toNormalised, so the text must turn them back into
    // the plain values, e.g. 9.0 gives "9.0 dB".
    const float gain9dB = param (gain).toNormalised (9.0);
    const float q1 = param (q).toNormalised (1.0);
    const float bell = param (type).toNormalised (1.0);
    // Active is written as the raw normalised 1.0, which its text shows as On.
    const float on = 1.0f;
    const float ratio4 = param (ratio).toNormalised (4.0);
    const float attack25 = param (attack).toNormalised (25.0);
    const float freq2k = param (freq).toNormalised (2000.0);

    struct Case { UndoRecord record; const char* text; };
    // Index 77 has no parameter and is named "invalid"; preset 0 reads "Default" and 9 reads
    // "N/A"; past six entries a multi-change ends in "<...>"; an empty multi-change and the
    // unknown kinds 0, 9 and -3 all give empty text.
    const Case cases[] = {
        { single (gain, gain9dB), "Change \"Gain 1\" parameter value back to 9.0 dB" },
        { single (q, q1),         "Change \"Q 1\" parameter value back to 1.00" }, // no unit, no space
        { single (type, bell),    "Change \"Type 1\" parameter value back to Bell" },
        { single (77, 0.0f),      "Change \"invalid\" parameter value back to 0" },
        { withPreset (UndoActionType::PresetSelection, 1), "Change the current preset back to \"PRST001\"" },
        { withPreset (UndoActionType::PresetSelection, 0), "Change the current preset back to \"Default\"" },
        { withPreset (UndoActionType::PresetSelection, 9), "Change the current preset back to \"N/A\"" },
        { withPreset (UndoActionType::PresetValues, 0, "Warm"), "Restore \"Warm\" preset values" },
        { withFlags (UndoActionType::ABSwitch, false, false), "Restore A/B back to A" },
        { withFlags (UndoActionType::ABSwitch, true, false),  "Restore A/B back to B" },
        { withFlags (UndoActionType::CopyAToB, false, true),  "Revert A>B to initial state" },
        { withFlags (UndoActionType::CopyAToB, false, false), "Restore overwritten values by copy A>B operation" },
        { withFlags (UndoActionType::CopyBToA, false, true),  "Revert B>A to initial state" },
        { withFlags (UndoActionType::CopyBToA, false, false), "Restore overwritten values by copy B>A operation" },
        { withPreset (UndoActionType::PresetRename, 0, "Old"), "Restore the preset name back to \"Old\"" },
        { multi ({}), "" },
        { multi ({ { type, bell }, { gain, gain9dB } }),
          "Change \"Gain 1\" to 9.0 dB and \"Type 1\" to Bell" },
        { multi ({ { gain, gain9dB }, { freq, freq2k }, { q, q1 }, { type, bell }, { active, on }, { ratio, ratio4 } }),
          "Change \"Gain 1\" to 9.0 dB and \"Freq 1\" to 2000 Hz and \"Q 1\" to 1.00 and \"Type 1\" to Bell"
          " and \"Active 1\" to On and \"Ratio 1\" to 4.0 :1" }, // the ratio's unit is ":1"
        { multi ({ { gain, gain9dB }, { freq, freq2k }, { q, q1 }, { type, bell }, { active, on }, { ratio, ratio4 },
                   { attack, attack25 } }),
          "Change \"Gain 1\" to 9.0 dB and \"Freq 1\" to 2000 Hz and \"Q 1\" to 1.00 and \"Type 1\" to Bell"
          " and \"Active 1\" to On and \"Ratio 1\" to 4.0 :1 <...>" },
        { make (0), "" },
        { make (9), "" },
        { make (-3), "" },
    };

    // The cases carry no names, so the kind is printed with each failure.
    for (const auto& c : cases)
        EXPECT_EQ (describeUndoRecord (*fe, c.record), juce::String (c.text))
            << "kind " << c.record.type;
}

TEST_F (FrontEnd, AParameterStepNamesTheValueItWouldRestoreInBothDirections)
{
    edit (gain, param (gain).toNormalised (3.0));
    edit (gain, param (gain).toNormalised (-6.0));

    // The newest record holds 3 dB, the value before the second edit, not the -6 dB now live.
    EXPECT_EQ (describeUndoRecord (*fe, *fe->history.recordToUndo()), "Change \"Gain 1\" parameter value back to 3.0 dB");

    ASSERT_TRUE (fe->undo());
    // Undoing stores the value it replaced, so the redo record now names -6 dB; each apply swaps
    // the record's value with the live one.
    EXPECT_EQ (describeUndoRecord (*fe, *fe->history.recordToRedo()), "Change \"Gain 1\" parameter value back to -6.0 dB");

    ASSERT_TRUE (fe->redo());
    EXPECT_EQ (value (gain), param (gain).toNormalised (-6.0));
    // After the redo the record swaps back and names 3 dB again.
    EXPECT_EQ (describeUndoRecord (*fe, *fe->history.recordToUndo()), "Change \"Gain 1\" parameter value back to 3.0 dB");
}

TEST_F (FrontEnd, CaptureTakesTheCurrentStateOfEachKind)
{
    // Capture stamps r.time from this clock, checked below.
    clock = 4242;
    fe->selectPreset (1);
    edit (gain, 0.3f);
    // Preset 1's working name, the unlinked A/B and the different q in each slot let each capture
    // be traced to the state it read.
    m().workingPresets[1].name = "Now";
    m().abLinked = false;
    m().stateA.setValue (q, 0.125f);
    m().stateB.setValue (q, 0.625f);

    // r starts full of fields from other kinds to show a capture clears whatever its own kind does
    // not use.
    UndoRecord r = multi ({ { 1, 1.0f } });
    r.presetName = "stale";
    r.values = { 1.0f };

    captureUndoRecord (*fe, r, UndoActionType::ParameterChange, gain, {});
    EXPECT_EQ (r.type, UndoActionType::ParameterChange);
    // The value is read live, 0.3, not passed in.
    EXPECT_EQ (r.value, 0.3f);
    EXPECT_EQ (r.paramIndex, (int) gain);
    EXPECT_TRUE (r.paramValues.empty());
    EXPECT_TRUE (r.presetName.isEmpty());
    EXPECT_EQ (r.time, clock);

    captureUndoRecord (*fe, r, UndoActionType::PresetSelection, 0, {});
    EXPECT_EQ (r.presetIndex, 1);

    // PresetValues takes the current working preset's name and one value per parameter.
    captureUndoRecord (*fe, r, UndoActionType::PresetValues, 0, {});
    EXPECT_EQ (r.presetName, "Now");
    ASSERT_EQ ((int) r.values.size(), (int) numParams);
    EXPECT_EQ (r.values[gain], 0.3f);

    captureUndoRecord (*fe, r, UndoActionType::ABSwitch, 0, {});
    // isSlotB false: A is the active slot.
    EXPECT_FALSE (r.isSlotB);
    EXPECT_TRUE (r.values.empty());

    // B is inactive: its state; A is live: the live values.
    captureUndoRecord (*fe, r, UndoActionType::CopyAToB, 0, {});
    EXPECT_FALSE (r.linked);
    ASSERT_EQ ((int) r.values.size(), (int) numParams);
    EXPECT_EQ (r.values[q], 0.625f);
    captureUndoRecord (*fe, r, UndoActionType::CopyBToA, 0, {});
    // A is live, so the value stored is q's current value, not stateA's 0.125.
    EXPECT_EQ (r.values[q], value (q));

    m().abLinked = true;
    captureUndoRecord (*fe, r, UndoActionType::CopyAToB, 0, {});
    EXPECT_TRUE (r.linked);
    // A linked copy records only the flag, no values.
    EXPECT_TRUE (r.values.empty());

    captureUndoRecord (*fe, r, UndoActionType::PresetRename, 0, {});
    EXPECT_EQ (r.presetName, "Now");

    captureUndoRecord (*fe, r, UndoActionType::MultiParameterChange, 0, { { gain, 9.0f }, { 50, 9.0f } });
    // The passed values (9.0) are ignored: each key gets its current value, and 50, outside the
    // parameter range, gets invalidParameter's.
    EXPECT_EQ (r.paramValues, (std::map<int, float> { { gain, 0.3f }, { 50, invalidParameter.getValue() } }));

    // An unknown kind keeps its number but stores nothing: the map is emptied and the value reset
    // to 0 despite the index given.
    captureUndoRecord (*fe, r, 11, gain, { { gain, 0.0f } });
    EXPECT_EQ (r.type, 11);
    EXPECT_TRUE (r.paramValues.empty());
    EXPECT_EQ (r.value, 0.0f);
}

TEST_F (FrontEnd, ApplyingRecordsThatDoNotFitChangesNothingHarmful)
{
    const auto before = m().workingPresets[0].name;
    edit (gain, 0.4f);

    // A short value list (a record read back from elsewhere) is used as far
    // as it goes.
    auto values = make (UndoActionType::PresetValues);
    // One value reaches only parameter 0, here gain; every later parameter keeps what it held, as
    // q shows.
    values.values = { 0.9f };
    applyUndoRecord (*fe, values);
    EXPECT_EQ (value (gain), 0.9f);
    EXPECT_EQ (value (q), param (q).toNormalised (1.0));

    // The Default slot's name is left alone until a preset was chosen.
    auto rename = withPreset (UndoActionType::PresetRename, 0, "Elsewhere");
    applyUndoRecord (*fe, rename);
    EXPECT_EQ (m().workingPresets[0].name, before);

    auto copy = withFlags (UndoActionType::CopyBToA, false, false);
    m().abLinked = true;
    // With no values to copy the linked flag is still taken from the record, so abLinked becomes
    // false.
    applyUndoRecord (*fe, copy); // no values at all
    EXPECT_FALSE (m().abLinked);

    // Unknown kinds and preset indices -1 and 4 change nothing: the preset stays 0 and gain keeps
    // 0.9.
    for (int kind : { 0, 9, 1000 })
        applyUndoRecord (*fe, make (kind));
    applyUndoRecord (*fe, withPreset (UndoActionType::PresetSelection, -1));
    applyUndoRecord (*fe, withPreset (UndoActionType::PresetSelection, 4));
    EXPECT_EQ (m().currentPreset, 0);
    EXPECT_EQ (value (gain), 0.9f);
}
