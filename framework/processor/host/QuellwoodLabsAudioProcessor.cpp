/*
 * The processor's host-facing side: it maps host parameter indices to the product's parameters
 * (with an optional host order and per-parameter legacy automation factors), gives JUCE's wrappers
 * one HostParameter per host index, names the instance through the process-wide InstanceRegistry,
 * and saves and restores state through StateChunk under the front end's lock. Host and editor
 * changes are marked on each parameter and later handed to parameterChanged by
 * sweepPendingChanges, which runs only while no audio is active and the callback lock is free. The
 * constructor orders its steps so that scales, presets and settings exist before the host
 * parameters, and registration comes last; the destructor leaves the registry first.
 */
#include "framework/processor/host/QuellwoodLabsAudioProcessor.h"

#include "framework/processor/support/EmbeddedFonts.h"
#include "framework/processor/settings/GlobalSettings.h"
#include "framework/processor/support/XmlLookups.h"
#include "framework/processor/parameters/NumberText.h"
#include "framework/processor/parameters/ParameterTypes.h"
#include "framework/processor/state/StateChunk.h"
#include "framework/processor/support/OutsideText.h"

#include <mutex>

// productTitle is both getName's answer and the base of generated instance names; stateRootTag
// names the chunk's root element and is what StateChunk::read is asked to find on restore.
const char* const QuellwoodLabsAudioProcessor::productTitle = "ZMK Vell";
const char* const QuellwoodLabsAudioProcessor::productVersion = "2.0.2";
const char* const QuellwoodLabsAudioProcessor::stateRootTag = "ZMKVell";

namespace
{
/** The longest parameter text handed to a host: JUCE's answer to REAPER's
    parameter-text call copies it whole into REAPER's buffer. */
juce::String limitText (juce::String text, int maximumStringLength)
{
    // Cut to the host's character count first, with a negative count treated as 0.
    text = text.substring (0, juce::jmax (0, maximumStringLength));

    // Then drop whole characters until the UTF-8 bytes fit vendorTextBufferSize - 1, leaving one
    // byte for the terminator; a buffer of 256 would take at most 255 bytes, and a multi-byte
    // character at the end goes as a whole.
    while (text.getNumBytesAsUTF8() > (size_t) (vendorTextBufferSize - 1))
        text = text.dropLastCharacters (1);

    return text;
}

/** One host index as the JUCE wrappers see it. Every answer goes through
    the processor's host-indexed operations, so the host order and the
    old-automation scale apply to each wrapper alike. */
class HostParameter final : public juce::AudioProcessorParameterWithID
{
public:
    /** The id is the product parameter's own id ("bandGain_1"): LV2 builds its
        port symbols and VST3 its parameter ids from it, so it must be unique,
        stable across versions and a valid symbol; an index would be none of
        those for LV2. */
    HostParameter (QuellwoodLabsAudioProcessor& ownerToUse, int index, const juce::String& id)
        : AudioProcessorParameterWithID (juce::ParameterID { id, 1 }, id),
          owner (ownerToUse), hostIndex (index)
    {
    }

    // The host index is mapped to a product index on every call, not at construction, so a later
    // setHostParameterOrder changes what each HostParameter answers; values pass through the
    // legacy scale both ways.
    float getValue() const override                 { return owner.getParameter (hostIndex); }
    void setValue (float newValue) override         { owner.setParameter (hostIndex, newValue); }
    float getDefaultValue() const override          { return owner.getParameterDefaultValue (hostIndex); }
    // No separate label: the unit is part of getCurrentValueAsText, which uses getTextWithUnit.
    juce::String getLabel() const override          { return {}; }
    bool isAutomatable() const override             { return owner.isParameterAutomatable (hostIndex); }
    bool isMetaParameter() const override           { return owner.isMetaParameter (hostIndex); }
    // Discrete only when the product parameter reports a positive step count.
    bool isDiscrete() const override                { return owner.getParameterNumSteps (hostIndex) > 0; }
    juce::String getCurrentValueAsText() const override { return owner.getParameterText (hostIndex); }

    juce::String getName (int maximumStringLength) const override
    {
        // Negative character counts give an empty name rather than an error.
        return owner.getParameterName (hostIndex).substring (0, juce::jmax (0, maximumStringLength));
    }

    int getNumSteps() const override
    {
        // A continuous parameter reports 0 steps, and the host then sees JUCE's default step count
        // instead.
        const int steps = owner.getParameterNumSteps (hostIndex);
        return steps > 0 ? steps : juce::AudioProcessor::getDefaultNumParameterSteps();
    }

    /** The text without unit, as REAPER's parameter-text call wants it. */
    juce::String getText (float normalisedValue, int maximumStringLength) const override
    {
        // Text for any value, not only the current one: getParameterTextForValue undoes the legacy
        // scale and clamps to 0..1 before formatting.
        return limitText (owner.getParameterTextForValue (hostIndex, normalisedValue), maximumStringLength);
    }

