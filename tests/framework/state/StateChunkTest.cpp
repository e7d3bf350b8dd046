// The plug-in state chunk through the real getStateInformation and
// setStateInformation: layout, round trips, damaged and made-up states.
#include "tests/framework/DataFolderFixture.h"
#include "tests/framework/TestProductProcessor.h"

#include "framework/processor/settings/GlobalSettings.h"
#include "framework/processor/settings/LocalData.h"
#include "framework/processor/state/StateChunk.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace
{
using P = TestProductProcessor;

// Values travel as their display texts (the plain values are the fall-back),
// so a round trip keeps them to the parameters' digits.
constexpr float textPrecision = 2e-3f;

// Returns the chunk exactly as getStateInformation writes it, so the tests below look at the real
// layout rather than a copy of it.
juce::MemoryBlock stateOf (P& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// The block's size is passed as an int, so every test input here must stay well below two
// gigabytes.
void load (P& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Builds a chunk by hand in the layout checked by HeaderTextAndTrailingZero: four magic bytes, a
// little-endian length, the UTF-8 text and one zero byte. A 20-byte text gives a 29-byte block
// whose length field reads 20, because the length counts only the text.
juce::MemoryBlock chunkOf (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt ((int) StateChunk::magic);
    out.writeInt ((int) xml.getNumBytesAsUTF8());
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}

// Skips the eight header bytes and drops the trailing zero, so it expects a block of at least nine
// bytes, such as those from stateOf or chunkOf.
std::unique_ptr<juce::XmlElement> documentOf (const juce::MemoryBlock& block)
{
    return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9));
}

/** Undoes until nothing can be undone, under the front end's lock. */
void undoAll (P& p)
{
    // The lock is held for the whole loop, so no other change can slip in between two undo steps.
    const ParamFrontEnd::ScopedLock sl (p.getFrontEnd().lock);
    // undo returns false once nothing is left to undo, which ends the loop.
    while (p.getFrontEnd().undo()) {}
}

/** A processor that takes the undo history of the states it loads. */
std::unique_ptr<P> freshReaderOfUndo()
{
    auto p = std::make_unique<P>();
    // With this flag set, loading takes the undo section as well.
    // FreshProcessorIgnoresTheUndoSection shows that a plain processor leaves it out.
    p->getFrontEnd().undoChanged = true;
    return p;
}

// Checks both the normalised and the plain value of every parameter; the index is streamed so a
// failure names the parameter.
void expectAllFinite (P& p)
{
    for (int i = 0; i < P::numParams; ++i)
    {
        EXPECT_TRUE (std::isfinite (p.param (i).getValue())) << i;
        EXPECT_TRUE (std::isfinite (p.param (i).getPlainValue())) << i;
    }
}
} // namespace

using StateChunkLayout = DataFolderFixture;
using StateRoundTrip = DataFolderFixture;
using StateReading = DataFolderFixture;
using StateFuzz = DataFolderFixture;

//==============================================================================
TEST_F (StateChunkLayout, HeaderTextAndTrailingZero)
{
    // A default processor is enough here, because only the shape of the chunk is checked.
    P p;
    const auto block = stateOf (p);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    // More than nine bytes means there is at least one byte of text after the eight header bytes
    // and before the trailing zero.
    ASSERT_GT (block.getSize(), 9u);

    // The first four bytes must equal these bytes in this order.
    const juce::uint8 magic[] = { 0x56, 0x43, 0x32, 0x21 };
    EXPECT_EQ (std::memcmp (bytes, magic, 4), 0);
    // Assembled byte by byte, lowest first, so the check does not depend on the byte order of the
    // machine running the test.
    const auto length = (juce::uint32) bytes[4] | (juce::uint32) bytes[5] << 8 | (juce::uint32) bytes[6] << 16 | (juce::uint32) bytes[7] << 24;
    // The stored length leaves out the eight header bytes and the one trailing zero.
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // The text is read with the stored length, so the trailing zero is not part of it.
    const juce::String text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) length);
    EXPECT_TRUE (text.startsWith ("<ZMKVell "));
    // The text must fit on one line, carry no XML declaration and hold no zero byte before its
    // end.
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_FALSE (text.containsChar ('\r'));
    EXPECT_FALSE (text.contains ("<?xml"));
    EXPECT_EQ (std::memchr (bytes + 8, 0, length), nullptr);

    const auto doc = documentOf (block);
    ASSERT_NE (doc, nullptr);
    juce::StringArray children;
    for (auto* c : doc->getChildIterator())
        children.add (c->getTagName());
    // The children must appear in this exact order.
    EXPECT_EQ (children.joinIntoString (","), "logical,presets,A,B,undo,info,param");
    EXPECT_EQ (doc->getStringAttribute ("bandGain_1"), p.param (P::gain).getText());
    // The selected parameter is never written, which is also why the round-trip tests skip
    // P::selected.
    EXPECT_FALSE (doc->hasAttribute ("bandSelected_1")) << "flag 0x400 stays out of states";
    EXPECT_EQ (doc->getChildByName ("info")->getStringAttribute ("version"), "2.0.2");
    EXPECT_EQ (doc->getChildByName ("param")->getStringAttribute ("instance"), p.getInstanceName());
}

