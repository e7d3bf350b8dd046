#pragma once

// A small plug-in host: loads a built VST3, VST2 or LV2 binary by path through
// JUCE's hosting classes, arranges its buses and runs audio through it block
// by block. Shared by the vellhost command and the host-level tests.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace vellhost
{
enum class Format
{
    vst3,
    vst2,
    lv2
};

const char* formatName (Format format);

/** The format a path names: a ".vst3" bundle, a ".lv2" bundle folder, or any
    other shared object (".so"), taken as a VST2 plug-in. */
std::optional<Format> formatOf (const juce::File& path);

/** Owns the formats; every instance it made must be destroyed before it. */
class PluginHost
{
public:
    PluginHost();

    /** Loads the plug-in at @p path. On failure returns null and says why in @p error. */
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& path,
                                                     double sampleRate,
                                                     int blockSize,
                                                     juce::String& error);

private:
    bool findDescription (const juce::File& path, Format format,
                          juce::PluginDescription& result, juce::String& error);

    juce::AudioPluginFormatManager formats;

    JUCE_DECLARE_NON_COPYABLE (PluginHost)
};

/** What a loaded plug-in says it is, read the same way for every format. */
struct Identity
{
    juce::String name, vendor, version;
};

/** JUCE's LV2 host reports no version, so the bundle's doap:revision is read
    for LV2; JUCE shows a VST2 version with a fourth (build) number, dropped here
    when it is 0. */
Identity identify (const juce::AudioPluginInstance& plugin, const juce::File& path);

/** Main input and output of @p mainChannels (1 or 2) channels, with a
    side-chain of the same width when @p withSideChain is set; a plug-in with
    no side-chain bus gets the main buses only. */
juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioProcessor& plugin,
                                              int mainChannels,
                                              bool withSideChain);

/** Applies @p layout and says whether the plug-in took it exactly. A VST3 host
    names an arrangement even for a bus it switches off, and JUCE's host names
    the bus's last one; when the plug-in refuses that, the side-chain is first
    switched on as wide as the main bus (as a host following the plug-in's
    suggested arrangement would) and the request repeated. */
bool applyLayout (juce::AudioProcessor& plugin, const juce::AudioProcessor::BusesLayout& layout);

/** Sets the plug-in up for a main bus of @p mainChannels with or without a
    side-chain. JUCE's VST2 host (built on FST, which leaves out the pin flags)
    sees one mono bus per pin and cannot rearrange them: a VST2 plug-in keeps
    its pins, and a host that has no side-chain leaves those pins silent. */
bool arrange (juce::AudioPluginInstance& plugin, int mainChannels, bool withSideChain);

/** Dispatches the messages waiting on this thread's message queue (JUCE's,
    which the plug-ins' notifications to the host go through), then keeps
    dispatching whatever arrives until @p forMs milliseconds have passed. */
void dispatchMessages (int forMs = 0);

/** Prepares @p plugin for @p sampleRate and blocks of up to @p blockSize
    frames and lets it tell the host its latency the way its format does: a
    VST3 plug-in learns its latency on activation and announces it through a
    restart request that reaches the host as a message, which is dispatched
    here; an LV2 plug-in writes it to its latency port when it runs, so it
    runs one block of silence (as LV2 hosts do before they read the port),
    which leaves it at rest. */
void prepare (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize);

/** The latency the plug-in reports now: a VST3 plug-in's audio processor is
    asked directly; JUCE's host reads a VST2 plug-in's initial delay when it
    prepares it, and an LV2 plug-in's latency port after each run. */
int reportedLatency (juce::AudioPluginInstance& plugin);

/** Finds a parameter by its id, then by its name, then by "#index". */
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& key);

/** Runs @p input (and @p sideChain, when given and the side-chain bus is
    enabled) through @p plugin in blocks of @p blockSize frames and returns
    the main output. Channels are laid out flat in bus order: the input's
    channels, then the side-chain's; the output has as many channels as the
    input. The plug-in must be prepared with at least that block size. */
juce::AudioBuffer<float> render (juce::AudioProcessor& plugin,
                                 const juce::AudioBuffer<float>& input,
                                 const juce::AudioBuffer<float>* sideChain,
                                 int blockSize);

/** A repeatable test signal: a logarithmic sine sweep from 40 Hz to 16 kHz at
    -12 dBFS, each channel a little detuned so the channels differ. */
juce::AudioBuffer<float> makeTestSignal (int channels, int frames, double sampleRate);

/** A side-chain test signal: a 100 Hz tone gated on and off four times a second. */
juce::AudioBuffer<float> makeSideChainSignal (int channels, int frames, double sampleRate);

bool readWav (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate, juce::String& error);
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error);
}
