// Coverage-guided fuzzing of the state code reader: every input is taken as
// pasted text (UTF-8, ill-formed sequences replaced) and pasted into a small
// product processor through StateCode::paste. A crash, a sanitizer report, a
// hang (libFuzzer's -timeout), a parameter value that is not finite, or a
// code that does not read back as itself is a finding.
//
// Build it in a build folder of its own, with clang:
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja \
//       -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELL_FUZZ=ON -DVELL_BUILD_STANDALONE=OFF
//   ninja -C build-fuzz state_code_fuzz
// Run it with its dictionary and seeds (add a code or two copied from the
// plug-in):
//   mkdir -p code-corpus
//   build-fuzz/tests/fuzz/state_code_fuzz code-corpus tests/fuzz/seeds/state_code \
//       -dict=build-fuzz/tests/fuzz/state_code_fuzz.dict -max_len=8192 -timeout=5 -max_total_time=600
#include "../framework/TestProductProcessor.h"

#include "framework/editor/actions/StateCode.h"
#include "framework/processor/support/OutsideText.h"

#include <juce_events/juce_events.h>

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

/** The input as a text the window could be handed: through the strict
    decoder, with each ill-formed sequence (overlong forms among them) put as
    U+FFFD, never through JUCE's own UTF-8 reading. */
juce::String textOf (const std::uint8_t* data, std::size_t size)
{
    return OutsideText::decodeReplacing (data, size);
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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) StateCode::maxTextLength * 2)
        return 0;

    auto& frontEnd = processor->getFrontEnd();
    const auto before = StateCode::write (frontEnd);

    float values[TestProductProcessor::numParams];
    for (int i = 0; i < TestProductProcessor::numParams; ++i)
        values[i] = processor->param (i).getValue();

    const auto reading = StateCode::paste (frontEnd, textOf (data, size));
    if (! reading)
    {
        // Refused: nothing may have changed.
        if (StateCode::write (frontEnd) != before)
            __builtin_trap();
        return 0;
    }

    requireFinite (*processor);

    // A value that did not read leaves its parameter where it was.
    for (int i = 0; i < TestProductProcessor::numParams; ++i)
        if (reading.unreadableIds.contains (processor->param (i).getId()) && processor->param (i).getValue() != values[i])
            __builtin_trap();

    // Whatever was taken is a state we can write, and its code reads back
    // as the same state.
    const auto code = StateCode::write (frontEnd);
    if (! StateCode::paste (frontEnd, code) || StateCode::write (frontEnd) != code)
        __builtin_trap();

    requireFinite (*processor);
    return 0;
}
