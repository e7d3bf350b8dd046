// vellhost: renders audio through a built plug-in from the command line.
#include "tools/vellhost/EditorHost.h"
#include "tools/vellhost/PluginHost.h"
#include "tools/vellhost/XDisplay.h"

#include "framework/processor/support/OutsideText.h"

#include <cstring>
#include <iostream>

namespace
{
// Printed for --help or -h, and after every argument error.
const char* const usage =
    "usage: vellhost PLUGIN [options]\n"
    "  PLUGIN               a .vst3 bundle, a .lv2 bundle folder or a VST2 .so\n"
    "  --out FILE.wav       render into this file (32-bit float WAV); without it\n"
    "                       the plug-in is only loaded and described\n"
    "  --in FILE.wav        input audio; without it a sine sweep at -12 dBFS is used\n"
    "  --seconds S          length of the generated signal (default 2)\n"
    "  --rate HZ            sample rate of the generated signal (default 48000)\n"
    "  --channels 1|2       mono or stereo main bus (default: the input's, else 2)\n"
    "  --sidechain FILE.wav feed this to the side-chain input\n"
    "  --sidechain-test     feed a gated 100 Hz tone to the side-chain input\n"
    "  --block N            block size in frames (default 512)\n"
    "  --set ID=VALUE       set a parameter to a normalised value in [0, 1]\n"
    "  --set-text ID=TEXT   set a parameter from its text, as the plug-in parses it\n"
    "                       ID is the parameter's id as the format reports it, else\n"
    "                       its name, else #INDEX; both options may be repeated\n"
    "  --list-parameters    print every parameter's id, name and current text\n"
    "The window (needs a display; under xvfb-run -a a virtual one does):\n"
    "  --screenshot FILE.png  open the editor with audio running through the\n"
    "                       plug-in (the input, looped in real time), wait until\n"
    "                       it has settled, save a picture of it and close it\n"
    "  --scale 1|1.25|1.5   the interface scale to open it at: the plug-in's own\n"
    "                       setting (its menu sets it too) in its data folder\n"
    "                       ($QUELLWOOD_LABS_DATA_DIR, else the user's), stored\n"
    "                       before it loads and put back as it was afterwards\n"
    "  --click X,Y          left-click the editor at X,Y (its pixels) once it is\n"
    "                       open, before the picture; may be repeated\n"
    "  --right-click X,Y    the same with the right button\n"
    "  --drag X,Y,DX,DY     drag the editor from X,Y by DX,DY (its resize corner,\n"
    "                       for example) before the picture; may be repeated\n"
    "  --wait MS            dispatch the window's messages this long after it\n"
    "                       settled (and after each click) (default 1000)\n"
    "  --open-close N       open and close the editor N times, audio running,\n"
    "                       before the picture (or alone)\n";

// Default-constructed files mean the option was not given, and channels 0 means the count comes
// from the input.
struct Options
{
    juce::File plugin, input, output, sideChainFile, screenshot;
    bool sideChainTest = false, listParameters = false;
    double seconds = 2.0, rate = 48000.0;
    int channels = 0, block = 512;
    juce::StringArray normalisedSets, textSets;
    juce::String scale;
    // A click is a gesture without a distance.
    struct Gesture
    {
        juce::Point<int> at, by;
        // A drag uses at and by; a click uses at and button, 1 for left and 3 for right.
        bool isDrag;
        int button = 1;
    };
    juce::Array<Gesture> gestures;
    int waitMs = 1000, openClose = 0;

    // Either a picture or open-close rounds need the display, the editor window and the audio
    // thread.
    bool wantsWindow() const { return screenshot != juce::File() || openClose > 0; }
};

// Walks args once and stops at the first error; the range checks after the loop report only the
// first that fails.
bool parse (const juce::StringArray& args, Options& o, juce::String& error)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        // Takes the next argument as this option's value by advancing i. At the end of args it
        // records an error and returns an empty string, and the error check after the option chain
        // stops parsing.
        const auto value = [&] () -> juce::String {
            if (i + 1 >= args.size())
            {
                error = a + " needs a value";
                return {};
            }
            return args[++i];
        };

