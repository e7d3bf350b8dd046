/*
 * Loads a VST3, VST2 or LV2 plug-in by path through a JUCE format manager, sets up its buses and
 * latency, and pushes audio through it block by block. load picks the format from the path and
 * then calls findDescription, which turns the path into a PluginDescription; the manager then
 * builds the instance. For LV2, findDescription first reads the bundle's URIs with lilv and
 * refuses a bundle that the default search locations would shadow. After loading, callers arrange
 * the buses, prepare the plug-in so its latency is known, and then render. Test-signal builders
 * and WAV reading and writing sit alongside, so audio can come from and go to files.
 */
#include "tools/vellhost/PluginHost.h"

#include "framework/processor/support/OutsideText.h"

#include <lilv/lilv.h>
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#pragma GCC diagnostic ignored "-Wshadow"
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#pragma GCC diagnostic pop

#include <cmath>
#include <cstring>

namespace juce
{
// JUCE's dispatcher of one message on Linux (juce_linux_Messaging.cpp); the
// project is built without modal loops, so there is no dispatch loop to call.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace vellhost
{
namespace
{
// A lilv world that knows one bundle's description.
struct BundleWorld
{
    // A bundle URI names a directory, so a separator is added before the path becomes a file URI.
    // Only this one bundle is loaded, not the LV2 search path.
    explicit BundleWorld (const juce::File& bundle)
    {
        const auto path = juce::File::addTrailingSeparator (bundle.getFullPathName());
        bundleUri = lilv_new_file_uri (world, nullptr, path.toRawUTF8());
        lilv_world_load_bundle (world, bundleUri);
    }

    // The URI node is freed before the world that made it.
    ~BundleWorld()
    {
        lilv_node_free (bundleUri);
        lilv_world_free (world);
    }

    const LilvPlugins* plugins() const { return lilv_world_get_all_plugins (world); }

    // Members initialise in declaration order, so the world exists before the constructor body
    // uses it. The destructor frees it last.
    LilvWorld* world = lilv_world_new();
    LilvNode* bundleUri = nullptr;

    JUCE_DECLARE_NON_COPYABLE (BundleWorld)
};

// LV2 plug-ins are found by URI, not by path: read the bundle's manifest to
// learn which URIs it declares.
/** Largest WAV file taken as input: minutes of multichannel audio. */
constexpr size_t maxWavBytes = (size_t) 1 << 30;

/** A text lilv read from a bundle's files, which may hold any bytes. */
juce::String textOf (const char* bytes)
{
    // A null pointer, meaning lilv had no such value, gives an empty string instead of being
    // passed to strlen.
    return bytes != nullptr ? OutsideText::decodeReplacing (bytes, std::strlen (bytes)) : juce::String();
}

// Returns every plug-in URI the bundle's own data declares, in lilv's iteration order. It is empty
// when the bundle declares none. findDescription and lv2Revision both work only with the first.
juce::StringArray urisInBundle (const juce::File& bundle)
{
    juce::StringArray uris;
    const BundleWorld description (bundle);
    LILV_FOREACH (plugins, i, description.plugins())
        uris.add (textOf (lilv_node_as_uri (lilv_plugin_get_uri (lilv_plugins_get (description.plugins(), i)))));
    return uris;
}

// Gives an empty File when lilv cannot parse the URI as a file URI or when the decoded path is
// empty. lilv_free runs whether or not decoding succeeded.
juce::File fileOfUri (const LilvNode* uri)
{
    // A path that is not UTF-8 names no file we could open by it.
    char* path = lilv_file_uri_parse (lilv_node_as_uri (uri), nullptr);
    juce::String text;
    const bool named = path != nullptr && OutsideText::decode (path, std::strlen (path), text) && text.isNotEmpty();
    lilv_free (path);
    return named ? juce::File (text) : juce::File();
}

// JUCE's LV2 host first loads the default locations (~/.lv2, /usr/lib/lv2, ...)
// and keeps the first bundle it meets for a URI unless a later one has a newer
// version. Replay that order to learn which bundle it would really load, so an
// installed copy is never run in place of the one asked for.
juce::File bundleJuceWouldLoad (const juce::String& uri, const juce::File& requested,
                                const juce::FileSearchPath& defaults)
{
    // This is a separate world from BundleWorld because here lilv must scan whole directories, as
    // JUCE does, not just one bundle.
    LilvWorld* world = lilv_world_new();

    // The defaults are loaded before the requested bundle's folder, so the world meets the bundles
    // in the order described above. The first pass sees any installed copy before the requested
    // one.
    for (const auto& paths : { defaults.toStringWithSeparator (":"), requested.getParentDirectory().getFullPathName() })
    {
        LilvNode* lv2Path = lilv_new_string (world, paths.toRawUTF8());
        // The option is read by the following load_all, so each pass scans only that pass's
        // directories.
        lilv_world_set_option (world, LILV_OPTION_LV2_PATH, lv2Path);
        lilv_node_free (lv2Path);
        lilv_world_load_all (world);
    }

    juce::File result;
    LilvNode* uriNode = lilv_new_uri (world, uri.toRawUTF8());
    // If no loaded bundle declares the URI, result stays empty, and an empty File never equals the
    // requested path in findDescription.
    if (const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode))
        result = fileOfUri (lilv_plugin_get_bundle_uri (plugin));

    lilv_node_free (uriNode);
    lilv_world_free (world);
    return result;
}

// The doap:revision of the release an LV2 plug-in's description names.
juce::String lv2Revision (const juce::File& bundle)
{
    // Follows plug-in → doap:release → doap:revision. The result stays empty if either link is
    // missing.
    juce::String result;
    const BundleWorld description (bundle);
    LilvWorld* world = description.world;
    LilvNode* release = lilv_new_uri (world, "http://usefulinc.com/ns/doap#release");
    LilvNode* revision = lilv_new_uri (world, "http://usefulinc.com/ns/doap#revision");

    LILV_FOREACH (plugins, i, description.plugins())
    {
        const LilvNode* uri = lilv_plugin_get_uri (lilv_plugins_get (description.plugins(), i));
        // Loads the data linked to the plug-in's resource, since the release may be described
        // outside the manifest.
        lilv_world_load_resource (world, uri);
        if (LilvNode* releaseNode = lilv_world_get (world, uri, release, nullptr))
        {
            if (LilvNode* revisionNode = lilv_world_get (world, releaseNode, revision, nullptr))
            {
                result = textOf (lilv_node_as_string (revisionNode));
                lilv_node_free (revisionNode);
            }
            lilv_node_free (releaseNode);
        }
        // Only the first declared plug-in is read; it is the same one findDescription loads by
        // uris[0].
        break;
    }

    lilv_node_free (revision);
    lilv_node_free (release);
    return result;
}

// Returns the manager's format of the given concrete JUCE class, or null when no such format was
// added. The constructor adds all three classes findDescription asks for.
template <typename FormatType>
juce::AudioPluginFormat* findFormat (juce::AudioPluginFormatManager& formats)
{
    for (auto* f : formats.getFormats())
        if (auto* typed = dynamic_cast<FormatType*> (f))
            return typed;
    return nullptr;
}
}

const char* formatName (Format format)
{
    switch (format)
    {
        case Format::vst3: return "VST3";
        case Format::vst2: return "VST2";
        case Format::lv2: return "LV2";
    }
    // Reached only by a value outside the enum's three cases.
    return "";
}

std::optional<Format> formatOf (const juce::File& path)
{
    if (path.hasFileExtension ("vst3"))
        return Format::vst3;
    if (path.hasFileExtension ("lv2") && path.isDirectory())
        return Format::lv2;
    if (path.hasFileExtension ("so") && path.existsAsFile())
        return Format::vst2;
    return std::nullopt;
}

PluginHost::PluginHost()
{
    // The manager takes ownership of each format object.
    formats.addFormat (new juce::VST3PluginFormat());
    formats.addFormat (new juce::VSTPluginFormat());
    formats.addFormat (new juce::LV2PluginFormat());
}

// On success, fills result with the first description found and returns true; on failure, sets
// error and returns false.
bool PluginHost::findDescription (const juce::File& path, Format format,
                                  juce::PluginDescription& result, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;

    switch (format)
    {
        case Format::vst3:
            // VST3 and VST2 types are looked up by file path.
            findFormat<juce::VST3PluginFormat> (formats)->findAllTypesForFile (found, path.getFullPathName());
            break;

        case Format::vst2:
            findFormat<juce::VSTPluginFormat> (formats)->findAllTypesForFile (found, path.getFullPathName());
            break;

        case Format::lv2:
        {
            auto* lv2 = findFormat<juce::LV2PluginFormat> (formats);
            // LV2 types are looked up by URI, so the bundle's declared URIs are read first.
            const auto uris = urisInBundle (path);
            if (uris.isEmpty())
            {
                error = "no LV2 plug-in declared in " + path.getFullPathName();
                return false;
            }

            // If JUCE would pick another bundle for the same URI, or none at all (an empty File),
            // the request is refused. This way the bundle that runs is the one named.
            const auto loaded = bundleJuceWouldLoad (uris[0], path, lv2->getDefaultLocationsToSearch());
            if (loaded != path)
            {
                error = "the bundle at " + loaded.getFullPathName() + " declares the same URI (" + uris[0]
                      + ") with an equal or newer version and would be loaded instead of " + path.getFullPathName();
                return false;
            }

            // JUCE's LV2 host ignores LV2_PATH: hand it the bundle's folder.
            lv2->searchPathsForPlugins (juce::FileSearchPath (path.getParentDirectory().getFullPathName()), false, false);
            // For LV2, the identifier passed here is the URI, not a path.
            lv2->findAllTypesForFile (found, uris[0]);
            break;
        }
    }

    if (found.isEmpty())
    {
        error = juce::String ("no ") + formatName (format) + " plug-in found in " + path.getFullPathName();
        return false;
    }

    // A file can hold several types; the first is copied out and the OwnedArray deletes the rest.
    result = *found.getFirst();
    return true;
}

// Each failing step leaves its own message in error. The existence check comes first because
// formatOf calls isDirectory and existsAsFile, which are false for a missing path and would give a
// misleading format error.
std::unique_ptr<juce::AudioPluginInstance> PluginHost::load (const juce::File& path,
                                                             double sampleRate,
                                                             int blockSize,
                                                             juce::String& error)
{
    if (! path.exists())
    {
        error = "no such file: " + path.getFullPathName();
        return nullptr;
    }

    const auto format = formatOf (path);
    if (! format)
    {
        error = "not a VST3 bundle, LV2 bundle or VST2 shared object: " + path.getFullPathName();
        return nullptr;
    }

    juce::PluginDescription description;
    if (! findDescription (path, *format, description, error))
        return nullptr;

    auto instance = formats.createPluginInstance (description, sampleRate, blockSize, error);
    // A fallback message for a manager that failed without giving a reason.
    if (instance == nullptr && error.isEmpty())
        error = "the plug-in could not be instantiated";
    return instance;
}

Identity identify (const juce::AudioPluginInstance& plugin, const juce::File& path)
{
    const auto description = plugin.getPluginDescription();
    // getName() is what the plug-in itself reports; JUCE's VST2 host fills the
    // description's name from the file name.
    Identity identity { plugin.getName(), description.manufacturerName, description.version };

    const auto format = formatOf (path);
    if (format == Format::lv2)
        identity.version = lv2Revision (path);
    else if (format == Format::vst2 && identity.version.endsWith (".0")
             && juce::StringArray::fromTokens (identity.version, ".", {}).size() == 4)
        identity.version = identity.version.dropLastCharacters (2);
    return identity;
}

// canonicalChannelSet gives the standard set for the count. Bus 0 in each direction carries it,
// and every extra bus is disabled except input bus 1 when withSideChain. For example, a plug-in
// with two input buses and one output bus, with mainChannels 2 and a side-chain, gets inputs
// {stereo, stereo} and outputs {stereo}.
juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioProcessor& plugin, int mainChannels, bool withSideChain)
{
    const auto set = juce::AudioChannelSet::canonicalChannelSet (mainChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    for (int bus = 1; bus < plugin.getBusCount (true); ++bus)
        layout.inputBuses.add (bus == 1 && withSideChain ? set : juce::AudioChannelSet::disabled());
    for (int bus = 1; bus < plugin.getBusCount (false); ++bus)
        layout.outputBuses.add (juce::AudioChannelSet::disabled());
    return layout;
}

bool applyLayout (juce::AudioProcessor& plugin, const juce::AudioProcessor::BusesLayout& layout)
{
    // Reading the layout back catches a plug-in that accepts the call but settles on something
    // else.
    if (plugin.setBusesLayout (layout) && plugin.getBusesLayout() == layout)
        return true;

    // The retry applies only when a second input bus exists and is meant to be off; in every other
    // case the first refusal stands.
    if (layout.inputBuses.size() < 2 || ! layout.inputBuses[1].isDisabled())
        return false;

    auto withSideChain = layout;
    // The side-chain is switched on at the main width first, then the original layout with it
    // disabled is requested again and checked.
    withSideChain.inputBuses.getReference (1) = layout.getMainInputChannelSet();
    if (! plugin.setBusesLayout (withSideChain))
        return false;
    return plugin.setBusesLayout (layout) && plugin.getBusesLayout() == layout;
}

bool arrange (juce::AudioPluginInstance& plugin, int mainChannels, bool withSideChain)
{
    // VST2 is judged by pin counts alone, because its pins cannot be rearranged. Outputs must
    // equal mainChannels, and inputs must hold the main channels plus as many again with a
    // side-chain. For example, mainChannels 2 with a side-chain needs exactly 2 outputs and at
    // least 4 inputs.
    if (plugin.getPluginDescription().pluginFormatName == "VST")
        return mainChannels == plugin.getTotalNumOutputChannels()
            && (withSideChain ? 2 : 1) * mainChannels <= plugin.getTotalNumInputChannels();

    return applyLayout (plugin, makeLayout (plugin, mainChannels, withSideChain));
}

void dispatchMessages (int forMs)
{
    // With forMs 0 the deadline has already passed after the first burst, so a single burst runs
    // and the function returns without sleeping.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + forMs;
    for (;;)
    {
        // A bound on one burst: a plug-in that posts while it is dispatched
        // cannot keep the host here.
        for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return;
        // Waits 1 ms between bursts for more messages instead of spinning.
        juce::Thread::sleep (1);
    }
}

void prepare (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize)
{
    plugin.prepareToPlay (sampleRate, blockSize);

    const auto format = plugin.getPluginDescription().pluginFormatName;
    if (format == "LV2")
    {
        // processBlock uses one buffer for inputs and outputs, so it is made as wide as the wider
        // side.
        juce::AudioBuffer<float> silence (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()),
                                          blockSize);
        silence.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (silence, midi);
    }
    else if (format == "VST3")
    {
        // The request is posted from the plug-in's own message thread: wait
        // (a little, at most) until the host has taken it in.
        const int reported = reportedLatency (plugin);
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 2000.0;
        // Dispatches 1 ms at a time until the host's latency matches what the processor reports,
        // or 2 s pass. A plug-in whose latency already matches returns at once.
        while (plugin.getLatencySamples() != reported && juce::Time::getMillisecondCounterHiRes() < deadline)
            dispatchMessages (1);
    }
    // Every format ends with one burst for anything still queued.
    dispatchMessages();
}

