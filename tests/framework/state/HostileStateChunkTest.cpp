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
