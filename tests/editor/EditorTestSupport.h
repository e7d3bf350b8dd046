// Shared helpers of the product editor's tests: a processor with its editor
// open at one of the three interface scales, music-like audio to run
// through it, and access to the editor's members.
#pragma once

#include "editor/PluginEditor.h"
#include "framework/editor/desktop/EditorServices.h"
#include "framework/processor/settings/GlobalSettings.h"
#include "processor/PluginProcessor.h"
#include "tests/editor/MusicLikeSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

/** The editor's members as its tests see them. */
class EditorTestAccess
{
public:
    using Editor = QuellwoodLabsTemplateAudioProcessorEditor;

    // Keeps a reference, not a copy, so the editor passed in must outlive this object.
    explicit EditorTestAccess (Editor& e) : editor (e) {}

    Editor& editor;

    // Each accessor returns a reference to the editor's own member, so a test reads and changes
    // the live control and not a copy.
    auto& panel() { return editor.controlPanel; }
    auto& labels() { return editor.controlLabels; }
    auto& background() { return editor.background; }
    auto& routingGraph() { return editor.routingGraph; }
    auto& display() { return editor.display; }
    auto& darknessLayer() { return editor.darknessLayer; }
    auto& feed() { return editor.feed; }
    auto& registeredSliders() { return editor.sliders; }
    // Unlike its neighbours this one is declared plain auto, so it hands back whatever
    // editorLookAndFeels() returns by value.
    auto lookAndFeels() { return editor.editorLookAndFeels(); }

    // b is the band's index from 0, as the tests pass 0 to 3. It is cast to size_t for the array
    // subscript, and the same holds for the band accessors below.
    auto& qSlider (int b) { return editor.qSlider[(size_t) b]; }
    auto& freqSlider (int b) { return editor.freqSlider[(size_t) b]; }
    auto& gainSlider (int b) { return editor.gainSlider[(size_t) b]; }
    auto& thresholdSlider (int b) { return editor.thresholdSlider[(size_t) b]; }
    auto& ratioSlider (int b) { return editor.ratioSlider[(size_t) b]; }
    auto& attackSlider (int b) { return editor.attackSlider[(size_t) b]; }
    auto& releaseSlider (int b) { return editor.releaseSlider[(size_t) b]; }
    auto& selectionButton (int b) { return editor.bandSelectionButton[(size_t) b]; }
    auto& activeButton (int b) { return editor.bandActiveButton[(size_t) b]; }
    auto& dynButton (int b) { return editor.bandDynButton[(size_t) b]; }
    auto& widebandButton (int b) { return editor.bandWidebandButton[(size_t) b]; }
    // The shape index comes first and the band second, matching the editor's nested array:
    // shapeButtons[shape][band].
    auto& shapeButton (int shape, int b) { return editor.shapeButtons[(size_t) shape][(size_t) b]; }
    auto& bandLabel (int b) { return editor.bandLabel[(size_t) b]; }

    auto& groupLabel() { return editor.groupLabel; }
    auto& wideBandLabel() { return editor.wideBandLabel; }
    auto& gainSliderW() { return editor.gainSliderW; }
    auto& thresholdSliderW() { return editor.thresholdSliderW; }
    auto& ratioSliderW() { return editor.ratioSliderW; }
    auto& attackSliderW() { return editor.attackSliderW; }
    auto& releaseSliderW() { return editor.releaseSliderW; }
    auto& dynButtonW() { return editor.bandDynButtonW; }
    auto& hpFreqSlider() { return editor.hpFreqSlider; }
    auto& lpFreqSlider() { return editor.lpFreqSlider; }
    auto& hpActiveButton() { return editor.hpActiveButton; }
    auto& lpActiveButton() { return editor.lpActiveButton; }
    auto& hpSlopeSlider() { return editor.hpSlopeSlider; }
    auto& lpSlopeSlider() { return editor.lpSlopeSlider; }
    auto& dryMixSlider() { return editor.dryMixSlider; }
    auto& outGainSlider() { return editor.outGainSlider; }
    auto& deltaButton() { return editor.deltaButton; }
    auto& bypassButton() { return editor.bypassButton; }
    auto& soloButton() { return editor.soloButton; }
    auto& orderByFreqButton() { return editor.orderByFreqButton; }
    auto& eqGainButton() { return editor.eqGainButton; }
    auto& qualityCombo() { return editor.qualityCombo; }
    auto& channelsCombo() { return editor.channelsCombo; }
    auto& displayModeCombo() { return editor.displayModeCombo; }
    auto& sidechainModeCombo() { return editor.sidechainModeCombo; }
    auto& analyzerIn() { return editor.analyzerIn; }
    auto& analyzerOut() { return editor.analyzerOut; }
    auto& analyzerSC() { return editor.analyzerSC; }
    auto& analyzerOff() { return editor.analyzerOff; }

