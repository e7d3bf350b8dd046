#include "framework/processor/settings/LocalData.h"

#include "framework/processor/state/StateChunk.h"

#include <map>
#include <mutex>
#include <string>
#include <thread>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
 #define VELL_HAS_FLOCK 1
#else
 #define VELL_HAS_FLOCK 0
#endif

const char* const configRootTag = "QuellwoodLabs";

namespace
{
    // Far beyond anything we write (ten presets and a few settings are a few
    // tens of kilobytes); a larger file is not one of ours and is not read.
    constexpr juce::int64 maxConfigFileSize = 32 * 1024 * 1024;

    // Our documents nest three or four levels, other plug-ins' elements a few
    // more; the parser recurses once per level, so a file nested without
    // bound would overflow the reading thread's stack.
    constexpr int maxConfigDepth = 256;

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

    std::unique_ptr<juce::XmlElement> parseText (const juce::String& text)
    {
        // Our files never carry a document type; one that does could make
        // the parser fetch other files or expand entities without bound.
        if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
            return {};

        if (StateChunk::scanMarkup (text, maxConfigDepth).deepest > maxConfigDepth
            || StateChunk::hasInstructionAfterDeclaration (text))
            return {};

        return juce::parseXML (text);
    }

    /** A document cut short, closed after its last complete preset. */
    std::unique_ptr<juce::XmlElement> salvageTruncated (const juce::String& text)
    {
        const int lastPresetEnd = text.toLowerCase().lastIndexOf ("</preset>");
        if (lastPresetEnd < 0)
            return {};

        auto doc = parseText (text.substring (0, lastPresetEnd + 9) + "</presets></" + configRootTag + ">");
        if (doc == nullptr || ! doc->getTagName().equalsIgnoreCase (configRootTag))
            return {};

        return doc;
    }
}

juce::String getLocalDataFile (const juce::String& name)
{
    const auto folder = dataFolder();
    return name.isEmpty() ? folder.getFullPathName() : folder.getChildFile (name).getFullPathName();
}

std::unique_ptr<juce::XmlElement> parseConfigFile (const juce::File& file, bool salvage)
{
    if (! file.existsAsFile() || file.getSize() > maxConfigFileSize)
        return {};

    const auto text = file.loadFileAsString();
    if (auto doc = parseText (text))
        return doc;

    return salvage ? salvageTruncated (text) : nullptr;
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

    if (file.exists())
    {
        doc = parseConfigFile (file, false);
        return doc != nullptr && doc->getTagName().equalsIgnoreCase (configRootTag);
    }

    doc = std::make_unique<juce::XmlElement> (configRootTag);
    return true;
}

bool writeConfigDocument (const juce::XmlElement& root, const juce::File& file)
{
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 255;

    juce::MemoryOutputStream text;
    root.writeTo (text, format);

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

    return temp.overwriteTargetFileWithTemporary();
}

juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const juce::String& tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    return nullptr;
}

bool findAttributeIgnoringCase (const juce::XmlElement& element, const juce::String& name, juce::String& value)
{
    if (name.isEmpty())
        return false;

    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        if (element.getAttributeName (i).equalsIgnoreCase (name))
        {
            value = element.getAttributeValue (i);
            return true;
        }
    }

    return false;
}

void setAttributeIgnoringCase (juce::XmlElement& element, const juce::String& name, const juce::String& value)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        if (element.getAttributeName (i).equalsIgnoreCase (name))
        {
            element.setAttribute (juce::Identifier (element.getAttributeName (i)), value);
            return;
        }
    }

    element.setAttribute (juce::Identifier (name), value);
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