    float getValueForText (const juce::String& hostText) const override
    {
        // Parsing happens in the product parameter's own scale, so the index is the product one,
        // and the result is scaled for the host afterwards.
        const int index = owner.hostToParamIndex (hostIndex);
        float normalised = 0.0f;

        // JUCE's VST2 wrapper builds this text from the host's bytes as they
        // came; the parameter trims and cuts it.
        const auto text = OutsideText::wellFormed (hostText);

        // A parse that fails or gives a non-finite value returns the current value, so a text the
        // parameter cannot read leaves the host where it was.
        if (owner.getManager().getParameter (index).textToNormalised (text, normalised) && std::isfinite (normalised))
            return owner.scaleForHost (index, normalised);

        return getValue();
    }

private:
    QuellwoodLabsAudioProcessor& owner;
    // Fixed at construction; it is the position in JUCE's parameter array, which addParameter
    // filled in host-index order.
    const int hostIndex;
};

bool isHostReaperOrLogic()
{
    // Read once by the constructor and kept in hostIsReaperOrLogic, which updateLatency uses to
    // pick its route.
    const juce::PluginHostType host;
    return host.isReaper() || host.isLogic();
}
} // namespace

/** REAPER's parameter calls address parameters by ParamIndex, unscaled. */
class QuellwoodLabsAudioProcessor::VendorAccess final : public VendorParameterAccess
{
public:
    // Unlike HostParameter, every call here goes straight to the product parameter by ParamIndex,
    // with no host order and no legacy scale.
    explicit VendorAccess (QuellwoodLabsAudioProcessor& ownerToUse) : owner (ownerToUse) {}

    juce::String normalisedToText (int paramIndex, float normalised) override
    {
        return owner.getManager().getParameter (paramIndex).normalisedToText (normalised);
    }

    bool textToNormalised (int paramIndex, const juce::String& text, float& normalised) override
    {
        return owner.getManager().getParameter (paramIndex).textToNormalised (text, normalised);
    }

    int getNumSteps (int paramIndex) override
    {
        return owner.getManager().getParameter (paramIndex).getNumSteps();
    }

private:
    QuellwoodLabsAudioProcessor& owner;
};

//==============================================================================
QuellwoodLabsAudioProcessor::BusesProperties QuellwoodLabsAudioProcessor::defaultBuses()
{
    // Stereo in and out enabled by default; the stereo sidechain input exists but starts disabled.
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);
}

QuellwoodLabsAudioProcessor::QuellwoodLabsAudioProcessor (std::unique_ptr<ParamManager> manager, const BusesProperties& buses)
    : AudioProcessor (buses),
      DataInterface (numDataIds),
      frontEnd (std::move (manager), productSettingsFileName),
      vendorAccess (std::make_unique<VendorAccess> (*this)),
      hostIsReaperOrLogic (isHostReaperOrLogic())
{
    // Read after the manager has been moved into the front end; every per-parameter array below is
    // sized by it.
    const int numParams = frontEnd.getNumParams();

    // One atomic factor per parameter, read without the front end's lock by scaleForHost and
    // scaleFromHost; 0 means no scaling, so every value passes through until
    // setLegacyAutomationFactor sets one.
    legacyScale.reset (new std::atomic<float>[(size_t) numParams]);
    for (int i = 0; i < numParams; ++i)
        legacyScale[(size_t) i] = 0.0f;

    // User presets (and any stored "Default") are applied before a single host parameter is added,
    // so the first values and defaults a host reads already include them.
    applyUserPresets();
    buildGlobalSettings();
    // true lets readProductSettings write the keys that are missing; prepareToPlay rereads with
    // false.
    readProductSettings (true);

    // One HostParameter per host index h, added in order so that getParameters()[h] is host index
    // h; the id is read from the product parameter at index h.
    for (int h = 0; h < numParams; ++h)
        addParameter (new HostParameter (*this, h, frontEnd.getManager().getParameter (h).getId()));

    // Last, so that naming compares only against the other instances; the
    // registry names and enters the instance in one hold of its lock.
    instance.setOwner (this);
    InstanceRegistry::getInstance().add (instance);
}

QuellwoodLabsAudioProcessor::~QuellwoodLabsAudioProcessor()
{
    // The last instance takes the process-wide fonts and settings document
    // with it, still under the registry lock so that no instance being built
    // meanwhile starts using what is being freed.
    instance.getRegistry().remove (instance, []
    {
        // Fonts first, then the shared settings document; both run inside remove while the
        // registry lock is held.
        EmbeddedFonts::deleteInstance();
        GlobalSettings::getShared().releaseDocument();
    });
}

void QuellwoodLabsAudioProcessor::applyUserPresets()
{
    // The whole load and apply is one hold of the front end's lock, so no host call sees a
    // half-applied preset.
    const ParamFrontEnd::ScopedLock sl (frontEnd.lock);

    // Without stored user presets nothing here changes: current values, A/B states and defaults
    // stay as built.
    if (! StateChunk::loadUserPresets (frontEnd))
        return;

    auto& m = getManager();
    // The current preset's held values become live, and both A and B start equal to it, so an A/B
    // comparison begins with no difference.
    const auto& current = m.workingPresets[(size_t) m.currentPreset];
    m.applyHeldValues (current);
    m.stateA = current;
    m.stateB = current;

    // A "Default" the user stored becomes what the host and the editor's
    // reset see as each parameter's default.
    const auto& defaults = m.workingPresets[0];
    // Slot 0 is read as the user's "Default"; only parameters it holds get a new default, every
    // other one keeps its built-in default.
    for (int i = 0; i < m.capacity; ++i)
        if (defaults.isHeld (i))
            m.getParameter (i).setDefaultFromNormalised (defaults.getValue (i));
}

