// The product's answers on the editor's data channel: the data ids 0-18 and
// the commands 0-7. Both run under the channel's own lock on the editor's
// threads while blocks go on: the audio thread must never wait for a window.
// So answers only read what the engine publishes for other threads (values
// loaded whole, the curves evaluated from snapshots, see
// engine/analysis/ResponseEvaluation.h, the spectra copied under the
// analyser's lock), the response grids belong to this side alone, and a
// command that changes what a block does is handed to the next sweep.
#include "processor/PluginProcessor.h"

#include "engine/analysis/AutoGain.h"
#include "engine/dynamics/FastDecibels.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
enum EditorDataId
{
    dataSideChainAvailable = 0,
    dataOneChannelLayout = 1,
    dataHostBypassed = 2,
    dataSoloRequested = 3,
    dataDynamicsActive = 4,
    dataAnalyserMode = 5,
    dataAnalyserCapture = 6,
    dataAnalyserFrequencies = 7,
    dataAnalyserSpectrum = 8,
    dataSoloSpectrum = 9,
    dataStaticCurve1 = 10,
    dataStaticCurve2 = 11,
    dataDynamicCurve1 = 12,
    dataDynamicCurve2 = 13,
    dataLevelMeters = 14,
    dataGainMeters = 15,
    dataThresholdCurve = 16,
    dataAutoGainDb = 17,
    dataPendingMessage = 18
};

enum EditorCommandId
{
    commandResetAnalyser = 0,
    commandAnalyserCapture = 1,
    commandRefreshCurve1 = 2,
    commandRefreshCurve2 = 3,
    commandRefreshThresholdCurve = 4,
    commandFrequencyList1 = 5,
    commandFrequencyList2 = 6,
    commandBandSolo = 7
};

// 20 / ln 10: the dB of a linear gain through its natural logarithm.
constexpr double decibelsPerNeper = 8.685889638065035;

constexpr int numMeters = vell::numEqBands + 1;

// -200 dB: the lowest solo response added to a spectrum level.
constexpr double soloResponseFloor = 1.0e-10;
constexpr int numSpectrumBands = vell::SpectrumAnalyser::numBands;

/** Runs fn on the engine variant the editor's ids address: the one-channel
    variant in Mono or when it ran last, else the two-channel one. */
template <typename Fn>
decltype (auto) withVariantInUse (vell::DspEngine& engine, Fn&& fn)
{
    if (engine.monoVariantInUse())
        return fn (engine.monoEngine);

    return fn (engine.stereoEngine);
}

template <typename Fn>
void forBothVariants (vell::DspEngine& engine, Fn&& fn)
{
    fn (engine.stereoEngine);
    fn (engine.monoEngine);
}

template <typename Variant>
bool dynamicsActive (const Variant& variant) noexcept
{
    return variant.chain.anyDynamics();
}

/** The count values of an array as a var list. */
juce::var toArray (const double* values, size_t count)
{
    juce::Array<juce::var> array;
    array.ensureStorageAllocated ((int) count);

    for (size_t i = 0; i < count; ++i)
        array.add (values[i]);

    return array;
}

juce::var toArray (const std::vector<double>& values)
{
    return toArray (values.data(), values.size());
}

/** A one-shot flag: true once after it was raised. */
bool takeFlag (std::atomic<uint8_t>& flag) noexcept
{
    return flag.exchange (0) != 0;
}

/** The analyser's spectrum with the response of the selected bands added in
    dB, as the editor draws it while bands are selected: each band at the
    unity gain a solo lets it through at. */
template <typename Variant>
juce::var soloSpectrum (Variant& variant)
{
    std::array<double, numSpectrumBands> levels {};
    variant.analyser.copySmoothedLevelsDb (levels.data());

    bool anySelected = false;
    for (int b = 0; b < vell::numEqBands; ++b)
        anySelected = anySelected || vell::loadShared (variant.chain.bandFilters.selected[b]) != 0;

    if (anySelected)
    {
        // The display grid holds one point per analyser band; whichever is
        // shorter bounds the sum.
        const auto& grid = variant.displayPoints();
        const int n = juce::jmin (grid.size(), numSpectrumBands);
        const double unity[numMeters] = { 1.0, 1.0, 1.0, 1.0, 1.0 };
        std::vector<vell::Complex> response ((size_t) n);
        vell::evaluateBandSet (variant.chain.bandFilters, grid.data(), n, unity, response.data(), true);

        // A null of the band sum (a zero response) reads as the floor rather
        // than minus infinity, so the answer stays a list of numbers.
        for (int k = 0; k < n; ++k)
            levels[(size_t) k] += decibelsPerNeper * std::log (std::max (std::abs (response[(size_t) k]), soloResponseFloor));
    }

    return toArray (levels.data(), levels.size());
}

template <typename Variant>
juce::var meterReadings (const Variant& variant, bool gainChanges)
{
    const auto& bands = variant.chain.dynamicBands;
    double values[numMeters];

    for (int b = 0; b < numMeters; ++b)
        values[b] = gainChanges ? vell::loadShared (bands.gainMeter[b].value) : vell::loadShared (bands.levelMeter[b].value);

    return toArray (values, (size_t) numMeters);
}