//==============================================================================
TEST_F (StateRoundTrip, EverythingComesBack)
{
    // Builds a source that uses every section of the chunk: an edited preset that is not current,
    // A/B with B live, an undo step waiting to be redone, an editor size and an instance name.
    P source;
    auto& fe = source.getFrontEnd();
    auto& m = source.getManager();

    // A preset edited but not current, then the current one chosen.
    source.setCurrentProgram (2);
    source.setParameterFromEditor (P::q, 0.7f);
    source.changeProgramName (2, "Edited");
    source.setCurrentProgram (1);
    // The gain is given as a plain -4.5 and turned into a normalised value before it is set from
    // the editor.
    source.setParameterFromEditor (P::gain, source.param (P::gain).toNormalised (-4.5));
    {
        // A/B: B live and unlinked.
        const ParamFrontEnd::ScopedLock sl (fe.lock);
        fe.copyAToB();
        // After copyAToB the slots are the same; switching makes B live, and with abLinked false
        // the copy checks that A is stored on its own.
        fe.switchABSlot();
    }
    source.setParameterFromEditor (P::freq, source.param (P::freq).toNormalised (3300.0));
    {
        const ParamFrontEnd::ScopedLock sl (fe.lock);
        // Undoing the freq change leaves one step to redo, so the stored position falls strictly
        // between 0 and the record count.
        fe.undo(); // one step left to redo
    }
    source.storeEditorSize (640, 480);
    source.renameInstance ("Lead 2");

    const auto block = stateOf (source);
    // Counted before loading, so the copy can be compared with the state at the moment it was
    // written.
    const int records = fe.history.getNumRecords();
    const int position = fe.history.getUndoPosition();
    ASSERT_GT (position, 0);
    ASSERT_LT (position, records);

    // Edited slots are written; the current one by number and name only,
    // since its values are the live ones at the root.
    {
        const auto doc = documentOf (block);
        ASSERT_NE (doc, nullptr);
        const auto* presets = doc->getChildByName ("presets");
        ASSERT_NE (presets, nullptr);
        // Preset numbers in the file start at 1: slot index 1 is written as "2" here, and
        // PresetsActiveNumberAndPartialStates reads "2" back as slot 1.
        EXPECT_EQ (presets->getStringAttribute ("active"), "2");
        juce::StringArray numbers;
        for (auto* preset : presets->getChildIterator())
        {
            numbers.add (preset->getStringAttribute ("_No_"));
            if (preset->getStringAttribute ("_No_") == "2")
            {
                EXPECT_EQ (preset->getNumAttributes(), 2);
                EXPECT_EQ (preset->getNumChildElements(), 0);
            }
            else
            {
                EXPECT_NE (preset->getChildByName ("logical"), nullptr);
            }
        }
        // Only two entries are written: "2" for the current slot index 1 and "3" for the edited
        // slot index 2. Slots that were not touched are left out.
        EXPECT_EQ (numbers.joinIntoString (","), "2,3");
        EXPECT_EQ (doc->getChildByName ("B")->getStringAttribute ("_Active_"), "1");
        EXPECT_EQ (doc->getChildByName ("A")->getStringAttribute ("_Active_"), "0");
        // When the slots are unlinked, A carries no _Linked_ attribute.
        EXPECT_FALSE (doc->getChildByName ("A")->hasAttribute ("_Linked_"));
    }

    // The copy reads the undo section, so its history can be compared record by record below.
    auto copy = freshReaderOfUndo();
    load (*copy, block);
    auto& cm = copy->getManager();

    for (int i = 0; i < P::numParams; ++i)
    {
        if (i != P::selected)
        {
            // The tolerance allows for values being stored as display texts with the parameters'
            // digits.
            EXPECT_NEAR (copy->param (i).getValue(), source.param (i).getValue(), textPrecision) << i;
        }
    }

    // The stored "2" comes back as slot index 1.
    EXPECT_EQ (cm.currentPreset, 1);
    EXPECT_EQ (copy->getProgramName (2), "Edited");
    EXPECT_NEAR (cm.workingPresets[2].getValue (P::q), m.workingPresets[2].getValue (P::q), textPrecision);
    // Slot 1 is B, which was live when the state was written.
    EXPECT_EQ (cm.activeSlot, 1);
    EXPECT_FALSE (cm.abLinked);
    for (int i = 0; i < P::numParams; ++i)
    {
        if (i != P::selected)
        {
            EXPECT_NEAR (cm.stateA.getValue (i), m.stateA.getValue (i), textPrecision) << i;
        }
    }

    const auto& ch = copy->getFrontEnd().history;
    // Every field of every record must match, as well as the count and the position, so undo and
    // redo act the same in the copy.
    ASSERT_EQ (ch.getNumRecords(), records);
    EXPECT_EQ (ch.getUndoPosition(), position);
    for (int r = 0; r < records; ++r)
    {
        EXPECT_EQ (ch.getRecord (r).type, fe.history.getRecord (r).type) << r;
        EXPECT_EQ (ch.getRecord (r).paramIndex, fe.history.getRecord (r).paramIndex) << r;
        EXPECT_EQ (ch.getRecord (r).value, fe.history.getRecord (r).value) << r;
        EXPECT_EQ (ch.getRecord (r).paramValues, fe.history.getRecord (r).paramValues) << r;
        EXPECT_EQ (ch.getRecord (r).values, fe.history.getRecord (r).values) << r;
        EXPECT_EQ (ch.getRecord (r).presetIndex, fe.history.getRecord (r).presetIndex) << r;
        EXPECT_EQ (ch.getRecord (r).presetName, fe.history.getRecord (r).presetName) << r;
        EXPECT_EQ (ch.getRecord (r).isSlotB, fe.history.getRecord (r).isSlotB) << r;
        EXPECT_EQ (ch.getRecord (r).linked, fe.history.getRecord (r).linked) << r;
    }

    EXPECT_EQ (copy->getStateVersion(), "2.0.2");
    int w = 0, h = 0;
    ASSERT_TRUE (copy->getStoredEditorSize (w, h));
    EXPECT_EQ (w, 640);
    EXPECT_EQ (h, 480);
    // Both flags show that the param element and the editor size were read from the chunk.
    EXPECT_TRUE (copy->paramElementLoaded);
    EXPECT_TRUE (copy->editorSizeChanged);
    // The stored name is taken by the source, so the copy is numbered.
    EXPECT_EQ (copy->getInstanceName(), "Lead (1)");

    // And the loaded values reached the signal path and the host's bits.
    EXPECT_EQ (copy->countCalls (P::gain), 1);
    // After loading, the gain carries no host change flag.
    EXPECT_FALSE (copy->param (P::gain).hasChanged (ParameterChangeMask::host));
}