// The slot numbers are fixed: buildGlobalSettings reads the machine id back from slot 6, whose
// default is machineId.
void QuellwoodLabsAudioProcessor::addMachineSettings (GlobalParamList& g, int machineId)
{
    g.setParameter (0, new DiscreteParameter ("sliderMode", "sliderMode", nullptr, 0, 1, 0, "velocity|linear", 0));
    g.setParameter (1, new DiscreteParameter ("mouseSensitivity", "mouseSensitivity", nullptr, 1, 200, 100, nullptr, 0));
    g.setParameter (2, new DiscreteParameter ("useOpenGL", "useOpenGL", nullptr, 0, 1, 0, "no|yes", 0));
    g.setParameter (3, new DiscreteParameter ("checkForUpdate", "checkForUpdate", nullptr, 0, 1, 0, "no|yes", 0));
    g.setParameter (4, new DiscreteParameter ("showUpdateNotifications", "showUpdateNotifications", nullptr, 0, 1, 0, "no|yes", 0));
    g.setParameter (5, new DiscreteParameter ("GlobalParam_CacheAnalyzedAudioFiles", "GlobalParam_CacheAnalyzedAudioFiles",
                                              nullptr, 0, 1, 0, "no|yes", 0));
    g.setParameter (6, new DiscreteParameter ("id", "id", nullptr, 0, 100000000, machineId, nullptr, 0));
}

void QuellwoodLabsAudioProcessor::buildGlobalSettings()
{
    // The machine's id: drawn once, kept for good by whichever instance first
    // writes "global.conf" (the file's value overrides this default).
    juce::Random random;
    // Seeding from the clock and the object's address gives two instances started at the same
    // moment different draws.
    random.setSeedRandomly();
    random.combineSeed ((juce::int64) (juce::pointer_sized_int) this);
    const auto u = (juce::uint64) (juce::uint32) random.nextInt();
    // A 32-bit draw scaled into 0..99999999 by multiply and shift: u = 2^31 gives 50000000, and u
    // = 2^32 - 1 gives 99999999, so the id never reaches 100000000.
    const int id = (int) ((u * 100000000ull) >> 32);

    auto& g = globalParamList;
    addMachineSettings (g, id);
    g.setDefaultSnapLists();

    // A 32-bit normalised value cannot tell every id of 0..1e8 apart: the id
    // is taken on that grid at once, so that this instance holds the very
    // number every later instance reads back from the file.
    auto& idParameter = g.getParameter (6);
    // Plain value to normalised and back onto the parameter as default and value, so this instance
    // already holds the id that the file round trip would give.
    const float onGrid = idParameter.toNormalised (idParameter.getPlainValue());
    idParameter.setDefaultFromNormalised (onGrid);
    idParameter.setValue (true, onGrid);

    // Loaded last, so an id stored in the file replaces the one just drawn.
    g.loadFromFile ("global.conf");
}

void QuellwoodLabsAudioProcessor::readProductSettings (bool writeDefaults)
{
    auto& settings = GlobalSettings::getShared();
    juce::String value;

    // Only the exact text "yes" turns the option on; a missing or empty value means off.
    if (settings.getValue ("rendering", "always_highest_quality", value) && value.isNotEmpty())
    {
        alwaysHighestQuality = value == "yes";
    }
    else
    {
        alwaysHighestQuality = false;
        // Writing "no" only from the constructor keeps prepareToPlay from touching the shared
        // settings.
        if (writeDefaults)
            settings.setValue ("rendering", "always_highest_quality", "no");
    }

    // The AAX setting is read only at construction; later calls reread just the rendering option.
    if (! writeDefaults)
        return;

    value.clear();
    // The leading integer decides: "1" sets the flag, "0" clears it; when the key is missing "0"
    // is written and the flag keeps its initial value.
    if (settings.getValue ("on_load", "AAX_stepped_force_old_behavior", value))
        aaxSteppedForceOldBehavior = NumberText::readLeadingInt (value) != 0;
    else
        settings.setValue ("on_load", "AAX_stepped_force_old_behavior", "0");
}

//==============================================================================
const juce::String QuellwoodLabsAudioProcessor::getName() const
{
    return productTitle;
}

void QuellwoodLabsAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Stored before noteAudioActivity, which reads currentSampleRate to size its idle window.
    currentSampleRate = sampleRate;

    // Blocks follow a prepare: the first of them must not find the callback
    // lock held by another thread's sweep either.
    noteAudioActivity (maximumExpectedSamplesPerBlock);
    frontEnd.setSampleRate (sampleRate);
    // Notes whether an editor was open at the moment of preparing.
    editorOpenAtPrepare = getActiveEditor() != nullptr;
    // Picks up the rendering option as it stands in the shared settings at each prepare.
    readProductSettings (false);
    sampleCounter = 0;
}

