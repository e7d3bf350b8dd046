#include "processor/PluginProcessor.h"

#include "framework/processor/settings/GlobalSettings.h"
#include "processor/ParameterTable.h"

namespace
{
// Default snap texts; a "snap" entry of the settings file replaces any of them.
constexpr const char* gainSnaps = ":::0.5";
constexpr const char* frequencySnaps =
    "10,15,20,25,30,40,50,60,70,80,90,100,120,140,160,200,240,280,320,360,400,500,750,1.2k,1.8k,2.8k,4.4k,7k,10k,16k,25k,40k";
constexpr const char* thresholdSnaps = ":::1.0";
constexpr const char* ratioSnaps = ":::0.1";
constexpr const char* attackSnaps =
    "0.1,0.5,1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0,10.0,12.0,15.0,18.0,20.0,25.0,30.0,35.0,40.0,50.0,60.0,80.0,100.0,150.0,180.0,200.0,250.0,500.0";
constexpr const char* releaseSnaps =
    "10.0,12.0,15.0,18.0,20.0,25.0,30.0,35.0,40.0,50.0,60.0,80.0,100.0,150.0,180.0,200.0,250.0,300.0,400.0,500.0,600.0,800.0,1000.0,1500.0,2000.0,3000.0";
constexpr const char* dryMixSnaps = ":::5.0";
constexpr const char* shelfQSnapText = "0.3,0.35,0.4,0.5,0.6,0.7,0.8,1.0,1.3,1.6";
constexpr const char* bellQSnapText = ":0.1:12.0:0.1";
} // namespace

QuellwoodLabsTemplateAudioProcessor::QuellwoodLabsTemplateAudioProcessor()
    : QuellwoodLabsAudioProcessor (createParamManager())
{
    // The engine's members start in their initial state (Stereo, quality 1,
    // 44100 Hz, auto gain on, every band inactive); the parameters reach it
    // through the first sweep, since the "Default" preset marked them all.
    installHostOrder();
    loadSnapLists();
    engine.prepare (getCurrentSampleRate());
}

QuellwoodLabsTemplateAudioProcessor::~QuellwoodLabsTemplateAudioProcessor() = default;

void QuellwoodLabsTemplateAudioProcessor::installHostOrder()
{
    // AAX hosts show the side-chain mode before the two display parameters,
    // where the first release of the product had put it.
    if (wrapperType != wrapperType_AAX)
        return;

    std::vector<int> order;
    for (int i = 0; i <= paramAnalyserMode; ++i)
        order.push_back (i);
    order.push_back (paramSideChainMode);
    order.push_back (paramDisplayEqRange);
    order.push_back (paramDisplayFftFloor);
    setHostParameterOrder (order);
}

void QuellwoodLabsTemplateAudioProcessor::loadSnapLists()
{
    auto& settings = GlobalSettings::getShared();
    auto& list = frontEnd.getManager();

    for (int b = 0; b < numParamBands; ++b)
    {
        settings.loadSnapValues (list, bandParam (b, paramBandGain), gainSnaps);
        settings.loadSnapValues (list, bandParam (b, paramBandFrequency), frequencySnaps);
        settings.loadSnapValues (list, bandParam (b, paramBandThreshold), thresholdSnaps);
        settings.loadSnapValues (list, bandParam (b, paramBandRatio), ratioSnaps);
        settings.loadSnapValues (list, bandParam (b, paramBandAttack), attackSnaps);
        settings.loadSnapValues (list, bandParam (b, paramBandRelease), releaseSnaps);
    }
    settings.loadSnapValues (list, paramWideGain, gainSnaps);
    settings.loadSnapValues (list, paramWideThreshold, thresholdSnaps);
    settings.loadSnapValues (list, paramWideRatio, ratioSnaps);
    settings.loadSnapValues (list, paramWideAttack, attackSnaps);
    settings.loadSnapValues (list, paramWideRelease, releaseSnaps);
    settings.loadSnapValues (list, paramHpFrequency, frequencySnaps);
    settings.loadSnapValues (list, paramLpFrequency, frequencySnaps);
    settings.loadSnapValues (list, paramOutputGain, thresholdSnaps);
    settings.loadSnapValues (list, paramDryMix, dryMixSnaps);

    // A band's Q list follows its type. Both lists are read and parsed here,
    // on the constructing thread, and handed to the parameter for good, so
    // that the type change (which may come on the audio thread) only selects
    // one: no settings file, no allocation, no lock.
    for (int b = 0; b < numParamBands; ++b)
    {
        const int q = bandParam (b, paramBandQ);
        settings.loadSnapValues (list, q, shelfQSnapText);
        const auto shelf = list.getParameter (q).getSnapValues();
        settings.loadSnapValues (list, q, bellQSnapText);
        const auto bell = list.getParameter (q).getSnapValues();

        auto& qParameter = list.getParameter (q);
        qParameter.setAlternativeSnapLists (shelf, bell);
        qParameter.selectAlternativeSnapList (list.getParameter (bandParam (b, paramBandType)).getProcessingInt() == bandTypeBell ? 1 : 0);
    }
}