TEST_F (StateRoundTrip, UndoPositionRoundTripsAtZeroAndWithAFullRing)
{
    // Each case gives a number of edits and then a number of undo steps taken before the state is
    // written.
    struct Case
    {
        int changes;
        int undoSteps; // -1: all
    };

    // Four edits are below the history's limit and 300 are above it; the undo steps cover position
    // 0, a position inside the list and an untouched full list.
    const Case cases[] = { { 4, -1 }, { 4, 0 }, { 300, 0 }, { 300, 10 }, { 300, -1 } };

    for (const auto& c : cases)
    {
        P source;
        auto& history = source.getFrontEnd().history;
        juce::uint32 fakeNow = 1;
        // A fake clock that is read by reference, so the loop below can move time forward by hand.
        history.setClock ([&fakeNow] { return fakeNow; });

        for (int k = 0; k < c.changes; ++k)
        {
            // Each edit comes 5000 units after the one before it, so no two edits merge and each
            // one makes its own record.
            fakeNow += 5000; // no merging
            // Edits alternate between q and freq; k % 97 / 97 keeps the value inside 0..1.
            source.setParameterFromEditor (k % 2 == 0 ? P::q : P::freq, (float) (k % 97) / 97.0f);
        }

        if (c.undoSteps < 0)
            undoAll (source);
        else
            for (int k = 0; k < c.undoSteps; ++k)
            {
                const ParamFrontEnd::ScopedLock sl (source.getFrontEnd().lock);
                source.getFrontEnd().undo();
            }

        const int records = history.getNumRecords();
        const int position = history.getUndoPosition();
        // The history keeps at most 255 records, so 300 edits leave 255 and 4 edits leave 4.
        EXPECT_EQ (records, juce::jmin (c.changes, 255));

        auto copy = freshReaderOfUndo();
        load (*copy, stateOf (source));
        const auto& ch = copy->getFrontEnd().history;
        EXPECT_EQ (ch.getNumRecords(), records) << c.changes << "/" << c.undoSteps;
        EXPECT_EQ (ch.getUndoPosition(), position) << c.changes << "/" << c.undoSteps;
        // Undo is possible exactly when the position is above 0, so a position of 0 written after
        // undoAll must come back as 0.
        EXPECT_EQ (ch.canUndo(), position > 0);
    }
}

