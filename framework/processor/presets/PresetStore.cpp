#include "framework/processor/presets/PresetStore.h"

#include "framework/processor/settings/LocalData.h"
#include "framework/processor/support/XmlLookups.h"
#include "framework/processor/parameters/NumberText.h"

namespace
{
    // Names beyond this are not typed by anyone; a longer one in a file is
    // cut rather than carried into menus.
    constexpr int maxPresetNameLength = 256;

    bool isPresetElement (const juce::XmlElement& element)
    {
        return element.getTagName().equalsIgnoreCase ("preset");
    }

    /** What the store looks at in a "preset" entry, from one walk of its
        attributes. */
    class Entry
    {
    public:
        explicit Entry (const juce::XmlElement& preset) : attributes (preset) {}

        bool isDeleted() const { return NumberText::isTrueText (attributes.get ("_Deleted_")); }
        bool hasNumber() const { return attributes.contains ("_No_"); }

        /** The "_No_" as an integer; 0 when absent or unreadable. */
        int number() const { return NumberText::readLeadingInt (attributes.get ("_No_")); }

        juce::String name() const { return attributes.get ("_Name_").substring (0, maxPresetNameLength); }

    private:
        AttributesIgnoringCase attributes;
    };

    /** The live entries in the order the readers take them, each with the
        slot it fills: its number's slot or, without a number, the next by
        count; an entry whose slot is outside the list or was filled by an
        earlier entry is passed over. take (preset, entry, slot) says whether
        the entry counts for the entries without a number after it. */
    template <typename Take>
    void forEachEntryRead (const ParamManager& manager, const juce::XmlElement& presets, Take&& take)
    {
        std::vector<bool> filled ((size_t) manager.getNumPresets(), false);
        int counter = 1;

        for (auto* preset : presets.getChildIterator())
        {
            if (! isPresetElement (*preset))
                continue;

            const Entry entry (*preset);
            if (entry.isDeleted())
                continue;

            const int slot = entry.hasNumber() ? manager.slotForPresetNumber (entry.number())
                                               : (counter - 1 < manager.getNumPresets() ? counter - 1 : -1);

            if (slot < 0 || filled[(size_t) slot])
                continue;

            filled[(size_t) slot] = true;
            if (take (*preset, entry, slot))
                ++counter;
        }
    }

    /** The entry the readers take for a slot, or null. */
    const juce::XmlElement* entryReadForSlot (const ParamManager& manager, const juce::XmlElement& presets, int slot)
    {
        const juce::XmlElement* found = nullptr;
        forEachEntryRead (manager, presets, [&] (const juce::XmlElement& preset, const Entry&, int filled)
        {
            if (filled == slot)
                found = &preset;
            return true;
        });
        return found;
    }

    void renameSlot (ParamManager& manager, int slot, const juce::String& name)
    {
        auto& working = manager.workingPresets[(size_t) slot];
        if (working.name != name)
        {
            working.name = name;
            working.modified = true;
            manager.presetNamesChanged = true;
        }
    }

    /** The file's "presets" element for readers: the root must be ours. */
    juce::XmlElement* presetsOf (juce::XmlElement* doc)
    {
        return isConfigRoot (doc) ? findChildIgnoringCase (*doc, "presets") : nullptr;
    }

    /** The first entry of a number, deleted or not. */
    juce::XmlElement* firstEntryNumbered (juce::XmlElement& presets, int number)
    {
        for (auto* candidate : presets.getChildIterator())
            if (isPresetElement (*candidate) && Entry (*candidate).number() == number)
                return candidate;

        return nullptr;
    }

    juce::XmlElement* newPresetElement (juce::XmlElement& presets, int number, const juce::String& name)
    {
        auto* preset = presets.createNewChildElement ("preset");
        preset->setAttribute ("_No_", number);
        preset->setAttribute ("_Name_", name);
        return preset;
    }
}

void loadPresetFromStore (ParamManager& manager, const juce::XmlElement& presets, bool skipActive)
{
    juce::String activeText;
    const int active = findAttributeIgnoringCase (presets, "active", activeText)
                         ? manager.slotForPresetNumber (NumberText::readLeadingInt (activeText))
                         : 0;

    forEachEntryRead (manager, presets, [&] (const juce::XmlElement& preset, const Entry& entry, int slot)
    {
        renameSlot (manager, slot, entry.name());

        if (skipActive && slot == active)
            return false;

        const auto* values = findChildIgnoringCase (preset, configRootTag);
        readPresetStateFromXml (manager, manager.workingPresets[(size_t) slot], values != nullptr ? *values : preset);
        return true;
    });
}

bool loadUserPresetsFromFile (ParamManager& manager, const juce::String& fileName)
{
    const juce::File file (getLocalDataFile (fileName));
    auto doc = parseConfigFile (file, true);
    auto* presets = presetsOf (doc.get());
    if (presets == nullptr)
        return false;

    loadPresetFromStore (manager, *presets, false);
    return true;
}

