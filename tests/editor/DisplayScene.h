// A display fed the way the editor's refresh feeds it, from a real processor
// running music-like audio: four bands (some with dynamics at work), a
// high-pass, the analyser on. Used by the pictures and by the benchmark.
#pragma once

#include "editor/display/DisplayFeed.h"
#include "editor/display/VellDisplay.h"
#include "processor/PluginProcessor.h"
#include "tests/editor/MusicLikeSignal.h"

#include <cmath>
#include <memory>

namespace DisplayTest
{
/** The processor runs its analyser only while an editor is open; this one
    opens a bare stand-in. */
class SceneProcessor : public QuellwoodLabsTemplateAudioProcessor
{
public:
    struct BareEditor : juce::AudioProcessorEditor
    {
        explicit BareEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) {}
        void paint (juce::Graphics&) override {}
    };

    juce::AudioProcessorEditor* createEditor() override { return new BareEditor (*this); }
    bool hasEditor() const override { return true; }
};

class DisplayScene
{
public:
    /** dynamicBands: how many of the four bands have dynamics On (0..4). */
    DisplayScene (float scale, int width, int height, int dynamicBands)
        : display (std::make_unique<VellDisplay> (0.2f / 5.9f)), feed (*display)
    {
        display->scale = scale;
        display->setBounds (0, 0, width, height);

        editor.reset (processor.createEditorIfNeeded());
        processor.prepareToPlay (sampleRate, blockSize);
        block.setSize (std::max (2, processor.getTotalNumInputChannels()), blockSize);

        struct Band { int type; double hz, db, q, threshold, ratio; };
        const Band bands[] = { { 0, 90.0, 3.5, 0.8, -30.0, 2.0 },
                               { 1, 420.0, -4.0, 1.4, -26.0, 1.6 },
                               { 1, 2600.0, 4.0, 1.1, -30.0, 0.85 },
                               { 2, 9000.0, 2.5, 0.9, -36.0, 3.0 } };
        // Bands II and III get dynamics first, then I and IV.
        const int dynamicOrder[] = { 1, 2, 0, 3 };
        bool dynamicBand[4] = {};
        for (int k = 0; k < std::min (dynamicBands, 4); ++k)
            dynamicBand[dynamicOrder[k]] = true;

        for (int b = 0; b < 4; ++b)
        {
            const auto& band = bands[b];
            const bool dynamic = dynamicBand[b];
            setPlain (bandParam (b, paramBandActive), 1.0);
            setPlain (bandParam (b, paramBandType), band.type);
            setPlain (bandParam (b, paramBandFrequency), band.hz);
            setPlain (bandParam (b, paramBandGain), band.db);
            setPlain (bandParam (b, paramBandQ), band.q);
            setPlain (bandParam (b, paramBandDynMode), dynamic ? 1.0 : 0.0);
            setPlain (bandParam (b, paramBandThreshold), band.threshold);
            setPlain (bandParam (b, paramBandRatio), band.ratio);
            setPlain (bandParam (b, paramBandAttack), 5.0);
            setPlain (bandParam (b, paramBandRelease), 120.0);
        }

        for (int b = 0; b < 4; ++b)
            setPlain (bandParam (b, paramBandSelected), b == 2 ? 1.0 : 0.0);
        setPlain (paramAnalyserMode, 1.0); // the output
        setPlain (paramHpActive, 1.0);
        setPlain (paramHpFrequency, 28.0);
        setPlain (paramHpType, 2.0);

        juce::Array<juce::var> grid;
        for (const double f : feed.getCurveFrequencies())
            grid.add (f);
        processor.sendCommand (5, grid);
        processor.sendCommand (2, {});
        processor.sendCommand (4, {});

        // Let the analyser and the detectors settle.
        for (int i = 0; i < 120; ++i)
            runAudio();

        feed.takeDisplayFrequencies (processor.getData (7));
        mirrorParameters();
    }