void QuellwoodLabsAudioProcessor::releaseResources()
{
    // Audio is marked stopped at once, so trySweepPendingChanges may run without waiting out the
    // idle window.
    audioActive.store (false, std::memory_order_release);
    // Cleared so that the first block after the next prepare resets the latency tracker again.
    blockSeen = false;
    latency.resetTo (getLatencySamples());
}

void QuellwoodLabsAudioProcessor::noteBlockStart() noexcept
{
    // Only the first block after a release resets the tracker to the latency currently reported to
    // the host.
    if (! blockSeen.load())
    {
        latency.resetTo (getLatencySamples());
        blockSeen = true;
    }
}

void QuellwoodLabsAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // This processor only marks activity and clears outputs that no input feeds; the order keeps
    // the activity mark before anything else in the block.
    noteAudioActivity (buffer.getNumSamples());
    noteBlockStart();
    clearSurplusOutputs (buffer);
}

const juce::String QuellwoodLabsAudioProcessor::getInputChannelName (int channelIndex) const
{
    // Channels are named by 1-based number: index 0 is "1".
    return juce::String (channelIndex + 1);
}

const juce::String QuellwoodLabsAudioProcessor::getOutputChannelName (int channelIndex) const
{
    return juce::String (channelIndex + 1);
}

// Every channel is reported as part of a stereo pair.
bool QuellwoodLabsAudioProcessor::isInputChannelStereoPair (int) const  { return true; }
bool QuellwoodLabsAudioProcessor::isOutputChannelStereoPair (int) const { return true; }

void QuellwoodLabsAudioProcessor::updateInstanceName (const juce::String& name)
{
    // Generate mode always appends a number: a track named "Drums" gives "Drums (1)", and a second
    // instance on such a track gets "Drums (2)".
    makeInstanceNameUnique (instance, name, true);
}

void QuellwoodLabsAudioProcessor::updateTrackProperties (const TrackProperties& properties)
{
    // A host that knows no name (or only sends a colour) leaves a name the
    // user gave the instance alone.
    if (properties.name.isNotEmpty())
        updateInstanceName (OutsideText::wellFormed (properties.name));
}

void QuellwoodLabsAudioProcessor::renameInstance (const juce::String& requested)
{
    // Rename mode after trimming: a free name is kept as typed; a taken "Bass 2" generates from
    // "Bass", giving "Bass (1)" when free; any other taken name is refused and the old name stays.
    makeInstanceNameUnique (instance, requested.trim(), false);
}

//==============================================================================
int QuellwoodLabsAudioProcessor::hostToParamIndex (int hostIndex) const noexcept
{
    const int numParams = frontEnd.getNumParams();
    // Out-of-range host indices give -1; without a remap, or past the table's end, the mapping is
    // the identity.
    if (hostIndex < 0 || hostIndex >= numParams)
        return -1;

    if (frontEnd.hostIndexRemap && hostIndex < (int) frontEnd.hostToInternal.size())
        return frontEnd.hostToInternal[(size_t) hostIndex];

    return hostIndex;
}

int QuellwoodLabsAudioProcessor::paramToHostIndex (int index) const noexcept
{
    if (index < 0 || index >= frontEnd.getNumParams())
        return -1;

    // The inverse of hostToParamIndex, from the table setHostParameterOrder built alongside the
    // forward one.
    if (frontEnd.hostIndexRemap && index < (int) frontEnd.internalToHost.size())
        return frontEnd.internalToHost[(size_t) index];

    return index;
}

float QuellwoodLabsAudioProcessor::scaleForHost (int index, float value) const noexcept
{
    // Indices out of range (including -1) and parameters without a factor pass through unchanged.
    const float factor = (index >= 0 && index < frontEnd.getNumParams()) ? legacyScale[(size_t) index].load() : 0.0f;
    if (factor <= 0.0f)
        return value;

    // Divides by the factor and clamps: with factor 0.5, 0.3 becomes 0.6, and every internal value
    // above 0.5 shows as 1 to the host.
    return (float) NumberText::clampSafe ((double) value / (double) factor, 0.0, 1.0);
}

float QuellwoodLabsAudioProcessor::scaleFromHost (int index, float value) const noexcept
{
    const float factor = (index >= 0 && index < frontEnd.getNumParams()) ? legacyScale[(size_t) index].load() : 0.0f;
    // The inverse multiply, without clamping: host 0.6 with factor 0.5 becomes 0.3; callers that
    // need 0..1 clamp afterwards.
    return factor > 0.0f ? value * factor : value;
}