    // These read the editor's state by value, so a test can check it but not set it.
    bool bandSoloOn() const { return editor.bandSoloOn; }
    int lastAnalyzerMode() const { return editor.lastAnalyzerMode; }
    bool displayHasArea() const { return editor.displayHasArea; }
    float uiScale() const { return editor.getUiScale(); }
    int toolbarHeight() const { return editor.getToolbarHeight(); }
    juce::Component& curtain() { return editor.curtain; }

    // The refresh, edits and dimming.
    bool& dimmingPending() { return editor.dimmingDirty; }
    // Returns a mutable reference, so a test can set the flag directly without a host.
    bool& hostBypassed() { return editor.hostBypassed; }
    bool bandSoloHeldByKeys() const { return editor.bandSoloHeldByKeys; }
    void handleSoloKeys (const juce::ModifierKeys& mods) { editor.handleSoloKeys (mods); }
    // Calls the static callback with a result number and the editor pointer, the pair a menu would
    // hand it when an item is picked.
    void qualityMenuResult (int result) { Editor::qualityMenuCallback (result, &editor); }
};

namespace EditorTest
{
/** An in-memory clipboard, a launcher that opens nothing and the system's clocks. */
class NullLauncher : public Launcher
{
public:
    // Reports failure and ignores the Done callback, so any link the editor tries to open goes
    // nowhere.
    bool open (const juce::String&, Done) override { return false; }
};

// Builds fresh services on each call, and ownership passes to the caller, usually the editor's
// constructor.
inline std::unique_ptr<EditorServices> makeServices()
{
    return std::make_unique<EditorServices> (std::make_unique<FakeClipboard>(), std::make_unique<NullLauncher>(),
                                             std::make_unique<SystemClock>());
}

/** The interface scale the next editor starts with, as the machine-wide
    setting holds it. */
inline void storeScale (float scale)
{
    // Writes the scale as text with two decimals, so 1.25f is stored as "1.25". The setting is
    // shared by the whole process, so it stays in force for every later editor until changed, and
    // it must be stored before the editor is created to take effect.
    GlobalSettings::getShared().setValue ("ui_scale", "scale", juce::String (scale, 2));
}

// Converts the value from the parameter's own units to its normalised form and sets it by the
// editor's path. For example, a band frequency of 420.0 goes in as Hz and comes out as a fraction
// from the parameter's range.
inline void setPlain (QuellwoodLabsTemplateAudioProcessor& p, int index, double plain)
{
    auto& parameter = p.getManager().getParameter (index);
    p.setParameterFromEditor (index, parameter.toNormalised (plain));
}

/** A processor with its editor, opened the way a host opens it. */
struct EditorScene
{
    // Order matters here: the scale is stored before open() so the new editor reads it, and the
    // processor is prepared before the editor appears.
    explicit EditorScene (float scale)
    {
        storeScale (scale);
        processor.prepareToPlay (sampleRate, blockSize);
        open();
    }

    ~EditorScene() { close(); }

