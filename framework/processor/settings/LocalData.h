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

/** Largest file of the folder that is read, and so the largest document that
    is written: ten user presets of the product make some 40 kB, so this is
    far beyond anything we write, while a processor built on a file this
    size (read a few times over) is still ready in a fraction of a second.
    A file beyond it is not one of ours. */
constexpr size_t maxConfigFileBytes = 1024 * 1024;

/** True for a document whose root is ours (any case). */
bool isConfigRoot (const juce::XmlElement* doc);

/** (Re)reads a document of the folder into doc. Creates the folder when
    missing (false, outputs untouched, when that fails). A missing file gives
    a fresh empty root and true; an existing file replaces doc with what it
    parses to (null when unreadable) and gives true only for our root tag. */
bool readConfigDocument (const juce::String& fileName, juce::String& pathOut, std::unique_ptr<juce::XmlElement>& doc);

/** Parses a file of the folder; null when missing, not a regular file (a
    FIFO or a device is never opened for a blocking read), larger than
    maxConfigFileBytes, not strict UTF-8, or not shaped like any document we
    write (nesting, attribute counts, a document type). With salvage set, a
    file cut short (a crash or a full disk while another program wrote it) is
    read up to its last complete preset. */
std::unique_ptr<juce::XmlElement> parseConfigFile (const juce::File& file, bool salvage);

/** The document a writer of the file starts from (read under the file's
    ScopedDataFileLock): the file's own when it is ours, else what can be
    salvaged of it, else an empty root. Never null. wholeFileIsOurs tells
    whether the file there is a whole document of ours. */
std::unique_ptr<juce::XmlElement> readConfigForWriting (const juce::File& file, bool& wholeFileIsOurs);

/** Writes a document whole: UTF-8 declaration, line wrap 255, through a
    temporary file in the same folder that then replaces the target. Refused
    (false, nothing touched) when the text would not read back through
    parseConfigFile, larger than maxConfigFileBytes above all. A file in the
    way that is not a whole document of ours (a foreign root, a file cut
    short, a FIFO, a link to a device, a file over the size limit) is the
    user's: it is first renamed to "<name>.unreadable-<yyyymmdd-hhmmss>"
    beside it, never replaced; one that cannot be opened at all is left
    alone and the write refused. False when any step failed; the previous
    file is then where it was. */
bool writeConfigDocument (const juce::XmlElement& root, const juce::File& file);

/** The same for a writer that has just read the file with
    readConfigForWriting under the same lock: what it learnt of the file
    spares reading it again. */
bool writeConfigDocument (const juce::XmlElement& root, const juce::File& file, bool wholeFileIsOurs);

/** The infix of the names under which writeConfigDocument sets files aside. */
extern const char* const setAsideInfix;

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