bool QuellwoodLabsAudioProcessor::setHostParameterOrder (const std::vector<int>& order)
{
    const int numParams = frontEnd.getNumParams();
    // order[h] is the product index for host index h, and it must be a permutation of all
    // parameters; any other input leaves the current order in place.
    if ((int) order.size() != numParams)
        return false;

    std::vector<int> inverse ((size_t) numParams, -1);
    for (int h = 0; h < numParams; ++h)
    {
        const int p = order[(size_t) h];
        // A repeated index is caught by its inverse slot already being filled; for example {2, 0,
        // 1} builds the inverse {1, 2, 0}.
        if (p < 0 || p >= numParams || inverse[(size_t) p] >= 0)
            return false;

        inverse[(size_t) p] = h;
    }

    // Both tables and the flag change under one hold of the lock, after all checks passed, so no
    // caller sees one table without the other.
    const ParamFrontEnd::ScopedLock sl (frontEnd.lock);
    frontEnd.hostToInternal = order;
    frontEnd.internalToHost = std::move (inverse);
    frontEnd.hostIndexRemap = true;
    return true;
}

bool QuellwoodLabsAudioProcessor::setLegacyAutomationFactor (int index, float factor)
{
    // The negated comparison also rejects NaN; only finite positive factors are kept.
    if (index < 0 || index >= frontEnd.getNumParams() || ! std::isfinite (factor) || ! (factor > 0.0f))
        return false;

    const ParamFrontEnd::ScopedLock sl (frontEnd.lock);
    frontEnd.LegacyAutomationScale[index] = factor;
    // Kept in the front end's table and in the atomic copy that the scaling functions read without
    // the lock.
    legacyScale[(size_t) index] = factor;
    return true;
}

void QuellwoodLabsAudioProcessor::clearLegacyAutomationFactors()
{
    const ParamFrontEnd::ScopedLock sl (frontEnd.lock);
    frontEnd.LegacyAutomationScale.clear();

    // Zero means pass-through, so after this every value reaches the host unscaled.
    for (int i = 0; i < frontEnd.getNumParams(); ++i)
        legacyScale[(size_t) i] = 0.0f;
}

Parameter& QuellwoodLabsAudioProcessor::hostParameter (int hostIndex) const noexcept
{
    // Expects a host index in range; the product parameter is found through the host order.
    return frontEnd.getManager().getParameter (hostToParamIndex (hostIndex));
}

juce::AudioProcessorParameter* QuellwoodLabsAudioProcessor::hostParameterObject (int hostIndex) const
{
    // juce::Array gives nullptr for an index out of range, such as -1 from paramToHostIndex, which
    // is why callers test the pointer.
    return getParameters()[hostIndex];
}

//==============================================================================
int QuellwoodLabsAudioProcessor::getNumParameters()
{
    return frontEnd.getNumParams();
}

const juce::String QuellwoodLabsAudioProcessor::getParameterName (int hostIndex)
{
    return hostParameter (hostIndex).getName();
}

juce::String QuellwoodLabsAudioProcessor::getParameterName (int hostIndex, int maximumStringLength)
{
    return getParameterName (hostIndex).substring (0, juce::jmax (0, maximumStringLength));
}

float QuellwoodLabsAudioProcessor::getParameter (int hostIndex)
{
    // The product value scaled for the host, matching what setParameter undoes with scaleFromHost.
    return scaleForHost (hostToParamIndex (hostIndex), hostParameter (hostIndex).getValue());
}

const juce::String QuellwoodLabsAudioProcessor::getParameterText (int hostIndex)
{
    // With unit; HostParameter::getText gives the unit-less form for REAPER.
    return hostParameter (hostIndex).getTextWithUnit();
}

juce::String QuellwoodLabsAudioProcessor::getParameterText (int hostIndex, int maximumStringLength)
{
    return getParameterText (hostIndex).substring (0, juce::jmax (0, maximumStringLength));
}

int QuellwoodLabsAudioProcessor::getParameterNumSteps (int hostIndex)
{
    return hostParameter (hostIndex).getNumSteps();
}

float QuellwoodLabsAudioProcessor::getParameterDefaultValue (int hostIndex)
{
    const auto& p = hostParameter (hostIndex);
    // The plain default converted to normalised, then scaled like every other value the host sees.
    return scaleForHost (hostToParamIndex (hostIndex), p.toNormalised (p.getDefault()));
}

bool QuellwoodLabsAudioProcessor::isParameterAutomatable (int hostIndex) const
{
    return (hostParameter (hostIndex).getFlags() & ParameterFlags::notAutomatable) == 0;
}

bool QuellwoodLabsAudioProcessor::isMetaParameter (int hostIndex) const
{
    // A parameter counts as meta unless it carries the notMeta flag.
    return (hostParameter (hostIndex).getFlags() & ParameterFlags::notMeta) == 0;
}

void QuellwoodLabsAudioProcessor::setParameter (int hostIndex, float hostValue)
{
    const int index = hostToParamIndex (hostIndex);
    if (index < 0)
        return;

    // Undoes the legacy scale first, so everything below works in the product's own scale.
    const float value = scaleFromHost (index, hostValue);

    // Hosts automate on their audio thread too, where waiting for the editor
    // or a preset load is not allowed. When the lock is busy the value goes
    // in directly: parameter words are atomic, and the only loss is the
    // ordering against a preset load running at that very moment.
    std::unique_lock<RecursivePriorityMutex> sl (frontEnd.lock, std::try_to_lock);
    // With the lock, the front end applies the value its usual way; the try never blocks a host's
    // audio thread.
    if (sl.owns_lock())
    {
        frontEnd.setParameterFromHost (index, value);
    }
    else
    {
        auto& p = getManager().getParameter (index);
        // Only an actual change marks A/B as no longer identical and the preset as modified.
        if (! (p.getValue() == value))
        {
            p.setValue (true, value);
            frontEnd.abIdentical = false;
            frontEnd.presetModifiedFlag = true;
        }
    }

    // Resetting the lock object releases the front end's lock (when it was taken) before the
    // sweep, so the sweep's parameterChanged calls run without it.
    sl = {};
    trySweepPendingChanges();
}