    void setPlain (int index, double plain)
    {
        auto& p = processor.getManager().getParameter (index);
        processor.setParameterFromEditor (index, p.toNormalised (plain));
    }

    /** One block of a drum-and-bass-like signal: a kick every half second, a
        bass line, a pad and a little noise. */
    void runAudio()
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const float v = signal.next();

            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                block.setSample (ch, i, v);
        }

        processor.processBlock (block, midi);
    }

    /** Parameters into the band state, as the refresh mirrors them. */
    void mirrorParameters()
    {
        auto& st = display->bandState;
        auto value = [this] (int index) { return processor.getManager().getParameter (index).getValue(); };
        auto plain = [this] (int index) { return processor.getManager().getParameter (index).getPlainValue(); };
        const float w = display->plotArea.getWidth();

        for (int b = 0; b < 4; ++b)
        {
            const auto u = (size_t) b;
            st.active[u].value = plain (bandParam (b, paramBandActive)) > 0.5;
            st.selected[u].value = plain (bandParam (b, paramBandSelected)) > 0.5;
            st.frequency[u].value = value (bandParam (b, paramBandFrequency));
            st.gain[u].value = value (bandParam (b, paramBandGain));
            st.q[u].value = value (bandParam (b, paramBandQ));
            st.ratio[u].value = value (bandParam (b, paramBandRatio));
            st.dynMode[u].value = (int) plain (bandParam (b, paramBandDynMode));
            st.split[u].value = plain (bandParam (b, paramBandSplit)) > 0.5;
            st.type[u].value = (int) plain (bandParam (b, paramBandType));

            const auto extent = DisplayFeed::bandExtent (plain (bandParam (b, paramBandFrequency)),
                                                         plain (bandParam (b, paramBandQ)), w);
            st.curveExtentLeft[u] = extent.first;
            st.curveExtentRight[u] = extent.second;
            st.dynamicsExtentLeft[u] = st.dynMode[u].value != 0 ? extent.first : -INFINITY;
            st.dynamicsExtentRight[u] = st.dynMode[u].value != 0 ? extent.second : -INFINITY;
        }

        st.active[4].value = plain (paramHpActive) > 0.5;
        st.selected[4].value = plain (paramHpSelected) > 0.5;
        st.frequency[4].value = value (paramHpFrequency);
        st.type[4].value = (int) plain (paramHpType);
        st.active[5].value = plain (paramLpActive) > 0.5;
        st.selected[5].value = plain (paramLpSelected) > 0.5;
        st.frequency[5].value = value (paramLpFrequency);
        st.type[5].value = (int) plain (paramLpType);
        st.gain[6].value = value (paramWideGain);
        st.ratio[6].value = value (paramWideRatio);
        st.dynMode[6].value = (int) plain (paramWideDynActive);
        display->layoutDirty = true;
    }

    /** The display's part of one refresh tick: the data answers into the
        feed, the layers fed, the handles laid out. */
    void tick()
    {
        feed.setDynamicsActive ((bool) processor.getData (4));
        feed.takeStaticCurve (processor.getData (10));
        feed.takeDynamicCurve (processor.getData (12));
        feed.takeThresholdCurve (processor.getData (16));
        feed.takeSpectrum (processor.getData (8));
        feed.feedCurves (true);
        feed.feedAnalyser ((int) processor.getData (5), true);
        display->needsRender = false;
        display->updateBandHandles();
    }

    /** The display painted whole into an image of its size. */
    juce::Image paint()
    {
        if (! image.isValid() || image.getWidth() != display->getWidth() || image.getHeight() != display->getHeight())
            image = juce::Image (juce::Image::ARGB, display->getWidth(), display->getHeight(), true);

        juce::Graphics g (image);
        display->paintEntireComponent (g, false);
        return image;
    }

    SceneProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<VellDisplay> display;
    DisplayFeed feed;

private:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 1024;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    MusicLikeSignal signal { sampleRate };
    juce::Image image;
};
} // namespace DisplayTest
