#pragma once

// The freshly built VST2 binary as the bare host's tests open it.
#include "BuiltPlugins.h"
#include "RawVst2Host.h"

#include <gtest/gtest.h>

namespace rawvst2
{
/** The entry of the built binary, opened once for the process. */
inline PluginLibrary::Entry builtEntry()
{
    static std::string error;
    static const auto entry = PluginLibrary::open (VELL_BUILT_VST2_BINARY, error);
    EXPECT_NE (entry, nullptr) << error;
    return entry;
}

/** The instance name the effect writes into its state. */
inline std::string instanceNameOf (Effect& effect)
{
    return attributeOf (xmlOfStateChunk (effect.stateChunk()), "param", "instance");
}
} // namespace rawvst2
