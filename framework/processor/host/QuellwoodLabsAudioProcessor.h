#pragma once

#include "framework/processor/host/DataInterface.h"
#include "framework/processor/host/HostExtensions.h"
#include "framework/processor/host/InstanceRegistry.h"
#include "framework/processor/state/ParamFrontEnd.h"
#include "framework/processor/parameters/ParamList.h"
#include "framework/processor/host/ReaperApi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

/** What an editor offers the processor's component lookups: its list of
    (control, ParamIndex) pairs, searched in order. */
class ParameterControlBindings
{
public:
    virtual ~ParameterControlBindings() = default;
    virtual const std::vector<std::pair<juce::Component*, int>>& getControlBindings() const = 0;
};

/** The maker's shared processor base. The product builds its ParamManager
    (parameters and preset slots) and hands it to the constructor; the base
    turns the host's interface into operations on that manager: parameters
    in host order, programs as preset slots, the plug-in state, the host
    extensions, the data channel and a unique instance name. It also owns
    the seven machine-wide settings of "global.conf".

    The host sees one juce::AudioProcessorParameter per host index (a
    HostParameter); each of them answers through the host-indexed operations
    below (getParameter, setParameter, getParameterText, ...), so every
    wrapper, including JUCE's own answer to REAPER's parameter-text call,
    reaches the same code.

    What a product overrides: parameterChanged (pure), getData and
    handleCommand (data channel), prepareToPlay and processBlock (calling the
    base versions' steps: prepareToPlay, noteBlockStart, sweepPendingChanges,
    clearSurplusOutputs), getTailLengthSeconds, createEditor,
    setStateInformation (calling the base first), updateInstanceName when it
    wants more than the base's naming, and supportsDoublePrecisionProcessing
    with the double processBlock. */
