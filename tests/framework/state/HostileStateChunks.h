// State chunks that aim at the road from a host's bytes to text: ill-formed
// UTF-8 (overlong forms above all, which JUCE's own check lets through) at
// every place a text of the state is read, texts beyond the reader's size
// limit and lengths that lie. Each must be refused as a whole, so that the
// processor does exactly what a chunk of another product makes it do.
//
// Shared by the framework's suite (a small product, also run under
// AddressSanitizer by the fuzzing build) and the product's suite.
#pragma once

#include "framework/processor/host/QuellwoodLabsAudioProcessor.h"
#include "framework/processor/state/StateChunk.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace HostileStateChunks
{
struct Bytes
{
    const char* what;
    std::string bytes;
};

/** What strict UTF-8 refuses: every overlong length, surrogates, code
    points beyond U+10FFFF, bytes that never start a character, and
    sequences cut short. */
inline const std::vector<Bytes>& illFormed()
{
    static const std::vector<Bytes> sequences {
        { "overlong NUL C0 80", "\xc0\x80" },
        { "overlong 'A' C1 81", "\xc1\x81" },
        { "overlong C1 BF", "\xc1\xbf" },
        { "overlong NUL E0 80 80", "\xe0\x80\x80" },
        { "overlong E0 9F BF", "\xe0\x9f\xbf" },
        { "overlong NUL F0 80 80 80", "\xf0\x80\x80\x80" },
        { "overlong F0 8F BF BF", "\xf0\x8f\xbf\xbf" },
        { "surrogate ED A0 80", "\xed\xa0\x80" },
        { "surrogate ED BF BF", "\xed\xbf\xbf" },
        { "beyond U+10FFFF F4 90 80 80", "\xf4\x90\x80\x80" },
        { "five-byte lead F8", "\xf8\x88\x80\x80\x80" },
        { "byte FF", "\xff" },
        { "lone continuation 80", "\x80" },
        { "cut two-byte C3", "\xc3" },
        { "cut three-byte E2 82", "\xe2\x82" },
        { "cut four-byte F0 9F 98", "\xf0\x9f\x98" },
    };
    return sequences;
}

/** A state text we accept as it stands, with '@' where the hostile bytes go. */
inline const std::vector<Bytes>& places()
{
    static const std::vector<Bytes> texts {
        { "blanks before the XML", "  @ <ZMKVell bandGain_1=\"3\"/>" },
        { "after the declaration", "<?xml version=\"1.0\"?>@<ZMKVell bandGain_1=\"3\"/>" },
        { "a long root attribute", " <ZMKVell a=\"@" + std::string (4000, 'A') + "\"/>" },
        { "parameter text", "<ZMKVell bandGain_1=\"@3 dB\"/>" },
        { "plain value", "<ZMKVell><logical bandGain_1=\"@3\"/></ZMKVell>" },
        { "_Partial_", "<ZMKVell _Partial_=\"@1\" bandGain_1=\"3\"/>" },
        { "_Active_", "<ZMKVell><A _Active_=\"@0\"/></ZMKVell>" },
        { "_Linked_", "<ZMKVell><B _Active_=\"0\" _Linked_=\"@1\"/></ZMKVell>" },
        { "_Deleted_", "<ZMKVell><presets active=\"1000\"><preset _No_=\"1000\" _Deleted_=\"@1\"/></presets></ZMKVell>" },
        { "_Name_", "<ZMKVell><presets active=\"1\"><preset _No_=\"2\" _Name_=\"@Mine\"/></presets></ZMKVell>" },
        { "ab", "<ZMKVell><undo><ui op=\"5\" ab=\"@1\"/></undo></ZMKVell>" },
        { "is_b", "<ZMKVell><undo><ui op=\"4\" is_b=\"@1\"/></undo></ZMKVell>" },
        { "pn", "<ZMKVell><undo><ui op=\"7\" pn=\"@Mine\"/></undo></ZMKVell>" },
        { "undo position", "<ZMKVell><undo position=\"@1\"><ui op=\"4\"/></undo></ZMKVell>" },
        { "instance", "<ZMKVell><param instance=\"@Mine\"/></ZMKVell>" },
        { "version", "<ZMKVell><info version=\"@1.0.0\"/></ZMKVell>" },
        { "attribute name", "<ZMKVell b@=\"1\"/>" },
        { "element name", "<ZMKVell><A@/></ZMKVell>" },
        { "text between elements", "<ZMKVell>@<A/></ZMKVell>" },
        { "after the root", "<ZMKVell/>@" },
    };
    return texts;
}

inline std::string placed (const std::string& text, const std::string& bytes)
{
    auto s = text;
    s.replace (s.find ('@'), 1, bytes);
    return s;
}

/** A chunk as the writer lays it out, with the given value in the length field. */
inline juce::MemoryBlock chunkWithLength (const std::string& text, juce::uint32 length)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt ((int) StateChunk::magic);
    out.writeInt ((int) length);
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();
    return block;
}

inline juce::MemoryBlock chunkOf (const std::string& text)
{
    return chunkWithLength (text, (juce::uint32) text.size());
}

struct Case
{
    std::string what;
    juce::MemoryBlock chunk;
};

/** Every hostile chunk: each ill-formed sequence at each place, then the
    sizes and lengths. */
