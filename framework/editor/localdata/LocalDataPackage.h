#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/** The local data folder as a whole, packed into and unpacked from zip
    packages, and deleted. No user interface here: every operation returns an
    Outcome that says what really happened, and LocalDataManager shows it.

    A package is untrusted input (it may come from anyone): the chosen file
    is read only when it is a regular file, without blocking, and its table
    of contents is read here rather than by juce::ZipFile, which builds its
    entry names from bytes it has not checked. Entry names must be strict
    UTF-8 and plain relative paths, links and special files are refused, the
    entry count and the unpacked size are bounded, the settings files carried
    must be ones our readers take as ours, and everything is unpacked into a
    fresh scratch folder of its own that is removed afterwards, whatever
    happened. The user's folder is replaced only after the package and a
    verified backup of the folder are complete, and is restored from that
    backup when the replacement fails. The hidden lock files through which running plug-ins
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

        /** The largest package file read: the unpacked bound plus room for
            the headers of every entry. */
        juce::int64 maxPackageBytes() const noexcept { return maxTotalBytes + (juce::int64) maxEntries * 4096; }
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

    /** Asked between the steps of a long operation; true stops it with the
        data as it was. Empty: never stops. */
    using StopRequest = std::function<bool()>;

    /** One entry of a package's table of contents, its name checked. */
    struct Entry
    {
        juce::String path;      // relative, "/" between names, no trailing "/"
        bool isFolder = false;
        bool deflated = false;  // otherwise stored as it is
        juce::uint32 crc = 0;
        juce::int64 size = 0;        // unpacked
        juce::int64 packedSize = 0;  // in the package
        size_t dataOffset = 0;       // where its bytes start in the package
        juce::Time time;
    };

    /** The sibling folder that an import saves the previous data into. */
    juce::File backupFolderFor (const juce::File& dataFolder);

    /** True for the hidden ".<name>.lock" files of ScopedDataFileLock. */
    bool isLockFile (const juce::File& file);

    /** Checks one entry name of a package, given as the bytes it is stored
        as: strict UTF-8 (no overlong form, no NUL), a relative path of plain
        names separated by "/" (a trailing "/" marks a folder), none of them
        made of dots only, no backslash, drive prefix or control character, of
        bounded length and depth. On success relativePath is the name without
        a trailing "/". */
    bool isSafeEntryName (const char* bytes, size_t numBytes, const Limits& limits, juce::String& relativePath);

    /** Reads and checks the table of contents of a package held in memory,
        before anything is unpacked: every name safe and distinct, plain
        files and folders only, stored or deflated, unencrypted, the count
        and the declared total size within the limits, every entry's bytes
        inside the package. invalidPackage when the bytes hold no zip archive
        at all, unreadablePackage when they hold one that is refused. */
    Outcome readContents (const juce::MemoryBlock& package, const Limits& limits, std::vector<Entry>& entries);

    /** Unpacks checked entries into an empty folder, refusing an entry that
        turns out larger or smaller than it declared or whose checksum does
        not match, and stopping once the total passes the limit. Our own lock
        files in a package are skipped. */
    juce::Result extractEntries (const juce::MemoryBlock& package, const std::vector<Entry>& entries,
                                 const juce::File& emptyFolder, const Limits& limits, const StopRequest& stop = {});

    /** The settings files an unpacked package would put where our readers
        look for them (the ".conf" files at its top) must be read back by
        them as ours: strict UTF-8 XML with our root element. */
    juce::Result checkSettingsFiles (const juce::File& unpackedFolder);

    /** Packs the folder's files (its lock files, links and the target itself
        left out) into target, which is replaced only when the archive is
        complete. */
    Outcome exportFolder (const juce::File& dataFolder, const juce::File& target, const Limits& limits = {},
                          const StopRequest& stop = {});

    /** Replaces the folder's files with the package's, after saving them to
        backupFolderFor (dataFolder), replacing any earlier backup whole. A
        stop is honoured until the replacement begins; from then on the
        replacement, or the restoring of the backup, runs to its end. */
    Outcome importPackage (const juce::File& package, const juce::File& dataFolder, const Limits& limits = {},
                           const StopRequest& stop = {});

    /** Deletes everything in the folder but the lock files of running
        plug-ins, and the folder itself when nothing else is left. */
    Outcome deleteFolder (const juce::File& dataFolder);
}