//==============================================================================
int QuellwoodLabsAudioProcessor::sweepPendingChanges()
{
    auto& m = getManager();
    int passes = 0;
    // Stays true for the whole sweep, including every parameterChanged call inside it.
    sweeping = true;

    // Parameters changed by parameterChanged itself (a range that follows
    // another parameter) are applied by the next pass; three passes at most,
    // whatever is left waits for the next sweep.
    for (int pass = 0; pass < 3; ++pass)
    {
        bool handedOver = false;

        for (int i = 0; i < m.capacity; ++i)
        {
            // Clears only the processing bit; the host bit stays for
            // notifyHostOfChangedParameters.
            if (m.getParameter (i).testAndClearChanged (ParameterChangeMask::processing))
            {
                handedOver = true;
                parameterChanged (i);
            }
        }

        if (! handedOver)
            break;

        // Counts passes that handed something over: if a change made by the first pass is handled
        // in the second and the third finds none, the sweep returns 2.
        ++passes;
    }

    sweeping = false;
    pendingChangesApplied();
    return passes;
}

void QuellwoodLabsAudioProcessor::noteAudioActivity (int numSamples) noexcept
{
    // Two block lengths and 200 ms of slack: a host's callback may come late.
    const double rate = currentSampleRate.load (std::memory_order_relaxed);
    // At 48000 Hz a 512-sample block is about 10.7 ms, giving a window of about 221 ms; before a
    // sample rate is known the window is the bare 200 ms, and it never exceeds 60 s.
    const double blockMs = rate > 0.0 ? 1000.0 * juce::jmax (0, numSamples) / rate : 0.0;
    idleAfterMs.store ((juce::uint32) juce::jlimit (0.0, 60000.0, 200.0 + 2.0 * blockMs), std::memory_order_relaxed);
    lastBlockTime.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);
    // Stored last with release order, so a reader that sees audioActive true through an acquire
    // also sees the time and window written above.
    audioActive.store (true, std::memory_order_release);
}

bool QuellwoodLabsAudioProcessor::isAudioActive() const noexcept
{
    if (! audioActive.load (std::memory_order_acquire))
        return false;

    // A block may have begun after the clock was read here: a negative
    // distance counts as audio running, not as a wrapped-around long pause.
    const auto last = lastBlockTime.load (std::memory_order_relaxed);
    // Unsigned subtraction first keeps the distance right across the millisecond counter's wrap;
    // the signed view then turns a clock read just before a block into a small negative.
    const auto since = (juce::int32) (juce::Time::getMillisecondCounter() - last);
    return since <= (juce::int32) idleAfterMs.load (std::memory_order_relaxed);
}

bool QuellwoodLabsAudioProcessor::trySweepPendingChanges()
{
    // Never waits: it gives up while audio is active or the callback lock is busy, and reports
    // whether it swept.
    if (isRemote() || isAudioActive())
        return false;

    const juce::ScopedTryLock stl (getCallbackLock());
    if (! stl.isLocked())
        return false;

    sweepPendingChanges();
    return true;
}

void QuellwoodLabsAudioProcessor::setParameterFromEditor (int index, float normalisedValue)
{
    // Undo-recorded change first, then a sweep attempt, then the host is told.
    frontEnd.setParameterWithUndo (index, normalisedValue);
    trySweepPendingChanges();

    const int hostIndex = paramToHostIndex (index);
    if (auto* p = hostParameterObject (hostIndex))
    {
        // The host hears the scaled value, and the host bit is cleared so
        // notifyHostOfChangedParameters does not send the same change again.
        p->sendValueChangedMessageToListeners (scaleForHost (index, normalisedValue));
        getManager().getParameter (index).testAndClearChanged (ParameterChangeMask::host);
    }
}

void QuellwoodLabsAudioProcessor::notifyHostOfChangedParameters()
{
    auto& m = getManager();

    for (int i = 0; i < m.capacity; ++i)
    {
        auto& p = m.getParameter (i);
        // The host bit is cleared even when no JUCE parameter exists for the mapped index.
        if (! p.testAndClearChanged (ParameterChangeMask::host))
            continue;

        if (auto* hostParam = hostParameterObject (paramToHostIndex (i)))
            hostParam->sendValueChangedMessageToListeners (scaleForHost (i, p.getValue()));
    }
}

void QuellwoodLabsAudioProcessor::applyPendingParameterChanges()
{
    trySweepPendingChanges();
    updateHostDisplay();
}

