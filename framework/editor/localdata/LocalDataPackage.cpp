#include "framework/editor/localdata/LocalDataPackage.h"

#include "framework/processor/settings/LocalData.h"
#include "framework/processor/support/OutsideText.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LocalDataPackage
{
const char* const markerFileName = "global.conf";

namespace
{
    using juce::File;
    using juce::Result;
    using juce::String;

    constexpr int copyBufferSize = 64 * 1024;

    Outcome outcome (Status status, const String& reason, const File& backup = {})
    {
        Outcome o;
        o.status = status;
        o.reason = reason;
        o.backup = backup;
        return o;
    }

    String pathOf (const File& f) { return "\"" + f.getFullPathName() + "\""; }

    /** A regular file itself: not a link, a FIFO, a device or a socket
        (JUCE's existsAsFile says yes to all but folders). */
    bool isRegularFile (const File& f)
    {
        struct stat info {};
        return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
    }

    Result stopped() { return Result::fail ("The operation was stopped."); }

    bool shouldStop (const StopRequest& stop) { return stop != nullptr && stop(); }

    bool hasMarker (const File& folder) { return isRegularFile (folder.getChildFile (markerFileName)); }

    /** A folder beside `folder` that did not exist before and is created
        empty now, for one operation only. Null when none could be made. */
    File freshSibling (const File& folder, const String& purpose)
    {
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

        return {};
    }

    /** Removes a path and everything below it without following links.
        Works on the names as the file system lists them, so that nothing is
        passed over: JUCE's own walk skips names made of dots only, which
        would leave the folder that holds one behind. */
    bool removeTree (const std::string& path)
    {
        struct stat info {};
        if (::lstat (path.c_str(), &info) != 0)
            return errno == ENOENT;

        if (! S_ISDIR (info.st_mode))
            return ::unlink (path.c_str()) == 0;

        std::vector<std::string> names;
        if (DIR* dir = ::opendir (path.c_str()))
        {
            while (const auto* e = ::readdir (dir))
                if (std::strcmp (e->d_name, ".") != 0 && std::strcmp (e->d_name, "..") != 0)
                    names.emplace_back (e->d_name);
            ::closedir (dir);
        }

        for (const auto& name : names)
            removeTree (path + "/" + name);

        return ::rmdir (path.c_str()) == 0;
    }

    /** Removes a scratch folder however the operation ends. */
    struct ScratchFolder
    {
        explicit ScratchFolder (File f) : folder (std::move (f)) {}
        ~ScratchFolder()
        {
            if (folder != File())
                removeTree (folder.getFullPathName().toStdString());
        }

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

        for (const auto& f : folder.findChildFiles (File::findFiles, true, "*", File::FollowSymlinks::no))
            if (isRegularFile (f) && ! isLockFile (f) && f != excluded)
                files.add (f);

        return files;
    }

    /** The whole contents of a file of ours, read without blocking and
        bounded on the opened file (a FIFO or a device put in the folder by
        someone else is not read). */
    bool readBytes (const File& f, const Limits& limits, juce::MemoryBlock& bytes)
    {
        return OutsideText::readRegularFile (f, (size_t) limits.maxTotalBytes, bytes) == OutsideText::FileRead::ok;
    }

    /** Copies one file by its bytes; true only when all of them arrived. */
    bool copyBytes (const File& source, const File& target, const Limits& limits)
    {
        juce::MemoryBlock bytes;
        if (! readBytes (source, limits, bytes))
            return false;

        if (! target.getParentDirectory().createDirectory())
            return false;

        if (target.exists() && ! target.deleteFile())
            return false;

        {
            juce::FileOutputStream out (target, copyBufferSize);
            if (! out.openedOk() || (bytes.getSize() > 0 && ! out.write (bytes.getData(), bytes.getSize())))
                return false;

            out.flush();
            if (out.getStatus().failed())
                return false;
        }

        if (target.getSize() != (juce::int64) bytes.getSize())
            return false;

        target.setLastModificationTime (source.getLastModificationTime());
        return true;
    }

    bool sameBytes (const File& a, const File& b, const Limits& limits)
    {
        juce::MemoryBlock ba, bb;
        return readBytes (a, limits, ba) && readBytes (b, limits, bb) && ba == bb;
    }

    /** Copies the data files of `from` into `to`, keeping their relative
        paths; with verify set, reads every copy back. */
    Result copyDataFiles (const File& from, const File& to, bool verify, const Limits& limits, const StopRequest& stop,
                          const File& excluded = {})
    {
        const auto files = dataFilesIn (from, excluded);
        if (files.size() > limits.maxEntries)
            return Result::fail ("The folder holds more than " + String (limits.maxEntries) + " files.");

        juce::int64 total = 0;
        for (const auto& f : files)
            total += f.getSize();
        if (total > limits.maxTotalBytes)
            return Result::fail ("The folder holds more than " + String (limits.maxTotalBytes / (1024 * 1024)) + " MB.");

        for (const auto& f : files)
        {
            if (shouldStop (stop))
                return stopped();

            const auto target = to.getChildFile (f.getRelativePathFrom (from));
            if (! copyBytes (f, target, limits))
                return Result::fail ("Could not copy " + pathOf (f) + " to " + pathOf (target) + ".");
            if (verify && ! sameBytes (f, target, limits))
                return Result::fail ("The copy " + pathOf (target) + " differs from its original.");
        }

        return Result::ok();
    }

    /** Deletes the data files of a folder and the sub-folders left empty;
        lock files, and the folders that hold them, stay. */
    Result clearDataFiles (const File& folder)
    {
        for (const auto& f : dataFilesIn (folder))
            if (! f.deleteFile())
                return Result::fail ("Could not delete " + pathOf (f) + ".");

        // Links (to files or folders) are removed as links, never followed.
        for (const auto& f : folder.findChildFiles (File::findFilesAndDirectories, true, "*", File::FollowSymlinks::no))
            if (f.isSymbolicLink() && ! f.deleteFile())
                return Result::fail ("Could not delete " + pathOf (f) + ".");

        auto folders = folder.findChildFiles (File::findDirectories, true, "*", File::FollowSymlinks::no);
        // Deepest first, so that a folder is empty when its turn comes.
        std::sort (folders.begin(), folders.end(), [] (const File& a, const File& b)
                   { return a.getFullPathName().length() > b.getFullPathName().length(); });
        for (const auto& d : folders)
            if (d.isDirectory() && d.getNumberOfChildFiles (File::findFilesAndDirectories) == 0)
                d.deleteFile();

        if (! dataFilesIn (folder).isEmpty())
            return Result::fail ("Files remained in " + pathOf (folder) + ".");

        return Result::ok();
    }

    /** Holds the settings-file locks of every file of the folder that a
        running plug-in locks (those with a lock file beside them), so that no
        instance writes its settings while the folder is being replaced. */
    struct FolderLocks
    {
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

        std::vector<std::unique_ptr<ScopedDataFileLock>> locks;
    };

    /** Saves the folder's data into a new backup and puts it in place of the
        earlier one only when it is complete and verified. */
    Result makeBackup (const File& dataFolder, const File& backup, const Limits& limits, const StopRequest& stop)
    {
        const auto fresh = freshSibling (dataFolder, "old-new");
        if (fresh == File())
            return Result::fail ("Could not create a backup folder beside " + pathOf (dataFolder) + ".");

        ScratchFolder cleanup (fresh);

        const auto copied = copyDataFiles (dataFolder, fresh, true, limits, stop);
        if (copied.failed())
            return copied;

        File previous;
        if (backup.exists() || backup.isSymbolicLink())
        {
            previous = freshSibling (dataFolder, "old-previous");
            if (previous == File() || ! previous.deleteFile() || ! backup.moveFileTo (previous))
                return Result::fail ("Could not move the earlier backup " + pathOf (backup) + " aside.");
        }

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
    return dataFolder.getSiblingFile (dataFolder.getFileName() + ".old");
}

bool isLockFile (const File& file)
{
    const auto name = file.getFileName();
    return name.length() > 6 && name.startsWithChar ('.') && name.endsWith (".lock");
}

bool isSafeEntryName (const char* bytes, size_t numBytes, const Limits& limits, String& relativePath)
{
    // The bytes are judged before they become text: only strict UTF-8 does.
    String name;
    if (bytes == nullptr || numBytes == 0 || numBytes > (size_t) limits.maxNameLength
        || ! OutsideText::decode (bytes, numBytes, name))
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

    // Names of dots only are "." and ".." to some systems and are skipped by
    // folder walks (JUCE's among them), so what they hold could be neither
    // copied nor removed.
    for (const auto& part : parts)
        if (part.isEmpty() || part.containsOnly ("."))
            return false;

    relativePath = path;
    return true;
}

//==============================================================================
namespace
{
    juce::uint32 le16 (const juce::uint8* p) noexcept { return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8); }
    juce::uint32 le32 (const juce::uint8* p) noexcept { return le16 (p) | (le16 (p + 2) << 16); }

    constexpr juce::uint32 endOfDirectorySignature = 0x06054b50;
    constexpr juce::uint32 directorySignature = 0x02014b50;
    constexpr juce::uint32 localHeaderSignature = 0x04034b50;
    constexpr size_t endOfDirectorySize = 22, directoryHeaderSize = 46, localHeaderSize = 30;

    juce::Time dosTime (juce::uint32 time, juce::uint32 date)
    {
        return { (int) (1980 + (date >> 9)), juce::jlimit (0, 11, (int) ((date >> 5) & 15) - 1), juce::jmax (1, (int) (date & 31)),
                 (int) (time >> 11), (int) ((time >> 5) & 63), (int) ((time & 31) * 2) };
    }

    /** The CRC-32 of zip archives (reflected, polynomial 0xEDB88320). */
    struct Crc32
    {
        static const std::array<juce::uint32, 256>& table()
        {
            static const auto t = []
            {
                std::array<juce::uint32, 256> values {};
                for (juce::uint32 n = 0; n < 256; ++n)
                {
                    auto c = n;
                    for (int k = 0; k < 8; ++k)
                        c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                    values[n] = c;
                }
                return values;
            }();
            return t;
        }

        void add (const void* data, size_t size) noexcept
        {
            const auto& t = table();
            const auto* p = static_cast<const juce::uint8*> (data);
            for (size_t i = 0; i < size; ++i)
                value = t[(value ^ p[i]) & 0xff] ^ (value >> 8);
        }

        juce::uint32 result() const noexcept { return value ^ 0xffffffffu; }

        juce::uint32 value = 0xffffffffu;
    };

    /** Finds the end-of-directory record, searching back over a comment of
        at most 65535 bytes. */
    bool findEndOfDirectory (const juce::uint8* data, size_t size, size_t& at)
    {
        if (size < endOfDirectorySize)
            return false;

        const size_t lowest = size - endOfDirectorySize > 65535 ? size - endOfDirectorySize - 65535 : 0;
        for (size_t pos = size - endOfDirectorySize + 1; pos-- > lowest;)
        {
            if (le32 (data + pos) == endOfDirectorySignature
                && pos + endOfDirectorySize + le16 (data + pos + 20) <= size)
            {
                at = pos;
                return true;
            }
        }

        return false;
    }

    Outcome refused (const String& reason) { return outcome (Status::unreadablePackage, reason); }
}

Outcome readContents (const juce::MemoryBlock& package, const Limits& limits, std::vector<Entry>& entries)
{
    entries.clear();
    const auto* data = static_cast<const juce::uint8*> (package.getData());
    const auto size = package.getSize();

    size_t end = 0;
    if (data == nullptr || ! findEndOfDirectory (data, size, end))
        return outcome (Status::invalidPackage, "The file is no zip archive.");

    const auto* eod = data + end;
    const auto count = le16 (eod + 10);
    const auto directorySize = (size_t) le32 (eod + 12);
    const auto directoryStart = (size_t) le32 (eod + 16);

    // Archives split over several files, and the 64-bit form (marked by all
    // bits set), are never made by an export.
    if (le16 (eod + 4) != 0 || le16 (eod + 6) != 0 || le16 (eod + 8) != count || count == 0xffff
        || directoryStart == 0xffffffffu || directorySize == 0xffffffffu)
        return refused ("The package is split or in a form that is not read.");

    if ((int) count > limits.maxEntries)
        return refused ("The package holds more than " + String (limits.maxEntries) + " entries.");

    if (directoryStart > end || directorySize > end - directoryStart)
        return refused ("The package's table of contents is damaged.");

    std::set<String> names;
    juce::int64 total = 0;
    size_t pos = directoryStart;
    const size_t directoryEnd = directoryStart + directorySize;

    for (juce::uint32 i = 0; i < count; ++i)
    {
        if (directoryEnd - pos < directoryHeaderSize || le32 (data + pos) != directorySignature)
            return refused ("The package's table of contents is damaged.");

        const auto* h = data + pos;
        const auto flags = le16 (h + 8), method = le16 (h + 10);
        const auto nameLength = (size_t) le16 (h + 28);
        const auto recordSize = directoryHeaderSize + nameLength + le16 (h + 30) + le16 (h + 32);
        if (directoryEnd - pos < recordSize)
            return refused ("The package's table of contents is damaged.");

        Entry entry;
        const auto* rawName = reinterpret_cast<const char*> (h + directoryHeaderSize);
        if (! isSafeEntryName (rawName, nameLength, limits, entry.path))
            return refused ("The package holds an entry with an unsafe name.");

        entry.isFolder = rawName[nameLength - 1] == '/';

        // The file type sits in the top bits of the external attributes
        // (Unix mode); none set means a plain file or folder.
        const auto type = le32 (h + 38) >> 28;
        if (type == 0xA)
            return refused ("The package holds a link (\"" + entry.path + "\"); packages hold plain files only.");
        if (type != 0 && type != 0x8 && type != 0x4)
            return refused ("The package holds \"" + entry.path + "\", which is no plain file.");

        if ((flags & 1) != 0)
            return refused ("The package holds an encrypted entry.");
        if (method != 0 && method != 8)
            return refused ("\"" + entry.path + "\" is packed in a way that is not read.");

        if (! names.insert (entry.path).second)
            return refused ("The package holds \"" + entry.path + "\" twice.");

        entry.deflated = method == 8;
        entry.crc = le32 (h + 16);
        entry.packedSize = (juce::int64) le32 (h + 20);
        entry.size = (juce::int64) le32 (h + 24);
        entry.time = dosTime (le16 (h + 12), le16 (h + 14));

        if (entry.packedSize == 0xffffffff || entry.size == 0xffffffff || (entry.isFolder && entry.size != 0)
            || (! entry.deflated && entry.packedSize != entry.size))
            return refused ("The package's table of contents is damaged.");

        total += entry.size;
        if (total > limits.maxTotalBytes)
            return refused ("The package would unpack to more than " + String (limits.maxTotalBytes / (1024 * 1024)) + " MB.");

        // The entry's bytes follow its local header and lie before the table.
        const auto local = (size_t) le32 (h + 42);
        if (local > directoryStart || directoryStart - local < localHeaderSize || le32 (data + local) != localHeaderSignature)
            return refused ("\"" + entry.path + "\" is damaged in the package.");

        entry.dataOffset = local + localHeaderSize + le16 (data + local + 26) + le16 (data + local + 28);
        if (entry.dataOffset > directoryStart || (juce::uint64) entry.packedSize > directoryStart - entry.dataOffset)
            return refused ("\"" + entry.path + "\" is damaged in the package.");

        entries.push_back (std::move (entry));
        pos += recordSize;
    }

    return outcome (Status::done, {});
}

Result extractEntries (const juce::MemoryBlock& package, const std::vector<Entry>& entries, const File& emptyFolder,
                       const Limits& limits, const StopRequest& stop)
{
    juce::int64 total = 0;
    juce::HeapBlock<char> buffer (copyBufferSize);
    const auto* data = static_cast<const char*> (package.getData());

    for (const auto& entry : entries)
    {
        if (shouldStop (stop))
            return stopped();

        const auto& relative = entry.path;
        const auto target = emptyFolder.getChildFile (relative);
        if (! target.isAChildOf (emptyFolder) || entry.dataOffset + (size_t) entry.packedSize > package.getSize())
            return Result::fail ("The package holds an unsafe entry: \"" + relative + "\".");

        if (entry.isFolder)
        {
            if (! target.createDirectory())
                return Result::fail ("Could not create the folder \"" + relative + "\".");
            continue;
        }

        if (isLockFile (target))
            continue;

        // Nothing below the scratch folder is a link (none are unpacked), but
        // a folder of that name could have been created by an earlier entry.
        for (auto p = target.getParentDirectory(); p != emptyFolder && p.isAChildOf (emptyFolder); p = p.getParentDirectory())
            if (p.isSymbolicLink())
                return Result::fail ("The package holds an entry below a link.");

        if (target.exists() || target.isSymbolicLink() || ! target.getParentDirectory().createDirectory())
            return Result::fail ("Could not unpack \"" + relative + "\".");

        std::unique_ptr<juce::InputStream> in = std::make_unique<juce::MemoryInputStream> (data + entry.dataOffset,
                                                                                           (size_t) entry.packedSize, false);
        if (entry.deflated)
            in = std::make_unique<juce::GZIPDecompressorInputStream> (in.release(), true,
                                                                      juce::GZIPDecompressorInputStream::deflateFormat,
                                                                      entry.size);

        juce::int64 written = 0;
        Crc32 crc;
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
                if (written > entry.size || total > limits.maxTotalBytes)
                    return Result::fail ("\"" + relative + "\" unpacks to more than the package says.");

                crc.add (buffer, (size_t) n);
                if (! out.write (buffer, (size_t) n))
                    return Result::fail ("Could not write \"" + relative + "\".");
            }

            out.flush();
            if (out.getStatus().failed())
                return Result::fail ("Could not write \"" + relative + "\".");
        }

        if (written != entry.size)
            return Result::fail ("\"" + relative + "\" is cut short in the package.");

        if (crc.result() != entry.crc)
            return Result::fail ("\"" + relative + "\" is damaged in the package.");

        target.setLastModificationTime (entry.time);
    }

    return Result::ok();
}

