// Preset states, their attribute form in documents, and moving values between
// the live parameters, the preset slots and the A/B states.
#include "tests/framework/DataFolderFixture.h"

#include "framework/processor/parameters/NumberText.h"

#include <cmath>

namespace
{
// Parses the text and records a non-fatal failure if it is not valid XML; the element is still
// returned, so callers that dereference it rely on the text being valid.
std::unique_ptr<juce::XmlElement> parse (const char* text)
{
    auto e = juce::parseXML (text);
    EXPECT_NE (e, nullptr) << text;
    return e;
}

// Builds a state covering every parameter slot with the same value, then clears the modified flag
// so that only the reader's own changes are visible; values the reader leaves alone stay at this
// value.
PresetState fallback (ParamManager& m, float value)
{
    PresetState s (m.capacity);
    for (int i = 0; i < m.capacity; ++i)
        s.setValue (i, value);
    s.modified = false;
    return s;
}
}

TEST (PresetStates, ValuesHeldBitsAndModified)
{
    PresetState s (3);
    // Indices -1 and 3 fall outside the three slots and read as 0.
    EXPECT_EQ (s.getValue (-1), 0.0f);
    EXPECT_EQ (s.getValue (3), 0.0f);
    // Index 7 is out of range, so the write is dropped and does not set modified.
    s.setValue (7, 1.0f);
    EXPECT_FALSE (s.modified);

    // Writing the value already stored (a fresh slot reads 0) leaves modified false but still
    // marks the slot as held.
    s.setValue (1, 0.0f);
    EXPECT_FALSE (s.modified);
    EXPECT_TRUE (s.isHeld (1));
    s.setValue (1, 0.5f);
    EXPECT_TRUE (s.modified);

    s.modified = false;
    // NaN compares unequal even to a stored NaN, so every NaN write counts as a change, including
    // the repeat below.
    s.setValue (2, std::nanf (""));
    EXPECT_TRUE (s.modified);
    s.modified = false;
    s.setValue (2, std::nanf (""));
    EXPECT_TRUE (s.modified);
}

