// The state code: its one-line form, the copy/paste round trip on the
// product's 73 parameters, the forms a pasted text may take, and hostile
// texts that must leave the state exactly as it was.
#include "framework/editor/actions/StateCode.h"
#include "framework/processor/settings/LocalData.h"
#include "framework/processor/state/StateChunk.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using Processor = QuellwoodLabsTemplateAudioProcessor;

/** Every parameter's normalised value, for exact comparison. */
std::vector<float> liveValues (Processor& p)
{
    std::vector<float> v;
    for (int i = 0; i < paramCount; ++i)
        v.push_back (p.getManager().getParameter (i).getValue());
    return v;
}

/** Every parameter at a value of its own: a different one per seed. */
void scramble (Processor& p, int seed)
{
    juce::Random random (seed);
    for (int i = 0; i < paramCount; ++i)
        p.getManager().getParameter (i).setValue (true, random.nextFloat());
}

int records (Processor& p) { return p.getFrontEnd().history.getNumRecords(); }

juce::String codeOf (Processor& p) { return StateCode::write (p.getFrontEnd()); }

/** The code of a state different from the processor's present one. */
juce::String otherCode (Processor& p, int seed)
{
    const auto keep = liveValues (p);
    scramble (p, seed);
    const auto code = codeOf (p);
    for (int i = 0; i < paramCount; ++i)
        p.getManager().getParameter (i).setValue (true, keep[(size_t) i]);
    return code;
}
} // namespace

TEST (StateCode, IsOneElementOnOneLineWithEveryParameterInListOrder)
{
    Processor p;
    const auto code = codeOf (p);

    EXPECT_TRUE (code.startsWith ("<ZMKVell bandSelected_1=\"")) << code;
    EXPECT_TRUE (code.endsWith ("\"/>")) << code;
    EXPECT_FALSE (code.containsAnyOf ("\r\n"));
    EXPECT_FALSE (code.contains ("<?xml"));

    const auto element = juce::parseXML (code);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "ZMKVell");
    ASSERT_EQ (element->getNumAttributes(), paramCount);

    for (int i = 0; i < paramCount; ++i)
    {
        const auto& param = p.getManager().getParameter (i);
        EXPECT_EQ (element->getAttributeName (i), param.getId());
        EXPECT_EQ (element->getAttributeValue (i), param.normalisedToText (param.getValue()));
    }
}

TEST (StateCode, CopyThenPasteRestoresEveryParameterWithOneUndoRecord)
{
    for (int seed : { 1, 2, 3, 4, 5 })
    {
        SCOPED_TRACE (seed);
        Processor p;

        // A state whose values came from a code (what a user pastes) is
        // restored bit for bit.
        scramble (p, seed);
        ASSERT_TRUE (StateCode::paste (p.getFrontEnd(), codeOf (p)));
        const auto code = codeOf (p);
        const auto wanted = liveValues (p);

        std::vector<double> processing;
        for (int i = 0; i < paramCount; ++i)
            processing.push_back (p.getManager().getParameter (i).getProcessingValue());

        scramble (p, seed + 100);
        const auto scrambled = liveValues (p);
        const int before = records (p);

        ASSERT_TRUE (StateCode::paste (p.getFrontEnd(), code));

        EXPECT_EQ (liveValues (p), wanted);
        for (int i = 0; i < paramCount; ++i)
            EXPECT_EQ (p.getManager().getParameter (i).getProcessingValue(), processing[(size_t) i]) << i;
        EXPECT_EQ (codeOf (p), code);
        EXPECT_EQ (records (p), before + 1);
        EXPECT_TRUE (p.getFrontEnd().undoChanged.load());

        // The one record takes the paste back whole.
        ASSERT_TRUE (p.getFrontEnd().undo());
        EXPECT_EQ (liveValues (p), scrambled);
    }
}

TEST (StateCode, PasteOfArbitraryValuesKeepsWhatTheyMeanToTheSignalPath)
{
    // Values set by dragging are finer than their text; the code carries
    // them to the parameter's own digits, which is all the signal path uses.
    Processor p;
    scramble (p, 42);
    const auto code = codeOf (p);

    std::vector<double> processing;
    for (int i = 0; i < paramCount; ++i)
        processing.push_back (p.getManager().getParameter (i).getProcessingValue());

    Processor other;
    ASSERT_TRUE (StateCode::paste (other.getFrontEnd(), code));

    for (int i = 0; i < paramCount; ++i)
    {
        const auto& param = other.getManager().getParameter (i);
        if (param.getNumSteps() == 0)
            EXPECT_EQ (param.getProcessingValue(), processing[(size_t) i]) << param.getId();
        else
            EXPECT_EQ (param.getProcessingInt(), (int) std::floor (processing[(size_t) i] + 0.5)) << param.getId();
    }
    EXPECT_EQ (codeOf (other), code);
}

TEST (StateCode, PasteRecomputesTheABAndModifiedFlags)
{
    Processor p;
    auto& fe = p.getFrontEnd();
    const auto code = codeOf (p);  // the default preset's own values

    scramble (p, 7);
    fe.abIdentical = false;
    fe.presetModifiedFlag = true;

    ASSERT_TRUE (StateCode::paste (fe, code));
    EXPECT_FALSE (fe.presetModifiedFlag.load());
    EXPECT_TRUE (fe.abIdentical.load()); // A and B are still linked copies of the default
}