int reportedLatency (juce::AudioPluginInstance& plugin)
{
    // Only VST3 clients are visited. For any other format latency stays -1, and the host's own
    // figure is returned.
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            Steinberg::Vst::IAudioProcessor* processor = nullptr;
            if (auto* component = client.getIComponentPtr())
                if (component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, (void**) &processor) == Steinberg::kResultOk
                    && processor != nullptr)
                {
                    latency = (int) processor->getLatencySamples();
                    processor->release();
                }
        }

        int latency = -1;
    } visitor;

    plugin.getExtensions (visitor);
    return visitor.latency >= 0 ? visitor.latency : plugin.getLatencySamples();
}

// Parameter ids are tried first, then names read up to 1024 characters, then "#n" as an index. So
// a parameter whose id or name is literally "#3" wins over index 3.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& key)
{
    const auto& parameters = plugin.getParameters();

    for (auto* p : parameters)
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (withId->getParameterID() == key)
                return p;

    for (auto* p : parameters)
        if (p->getName (1024) == key)
            return p;

    if (key.startsWithChar ('#') && key.substring (1).containsOnly ("0123456789"))
    {
        const int index = key.substring (1).getIntValue();
        // The index is accepted only when it lies within 0..size-1.
        if (juce::isPositiveAndBelow (index, parameters.size()))
            return parameters[index];
    }

    return nullptr;
}