TEST_F (StateRoundTrip, FreshProcessorIgnoresTheUndoSection)
{
    // The source has an undo record for the q edit.
    P source;
    source.setParameterFromEditor (P::q, 0.3f);

    P fresh;
    load (fresh, stateOf (source));
    // The loaded processor has nothing to undo, yet the parameter value from the same chunk still
    // arrives.
    EXPECT_FALSE (fresh.getFrontEnd().history.canUndo());
    EXPECT_NEAR (fresh.param (P::q).getValue(), 0.3f, textPrecision);
}

//==============================================================================
TEST_F (StateReading, StatesWithoutAPositionKeepTheirOldMeaning)
{
    // Each case is an undo section wrapped in a bare root, with the record count and position
    // expected after loading.
    struct Case
    {
        const char* undo;
        int records;
        int position;
    };

    // In the first case the second of three records is marked active, so the position is 2; the
    // third record is kept but sits beyond the position, ready to be redone.
    const Case cases[] = {
        // The newest record marked active decides.
        { "<undo><ui op=\"1\" pi=\"3\" nv=\"0.25\"/><ui op=\"1\" pi=\"3\" nv=\"0.5\" active=\"1\"/><ui op=\"2\" pi=\"1\"/></undo>", 3, 2 },
        // No mark: every record is undoable.
        { "<undo><ui op=\"1\" pi=\"3\" nv=\"0.25\"/><ui op=\"4\" is_b=\"1\"/></undo>", 2, 2 },
        // A stored position wins over the mark and is kept inside the list.
        { "<undo position=\"0\"><ui op=\"1\" pi=\"3\" nv=\"0.25\" active=\"1\"/></undo>", 1, 0 },
        { "<undo position=\"99\"><ui op=\"7\" pn=\"x\"/></undo>", 1, 1 },
        { "<undo position=\"-5\"><ui op=\"7\" pn=\"x\"/></undo>", 1, 0 },
        // Unknown kinds come back as empty records of that kind.
        { "<undo><ui op=\"9\" pi=\"4\"/><UI OP=\"0\"/><other op=\"1\"/></undo>", 2, 2 },
    };

    // Each case gets a new processor that reads undo, so no history carries over from one case to
    // the next.
    for (const auto& c : cases)
    {
        auto p = freshReaderOfUndo();
        load (*p, chunkOf (juce::String ("<ZMKVell>") + c.undo + "</ZMKVell>"));
        const auto& h = p->getFrontEnd().history;
        EXPECT_EQ (h.getNumRecords(), c.records) << c.undo;
        EXPECT_EQ (h.getUndoPosition(), c.position) << c.undo;
    }

    // A kind of record that the reader does not know keeps its type 9, but its pi attribute is not
    // read, so paramIndex stays 0.
    auto p = freshReaderOfUndo();
    load (*p, chunkOf ("<ZMKVell><undo><ui op=\"9\" pi=\"4\"/></undo></ZMKVell>"));
    EXPECT_EQ (p->getFrontEnd().history.getRecord (0).type, 9);
    EXPECT_EQ (p->getFrontEnd().history.getRecord (0).paramIndex, 0);
}

