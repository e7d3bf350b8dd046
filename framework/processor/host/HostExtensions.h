#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** Answers to host-specific questions beyond the framework's interface, kept
    apart from the processor so that they can be checked without a host. The
    processor's hostCanDo, hostVendorSpecific and updateLatency are thin calls
    into these. */

/** REAPER's marker for "this extension is understood". */
constexpr int cockosExtensionsAnswer = (int) 0xbeef0000u;
/** REAPER's marker for a handled vendor-specific call. */
constexpr juce::pointer_sized_int vendorCallHandled = 0xbeef;

/** The size the host's text buffers are assumed to have in the vendor-specific
    text calls, terminating zero included; nothing longer is read or written. */
constexpr int vendorTextBufferSize = 256;

/** The AAX wrapper registers stepped parameters as continuous while this is
    set (read from the product settings at construction); false at load time. */
extern std::atomic<bool> aaxSteppedForceOldBehavior;

/** The capability texts the VST2 wrapper leaves to the processor: 0xbeef0000
    for "hasCockosExtensions", 0 for anything else and for a null text. */
int answerHostCanDo (const char* text);

/** What the vendor-specific calls need of the parameter at a ParamIndex. An
    index outside the list addresses the invalid parameter, as everywhere. */
class VendorParameterAccess
{
public:
    virtual ~VendorParameterAccess() = default;

    virtual juce::String normalisedToText (int paramIndex, float normalised) = 0;
    virtual bool textToNormalised (int paramIndex, const juce::String& text, float& normalised) = 0;
    virtual int getNumSteps (int paramIndex) = 0;
};

/** REAPER's parameter extensions, with value used as a ParamIndex unchanged:
    7 writes the text of normalised value opt into buffer; 8 tells whether the
    parameter is stepped; 27 parses the text in buffer and writes the normalised
    value back with "%f" (an empty text when it cannot be read). Other indices
    answer 0. A null buffer is never written. Texts are bounded by
    vendorTextBufferSize both ways. */
juce::pointer_sized_int answerHostVendorSpecific (int index, juce::pointer_sized_int value, void* buffer, float opt,
                                                  VendorParameterAccess& parameters);

/** How a changed latency reaches the host, by plug-in interface and host. */
enum class LatencyRoute
{
    reportAtOnce,             ///< AudioUnit in REAPER or Logic: tell the host now
    deferWhileRunning,        ///< VST2, AudioUnit elsewhere: only while stopped; else pending
    reportAndFlagWhileRunning ///< other interfaces: tell the host now; pending while running
};

LatencyRoute latencyRouteFor (juce::AudioProcessor::WrapperType wrapper, bool hostIsReaperOrLogic);

/** The processor's latency requests and whether one of them is still to be
    picked up by the host. updateLatency runs on whichever thread applied the
    parameter change (audio or message thread) while the editor takes the
    pending mark on the message thread, so both are atomic. */
class LatencyBookkeeping
{
public:
    /** Records a new request. Answers true when the host must be told now
        (the caller then calls setLatencySamples); nothing changes, and
        isRunning is not asked, when samples equals the last request.
        isRunning () -> bool: whether the host's audio runs. */
    template <typename RunningQuery>
    bool update (int samples, LatencyRoute route, RunningQuery&& isRunning)
    {
        if (requestedLatency.exchange (samples) == samples)
            return false;

        return settle (route, isRunning());
    }

    /** After releaseResources and on the first block: the request becomes the
        latency the host was told, nothing pending. */
    void resetTo (int reportedLatency);

    int getRequestedLatency() const noexcept { return requestedLatency.load(); }
    bool isChangePending() const noexcept { return latencyChangePending.load(); }

    /** Reads and clears the pending mark (the editor's refresh). */
    bool takeChangePending() noexcept { return latencyChangePending.exchange (false); }

private:
    bool settle (LatencyRoute route, bool running);

    std::atomic<int> requestedLatency { 0 };
    std::atomic<bool> latencyChangePending { false };
};

/** The banner the editor shows when a latency change waits for the host. */
juce::String latencyBannerText (int samples);

/** A dotted version text as one number, component i weighted by 0.001^i:
    "1.3.0" = 1.003, "2.0.2" = 2.000002, "" = 0. A text in double quotes is one
    component; a component that is not a finite number counts as 0. */
double parseVersionNumber (const juce::String& text);
