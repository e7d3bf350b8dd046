#pragma once

#include "engine/chain/DspEngine.h"
#include "framework/processor/host/QuellwoodLabsAudioProcessor.h"
#include "processor/BandDesign.h"
#include "processor/ParamIndex.h"
#include "processor/StateMigration.h"

#include <atomic>
#include <memory>

/** The product's processor: owns the dynamic equaliser engine by value,
    applies the 73 parameters to both of its variants and feeds it the host's
    audio in chunks of at most 32 double-precision frames.

    Threads: blocks, prepare and the parameter dispatcher run with the
    callback lock held (the dispatcher also runs on the message thread when
    the framework's sweep gets that lock), so engine fields need no lock of
    their own. Nothing on the block path allocates or touches a file. */
class QuellwoodLabsTemplateAudioProcessor : public QuellwoodLabsAudioProcessor
{
public:
    QuellwoodLabsTemplateAudioProcessor();
    ~QuellwoodLabsTemplateAudioProcessor() override;

    /** Main input and output mono or stereo and alike; the side-chain either
        off or as wide as the main bus: 4/2, 2/2, 1/1 and 2/1. */
    static bool isLayoutAccepted (const BusesLayout& layouts);
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    double getTailLengthSeconds() const override;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    bool supportsDoublePrecisionProcessing() const override { return true; }

    // The window (editor/PluginEditor.h).
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    /** Whether the window is open, as the audio thread may ask: set once
        createEditor has built it, cleared first thing when it goes.
        getActiveEditor() takes the editor lock, which the message thread
        holds while it builds the window: the audio thread must not wait
        for a window being opened. */
    std::atomic<bool> editorOpen { false };

    //==============================================================================
    /** Applies one parameter (a ParamIndex) to both engine variants; other
        indices do nothing. */
    void parameterChanged (int index) override;

    // The editor's data channel (DataChannelAnswers.cpp). Answers run on the
    // editor's threads beside a running block: they read what the engine
    // publishes for other threads, and commands that change the signal path
    // are left for the next sweep (applyEditorRequests).
    juce::var getData (int id) override;
    void handleCommand (int id, const juce::var& value) override;

    /** Restores a state and adapts one saved before 1.3.0 (StateMigration.cpp). */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Band solo follows the editor's request (command 7) and the band
        selection: active while requested and at least one band is selected. */
    void updateBandSolo();

    /** The latency of the variant in use, in host-rate samples. */
    int getEngineLatency() const noexcept;

    //==============================================================================
    // What the data channel reads without a lock; a reader may see the
    // previous block's value.
    bool isOneChannelLayout() const noexcept     { return oneChannelLayout.load (std::memory_order_relaxed); }
    bool isSideChainAvailable() const noexcept   { return sideChainAvailable.load (std::memory_order_relaxed); }
    bool isHostBypassed() const noexcept         { return hostBypassed.load (std::memory_order_relaxed); }
    int getAnalyserMode() const noexcept         { return analyserMode.load (std::memory_order_relaxed); }

    /** The signal path. Written only with the callback lock held. */
    vell::DspEngine engine;

private:
    GainRangeMigration gainRanges;
    PendingMessage pendingMessage;

    // Block processing
    template <typename Sample>
    void processChunks (juce::AudioBuffer<Sample>& buffer, bool bypassed);

    template <typename Sample>
    void processStereoChunks (juce::AudioBuffer<Sample>& buffer, int sideChainLeft, int sideChainRight,
                              bool bypassed, int mode);

    template <typename Sample>
    void processMonoChunks (juce::AudioBuffer<Sample>& buffer, int sideChainChannel, bool bypassed,
                            int mode);

    /** After each chunk: advances the frame counter and applies the one
        parameter it points at when that parameter changed. */
    void pollAfterChunk (int frames);

    /** Records the layout a block or the declared buses run; a change of
        engine entry has every parameter applied again. */
    void setLayoutFlags (bool oneChannel, bool sideChain) noexcept;
    void markAllParametersForProcessing() noexcept;

    // Parameter dispatch
    Parameter& param (int index) const noexcept { return frontEnd.getManager().getParameter (index); }
    Parameter& take (int index) const noexcept;

    void applyBandDynamics (int band);
    void applyBandTimes (int band);
    void applyBandDesign (int band) noexcept;
    void applyQRange (int band) noexcept;
    void applyPassFilters() noexcept;
    void applyWideBand() noexcept;
    void applyBandSelection() noexcept;
    void applyOutputLevels() noexcept;
    void applyAutoGainSwitch() noexcept;
    void applyQuality();
    void applyAnalyserMode() noexcept;
    void applySideChainMode() noexcept;
    void reportLatency();

    /** The auto-gain estimate of both variants from their current filters.
        Within a sweep it is only marked due and made once at the sweep's end
        (a restore or a Quality change designs many filters in a row, and the
        estimate is the dearest step of each design); outside one, at once. */
    void estimateAutoGain() noexcept;
    void settleAutoGain() noexcept;
    void pendingChangesApplied() override;

    /** The editor's commands that act on the signal path (analyser reset and
        capture, band solo), applied by the sweep: on the audio thread while
        audio runs, else by whoever gets the callback lock. */
    void applyEditorRequests() noexcept;

    std::atomic<bool> analyserResetRequested { false };
    std::atomic<int> analyserCaptureRequest { noRequest }; // noRequest, 0 or 1
    std::atomic<bool> soloRequested { false };              // the editor's latest request
    static constexpr int noRequest = -1;

    bool autoGainDue = false;
    bool wideNormaliserDue = false; // likewise the wide band's side-chain normaliser

    // Construction
    void installHostOrder();
    void loadSnapLists();

    std::atomic<bool> oneChannelLayout { false };
    std::atomic<bool> sideChainAvailable { true };
    std::atomic<bool> hostBypassed { false };
    std::atomic<int> analyserMode { 3 };

    /** What the band design keeps beside the engine's sections, per variant
        (two-channel first) and band. */
    BandRecord bandRecords[2][vell::numEqBands];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuellwoodLabsTemplateAudioProcessor)
};
