/*
 * Tests OutsideText, the gate for text and files that come from outside the program. One shared
 * table of byte sequences, each marked well-formed or not, drives both the strict UTF-8 check and
 * the all-or-nothing decode, which must agree with each other and with the table. The replacing
 * decode must turn the same inputs into output that is itself strict UTF-8 and that JUCE measures
 * and cuts without reading past it. File reading is tried against a regular file, links, a FIFO, a
 * device, a folder and missing paths, each with its own result and a byte bound.
 */
#include "framework/processor/support/OutsideText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>

namespace
{
struct Bytes
{
    const char* what;
    // Held as std::string with explicit lengths, so the NUL case keeps its embedded zero byte.
    std::string bytes;
    bool wellFormed;
};

// The boundaries of the standard's table of well-formed sequences, and the
// forms JUCE's own check lets through.
const Bytes cases[] = {
    { "empty",                         "",                          true },
    { "ASCII",                         "abc <x/>",                  true },
    { "two bytes, lowest",             "\xc2\x80",                  true },
    { "two bytes, highest",            "\xdf\xbf",                  true },
    { "three bytes, lowest",           "\xe0\xa0\x80",              true },
    { "last before surrogates",        "\xed\x9f\xbf",              true },
    { "first after surrogates",        "\xee\x80\x80",              true },
    { "four bytes, lowest",            "\xf0\x90\x80\x80",          true },
    { "U+10FFFF",                      "\xf4\x8f\xbf\xbf",          true },
    { "overlong NUL",                  "\xc0\x80",                  false },
    { "overlong 'A'",                  "\xc1\x81",                  false },
    { "overlong three bytes",          "\xe0\x80\x80",              false },
    { "overlong three bytes, highest", "\xe0\x9f\xbf",              false },
    { "overlong four bytes",           "\xf0\x80\x80\x80",          false },
    { "overlong four bytes, highest",  "\xf0\x8f\xbf\xbf",          false },
    { "high surrogate",                "\xed\xa0\x80",              false },
    { "low surrogate",                 "\xed\xbf\xbf",              false },
    { "above U+10FFFF",                "\xf4\x90\x80\x80",          false },
    { "five-byte lead",                "\xf8\x88\x80\x80\x80",      false },
    { "lone continuation",             "\x80",                      false },
    { "cut short",                     "a\xe2\x82",                 false },
    { "lead then ASCII",               "\xc3(",                     false },
    { "NUL",                           std::string ("a\0b", 3),     false },
    { "overlong inside a value",       "<ZMKVell a=\"\xc0\x80" "AAAA\"/>", false },
};
} // namespace

TEST (OutsideText, AcceptsExactlyTheWellFormedSequences)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (OutsideText::isStrictUtf8 (c.bytes.data(), c.bytes.size()), c.wellFormed);

        // The string starts non-empty, so a failed decode is shown to clear it rather than leave
        // it.
        juce::String text ("left over");
        EXPECT_EQ (OutsideText::decode (c.bytes.data(), c.bytes.size(), text), c.wellFormed);

        if (c.wellFormed)
        {
            // A good decode round-trips byte for byte.
            EXPECT_EQ (std::string (text.toRawUTF8()), c.bytes);
        }
        else
        {
            EXPECT_TRUE (text.isEmpty());
        }
    }
}

TEST (OutsideText, ReplacingKeepsTheGoodTextAndIsSafeToCut)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // decodeReplacing has no failure result; bad input only costs replacement characters.
        const auto text = OutsideText::decodeReplacing (c.bytes.data(), c.bytes.size());
        const auto* raw = text.toRawUTF8();
        const auto size = std::strlen (raw);

        // What comes out is itself well-formed, and its length in bytes is
        // what JUCE measures, so cutting it stays inside its buffer.
        EXPECT_TRUE (OutsideText::isStrictUtf8 (raw, size));
        // Equal sizes mean no NUL survives inside the output, where strlen would stop early.
        EXPECT_EQ (text.getNumBytesAsUTF8(), size);
        // jmax covers the empty string, whose substring from 1 has length 0, not -1.
        EXPECT_EQ (text.substring (1).length(), juce::jmax (0, text.length() - 1));

        if (c.wellFormed)
        {
            EXPECT_EQ (std::string (raw), c.bytes);
        }
    }

    // One bad byte costs one replacement and hides nothing after it.
    const std::string mixed = "a\xc0\x80" "b\xe2\x82\xac";
    // The overlong pair counts as two bad bytes, hence two replacement characters before b; the
    // valid three-byte character at the end passes unchanged.
    EXPECT_EQ (OutsideText::decodeReplacing (mixed.data(), mixed.size()),
               juce::String (juce::CharPointer_UTF8 ("a\xef\xbf\xbd\xef\xbf\xbd" "b\xe2\x82\xac")));
}

TEST (OutsideText, ReadsOnlyRegularFilesWithinTheirBound)
{
    // createTempFile only picks an unused name; the folder itself is made on the next line.
    const auto folder = juce::File::createTempFile ("outside-files");
    ASSERT_TRUE (folder.createDirectory());

    const auto regular = folder.getChildFile ("regular.conf");
    ASSERT_TRUE (regular.replaceWithText ("<QuellwoodLabs/>"));
    const auto fifo = folder.getChildFile ("fifo.conf");
    // mkfifo makes a named pipe with no writer, which must be refused as not regular.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto device = folder.getChildFile ("zero.conf");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, true));
    const auto linked = folder.getChildFile ("linked.conf");
    // A link to a regular file is followed and read like the file itself.
    ASSERT_TRUE (regular.createSymbolicLink (linked, true));

    using R = OutsideText::FileRead;
    // 16 is the byte length of the written text: a bound of 16 accepts it, 15 gives tooLarge, and
    // a path below a file counts as missing.
    const struct { const char* what; juce::File file; size_t max; R expected; size_t size; } files[] = {
        { "regular",                regular,                          1024, R::ok,         16 },
        { "exactly at the bound",   regular,                          16,   R::ok,         16 },
        { "one byte over",          regular,                          15,   R::tooLarge,   0 },
        { "a link to a file",       linked,                           1024, R::ok,         16 },
        { "FIFO, nobody writing",   fifo,                             1024, R::notRegular, 0 },
        { "link to /dev/zero",      device,                           1024, R::notRegular, 0 },
        { "folder",                 folder,                           1024, R::notRegular, 0 },
        { "missing",                folder.getChildFile ("none"),     1024, R::missing,    0 },
        { "below a file",           regular.getChildFile ("x"),       1024, R::missing,    0 },
    };

    for (const auto& f : files)
    {
        SCOPED_TRACE (f.what);
        // Five stale bytes show that every failure leaves the block empty and a success replaces
        // it, 16 bytes, not 21.
        juce::MemoryBlock bytes ("stale", 5);
        EXPECT_EQ (OutsideText::readRegularFile (f.file, f.max, bytes), f.expected);
        EXPECT_EQ (bytes.getSize(), f.size);
    }

    folder.deleteRecursively();
}