Result checkSettingsFiles (const File& unpackedFolder)
{
    for (const auto& f : unpackedFolder.findChildFiles (File::findFiles, false, "*", File::FollowSymlinks::no))
    {
        if (! f.getFileName().endsWithIgnoreCase (".conf"))
            continue;

        // Strict UTF-8 first: the text is built from it only then.
        juce::MemoryBlock bytes;
        const auto read = OutsideText::readRegularFile (f, (size_t) Limits().maxTotalBytes, bytes);
        const auto isOurs = [&]
        {
            if (read != OutsideText::FileRead::ok || ! OutsideText::isStrictUtf8 (bytes.getData(), bytes.getSize()))
                return false;

            const auto doc = parseConfigFile (f, true);
            return doc != nullptr && doc->getTagName().equalsIgnoreCase (configRootTag);
        };

        if (! isOurs())
            return Result::fail ("\"" + f.getFileName() + "\" is not a settings file of ours.");
    }

    return Result::ok();
}

//==============================================================================
namespace
{
    /** The chosen file read whole, but only a regular file (after following
        links), without blocking and bounded on the opened file. */
    Outcome readPackage (const File& package, const Limits& limits, juce::MemoryBlock& bytes)
    {
        switch (OutsideText::readRegularFile (package, (size_t) limits.maxPackageBytes(), bytes))
        {
            case OutsideText::FileRead::ok:
                return outcome (Status::done, {});
            case OutsideText::FileRead::tooLarge:
                return outcome (Status::unreadablePackage, "The file is larger than any local data package.");
            case OutsideText::FileRead::missing:
                return outcome (Status::invalidPackage, "The file " + pathOf (package) + " does not exist.");
            case OutsideText::FileRead::notRegular:
                return outcome (Status::invalidPackage, pathOf (package) + " is no regular file.");
            case OutsideText::FileRead::unreadable:
            default:
                return outcome (Status::invalidPackage, "The file " + pathOf (package) + " could not be read.");
        }
    }
}

