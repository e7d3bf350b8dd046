/*
 * Hosts a plug-in's editor in a desktop window that resizes with the editor, drives it with
 * simulated pointer input and reads its pixels back, while AudioThread feeds the plug-in looped
 * audio at real-time pace. Two free helpers read this process's resident memory and rewrite the
 * plug-in's stored interface scale. EditorWindow needs the message loop turned by waitUntilSettled
 * before capture, click or drag are useful, since each of those first asks xdisplay where the
 * native window is on screen. AudioThread shares the plug-in with the message thread only under
 * the plug-in's callback lock.
 */
#include "tools/vellhost/EditorHost.h"

#include "tools/vellhost/XDisplay.h"

#include "framework/processor/support/OutsideText.h"

#include <unistd.h>

namespace vellhost
{
EditorWindow::EditorWindow (juce::AudioPluginInstance& plugin)
{
    setOpaque (true);
    // createEditorIfNeeded may return null; the window then stays off the desktop and isOpen()
    // reports false.
    editor.reset (plugin.createEditorIfNeeded());
    if (editor == nullptr)
        return;

    // Only LV2 editors get their collapsed embedded windows refitted in waitUntilSettled.
    fitEmbeddings = plugin.getPluginDescription().pluginFormatName == "LV2";
    addAndMakeVisible (*editor);
    editor->addComponentListener (this);
    // The size is set before the window gets a peer, so the peer starts at the editor's size.
    followEditor();
    addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    setVisible (true);
}

EditorWindow::~EditorWindow()
{
    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        // The plug-in's window goes before the host's window it sits in.
        removeChildComponent (editor.get());
        editor.reset();
    }
}

void EditorWindow::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Moves are ignored: the editor stays pinned at (0, 0) and only its size is mirrored.
    if (wasResized)
        followEditor();
}

void EditorWindow::followEditor()
{
    editor->setTopLeftPosition (0, 0);
    // jmax keeps the window at least 1 x 1 while the editor still reports a zero width or height.
    setSize (juce::jmax (1, editor->getWidth()), juce::jmax (1, editor->getHeight()));
}

bool EditorWindow::waitUntilSettled (int timeoutMs, int steadyMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    juce::Rectangle<int> last;
    int steady = 0;

    while (juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        // Each pass turns the message loop for 20 ms, so with steadyMs 300 the bounds must match
        // on 15 consecutive passes, and with 60 on 3.
        dispatchMessages (20);
        const bool showing = isShowing() && getPeer() != nullptr;
        if (showing && fitEmbeddings)
            xdisplay::fitCollapsedEmbeddings ((unsigned long) (juce::pointer_sized_uint) getPeer()->getNativeHandle());
        // Any change of bounds, or losing the peer, resets the count. The first pass compares with
        // an empty rectangle and never counts, because the window is at least 1 x 1.
        steady = showing && getBounds() == last ? steady + 1 : 0;
        last = getBounds();
        if (steady * 20 >= steadyMs)
            return true;
    }
    // A window that is showing but still changing size also gets false here.
    return false;
}

juce::Image EditorWindow::capture() const
{
    auto* peer = getPeer();
    if (peer == nullptr)
        return {};

    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    // pixels comes back row by row, width values per row; each value is taken as a packed ARGB
    // juce::Colour.
    if (! xdisplay::capture ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle(), width, height, pixels))
        return {};

    juce::Image image (juce::Image::ARGB, width, height, false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            data.setPixelColour (x, y, juce::Colour (pixels[(size_t) y * (size_t) width + (size_t) x]));
    return image;
}

std::optional<juce::Point<int>> EditorWindow::onScreen (juce::Point<int> position) const
{
    auto* peer = getPeer();
    int x = 0, y = 0;
    if (peer == nullptr || editor == nullptr
        || ! xdisplay::originOnScreen ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle(), x, y))
        return std::nullopt;
    // The window's screen origin plus the editor's offset inside it (0, 0 after followEditor)
    // turns editor coordinates into screen coordinates.
    return juce::Point<int> (x, y) + editor->getBoundsInParent().getPosition() + position;
}

bool EditorWindow::click (juce::Point<int> position, int button) const
{
    const auto screen = onScreen (position);
    // When the window is not on screen, false is returned and no event is sent.
    return screen && xdisplay::click (screen->x, screen->y, button);
}

bool EditorWindow::drag (juce::Point<int> position, juce::Point<int> distance) const
{
    const auto screen = onScreen (position);
    return screen && xdisplay::drag (screen->x, screen->y, distance.x, distance.y);
}

//==============================================================================
AudioThread::AudioThread (juce::AudioProcessor& p, juce::AudioBuffer<float> in, juce::AudioBuffer<float> side,
                          int block, double rate)
    : juce::Thread ("vellhost audio"),
      plugin (p),
      input (std::move (in)),
      sideChain (std::move (side)),
      blockSize (block),
      sampleRate (rate)
{
}

AudioThread::~AudioThread()
{
    // Stopping here ends run() before this object's buffers are destroyed.
    stop();
}

void AudioThread::stop()
{
    signalThreadShouldExit();
    // run() checks threadShouldExit once per block, so the wait lasts at most about one block plus
    // processing, up to 10 seconds.
    stopThread (10000);
}