TEST_F (StateReading, UndoRecordValuesAreBoundedByTheParameterList)
{
    // Kept as text so the size check below can read it with getIntValue.
    const juce::String n = "7"; // the parameter count
    auto p = freshReaderOfUndo();
    load (*p, chunkOf ("<ZMKVell><undo>"
                       "<ui op=\"8\" n=\"2000000000\" p0=\"3\" v0=\"0.5\" p1=\"-1\" v1=\"0.1\" p2=\"7\" v2=\"0.2\" p3=\"3\" v3=\"0.75\""
                       " p4=\"1\" v4=\"nan\" p5=\"2\" v5=\"1e300\" p9=\"4\" v9=\"0.9\"/>"
                       "<ui op=\"3\" pn=\"P\" ab=\"0\" pv0=\"0.5\" pv6=\"inf\" pv7=\"0.3\"/>"
                       "<ui op=\"1\" pi=\"2\" nv=\"-3\"/>"
                       "</undo></ZMKVell>"));

    const auto& h = p->getFrontEnd().history;
    // Record 0 traced entry by entry: p0=3 gives {3:0.5}; p1=-1 and p2=7 fall outside the list and
    // are dropped; p3=3 overwrites with 0.75; nan becomes 0 for index 1; 1e300 is clamped to 1 for
    // index 2; the empty entry 6 gives {0:0}; p9 is never read.
    ASSERT_EQ (h.getNumRecords(), 3);

    // At most seven entries are read; indices outside the list are dropped;
    // a later entry of the same index overwrites; values stay inside 0..1.
    const auto& multi = h.getRecord (0).paramValues;
    // (Entry 6 has neither index nor value: both read as 0.)
    EXPECT_EQ (multi, (std::map<int, float> { { 0, 0.0f }, { 1, 0.0f }, { 2, 1.0f }, { 3, 0.75f } }));

    // The op 3 record fills a vector the size of the parameter list: pv0 is kept, inf at pv6
    // becomes 0 rather than 1, and pv7 lies beyond the list.
    const auto& values = h.getRecord (1).values;
    ASSERT_EQ ((int) values.size(), n.getIntValue());
    EXPECT_EQ (values[0], 0.5f);
    EXPECT_EQ (values[6], 0.0f);
    // An nv of -3 is clamped to the lower end of 0..1.
    EXPECT_EQ (h.getRecord (2).value, 0.0f);
}

TEST_F (StateReading, DataThatIsNotOurStateResetsToDefaultWithUserPresetsFromTheFile)
{
    // A user preset numbered 1000 in the settings file. Numbers from 1000 upward map to user
    // slots, so this one lands in slot P::numFactory.
    writeFile (productSettingsFileName,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuellwoodLabs><presets>"
               "<preset _No_=\"1000\" _Name_=\"Mine\"><QuellwoodLabs bandGain_1=\"-6\"/></preset>"
               "</presets></QuellwoodLabs>\n");

    // Five blocks the reader must reject: a foreign root, a zeroed length, the header alone, text
    // that does not parse, and a wrong first magic byte.
    const juce::MemoryBlock foreignRoot = chunkOf ("<Other bandGain_1=\"3\"/>");
    juce::MemoryBlock lengthZeroBlock = chunkOf ("<ZMKVell bandGain_1=\"3\"/>");
    // Zeroes the four length bytes and leaves the text in place.
    std::memset (static_cast<char*> (lengthZeroBlock.getData()) + 4, 0, 4);
    const juce::MemoryBlock& lengthZero = lengthZeroBlock;
    const juce::MemoryBlock eightBytes (lengthZero.getData(), 8);
    const juce::MemoryBlock unparsable = chunkOf ("<ZMKVell bandGain_1=\"3\"");
    juce::MemoryBlock wrongMagicBlock = chunkOf ("<ZMKVell bandGain_1=\"3\"/>");
    // Changes only the first magic byte; the length and text stay valid.
    static_cast<char*> (wrongMagicBlock.getData())[0] = 'x';
    const juce::MemoryBlock& wrongMagic = wrongMagicBlock;

    for (const auto* block : { &foreignRoot, &lengthZero, &eightBytes, &unparsable, &wrongMagic })
    {
        P p;
        // Puts the processor away from its defaults first: program 1, B copied from A, a user
        // program and an editor size. The reset can then be seen in each of them.
        p.setCurrentProgram (1);
        {
            const ParamFrontEnd::ScopedLock sl (p.getFrontEnd().lock);
            p.getFrontEnd().copyAToB();
        }
        p.setCurrentProgram (P::numFactory);
        ASSERT_EQ (p.getCurrentProgram(), P::numFactory);
        p.storeEditorSize (300, 200);
        // Counted before loading, to show that the reset leaves the history alone.
        const int undoRecords = p.getFrontEnd().history.getNumRecords();

        load (p, *block);

        auto& m = p.getManager();
        // After a rejected block, the current preset, the A/B slot, the link and the gain are back
        // at their defaults.
        EXPECT_EQ (m.currentPreset, 0);
        EXPECT_EQ (m.activeSlot, 0);
        EXPECT_TRUE (m.abLinked);
        EXPECT_NEAR (p.plainValue (P::gain), 0.0, 1e-5);
        EXPECT_EQ (p.getProgramName (1), "Bright");
        // The reset reads the user presets from the settings file again, so slot P::numFactory is
        // "Mine" with its -6 gain.
        EXPECT_EQ (p.getProgramName (P::numFactory), "Mine") << "user slots are read again, not left empty";
        EXPECT_TRUE (m.workingPresets[P::numFactory].hasContent);
        EXPECT_NEAR (m.workingPresets[P::numFactory].getValue (P::gain), p.param (P::gain).toNormalised (-6.0), 1e-6);

        // What the reset leaves alone.
        EXPECT_EQ (p.getStateVersion(), "2.0.2");
        EXPECT_EQ (p.getFrontEnd().history.getNumRecords(), undoRecords);
        int w = 0, h = 0;
        EXPECT_TRUE (p.getStoredEditorSize (w, h));
    }
}

