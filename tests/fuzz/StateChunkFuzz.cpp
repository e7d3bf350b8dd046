// Coverage-guided fuzzing of the plug-in state reader: every input goes
// through the real setStateInformation of a small product processor, then
// the state it leaves is written and read back. A crash, a sanitizer report,
// a hang (libFuzzer's -timeout) or a parameter value that is not finite is a
// finding.
//
// Build it in a build folder of its own, with clang:
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja \
//       -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELL_FUZZ=ON -DVELL_BUILD_STANDALONE=OFF
//   ninja -C build-fuzz state_chunk_fuzz
// Run it with its dictionary (ill-formed UTF-8 and our markup) and seeds;
// the corpus folder collects interesting inputs:
//   mkdir -p fuzz-corpus
//   build-fuzz/tests/fuzz/state_chunk_fuzz fuzz-corpus tests/fuzz/seeds/state_chunk \
//       -dict=build-fuzz/tests/fuzz/state_chunk_fuzz.dict -max_len=65536 -timeout=5 -max_total_time=600
// Settings files go to QUELLWOOD_LABS_DATA_DIR when it is set, otherwise to
// a folder of their own in the system's temporary folder.
#include "../framework/TestProductProcessor.h"

#include "framework/processor/state/StateChunk.h"

#include <juce_events/juce_events.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
juce::ScopedJuceInitialiser_GUI* juceInitialiser = nullptr;
TestProductProcessor* processor = nullptr;

void requireFinite (TestProductProcessor& p)
{
    for (int i = 0; i < TestProductProcessor::numParams; ++i)
        if (! std::isfinite (p.param (i).getValue()) || ! std::isfinite (p.param (i).getPlainValue()))
            __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (std::getenv ("QUELLWOOD_LABS_DATA_DIR") == nullptr)
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vell-fuzz-data");
        folder.createDirectory();
        ::setenv ("QUELLWOOD_LABS_DATA_DIR", folder.getFullPathName().toRawUTF8(), 1);
    }

    // Both live for the whole run; the process ends without tearing down.
    juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    processor = new TestProductProcessor();
    processor->getFrontEnd().undoChanged = true; // take the undo history of every state
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) INT_MAX)
        return 0;

    // Each input starts from an empty undo history, so that it behaves the
    // same when it is run again alone, and the states written and read back
    // stay small (thousands of inputs a minute rather than hundreds).
    {
        auto& frontEnd = processor->getFrontEnd();
        const ParamFrontEnd::ScopedLock sl (frontEnd.lock);
        frontEnd.history.clear();
    }

    processor->setStateInformation (data, (int) size);
    requireFinite (*processor);

    juce::MemoryBlock written;
    processor->getStateInformation (written);
    processor->setStateInformation (written.getData(), (int) written.getSize());
    requireFinite (*processor);
    return 0;
}
