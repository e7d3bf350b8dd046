/*
 * Moves the local data folder into and out of zip packages and deletes it, reporting each result
 * as an Outcome with a status, a reason and, for imports, the backup's location. Export and import
 * work through a freshly made scratch folder beside the data folder, which a ScratchFolder guard
 * removes on every return. Export copies the data while holding the settings locks of running
 * plug-ins, zips the copy into a hidden temporary file and replaces the target only after reading
 * it back. Import checks every entry against the Limits, unpacks into scratch and requires the
 * marker file. It then saves a verified backup, swaps the data, and copies the backup back if the
 * swap fails.
 */
#include "framework/editor/LocalDataPackage.h"

#include "framework/processor/settings/LocalData.h"

#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace LocalDataPackage
{
// A folder counts as local data, for export and for an unpacked package alike, only when this file
// lies directly in it as a regular file.
const char* const markerFileName = "global.conf";

namespace
{
    using juce::File;
    using juce::Result;
    using juce::String;

    // Block size for copying, comparing and unpacking, and the buffer size of the output streams
    // of copies.
    constexpr int copyBufferSize = 64 * 1024;

    Outcome outcome (Status status, const String& reason, const File& backup = {})
    {
        Outcome o;
        o.status = status;
        o.reason = reason;
        o.backup = backup;
        return o;
    }

    // Wraps the full path in double quotes for use in messages.
    String pathOf (const File& f) { return "\"" + f.getFullPathName() + "\""; }

    // Links count as not regular. A link named like a data file is therefore never copied,
    // compared or taken as the marker.
    bool isRegularFile (const File& f) { return f.existsAsFile() && ! f.isSymbolicLink(); }

    bool hasMarker (const File& folder) { return isRegularFile (folder.getChildFile (markerFileName)); }

    /** A folder beside `folder` that did not exist before and is created
        empty now, for one operation only. Null when none could be made. */
    File freshSibling (const File& folder, const String& purpose)
    {
        // Up to sixteen attempts, each with a random twelve-character suffix. A name that is
        // already taken, even by a dangling link, is skipped. A new folder is accepted only if it
        // is a real, empty directory after creation.
        for (int attempt = 0; attempt < 16; ++attempt)
        {
            const auto candidate = folder.getSiblingFile (folder.getFileName() + "." + purpose + "-"
                                                          + juce::Uuid().toString().substring (0, 12));
            if (candidate.exists() || candidate.isSymbolicLink())
                continue;

            if (candidate.createDirectory() && candidate.isDirectory() && ! candidate.isSymbolicLink()
                && candidate.getNumberOfChildFiles (File::findFilesAndDirectories) == 0)
                return candidate;
        }

        // Callers test for this empty File and fail before touching any data.
        return {};
    }

    /** Removes a scratch folder however the operation ends. */
    struct ScratchFolder
    {
        explicit ScratchFolder (File f) : folder (std::move (f)) {}
        // deleteRecursively (false) does not follow links, so links inside the scratch folder are
        // removed rather than what they point to.
        ~ScratchFolder()
        {
            if (folder != File())
                folder.deleteRecursively (false);
        }

        // Kept public so the owner can point the guard at another folder; makeBackup does this to
        // delete the earlier backup instead.
        File folder;

        JUCE_DECLARE_NON_COPYABLE (ScratchFolder)
    };

    /** The data files below a folder, in the order the file system lists
        them: regular files only (links are neither followed nor listed),
        hidden ones included, the lock files of running plug-ins left out. */
    juce::Array<File> dataFilesIn (const File& folder, const File& excluded = {})
    {
        juce::Array<File> files;
        if (! folder.isDirectory())
            return files;

        // The excluded file lets export leave out the target archive when it is chosen inside the
        // data folder.
        for (const auto& f : folder.findChildFiles (File::findFiles, true, "*", File::FollowSymlinks::no))
            if (isRegularFile (f) && ! isLockFile (f) && f != excluded)
                files.add (f);

        return files;
    }

    /** Copies one file by its bytes; true only when all of them arrived. */
    bool copyBytes (const File& source, const File& target)
    {
        // Missing parent folders are created first. An existing target is deleted, so the copy
        // always starts from a new file.
        if (! target.getParentDirectory().createDirectory())
            return false;

        if (target.exists() && ! target.deleteFile())
            return false;

        juce::FileInputStream in (source);
        if (! in.openedOk())
            return false;

        const auto expected = in.getTotalLength();
        {
            juce::FileOutputStream out (target, copyBufferSize);
            if (! out.openedOk())
                return false;

            // An empty source writes nothing. Otherwise the bytes written must equal the length
            // read before copying, so a source that changes size meanwhile fails.
            if (expected > 0 && out.writeFromInputStream (in, -1) != expected)
                return false;

            out.flush();
            if (out.getStatus().failed())
                return false;
        }

        // The size on disk is checked again after the stream has closed. Only then is the source's
        // modification time carried over.
        if (target.getSize() != expected)
            return false;

        target.setLastModificationTime (source.getLastModificationTime());
        return true;
    }

    // Sizes are compared first. Both files are then read in step, in 64 KB blocks: unequal read
    // counts fail, both ending together succeeds, and any differing block fails.
    bool sameBytes (const File& a, const File& b)
    {
        if (! isRegularFile (a) || ! isRegularFile (b) || a.getSize() != b.getSize())
            return false;

        juce::FileInputStream ia (a), ib (b);
        if (! ia.openedOk() || ! ib.openedOk())
            return false;

        juce::HeapBlock<char> ba (copyBufferSize), bb (copyBufferSize);
        for (;;)
        {
            const int na = ia.read (ba, copyBufferSize);
            const int nb = ib.read (bb, copyBufferSize);
            if (na != nb)
                return false;
            if (na <= 0)
                return true;
            if (std::memcmp (ba, bb, (size_t) na) != 0)
                return false;
        }
    }

    /** Copies the data files of `from` into `to`, keeping their relative
        paths; with verify set, reads every copy back. */
    Result copyDataFiles (const File& from, const File& to, bool verify, const Limits& limits, const File& excluded = {})
    {
        const auto files = dataFilesIn (from, excluded);
        // The limits are checked before any byte is copied. With maxEntries 1000, a folder of 1001
        // data files fails with nothing written. Sizes are summed as int64.
        if (files.size() > limits.maxEntries)
            return Result::fail ("The folder holds more than " + String (limits.maxEntries) + " files.");

        juce::int64 total = 0;
        for (const auto& f : files)
            total += f.getSize();
        if (total > limits.maxTotalBytes)
            return Result::fail ("The folder holds more than " + String (limits.maxTotalBytes / (1024 * 1024)) + " MB.");

        for (const auto& f : files)
        {
            // Relative paths keep the tree: from/a/b.conf becomes to/a/b.conf.
            const auto target = to.getChildFile (f.getRelativePathFrom (from));
            if (! copyBytes (f, target))
                return Result::fail ("Could not copy " + pathOf (f) + " to " + pathOf (target) + ".");
            // With verify set, each copy is read back and compared byte for byte. The first
            // difference fails the whole copy and leaves the files already copied in place.
            if (verify && ! sameBytes (f, target))
                return Result::fail ("The copy " + pathOf (target) + " differs from its original.");
        }

        return Result::ok();
    }

    /** Deletes the data files of a folder and the sub-folders left empty;
        lock files, and the folders that hold them, stay. */
    Result clearDataFiles (const File& folder)
    {
        // Deletion stops at the first file that cannot be deleted, so the files after it remain.
        for (const auto& f : dataFilesIn (folder))
            if (! f.deleteFile())
                return Result::fail ("Could not delete " + pathOf (f) + ".");

        // Links (to files or folders) are removed as links, never followed.
        for (const auto& f : folder.findChildFiles (File::findFilesAndDirectories, true, "*", File::FollowSymlinks::no))
            if (f.isSymbolicLink() && ! f.deleteFile())
                return Result::fail ("Could not delete " + pathOf (f) + ".");

        // Sub-folders that still hold anything, such as lock files, stay. The result of each
        // folder deletion is not checked; the final scan decides success.
        auto folders = folder.findChildFiles (File::findDirectories, true, "*", File::FollowSymlinks::no);
        // Deepest first, so that a folder is empty when its turn comes.
        std::sort (folders.begin(), folders.end(), [] (const File& a, const File& b)
                   { return a.getFullPathName().length() > b.getFullPathName().length(); });
        for (const auto& d : folders)
            if (d.isDirectory() && d.getNumberOfChildFiles (File::findFilesAndDirectories) == 0)
                d.deleteFile();

        // Success means no data file remains, whatever folders are left.
        if (! dataFilesIn (folder).isEmpty())
            return Result::fail ("Files remained in " + pathOf (folder) + ".");

        return Result::ok();
    }

    /** Holds the settings-file locks of every file of the folder that a
        running plug-in locks (those with a lock file beside them), so that no
        instance writes its settings while the folder is being replaced. */
    struct FolderLocks
    {
        // A lock file ".name.lock" locks the file "name" beside it. substring (1, length - 5)
        // drops the leading dot and the five characters ".lock", so ".global.conf.lock" gives
        // "global.conf".
        explicit FolderLocks (const File& folder)
        {
            if (! folder.isDirectory())
                return;

            for (const auto& lock : folder.findChildFiles (File::findFiles, true, ".*.lock", File::FollowSymlinks::no))
                if (isLockFile (lock))
                {
                    const auto name = lock.getFileName();
                    locks.push_back (std::make_unique<ScopedDataFileLock> (
                        lock.getSiblingFile (name.substring (1, name.length() - 5))));
                }
        }

        // The locks are held as long as this object lives. Callers scope it to the copying or
        // deleting step.
        std::vector<std::unique_ptr<ScopedDataFileLock>> locks;
    };

    /** Saves the folder's data into a new backup and puts it in place of the
        earlier one only when it is complete and verified. */
    Result makeBackup (const File& dataFolder, const File& backup, const Limits& limits)
    {
        // The new backup is built in a fresh folder first, so an incomplete copy never takes the
        // place of the earlier backup.
        const auto fresh = freshSibling (dataFolder, "old-new");
        if (fresh == File())
            return Result::fail ("Could not create a backup folder beside " + pathOf (dataFolder) + ".");

        ScratchFolder cleanup (fresh);

        const auto copied = copyDataFiles (dataFolder, fresh, true, limits);
        if (copied.failed())
            return copied;

        File previous;
        // The earlier backup is moved to another fresh sibling. That sibling is deleted first,
        // because the move needs its name to be free.
        if (backup.exists() || backup.isSymbolicLink())
        {
            previous = freshSibling (dataFolder, "old-previous");
            if (previous == File() || ! previous.deleteFile() || ! backup.moveFileTo (previous))
                return Result::fail ("Could not move the earlier backup " + pathOf (backup) + " aside.");
        }

        // If the new backup cannot be moved into place, the earlier one is moved back as far as
        // possible, and the guard deletes the new copy.
        if (! fresh.moveFileTo (backup))
        {
            if (previous != File())
                previous.moveFileTo (backup);
            return Result::fail ("Could not put the backup in place at " + pathOf (backup) + ".");
        }

        cleanup.folder = previous; // the earlier backup goes once the new one stands
        return Result::ok();
    }
}

//==============================================================================
File backupFolderFor (const File& dataFolder)
{
    // A data folder named "Data" gets its backup in the sibling "Data.old".
    return dataFolder.getSiblingFile (dataFolder.getFileName() + ".old");
}

// The name must start with a dot, end in ".lock" and be longer than six characters. ".x.lock"
// qualifies; ".lock" and "..lock" do not.
bool isLockFile (const File& file)
{
    const auto name = file.getFileName();
    return name.length() > 6 && name.startsWithChar ('.') && name.endsWith (".lock");
}

// relativePath is written only when true is returned. The check rejects empty or over-long names,
// invalid UTF-8, control characters, DEL, backslashes, leading slashes, drive letters, more than
// maxDepth parts, and any empty, "." or ".." part. maxNameLength counts bytes, not characters. A
// trailing slash marks a folder entry and is dropped, so "presets/bass/" gives "presets/bass",
// while "a//b" fails on its empty part.
bool isSafeEntryName (const String& name, const Limits& limits, String& relativePath)
{
    // Judge the raw bytes first: a name that is not valid UTF-8 is not
    // walked character by character at all.
    const char* raw = name.toRawUTF8();
    const auto numBytes = std::strlen (raw);
    if (numBytes == 0 || numBytes > (size_t) limits.maxNameLength
        || ! juce::CharPointer_UTF8::isValidString (raw, (int) numBytes))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < 0x20 || c == 0x7f || c == '\\')
            return false;
    }

    if (name.startsWithChar ('/'))
        return false;

    // "C:..." is a drive on the systems where such packages may come from.
    if (name.length() >= 2 && name[1] == ':' && juce::CharacterFunctions::isLetter (name[0]))
        return false;

    const auto path = name.endsWithChar ('/') ? name.dropLastCharacters (1) : name;
    juce::StringArray parts;
    parts.addTokens (path, "/", {});

    if (parts.isEmpty() || parts.size() > limits.maxDepth)
        return false;

    for (const auto& part : parts)
        if (part.isEmpty() || part == "." || part == "..")
            return false;

    relativePath = path;
    return true;
}