juce::AudioBuffer<float> render (juce::AudioProcessor& plugin,
                                 const juce::AudioBuffer<float>& input,
                                 const juce::AudioBuffer<float>* sideChain,
                                 int blockSize)
{
    const int channels = input.getNumChannels();
    const int totalIn = plugin.getTotalNumInputChannels();
    const int frames = input.getNumSamples();

    juce::AudioBuffer<float> output (channels, frames);
    // The working block must fit the plug-in's wider side and every input channel. For example, a
    // mono input into a plug-in with 4 inputs and 2 outputs gets a 4-channel block.
    juce::AudioBuffer<float> block (juce::jmax (totalIn, plugin.getTotalNumOutputChannels(), channels), blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < frames; start += blockSize)
    {
        const int length = juce::jmin (blockSize, frames - start);
        // The last block may be short: 1000 frames at blockSize 256 run as 256, 256, 256 and 232.
        // The last setSize argument keeps the allocation rather than shrinking it.
        block.setSize (block.getNumChannels(), length, false, false, true);
        // Clearing leaves silent any channel not copied into below, such as side-chain pins with
        // no signal.
        block.clear();

        for (int ch = 0; ch < channels; ++ch)
            block.copyFrom (ch, 0, input, ch, start, length);

        if (sideChain != nullptr)
            for (int ch = 0; ch < sideChain->getNumChannels() && channels + ch < totalIn; ++ch)
                block.copyFrom (channels + ch, 0, *sideChain, ch, start, length);

        plugin.processBlock (block, midi);
        // Any MIDI the plug-in wrote is dropped, so each block starts with an empty buffer.
        midi.clear();

        for (int ch = 0; ch < channels; ++ch)
            output.copyFrom (ch, start, block, ch, 0, length);
    }

    return output;
}