TEST_F (StateReading, PresetsActiveNumberAndPartialStates)
{
    struct Case
    {
        const char* active;
        int slot;
    };

    // "5000" is clamped to the last user slot; "0" and "-3" go to slot 0; "2" means slot 1; "1001"
    // maps to user slot 1, which is P::numFactory + 1.
    const Case cases[] = { { "5000", P::numFactory + P::numUser - 1 }, { "0", 0 }, { "-3", 0 }, { "2", 1 }, { "1001", P::numFactory + 1 } };
    for (const auto& c : cases)
    {
        P p;
        load (p, chunkOf (juce::String ("<ZMKVell><presets active=\"") + c.active + "\"/></ZMKVell>"));
        EXPECT_EQ (p.getCurrentProgram(), c.slot) << c.active;
    }

    // The current slot's entry brings only its name; its values are the root's.
    P p;
    // The root gain of 2.5 wins over the 9 in the current slot's entry, while the other entry's q
    // of 2.00 goes into slot index 2.
    load (p, chunkOf ("<ZMKVell bandGain_1=\"2.5\"><presets active=\"2\">"
                      "<preset _No_=\"2\" _Name_=\"Renamed\" bandGain_1=\"9\"/>"
                      "<preset _No_=\"3\" _Name_=\"Other\" bandQ_1=\"2.00\"/></presets>"
                      "<info/></ZMKVell>"));
    EXPECT_EQ (p.getProgramName (1), "Renamed");
    EXPECT_NEAR (p.plainValue (P::gain), 2.5, 1e-5);
    // The current working preset holds the live root value, not the 9 from its own entry.
    EXPECT_NEAR (p.getManager().workingPresets[1].getValue (P::gain), p.param (P::gain).getValue(), 1e-6);
    EXPECT_NEAR (p.getManager().workingPresets[2].getValue (P::q), p.param (P::q).toNormalised (2.0), 1e-6);
    // An info element without a version attribute sets the version to empty.
    EXPECT_EQ (p.getStateVersion(), "") << "an info element without version";
    EXPECT_FALSE (p.paramElementLoaded);

    // Only root attributes: the version becomes empty, the editor data stays.
    p.storeEditorSize (10, 20);
    // A root name in lower case is still accepted, since the gain of 1 is loaded.
    load (p, chunkOf ("<zmkvell bandGain_1=\"1\"/>"));
    EXPECT_NEAR (p.plainValue (P::gain), 1.0, 1e-5);
    EXPECT_EQ (p.getStateVersion(), "");
    int w = 0, h = 0;
    // Loading a chunk without editor data leaves the stored size of 10 by 20 in place.
    EXPECT_TRUE (p.getStoredEditorSize (w, h));
    EXPECT_EQ (w, 10);
}

TEST_F (StateReading, LengthBeyondTheBlockIsCutToIt)
{
    auto block = chunkOf ("<ZMKVell bandGain_1=\"-2\"/>");
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    // The length field becomes 0x000fffff, which is 1048575 bytes, far more than the block holds.
    // The reader uses the bytes that are there, and the gain still loads.
    bytes[4] = 0xff;
    bytes[5] = 0xff;
    bytes[6] = 0x0f;

    P p;
    load (p, block);
    EXPECT_NEAR (p.plainValue (P::gain), -2.0, 1e-5);
}

//==============================================================================
TEST (StateChunkText, MarkupScanBoundsWhatTheParserWouldSee)
{
    // Each case gives the deepest nesting, the most attributes on any one element, and whether the
    // markup closes.
    struct Case
    {
        const char* text;
        int depth;
        int attributes;
        bool complete;
    };

    // Quoted characters such as /, > and = inside attribute values do not count as markup, and
    // mostAttributes is the highest count on a single element, not a total.
    const Case cases[] = {
        { "<a/>", 1, 0, true },
        { "<a x=\"1\"><b/><b y='2' z=\"3\"/></a>", 2, 2, true },
        { "<a x=\"/>=\"><b y='>'><c/></b></a>", 3, 1, true },
        { "<a><b></x><c/></a>", 2, 0, true },   // any end tag closes one level
        { "<a x=\"1\"", 1, 1, false },          // cut short inside a tag
        { "<a><b/>", 2, 0, false },              // cut short after a tag
        { "text", 0, 0, false },
    };

    for (const auto& c : cases)
    {
        // A limit of 100 is far above every case, so it never cuts a scan short.
        const auto shape = StateChunk::scanMarkup (c.text, 100);
        EXPECT_EQ (shape.deepest, c.depth) << c.text;
        EXPECT_EQ (shape.mostAttributes, c.attributes) << c.text;
        EXPECT_EQ (shape.complete, c.complete) << c.text;
    }

    std::string deep;
    for (int i = 0; i < 1000; ++i)
        deep += "<a>";
    // With a limit of 32, a thousand opening tags report 33, one past the limit, rather than 1000.
    EXPECT_EQ (StateChunk::scanMarkup (deep, 32).deepest, 33);
}

