#include "framework/processor/presets/PresetStore.h"

#include "framework/processor/settings/LocalData.h"
#include "framework/processor/parameters/NumberText.h"

namespace
{
    // Names beyond this are not typed by anyone; a longer one in a file is
    // cut rather than carried into menus.
    constexpr int maxPresetNameLength = 256;

    juce::String attributeOrEmpty (const juce::XmlElement& element, const char* name)
    {
        juce::String value;
        findAttributeIgnoringCase (element, name, value);
        return value;
    }

    bool isPresetElement (const juce::XmlElement& element)
    {
        return element.getTagName().equalsIgnoreCase ("preset");
    }

    bool isDeleted (const juce::XmlElement& preset)
    {
        return NumberText::isTrueText (attributeOrEmpty (preset, "_Deleted_"));
    }

    /** The "_No_" of an entry as an integer; 0 when absent or unreadable. */
    int numberOf (const juce::XmlElement& preset)
    {
        return NumberText::readLeadingInt (attributeOrEmpty (preset, "_No_"));
    }

    bool hasNumber (const juce::XmlElement& preset)
    {
        juce::String value;
        return findAttributeIgnoringCase (preset, "_No_", value);
    }

    juce::String nameOf (const juce::XmlElement& preset)
    {
        return attributeOrEmpty (preset, "_Name_").substring (0, maxPresetNameLength);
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
        if (doc == nullptr || ! doc->getTagName().equalsIgnoreCase (configRootTag))
            return nullptr;

        return findChildIgnoringCase (*doc, "presets");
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

    std::vector<bool> taken ((size_t) manager.getNumPresets(), false);
    int counter = 1;

    for (auto* preset : presets.getChildIterator())
    {
        if (! isPresetElement (*preset) || isDeleted (*preset))
            continue;

        // Without "_No_" entries fill the slots in order.
        const int slot = hasNumber (*preset) ? manager.slotForPresetNumber (numberOf (*preset))
                                             : (counter - 1 < manager.getNumPresets() ? counter - 1 : -1);

        // The first entry of a number wins; later ones would overwrite it.
        if (slot < 0 || taken[(size_t) slot])
            continue;

        taken[(size_t) slot] = true;
        renameSlot (manager, slot, nameOf (*preset));

        if (skipActive && slot == active)
            continue;

        const auto* values = findChildIgnoringCase (*preset, configRootTag);
        readPresetStateFromXml (manager, manager.workingPresets[(size_t) slot], values != nullptr ? *values : *preset);
        ++counter;
    }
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

    std::unique_ptr<juce::XmlElement> doc;
    juce::XmlElement* preset = nullptr;

    if (! file.exists())
    {
        doc = std::make_unique<juce::XmlElement> (configRootTag);
        preset = newPresetElement (*doc->createNewChildElement ("presets"), number, working.name);
    }
    else
    {
        // A file we cannot read is left alone: writing our one preset over
        // it would lose everything else the user keeps there.
        doc = parseConfigFile (file, false);
        if (doc == nullptr)
            return false;

        auto* presets = findChildIgnoringCase (*doc, "presets");
        if (presets == nullptr)
            presets = doc->createNewChildElement ("presets");

        for (auto* candidate : presets->getChildIterator())
        {
            if (isPresetElement (*candidate) && numberOf (*candidate) == number)
            {
                preset = candidate;
                break;
            }
        }

        if (preset != nullptr)
        {
            if (isDeleted (*preset))
                setAttributeIgnoringCase (*preset, "_Deleted_", "0");
            setAttributeIgnoringCase (*preset, "_Name_", working.name);
        }
        else
        {
            preset = newPresetElement (*presets, number, working.name);
        }
    }

    writePresetStateToXml (manager, working, *preset, true);

    if (! writeConfigDocument (*doc, file))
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

    auto doc = parseConfigFile (file, false);
    if (doc == nullptr)
        return false;

    auto* presets = findChildIgnoringCase (*doc, "presets");
    if (presets == nullptr)
        return false;

    const int number = manager.presetNumberForSlot (slot);
    for (auto* preset : presets->getChildIterator())
    {
        if (isPresetElement (*preset) && numberOf (*preset) == number)
        {
            setAttributeIgnoringCase (*preset, "_Deleted_", "1");
            break;
        }
    }

    return writeConfigDocument (*doc, file);
}

int findFreeUserPresetSlot (ParamManager& manager, const juce::String& fileName)
{
    const juce::File file (getLocalDataFile (fileName));
    std::unique_ptr<juce::XmlElement> doc;
    {
        const ScopedDataFileLock lock (file);
        doc = parseConfigFile (file, true);
    }

    auto* presets = doc != nullptr ? findChildIgnoringCase (*doc, "presets") : nullptr;
    if (presets == nullptr)
        return manager.numFactoryPresets;

    std::vector<bool> used ((size_t) manager.getNumPresets(), false);
    for (auto* preset : presets->getChildIterator())
    {
        if (! isPresetElement (*preset) || isDeleted (*preset) || ! hasNumber (*preset))
            continue;

        const int slot = manager.slotForPresetNumber (numberOf (*preset));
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
            if (isPresetElement (*preset) && ! isDeleted (*preset) && numberOf (*preset) == number)
            {
                renameSlot (*this, currentPreset, nameOf (*preset));
                readPresetStateFromXml (*this, working, *preset);
                working.modified = false;
                break;
            }
        }
    }

    applyHeldValues (working);
}