// Walks the whole table of contents before anything is unpacked, stopping at the first problem.
// Duplicates are found on the cleaned path, so "a/" and "a" count as the same name twice. Declared
// sizes are summed against maxTotalBytes.
Result checkEntries (const juce::ZipFile& zip, const Limits& limits)
{
    const int count = zip.getNumEntries();
    if (count > limits.maxEntries)
        return Result::fail ("The package holds more than " + String (limits.maxEntries) + " entries.");

    std::set<String> names;
    juce::int64 total = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry == nullptr)
            return Result::fail ("The package's table of contents is damaged.");

        String relative;
        if (! isSafeEntryName (entry->filename, limits, relative))
            return Result::fail ("The package holds an entry with an unsafe name.");

        if (entry->isSymbolicLink)
            return Result::fail ("The package holds a link (\"" + relative + "\"); packages hold plain files only.");

        if (! names.insert (relative).second)
            return Result::fail ("The package holds \"" + relative + "\" twice.");

        // A negative declared size is refused before it could lower the running total.
        if (entry->uncompressedSize < 0)
            return Result::fail ("The package's table of contents is damaged.");

        total += entry->uncompressedSize;
        if (total > limits.maxTotalBytes)
            return Result::fail ("The package would unpack to more than " + String (limits.maxTotalBytes / (1024 * 1024)) + " MB.");
    }

    return Result::ok();
}

