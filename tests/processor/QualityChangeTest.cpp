// A Quality change applied by a block prepares only what the quality touches
// and takes the measures it made at a rate before from memory. Whatever
// path it takes, the engine must end up as one prepared from scratch at that
// quality: the same factor, latencies, coefficients and measures, and the
// same output bit for bit from the same start.
#include "ProcessorFixture.h"

#include "engine/analysis/AutoGain.h"
#include "engine/bands/DynamicBandSet.h"

using namespace ProcessorTest;

namespace
{
constexpr int blockSize = 64;

/** Dynamic bands of every shape, the wide band, steep pass filters. */
void setUpChain (QuellwoodLabsTemplateAudioProcessor& p, double bandGainOffset)
{
    const int types[] = { bandTypeLowShelf, bandTypeBell, bandTypeBell, bandTypeHighShelf };
    const double frequencies[] = { 120.0, 900.0, 3500.0, 9000.0 };
    for (int b = 0; b < numParamBands; ++b)
    {
        setPlain (p, bandParam (b, paramBandActive), 1.0);
        setPlain (p, bandParam (b, paramBandType), types[b]);
        setPlain (p, bandParam (b, paramBandFrequency), frequencies[b]);
        setPlain (p, bandParam (b, paramBandGain), (b % 2 == 0 ? 6.0 : -7.0) + bandGainOffset);
        setPlain (p, bandParam (b, paramBandDynMode), b == 3 ? bandDynSticky : bandDynOn);
        setPlain (p, bandParam (b, paramBandSplit), b == 1 ? 1.0 : 0.0);
        setPlain (p, bandParam (b, paramBandThreshold), -30.0);
    }
    setPlain (p, paramWideDynActive, 1.0);
    setPlain (p, paramWideThreshold, -24.0);
    setPlain (p, paramHpActive, 1.0);
    setPlain (p, paramHpType, passSlope72);
    setPlain (p, paramHpFrequency, 40.0);
    setPlain (p, paramLpActive, 1.0);
    setPlain (p, paramLpType, passSlope24);
    setPlain (p, paramLpFrequency, 15000.0);
}

template <typename Section>
void expectSameSection (const Section& a, const Section& b, const char* what)
{
    EXPECT_TRUE (vell::sameInputs (vell::snapshot (a), vell::snapshot (b))) << what;
}

template <typename Filter>
void expectSamePassFilter (const Filter& a, const Filter& b, const char* what)
{
    EXPECT_EQ (a.kind.load(), b.kind.load()) << what;
    EXPECT_TRUE (vell::sameInputs (vell::snapshotPassFilter (a), vell::snapshotPassFilter (b))) << what;
}

/** Everything a Quality change sets that is not signal history. */
template <int Channels>
void expectSamePreparation (const vell::EngineVariant<Channels>& a, const vell::EngineVariant<Channels>& b)
{
    EXPECT_EQ (a.settings.quality, b.settings.quality);
    EXPECT_EQ (a.settings.oversamplingFactor, b.settings.oversamplingFactor);
    EXPECT_EQ (a.chainLatency, b.chainLatency);
    EXPECT_EQ (a.reportedOversamplerLatency, b.reportedOversamplerLatency);
    EXPECT_EQ (a.oversampler.latencySamples(), b.oversampler.latencySamples());

    const auto& x = a.chain;
    const auto& y = b.chain;
    EXPECT_EQ (x.oversampledRate, y.oversampledRate);
    EXPECT_EQ (x.ecoFactor, y.ecoFactor);
    EXPECT_EQ (x.chainQuality[0], y.chainQuality[0]);
    for (int band = 0; band < vell::numEqBands; ++band)
    {
        SCOPED_TRACE (testing::Message() << "band " << band);
        expectSameSection (x.bandFilters.sectionsA[band], y.bandFilters.sectionsA[band], "band section");
        expectSameSection (x.thresholdFilters.sectionsA[band], y.thresholdFilters.sectionsA[band], "threshold section");
        expectSameSection (x.dynamicBands.sideChainFilter[band], y.dynamicBands.sideChainFilter[band], "side-chain filter");
        expectSameSection (x.dynamicBands.complementFilter[band], y.dynamicBands.complementFilter[band], "complement");
        EXPECT_EQ (x.dynamicBands.bandNormaliser[band], y.dynamicBands.bandNormaliser[band]);
        EXPECT_EQ (x.gainTarget[band], y.gainTarget[band]);
    }
    EXPECT_EQ (x.dynamicBands.wideNormaliser, y.dynamicBands.wideNormaliser);
    EXPECT_EQ (x.autoGainEstimate, y.autoGainEstimate);
    expectSamePassFilter (x.highPass, y.highPass, "high-pass");
    expectSamePassFilter (x.lowPass, y.lowPass, "low-pass");

    // What was taken from memory is what measuring now gives.
    for (int band = 0; band < vell::numEqBands; ++band)
        EXPECT_EQ (x.dynamicBands.bandNormaliser[band],
                   vell::normaliserOf (vell::measureBandResponse (x.dynamicBands, band))) << "band " << band;
    EXPECT_EQ (x.dynamicBands.wideNormaliser,
               vell::normaliserOf (vell::measureBandResponse (x.dynamicBands, vell::wideBandIndex)));
    EXPECT_EQ (x.autoGainEstimate, vell::measureAutoGain (x));
}

/** The processor's output for the same noise from a cleared engine. */
juce::AudioBuffer<float> renderFromRest (QuellwoodLabsTemplateAudioProcessor& p, int channels)
{
    p.engine.reset();
    return render (p, noise (channels, 16 * blockSize, 0.3f, 5), blockSize);
}
} // namespace