TEST (AttributeForm, WhatEachElementGives)
{
    auto m = makeTestManager();
    // Gain is set to 6 plain so that gainNow, its normalised value, can be told apart from the
    // fall-back 0.25 when the reader takes the live value.
    setPlain (*m, 0, 6.0);
    const float gainNow = m->getParameter (0).getValue();

    struct Case
    {
        const char* what;
        const char* xml;
        double gainPlain;   // NAN: the fall-back stays
        bool gainHeld;
        bool partial;
    };

    // A gainPlain of 6.0 means the live value is expected. The cases show that names match in any
    // case, display text beats the logical child, nan and inf in the logical child are ignored,
    // _Partial_ is accepted as yes, true, 1 or " Yes" but not no or " 0", and an overflowing text
    // falls back to the logical value.
    const Case cases[] = {
        { "no attributes",             "<e/>", NAN, true, false },
        { "display text",              "<e bandGain_1=\"-3.0\"/>", -3.0, true, false },
        { "name in other case",        "<e BANDGAIN_1=\"-3.0\"/>", -3.0, true, false },
        { "text wins over logical",    "<e bandGain_1=\"2.0\"><logical bandGain_1=\"9\"/></e>", 2.0, true, false },
        { "unreadable text, logical",  "<e bandGain_1=\"loud\"><Logical BandGain_1=\"-7.5\"/></e>", -7.5, true, false },
        { "logical nan is not found",  "<e _Partial_=\"yes\"><logical bandGain_1=\"nan\"/></e>", NAN, false, true },
        { "logical inf is not found",  "<e _Partial_=\"true\"><logical bandGain_1=\"-inf\"/></e>", NAN, false, true },
        { "unreadable, partial",       "<e _Partial_=\"1\" bandGain_1=\"loud\"/>", 6.0, false, true },
        { "alias",                     "<e gain1=\"4.5\"/>", 4.5, true, false },
        { "alias in logical",          "<e><logical GAIN1=\"-1.25\"/></e>", -1.25, true, false },
        { "partial no",                "<e _Partial_=\"no\"/>", NAN, true, false },
        { "partial 0",                 "<e _Partial_=\" 0\" bandType_1=\"Bell\"/>", NAN, true, false },
        { "partial, other parameter",  "<e _Partial_=\" Yes\" bandType_1=\"High S\"/>", NAN, false, true },
        { "huge text",                 "<e bandGain_1=\"1e999\"><logical bandGain_1=\"12\"/></e>", 12.0, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto e = parse (c.xml);
        auto s = fallback (*m, 0.25f);
        // Each case starts from its own fresh fall-back state, so no case sees values left by an
        // earlier one.
        readPresetStateFromXml (*m, s, *e);

        // Every read sets hasContent, even for the empty element.
        EXPECT_TRUE (s.hasContent);
        EXPECT_EQ (s.partial, c.partial);
        EXPECT_EQ (s.isHeld (0), c.gainHeld);
        // Whatever the input, no non-finite value reaches the state.
        EXPECT_TRUE (std::isfinite (s.getValue (0)));

        // Compares normalised values exactly for the fall-back and live-value cases, and converts
        // to plain units with a tolerance for the rest.
        if (std::isnan (c.gainPlain))
            EXPECT_EQ (s.getValue (0), 0.25f);
        else if (c.gainPlain == 6.0)
            EXPECT_EQ (s.getValue (0), gainNow); // the current value stands in for an unreadable text
        else
            EXPECT_NEAR (m->getParameter (0).toPlain (s.getValue (0)), c.gainPlain, 1.0e-5);
    }
}

TEST (AttributeForm, WritingInPlaceAndLeavingOutFlaggedParameters)
{
    auto m = makeTestManager();
    // The element already has other attributes, an upper-case gain name and a child; writing must
    // keep all of them.
    auto e = parse ("<preset _No_=\"1000\" _Name_=\"Keep\" BANDGAIN_1=\"old\"><other/></preset>");

    setPlain (*m, 0, -4.5);
    setPlain (*m, 1, 2.0);
    setPlain (*m, 4, 1.0);
    // True adds a logical child holding plain values; the second write checks that writing again
    // updates it in place.
    m->writeStateToXml (*e, true);
    setPlain (*m, 0, 3.0);
    m->writeStateToXml (*e, true);

    EXPECT_EQ (e->getStringAttribute ("_No_"), "1000");
    EXPECT_EQ (e->getStringAttribute ("_Name_"), "Keep");
    // The existing upper-case attribute is updated under its own spelling instead of gaining a
    // lower-case twin.
    EXPECT_EQ (e->getStringAttribute ("BANDGAIN_1"), "3.0");
    EXPECT_FALSE (e->hasAttribute ("bandGain_1"));
    // The attribute carries the display text, while the logical child below carries a plain number
    // for the same parameter.
    EXPECT_EQ (e->getStringAttribute ("bandType_1"), "High S");
    EXPECT_EQ (e->getStringAttribute ("bandFreq_1"), "1000");
    // Parameter 4 was set to 1.0 yet is left out, both here and in the logical child.
    EXPECT_FALSE (e->hasAttribute ("bandSelected_1"));
    EXPECT_NE (e->getChildByName ("other"), nullptr);

    // Two writes must still leave exactly one logical child.
    int logicalChildren = 0;
    for (auto* child : e->getChildIterator())
        logicalChildren += child->hasTagName ("logical") ? 1 : 0;
    EXPECT_EQ (logicalChildren, 1);

    auto* logical = e->getChildByName ("logical");
    ASSERT_NE (logical, nullptr);
    EXPECT_EQ (logical->getStringAttribute ("bandType_1"), "2");
    EXPECT_FALSE (logical->hasAttribute ("bandSelected_1"));
    // 20 significant digits of the float-derived plain value.
    EXPECT_EQ (logical->getStringAttribute ("bandGain_1"),
               NumberText::formatSignificant (m->getParameter (0).getPlainValue(), 20));

    // Without plain values: no logical child.
    auto bare = parse ("<ZMKVell/>");
    m->writeStateToXml (*bare, false);
    EXPECT_EQ (bare->getNumChildElements(), 0);

    // A flagged parameter is still read when an element names it.
    setPlain (*m, 4, 0.0);
    // The reader does not skip parameter 4 even though the writer leaves it out; "On" sets it
    // true.
    m->applyStateFromXml (*parse ("<e _Partial_=\"yes\" bandSelected_1=\"On\"/>"));
    EXPECT_TRUE (m->getParameter (4).getBool());
}

TEST (AttributeForm, ApplyingStatesToTheLiveParameters)
{
    auto m = makeTestManager();
    // The new default makes it possible to tell a return to the default apart from the old value.
    m->getParameter (0).setLimits (1, true, -12.0, 12.0, 2.0); // factory default now 2 dB
    setPlain (*m, 0, 5.0);
    setPlain (*m, 3, 3.0);

    // Not partial: what it does not name returns to the factory default.
    m->applyStateFromXml (*parse ("<e bandQ_1=\"0.5\"/>"));
    // Gain was 5 but is not named, so it returns to the 2 dB default, while bandQ_1 takes 0.5.
    EXPECT_NEAR (plainOf (*m, 0), 2.0, 1.0e-5);
    EXPECT_NEAR (plainOf (*m, 3), 0.5, 1.0e-5);
    // Parameter 2 was never set and stays at its default of 1000.
    EXPECT_NEAR (plainOf (*m, 2), 1000.0, 0.05);

    // Partial: only what it names.
    setPlain (*m, 0, 5.0);
    // Clears the change bits so that only the marks left by the partial apply are seen.
    for (int i = 0; i < m->capacity; ++i)
        m->getParameter (i).testAndClearChanged (0xffffffff);
    m->applyStateFromXml (*parse ("<e _Partial_=\"yes\" bandQ_1=\"2\"/>"));
    EXPECT_NEAR (plainOf (*m, 0), 5.0, 1.0e-5);
    EXPECT_NEAR (plainOf (*m, 3), 2.0, 1.0e-5);
    EXPECT_EQ (m->getParameter (0).getChangedBits(), 0u);
    // Only the named parameter is marked changed; parameter 0 keeps its value and stays clear.
    EXPECT_EQ (m->getParameter (3).getChangedBits(), 0xffffu);

    // The round trip through an element gives the same live values.
    auto e = parse ("<e/>");
    m->writeStateToXml (*e, true);
    auto other = makeTestManager();
    // The same limits are needed so that normalised gain values map alike in both managers.
    other->getParameter (0).setLimits (1, true, -12.0, 12.0, 2.0);
    other->applyStateFromXml (*e);
    // Only the first four are compared, which leaves out parameter 4, the one the writer skips.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (other->getParameter (i).getValue(), m->getParameter (i).getValue(), 1.0e-6) << i;
}

TEST (PresetSlots, SyncFollowsTheLinkAndTheLiveSlot)
{
    auto m = makeTestManager();
    // There are 13 factory slots (0 to 12) followed by 10 user slots (13 to 22).
    EXPECT_EQ (m->getNumPresets(), 23);
    EXPECT_EQ (m->workingPresets[0].name, "Default");
    EXPECT_EQ (m->workingPresets[12].name, "PRST012");
    EXPECT_EQ (m->workingPresets[13].name, "USER001");
    EXPECT_EQ (m->workingPresets[22].name, "USER010");
    EXPECT_TRUE (m->currentPresetChanged);
    EXPECT_FALSE (m->isCurrentPresetModified());

    setPlain (*m, 0, 3.0);
    // Sync copies the live values into the current working preset and, while A and B are linked,
    // into both states.
    m->syncPresetState();
    const float v = m->getParameter (0).getValue();
    EXPECT_EQ (m->workingPresets[0].getValue (0), v);
    EXPECT_TRUE (m->workingPresets[0].modified);
    EXPECT_EQ (m->stateA.getValue (0), v);
    EXPECT_EQ (m->stateB.getValue (0), v);
    EXPECT_TRUE (m->isCurrentPresetModified());

    // Once unlinked with slot B active, a sync updates only stateB, and stateA keeps v.
    m->abLinked = false;
    m->activeSlot = 1;
    setPlain (*m, 0, -3.0);
    m->syncPresetState();
    EXPECT_EQ (m->stateA.getValue (0), v);
    EXPECT_EQ (m->stateB.getValue (0), m->getParameter (0).getValue());
}

TEST (PresetSlots, RevertAndModifiedTest)
{
    auto m = makeTestManager();
    // Slot 14 is the second user slot, whose default name is USER002.
    m->currentPreset = 14;
    auto& working = m->workingPresets[14];
    working.name = "My Bass";
    working.hasContent = true;
    working.setValue (0, m->getParameter (0).toNormalised (9.0));
    // Pushes the held values of the edited slot into the live parameters, so gain becomes 9.
    m->applyHeldValues (working);

    // A user slot with its own name always counts as modified.
    EXPECT_TRUE (m->isCurrentPresetModified());

    m->presetNamesChanged = false;
    // Reverting a user slot restores its default name, clears its content and modified flag, and
    // sets live gain back to 0.
    m->revertCurrentPreset();
    EXPECT_EQ (working.name, "USER002");
    EXPECT_TRUE (m->presetNamesChanged);
    EXPECT_FALSE (working.hasContent);
    EXPECT_FALSE (working.modified);
    EXPECT_NEAR (plainOf (*m, 0), 0.0, 1.0e-6);
    EXPECT_FALSE (m->isCurrentPresetModified());

    // A NaN in a stored copy always counts as a difference.
    m->storedPresets[14].values[1] = std::nanf ("");
    EXPECT_TRUE (m->isCurrentPresetModified());
}

TEST (PresetSlots, Numbering)
{
    auto m = makeTestManager();
    struct Case { int slot; int number; };
    // Factory slot s has number s+1, and user slot s has number 1000+s-13; for example slot 22
    // gives 1000+9 = 1009.
    for (const auto& c : { Case { 0, 1 }, Case { 12, 13 }, Case { 13, 1000 }, Case { 22, 1009 } })
    {
        EXPECT_EQ (m->presetNumberForSlot (c.slot), c.number);
        EXPECT_EQ (m->slotForPresetNumber (c.number), c.slot);
    }

    // Numbers outside 1 to 13 and 1000 to 1009, including the int extremes, map to -1.
    for (int bad : { 0, -1, 14, 999, 1010, 2147483647, -2147483647 - 1 })
        EXPECT_EQ (m->slotForPresetNumber (bad), -1) << bad;
}
