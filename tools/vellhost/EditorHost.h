#pragma once

// Opening a hosted plug-in's editor in a window of its own, running audio
// through the plug-in meanwhile, and taking a picture of the window.

#include "tools/vellhost/PluginHost.h"

#include <atomic>
#include <memory>
#include <optional>

namespace vellhost
{
/** A top-level window that holds a plug-in's editor and follows its size,
    as a host's plug-in window does. The editor is deleted with the window. */
class EditorWindow : public juce::Component,
                     private juce::ComponentListener
{
public:
    /** Opens @p plugin's editor; isOpen() says whether it had one. */
    explicit EditorWindow (juce::AudioPluginInstance& plugin);
    ~EditorWindow() override;

    bool isOpen() const noexcept { return editor != nullptr; }
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    /** Dispatches messages until the window is on the screen and has kept
        its size for @p steadyMs (the plug-in's own window inside it is drawn
        by then), at most @p timeoutMs. */
    bool waitUntilSettled (int timeoutMs, int steadyMs = 300);

    /** The window's pixels, as the screen shows them (the plug-in's own
        window inside it included); invalid when it is not on the screen. */
    juce::Image capture() const;

    /** Clicks @p button (1 left, 3 right) at @p position in the editor's
        coordinates. */
    bool click (juce::Point<int> position, int button = 1) const;

    /** Drags with the left button from @p position (editor coordinates) by
        @p distance. */
    bool drag (juce::Point<int> position, juce::Point<int> distance) const;

private:
    std::optional<juce::Point<int>> onScreen (juce::Point<int> position) const;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void followEditor();

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool fitEmbeddings = false;

    JUCE_DECLARE_NON_COPYABLE (EditorWindow)
};

/** Runs audio through a plug-in on a thread of its own at the pace of real
    time, as a host's audio device would: @p input (and @p sideChain, when
    given) over and over, in blocks of @p blockSize frames, under the
    plug-in's callback lock. The plug-in must be prepared. */
class AudioThread : private juce::Thread
{
public:
    AudioThread (juce::AudioProcessor& plugin, juce::AudioBuffer<float> input,
                 juce::AudioBuffer<float> sideChain, int blockSize, double sampleRate);
    ~AudioThread() override;

    void start() { startThread (juce::Thread::Priority::high); }
    void stop();

    /** Blocks processed so far. */
    int64_t blocks() const noexcept { return processed.load(); }

private:
    void run() override;

    juce::AudioProcessor& plugin;
    const juce::AudioBuffer<float> input, sideChain;
    const int blockSize;
    const double sampleRate;
    std::atomic<int64_t> processed { 0 };

    JUCE_DECLARE_NON_COPYABLE (AudioThread)
};

/** This process's resident memory in kilobytes (0 when unknown). */
int64_t residentKilobytes();

/** Sets the plug-in's interface scale ("ui_scale" in its settings file, in
    the data folder it uses: $QUELLWOOD_LABS_DATA_DIR, else the user's) as
    its menu does; every editor of it reads the scale when it opens.
    Returns the previous text (empty when none was stored) through
    @p previous; an empty @p scale removes the setting. */
bool setStoredUiScale (const juce::String& scale, juce::String& previous, juce::String& error);
}
