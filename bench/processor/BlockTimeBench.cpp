#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

// The time single host blocks take at 96 kHz in blocks of 64 frames (a
// budget of 0.667 ms each), as the audio thread of a host sees it: the block
// runs under the callback lock, as JUCE's wrappers call it.
//
//   OrdinaryBlock       blocks with nothing to apply
//   QualityChangeBlock  each block applies a change of Quality made just before
//   UnderRestoreAndAutomation
//                       blocks while another thread restores states and
//                       automates Quality as fast as it can
//
// Counters: worst_us, p99_us, median_us and mean_us of the blocks' wall
// times, budget_us, over_half_budget (the number of blocks whose wall time
// exceeded half the budget), and worst_cpu_us, p99_cpu_us and median_cpu_us
// of the processor time the audio thread spent on each block (what the
// block itself costs, without the time another program had the core).
// A block that applies a Quality change should cost at most about twice an
// ordinary one, and no block should come near its budget.
namespace
{
constexpr double rate = 96000.0;
constexpr int blockSize = 64;
constexpr double budgetUs = 1.0e6 * blockSize / rate;

using Clock = std::chrono::steady_clock;

void setPlain (QuellwoodLabsTemplateAudioProcessor& p, int index, double plain)
{
    auto& param = p.getManager().getParameter (index);
    param.setValue (true, param.toNormalised (plain));
}

/** A stereo processor with a realistic setting: four dynamic bands, the wide
    band, both pass filters, prepared at 96 kHz. */
std::unique_ptr<QuellwoodLabsTemplateAudioProcessor> makeProcessor()
{
    // Settings stay out of the user's own data folder.
    setenv ("QUELLWOOD_LABS_DATA_DIR", juce::File::getSpecialLocation (juce::File::tempDirectory)
                                           .getChildFile ("vell-bench").getFullPathName().toRawUTF8(), 0);

    auto p = std::make_unique<QuellwoodLabsTemplateAudioProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    p->setBusesLayout (layout);

    for (int b = 0; b < numParamBands; ++b)
    {
        setPlain (*p, bandParam (b, paramBandActive), 1.0);
        setPlain (*p, bandParam (b, paramBandGain), b % 2 == 0 ? 6.0 : -6.0);
        setPlain (*p, bandParam (b, paramBandDynMode), bandDynOn);
        setPlain (*p, bandParam (b, paramBandThreshold), -30.0);
    }
    setPlain (*p, paramWideDynActive, 1.0);
    setPlain (*p, paramWideThreshold, -30.0);
    setPlain (*p, paramHpActive, 1.0);
    setPlain (*p, paramHpType, passSlope24);
    setPlain (*p, paramLpActive, 1.0);
    setPlain (*p, paramLpType, passSlope24);
    p->prepareToPlay (rate, blockSize);
    return p;
}

class BlockRunner
{
public:
    explicit BlockRunner (QuellwoodLabsTemplateAudioProcessor& processor) : p (processor), block (2, blockSize)
    {
        juce::Random random (1);
        noise.setSize (2, blockSize * 256);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (ch, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));
    }

    /** One block as the host runs it; returns its time in microseconds.
        The processor time the audio thread spent on it goes to cpuTimes:
        on a loaded machine the wall time also holds the time the thread
        was not running at all. */
    double run()
    {
        const int start = (next++ % 256) * blockSize;
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, noise, ch, start, blockSize);

        const double c0 = threadCpuMicroseconds();
        const auto t0 = Clock::now();
        {
            const juce::ScopedLock sl (p.getCallbackLock());
            p.processBlock (block, midi);
        }
        const auto t1 = Clock::now();
        lastCpu = threadCpuMicroseconds() - c0;
        benchmark::DoNotOptimize (block.getReadPointer (0)[0]);
        return std::chrono::duration<double, std::micro> (t1 - t0).count();
    }

    /** The processor time of the last block. */
    double lastCpuTime() const noexcept { return lastCpu; }

private:
    QuellwoodLabsTemplateAudioProcessor& p;
    juce::AudioBuffer<float> block, noise;
    juce::MidiBuffer midi;
    int next = 0;
    double lastCpu = 0.0;

    static double threadCpuMicroseconds() noexcept
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return 1.0e6 * (double) t.tv_sec + 1.0e-3 * (double) t.tv_nsec;
    }
};

/** worst_cpu_us, p99_cpu_us and median_cpu_us of the blocks' processor times. */
void reportCpu (benchmark::State& state, std::vector<double>& cpu)
{
    if (cpu.empty())
        return;

    std::sort (cpu.begin(), cpu.end());
    state.counters["worst_cpu_us"] = cpu.back();
    state.counters["p99_cpu_us"] = cpu[(size_t) ((double) (cpu.size() - 1) * 0.99)];
    state.counters["median_cpu_us"] = cpu[cpu.size() / 2];
}

void report (benchmark::State& state, std::vector<double>& times)
{
    if (times.empty())
        return;

    std::sort (times.begin(), times.end());
    double sum = 0.0;
    int overHalf = 0;
    for (double t : times)
    {
        sum += t;
        overHalf += t > 0.5 * budgetUs ? 1 : 0;
    }

    state.counters["blocks"] = (double) times.size();
    state.counters["worst_us"] = times.back();
    state.counters["median_us"] = times[times.size() / 2];
    state.counters["p99_us"] = times[(size_t) ((double) (times.size() - 1) * 0.99)];
    state.counters["mean_us"] = sum / (double) times.size();
    state.counters["budget_us"] = budgetUs;
    state.counters["over_half_budget"] = overHalf;
}

