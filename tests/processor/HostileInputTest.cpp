// Whatever a host, a stored document or the far side of the data channel
// hands the processor, it keeps running: no crash, every parameter a finite
// value inside its range, and the next block's output finite.
#include "ProcessorFixture.h"

#include <limits>

using namespace ProcessorTest;

namespace
{
// Checks each slot up to the manager's capacity, then runs one block of noise; `after` labels each
// failure. The normalised range test also fails on NaN, since every comparison with NaN is false.
void expectSaneParametersAndOutput (QuellwoodLabsTemplateAudioProcessor& p, const char* after)
{
    auto& m = p.getManager();
    for (int i = 0; i < m.capacity; ++i)
    {
        const auto& param = m.getParameter (i);
        const float n = param.getValue();
        const double plain = param.getPlainValue();
        EXPECT_TRUE (n >= 0.0f && n <= 1.0f) << after << ": " << param.getId() << " normalised " << n;
        EXPECT_TRUE (std::isfinite (plain)) << after << ": " << param.getId() << " plain " << plain;
    }

    auto block = noise (4, 256, 0.3f);
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
    // Only channels 0 and 1 are read back. ASSERT_TRUE ends this helper at the first non-finite
    // sample, so a broken block reports once rather than once per sample.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < block.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (block.getSample (ch, i))) << after;
}

// Wraps a brace list in a var holding an array, so nested and mixed-type lists can be written in
// place.
juce::var arrayOf (std::initializer_list<juce::var> items)
{
    juce::Array<juce::var> a;
    for (const auto& v : items)
        a.add (v);
    return a;
}
} // namespace

TEST (HostileInput, HostParameterCallsWithValuesAndIndicesOutsideTheirRanges)
{
    QuellwoodLabsTemplateAudioProcessor p;
    ASSERT_TRUE (arrange (p, 2, true));
    p.prepareToPlay (48000.0, 256);

    const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f, -0.5f, 1.5f };
    const int n = p.getNumParameters();
    // Indices well below, at and beyond both ends of the range; with n = 10 they would be -1000,
    // -1, 0, 5, 9, 10 and 1010.
    for (int h : { -1000, -1, 0, n / 2, n - 1, n, n + 1000 })
        for (float v : values)
        {
            p.setParameter (h, v);
            (void) p.getParameter (h);
            (void) p.getParameterText (h);
            (void) p.getParameterTextForValue (h, v);
        }

    expectSaneParametersAndOutput (p, "host calls");
}

TEST (HostileInput, DataChannelCommandsWithOddValues)
{
    QuellwoodLabsTemplateAudioProcessor p;
    ASSERT_TRUE (arrange (p, 2, true));
    p.prepareToPlay (48000.0, 256);

    // 100000 entries: every third is 1e300 * 1e300, which overflows double to +infinity, and the
    // rest hold their own index.
    juce::Array<juce::var> huge;
    for (int i = 0; i < 100000; ++i)
        huge.add (i % 3 == 0 ? juce::var (1.0e300 * 1.0e300) : juce::var ((double) i));

    auto* object = new juce::DynamicObject();
    object->setProperty ("a", 1);

    const juce::var oddValues[] = {
        juce::var(), juce::var ("20000"), juce::var (-1), juce::var (std::numeric_limits<double>::quiet_NaN()),
        juce::var (juce::Array<juce::var>()), arrayOf ({ arrayOf ({ 1.0, 2.0 }), "x", juce::var() }),
        arrayOf ({ -1.0e300, 0.0, std::numeric_limits<double>::infinity(), (juce::int64) 1 << 62, true }),
        juce::var (huge), juce::var (object),
    };

    // Ids run from two below zero to two past the last, so both invalid ends are hit as well as
    // every valid id.
    for (int id = -2; id < QuellwoodLabsAudioProcessor::numDataIds + 2; ++id)
        for (const auto& value : oddValues)
        {
            // Each pair goes in three ways: the local command, a data request, and the remote
            // message that wraps id and value in a two-element list.
            p.sendCommand (id, value);
            p.requestData (id);

            // The far side's form of the same command.
            int tag = DataInterface::commandTag;
            juce::var body = arrayOf ({ id, value });
            p.handleRemoteMessage (tag, body);
        }

    // Requests that are no list, or a list of anything but ids.
    const juce::var oddRequests[] = { juce::var(), juce::var ("1,2"), arrayOf ({ "1", juce::var(), arrayOf ({ 1 }), -5, 1.0e20 }),
                                      juce::var (huge) };
    for (const auto& request : oddRequests)
    {
        int tag = DataInterface::requestTag;
        juce::var body = request;
        p.handleRemoteMessage (tag, body);
    }

    expectSaneParametersAndOutput (p, "data channel");
}

TEST (HostileInput, StateFromGarbageOrDamagedDocuments)
{
    QuellwoodLabsTemplateAudioProcessor p;
    ASSERT_TRUE (arrange (p, 2, true));
    p.prepareToPlay (48000.0, 256);

    juce::MemoryBlock good;
    p.getStateInformation (good);

    // A fixed seed brings back the same 60 damaged documents on each run, so a failure can be
    // reproduced.
    juce::Random random (77);
    for (int trial = 0; trial < 60; ++trial)
    {
        juce::MemoryBlock block (good);
        // The three kinds of damage take turns, 20 trials each: random bytes of a random length
        // below 4096, the good state cut short at a random length below its size, or eight random
        // bytes overwritten in place.
        const int kind = trial % 3;
        if (kind == 0)
        {
            block.setSize ((size_t) random.nextInt (4096), true);
            random.fillBitsRandomly (block.getData(), block.getSize());
        }
        else if (kind == 1)
        {
            block.setSize ((size_t) random.nextInt ((int) good.getSize()));
        }
        else
        {
            auto* bytes = static_cast<char*> (block.getData());
            for (int k = 0; k < 8; ++k)
                bytes[random.nextInt ((int) block.getSize())] = (char) random.nextInt (256);
        }

        p.setStateInformation (block.getData(), (int) block.getSize());
        expectSaneParametersAndOutput (p, "state");
    }

    // Values of every kind in an otherwise well-formed document: the stored
    // form is a 4-byte mark, the text's length (little-endian), the text and
    // a terminating zero.
    const int header = 8;
    // Skips the 8 header bytes and the terminating zero to get the XML text alone.
    auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (good.getData()) + header,
                                                       (int) good.getSize() - header - 1));
    ASSERT_NE (xml, nullptr);
    for (const char* text : { "nan", "inf", "-inf", "1e999", "", "abc", "-1e308" })
    {
        // Every attribute of each direct child of the root gets the same text, including the empty
        // text and non-numbers.
        for (auto* child : xml->getChildIterator())
            for (int a = 0; a < child->getNumAttributes(); ++a)
                child->setAttribute (child->getAttributeName (a), text);

        const auto body = xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        const auto length = (juce::uint32) body.getNumBytesAsUTF8();
        juce::MemoryBlock doc (good.getData(), 4);
        for (int i = 0; i < 4; ++i)
        {
            // The length is written low byte first: a text of 300 bytes gives 2C 01 00 00.
            const auto byte = (char) (length >> (8 * i));
            doc.append (&byte, 1);
        }
        // length + 1 also copies the terminating zero that the stored form ends with.
        doc.append (body.toRawUTF8(), length + 1);

        p.setStateInformation (doc.getData(), (int) doc.getSize());
        expectSaneParametersAndOutput (p, text);
    }
}