// Each entry is checked again here rather than relying on checkEntries. Unpacking stops at the
// first failure and leaves what was already written in the folder.
Result extractEntries (juce::ZipFile& zip, const File& emptyFolder, const Limits& limits)
{
    juce::int64 total = 0;
    juce::HeapBlock<char> buffer (copyBufferSize);

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        String relative;
        if (entry == nullptr || entry->isSymbolicLink || ! isSafeEntryName (entry->filename, limits, relative))
            return Result::fail ("The package holds an unsafe entry.");

        const auto target = emptyFolder.getChildFile (relative);
        // Any path that getChildFile resolves to outside the given folder is refused.
        if (! target.isAChildOf (emptyFolder))
            return Result::fail ("The package holds an entry outside its folder: \"" + relative + "\".");

        if (entry->filename.endsWithChar ('/'))
        {
            if (! target.createDirectory())
                return Result::fail ("Could not create the folder \"" + relative + "\".");
            continue;
        }

        // Lock files in a package are skipped, so an import never brings in lock files.
        if (isLockFile (target))
            continue;

        // Nothing below the scratch folder is a link (none are unpacked), but
        // a folder of that name could have been created by an earlier entry.
        for (auto p = target.getParentDirectory(); p != emptyFolder && p.isAChildOf (emptyFolder); p = p.getParentDirectory())
            if (p.isSymbolicLink())
                return Result::fail ("The package holds an entry below a link.");

        // An existing target means two entries clash, such as a file entry where an earlier folder
        // entry made a folder of the same name.
        if (target.exists() || ! target.getParentDirectory().createDirectory())
            return Result::fail ("Could not unpack \"" + relative + "\".");

        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        if (in == nullptr)
            return Result::fail ("Could not read \"" + relative + "\" from the package.");

        juce::int64 written = 0;
        {
            juce::FileOutputStream out (target, copyBufferSize);
            if (! out.openedOk())
                return Result::fail ("Could not write \"" + relative + "\".");

            for (;;)
            {
                const int n = in->read (buffer, copyBufferSize);
                if (n <= 0)
                    break;

                written += n;
                total += n;
                // Counting against the declared size stops a stream that yields more than the
                // table of contents says. With uncompressedSize 100, a read that reaches 101 bytes
                // fails at once.
                if (written > entry->uncompressedSize || total > limits.maxTotalBytes)
                    return Result::fail ("\"" + relative + "\" unpacks to more than the package says.");

                if (! out.write (buffer, (size_t) n))
                    return Result::fail ("Could not write \"" + relative + "\".");
            }

            out.flush();
            if (out.getStatus().failed())
                return Result::fail ("Could not write \"" + relative + "\".");
        }

        // A stream that ends early leaves written below the declared size and fails here.
        if (written != entry->uncompressedSize)
            return Result::fail ("\"" + relative + "\" is cut short in the package.");

        // The file gets the time stored in its zip entry.
        target.setLastModificationTime (entry->fileTime);
    }

    return Result::ok();
}