TEST (StateCode, AcceptedForms)
{
    struct Case
    {
        const char* what;
        std::function<juce::String (const juce::String& code)> text;
    };

    const Case cases[] = {
        { "the code alone", [] (const juce::String& c) { return c; } },
        { "words before and after",
          [] (const juce::String& c) { return "Here is my mix bus setting:\n\n" + c + "\n\nHave fun!"; } },
        { "an e-mail body", [] (const juce::String& c)
          { return "-------- copy code below this line --------\n\n" + c + "\n\n-------- copy code above this line --------\n\n\n"; } },
        { "lower-case element name", [] (const juce::String& c) { return c.replace ("<ZMKVell", "<zmkvell"); } },
        { "upper-case element name", [] (const juce::String& c) { return "x " + c.replace ("<ZMKVell", "<ZMKVELL"); } },
        { "a preset entry of the user-preset file",
          [] (const juce::String& c) { return "<preset _No_=\"1000\">" + c.replace ("<ZMKVell", "<QuellwoodLabs") + "</preset>"; } },
        { "wrapped over lines by a mail program", [] (const juce::String& c) { return c.replace ("\" ", "\"\r\n "); } },
        { "attribute names in another case", [] (const juce::String& c) { return c.replace ("bandGain_1=", "BANDGAIN_1="); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Processor p;
        const auto code = otherCode (p, 11);
        const int before = records (p);

        ASSERT_TRUE (StateCode::paste (p.getFrontEnd(), c.text (code)));
        EXPECT_EQ (codeOf (p), code);
        EXPECT_EQ (records (p), before + 1);
    }
}

TEST (StateCode, HostileTextsLeaveTheStateUntouched)
{
    Processor reference;
    const auto good = otherCode (reference, 5);

    const juce::String words ("lorem ipsum dolor sit amet ");
    const auto huge = juce::String::repeatedString (words, StateCode::maxTextLength / words.length() + 1);

    juce::String deep ("<ZMKVell bandGain_1=\"3.0\">");
    for (int i = 0; i < 5000; ++i)
        deep << "<a>";
    deep << "<a/>";

    juce::String crowded ("<ZMKVell");
    for (int i = 0; i < 5000; ++i)
        crowded << " a" << i << "=\"1\"";
    crowded << "/>";

    juce::String longValue ("<ZMKVell bandGain_1=\"");
    longValue << juce::String::repeatedString ("1", StateCode::maxCodeLength) << "\"/>";

    const juce::String texts[] = {
        "",
        "garbage",
        "Hello, here is the code I promised: (sorry, forgot to paste it)",
        good.substring (0, good.length() / 2),                               // cut short
        good.substring (0, good.length() - 2),                               // without its "/>"
        good.replace ("/>", ">"),                                            // never closed
        huge,                                                                // too long to search
        huge.substring (0, 1000) + good + huge,                              // a code inside too much text
        deep,                                                                // nested deeply
        "<ZMKVell bandGain_1=\"3.0\"><ZMKVell bandGain_1=\"6.0\"/></ZMKVell>", // nested codes
        "<ZMKVell bandGain_1=\"3.0\"><logical bandGain_1=\"6\"/>",           // a child element
        crowded,                                                             // too many attributes
        longValue,                                                           // longer than any code
        good.replace ("<ZMKVell", "<OtherProduct"),                          // another product's code
        good.replace ("<ZMKVell", "<ZMKVellX"),                              // a name that only begins like ours
        good.replace ("<ZMKVell", "<ZMK Vell"),
        "<ZMKVell unknown=\"1\" other=\"2\"/>",                              // names none of our parameters
        "<ZMKVell/>",
        "<ZMKVell bandGain_1=\"nan\"/>",                                    // non-finite values
        "<ZMKVell bandGain_1=\"inf\"/>",
        "<ZMKVell bandGain_1=\"-inf\"/>",
        "<ZMKVell bandGain_1=\"1e999\"/>",
        "<ZMKVell bandType_1=\"Wobble\"/>",                                  // a label the parameter lacks
        "<ZMKVell bandGain_1=\"\"/>",
        "<!DOCTYPE z [<!ENTITY e \"6\">]><ZMKVell bandGain_1=\"&e;\"/>",     // entities
        "<ZMKVell bandGain_1=\"&e;\"/>",
        "<ZMKVell bandGain_1=\"3\" bandGain_1=\"4\"",                        // broken markup
        "<ZMKVell bandGain_1='3' <x/>",
        "<QuellwoodLabs><preset/></QuellwoodLabs>",
        "<ZMKVell bandGain_1=\"3.0\"> <?x?>text<b/>",                       // a processing instruction
        "<ZMKVell bandGain_1=\"3.0\"><?x?></ZMKVell><z/>",
    };

    for (const auto& text : texts)
    {
        SCOPED_TRACE (text.substring (0, 120));
        Processor p;
        scramble (p, 9);
        const auto values = liveValues (p);
        const int before = records (p);
        p.getFrontEnd().undoChanged = false;

        StateCode::Reading reading;
        EXPECT_EQ (StateCode::find (text, p.getManager(), &reading), nullptr);
        EXPECT_FALSE (reading);
        EXPECT_FALSE (StateCode::paste (p.getFrontEnd(), text));
        EXPECT_EQ (liveValues (p), values);
        EXPECT_EQ (records (p), before);
        EXPECT_FALSE (p.getFrontEnd().undoChanged.load());
    }
}

TEST (StateCode, ValuesThatDoNotReadKeepTheirParametersAndAreNamedInListOrder)
{
    Processor p;
    const auto code = otherCode (p, 13);
    const auto damaged = code.replace ("bandType_2=\"", "bandType_2=\"Wobble")
                             .replace ("bandGain_1=\"", "bandGain_1=\"nan")
                             .replace ("qualityParam=\"", "qualityParam=\"x");

    Processor whole;
    ASSERT_TRUE (StateCode::paste (whole.getFrontEnd(), code));
    const auto wanted = liveValues (whole);
    const auto before = liveValues (p);

    const auto reading = StateCode::paste (p.getFrontEnd(), damaged);
    ASSERT_TRUE (reading);
    EXPECT_EQ (reading.unreadableIds, juce::StringArray ({ "bandGain_1", "bandType_2", "qualityParam" }));

    for (int i = 0; i < paramCount; ++i)
    {
        const auto& id = p.getManager().getParameter (i).getId();
        EXPECT_EQ (liveValues (p)[(size_t) i], reading.unreadableIds.contains (id) ? before[(size_t) i] : wanted[(size_t) i]) << id;
    }
}

TEST (StateCode, OverlongUtf8AroundTheCodeIsReadSafely)
{
    // Another program may put overlong UTF-8 on the clipboard (U+A28A in
    // four bytes); juce::String keeps it and then undersizes its copies.
    Processor p;
    const auto code = otherCode (p, 3);
    const char overlong[] = "\xf0\x8a\x8a\x8a";
    const auto noise = juce::String::fromUTF8 (overlong, 4);

    ASSERT_TRUE (StateCode::paste (p.getFrontEnd(), noise + noise + " " + code + noise));
    EXPECT_EQ (codeOf (p), code);

    const auto entry = noise + "<QuellwoodLabs bandGain_1=\"2.0\" x=\"" + noise + noise + "\"/>" + noise;
    ASSERT_TRUE (StateCode::paste (p.getFrontEnd(), entry));
    EXPECT_EQ (p.getManager().getParameter (bandParam (0, paramBandGain)).getText(), "2.0");
}

TEST (StateCode, ValuesThatNeedEscapingSurviveTheWriter)
{
    // No value text of ours needs escaping; the writer's escaping still
    // reads back through the reader.
    const juce::String text = "<ZMKVell bandGain_1=\"&#x33;.0\" bandType_1=\"H&#105;gh S\"/>";
    Processor p;
    ASSERT_TRUE (StateCode::paste (p.getFrontEnd(), text));
    EXPECT_EQ (p.getManager().getParameter (bandParam (0, paramBandGain)).getText(), "3.0");
    EXPECT_EQ (p.getManager().getParameter (bandParam (0, paramBandType)).getText(), "High S");
}

TEST (StateCode, StoredStatesWithAProcessingInstructionInsideAnElementAreRefused)
{
    // The same reader guards the host's stored states: JUCE's parser never
    // returns from such a text, which would hang the host loading a project.
    for (const juce::String text : { "<ZMKVell> <?x?>text</ZMKVell>", "<ZMKVell><A/><?pi data?>b<B/></ZMKVell>" })
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (StateChunk::readText (text, "ZMKVell", paramCount), nullptr);

        juce::MemoryBlock chunk;
        StateChunk::write (juce::XmlElement ("ZMKVell"), chunk);
        const auto* header = static_cast<const char*> (chunk.getData());
        juce::MemoryBlock hostile (header, (size_t) StateChunk::headerSize);
        hostile.append (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
        const auto length = (juce::uint32) text.getNumBytesAsUTF8();
        for (int i = 0; i < 4; ++i)
            static_cast<juce::uint8*> (hostile.getData())[4 + i] = (juce::uint8) (length >> (8 * i));

        EXPECT_EQ (StateChunk::read (hostile.getData(), (int) hostile.getSize(), "ZMKVell", paramCount), nullptr);
    }

    // So do the settings files, which a local data package may bring in.
    const auto file = juce::File::createTempFile (".conf");
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\"?>\n<QuellwoodLabs> <?x?>text<presets/></QuellwoodLabs>"));
    EXPECT_EQ (parseConfigFile (file, true), nullptr);
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\"?>\n<QuellwoodLabs><presets/></QuellwoodLabs>"));
    EXPECT_NE (parseConfigFile (file, true), nullptr);
    file.deleteFile();

    // A declaration before the root is still read.
    EXPECT_NE (StateChunk::readText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZMKVell a=\"1\"/>", "ZMKVell", paramCount),
               nullptr);
}