TEST (StateChunkText, CrowdedElementsAreRefusedBeforeTheyAreRead)
{
    // Makes count distinct attributes, each set to "1".
    auto attributes = [] (int count)
    {
        juce::String s;
        for (int i = 0; i < count; ++i)
            s << " x" << i << "=\"1\"";
        return s;
    };

    constexpr int n = P::numParams;
    struct Case
    {
        juce::String text;
        bool accepted;
    };

    // The root may carry up to n + 32 attributes, an undo record up to 2n + 32, and a param
    // element with n + 33 is refused.
    const Case cases[] = {
        { "<ZMKVell" + attributes (n + 32) + "/>", true },
        { "<ZMKVell" + attributes (n + 33) + "/>", false },
        { "<ZMKVell><undo><ui" + attributes (2 * n + 32) + "/></undo></ZMKVell>", true },
        { "<ZMKVell><undo><ui" + attributes (2 * n + 33) + "/></undo></ZMKVell>", false },
        { "<ZMKVell><param" + attributes (n + 33) + "/></ZMKVell>", false },
    };

    for (const auto& c : cases)
    {
        const auto block = chunkOf (c.text);
        // read takes the data, its size, the expected root name and the parameter count, and
        // returns null for a text it refuses.
        EXPECT_EQ (StateChunk::read (block.getData(), (int) block.getSize(), "ZMKVell", n) != nullptr, c.accepted)
            << c.text.substring (0, 40);
    }
}

