#include "engine/bands/BandProcessing.h"
#include "engine/analysis/AutoGain.h"
#include "engine/filters/BiquadLanes.h"
#include "engine/filters/HostRateHighPass.h"
#include "engine/bands/ParallelBands.h"
#include "engine/chain/ProcessingChain.h"

#include <cstring>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__)
 #include <immintrin.h>
 #define VELL_WIDE_COLUMNS 1
#endif

namespace vell
{

namespace
{
/** A gain target as the band structure can use it. A cutting band divides by
    its gain and every gain ends up in the sections' states, where a zero,
    an infinity or a not-a-number would stay until the next reset: such a
    target is held to ±180 dB, and one that is not a number counts as 0 dB. */
inline double usableGain (double g) noexcept
{
    if (g != g)
        return 1.0;
    return g < 1.0e-9 ? 1.0e-9 : (g > 1.0e9 ? 1.0e9 : g);
}

/** Side-chain level offset: +3 dB. */
constexpr double sideChainOffset = 1.4125375446227544;

template <int Channels>
void copySamples (double* to, const double* from, int count) noexcept
{
    std::memcpy (to, from, sizeof (double) * static_cast<size_t> (count * Channels));
}

template <typename Section>
void runLowPass (LowPassFilter<Section>& filter, double* frames, int count) noexcept
{
    switch (filter.kind.load (std::memory_order_relaxed))
    {
        case passFilterSingle:
            processBiquad (filter.single, frames, count);
            break;
        case passFilterCascade:
        {
            const int n = filter.sections.size();
            for (int k = 0; k < n; ++k)
                processBiquad (filter.sections[k], frames, count);
            break;
        }
        default:
            break;
    }
}

#if VELL_WIDE_COLUMNS
// The linked column, several frames per vector. A vector of frames a, b
// gives [left, left…] and [right, right…] of them by unpacking, so their sums
// come in one add, scaled by two multiplies as in the two-lane form, and are
// spread back to both channels by unpacking again. Gives the frames done.
#pragma GCC push_options
#pragma GCC target("avx2")
#pragma GCC optimize("fp-contract=off")
int linkedColumnFours (double* column, const double* g, double factor, int count) noexcept
{
    const __m256d half = _mm256_set1_pd (0.5), f = _mm256_set1_pd (factor);
    int t = 0;
    for (; t + 4 <= count; t += 4)
    {
        const __m256d a = _mm256_loadu_pd (g + 2 * t), b = _mm256_loadu_pd (g + 2 * t + 4);
        const __m256d sums = _mm256_add_pd (_mm256_unpacklo_pd (a, b), _mm256_unpackhi_pd (a, b)); // frames 0 2 1 3
        const __m256d m = _mm256_mul_pd (_mm256_mul_pd (half, sums), f);
        _mm256_storeu_pd (column + 2 * t, _mm256_unpacklo_pd (m, m));
        _mm256_storeu_pd (column + 2 * t + 4, _mm256_unpackhi_pd (m, m));
    }
    return t;
}
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f")
#pragma GCC optimize("fp-contract=off")
// GCC 12 takes the intrinsics' deliberately undefined pass-through operand
// for an uninitialised variable.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
int linkedColumnEights (double* column, const double* g, double factor, int count) noexcept
{
    const __m512d half = _mm512_set1_pd (0.5), f = _mm512_set1_pd (factor);
    int t = 0;
    for (; t + 8 <= count; t += 8)
    {
        const __m512d a = _mm512_loadu_pd (g + 2 * t), b = _mm512_loadu_pd (g + 2 * t + 8);
        const __m512d sums = _mm512_add_pd (_mm512_unpacklo_pd (a, b), _mm512_unpackhi_pd (a, b)); // 0 4 1 5 …
        const __m512d m = _mm512_mul_pd (_mm512_mul_pd (half, sums), f);
        _mm512_storeu_pd (column + 2 * t, _mm512_unpacklo_pd (m, m));
        _mm512_storeu_pd (column + 2 * t + 8, _mm512_unpackhi_pd (m, m));
    }
    return t;
}
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

/** Writes a detector's gains times factor into a column: the mean of the
    channels when they are linked, each channel's own otherwise. perVector:
    sectionsPerVector(), which picks the vector width for linked columns. */
template <int Channels>
void writeColumn (double* column, const AudioChunk<Channels>& gain, bool linked, double factor, int count,
                  int perVector) noexcept
{
    if constexpr (Channels == 2)
    {
        if (linked)
        {
            const double* g = gain.samples;
            int t = 0;
#if VELL_WIDE_COLUMNS
            if (perVector >= 4)
                t = linkedColumnEights (column, g, factor, count);
            else if (perVector >= 2)
                t = linkedColumnFours (column, g, factor, count);
#endif
#if defined(__SSE2__)
            // Two frames at a time: their channel sums side by side take one
            // add and two multiplies for both.
            const __m128d half = _mm_set1_pd (0.5), f = _mm_set1_pd (factor);
            for (; t + 2 <= count; t += 2)
            {
                const __m128d a = _mm_load_pd (g + 2 * t), b = _mm_load_pd (g + 2 * t + 2);
                const __m128d sums = _mm_add_pd (_mm_unpacklo_pd (a, b), _mm_unpackhi_pd (a, b));
                const __m128d m = _mm_mul_pd (_mm_mul_pd (half, sums), f);
                _mm_store_pd (column + 2 * t, _mm_unpacklo_pd (m, m));
                _mm_store_pd (column + 2 * t + 2, _mm_unpackhi_pd (m, m));
            }
#endif
            for (; t < count; ++t)
                column[2 * t] = column[2 * t + 1] = 0.5 * (g[2 * t] + g[2 * t + 1]) * factor;
            return;
        }
    }
    (void) linked;
    (void) perVector;
    for (int i = 0; i < count * Channels; ++i)
        column[i] = gain.samples[i] * factor;
}

/** Room for records that are written in full before anything reads them.
    AudioChunk clears all its samples when it is made, and the job records
    clear themselves too; for the scratch of every call to the dynamics that
    costs about as much as the side-chain filters themselves, so it lives in
    plain storage here (an aggregate of plain values may: it begins to exist
    in it implicitly). */
template <typename T, int N>
struct Uncleared
{
    static_assert (std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    alignas (T) unsigned char bytes[N * sizeof (T)];

    T* data() noexcept { return std::launder (reinterpret_cast<T*> (bytes)); }
    T& operator[] (int i) noexcept { return data()[i]; }
};

template <int Channels>
void scaleChunk (AudioChunk<Channels>& chunk, double factor, int count) noexcept
{
    for (int i = 0; i < count * Channels; ++i)
        chunk.samples[i] *= factor;
}

/** Applies the parallel structure (or the solo sum) and, in the legacy
    quality, the tracker on what the equaliser changes. table == nullptr:
    chunk-constant gains. */
template <int Channels, typename Bank>
void applyStructure (ProcessingChain<Channels>& chain, Bank& bank, double* x, int count, const double* gains,
                     const BandGainTable<Channels>* table) noexcept
{
    const bool legacy = chain.chainQuality[1] == 1;
    if (chain.solo[0])
    {
        soloBands (bank, chain.selected, x, count, table);
        if (legacy)
            trackNonlinear (bank.tracker, x, count, trackerDrive);
        return;
    }

    alignas (16) double before[maxChunkFrames * Channels];
    if (legacy)
        copySamples<Channels> (before, x, count);

    if (table != nullptr)
        applyBandsPerFrame (bank, x, count, *table);
    else
        applyBandsConstant (bank, x, count, gains, gains[wideBandIndex]);

    if (legacy)
    {
        // The nonlinearity acts only on what the equaliser changes.
        const int len = count * Channels;
        alignas (16) double change[maxChunkFrames * Channels];
        for (int i = 0; i < len; ++i)
            change[i] = x[i] - before[i];
        trackNonlinear (bank.tracker, change, count, trackerDrive);
        for (int i = 0; i < len; ++i)
            x[i] = before[i] + change[i];
    }
}

/** The dynamics of one chunk: fills the table with each band's and the wide
    band's dynamic gain (1 at rest) times columnFactor[b] and feeds the
    meters. Each column is written once. */
template <int Channels>
void runDynamics (ProcessingChain<Channels>& chain, const AudioChunk<Channels>& sideChain,
                  BandGainTable<Channels>& table, const double* columnFactor, int count) noexcept
{
    using Chunk = AudioChunk<Channels>;
    auto& set = chain.dynamicBands;
    const bool linked = Channels == 2 && chain.stereoLinked;
    const bool wideOn = set.state[wideBandIndex] != 0;

    // The bands' side-chain filters share one (weighted) input and run in one
    // pass, beside the wide band's complements in series (BiquadLanes.h).
    auto* weighting = set.weightingEnabled ? &set.weighting : nullptr;

    // The filters first, then all detectors of the chunk in one call (pairs
    // of them share a pass there), then the meters and the gain table.
    Uncleared<Chunk, numEqBands> bandSignal;
    Uncleared<Chunk, maxDetectorJobs> level, gain;
    Uncleared<Chunk, 1> wide;
    Chunk& wideSideChain = wide[0];
    Uncleared<DetectorJob<Channels>, maxDetectorJobs> jobs;
    int jobBand[maxDetectorJobs];
    int numJobs = 0;
    using Section = typename DynamicBandSet<Channels>::Section;
    Section* filters[numEqBands];
    Section* complements[numEqBands];
    double* filtered[numEqBands];
    double scales[numEqBands];
    int numComplements = 0;
    for (int b = 0; b < numEqBands; ++b)
    {
        const int32_t state = set.state[b];
        if (state == bandDynamicSplit || state == bandDynamicLinked)
        {
            auto& signal = bandSignal[b];
            signal.count = count;
            filters[numJobs] = &set.sideChainFilter[b];
            filtered[numJobs] = signal.samples;
            scales[numJobs] = sideChainOffset * set.bandNormaliser[b];

            auto& job = jobs[numJobs];
            job.detector = state == bandDynamicSplit ? &set.ownDetector[b] : &set.linkedDetector[b];
            job.input = &signal;
            job.level = &level[numJobs];
            job.gain = &gain[numJobs];
            job.inverseThreshold = set.inverseThreshold[b];
            jobBand[numJobs++] = b;
        }
        else
        {
            set.levelMeter[b].idle();
            set.gainMeter[b].idle();
        }

        // Sticky and dynamic bands are taken out of the wide band's region.
        if (wideOn && state >= bandSticky)
            complements[numComplements++] = &set.complementFilter[b];
    }
    if (wideOn)
        runParallelAndSeries (filters, filtered, scales, numJobs, weighting, complements, numComplements,
                              wideSideChain.samples, sideChainOffset * set.wideNormaliser, sideChain.samples, count);
    else
        runParallelBiquads (filters, filtered, scales, numJobs, sideChain.samples, count, weighting);

    if (wideOn)
    {
        wideSideChain.count = count;
        auto& job = jobs[numJobs];
        job.detector = &set.ownDetector[wideBandIndex];
        job.input = &wideSideChain;
        job.level = &level[numJobs];
        job.gain = &gain[numJobs];
        job.inverseThreshold = set.inverseThreshold[wideBandIndex];
        jobBand[numJobs++] = wideBandIndex;
    }

    processDetectors (jobs.data(), numJobs);

    Uncleared<MeterJob<Channels>, maxDetectorJobs> meters;
    bool written[5] = { false, false, false, false, false };
    const int perVector = Channels == 2 && linked ? sectionsPerVector() : 1;
    for (int k = 0; k < numJobs; ++k)
    {
        const int b = jobBand[k];
        meters[k] = { &set.levelMeter[b], &set.gainMeter[b], &level[k], &gain[k],
                      jobs[k].detector->curve.invRatio > 1.0 };
        writeColumn (table.gain[b], gain[k], linked, columnFactor[b], count, perVector);
        written[b] = true;
    }
    updateMeters (meters.data(), numJobs);

    if (wideOn)
    {
        const Chunk& wideGain = gain[numJobs - 1];
        // Static bands ride on the wide band's gain, each channel on its own.
        for (int b = 0; b < numEqBands; ++b)
        {
            if (set.state[b] != bandStatic)
                continue;
            writeColumn (table.gain[b], wideGain, false, columnFactor[b], count, perVector);
            written[b] = true;
            storeShared (set.gainMeter[b].value, set.gainMeter[wideBandIndex].value);
        }
    }
    else
    {
        set.levelMeter[wideBandIndex].idle();
        set.gainMeter[wideBandIndex].idle();
    }

    // The rest: no dynamic gain.
    for (int b = 0; b < 5; ++b)
        if (! written[b])
            for (int i = 0; i < count * Channels; ++i)
                table.gain[b][i] = columnFactor[b];
}
} // namespace

//==============================================================================
template <int Channels>
void processBandStage (ProcessingChain<Channels>& chain, AudioChunk<Channels>& main,
                       const AudioChunk<Channels>& sideChain) noexcept
{
    const int count = main.count < 0 ? 0 : (main.count > maxChunkFrames ? maxChunkFrames : main.count);
    if (count == 0)
        return;
    double* x = main.samples;
    auto& bank = chain.bandFilters;

    // 1. Pass filters. In Eco the high-pass already ran at the host rate; the
    // other qualities run the same filter here at the oversampled rate.
    if (chain.chainQuality[1] != 0)
        processHighPass (chain.highPass, main, 0);
    runLowPass (chain.lowPass, x, count);

    // 2. The gains in use: the smoothers' values from the previous call.
    double gains[5];
    for (int b = 0; b < 5; ++b)
        gains[b] = chain.gainSmoother[b].value;

    // The dry copy only where it is heard (dry mix) or taken off (delta).
    const double m = chain.dryMix;
    alignas (16) double dry[maxChunkFrames * Channels];
    if (! chain.dynamicBands.anyDynamics())
    {
        // 4. Static path.
        if (m != 0.0)
            copySamples<Channels> (dry, x, count);
        applyStructure (chain, bank, x, count, gains, static_cast<const BandGainTable<Channels>*> (nullptr));
        // Without dynamics there is nothing to listen to in delta.
        if (chain.delta)
            for (int i = 0; i < count * Channels; ++i)
                x[i] = 0.0;
    }
    else
    {
        // 5. Dynamic path. In delta the dynamic factors only: what the
        // dynamics change, nothing static (x·1 is x exactly).
        const bool delta = chain.delta != 0;
        static constexpr double unity[5] = { 1.0, 1.0, 1.0, 1.0, 1.0 };
        BandGainTable<Channels> table;
        runDynamics (chain, sideChain, table, delta ? unity : gains, count);
        if (m != 0.0 || delta)
            copySamples<Channels> (dry, x, count);
        applyStructure (chain, bank, x, count, nullptr, &table);
        if (delta)
            for (int i = 0; i < count * Channels; ++i)
                x[i] -= dry[i];
    }

    // 6. Smoothers: the gains of the next call.
    for (int b = 0; b < numEqBands; ++b)
        if (bank.bandActive[b])
            chain.gainSmoother[b].advance (usableGain (chain.gainTarget[b]));
    chain.gainSmoother[wideBandIndex].advance (usableGain (chain.gainTarget[wideBandIndex]));

    // Auto gain glides to 1 while delta or solo is heard.
    auto& autoGain = chain.autoGainSmoother;
    autoGain.value = chain.autoGainCurrent;
    chain.autoGainCurrent = autoGain.advance (autoGainTarget (chain));
    if (chain.autoGainCurrent != 1.0)
        scaleChunk (main, chain.autoGainCurrent, count);

    if (m != 0.0)
        for (int i = 0; i < count * Channels; ++i)
            x[i] = m * dry[i] + (1.0 - m) * x[i];
}

template <int Channels>
void setBandSection (ProcessingChain<Channels>& chain, int band, const Biquad& d, bool measureWide,
                     const double* measuredNormaliser) noexcept
{
    if (band < 0 || band >= numEqBands)
        return;
    auto& set = chain.dynamicBands;
    copyCoefficients (chain.bandFilters.sectionsA[band], d);
    copyCoefficients (chain.thresholdFilters.sectionsA[band], d);
    copyCoefficients (set.sideChainFilter[band], d);
    makeComplementSection (set.complementFilter[band], set.sideChainFilter[band]);
    set.bandNormaliser[band] = measuredNormaliser != nullptr ? *measuredNormaliser
                                                             : normaliserOf (recallOrMeasureBandResponse (set, band));
    if (measureWide)
        measureWideNormaliser (chain);
}

template <int Channels>
void measureWideNormaliser (ProcessingChain<Channels>& chain) noexcept
{
    auto& set = chain.dynamicBands;
    set.wideNormaliser = normaliserOf (recallOrMeasureBandResponse (set, wideBandIndex));
}

template <int Channels>
void prepareBandStage (ProcessingChain<Channels>& chain) noexcept
{
    const double rate = chain.oversampledRate;
    chain.dynamicBands.prepare (rate);
    prepareTracker (chain.bandFilters.tracker, rate);
    prepareTracker (chain.thresholdFilters.tracker, rate);
    for (auto& s : chain.gainSmoother)
        s.prepare (rate);
    chain.autoGainSmoother.prepare (rate);
}

template <int Channels>
void resetBandStage (ProcessingChain<Channels>& chain) noexcept
{
    chain.dynamicBands.reset();
    resetTracker (chain.bandFilters.tracker);
    resetTracker (chain.thresholdFilters.tracker);
    for (int b = 0; b < 5; ++b)
        chain.gainSmoother[b].jumpTo (usableGain (chain.gainTarget[b]));
    chain.autoGainCurrent = autoGainTarget (chain);
    chain.autoGainSmoother.jumpTo (chain.autoGainCurrent);
}

template void processBandStage (ProcessingChain<1>&, AudioChunk<1>&, const AudioChunk<1>&) noexcept;
template void processBandStage (ProcessingChain<2>&, AudioChunk<2>&, const AudioChunk<2>&) noexcept;
template void setBandSection (ProcessingChain<1>&, int, const Biquad&, bool, const double*) noexcept;
template void setBandSection (ProcessingChain<2>&, int, const Biquad&, bool, const double*) noexcept;
template void measureWideNormaliser (ProcessingChain<1>&) noexcept;
template void measureWideNormaliser (ProcessingChain<2>&) noexcept;
template void prepareBandStage (ProcessingChain<1>&) noexcept;
template void prepareBandStage (ProcessingChain<2>&) noexcept;
template void resetBandStage (ProcessingChain<1>&) noexcept;
template void resetBandStage (ProcessingChain<2>&) noexcept;

} // namespace vell