        if (a == "--out") o.output = cwd.getChildFile (value());
        else if (a == "--in") o.input = cwd.getChildFile (value());
        else if (a == "--sidechain") o.sideChainFile = cwd.getChildFile (value());
        else if (a == "--sidechain-test") o.sideChainTest = true;
        else if (a == "--seconds") o.seconds = value().getDoubleValue();
        else if (a == "--rate") o.rate = value().getDoubleValue();
        else if (a == "--channels") o.channels = value().getIntValue();
        else if (a == "--block") o.block = value().getIntValue();
        else if (a == "--set") o.normalisedSets.add (value());
        else if (a == "--set-text") o.textSets.add (value());
        else if (a == "--list-parameters") o.listParameters = true;
        else if (a == "--screenshot") o.screenshot = cwd.getChildFile (value());
        else if (a == "--scale") o.scale = value();
        else if (a == "--wait") o.waitMs = value().getIntValue();
        else if (a == "--open-close") o.openClose = value().getIntValue();
        else if (a == "--click" || a == "--right-click" || a == "--drag")
        {
            const bool isDrag = a == "--drag";
            // X and Y must be plain digits; only the distance fields (index 2 and up) may start
            // with a minus. For a click, indexes 2 and 3 are out of range and StringArray gives
            // empty strings, so the distance becomes 0,0.
            const auto numbers = juce::StringArray::fromTokens (value(), ",", {});
            bool valid = numbers.size() == (isDrag ? 4 : 2);
            for (int n = 0; n < numbers.size(); ++n)
                valid = valid && numbers[n].trim().isNotEmpty()
                        && numbers[n].trim().trimCharactersAtStart (n >= 2 ? "-" : "").containsOnly ("0123456789");
            if (! valid)
                error = a + (isDrag ? " needs X,Y,DX,DY" : " needs X,Y");
            else
                o.gestures.add ({ { numbers[0].getIntValue(), numbers[1].getIntValue() },
                                  { numbers[2].getIntValue(), numbers[3].getIntValue() }, isDrag,
                                  a == "--right-click" ? 3 : 1 });
        }
        else if (a.startsWith ("--")) error = "unknown option " + a;
        else if (o.plugin == juce::File()) o.plugin = cwd.getChildFile (a);
        else error = "more than one plug-in given: " + a;

        // Checked after every argument, so a missing value or a malformed gesture stops parsing
        // before the next argument is read.
        if (error.isNotEmpty())
            return false;
    }

    // --scale and the gestures need --screenshot, while --open-close is accepted alone.
    if (o.plugin == juce::File()) error = "no plug-in given";
    else if (o.block < 1 || o.block > 65536) error = "--block must be between 1 and 65536";
    else if (o.channels != 0 && o.channels != 1 && o.channels != 2) error = "--channels must be 1 or 2";
    else if (o.seconds <= 0.0 || o.seconds > 3600.0) error = "--seconds must be above 0 and at most 3600";
    else if (o.rate < 8000.0 || o.rate > 384000.0) error = "--rate must be between 8000 and 384000";
    else if (o.scale.isNotEmpty() && o.scale != "1" && o.scale != "1.25" && o.scale != "1.5")
        error = "--scale must be 1, 1.25 or 1.5";
    else if (o.waitMs < 0 || o.waitMs > 600000) error = "--wait must be between 0 and 600000";
    else if (o.openClose < 0 || o.openClose > 100000) error = "--open-close must be between 0 and 100000";
    else if ((o.scale.isNotEmpty() || ! o.gestures.isEmpty()) && o.screenshot == juce::File())
        error = "--scale, --click, --right-click and --drag go with --screenshot";
    return error.isEmpty();
}