inline std::vector<Case> cases()
{
    std::vector<Case> all;

    for (const auto& place : places())
        for (const auto& sequence : illFormed())
            all.push_back ({ std::string (sequence.what) + " in " + place.what, chunkOf (placed (place.bytes, sequence.bytes)) });

    const std::string overlong ("\xc0\x80");
    const std::string valid = "<ZMKVell bandGain_1=\"3\"/>";
    const auto limit = StateChunk::maxTextBytes;
    const auto padded = [] (size_t size)
    {
        // A state whose one attribute fills it to size bytes.
        const std::string head = "<ZMKVell a=\"", tail = "\"/>";
        return head + std::string (size - head.size() - tail.size(), 'A') + tail;
    };

    all.push_back ({ "one byte over the size limit", chunkOf (padded (limit + 1)) });

    // The length field claims more than the limit over a block that holds
    // it, though a 0 byte ends the text early: refused before any scan.
    all.push_back ({ "a length beyond the limit before an early 0 byte",
                     chunkOf (valid + std::string (1, '\0') + std::string (limit, ' ')) });

    all.push_back ({ "a length beyond the block over an overlong form",
                     chunkWithLength ("<ZMKVell a=\"" + overlong + "\"/>", 0x7fffffffu) });
    all.push_back ({ "a length that cuts a character in two",
                     chunkWithLength ("<ZMKVell a=\"\xe2\x82\xac\"/>", 14) });
    all.push_back ({ "a negative length", chunkWithLength (valid, 0x80000000u) });
    all.push_back ({ "a length of -1", chunkWithLength (valid, 0xffffffffu) });
    all.push_back ({ "a length of 0", chunkWithLength (valid, 0) });
    all.push_back ({ "the text alone without its 0 byte, overlong at its end",
                     juce::MemoryBlock (chunkOf (valid + overlong).getData(), 8 + valid.size() + overlong.size()) });
    return all;
}

inline juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void load (juce::AudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

/** Each place holds a text we accept once the hostile bytes are left out,
    so a refusal in the table is the decoder's and nothing else's. */
inline void expectPlacesAcceptedWhenClean (int numParams)
{
    for (const auto& place : places())
    {
        const auto chunk = chunkOf (placed (place.bytes, {}));
        EXPECT_NE (StateChunk::read (chunk.getData(), (int) chunk.getSize(), "ZMKVell", numParams), nullptr) << place.what;
    }
}

/** Gives p the user's own data (a preset saved to userFile in userSlot,
    edits of the two parameters with undo steps, A and B apart, a window size
    and an instance name), then loads that state and one hostile chunk for
    every case: each must leave exactly the state that a chunk of another
    product leaves (the reset to the Default preset) with the user's data
    kept, within a bound that only a hang exceeds. */
inline void expectEachRefusedWithTheUsersDataKept (QuellwoodLabsAudioProcessor& p, int userSlot, int first, int second,
                                                   const juce::File& userFile)
{
    auto& fe = p.getFrontEnd();
    fe.selectPreset (userSlot);
    p.setParameterFromEditor (first, 0.8f);
    fe.renamePreset (userSlot, "Mine");
    ASSERT_TRUE (fe.saveCurrentPreset());
    p.setParameterFromEditor (second, 0.6f);
    fe.switchABSlot();
    p.setParameterFromEditor (first, 0.3f);
    p.storeEditorSize (500, 400);
    p.renameInstance ("Lead vocal");

    juce::MemoryBlock fileBefore, fileNow;
    ASSERT_TRUE (userFile.loadFileAsData (fileBefore));
    const int records = fe.history.getNumRecords();
    const int position = fe.history.getUndoPosition();
    ASSERT_GT (records, 3);
    const auto name = p.getInstanceName();

    // Loading the user's state again for each case must not touch the undo
    // history; the editor's refresh would have cleared this by now.
    fe.undoChanged = false;
    const auto userState = stateOf (p);

    auto expectUsersDataKept = [&]
    {
        fileNow.reset();
        userFile.loadFileAsData (fileNow);
        EXPECT_EQ (fileNow, fileBefore);
        EXPECT_EQ (p.getProgramName (userSlot), "Mine");
        EXPECT_EQ (fe.history.getNumRecords(), records);
        EXPECT_EQ (fe.history.getUndoPosition(), position);
        EXPECT_EQ (p.getInstanceName(), name);
        EXPECT_EQ (p.getStateVersion(), "2.0.2");

        int width = 0, height = 0;
        EXPECT_TRUE (p.getStoredEditorSize (width, height));
        EXPECT_EQ (width, 500);
        EXPECT_EQ (height, 400);

        auto& m = p.getManager();
        for (int i = 0; i < m.capacity; ++i)
            EXPECT_TRUE (std::isfinite (m.getParameter (i).getValue())) << i;
    };

    load (p, userState);
    load (p, chunkOf ("<OtherProduct bandGain_1=\"3\"/>"));
    const auto neutral = stateOf (p);
    expectUsersDataKept();

    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.what);
        load (p, userState);

        const auto start = std::chrono::steady_clock::now();
        load (p, c.chunk);
        const auto took = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        EXPECT_LT (took, 10.0) << "hang";

        EXPECT_EQ (stateOf (p), neutral);
        expectUsersDataKept();
    }
}
} // namespace HostileStateChunks