juce::AudioBuffer<float> makeTestSignal (int channels, int frames, double sampleRate)
{
    juce::AudioBuffer<float> audio (channels, frames);
    const double seconds = frames / sampleRate;
    // -12 dB as a linear gain, about 0.251.
    const double amplitude = std::pow (10.0, -12.0 / 20.0);

    for (int ch = 0; ch < channels; ++ch)
    {
        // Channel n starts 1% × n higher (40, 40.4, 40.8 Hz and so on), and every channel ends at
        // 16 kHz.
        const double f0 = 40.0 * (1.0 + 0.01 * ch), f1 = 16000.0;
        // k makes the instantaneous frequency f0·e^{kt} reach f1 at the last frame's time, since
        // e^{k·seconds} = f1/f0.
        const double k = std::log (f1 / f0) / seconds;
        auto* data = audio.getWritePointer (ch);
        for (int i = 0; i < frames; ++i)
        {
            const double t = i / sampleRate;
            // Phase of an exponential sweep: 2π f0 (e^{kt} - 1) / k.
            data[i] = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * f0 * (std::exp (k * t) - 1.0) / k));
        }
    }
    return audio;
}

juce::AudioBuffer<float> makeSideChainSignal (int channels, int frames, double sampleRate)
{
    juce::AudioBuffer<float> audio (channels, frames);
    // gate is an eighth of a second in frames, 6000 at 48 kHz, and at least 1. Alternating on and
    // off gives four on-periods per second.
    const int gate = juce::jmax (1, (int) (sampleRate / 8.0));
    for (int ch = 0; ch < channels; ++ch)
    {
        auto* data = audio.getWritePointer (ch);
        for (int i = 0; i < frames; ++i)
        {
            // The tone is on for even gate periods, so the signal starts on.
            const bool on = (i / gate) % 2 == 0;
            data[i] = on ? (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 100.0 * i / sampleRate)) : 0.0f;
        }
    }
    return audio;
}