//==============================================================================
bool QuellwoodLabsTemplateAudioProcessor::isLayoutAccepted (const BusesLayout& layouts)
{
    if (layouts.inputBuses.size() < 1 || layouts.outputBuses.size() != 1)
        return false;

    const auto mainIn = layouts.getMainInputChannelSet();
    const auto mainOut = layouts.getMainOutputChannelSet();

    if (mainOut != juce::AudioChannelSet::mono() && mainOut != juce::AudioChannelSet::stereo())
        return false;

    if (mainIn != mainOut)
        return false;

    if (layouts.inputBuses.size() > 2)
        return false;

    if (layouts.inputBuses.size() == 2)
    {
        const auto sideChain = layouts.inputBuses[1];
        if (! sideChain.isDisabled() && sideChain != mainIn)
            return false;
    }

    return true;
}

bool QuellwoodLabsTemplateAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return isLayoutAccepted (layouts);
}

//==============================================================================
int QuellwoodLabsTemplateAudioProcessor::getEngineLatency() const noexcept
{
    return static_cast<int> (engine.latencySamples());
}

void QuellwoodLabsTemplateAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    QuellwoodLabsAudioProcessor::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);

    // Offline renders may be set to always run the legacy full-quality mode;
    // the parameter keeps showing its own value, and the override holds until
    // the quality parameter is applied again.
    int quality = take (paramQuality).getProcessingInt();
    if (isNonRealtime() && isAlwaysHighestQuality())
        quality = qualityLegacy;
    engine.stereoEngine.settings.quality = quality;
    engine.monoEngine.settings.quality = quality;

    engine.prepare (sampleRate);
    setLatencySamples (getEngineLatency());
    engine.reset();

    const int ins = getTotalNumInputChannels();
    const int outs = getTotalNumOutputChannels();
    if (ins == 1 && outs == 1)
        setLayoutFlags (true, isSideChainAvailable());
    else if (ins == 2 && outs == 1)
        setLayoutFlags (true, true);
    else if (ins == 2 && outs == 2)
        setLayoutFlags (false, isSideChainAvailable());
    else if (ins == 4 && outs == 2)
        setLayoutFlags (false, true);
}

double QuellwoodLabsTemplateAudioProcessor::getTailLengthSeconds() const
{
    const double rate = getCurrentSampleRate();
    return rate > 0.0 ? getEngineLatency() / rate : 0.0;
}

void QuellwoodLabsTemplateAudioProcessor::setLayoutFlags (bool oneChannel, bool sideChain) noexcept
{
    sideChainAvailable.store (sideChain, std::memory_order_relaxed);
    if (oneChannelLayout.exchange (oneChannel, std::memory_order_relaxed) != oneChannel)
        markAllParametersForProcessing();
}

void QuellwoodLabsTemplateAudioProcessor::markAllParametersForProcessing() noexcept
{
    auto& list = frontEnd.getManager();
    for (int i = 0; i < list.capacity; ++i)
        list.getParameter (i).markChanged (ParameterChangeMask::processing);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuellwoodLabsTemplateAudioProcessor();
}
