#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The per-user folder shared by the maker's plug-ins: the user's
    application-data folder joined with "Quellwood Labs", or, when the
    environment variable QUELLWOOD_LABS_DATA_DIR is set and not empty, that
    folder itself (tests and users who keep their settings elsewhere).
    An empty name gives the folder; otherwise the full path of that file. */
juce::String getLocalDataFile (const juce::String& name);

/** Creates the folder when missing; false when it still does not exist. */
bool ensureLocalDataFolder();

/** Name of the root element of every document of the folder. */
extern const char* const configRootTag;

/** (Re)reads a document of the folder into doc. Creates the folder when
    missing (false, outputs untouched, when that fails). A missing file gives
    a fresh empty root and true; an existing file replaces doc with what it
    parses to (null when unreadable) and gives true only for our root tag. */
bool readConfigDocument (const juce::String& fileName, juce::String& pathOut, std::unique_ptr<juce::XmlElement>& doc);

/** Parses a file of the folder; null when missing, unreadable or larger than
    any settings file we write could be. With salvage set, a file cut short
    (a crash or a full disk while another program wrote it) is read up to its
    last complete preset. */
std::unique_ptr<juce::XmlElement> parseConfigFile (const juce::File& file, bool salvage);

/** Writes a document whole: UTF-8 declaration, line wrap 255, through a
    temporary file in the same folder that then replaces the target. False
    when any step failed; the previous file is then left as it was. */
bool writeConfigDocument (const juce::XmlElement& root, const juce::File& file);

/** Case-insensitive lookups: element and attribute names in these files are
    matched without regard to case. */
juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const juce::String& tag);
bool findAttributeIgnoringCase (const juce::XmlElement& element, const juce::String& name, juce::String& value);

/** Sets an attribute, replacing in place one whose name matches in any case. */
void setAttributeIgnoringCase (juce::XmlElement& element, const juce::String& name, const juce::String& value);

/** Serialises the writers of one file of the data folder: within the process
    (re-entrant for the owning thread) and across processes, through an
    advisory lock on a hidden lock file beside it. Every read-modify-write of
    a shared settings file happens inside one of these, so that two instances
    or two hosts never overwrite each other's just-saved changes. */
class ScopedDataFileLock
{
public:
    explicit ScopedDataFileLock (const juce::File& target);
    ~ScopedDataFileLock();

    /** False when the lock file could not be used (read-only folder) or
        another process held it for too long; the in-process part holds. */
    bool holdsInterProcessLock() const noexcept { return interProcess; }

    struct Entry;

private:
    Entry* entry = nullptr;
    bool interProcess = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedDataFileLock)
};