void AudioThread::run()
{
    const int channels = input.getNumChannels();
    const int frames = input.getNumSamples();
    const int totalIn = plugin.getTotalNumInputChannels();
    // The channel count is the largest of the plug-in's input channels, its output channels and
    // the input's channels, so processBlock can write every output.
    juce::AudioBuffer<float> block (juce::jmax (totalIn, plugin.getTotalNumOutputChannels(), channels), blockSize);
    juce::MidiBuffer midi;
    // Example: 512 frames at 48000 Hz give one block every 10.67 ms.
    const double blockMs = 1000.0 * blockSize / sampleRate;
    auto due = juce::Time::getMillisecondCounterHiRes();
    int position = 0;

    // An empty input leaves the loop at once, so frames is never 0 in the modulo below.
    while (! threadShouldExit() && frames > 0)
    {
        block.clear();
        for (int i = 0; i < blockSize; ++i)
        {
            for (int ch = 0; ch < channels; ++ch)
                block.setSample (ch, i, input.getSample (ch, position));
            // Side-chain channels follow the main channels, as far as the plug-in has input
            // channels left for them.
            for (int ch = 0; ch < sideChain.getNumChannels() && channels + ch < totalIn; ++ch)
                block.setSample (channels + ch, i, sideChain.getSample (ch, position));
            // The read position wraps, so the input loops: with 1000 frames and 512-frame blocks,
            // the second block reads frames 512 to 999 and then 0 to 23.
            position = (position + 1) % frames;
        }

        {
            const juce::ScopedLock lock (plugin.getCallbackLock());
            plugin.processBlock (block, midi);
        }
        midi.clear();
        ++processed;

        // The next deadline is stepped from the previous one, not from now, so sleep's rounding
        // down to whole milliseconds does not build up into drift.
        due += blockMs;
        const auto wait = due - juce::Time::getMillisecondCounterHiRes();
        if (wait > 0)
            juce::Thread::sleep ((int) wait);
        else if (wait < -100.0)
            due = juce::Time::getMillisecondCounterHiRes(); // fell behind: no catching up in a burst
    }
}

int64_t residentKilobytes()
{
    // /proc/self/statm: total and resident size in pages.
    juce::MemoryBlock bytes;
    juce::String text;
    if (OutsideText::readRegularFile (juce::File ("/proc/self/statm"), 4096, bytes) != OutsideText::FileRead::ok
        || ! OutsideText::decode (bytes, text))
        return 0;

    const auto fields = juce::StringArray::fromTokens (text, " ", {});
    // The second field is the resident size in pages: 5000 pages of 4096 bytes give 20000 KB. A
    // file with fewer fields gives 0.
    return fields.size() > 1 ? fields[1].getLargeIntValue() * (int64_t) sysconf (_SC_PAGESIZE) / 1024 : 0;
}

//==============================================================================
namespace
{
/** Larger than any settings file the plug-in writes. */
constexpr size_t maxSettingsBytes = (size_t) 4 << 20;

juce::File settingsFile()
{
    // The variable's folder is resolved against the current directory.
    const auto redirected = juce::SystemStats::getEnvironmentVariable ("QUELLWOOD_LABS_DATA_DIR", {});
    const auto folder = redirected.isNotEmpty()
                            ? juce::File::getCurrentWorkingDirectory().getChildFile (redirected)
                            : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Quellwood Labs");
    return folder.getChildFile ("ZMK Vell.conf");
}
}

bool setStoredUiScale (const juce::String& scale, juce::String& previous, juce::String& error)
{
    const auto file = settingsFile();
    std::unique_ptr<juce::XmlElement> root;
    if (file.existsAsFile())
    {
        // The data folder's settings: a regular file of bounded size, strict UTF-8.
        juce::MemoryBlock bytes;
        juce::String text;
        // An existing file that is too large, is not UTF-8, holds a character reference or fails
        // to parse ends the call here, and nothing is written.
        if (OutsideText::readRegularFile (file, maxSettingsBytes, bytes) == OutsideText::FileRead::ok
            && OutsideText::decode (bytes, text)
            && ! text.contains ("&#")) // JUCE's parser can step past the end of a character reference
            root = juce::parseXML (text);

        if (root == nullptr)
        {
            error = "cannot read the settings in " + file.getFullPathName();
            return false;
        }
    }
    else
    {
        // With no settings file yet, an empty document with this root is started.
        root = std::make_unique<juce::XmlElement> ("QuellwoodLabs");
    }

    auto* element = root->getChildByName ("ui_scale");
    previous = element != nullptr ? element->getStringAttribute ("scale") : juce::String();
    // previous is already filled in; an unchanged value returns without touching the file.
    if (scale == previous)
        return true;

    if (scale.isEmpty())
    {
        // Clearing the scale removes only the attribute and keeps the ui_scale element.
        if (element != nullptr)
            element->removeAttribute ("scale");
    }
    else
    {
        if (element == nullptr)
            element = root->createNewChildElement ("ui_scale");
        element->setAttribute ("scale", scale);
    }

    // The whole document is written back, with the other settings it held.
    if (! file.getParentDirectory().createDirectory() || ! root->writeTo (file))
    {
        error = "cannot write the settings in " + file.getFullPathName();
        return false;
    }
    return true;
}
}
