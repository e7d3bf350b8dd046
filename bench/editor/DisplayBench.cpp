// The display's share of one refresh tick with the analyser running on the
// output and four bands' dynamics at work: the data answers taken into the
// layers, then the whole display painted into an image, at 100, 125 and
// 150 % in the editor's default size. The audio that keeps the analyser and
// the detectors moving runs outside the timing.
#include "tests/editor/DisplayScene.h"

#include <benchmark/benchmark.h>

namespace
{
std::unique_ptr<DisplayTest::DisplayScene> makeScene (int percent)
{
    // The display's size in the editor's default window at each scale.
    if (percent == 150)
        return std::make_unique<DisplayTest::DisplayScene> (1.5f, 1213, 483, 4);

    if (percent == 125)
        return std::make_unique<DisplayTest::DisplayScene> (1.25f, 1012, 403, 4);

    return std::make_unique<DisplayTest::DisplayScene> (1.0f, 809, 322, 4);
}

/** Paint only: what the display draws in one tick into an image. */
void displayPaint (benchmark::State& state)
{
    auto scene = makeScene ((int) state.range (0));

    for (auto _ : state)
    {
        state.PauseTiming();
        scene->runAudio();
        scene->tick();
        state.ResumeTiming();

        benchmark::DoNotOptimize (scene->paint());
    }
}

/** Paint only, with the display and every layer kept in an image of its
    own: the arrangement the direct drawing replaces, for comparison. */
void displayPaintAllBuffered (benchmark::State& state)
{
    auto scene = makeScene ((int) state.range (0));
    auto& d = *scene->display;

    for (juce::Component* part : { (juce::Component*) &d, (juce::Component*) &d.getCurveLayer(),
                                   (juce::Component*) &d.getThresholdLayer(), (juce::Component*) &d.getAnalyserLayer() })
        part->setBufferedToImage (true);

    for (auto _ : state)
    {
        state.PauseTiming();
        scene->runAudio();
        scene->tick();
        state.ResumeTiming();

        benchmark::DoNotOptimize (scene->paint());
    }
}

/** The whole tick of the display: data answers, layers, handles, paint. */
void displayTick (benchmark::State& state)
{
    auto scene = makeScene ((int) state.range (0));

    for (auto _ : state)
    {
        state.PauseTiming();
        scene->runAudio();
        state.ResumeTiming();

        scene->tick();
        benchmark::DoNotOptimize (scene->paint());
    }
}
} // namespace

BENCHMARK (displayPaint)->Arg (100)->Arg (125)->Arg (150)->Unit (benchmark::kMillisecond);
BENCHMARK (displayPaintAllBuffered)->Arg (100)->Arg (125)->Arg (150)->Unit (benchmark::kMillisecond);
BENCHMARK (displayTick)->Arg (100)->Arg (125)->Arg (150)->Unit (benchmark::kMillisecond);
