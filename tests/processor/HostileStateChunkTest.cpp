// The product's setStateInformation (the framework's reader, then the
// migration by version) against the table of hostile chunks, and the size
// limit of state texts against the largest state the product writes.
#include "processor/PluginProcessor.h"
#include "tests/framework/DataFolderFixture.h"
#include "tests/framework/state/HostileStateChunks.h"

#include <random>

using HostileProductState = DataFolderFixture;

TEST_F (HostileProductState, EveryOneIsRefusedAndTheUsersDataStays)
{
    QuellwoodLabsTemplateAudioProcessor p;
    HostileStateChunks::expectEachRefusedWithTheUsersDataKept (p, p.getManager().numFactoryPresets,
                                                               bandParam (0, paramBandGain), bandParam (1, paramBandQ),
                                                               file ("ZMK Vell.conf"));
}

TEST_F (HostileProductState, TheLargestStateFitsWellWithinTheLimit)
{
    // Everything a state can carry, each at its largest: every preset edited
    // under a name of the longest kind the store keeps (256 characters of
    // three bytes each), A and B apart, every value with all 20 digits, and
    // a full undo ring of the records with the most attributes.
    QuellwoodLabsTemplateAudioProcessor p;
    auto& fe = p.getFrontEnd();
    auto& m = p.getManager();
    std::mt19937 random (7u);
    std::uniform_real_distribution<float> value (0.001f, 0.999f);
    juce::String longName;
    for (int i = 0; i < 256; ++i)
        longName << juce::String (juce::CharPointer_UTF8 ("\xe2\x82\xac"));

    {
        const ParamFrontEnd::ScopedLock sl (fe.lock);
        for (int i = 0; i < m.capacity; ++i)
            m.getParameter (i).setValue (true, value (random));

        for (auto* state : { &m.stateA, &m.stateB })
            for (int i = 0; i < m.capacity; ++i)
                state->setValue (i, value (random));
        m.abLinked = false;
        m.activeSlot = 0;

        for (int s = 0; s < m.getNumPresets(); ++s)
        {
            auto& preset = m.workingPresets[(size_t) s];
            preset.name = longName;
            for (int i = 0; i < m.capacity; ++i)
                preset.setValue (i, value (random));
            preset.modified = true;
        }

        for (int r = 0; r < UndoHistory::capacity; ++r)
        {
            UndoRecord record;
            record.clear (0);
            record.type = r % 2 == 0 ? UndoActionType::PresetValues : UndoActionType::MultiParameterChange;
            record.presetName = longName;
            for (int i = 0; i < m.capacity; ++i)
            {
                record.values.push_back (value (random));
                record.paramValues[i] = value (random);
            }
            fe.history.push (record);
        }
    }

    p.storeEditorSize (1600, 1200);
    const auto state = HostileStateChunks::stateOf (p);
    const auto textBytes = state.getSize() - (size_t) StateChunk::headerSize - 1;
    RecordProperty ("stateTextBytes", juce::String ((juce::int64) textBytes).toStdString());

    // The limit leaves room for states several times this size.
    EXPECT_LT (textBytes * 4, StateChunk::maxTextBytes) << textBytes;

    // And such a state reads back as a state, not as a refusal.
    EXPECT_NE (StateChunk::read (state.getData(), (int) state.getSize(), "ZMKVell", m.capacity), nullptr);
}