bool savePresetToStore (ParamManager& manager, const juce::String& fileName)
{
    const int slot = manager.currentPreset;
    if (slot < 0 || slot >= manager.getNumPresets())
        return false;

    if (! ensureLocalDataFolder())
        return false;

    const juce::File file (getLocalDataFile (fileName));
    const ScopedDataFileLock lock (file);

    manager.syncPresetState();
    auto& working = manager.workingPresets[(size_t) slot];
    const int number = manager.presetNumberForSlot (slot);

    // A file that is not ours is never written into (its presets could not
    // be read back): the preset goes into what can be salvaged of it, and
    // the writer sets the file itself aside.
    bool wholeFileIsOurs = false;
    auto doc = readConfigForWriting (file, wholeFileIsOurs);
    auto* presets = findChildIgnoringCase (*doc, "presets");
    if (presets == nullptr)
        presets = doc->createNewChildElement ("presets");

    auto* preset = firstEntryNumbered (*presets, number);
    if (preset != nullptr)
    {
        if (Entry (*preset).isDeleted())
            setAttributeIgnoringCase (*preset, "_Deleted_", "0");
        setAttributeIgnoringCase (*preset, "_Name_", working.name);
    }
    else
    {
        preset = newPresetElement (*presets, number, working.name);
    }

    writePresetStateToXml (manager, working, *preset, true);

    // An earlier entry without a number may fill the slot first; the save
    // would then never come back, so it is not reported as one.
    if (entryReadForSlot (manager, *presets, slot) != preset)
        return false;

    if (! writeConfigDocument (*doc, file, wholeFileIsOurs))
        return false;

    if (! working.hasContent)
    {
        working.hasContent = true;
        manager.presetNamesChanged = true;
    }

    return true;
}

bool deleteUserPreset (ParamManager& manager, const juce::String& fileName, int slot)
{
    const juce::File file (getLocalDataFile (fileName));
    const ScopedDataFileLock lock (file);

    bool wholeFileIsOurs = false;
    auto doc = readConfigForWriting (file, wholeFileIsOurs);
    auto* presets = findChildIgnoringCase (*doc, "presets");
    if (presets == nullptr)
        return false;

    if (auto* preset = firstEntryNumbered (*presets, manager.presetNumberForSlot (slot)))
        setAttributeIgnoringCase (*preset, "_Deleted_", "1");

    return writeConfigDocument (*doc, file, wholeFileIsOurs);
}

int findFreeUserPresetSlot (ParamManager& manager, const juce::String& fileName)
{
    const juce::File file (getLocalDataFile (fileName));
    std::unique_ptr<juce::XmlElement> doc;
    {
        const ScopedDataFileLock lock (file);
        doc = parseConfigFile (file, true);
    }

    auto* presets = presetsOf (doc.get());
    if (presets == nullptr)
        return manager.numFactoryPresets;

    std::vector<bool> used ((size_t) manager.getNumPresets(), false);
    for (auto* preset : presets->getChildIterator())
    {
        if (! isPresetElement (*preset))
            continue;

        const Entry entry (*preset);
        if (entry.isDeleted() || ! entry.hasNumber())
            continue;

        const int slot = manager.slotForPresetNumber (entry.number());
        if (slot >= 0)
            used[(size_t) slot] = true;
    }

    for (int slot = manager.numFactoryPresets; slot < manager.getNumPresets(); ++slot)
        if (! used[(size_t) slot])
            return slot;

    return -1;
}

//==============================================================================
void ParamManager::revertCurrentPreset()
{
    if (currentPreset < 0 || currentPreset >= getNumPresets())
        return;

    auto& working = workingPresets[(size_t) currentPreset];
    const auto& stored = storedPresets[(size_t) currentPreset];

    if (working.name != stored.name)
        presetNamesChanged = true;

    working = stored;
    applyHeldValues (working);

    // The stored copies of the Default and user slots are placeholders:
    // after a revert such a slot counts as empty.
    if (currentPreset == 0 || currentPreset >= numFactoryPresets)
    {
        working.modified = false;
        working.hasContent = false;
    }
}

void ParamManager::reloadPresetFromStore (const juce::String& fileName)
{
    revertCurrentPreset();

    if (currentPreset < 0 || currentPreset >= getNumPresets())
        return;

    auto doc = parseConfigFile (juce::File (getLocalDataFile (fileName)), true);
    auto& working = workingPresets[(size_t) currentPreset];

    if (auto* presets = presetsOf (doc.get()))
    {
        const int number = presetNumberForSlot (currentPreset);
        for (auto* preset : presets->getChildIterator())
        {
            if (! isPresetElement (*preset))
                continue;

            const Entry entry (*preset);
            if (! entry.isDeleted() && entry.number() == number)
            {
                renameSlot (*this, currentPreset, entry.name());
                readPresetStateFromXml (*this, working, *preset);
                working.modified = false;
                break;
            }
        }
    }

    applyHeldValues (working);
}