void QuellwoodLabsAudioProcessor::beginParameterGesture (int index)
{
    // Gestures arrive by product index and go to the JUCE parameter at the mapped host position;
    // an unmapped index does nothing.
    if (auto* p = hostParameterObject (paramToHostIndex (index)))
        p->beginChangeGesture();
}

void QuellwoodLabsAudioProcessor::endParameterGesture (int index)
{
    if (auto* p = hostParameterObject (paramToHostIndex (index)))
        p->endChangeGesture();
}

void QuellwoodLabsAudioProcessor::handOffChangedParameters()
{
    // The host is told first, then the processing side gets its sweep attempt.
    notifyHostOfChangedParameters();
    trySweepPendingChanges();
}

//==============================================================================
int QuellwoodLabsAudioProcessor::getNumPrograms()
{
    // At least one program, even for a product without presets.
    return juce::jmax (1, getManager().getNumPresets());
}

int QuellwoodLabsAudioProcessor::getCurrentProgram()
{
    const ParamFrontEnd::ScopedLock sl (frontEnd.lock);
    return getManager().currentPreset;
}

void QuellwoodLabsAudioProcessor::setCurrentProgram (int index)
{
    {
        const ParamFrontEnd::ScopedLock sl (frontEnd.lock);
        auto& m = getManager();

        // A factory slot always loads; a user slot only once a preset was
        // stored in it.
        if (index >= 0 && index < m.getNumPresets()
            && (index < m.numFactoryPresets || m.workingPresets[(size_t) index].hasContent))
            frontEnd.selectPreset (index);
    }

    // Tried after the lock's scope ends, like setParameter.
    trySweepPendingChanges();
}

const juce::String QuellwoodLabsAudioProcessor::getProgramName (int index)
{
    // Out-of-range indices answer "N/A" instead of reaching the front end.
    if (index < 0 || index >= getManager().getNumPresets())
        return "N/A";

    return frontEnd.getPresetName (index);
}

void QuellwoodLabsAudioProcessor::changeProgramName (int index, const juce::String& newName)
{
    if (index < 0 || index >= getManager().getNumPresets())
        return;

    // A host's name may be made of bytes that are not UTF-8.
    frontEnd.renamePreset (index, OutsideText::wellFormed (newName));
}

//==============================================================================
void QuellwoodLabsAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // With REAPER's extensions attached, the name they give for productTitle is applied in
    // generate mode before the chunk is built.
    if (reaper != nullptr)
        makeInstanceNameUnique (instance, reaperInstanceNameRequest (*reaper, productTitle), true);

    juce::XmlElement root (stateRootTag);

    {
        // One hold of the front end's lock for everything the chunk carries:
        // a restore holds it from its first change to its last, so the chunk
        // is the state before it or the state after it, never a mixture (new
        // values beside the old version would be migrated again on reload).
        const ParamFrontEnd::ScopedLock sl (frontEnd.lock);
        StateChunk::writeParameterState (frontEnd, root);

        // Lock order is front end first, then paramElementLock, the same order restoreState takes
        // them.
        const auto name = getInstanceName();
        const juce::ScopedLock pl (paramElementLock);
        root.createNewChildElement ("info")->setAttribute ("version", stateVersion);

        // A copy of the stored element, with the instance name added to the copy only, so the
        // stored element (editor size included) is left untouched.
        auto* param = new juce::XmlElement (paramElement);
        param->setAttribute ("instance", name);
        root.addChildElement (param);
    }

    // Serialised after both locks are released.
    StateChunk::write (root, destData);
}

void QuellwoodLabsAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes);
    // Restore first, then the host hears the changed parameters and the processing side gets its
    // sweep attempt.
    handOffChangedParameters();
}

void QuellwoodLabsAudioProcessor::restoreState (const void* data, int sizeInBytes)
{
    // Read and parsed before the lock is taken; a null result resets the parameter state instead
    // of applying anything.
    const auto root = StateChunk::read (data, sizeInBytes, stateRootTag, frontEnd.getNumParams());

    // The whole restore is one hold of the front end's lock (see
    // getStateInformation); the caller may hold it already, for more.
    const ParamFrontEnd::ScopedLock sl (frontEnd.lock);

    if (root == nullptr)
    {
        StateChunk::resetParameterState (frontEnd);
        return;
    }

    StateChunk::applyParameterState (frontEnd, *root);

    if (auto* param = findChildIgnoringCase (*root, "param"))
    {
        const auto current = getInstanceName();
        juce::String stored;
        // A state without an instance attribute keeps the current name; a different stored name
        // goes through rename mode, so a taken name may be refused.
        const auto requested = findAttributeIgnoringCase (*param, "instance", stored) ? stored : current;

        {
            const juce::ScopedLock pl (paramElementLock);
            paramElement = *param;
        }

        if (requested != current)
            makeInstanceNameUnique (instance, requested, false);

        // Tells the editor side that a stored element and possibly a new size arrived.
        paramElementLoaded = true;
        editorSizeChanged = true;
    }

    // Empty when the state has no info element or no version attribute.
    juce::String version;
    if (auto* info = findChildIgnoringCase (*root, "info"))
        findAttributeIgnoringCase (*info, "version", version);

    const juce::ScopedLock pl (paramElementLock);
    stateVersion = version;
}