TEST_F (StateFuzz, DamagedAndMadeUpStatesNeverBreakTheProcessor)
{
    // A valid state with an edited value, a renamed preset and an editor size; it is loaded again
    // at the end to show the processor still works.
    P source;
    source.setParameterFromEditor (P::q, 0.6f);
    source.changeProgramName (2, "Named");
    source.storeEditorSize (500, 400);
    const auto valid = stateOf (source);

    P p;
    // The undo section is read too, so damaged undo data reaches the reader.
    p.getFrontEnd().undoChanged = true;

    // Made-up texts that aim at the reader's and the parser's limits.
    std::vector<std::string> hostile;
    {
        std::string deep ("<ZMKVell>");
        // Two hundred thousand nested param elements under the root.
        for (int i = 0; i < 200000; ++i)
            deep += "<param>";
        hostile.push_back (deep);

        std::string many ("<ZMKVell");
        // A hundred thousand attributes on the root.
        for (int i = 0; i < 100000; ++i)
            many += " a" + std::to_string (i) + "=\"1\"";
        hostile.push_back (many + "/>");

        // An op 8 record with 44 extra attributes whose names use capital letters, repeated 3000
        // times.
        std::string wide ("<ui op=\"8\" n=\"7\"");
        for (int k = 0; k < 22; ++k)
            wide += " P" + std::to_string (k) + "=\"1\" V" + std::to_string (k) + "=\"0.5\"";
        wide += "/>";
        std::string undo ("<ZMKVell><undo>");
        for (int i = 0; i < 3000; ++i)
            undo += wide;
        hostile.push_back (undo + "</undo></ZMKVell>");

        std::string presets ("<ZMKVell><presets active=\"1000\">");
        // Twenty thousand presets whose numbers repeat from 0 to 4999, each with a gain that
        // overflows a double.
        for (int i = 0; i < 20000; ++i)
            presets += "<preset _No_=\"" + std::to_string (i % 5000) + "\" _Name_=\"" + std::to_string (i) + "\" bandGain_1=\"1e999\"/>";
        hostile.push_back (presets + "</presets></ZMKVell>");

        // An entity defined through itself, used in an attribute value.
        hostile.push_back ("<!DOCTYPE z [<!ENTITY a \"&a;&a;\">]><ZMKVell bandGain_1=\"&a;\"/>");
        // Non-finite and overflowing numbers across the root, logical, A, B, param and info
        // elements.
        hostile.push_back ("<ZMKVell bandGain_1=\"nan\" bandFreq_1=\"inf\" bandQ_1=\"-1e308\" bandDynRatio_1=\"1e400\">"
                           "<logical bandGain_1=\"nan\" bandFreq_1=\"1e309\"/><A _Active_=\"0\" _Linked_=\"0\" bandGain_1=\"nan\"/>"
                           "<B _Active_=\"7\"/><param instance=\"\"/><info version=\"99999999999999999999.1\"/></ZMKVell>");
        // Op values at both ends of the int range.
        hostile.push_back ("<ZMKVell><undo><ui op=\"3\" ab=\"0\" pv0=\"nan\"/><ui op=\"2147483647\"/><ui op=\"-2147483648\"/></undo></ZMKVell>");
    }

    // A fixed seed gives the same inputs on every run, so a failing input index can be found
    // again.
    std::mt19937 random (20261214u);
    auto randomBytes = [&random] (size_t n)
    {
        juce::MemoryBlock b (n);
        for (size_t i = 0; i < n; ++i)
            static_cast<juce::uint8*> (b.getData())[i] = (juce::uint8) random();
        return b;
    };

    std::vector<juce::MemoryBlock> inputs;
    for (const auto& text : hostile)
        inputs.push_back (chunkOf (juce::String::fromUTF8 (text.data(), (int) text.size())));

    // Five kinds of damage take turns, so each kind is made 60 times.
    for (int i = 0; i < 300; ++i)
    {
        const auto size = valid.getSize();
        switch (i % 5)
        {
            case 0: // random bytes, some with our magic
            {
                // Up to 63 random bytes; on even i, blocks of at least four bytes start with the
                // real magic, so they get past the first check.
                auto b = randomBytes ((size_t) (random() % 64));
                if (i % 2 == 0 && b.getSize() >= 4)
                    std::memcpy (b.getData(), valid.getData(), 4);
                inputs.push_back (b);
                break;
            }
            case 1: // cut short anywhere
                // The size is always below that of the valid block, so some bytes are always cut.
                inputs.emplace_back (valid.getData(), (size_t) random() % size);
                break;
            case 2: // bit flips
            {
                juce::MemoryBlock b (valid);
                // Between one and eight single-bit flips, anywhere in the block including the
                // header.
                for (int k = 0; k < 1 + i % 8; ++k)
                    static_cast<juce::uint8*> (b.getData())[random() % size] ^= (juce::uint8) (1u << (random() % 8));
                inputs.push_back (b);
                break;
            }
            case 3: // oversized: junk after the text, a length beyond everything
            {
                juce::MemoryBlock b (valid);
                // Appends 1000 random bytes after the trailing zero.
                b.append (randomBytes (1000 + (size_t) (random() % 5000)).getData(), 1000);
                // Byte 7 is the highest length byte; a value below 0x80 keeps the length positive
                // as an int while usually pointing far past the block.
                static_cast<juce::uint8*> (b.getData())[7] = (juce::uint8) (random() % 0x80);
                inputs.push_back (b);
                break;
            }
            default: // a byte of the text replaced by markup
            {
                juce::MemoryBlock b (valid);
                static const char markup[] = "<>/\"'=&;!?\0";
                // The index runs from 8 to size - 2, so the header and the trailing zero stay
                // intact; the explicit zero in markup can also be chosen, while the string's own
                // terminator cannot.
                static_cast<char*> (b.getData())[8 + random() % (size - 9)] = markup[random() % (sizeof (markup) - 1)];
                inputs.push_back (b);
                break;
            }
        }
    }

    // Each load must take under two seconds and all loads together under ten, so slow input fails
    // the test even when it does not crash.
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const auto before = std::chrono::steady_clock::now();
        load (p, inputs[i]);
        const auto took = std::chrono::duration<double> (std::chrono::steady_clock::now() - before).count();
        EXPECT_LT (took, 2.0) << "input " << i << " took " << took << " s";
        expectAllFinite (p);
        // Whatever is loaded, the current program stays a valid index.
        ASSERT_GE (p.getCurrentProgram(), 0);
        ASSERT_LT (p.getCurrentProgram(), p.getNumPrograms());
    }
    EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(), 10.0);

    // Still a working processor whose own state reads back.
    load (p, valid);
    EXPECT_EQ (p.getProgramName (2), "Named");
    const auto again = stateOf (p);
    // The processor's own state, written after all those loads, is accepted by read.
    EXPECT_NE (StateChunk::read (again.getData(), (int) again.getSize(), "ZMKVell", P::numParams), nullptr);
}