// Each entry is split at its first '=', so a text value may itself contain '='. Normalised values
// must be plain decimals with no sign; anything else becomes -1 and fails the range check. Text
// values go through the parameter's own parsing.
bool applySets (juce::AudioProcessor& plugin, const juce::StringArray& sets, bool asText, juce::String& error)
{
    for (const auto& s : sets)
    {
        const auto id = s.upToFirstOccurrenceOf ("=", false, false);
        const auto text = s.fromFirstOccurrenceOf ("=", false, false);
        auto* parameter = vellhost::findParameter (plugin, id);
        // An entry with no '=' is reported as an unknown parameter, with the whole entry as its
        // id.
        if (! s.containsChar ('=') || parameter == nullptr)
        {
            error = "no parameter \"" + id + "\" (try --list-parameters)";
            return false;
        }

        float value = 0.0f;
        if (asText)
            value = parameter->getValueForText (text);
        else if (text.trim().containsOnly ("0123456789.") && text.trim().isNotEmpty())
            value = text.getFloatValue();
        else
            value = -1.0f;

        if (value < 0.0f || value > 1.0f)
        {
            error = "value out of range for " + id + ": " + text;
            return false;
        }
        // The echo prints the plug-in's own text for the value that was set.
        parameter->setValueNotifyingHost (value);
        std::cout << "set " << parameter->getName (64) << " = " << parameter->getText (value, 64)
                  << " (" << value << ")\n";
    }
    return true;
}

// @p audio with @p channels channels (a mono file feeds both sides, extra
// channels are dropped) and @p frames frames (cut or padded with silence).
juce::AudioBuffer<float> fit (const juce::AudioBuffer<float>& audio, int channels, int frames)
{
    // Example: a mono file fitted to 2 channels copies channel 0 into both, and a 6-channel file
    // keeps its first 2. Frames beyond the source stay silent because of the clear.
    juce::AudioBuffer<float> fitted (channels, frames);
    fitted.clear();
    for (int ch = 0; ch < channels; ++ch)
        fitted.copyFrom (ch, 0, audio, juce::jmin (ch, audio.getNumChannels() - 1), 0, juce::jmin (frames, audio.getNumSamples()));
    return fitted;
}

// Puts the stored interface scale back as it was when it goes.
struct ScopedUiScale
{
    // previous gets the value stored before, which the destructor writes back. active is set only
    // after a successful write, so a failed set restores nothing.
    bool set (const juce::String& scale, juce::String& error)
    {
        if (! vellhost::setStoredUiScale (scale, previous, error))
            return false;
        active = true;
        return true;
    }

    ~ScopedUiScale()
    {
        juce::String ignored, error;
        // Writing back an empty previous removes the setting again. A destructor cannot return a
        // failure, so errors are only printed.
        if (active && ! vellhost::setStoredUiScale (previous, ignored, error))
            std::cerr << "vellhost: " << error << "\n";
    }

    juce::String previous;
    bool active = false;
};