bool readWav (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate, juce::String& error)
{
    // Read whole and bounded first: the path may name a FIFO or a device.
    juce::MemoryBlock bytes;
    if (OutsideText::readRegularFile (file, maxWavBytes, bytes) != OutsideText::FileRead::ok)
    {
        error = "cannot read " + file.getFullPathName() + " (a regular file of at most 1 GB)";
        return false;
    }

    juce::WavAudioFormat wav;
    // The true argument hands the stream to the reader, and the stream owns the moved-in bytes.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (std::move (bytes)), true));
    if (reader == nullptr)
    {
        error = "cannot read WAV file " + file.getFullPathName();
        return false;
    }
    // AudioBuffer sizes are int, so longer files are refused, as are files with no channels.
    if (reader->lengthInSamples > std::numeric_limits<int>::max() || reader->numChannels < 1)
    {
        error = "unsupported WAV file " + file.getFullPathName();
        return false;
    }

    audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
    // sampleRate is written only on success; every failure path leaves it untouched.
    sampleRate = reader->sampleRate;
    return true;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error)
{
    // Deleting first makes the write replace an existing file, since a JUCE file output stream
    // appends to one that exists.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot write WAV data to " + file.getFullPathName();
        return false;
    }
    stream.release(); // the writer owns it now

    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
    {
        error = "writing " + file.getFullPathName() + " failed";
        return false;
    }
    return true;
}
}