Outcome exportFolder (const File& dataFolder, const File& target, const Limits& limits, const StopRequest& stop)
{
    if (! hasMarker (dataFolder))
        return outcome (Status::noLocalData, "Error: Invalid local data structure.");

    if (target == File() || target.isDirectory())
        return outcome (Status::failedUnchanged, "The chosen file " + pathOf (target) + " cannot be written.");

    const auto scratch = freshSibling (dataFolder, "temp");
    if (scratch == File())
        return outcome (Status::failedUnchanged, "Could not create a working folder beside " + pathOf (dataFolder) + ".");

    ScratchFolder cleanup (scratch);

    {
        // A snapshot taken while no running plug-in writes its settings.
        FolderLocks locks (dataFolder);
        const auto copied = copyDataFiles (dataFolder, scratch, false, limits, stop, target);
        if (copied.failed())
            return outcome (Status::failedUnchanged, copied.getErrorMessage());
    }

    const auto packed = dataFilesIn (scratch);
    juce::ZipFile::Builder builder;
    for (const auto& f : packed)
        builder.addFile (f, 0, f.getRelativePathFrom (scratch).replaceCharacter (File::getSeparatorChar(), '/'));

    if (! target.getParentDirectory().isDirectory())
        return outcome (Status::failedUnchanged, "The folder " + pathOf (target.getParentDirectory()) + " does not exist.");

    if (shouldStop (stop))
        return outcome (Status::failedUnchanged, stopped().getErrorMessage());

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

    // Read back what was written, as an import would, before it may replace
    // anything.
    {
        juce::MemoryBlock bytes;
        std::vector<Entry> entries;
        if (readPackage (temp.getFile(), limits, bytes).status != Status::done
            || ! readContents (bytes, limits, entries).succeeded() || entries.size() != (size_t) packed.size()
            || std::none_of (entries.begin(), entries.end(), [] (const Entry& e) { return e.path == markerFileName; }))
            return outcome (Status::failedUnchanged, "The written package could not be read back.");
    }

    if (shouldStop (stop))
        return outcome (Status::failedUnchanged, stopped().getErrorMessage());

    if (! temp.overwriteTargetFileWithTemporary())
        return outcome (Status::failedUnchanged, "Could not replace " + pathOf (target) + ".");

    return outcome (Status::done, {});
}