//==============================================================================
Outcome exportFolder (const File& dataFolder, const File& target, const Limits& limits)
{
    // Exporting needs the marker file in the data folder.
    if (! hasMarker (dataFolder))
        return outcome (Status::noLocalData, "Error: Invalid local data structure.");

    // An empty File or an existing folder cannot become the archive.
    if (target == File() || target.isDirectory())
        return outcome (Status::failedUnchanged, "The chosen file " + pathOf (target) + " cannot be written.");

    const auto scratch = freshSibling (dataFolder, "temp");
    if (scratch == File())
        return outcome (Status::failedUnchanged, "Could not create a working folder beside " + pathOf (dataFolder) + ".");

    ScratchFolder cleanup (scratch);

    {
        // A snapshot taken while no running plug-in writes its settings.
        FolderLocks locks (dataFolder);
        // The target is passed as the excluded file, so a package saved inside the data folder is
        // not packed into itself.
        const auto copied = copyDataFiles (dataFolder, scratch, false, limits, target);
        if (copied.failed())
            return outcome (Status::failedUnchanged, copied.getErrorMessage());
    }

    juce::ZipFile::Builder builder;
    // Entry names use '/' whatever the platform's separator is. Compression level 0 stores the
    // files without compressing them.
    for (const auto& f : dataFilesIn (scratch))
        builder.addFile (f, 0, f.getRelativePathFrom (scratch).replaceCharacter (File::getSeparatorChar(), '/'));

    // The target's folder is checked only after the copy has been made.
    if (! target.getParentDirectory().isDirectory())
        return outcome (Status::failedUnchanged, "The folder " + pathOf (target.getParentDirectory()) + " does not exist.");

    // The archive is written beside the target and replaces it only when it
    // is complete, so a failed export never costs an earlier package.
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temp.getFile(), 16384);
        if (! out.openedOk())
            return outcome (Status::failedUnchanged, "Could not write into " + pathOf (target.getParentDirectory()) + ": "
                                                         + out.getStatus().getErrorMessage());

        if (! builder.writeToStream (out, nullptr))
            return outcome (Status::failedUnchanged, "Could not write the package.");

        out.flush();
        if (out.getStatus().failed())
            return outcome (Status::failedUnchanged, "Could not write the package: " + out.getStatus().getErrorMessage());
    }

    // Read back what was written before it may replace anything.
    {
        // The read-back requires as many entries as files in the scratch folder, plus the marker
        // entry.
        juce::ZipFile check (temp.getFile());
        if (check.getNumEntries() != dataFilesIn (scratch).size() || ! check.getEntry (markerFileName))
            return outcome (Status::failedUnchanged, "The written package could not be read back.");
    }

    // Only a verified archive replaces the target. On every earlier return, the temporary file
    // goes with its TemporaryFile object.
    if (! temp.overwriteTargetFileWithTemporary())
        return outcome (Status::failedUnchanged, "Could not replace " + pathOf (target) + ".");

    return outcome (Status::done, {});
}