TEST (QualityChange, EndsWhereAPrepareFromScratchAtThatQualityStarts)
{
    // The legacy mode shares Precise's factor; Eco runs a lower one below
    // 192 kHz. The sequence goes back to rates measured before (taken from
    // memory) and, after a change of band gains, to one whose measures no
    // longer fit.
    struct Step
    {
        int quality;
        double bandGainOffset;
    };
    const Step steps[] = { { qualityEco, 0.0 }, { qualityPrecise, 0.0 }, { qualityLegacy, 0.0 },
                           { qualityEco, 0.0 }, { qualityPrecise, 2.5 }, { qualityEco, 2.5 },
                           { qualityLegacy, 2.5 } };

    for (double rate : { 44100.0, 96000.0, 192000.0 })
        for (int channels : { 2, 1 })
        {
            QuellwoodLabsTemplateAudioProcessor changed;
            ASSERT_TRUE (arrange (changed, channels, false));
            setUpChain (changed, 0.0);
            changed.prepareToPlay (rate, blockSize);
            render (changed, noise (channels, 8 * blockSize, 0.3f), blockSize);

            double offset = 0.0;
            for (const auto& step : steps)
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, " << channels << " channels, quality "
                                                 << step.quality << ", gain offset " << step.bandGainOffset);
                if (step.bandGainOffset != offset)
                {
                    // Applied by a block of its own, at the quality in force.
                    offset = step.bandGainOffset;
                    setUpChain (changed, offset);
                    render (changed, noise (channels, blockSize, 0.3f, 4), blockSize);
                }
                setPlain (changed, paramQuality, step.quality);
                render (changed, noise (channels, 8 * blockSize, 0.3f, 3), blockSize);

                QuellwoodLabsTemplateAudioProcessor fresh;
                ASSERT_TRUE (arrange (fresh, channels, false));
                setUpChain (fresh, step.bandGainOffset);
                setPlain (fresh, paramQuality, step.quality);
                fresh.prepareToPlay (rate, blockSize);
                render (fresh, juce::AudioBuffer<float> (channels, blockSize), blockSize); // applies the settings

                EXPECT_EQ (changed.getLatencySamples(), fresh.getLatencySamples());
                {
                    SCOPED_TRACE ("two-channel variant");
                    expectSamePreparation (changed.engine.stereoEngine, fresh.engine.stereoEngine);
                }
                {
                    SCOPED_TRACE ("one-channel variant");
                    expectSamePreparation (changed.engine.monoEngine, fresh.engine.monoEngine);
                }

                const auto a = renderFromRest (changed, channels);
                const auto b = renderFromRest (fresh, channels);
                float worst = 0.0f;
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < a.getNumSamples(); ++i)
                        worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
                EXPECT_EQ (worst, 0.0f);
            }
        }
}
