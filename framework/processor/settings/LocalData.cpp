#include "framework/processor/settings/LocalData.h"

#include "framework/processor/state/StateChunk.h"
#include "framework/processor/support/OutsideText.h"

#include <cctype>
#include <cstdio>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
 #define VELL_HAS_FLOCK 1
#else
 #define VELL_HAS_FLOCK 0
#endif

const char* const configRootTag = "QuellwoodLabs";
const char* const setAsideInfix = ".unreadable-";

namespace
{
    // Our documents nest three or four levels, other plug-ins' elements a few
    // more; the parser recurses once per level, so a file nested without
    // bound would overflow the reading thread's stack.
    constexpr int maxConfigDepth = 256;

    // A preset carries one attribute per parameter and a few of its own, so
    // an element of ours has some dozens and a whole file a few hundred
    // different names. JUCE keeps every attribute name in one sorted,
    // process-wide pool where each new name costs time that grows with the
    // pool: a few megabytes of different names would take seconds to parse.
    constexpr int maxAttributesPerElement = 1024;
    constexpr size_t maxDistinctAttributeNames = 4096;

    // How long a writer waits for another process to finish its write.
    constexpr int interProcessWaitMs = 5000;

    juce::File dataFolder()
    {
        const auto redirected = juce::SystemStats::getEnvironmentVariable ("QUELLWOOD_LABS_DATA_DIR", {});
        if (redirected.isNotEmpty())
        {
            if (juce::File::isAbsolutePath (redirected))
                return juce::File (redirected);

            // A relative folder is taken from the working directory the
            // first time it is seen, not every time: hosts and file dialogs
            // change the working directory while the plug-in runs.
            static std::mutex lock;
            static juce::String given;
            static juce::File resolved;
            const std::lock_guard<std::mutex> guard (lock);
            if (redirected != given)
            {
                given = redirected;
                resolved = juce::File::getCurrentWorkingDirectory().getChildFile (redirected);
            }
            return resolved;
        }

        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Quellwood Labs");
    }

    bool isNameByte (unsigned char c)
    {
        return std::isalnum (c) != 0 || c == '_' || c == '-' || c == ':' || c == '.' || c >= 0x80;
    }

    /** Whether the start tags of a text use at most limit different
        attribute names (counted before the parser pools them). */
    bool attributeNamesWithin (const juce::String& text, size_t limit)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*> (text.toRawUTF8());
        const size_t size = text.getNumBytesAsUTF8();
        std::unordered_set<std::string> names;
        bool inTag = false;
        unsigned char quote = 0;

        for (size_t i = 0; i < size; ++i)
        {
            const auto c = bytes[i];

            if (! inTag)
            {
                // End tags, comments and declarations carry no attributes.
                inTag = c == '<' && i + 1 < size && bytes[i + 1] != '/' && bytes[i + 1] != '!' && bytes[i + 1] != '?';
                continue;
            }

            if (quote != 0)
            {
                quote = c == quote ? 0 : quote;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                inTag = false;
            }
            else if (c == '=')
            {
                size_t nameEnd = i;
                while (nameEnd > 0 && std::isspace (bytes[nameEnd - 1]) != 0)
                    --nameEnd;

                size_t nameStart = nameEnd;
                while (nameStart > 0 && isNameByte (bytes[nameStart - 1]))
                    --nameStart;

                names.emplace (reinterpret_cast<const char*> (bytes + nameStart), nameEnd - nameStart);
                if (names.size() > limit)
                    return false;
            }
        }