juce::String QuellwoodLabsAudioProcessor::getStateVersion() const
{
    const juce::ScopedLock pl (paramElementLock);
    return stateVersion;
}

bool QuellwoodLabsAudioProcessor::getStoredEditorSize (int& width, int& height) const
{
    const juce::ScopedLock pl (paramElementLock);
    // Only a stored width and height together count as a size.
    if (! paramElement.hasAttribute ("width") || ! paramElement.hasAttribute ("height"))
        return false;

    width = paramElement.getIntAttribute ("width");
    height = paramElement.getIntAttribute ("height");
    return true;
}

void QuellwoodLabsAudioProcessor::storeEditorSize (int width, int height)
{
    const juce::ScopedLock pl (paramElementLock);
    paramElement.setAttribute ("width", width);
    paramElement.setAttribute ("height", height);
}

juce::XmlElement QuellwoodLabsAudioProcessor::getParamElementCopy() const
{
    const juce::ScopedLock pl (paramElementLock);
    return paramElement;
}

//==============================================================================
int QuellwoodLabsAudioProcessor::hostCanDo (const char* text)
{
    // The VST2 entry points route to the shared answers; vendor calls get VendorAccess, which
    // works by ParamIndex without the host order or scale.
    return answerHostCanDo (text);
}

juce::pointer_sized_int QuellwoodLabsAudioProcessor::hostVendorSpecific (int index, juce::pointer_sized_int value, void* buffer, float opt)
{
    return answerHostVendorSpecific (index, value, buffer, opt, *vendorAccess);
}

juce::pointer_sized_int QuellwoodLabsAudioProcessor::handleVstPluginCanDo (juce::int32, juce::pointer_sized_int, void* ptr, float)
{
    return hostCanDo (static_cast<const char*> (ptr));
}

juce::pointer_sized_int QuellwoodLabsAudioProcessor::handleVstManufacturerSpecific (juce::int32 index, juce::pointer_sized_int value,
                                                                                   void* ptr, float opt)
{
    return hostVendorSpecific (index, value, ptr, opt);
}

void QuellwoodLabsAudioProcessor::handleVstHostCallbackAvailable (std::function<VstHostCallbackType>&& callback)
{
    // JUCE knows REAPER by its executable on macOS and Windows only; on Linux
    // the host's own product string tells.
    if (juce::PluginHostType().isReaper() || ReaperExtensions::hostReportsReaper (callback))
        setReaperExtensions (ReaperExtensions::attach (std::move (callback)));
}

void QuellwoodLabsAudioProcessor::setReaperExtensions (std::unique_ptr<ReaperExtensions> extensions)
{
    // Replaces any extensions attached before; null detaches them.
    reaper = std::move (extensions);
}

void QuellwoodLabsAudioProcessor::updateLatency (int samples)
{
    // The route depends on the wrapper type and on whether the host is REAPER or Logic.
    const auto route = latencyRouteFor (wrapperType, hostIsReaperOrLogic);
    const bool reportNow = latency.update (samples, route, [this]
    {
        // With REAPER's extensions REAPER is asked whether audio runs, given blockSeen; otherwise
        // a seen block alone counts as running.
        return reaper != nullptr ? reaper->isAudioRunning (blockSeen.load()) : blockSeen.load();
    });

    // setLatencySamples is called only when the tracker says to report now.
    if (reportNow)
        setLatencySamples (samples);
}

juce::String QuellwoodLabsAudioProcessor::getLatencyBannerText() const
{
    const int requested = latency.getRequestedLatency();
    // Empty while the reported latency equals the requested one.
    return requested == getLatencySamples() ? juce::String() : latencyBannerText (requested);
}

//==============================================================================
juce::String QuellwoodLabsAudioProcessor::getParameterTextForValue (int hostIndex, float hostValue)
{
    const int index = hostToParamIndex (hostIndex);
    // Unscaled then clamped: with factor 0.5, host value 1.0 formats as 0.5.
    const auto value = (float) NumberText::clampSafe ((double) scaleFromHost (index, hostValue), 0.0, 1.0);
    return getManager().getParameter (index).normalisedToText (value);
}

int QuellwoodLabsAudioProcessor::getParameterIndexForComponent (juce::Component* component)
{
    // Only an active editor that offers control bindings can answer, and only for a control
    // currently showing; -1 otherwise.
    if (auto* bindings = dynamic_cast<ParameterControlBindings*> (getActiveEditor()))
        for (const auto& [control, index] : bindings->getControlBindings())
            if (control == component && control != nullptr && control->isShowing())
                return index;

    return -1;
}

juce::Component* QuellwoodLabsAudioProcessor::getComponentForParameter (int hostIndex)
{
    // Bindings hold product indices, so the host index is mapped before the search.
    const int wanted = hostToParamIndex (hostIndex);

    if (auto* bindings = dynamic_cast<ParameterControlBindings*> (getActiveEditor()))
        for (const auto& [control, index] : bindings->getControlBindings())
            if (index == wanted && control != nullptr && control->isShowing())
                return control;

    return nullptr;
}
