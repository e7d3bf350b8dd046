#pragma once

#include <juce_core/juce_core.h>

/** The local data folder as a whole, packed into and unpacked from zip
    packages, and deleted. No user interface here: every operation returns an
    Outcome that says what really happened, and LocalDataManager shows it.

    A package is untrusted input (it may come from anyone): entry names are
    checked before anything is written, links are refused, the entry count
    and the unpacked size are bounded, and everything is unpacked into a
    fresh scratch folder of its own that is removed afterwards. The user's
    folder is replaced only after the package and a verified backup of the
    folder are complete, and is restored from that backup when the
    replacement fails. The hidden lock files through which running plug-ins
    serialise their settings writes stay where they are: they are neither
    packed, nor replaced, nor deleted. */
namespace LocalDataPackage
{
    /** Bounds on what a package may hold; far beyond any real local data
        (a few settings files and preset lists of some kilobytes each). */
    struct Limits
    {
        int maxEntries = 10000;
        juce::int64 maxTotalBytes = (juce::int64) 256 * 1024 * 1024;
        int maxNameLength = 1024;
        int maxDepth = 32;
    };

    /** The file that marks a local data folder and a package: at the top. */
    extern const char* const markerFileName;

    /** What an operation did, for the message the user sees. */
    enum class Status
    {
        done,               // everything happened as asked
        noLocalData,        // export: the folder holds no marker file
        unreadablePackage,  // import: an entry is unsafe or could not be unpacked
        invalidPackage,     // import: not a zip archive, or no marker at its top
        failedUnchanged,    // failed; the user's folder was left as it was
        failedRestored,     // the replacement failed; the previous data was put back
        failedNotRestored,  // the replacement failed and so did putting it back
        failedPartly        // delete: some of the data could not be removed
    };

    struct Outcome
    {
        Status status = Status::done;
        juce::String reason;  // why it failed, for the user; empty when done
        juce::File backup;    // import: where the previous data was saved (none when there was nothing)

        bool succeeded() const noexcept { return status == Status::done; }
    };

    /** The sibling folder that an import saves the previous data into. */
    juce::File backupFolderFor (const juce::File& dataFolder);

    /** True for the hidden ".<name>.lock" files of ScopedDataFileLock. */
    bool isLockFile (const juce::File& file);

    /** Checks one entry name of a package: a relative path of plain names
        separated by "/" (a trailing "/" marks a folder), none of them "." or
        "..", no backslash, drive prefix or control character, of bounded
        length and depth. On success relativePath is the name without a
        trailing "/". */
    bool isSafeEntryName (const juce::String& name, const Limits& limits, juce::String& relativePath);

    /** Checks every entry of an opened archive before anything is unpacked:
        safe and distinct names, no links, the count and the declared total
        size within the limits. */
    juce::Result checkEntries (const juce::ZipFile& zip, const Limits& limits);

    /** Unpacks a checked archive into an empty folder, refusing an entry that
        turns out larger or smaller than it declared and stopping once the
        total passes the limit. Our own lock files in a package are skipped. */
    juce::Result extractEntries (juce::ZipFile& zip, const juce::File& emptyFolder, const Limits& limits);

    /** Packs the folder's files (its lock files, links and the target itself
        left out) into target, which is replaced only when the archive is
        complete. */
    Outcome exportFolder (const juce::File& dataFolder, const juce::File& target, const Limits& limits = {});

    /** Replaces the folder's files with the package's, after saving them to
        backupFolderFor (dataFolder), replacing any earlier backup whole. */
    Outcome importPackage (const juce::File& package, const juce::File& dataFolder, const Limits& limits = {});

    /** Deletes everything in the folder but the lock files of running
        plug-ins, and the folder itself when nothing else is left. */
    Outcome deleteFolder (const juce::File& dataFolder);
}