void OrdinaryBlock (benchmark::State& state)
{
    auto p = makeProcessor();
    BlockRunner runner (*p);
    for (int i = 0; i < 2000; ++i)
        runner.run(); // settle: the first sweeps and the caches

    std::vector<double> times, cpu;
    for (auto _ : state)
        for (int i = 0; i < 20000; ++i)
        {
            times.push_back (runner.run());
            cpu.push_back (runner.lastCpuTime());
        }

    report (state, times);
    reportCpu (state, cpu);
}

double medianOf (std::vector<double>& v)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

void QualityChangeBlock (benchmark::State& state)
{
    auto p = makeProcessor();
    BlockRunner runner (*p);
    for (int i = 0; i < 2000; ++i)
        runner.run();

    // Every Quality in turn, as host automation sets it, then a few ordinary
    // blocks before the next change. At 96 kHz Eco runs another oversampling
    // factor than Precise and the legacy mode, which share theirs: the
    // counters with "_factor" are the processor times of the blocks that
    // change the factor (every band and filter designed again), "_same" of
    // those that keep it.
    //
    // A change block is held against an ordinary block of the quality it
    // changes to (Eco runs half the oversampled frames of Precise): the
    // last of the ordinary blocks after each change gives those, and
    // ratio_factor is the larger of the two directions' median change block
    // over the median ordinary block of its quality. That is the figure to
    // keep at 2 or below.
    const int qualities[] = { qualityEco, qualityPrecise, qualityLegacy, qualityPrecise };
    std::vector<double> times, cpu, factorChanges, sameFactor;
    std::vector<double> toEco, toPrecise, ordinaryEco, ordinaryPrecise;
    int n = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 2000; ++i)
        {
            // Set as a host's own thread sets it while a block runs: the
            // value and its changed bits; the next block applies it.
            const int from = qualities[(n + 3) % 4], to = qualities[n % 4];
            ++n;
            setPlain (*p, paramQuality, to);
            times.push_back (runner.run());
            const double t = runner.lastCpuTime();
            cpu.push_back (t);
            const bool factorChange = (from == qualityEco) != (to == qualityEco);
            (factorChange ? factorChanges : sameFactor).push_back (t);
            if (factorChange)
                (to == qualityEco ? toEco : toPrecise).push_back (t);
            for (int k = 0; k < 4; ++k)
                runner.run();
            if (to == qualityEco)
                ordinaryEco.push_back (runner.lastCpuTime());
            else if (to == qualityPrecise)
                ordinaryPrecise.push_back (runner.lastCpuTime());
        }
    }

    report (state, times);
    reportCpu (state, cpu);
    const auto meanOf = [] (const std::vector<double>& v)
    {
        double sum = 0.0;
        for (double t : v)
            sum += t;
        return v.empty() ? 0.0 : sum / (double) v.size();
    };
    state.counters["mean_us_factor"] = meanOf (factorChanges);
    state.counters["median_us_factor"] = medianOf (factorChanges);
    state.counters["mean_us_same"] = meanOf (sameFactor);
    state.counters["median_us_same"] = medianOf (sameFactor);

    const double ecoBlock = medianOf (ordinaryEco), preciseBlock = medianOf (ordinaryPrecise);
    const double intoEco = medianOf (toEco), intoPrecise = medianOf (toPrecise);
    state.counters["ordinary_us_eco"] = ecoBlock;
    state.counters["ordinary_us_precise"] = preciseBlock;
    state.counters["median_us_factor_to_eco"] = intoEco;
    state.counters["median_us_factor_to_precise"] = intoPrecise;
    if (ecoBlock > 0.0 && preciseBlock > 0.0)
        state.counters["ratio_factor"] = std::max (intoEco / ecoBlock, intoPrecise / preciseBlock);
}

void UnderRestoreAndAutomation (benchmark::State& state)
{
    auto p = makeProcessor();
    BlockRunner runner (*p);
    for (int i = 0; i < 2000; ++i)
        runner.run();

    // Two states that differ in every band and in Quality.
    juce::MemoryBlock stateA, stateB;
    p->getStateInformation (stateA);
    for (int b = 0; b < numParamBands; ++b)
    {
        setPlain (*p, bandParam (b, paramBandGain), b % 2 == 0 ? -9.0 : 9.0);
        setPlain (*p, bandParam (b, paramBandFrequency), 200.0 * (b + 1));
    }
    setPlain (*p, paramQuality, qualityEco);
    setPlain (*p, paramHpType, passSlope72);
    p->getStateInformation (stateB);
    for (int i = 0; i < 100; ++i)
        runner.run();

    std::atomic<bool> running { true };
    std::thread other ([&]
    {
        const int qualityHost = p->paramToHostIndex (paramQuality);
        int n = 0;
        while (running.load())
        {
            const auto& chunk = (n % 2 == 0) ? stateA : stateB;
            p->setStateInformation (chunk.getData(), (int) chunk.getSize());
            p->setParameter (qualityHost, (float) ((n % 3) / 2.0));
            ++n;
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });

    std::vector<double> times, cpu;
    for (auto _ : state)
    {
        // Two seconds of audio, each block started on its own schedule as a
        // host's audio callback would be.
        auto due = Clock::now();
        for (int i = 0; i < (int) (2.0 * rate) / blockSize; ++i)
        {
            due += std::chrono::microseconds ((int) budgetUs);
            times.push_back (runner.run());
            cpu.push_back (runner.lastCpuTime());
            std::this_thread::sleep_until (due);
        }
    }

    running = false;
    other.join();
    report (state, times);
    reportCpu (state, cpu);
}
} // namespace

BENCHMARK (OrdinaryBlock)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (QualityChangeBlock)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (UnderRestoreAndAutomation)->Iterations (1)->Unit (benchmark::kMillisecond);