class QuellwoodLabsAudioProcessor : public juce::AudioProcessor,
                                    public DataInterface,
                                    public juce::VSTCallbackHandler
{
public:
    /** The product's identity as the base answers it. */
    static const char* const productTitle;   // "ZMK Vell"
    static const char* const productVersion; // "2.0.2"
    static const char* const stateRootTag;   // "ZMKVell"

    static constexpr int numDataIds = 19;
    static constexpr int numGlobalSettings = 7;

    /** The product's buses: stereo in and out and an optional stereo
        side-chain (the layouts 4/2, 2/2, 1/1 and 2/1 come from there). */
    static BusesProperties defaultBuses();

    /** Takes ownership of the manager. */
    explicit QuellwoodLabsAudioProcessor (std::unique_ptr<ParamManager> manager,
                                          const BusesProperties& buses = defaultBuses());
    ~QuellwoodLabsAudioProcessor() override;

    //==============================================================================
    // juce::AudioProcessor
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    const juce::String getInputChannelName (int channelIndex) const override;
    const juce::String getOutputChannelName (int channelIndex) const override;
    bool isInputChannelStereoPair (int index) const override;
    bool isOutputChannelStereoPair (int index) const override;
    bool silenceInProducesSilenceOut() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return true; }

    /** The host's name for the instance (AudioUnit context name, AAX track
        name); generates a unique numbered name from it. */
    virtual void updateInstanceName (const juce::String& name);

    /** JUCE's track notification (AAX track name, VST3 channel context):
        a known track name reaches updateInstanceName. */
    void updateTrackProperties (const TrackProperties& properties) override;

    //==============================================================================
    // The host's view of the parameters. Indices are host indices, values
    // host values (see the host order and the legacy scale below).
    int getNumParameters() override;
    const juce::String getParameterName (int hostIndex) override;
    juce::String getParameterName (int hostIndex, int maximumStringLength) override;
    float getParameter (int hostIndex) override;
    const juce::String getParameterText (int hostIndex) override;
    juce::String getParameterText (int hostIndex, int maximumStringLength) override;
    int getParameterNumSteps (int hostIndex) override;
    float getParameterDefaultValue (int hostIndex) override;
    void setParameter (int hostIndex, float hostValue) override;
    bool isParameterAutomatable (int hostIndex) const override;
    bool isMetaParameter (int hostIndex) const override;

    //==============================================================================
    // Programs are the preset slots.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    //==============================================================================
    // The plug-in state chunk.
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // The editor's side of the parameter flow (message thread). Indices are
    // ParamIndex values.
    void setParameterFromEditor (int index, float normalisedValue);
    void beginParameterGesture (int index);
    void endParameterGesture (int index);
    void notifyHostOfChangedParameters();
    void applyPendingParameterChanges();

    /** Applies one changed parameter to the signal path. Called by the
        pending-change sweep with the callback lock held, never during a
        processed chunk. */
    virtual void parameterChanged (int index) = 0;

    //==============================================================================
    // Host extensions.
    virtual int hostCanDo (const char* text);
    virtual juce::pointer_sized_int hostVendorSpecific (int index, juce::pointer_sized_int value, void* buffer, float opt);

    /** The product's way of changing its reported latency (any thread that
        applies a parameter change). */
    void updateLatency (int samples);

    int getRequestedLatency() const noexcept        { return latency.getRequestedLatency(); }
    bool isLatencyChangePending() const noexcept    { return latency.isChangePending(); }

    /** The editor's refresh: reads and clears the pending mark. */
    bool takeLatencyChangePending() noexcept        { return latency.takeChangePending(); }

    /** The banner the editor shows after taking the pending mark: empty when
        the host already runs with the requested latency. */
    juce::String getLatencyBannerText() const;

    // juce::VSTCallbackHandler: the VST2 wrapper's hooks.
    juce::pointer_sized_int handleVstPluginCanDo (juce::int32 index, juce::pointer_sized_int value, void* ptr, float opt) override;
    juce::pointer_sized_int handleVstManufacturerSpecific (juce::int32 index, juce::pointer_sized_int value, void* ptr, float opt) override;
    void handleVstHostCallbackAvailable (std::function<VstHostCallbackType>&& callback) override;

    /** Attaches REAPER's extension object (what the VST2 hook does in
        REAPER); null detaches. */
    void setReaperExtensions (std::unique_ptr<ReaperExtensions> extensions);
    const ReaperExtensions* getReaperExtensions() const noexcept { return reaper.get(); }

    //==============================================================================
    // DataInterface hooks.
    juce::String getParameterTextForValue (int hostIndex, float hostValue) override;
    int getParameterIndexForComponent (juce::Component* component) override;
    juce::Component* getComponentForParameter (int hostIndex) override;

    //==============================================================================
    // Host order and old-automation scaling (the product sets them).

    /** Installs the host order: host index h shows ParamIndex order[h]. An
        order that is not a permutation of the parameter list is refused. */
    bool setHostParameterOrder (const std::vector<int>& order);

    /** Enters a factor for a parameter: host values are multiplied by it on
        the way in and divided by it (then clamped to 0..1) on the way out.
        A factor that is not a positive finite number is refused. */
    bool setLegacyAutomationFactor (int index, float factor);

    /** Drops every factor: host values pass unscaled again. */
    void clearLegacyAutomationFactors();

    int hostToParamIndex (int hostIndex) const noexcept;
    int paramToHostIndex (int index) const noexcept;
    float scaleForHost (int index, float value) const noexcept;
    float scaleFromHost (int index, float value) const noexcept;

    //==============================================================================
    // Instance name.
    juce::String getInstanceName() const        { return instance.getName(); }

    /** The editor's rename dialog: the typed text, trimmed, without numbering. */
    void renameInstance (const juce::String& requested);

    //==============================================================================
    // The element kept for the editor in the state.

    /** The editor's window size as last stored; false when none is stored. */
    bool getStoredEditorSize (int& width, int& height) const;
    void storeEditorSize (int width, int height);
    juce::XmlElement getParamElementCopy() const;

    juce::String getStateVersion() const;

    //==============================================================================
    ParamFrontEnd& getFrontEnd() noexcept           { return frontEnd; }
    ParamManager& getManager() noexcept             { return frontEnd.getManager(); }
    GlobalParamList& getGlobalParamList() noexcept  { return globalParamList; }

    /** The seven machine-wide settings of "global.conf", in their slots, with
        machineId as the id's default. */
    static void addMachineSettings (GlobalParamList& list, int machineId);

    double getCurrentSampleRate() const noexcept    { return currentSampleRate.load(); }
    bool isAlwaysHighestQuality() const noexcept    { return alwaysHighestQuality.load(); }

    /** The settings page's "Highest quality rendering" (the page also stores it). */
    void setAlwaysHighestQuality (bool on) noexcept { alwaysHighestQuality = on; }
    bool isBlockSeen() const noexcept               { return blockSeen.load(); }

    /** Set by prepareToPlay when an editor is open; the editor clears it. */
    std::atomic<bool> editorOpenAtPrepare { false };

    /** Set when a state brought a "param" element; the editor clears the second
        after applying the stored size. */
    std::atomic<bool> paramElementLoaded { false };
    std::atomic<bool> editorSizeChanged { false };