// Returns invalidPackage or unreadablePackage for bad input. It returns failedUnchanged before the
// data is touched, failedRestored or failedNotRestored after a failed swap, and done otherwise.
Outcome importPackage (const File& package, const File& dataFolder, const Limits& limits)
{
    if (! package.existsAsFile())
        return outcome (Status::invalidPackage, "The file " + pathOf (package) + " does not exist.");

    // The reader loads the archive's table of contents whole; a package can
    // hold no more than the unpacked limit, as its entries are stored.
    if (package.getSize() > limits.maxTotalBytes)
        return outcome (Status::unreadablePackage, "The file is larger than any local data package.");

    juce::ZipFile zip (package);

    // Every entry is checked before anything is created on disk.
    const auto checked = checkEntries (zip, limits);
    if (checked.failed())
        return outcome (Status::unreadablePackage, checked.getErrorMessage());

    // An empty archive passes the checks but is refused as invalid, with no reason given.
    if (zip.getNumEntries() == 0)
        return outcome (Status::invalidPackage, {});

    const auto scratch = freshSibling (dataFolder, "temp");
    if (scratch == File())
        return outcome (Status::failedUnchanged, "Could not create a working folder beside " + pathOf (dataFolder) + ".");

    ScratchFolder cleanup (scratch);

    const auto extracted = extractEntries (zip, scratch, limits);
    if (extracted.failed())
        return outcome (Status::unreadablePackage, extracted.getErrorMessage());

    // The marker must be a regular file at the top level of the package.
    if (! hasMarker (scratch))
        return outcome (Status::invalidPackage, {});

    if (! dataFolder.isDirectory() && ! dataFolder.createDirectory())
        return outcome (Status::failedUnchanged, "Could not create " + pathOf (dataFolder) + ".");

    // The locks are held until this function returns, covering the backup, the swap and any
    // restore.
    FolderLocks locks (dataFolder);

    const auto backup = backupFolderFor (dataFolder);
    // Without earlier data, no backup is made and the Outcome's backup stays empty. importMessage
    // reads that as nothing saved.
    const bool hadData = ! dataFilesIn (dataFolder).isEmpty();
    if (hadData)
    {
        const auto saved = makeBackup (dataFolder, backup, limits);
        if (saved.failed())
            return outcome (Status::failedUnchanged, saved.getErrorMessage());
    }

    // replaced holds the first failure, of clearing or of copying, and that is the reason
    // reported.
    auto replaced = clearDataFiles (dataFolder);
    if (replaced.wasOk())
        replaced = copyDataFiles (scratch, dataFolder, true, limits);

    if (replaced.wasOk())
        return outcome (Status::done, {}, hadData ? backup : File());

    // Put the previous data back from the verified backup.
    auto restored = clearDataFiles (dataFolder);
    if (restored.wasOk() && hadData)
        restored = copyDataFiles (backup, dataFolder, true, limits);

    if (restored.wasOk())
        return outcome (Status::failedRestored, replaced.getErrorMessage(), hadData ? backup : File());

    return outcome (Status::failedNotRestored, replaced.getErrorMessage(), hadData ? backup : File());
}

Outcome deleteFolder (const File& dataFolder)
{
    // A missing folder counts as already deleted.
    if (! dataFolder.exists() && ! dataFolder.isSymbolicLink())
        return outcome (Status::done, {});

    // A link in place of the folder, or a plain file, is refused, so nothing outside the folder is
    // touched.
    if (dataFolder.isSymbolicLink() || ! dataFolder.isDirectory())
        return outcome (Status::failedUnchanged, pathOf (dataFolder) + " is not a folder.");

    {
        // The locks are held only while clearing and are released before the folder itself is
        // removed.
        FolderLocks locks (dataFolder);
        const auto cleared = clearDataFiles (dataFolder);
        if (cleared.failed())
            return outcome (Status::failedPartly, cleared.getErrorMessage());
    }

    // The folder goes too unless running plug-ins keep lock files in it.
    if (dataFolder.getNumberOfChildFiles (File::findFilesAndDirectories) == 0)
        dataFolder.deleteFile();

    return outcome (Status::done, {});
}
}
