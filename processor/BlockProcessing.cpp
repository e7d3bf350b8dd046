// The audio-thread entry: parameter sweep, channel layout, and the block cut
// into chunks of at most 32 double-precision frames for the engine.

#include "processor/PluginProcessor.h"

#include "engine/support/FlushToZero.h"

namespace
{
constexpr int chunkFrames = vell::maxChunkFrames;

// The poll's frame counter restarts here rather than running into the sign bit.
constexpr int counterLimit = 1000000000;
} // namespace

void QuellwoodLabsTemplateAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    noteBlockStart();
    processChunks (buffer, false);
    clearSurplusOutputs (buffer);
}

void QuellwoodLabsTemplateAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    noteBlockStart();
    processChunks (buffer, false);
    clearSurplusOutputs (buffer);
}

void QuellwoodLabsTemplateAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processChunks (buffer, true);
}

void QuellwoodLabsTemplateAudioProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    processChunks (buffer, true);
}

template <typename Sample>
void QuellwoodLabsTemplateAudioProcessor::processChunks (juce::AudioBuffer<Sample>& buffer, bool bypassed)
{
    // Decaying recursive filters would otherwise spend most of their time on
    // denormal numbers; the host's own mode comes back after the block.
    const vell::ScopedFlushToZero flushToZero;

    hostBypassed.store (bypassed, std::memory_order_relaxed);
    noteAudioActivity (buffer.getNumSamples());

    // Every change made on another thread since the last block is applied
    // here: while audio runs, no other thread applies changes, so none of
    // them ever holds the callback lock this block needed.
    if (! isRemote())
        sweepPendingChanges();

    // The analyser only runs while someone can see it.
    int mode = vell::analyserModeNone;
    if (editorOpen.load (std::memory_order_relaxed))
    {
        const int selected = analyserMode.load (std::memory_order_relaxed);
        mode = (selected >= vell::analyserModeInput && selected < vell::analyserModeNone) ? selected
                                                                                        : vell::analyserModeNone;
    }

    const int channels = buffer.getNumChannels();
    switch (channels)
    {
        case 1:
            setLayoutFlags (true, false);
            processMonoChunks (buffer, 0, bypassed, mode);
            break;

        case 2:
            if (getTotalNumOutputChannels() == 2)
            {
                setLayoutFlags (false, false);
                processStereoChunks (buffer, -1, -1, bypassed, mode);
            }
            else
            {
                setLayoutFlags (true, true);
                processMonoChunks (buffer, 1, bypassed, mode);
            }
            break;

        case 3:
            setLayoutFlags (false, true);
            processStereoChunks (buffer, 2, 2, bypassed, mode);
            break;

        case 4:
            setLayoutFlags (false, true);
            processStereoChunks (buffer, 2, 3, bypassed, mode);
            break;

        default:
            break; // no layout of this product: the buffer stays as the host gave it
    }
}

template <typename Sample>
void QuellwoodLabsTemplateAudioProcessor::processStereoChunks (juce::AudioBuffer<Sample>& buffer, int sideChainLeft,
                                                              int sideChainRight, bool bypassed, int mode)
{
    Sample* left = buffer.getWritePointer (0);
    Sample* right = buffer.getWritePointer (1);
    const Sample* scLeft = sideChainLeft >= 0 ? buffer.getReadPointer (sideChainLeft) : nullptr;
    const Sample* scRight = sideChainRight >= 0 ? buffer.getReadPointer (sideChainRight) : nullptr;
    const int n = buffer.getNumSamples();

    vell::StereoChunk main, sideChain;
    for (int start = 0; start < n; start += chunkFrames)
    {
        const int count = juce::jmin (chunkFrames, n - start);
        main.count = count;
        for (int i = 0; i < count; ++i)
        {
            main.samples[2 * i] = static_cast<double> (left[start + i]);
            main.samples[2 * i + 1] = static_cast<double> (right[start + i]);
        }

        // Without a side-chain the detectors listen to the main signal; the
        // engine guards both chunks against values that would poison its state.
        if (scLeft != nullptr)
        {
            sideChain.count = count;
            for (int i = 0; i < count; ++i)
            {
                sideChain.samples[2 * i] = static_cast<double> (scLeft[start + i]);
                sideChain.samples[2 * i + 1] = static_cast<double> (scRight[start + i]);
            }
            engine.process (main, sideChain, bypassed, mode);
        }
        else
        {
            engine.process (main, main, bypassed, mode);
        }

        for (int i = 0; i < count; ++i)
        {
            left[start + i] = static_cast<Sample> (main.samples[2 * i]);
            right[start + i] = static_cast<Sample> (main.samples[2 * i + 1]);
        }

        pollAfterChunk (count);
    }
}

template <typename Sample>
void QuellwoodLabsTemplateAudioProcessor::processMonoChunks (juce::AudioBuffer<Sample>& buffer, int sideChainChannel,
                                                            bool bypassed, int mode)
{
    Sample* samples = buffer.getWritePointer (0);
    const Sample* sc = sideChainChannel > 0 ? buffer.getReadPointer (sideChainChannel) : nullptr;
    const int n = buffer.getNumSamples();

    vell::MonoChunk main, sideChain;
    for (int start = 0; start < n; start += chunkFrames)
    {
        const int count = juce::jmin (chunkFrames, n - start);
        main.count = count;
        for (int i = 0; i < count; ++i)
            main.samples[i] = static_cast<double> (samples[start + i]);

        const bool external = engine.externalSideChain != 0;
        if (sc != nullptr)
        {
            sideChain.count = count;
            for (int i = 0; i < count; ++i)
                sideChain.samples[i] = static_cast<double> (sc[start + i]);
            engine.processMonoBus (main, sideChain, bypassed, mode, external);
        }
        else
        {
            engine.processMonoBus (main, main, bypassed, mode, external);
        }

        for (int i = 0; i < count; ++i)
            samples[start + i] = static_cast<Sample> (main.samples[i]);

        pollAfterChunk (count);
    }
}

void QuellwoodLabsTemplateAudioProcessor::pollAfterChunk (int frames)
{
    sampleCounter += frames;
    if (sampleCounter > counterLimit)
        sampleCounter = 0;

    // One parameter per chunk at most: a change made while the block runs
    // reaches the engine within a few chunks, at a bounded cost.
    const int index = sampleCounter % paramCount;
    if (param (index).testAndClearChanged (ParameterChangeMask::processing))
        parameterChanged (index);
}
