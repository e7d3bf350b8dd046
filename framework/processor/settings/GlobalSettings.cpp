#include "framework/processor/settings/GlobalSettings.h"

#include "framework/processor/settings/LocalData.h"
#include "framework/processor/support/XmlLookups.h"

const char* const productSettingsFileName = "ZMK Vell.conf";

GlobalSettings::GlobalSettings (juce::String settingsFileName)
    : fileName (std::move (settingsFileName))
{
}

GlobalSettings::~GlobalSettings() = default;

GlobalSettings& GlobalSettings::getShared()
{
    static GlobalSettings shared (productSettingsFileName);
    return shared;
}

bool GlobalSettings::getValue (const juce::XmlElement* root, const juce::String& element, const juce::String& key,
                               const juce::String& fallbackKey, juce::String& valueOut)
{
    if (root == nullptr)
        return false;

    auto* group = findChildIgnoringCase (*root, element);
    if (group == nullptr)
        return false;

    return findAttributeIgnoringCase (*group, key, valueOut)
        || findAttributeIgnoringCase (*group, fallbackKey, valueOut);
}

bool GlobalSettings::getValue (const juce::String& element, const juce::String& key, juce::String& valueOut,
                               const juce::String& fallbackKey)
{
    const juce::ScopedLock sl (documentLock);
    if (document == nullptr)
        reloadIfChanged();

    return getValue (document.get(), element, key, fallbackKey, valueOut);
}

bool GlobalSettings::fileMatchesCache (const juce::File& file) const
{
    return file.existsAsFile()
        && file.getLastModificationTime().toMilliseconds() == modTime.load()
        && file.getSize() == fileSize.load();
}

void GlobalSettings::cacheFileStamp (const juce::File& file)
{
    modTime = file.getLastModificationTime().toMilliseconds();
    fileSize = file.existsAsFile() ? file.getSize() : -1;
}

void GlobalSettings::reloadIfChanged()
{
    // The document is replaced only while no reader can hold it: readers
    // use it under documentLock, so the re-read takes that lock first.
    const juce::ScopedLock sl (documentLock);

    const juce::File file (getLocalDataFile (fileName));
    if (document != nullptr && file.hasWriteAccess() && fileMatchesCache (file))
        return;

    const juce::ScopedLock rl (reloadLock);
    juce::String path;
    if (readConfigDocument (fileName, path, document))
    {
        filePath = path;
        cacheFileStamp (file);
        ++changeCount;
    }
    else
    {
        // A document under another root is not ours to read: no value in it
        // is taken, and the next call reads the file again.
        document.reset();
    }
}

bool GlobalSettings::setValue (const juce::String& element, const juce::String& key, const juce::String& value)
{
    const juce::ScopedLock sl (documentLock);

    // Compare against what the file holds now, not against an old copy.
    reloadIfChanged();

    juce::String current;
    if (document != nullptr && getValue (document.get(), element, key, {}, current) && current == value)
        return false;

    const juce::ScopedLock rl (reloadLock);
    if (! ensureLocalDataFolder())
        return false;

    const juce::File file (getLocalDataFile (fileName));
    const ScopedDataFileLock fileLock (file);

    // Read again under the writers' lock: another instance or process may
    // have saved a preset or a setting since the check above. A file that
    // is not ours is not written into: the new document starts from what
    // can be salvaged of it, and the writer sets the file itself aside.
    bool wholeFileIsOurs = false;
    auto updated = readConfigForWriting (file, wholeFileIsOurs);
    auto* group = findChildIgnoringCase (*updated, element);
    if (group == nullptr)
        group = updated->createNewChildElement (element);

    setAttributeIgnoringCase (*group, key, value);

    const bool written = writeConfigDocument (*updated, file, wholeFileIsOurs);
    if (written)
    {
        document = std::move (updated);
        filePath = file.getFullPathName();
        cacheFileStamp (file);
    }
    else
    {
        // Not saved: hold what the file holds.
        document.reset();
        reloadIfChanged();
    }

    ++changeCount;
    return written;
}

void GlobalSettings::loadSnapValues (ParamList& list, int index, const juce::String& defaultText)
{
    auto& parameter = list.getParameter (index);

    juce::String text;
    bool found = false;
    {
        const juce::ScopedLock sl (documentLock);
        if (document == nullptr)
            reloadIfChanged();
        found = getValue (document.get(), "snap", parameter.getId(), {}, text);
    }

    if (! found)
    {
        parameter.setSnapValues (defaultText);
        return;
    }

    // A hand-edited list that asks for too many points gives way to the
    // product's own list.
    if (! parameter.setSnapValues (text))
        parameter.setSnapValues (defaultText);
}

juce::String GlobalSettings::getFilePath() const
{
    const juce::ScopedLock sl (documentLock);
    return filePath;
}

void GlobalSettings::releaseDocument()
{
    const juce::ScopedLock sl (documentLock);
    document.reset();
    modTime = 0;
    fileSize = -1;
}