/** The frequencies of a command's array; false when the value is no array. */
bool readFrequencyList (const juce::var& value, std::vector<double>& frequencies)
{
    const auto* array = value.getArray();

    if (array == nullptr)
        return false;

    frequencies.clear();
    frequencies.reserve ((size_t) array->size());

    // Anything that is no finite number counts as 0 Hz, so that every point
    // of the grid stays on the unit circle.
    for (const auto& element : *array)
    {
        const bool isNumber = element.isDouble() || element.isInt() || element.isInt64() || element.isBool();
        const double f = isNumber ? (double) element : 0.0;
        frequencies.push_back (std::isfinite (f) ? f : 0.0);
    }

    return true;
}
} // namespace

juce::var QuellwoodLabsTemplateAudioProcessor::getData (int id)
{
    switch (id)
    {
        case dataSideChainAvailable: return isSideChainAvailable();
        case dataOneChannelLayout:   return isOneChannelLayout();
        case dataHostBypassed:       return isHostBypassed();
        case dataSoloRequested:      return soloRequested.load();
        case dataAnalyserMode:       return getAnalyserMode();

        case dataDynamicsActive:
            return withVariantInUse (engine, [] (auto& v) { return dynamicsActive (v); });

        case dataAnalyserCapture:
            return withVariantInUse (engine, [] (auto& v) { return vell::loadShared (v.settings.analyserCapture) != 0; });

        case dataAnalyserFrequencies:
        case dataAnalyserSpectrum:
            return withVariantInUse (engine, [id] (auto& v)
            {
                std::array<double, numSpectrumBands> values {};

                if (id == dataAnalyserFrequencies)
                    v.analyser.copyDisplayFrequencies (values.data());
                else
                    v.analyser.copySmoothedLevelsDb (values.data());

                return toArray (values.data(), values.size());
            });

        case dataSoloSpectrum:
            return withVariantInUse (engine, [] (auto& v) { return soloSpectrum (v); });

        case dataStaticCurve1:
        case dataStaticCurve2:
        {
            const int which = id == dataStaticCurve1 ? 0 : 1;

            if (! withVariantInUse (engine, [which] (auto& v) { return takeFlag (v.grids[which].curveChanged); }))
                return {};

            std::vector<double> curve;
            engine.evaluateResponseCurves (which, curve, false);
            return toArray (curve);
        }

        case dataDynamicCurve1:
        case dataDynamicCurve2:
        {
            if (! withVariantInUse (engine, [] (auto& v) { return dynamicsActive (v); }))
                return {};

            std::vector<double> curve;
            engine.evaluateResponseCurves (id == dataDynamicCurve1 ? 0 : 1, curve, true);
            return toArray (curve);
        }

        case dataLevelMeters:
        case dataGainMeters:
            return withVariantInUse (engine, [id] (auto& v)
            {
                return dynamicsActive (v) ? meterReadings (v, id == dataGainMeters) : juce::var();
            });

        case dataThresholdCurve:
        {
            if (! withVariantInUse (engine, [] (auto& v) { return takeFlag (v.grids[0].thresholdCurveChanged); }))
                return {};

            std::vector<double> curve;
            engine.evaluateThresholdCurve (curve);
            return toArray (curve);
        }

        case dataAutoGainDb:
            return withVariantInUse (engine, [] (auto& v) { return decibelsPerNeper * std::log (vell::autoGainTarget (v.chain)); });

        case dataPendingMessage:
        {
            const auto message = pendingMessage.take();
            return message.isEmpty() ? juce::var() : juce::var (message);
        }

        default:
            return {};
    }
}

void QuellwoodLabsTemplateAudioProcessor::handleCommand (int id, const juce::var& value)
{
    switch (id)
    {
        case commandResetAnalyser:
            analyserResetRequested = true;
            trySweepPendingChanges();
            break;

        case commandAnalyserCapture:
            analyserCaptureRequest = static_cast<bool> (value) ? 1 : 0;
            trySweepPendingChanges();
            break;

        case commandRefreshCurve1:
        case commandRefreshCurve2:
        {
            const int which = id == commandRefreshCurve1 ? 0 : 1;
            withVariantInUse (engine, [which] (auto& v) { v.grids[which].curveChanged = 1; });
            break;
        }

        case commandRefreshThresholdCurve:
            withVariantInUse (engine, [] (auto& v) { v.grids[0].thresholdCurveChanged = 1; });
            break;

        case commandFrequencyList1:
        case commandFrequencyList2:
        {
            std::vector<double> frequencies;

            if (! readFrequencyList (value, frequencies))
                break;

            const int which = id == commandFrequencyList1 ? 0 : 1;
            forBothVariants (engine, [&frequencies, which] (auto& v)
            {
                v.grids[which].setFrequencies (frequencies.data(), (int) frequencies.size(), v.oversampledRate());
            });
            break;
        }

        case commandBandSolo:
            soloRequested = static_cast<bool> (value);
            trySweepPendingChanges();
            break;

        default:
            break;
    }
}

void QuellwoodLabsTemplateAudioProcessor::applyEditorRequests() noexcept
{
    if (analyserResetRequested.exchange (false))
        withVariantInUse (engine, [] (auto& v) { v.analyser.reset(); });

    const int capture = analyserCaptureRequest.exchange (noRequest);
    if (capture != noRequest)
    {
        withVariantInUse (engine, [capture] (auto& v)
        {
            vell::storeShared (v.settings.analyserCapture, (uint8_t) capture);
            v.analyser.setCapture (capture != 0);
        });
    }

    const uint8_t solo = soloRequested.load() ? 1 : 0;
    if (solo != engine.soloRequested)
    {
        engine.soloRequested = solo;
        updateBandSolo();
    }
}