        return true;
    }

    /** Whether a text is shaped like a document we write, checked before
        the parser may see it. */
    bool shapedLikeOurs (const juce::String& text)
    {
        // Our files never carry a document type; one that does could make
        // the parser fetch other files or expand entities without bound.
        if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
            return false;

        const auto shape = StateChunk::scanMarkup (text, maxConfigDepth);
        return shape.deepest <= maxConfigDepth && shape.mostAttributes <= maxAttributesPerElement
            && ! StateChunk::hasInstructionAfterDeclaration (text)
            && ! StateChunk::hasIllFormedCharacterReference (text)
            && attributeNamesWithin (text, maxDistinctAttributeNames);
    }

    std::unique_ptr<juce::XmlElement> parseText (const juce::String& text)
    {
        return shapedLikeOurs (text) ? juce::parseXML (text) : nullptr;
    }

    /** The readers' checks on bytes we are about to write: the parser itself
        reads whatever JUCE's writer makes, so these are what could refuse it. */
    bool passesReaderChecks (const void* data, size_t size)
    {
        juce::String text;
        return size <= maxConfigFileBytes && OutsideText::decode (data, size, text) && shapedLikeOurs (text);
    }

    /** A document from bytes of outside: strict UTF-8 first, so that no
        overlong form or other ill-formed byte ever becomes a juce::String. */
    std::unique_ptr<juce::XmlElement> parseBytes (const void* data, size_t size)
    {
        juce::String text;
        if (! OutsideText::decode (data, size, text))
            return {};

        return parseText (text);
    }

    /** Where the last "</preset>" (any case) of the bytes ends; 0 when none. */
    size_t endOfLastPreset (const juce::MemoryBlock& bytes)
    {
        static const char closing[] = "</preset>";
        const size_t length = sizeof (closing) - 1;
        const auto* data = static_cast<const char*> (bytes.getData());

        for (size_t end = bytes.getSize(); end >= length; --end)
        {
            bool match = true;
            for (size_t k = 0; k < length && match; ++k)
                match = std::tolower ((unsigned char) data[end - length + k]) == closing[k];

            if (match)
                return end;
        }

        return 0;
    }

    /** A document cut short, closed after its last complete preset. The
        bytes are cut before they are decoded: a cut may split a character. */
    std::unique_ptr<juce::XmlElement> salvageTruncated (const juce::MemoryBlock& bytes)
    {
        const auto end = endOfLastPreset (bytes);
        if (end == 0)
            return {};

        juce::String text;
        if (! OutsideText::decode (bytes.getData(), end, text))
            return {};

        auto doc = parseText (text + "</presets></" + configRootTag + ">");
        return isConfigRoot (doc.get()) ? std::move (doc) : nullptr;
    }

    struct ConfigRead
    {
        OutsideText::FileRead status = OutsideText::FileRead::missing;
        std::unique_ptr<juce::XmlElement> doc;
        bool whole = false; ///< doc is the whole file, not a salvaged part
    };

    ConfigRead readConfig (const juce::File& file, bool salvage)
    {
        ConfigRead read;
        juce::MemoryBlock bytes;
        read.status = OutsideText::readRegularFile (file, maxConfigFileBytes, bytes);
        if (read.status != OutsideText::FileRead::ok)
            return read;

        read.doc = parseBytes (bytes.getData(), bytes.getSize());
        read.whole = read.doc != nullptr;
        if (read.doc == nullptr && salvage)
            read.doc = salvageTruncated (bytes);

        return read;
    }

    /** A free name beside file for setting it aside, dated now; none when
        even the numbered variants are taken. */
    juce::File setAsideName (const juce::File& file)
    {
        const auto base = file.getFileName() + setAsideInfix + juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");

        for (int n = 1; n <= 100; ++n)
        {
            const auto candidate = file.getSiblingFile (n == 1 ? base : base + "-" + juce::String (n));
            if (! candidate.exists() && ! candidate.isSymbolicLink())
                return candidate;
        }

        return {};
    }

    bool renameEntry (const juce::File& from, const juce::File& to)
    {
        // rename() moves a link, a FIFO or a device node as it is; JUCE's
        // move would fall back to copying, which reads a FIFO for ever.
        return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
    }
}

bool isConfigRoot (const juce::XmlElement* doc)
{
    return doc != nullptr && doc->getTagName().equalsIgnoreCase (configRootTag);
}

juce::String getLocalDataFile (const juce::String& name)
{
    const auto folder = dataFolder();
    return name.isEmpty() ? folder.getFullPathName() : folder.getChildFile (name).getFullPathName();
}

std::unique_ptr<juce::XmlElement> parseConfigFile (const juce::File& file, bool salvage)
{
    return readConfig (file, salvage).doc;
}

std::unique_ptr<juce::XmlElement> readConfigForWriting (const juce::File& file, bool& wholeFileIsOurs)
{
    auto read = readConfig (file, true);
    wholeFileIsOurs = read.whole && isConfigRoot (read.doc.get());
    if (isConfigRoot (read.doc.get()))
        return std::move (read.doc);

    return std::make_unique<juce::XmlElement> (configRootTag);
}

bool ensureLocalDataFolder()
{
    const juce::File folder (getLocalDataFile ({}));
    if (! folder.isDirectory())
        folder.createDirectory();
    return folder.isDirectory();
}