protected:
    /** The restoring part of setStateInformation, without telling the host
        or the signal path: one hold of the front end's lock, so that a save
        on another thread sees the state before or after it. A product that
        adapts the restored state does so holding the same lock around this,
        then calls handOffChangedParameters. */
    void restoreState (const void* data, int sizeInBytes);

    /** The host hears of every changed parameter; the changes reach the
        signal path (see trySweepPendingChanges). */
    void handOffChangedParameters();

    /** The first-block step of processBlock (the product's block repeats it). */
    void noteBlockStart() noexcept;

    /** Clears every output channel that has no input channel behind it. */
    template <typename Sample>
    void clearSurplusOutputs (juce::AudioBuffer<Sample>& buffer) const noexcept
    {
        if (buffer.hasBeenCleared())
            return;

        const int numSamples = buffer.getNumSamples();
        for (int ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels() && ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (ch), numSamples);
    }

    /** Up to three passes over the parameters, each handing every parameter
        whose signal-path bit is set to parameterChanged; the caller holds the
        callback lock (the product's block does). Returns the number of passes
        that handed over something. */
    int sweepPendingChanges();

    /** The sweep as every non-audio caller runs it: nothing in remote mode,
        nothing while audio runs (the next block sweeps: the wrappers take
        the callback lock with a blocking lock around every block, so a sweep
        here would make the audio thread wait for it), nothing when the
        callback lock is busy. Only while no block has come for a while does
        the caller apply the changes itself, so that they reach the signal
        path (and what the editor shows of it) with the transport stopped. */
    bool trySweepPendingChanges();

    /** The audio thread's mark at every block, bypassed ones included. */
    void noteAudioActivity (int numSamples) noexcept;

    /** A block came within the last few block lengths (and 200 ms). */
    bool isAudioActive() const noexcept;

    /** Called at the end of every sweep, still under the callback lock: a
        product that gathers work over the parameterChanged calls of a sweep
        (one estimate after many filter designs) finishes it here. */
    virtual void pendingChangesApplied() {}

    /** True while a sweep hands parameters to parameterChanged. */
    bool isSweeping() const noexcept { return sweeping; }

    ParamFrontEnd frontEnd;
    GlobalParamList globalParamList { numGlobalSettings };
    std::atomic<double> currentSampleRate { 44100.0 };
    std::atomic<bool> blockSeen { false };
    int sampleCounter = 0;
    std::atomic<bool> alwaysHighestQuality { false };

private:
    class VendorAccess;
    friend class VendorAccess;

    // The editor's refresh sweeps pending changes the way every non-audio
    // caller does, without the host update applyPendingParameterChanges adds.
    friend class QuellwoodLabsEditor;

    void buildGlobalSettings();
    void readProductSettings (bool writeDefaults);
    void applyUserPresets();
    Parameter& hostParameter (int hostIndex) const noexcept;
    juce::AudioProcessorParameter* hostParameterObject (int hostIndex) const;

    std::unique_ptr<VendorAccess> vendorAccess;
    LatencyBookkeeping latency;
    InstanceEntry instance { productTitle };
    std::unique_ptr<ReaperExtensions> reaper;
    const bool hostIsReaperOrLogic;

    // Mirrors of the front end's legacy scale map that host threads read
    // without a lock (0 = no factor).
    std::unique_ptr<std::atomic<float>[]> legacyScale;

    mutable juce::CriticalSection paramElementLock;
    juce::String stateVersion { productVersion };
    juce::XmlElement paramElement { "param" };

    bool sweeping = false; // only touched with the callback lock held

    // The millisecond counter at the last block and the longest time the
    // audio thread may leave between two blocks without counting as idle.
    std::atomic<juce::uint32> lastBlockTime { 0 };
    std::atomic<juce::uint32> idleAfterMs { 0 };
    std::atomic<bool> audioActive { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuellwoodLabsAudioProcessor)
};
