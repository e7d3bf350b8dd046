// Hostile state chunks through the real setStateInformation of a small
// product: ill-formed UTF-8 at every place a text is read, texts beyond the
// size limit and lying lengths are refused as a whole, and the user's own
// data (presets in the file, undo history, name, window size) stays intact.
// The fuzzing build runs this file under AddressSanitizer too.
#include "tests/framework/DataFolderFixture.h"
#include "tests/framework/TestProductProcessor.h"
#include "tests/framework/state/HostileStateChunks.h"

#include <string>

using P = TestProductProcessor;
using namespace HostileStateChunks;
using HostileStateChunk = DataFolderFixture;

TEST_F (HostileStateChunk, EveryOneIsRefusedAndTheUsersDataStays)
{
    expectPlacesAcceptedWhenClean (P::numParams);

    P p;
    expectEachRefusedWithTheUsersDataKept (p, P::numFactory, P::gain, P::q, file ("ZMK Vell.conf"));
}

TEST (HostileStateText, SizeLimitAndStrictTextAtTheReader)
{
    constexpr int n = P::numParams;
    const auto limit = StateChunk::maxTextBytes;
    const std::string head = "<ZMKVell a=\"", tail = "\"/>";
    const auto filled = [&] (size_t size) { return head + std::string (size - head.size() - tail.size(), 'A') + tail; };

    // A text of exactly the limit is still read, through a chunk and as a
    // text; one byte more is not.
    const auto atLimit = chunkOf (filled (limit));
    EXPECT_NE (StateChunk::read (atLimit.getData(), (int) atLimit.getSize(), "ZMKVell", n), nullptr);
    EXPECT_NE (StateChunk::readText (filled (limit), "ZMKVell", n), nullptr);
    EXPECT_EQ (StateChunk::readText (filled (limit + 1), "ZMKVell", n), nullptr);

    // A string JUCE built from outside bytes keeps an overlong form as it
    // came; readText refuses it without cutting it.
    const std::string overlong = "<ZMKVell a=\"\xc0\x80" + std::string (4000, 'A') + "\"/>";
    const juce::String built (juce::CharPointer_UTF8 (overlong.data()), juce::CharPointer_UTF8 (overlong.data() + overlong.size()));
    EXPECT_EQ (StateChunk::readText (built, "ZMKVell", n), nullptr);
}

TEST (HostileStateText, CharacterReferencesOnlyOfCharacters)
{
    constexpr int n = P::numParams;
    const struct { const char* reference; bool wellFormed; } cases[] = {
        { "&#10;", true },           // what our writer makes of a line break
        { "&#x41;", true },
        { "&#X10FFFF;", true },
        { "&#1114111;", true },
        { "&#x", false },            // the text ends inside it: JUCE reads past the end
        { "&#x4", false },
        { "&#x4 ", false },
        { "&#", false },
        { "&#;", false },
        { "&#x;", false },
        { "&#0;", false },
        { "&#x0;", false },
        { "&#xD800;", false },
        { "&#57343;", false },
        { "&#x110000;", false },
        { "&#xFFFFFFFF;", false },
        { "&#99999999999;", false },
        { "&#0000000065;", false },  // more digits than any character needs
    };

    const auto folder = juce::File::createTempFile ("references");
    ASSERT_TRUE (folder.createDirectory());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reference);

        // Inside a value, and as the text's last bytes, where the parser
        // would step past the end.
        const auto inValue = juce::String ("<ZMKVell a=\"") + c.reference + "\"/>";
        const auto atEnd = juce::String ("<ZMKVell a=\"1\"/>") + c.reference;
        EXPECT_EQ (StateChunk::readText (inValue, "ZMKVell", n) != nullptr, c.wellFormed);
        EXPECT_EQ (StateChunk::hasIllFormedCharacterReference (atEnd), ! c.wellFormed);

        const auto chunk = chunkOf (inValue.toStdString());
        EXPECT_EQ (StateChunk::read (chunk.getData(), (int) chunk.getSize(), "ZMKVell", n) != nullptr, c.wellFormed);

        // The data folder's reader takes the same texts.
        const auto settings = folder.getChildFile ("global.conf");
        ASSERT_TRUE (settings.replaceWithText (juce::String ("<QuellwoodLabs a=\"") + c.reference + "\"/>"));
        EXPECT_EQ (parseConfigFile (settings, false) != nullptr, c.wellFormed);
    }

    folder.deleteRecursively();
}