Outcome importPackage (const File& package, const File& dataFolder, const Limits& limits, const StopRequest& stop)
{
    juce::MemoryBlock bytes;
    if (const auto read = readPackage (package, limits, bytes); ! read.succeeded())
        return read;

    std::vector<Entry> entries;
    if (const auto contents = readContents (bytes, limits, entries); ! contents.succeeded())
        return contents;

    if (entries.empty())
        return outcome (Status::invalidPackage, {});

    const auto scratch = freshSibling (dataFolder, "temp");
    if (scratch == File())
        return outcome (Status::failedUnchanged, "Could not create a working folder beside " + pathOf (dataFolder) + ".");

    ScratchFolder cleanup (scratch);

    const auto extracted = extractEntries (bytes, entries, scratch, limits, stop);
    bytes.reset();
    if (shouldStop (stop))
        return outcome (Status::failedUnchanged, stopped().getErrorMessage());
    if (extracted.failed())
        return outcome (Status::unreadablePackage, extracted.getErrorMessage());

    if (! hasMarker (scratch))
        return outcome (Status::invalidPackage, {});

    if (const auto settings = checkSettingsFiles (scratch); settings.failed())
        return outcome (Status::invalidPackage, settings.getErrorMessage());

    if (! dataFolder.isDirectory() && ! dataFolder.createDirectory())
        return outcome (Status::failedUnchanged, "Could not create " + pathOf (dataFolder) + ".");

    FolderLocks locks (dataFolder);

    const auto backup = backupFolderFor (dataFolder);
    const bool hadData = ! dataFilesIn (dataFolder).isEmpty();
    if (hadData)
    {
        const auto saved = makeBackup (dataFolder, backup, limits, stop);
        if (saved.failed())
            return outcome (Status::failedUnchanged, saved.getErrorMessage());
    }

    if (shouldStop (stop))
        return outcome (Status::failedUnchanged, stopped().getErrorMessage(), hadData ? backup : File());

    // From here on the replacement, or putting the backup back, runs to its
    // end: the folder is never left half replaced.
    auto replaced = clearDataFiles (dataFolder);
    if (replaced.wasOk())
        replaced = copyDataFiles (scratch, dataFolder, true, limits, {});

    if (replaced.wasOk())
        return outcome (Status::done, {}, hadData ? backup : File());

    // Put the previous data back from the verified backup.
    auto restored = clearDataFiles (dataFolder);
    if (restored.wasOk() && hadData)
        restored = copyDataFiles (backup, dataFolder, true, limits, {});

    if (restored.wasOk())
        return outcome (Status::failedRestored, replaced.getErrorMessage(), hadData ? backup : File());

    return outcome (Status::failedNotRestored, replaced.getErrorMessage(), hadData ? backup : File());
}

Outcome deleteFolder (const File& dataFolder)
{
    if (! dataFolder.exists() && ! dataFolder.isSymbolicLink())
        return outcome (Status::done, {});

    if (dataFolder.isSymbolicLink() || ! dataFolder.isDirectory())
        return outcome (Status::failedUnchanged, pathOf (dataFolder) + " is not a folder.");

    {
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