// Opens the editor (and closes it) as many times as asked, with audio running
// on a thread of its own, and takes the picture.
bool runWindow (juce::AudioPluginInstance& plugin, const Options& o, const juce::AudioBuffer<float>& input,
                const juce::AudioBuffer<float>& sideChain, double rate)
{
    // Each comma expression prints its message and returns the value after the comma.
    if (! plugin.hasEditor())
        return std::cerr << "vellhost: the plug-in has no editor\n", false;

    // The thread gets its own copies of both buffers, because its constructor takes them by value.
    // Its destructor stops it on every early return.
    vellhost::AudioThread audio (plugin, input, sideChain, o.block, rate);
    audio.start();

    // The memory after the first round (fonts, images and caches made once
    // by then) and after the last: what the rounds between leave behind.
    int64_t memoryAfterFirst = 0;
    // Each round's window is destroyed at the end of the inner block, which closes the editor. 60
    // ms of steady bounds is enough here because no picture is taken.
    for (int i = 0; i < o.openClose; ++i)
    {
        {
            vellhost::EditorWindow window (plugin);
            if (! window.isOpen() || ! window.waitUntilSettled (10000, 60))
                return std::cerr << "vellhost: the editor did not open (round " << (i + 1) << ")\n", false;
        }
        // The extra 10 ms of messages let the closed editor's pending work run before memory is
        // read.
        vellhost::dispatchMessages (10);
        if (i == 0)
            memoryAfterFirst = vellhost::residentKilobytes();
    }
    if (o.openClose > 0)
        std::cout << "opened and closed the editor " << o.openClose << " times; memory after the first: "
                  << memoryAfterFirst << " KB, after the last: " << vellhost::residentKilobytes() << " KB\n";

    if (o.screenshot != juce::File())
    {
        vellhost::EditorWindow window (plugin);
        // One window stays open for all the gestures and the picture, and uses the default 300 ms
        // of steady bounds.
        if (! window.isOpen() || ! window.waitUntilSettled (10000))
            return std::cerr << "vellhost: the editor did not open\n", false;
        vellhost::dispatchMessages (o.waitMs);

        for (const auto& g : o.gestures)
        {
            // Gestures run in command-line order. Each may resize the editor, so the window
            // settles again and then gets waitMs more.
            if (! (g.isDrag ? window.drag (g.at, g.by) : window.click (g.at, g.button)))
                return std::cerr << "vellhost: cannot reach the editor with the pointer (the X server lacks XTEST?)\n", false;
            window.waitUntilSettled (10000);
            vellhost::dispatchMessages (o.waitMs);
        }

        const auto picture = window.capture();
        if (! picture.isValid())
            return std::cerr << "vellhost: cannot read the window's pixels\n", false;

        // createOutputStream writes after the end of an existing file, so any older picture is
        // deleted first.
        o.screenshot.deleteFile();
        juce::PNGImageFormat png;
        auto stream = o.screenshot.createOutputStream();
        if (stream == nullptr || ! png.writeImageToStream (picture, *stream))
            return std::cerr << "vellhost: cannot write " << o.screenshot.getFullPathName() << "\n", false;
        std::cout << "editor:  " << window.getWidth() << " x " << window.getHeight() << "\n"
                  << "screenshot: " << o.screenshot.getFullPathName() << "\n";
    }

    // Stopped explicitly so the block count is final when it is printed.
    audio.stop();
    std::cout << "audio:   " << audio.blocks() << " blocks while the editor was open\n";
    return true;
}