    /** Opens the window as a host does, so that the processor knows it is open. */
    void open()
    {
        // The cast yields null if the processor's editor is of another type. The ASSERT then fails
        // and returns from open(), leaving editor empty.
        editor.reset (dynamic_cast<QuellwoodLabsTemplateAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
    }

    // Releases only the editor; the processor and its parameter values stay, so open() can be
    // called again on the same state.
    void close() { editor.reset(); }

    /** Four bands, a high-pass and the analyser on the output, as a user
        might have set them. */
    void setUpBands()
    {
        struct Band { int type; double hz, db, q, threshold, ratio; bool dynamic; };
        // One row per band, in band order: type, Hz, dB, Q, threshold, ratio and whether dynamics
        // are on.
        const Band bands[] = { { 0, 90.0, 3.5, 0.8, -30.0, 2.0, false },
                               { 1, 420.0, -4.0, 1.4, -26.0, 1.6, true },
                               { 1, 2600.0, 4.0, 1.1, -30.0, 0.85, true },
                               { 2, 9000.0, 2.5, 0.9, -36.0, 3.0, false } };

        for (int b = 0; b < 4; ++b)
        {
            const auto& band = bands[b];
            // Each band is switched on first, before its type, frequency, gain and dynamics are
            // set.
            setPlain (processor, bandParam (b, paramBandActive), 1.0);
            setPlain (processor, bandParam (b, paramBandType), band.type);
            setPlain (processor, bandParam (b, paramBandFrequency), band.hz);
            setPlain (processor, bandParam (b, paramBandGain), band.db);
            setPlain (processor, bandParam (b, paramBandQ), band.q);
            setPlain (processor, bandParam (b, paramBandDynMode), band.dynamic ? 1.0 : 0.0);
            setPlain (processor, bandParam (b, paramBandThreshold), band.threshold);
            setPlain (processor, bandParam (b, paramBandRatio), band.ratio);
            setPlain (processor, bandParam (b, paramBandAttack), 5.0);
            setPlain (processor, bandParam (b, paramBandRelease), 120.0);
        }

        setPlain (processor, paramAnalyserMode, 1.0);
        setPlain (processor, paramHpActive, 1.0);
        setPlain (processor, paramHpFrequency, 28.0);
        setPlain (processor, paramHpType, 2.0);
    }

    // Every band not listed is deselected, so an empty list clears the selection and a band listed
    // twice is simply selected.
    void selectBands (std::initializer_list<int> selected)
    {
        for (int b = 0; b < 4; ++b)
            setPlain (processor, bandParam (b, paramBandSelected),
                      std::find (selected.begin(), selected.end(), b) != selected.end() ? 1.0 : 0.0);
    }

    /** One block of a drum-and-bass-like signal. */
    void runAudio()
    {
        // Uses at least two channels, or more if the processor has more inputs or outputs; with
        // one input and two outputs the block has 2 channels. The last argument avoids
        // reallocating when the size is unchanged.
        block.setSize (std::max (2, std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels())),
                       blockSize, false, false, true);

        // The same sample goes to every channel, so all channels carry identical audio.
        for (int i = 0; i < blockSize; ++i)
        {
            const float v = signal.next();

            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                block.setSample (ch, i, v);
        }

        // midi is never filled here, so each block is processed with no MIDI events.
        processor.processBlock (block, midi);
    }

    /** Audio and refresh ticks until the analyser and the curves have settled
        and the start-up curtain is gone. */
    void runFor (int ticks)
    {
        // Each tick runs three blocks, 3 × 1024 = 3072 samples or 64 ms at 48 kHz, then one editor
        // refresh. runFor(50) therefore covers 3.2 s of audio.
        for (int i = 0; i < ticks; ++i)
        {
            for (int k = 0; k < 3; ++k)
                runAudio();

            editor->runRefreshTick();
        }
    }

    juce::Image paint()
    {
        // The image starts cleared to transparent, so any area the editor does not paint stays
        // empty.
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
        return image;
    }

    // One block of 1024 samples at 48 kHz lasts about 21.3 ms.
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 1024;

    // The processor is declared before the editor, so members are destroyed editor first, even
    // without the destructor's close().
    QuellwoodLabsTemplateAudioProcessor processor;
    std::unique_ptr<QuellwoodLabsTemplateAudioProcessorEditor> editor;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    // The signal keeps its state across runAudio() calls, so successive blocks continue one stream
    // instead of restarting it.
    MusicLikeSignal signal { sampleRate };
};

inline void writePng (const juce::Image& image, const juce::File& file)
{
    // The old file is deleted first because FileOutputStream writes at the end of an existing
    // file, which would leave the old bytes in front.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // On failure the ASSERT returns from this function before anything is written.
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace EditorTest