bool readConfigDocument (const juce::String& fileName, juce::String& pathOut, std::unique_ptr<juce::XmlElement>& doc)
{
    if (! ensureLocalDataFolder())
        return false;

    const juce::File file (getLocalDataFile (fileName));
    pathOut = file.getFullPathName();

    auto read = readConfig (file, false);
    if (read.status == OutsideText::FileRead::missing)
    {
        doc = std::make_unique<juce::XmlElement> (configRootTag);
        return true;
    }

    doc = std::move (read.doc);
    return isConfigRoot (doc.get());
}

bool writeConfigDocument (const juce::XmlElement& root, const juce::File& file)
{
    const auto current = readConfig (file, false);
    return writeConfigDocument (root, file, current.whole && isConfigRoot (current.doc.get()));
}

bool writeConfigDocument (const juce::XmlElement& root, const juce::File& file, bool wholeFileIsOurs)
{
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 255;

    juce::MemoryOutputStream text;
    root.writeTo (text, format);

    // Nothing is written that the readers would not take back: a document
    // that grew past their size limit (or holds anything else they refuse)
    // would be a save that loses every preset at the next load.
    if (text.getDataSize() > maxConfigFileBytes || ! root.getTagName().equalsIgnoreCase (configRootTag)
        || ! passesReaderChecks (text.getData(), text.getDataSize()))
        return false;

    // The stream's own status misses a short write (a full disk or a size
    // limit lets the first write through in part), so the written size is
    // checked before the temporary file may replace the target.
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk() || ! out.write (text.getData(), text.getDataSize()))
            return false;

        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    if (temp.getFile().getSize() != (juce::int64) text.getDataSize())
        return false;

    // What is there and is not a whole document of ours is the user's file
    // (another program's, one cut short, a link to a device): it is set
    // aside under a name that says why, never replaced.
    juce::File aside;
    if (! wholeFileIsOurs && file.exists())
    {
        // A file that cannot be opened at all (no permission, no
        // descriptors left) may be fine: it is left alone.
        juce::MemoryBlock ignored;
        if (OutsideText::readRegularFile (file, 0, ignored) == OutsideText::FileRead::unreadable)
            return false;

        aside = setAsideName (file);
        if (aside == juce::File() || ! renameEntry (file, aside))
            return false;
    }

    if (temp.overwriteTargetFileWithTemporary())
        return true;

    if (aside != juce::File())
        renameEntry (aside, file);

    return false;
}

//==============================================================================
struct ScopedDataFileLock::Entry
{
    std::recursive_mutex mutex;
    int depth = 0;
    int fd = -1;
    bool locked = false;
};

namespace
{
    ScopedDataFileLock::Entry& entryFor (const juce::String& path)
    {
        static std::mutex registryLock;
        static std::map<std::string, std::unique_ptr<ScopedDataFileLock::Entry>> entries;

        const std::lock_guard<std::mutex> guard (registryLock);
        auto& e = entries[path.toStdString()];
        if (e == nullptr)
            e = std::make_unique<ScopedDataFileLock::Entry>();
        return *e;
    }
}

ScopedDataFileLock::ScopedDataFileLock (const juce::File& target)
    : entry (&entryFor (target.getFullPathName()))
{
    entry->mutex.lock();

    if (entry->depth++ == 0)
    {
       #if VELL_HAS_FLOCK
        const auto folder = target.getParentDirectory();
        if (! folder.isDirectory())
            folder.createDirectory();

        const auto lockPath = folder.getChildFile ("." + target.getFileName() + ".lock").getFullPathName();
        entry->fd = ::open (lockPath.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);

        if (entry->fd >= 0)
        {
            // Polled rather than blocking, so that a host hung while holding
            // the lock cannot hang this one for good.
            for (int waited = 0; waited <= interProcessWaitMs; waited += 2)
            {
                if (::flock (entry->fd, LOCK_EX | LOCK_NB) == 0)
                {
                    entry->locked = true;
                    break;
                }

                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        }
       #endif
    }

    interProcess = entry->locked;
}

ScopedDataFileLock::~ScopedDataFileLock()
{
    if (--entry->depth == 0)
    {
       #if VELL_HAS_FLOCK
        if (entry->fd >= 0)
        {
            if (entry->locked)
                ::flock (entry->fd, LOCK_UN);
            ::close (entry->fd);
        }
       #endif
        entry->fd = -1;
        entry->locked = false;
    }

    entry->mutex.unlock();
}
