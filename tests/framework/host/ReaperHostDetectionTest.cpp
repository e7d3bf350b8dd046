// REAPER recognised by the product string it reports through the VST2 host
// callback, where JUCE's own detection does not know it.
#include "framework/processor/host/ReaperApi.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
ReaperExtensions::HostCallback answeringProduct (const char* product, int& productQueries)
{
    return [product, &productQueries] (juce::int32 opcode, juce::int32, juce::pointer_sized_int, void* ptr, float) -> juce::pointer_sized_int
    {
        if (opcode != 33 || ptr == nullptr)
            return 0;

        ++productQueries;
        if (product == nullptr)
            return 0; // a host that leaves the buffer alone

        std::strncpy (static_cast<char*> (ptr), product, 63);
        return 1;
    };
}
} // namespace

TEST (ReaperHostDetection, ByTheHostsProductString)
{
    struct Case
    {
        const char* product;
        bool reaper;
    };

    const Case cases[] {
        { "REAPER", true },
        { "reaper", true },
        { "  REAPER ", true },
        { "Bitwig Studio", false },
        { "Not REAPER", false },
        { "REAPER \xc0\x80 v7", true },    // ill-formed bytes cost only themselves
        { "\xc1\x92" "EAPER", false },     // an overlong 'R' is no 'R'
        { "", false },
        { nullptr, false },
    };

    for (const auto& c : cases)
    {
        int productQueries = 0;
        EXPECT_EQ (ReaperExtensions::hostReportsReaper (answeringProduct (c.product, productQueries)), c.reaper)
            << (c.product != nullptr ? c.product : "(no answer)");
        EXPECT_EQ (productQueries, 1);
    }
}

TEST (ReaperHostDetection, AProductStringWithoutTerminatorIsCutAtTheInterfacesLength)
{
    const auto overlong = [] (juce::int32 opcode, juce::int32, juce::pointer_sized_int, void* ptr, float) -> juce::pointer_sized_int
    {
        if (opcode == 33 && ptr != nullptr)
            std::memset (ptr, 'R', 200); // no terminator within what the host may write
        return 1;
    };

    EXPECT_FALSE (ReaperExtensions::hostReportsReaper (overlong));
}

TEST (ReaperHostDetection, NoCallbackIsNoReaper)
{
    EXPECT_FALSE (ReaperExtensions::hostReportsReaper ({}));
}
