#include "framework/processor/support/EmbeddedFonts.h"
#include "framework/processor/host/InstanceRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace
{
const juce::String title ("ZMK Vell");

struct Instances
{
    InstanceRegistry registry;
    std::vector<std::unique_ptr<InstanceEntry>> entries;

    /** An instance as the processor's construction makes it: entered with its default name. */
    InstanceEntry& construct()
    {
        entries.push_back (std::make_unique<InstanceEntry> (title, registry));
        registry.add (*entries.back());
        return *entries.back();
    }

    InstanceEntry& constructRenamed (const juce::String& name)
    {
        auto& entry = construct();
        registry.makeInstanceNameUnique (entry, name, false);
        return entry;
    }

    void destroy (InstanceEntry& entry)
    {
        registry.remove (entry);
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->get() == &entry)
                return (void) entries.erase (it);
    }
};
} // namespace

TEST (InstanceNames, ConstructionNumbersFromOneAndReusesFreedNumbers)
{
    Instances instances;
    auto& first = instances.construct();
    auto& second = instances.construct();
    auto& third = instances.construct();

    EXPECT_EQ (first.getName(), "ZMK Vell (1)");
    EXPECT_EQ (second.getName(), "ZMK Vell (2)");
    EXPECT_EQ (third.getName(), "ZMK Vell (3)");

    instances.destroy (second);
    EXPECT_EQ (instances.construct().getName(), "ZMK Vell (2)");
    EXPECT_EQ (instances.registry.size(), 3);
}

TEST (InstanceNames, RenameAndGenerateRules)
{
    Instances instances;
    for (const char* taken : { "Kick 12", "Kick", "Mix 2", "Mix (1)", " 5", "Bass (1)x", "Kick (01)" })
        instances.constructRenamed (taken);
    // Holds "ZMK Vell (1)" as constructed.
    instances.construct();

    auto& subject = instances.constructRenamed ("Start");

    struct Case
    {
        const char* requested;
        bool generate;
        const char* expected;
    };

    const Case cases[] = {
        // Renaming (the editor's dialog, a loaded state).
        { "Start", false, "Start" },                 // its own name is no clash
        { "Snare", false, "Snare" },                 // a free name is taken exactly, without number
        { "kick", false, "kick" },                   // names compare with case
        { "", false, "" },                           // an empty free name too
        { "Kick 12", false, "Kick (1)" },            // taken, ends in a digit: numbered from the text before the last blank
        { "Mix 2", false, "Mix (2)" },               // ... with the next free number
        { "Kick", false, "Start" },                  // taken without a digit at the end: refused
        { "ZMK Vell (1)", false, "Start" },          // taken, ends in ")": refused
        { " 5", false, "ZMK Vell (2)" },             // the text before the blank is empty: numbered from the title
        // Generating (construction, the host's name, the state writer in REAPER).
        { "", true, "ZMK Vell (2)" },
        { "Bass", true, "Bass (1)" },                // a number also when the base alone is free
        { "Kick", true, "Kick (1)" },
        { "Mix", true, "Mix (2)" },
        { "ZMK Vell \"Drums\"", true, "ZMK Vell \"Drums\" (1)" },
    };

    for (const auto& c : cases)
    {
        instances.registry.makeInstanceNameUnique (subject, "Start", false);
        ASSERT_EQ (subject.getName(), "Start");
        instances.registry.makeInstanceNameUnique (subject, c.requested, c.generate);
        EXPECT_EQ (subject.getName(), juce::String (c.expected))
            << "requested \"" << c.requested << "\", generate " << c.generate;
    }
}

TEST (InstanceNames, AllNumbersTakenLeavesTheNameUnchanged)
{
    Instances instances;
    for (int n = 0; n < 999; ++n)
        instances.registry.makeInstanceNameUnique (instances.construct(), "Take", true);

    instances.constructRenamed ("Take 9");

    auto& last = instances.construct();
    const auto before = last.getName();
    instances.registry.makeInstanceNameUnique (last, "Take", true);
    EXPECT_EQ (last.getName(), before);

    instances.registry.makeInstanceNameUnique (last, "Take 9", false);
    EXPECT_EQ (last.getName(), before);

    instances.destroy (*instances.entries[499]); // held "Take (500)"
    instances.registry.makeInstanceNameUnique (last, "Take 9", false);
    EXPECT_EQ (last.getName(), "Take (500)");
}

TEST (InstanceNames, InstancesBuiltOnManyThreadsAtOnceGetDistinctNames)
{
    InstanceRegistry registry;
    constexpr int threads = 8, perThread = 40;
    std::vector<std::unique_ptr<InstanceEntry>> entries[threads];
    std::vector<std::thread> workers;

    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&, t] {
            for (int i = 0; i < perThread; ++i)
            {
                entries[t].push_back (std::make_unique<InstanceEntry> (title, registry));
                registry.add (*entries[t].back());
            }
        });

    for (auto& w : workers)
        w.join();

    std::set<juce::String> names;
    for (auto& list : entries)
        for (auto& entry : list)
            names.insert (entry->getName());

    EXPECT_EQ ((int) names.size(), threads * perThread);
    EXPECT_EQ (names.count ("ZMK Vell (320)"), 1u);
}

TEST (InstanceNames, LastInstanceLeavingFreesTheSharedFonts)
{
    InstanceRegistry registry;
    InstanceEntry first (title, registry), second (title, registry);
    registry.add (first);
    registry.add (second);

    auto* fonts = EmbeddedFonts::getInstance();
    EXPECT_EQ (fonts, EmbeddedFonts::getInstance());

    int released = 0;
    const auto releaseShared = [&] { ++released; EmbeddedFonts::deleteInstance(); };

    registry.remove (first, releaseShared);
    EXPECT_EQ (released, 0);
    EXPECT_TRUE (EmbeddedFonts::hasInstance());

    registry.remove (first, releaseShared); // leaving twice is not a second departure
    registry.remove (second, releaseShared);
    EXPECT_EQ (released, 1);
    EXPECT_FALSE (EmbeddedFonts::hasInstance());

    EmbeddedFonts::getInstance(); // the next use builds it again
    EXPECT_TRUE (EmbeddedFonts::hasInstance());
    EmbeddedFonts::deleteInstance();
}