int run (const Options& o)
{
    // The display is checked before any file is read or the plug-in is loaded.
    if (o.wantsWindow())
    {
        std::string displayError;
        if (! vellhost::xdisplay::prepare (displayError))
            return std::cerr << "vellhost: " << displayError << "\n", 1;
    }

    juce::String error;
    juce::AudioBuffer<float> input, sideChain;
    double rate = o.rate;

    if (o.input != juce::File())
    {
        if (! vellhost::readWav (o.input, input, rate, error))
            return std::cerr << "vellhost: " << error << "\n", 1;
    }
    // Example: with no --channels, a 6-channel input gives 2, a mono input gives 1 and no input
    // gives 2.
    const int channels = o.channels != 0 ? o.channels : (input.getNumChannels() > 0 ? juce::jmin (2, input.getNumChannels()) : 2);
    // The generated signal is seconds × rate frames, 96000 with the defaults. A file keeps its
    // length and is only refitted to the channel count.
    input = o.input == juce::File() ? vellhost::makeTestSignal (channels, (int) (o.seconds * rate), rate)
                                    : fit (input, channels, input.getNumSamples());

    const bool withSideChain = o.sideChainTest || o.sideChainFile != juce::File();
    if (o.sideChainFile != juce::File())
    {
        double sideRate = 0.0;
        if (! vellhost::readWav (o.sideChainFile, sideChain, sideRate, error))
            return std::cerr << "vellhost: " << error << "\n", 1;
        // rate is the input file's rate when one was read, else --rate, and the side-chain must
        // match it exactly.
        if (sideRate != rate)
            return std::cerr << "vellhost: the side-chain's sample rate differs from the input's\n", 1;
        // The side-chain is cut or padded to the input's channels and length.
        sideChain = fit (sideChain, channels, input.getNumSamples());
    }
    else if (o.sideChainTest)
    {
        sideChain = vellhost::makeSideChainSignal (channels, input.getNumSamples(), rate);
    }

    // The plug-in reads its settings when it loads: the scale is stored
    // first, and put back once the plug-in is gone.
    ScopedUiScale scale;
    // The scale is stored with two decimals: 1 becomes "1.00" and 1.5 becomes "1.50".
    if (o.scale.isNotEmpty() && ! scale.set (juce::String (o.scale.getDoubleValue(), 2), error))
        return std::cerr << "vellhost: " << error << "\n", 1;

    // host and plugin are declared after scale, so both are destroyed before scale restores the
    // setting.
    vellhost::PluginHost host;
    auto plugin = host.load (o.plugin, rate, o.block, error);
    if (plugin == nullptr)
        return std::cerr << "vellhost: " << error << "\n", 1;

    const auto identity = vellhost::identify (*plugin, o.plugin);
    std::cout << "plug-in: " << identity.name << "\n"
              << "vendor:  " << identity.vendor << "\n"
              << "version: " << identity.version << "\n"
              << "format:  " << plugin->getPluginDescription().pluginFormatName << "\n";

    // A refused layout ends with code 1 before prepare and before any processing.
    if (! vellhost::arrange (*plugin, channels, withSideChain))
        return std::cerr << "vellhost: the plug-in refuses " << channels << " channel(s)"
                         << (withSideChain ? " with a side-chain" : "") << "\n", 1;

    vellhost::prepare (*plugin, rate, o.block);

    // Only hosted parameters report an id; any other parameter prints an empty one.
    if (o.listParameters)
        for (auto* p : plugin->getParameters())
        {
            const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
            std::cout << "  #" << p->getParameterIndex() << "  " << (hosted != nullptr ? hosted->getParameterID() : juce::String())
                      << "  \"" << p->getName (64) << "\"  " << p->getCurrentValueAsText() << "\n";
        }

    // All normalised sets are applied before all text sets, whatever their order on the command
    // line.
    if (! applySets (*plugin, o.normalisedSets, false, error) || ! applySets (*plugin, o.textSets, true, error))
        return std::cerr << "vellhost: " << error << "\n", 1;

    std::cout << "layout:  " << channels << " in, " << channels << " out"
              << (withSideChain ? ", side-chain " + juce::String (channels) : juce::String()) << "\n";

    // The offline render finishes before any window opens.
    if (o.output != juce::File())
    {
        const auto output = vellhost::render (*plugin, input, withSideChain ? &sideChain : nullptr, o.block);
        if (! vellhost::writeWav (o.output, output, rate, error))
            return std::cerr << "vellhost: " << error << "\n", 1;
        std::cout << "rendered " << output.getNumSamples() << " frames at " << rate << " Hz in blocks of "
                  << o.block << " to " << o.output.getFullPathName() << "\n";
    }

    if (o.wantsWindow() && ! runWindow (*plugin, o, input, sideChain, rate))
        return 1;

    std::cout << "latency: " << vellhost::reportedLatency (*plugin) << " samples\n";
    plugin->releaseResources();
    return 0;
}
}

// Exit codes: 2 for bad arguments, 1 for failures in run, 0 otherwise.
int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
    {
        juce::String arg;
        // One argument that is not valid UTF-8 ends the program with code 2.
        if (! OutsideText::decode (argv[i], std::strlen (argv[i]), arg))
            return std::cerr << "vellhost: argument " << i << " is not UTF-8\n", 2;
        args.add (arg);
    }

    // Help is checked before parsing, so it works even next to invalid arguments.
    if (args.contains ("--help") || args.contains ("-h"))
        return std::cout << usage, 0;

    Options options;
    juce::String error;
    if (! parse (args, options, error))
        return std::cerr << "vellhost: " << error << "\n" << usage, 2;

    // JUCE's GUI support starts only once the arguments are valid, and it lasts for the whole of
    // run.
    juce::ScopedJuceInitialiser_GUI juce;
    return run (options);
}
