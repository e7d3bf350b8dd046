// The editor benchmarks' entry: JUCE's GUI side must exist before any
// component is built and must shut down before the program's statics go
// (its shutdown list is itself a static), so it lives in main and not in a
// static of one of the benchmarks.
#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    // The processors write their settings; keep them out of the user's folder.
    juce::File ownDataFolder;

    if (std::getenv ("QUELLWOOD_LABS_DATA_DIR") == nullptr)
    {
        ownDataFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("vell-editor-bench-" + juce::String (juce::Time::currentTimeMillis()));
        ownDataFolder.createDirectory();
        ::setenv ("QUELLWOOD_LABS_DATA_DIR", ownDataFolder.getFullPathName().toRawUTF8(), 1);
    }

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        benchmark::Initialize (&argc, argv);

        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            result = 1;
        else
            benchmark::RunSpecifiedBenchmarks();

        benchmark::Shutdown();
    }

    if (ownDataFolder != juce::File())
        ownDataFolder.deleteRecursively();

    return result;
}
