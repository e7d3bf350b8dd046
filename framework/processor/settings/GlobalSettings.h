#pragma once

#include "framework/processor/parameters/ParamList.h"

#include <atomic>
#include <memory>

/** The parsed copy of the product settings file ("ZMK Vell.conf": user
    presets and the product's settings groups, one element per group with one
    attribute per key), shared by every instance in the process.

    Locks, outermost first: documentLock (every read or write of document),
    then reloadLock (re-reads and writes of the file), then the file's
    ScopedDataFileLock (writers in other instances and other processes). Every
    write re-reads the file under all three and replaces it whole, so a value
    or preset another writer saved in the meantime is never lost. */
class GlobalSettings
{
public:
    explicit GlobalSettings (juce::String settingsFileName);
    ~GlobalSettings();

    /** The process-wide document for "ZMK Vell.conf". */
    static GlobalSettings& getShared();

    /** Lookup in a document: first child named element (any case), its
        attribute key, else its attribute fallbackKey (an empty fallback key
        never matches). valueOut is left alone when nothing is found. */
    static bool getValue (const juce::XmlElement* root, const juce::String& element, const juce::String& key,
                          const juce::String& fallbackKey, juce::String& valueOut);

    /** The common read: under documentLock, reading the file first when no
        document is held yet. */
    bool getValue (const juce::String& element, const juce::String& key, juce::String& valueOut,
                   const juce::String& fallbackKey = {});

    /** Sets element/key to value and writes the file, unless the stored text
        already equals value. True only when the file was written. A failed
        write leaves the previous file as it was and is not kept as saved:
        the document goes back to what the file holds. A file that is not a
        whole document of ours is never written into: the value goes into
        what can be salvaged of it, and the file is set aside whole first
        (writeConfigDocument). */
    bool setValue (const juce::String& element, const juce::String& key, const juce::String& value);

    /** Re-reads the file when it changed (modification time or size) since
        the last read, or when no document is held. A file that cannot be
        read, or whose root is not ours, leaves no document. */
    void reloadIfChanged();

    /** Gives the parameter at index the snap list stored for its id in the
        "snap" group, or defaultText when none is stored (or the stored one is
        refused as unbounded). */
    void loadSnapValues (ParamList& list, int index, const juce::String& defaultText);

    /** Drops the document (the last plug-in instance does this). */
    void releaseDocument();

    juce::uint32 getChangeCount() const noexcept { return changeCount.load(); }
    const juce::String& getFileName() const noexcept { return fileName; }
    juce::String getFilePath() const;

    juce::CriticalSection documentLock;
    juce::CriticalSection reloadLock;
    std::unique_ptr<juce::XmlElement> document;

private:
    bool fileMatchesCache (const juce::File& file) const;
    void cacheFileStamp (const juce::File& file);

    const juce::String fileName;
    juce::String filePath;
    std::atomic<juce::int64> modTime { 0 };
    std::atomic<juce::int64> fileSize { -1 };
    std::atomic<juce::uint32> changeCount { 0 };

    JUCE_DECLARE_NON_COPYABLE (GlobalSettings)
};

/** Name of the product settings file in the local data folder. */
extern const char* const productSettingsFileName;
