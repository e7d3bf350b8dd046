// Files of the data folder that did not come from us: ill-formed UTF-8 at
// each place a file holds text, entries that are no regular files, files past
// the size limit, crowded files and foreign roots, through every reader and
// writer of "global.conf" and "ZMK Vell.conf" and through a processor's
// construction. Each must end without a crash or a hang, give the neutral
// result (nothing read), leave the user's entry as it was on every read, and
// have it set aside whole, under its own name, by the first write.
#include "tests/framework/DataFolderFixture.h"
#include "tests/framework/TestProductProcessor.h"

#include "framework/processor/presets/PresetStore.h"
#include "framework/processor/settings/GlobalSettings.h"

#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
const juce::String productFile = "ZMK Vell.conf";
const juce::String machineFile = "global.conf";
const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Long enough for a read that wrongly blocks to be told from a slow machine.
constexpr int watchdogMs = 20000;

/** Byte sequences that are not UTF-8: overlong forms of every length
    (JUCE's own check takes these), and the other ill-formed kinds. */
const std::pair<const char*, std::string> illFormed[] = {
    { "overlong NUL", "\xc0\x80" },
    { "overlong in two bytes", "\xc1\xbf" },
    { "overlong '/' in three bytes", "\xe0\x80\xaf" },
    { "overlong in three bytes, highest", "\xe0\x9f\xbf" },
    { "overlong in four bytes", "\xf0\x80\x80\x80" },
    { "overlong in four bytes, highest", "\xf0\x8f\xbf\xbf" },
    { "surrogate", "\xed\xa0\x80" },
    { "above U+10FFFF", "\xf4\x90\x80\x80" },
    { "lone continuation byte", "\x80" },
    { "sequence cut short", "\xe2\x82" },
};

/** A text with '@' where the hostile bytes go. */
std::string placeInto (std::string text, const std::string& bytes)
{
    const auto at = text.find ('@');
    return text.replace (at, 1, bytes);
}

/** Two user presets (slots 13 and 14 of the test manager) and a setting. */
std::string presetFile (const std::string& deleted, const std::string& name, const std::string& value,
                        const std::string& setting, const std::string& afterRoot)
{
    return declaration + "<QuellwoodLabs><presets>"
         + "<preset _No_=\"1000\" _Name_=\"" + name + "\" _Deleted_=\"" + deleted + "\" bandGain_1=\"" + value + "\"></preset>"
         + "<preset _No_=\"1001\" _Name_=\"Other\" bandGain_1=\"-2.0\"></preset>"
         + "</presets><rendering always_highest_quality=\"" + setting + "\"/></QuellwoodLabs>" + afterRoot;
}

/** The presets of the file as a fresh manager reads them. */
std::unique_ptr<ParamManager> readPresets (bool& read)
{
    auto m = makeTestManager();
    read = loadUserPresetsFromFile (*m, productFile);
    return m;
}

bool readsBackWith (const juce::String& name, int slot)
{
    bool read = false;
    const auto m = readPresets (read);
    return read && m->workingPresets[(size_t) slot].name == name;
}

bool saveNewPreset()
{
    auto m = makeTestManager();
    m->currentPreset = 16;
    m->workingPresets[16].name = "New";
    return savePresetToStore (*m, productFile) && readsBackWith ("New", 16);
}

juce::String settingOf (const juce::String& fileName)
{
    GlobalSettings settings (fileName);
    juce::String value;
    settings.getValue ("rendering", "always_highest_quality", value);
    return value;
}

juce::String openGlOf (const juce::String& fileName)
{
    GlobalParamList list;
    fillMachineSettings (list);
    list.loadFromFile (fileName);
    return list.getParameter (2).getText();
}

/** A reader that wrongly takes a device's endless bytes ends at this bound
    in the child instead of taking the machine's memory. */
void boundMemoryGrowth()
{
    const auto pages = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), " ", {})[0].getLargeIntValue();
    const rlim_t limit = (rlim_t) pages * (rlim_t) ::sysconf (_SC_PAGESIZE) + ((rlim_t) 1 << 30);
    const struct rlimit bound { limit, limit };
    ::setrlimit (RLIMIT_AS, &bound);
}

/** A valid document of ours whose size is exactly bytes (padded with
    white space inside the root). */
std::string ourFileOfSize (size_t bytes)
{
    const std::string head = declaration + "<QuellwoodLabs><presets><preset _No_=\"1000\" _Name_=\"Mine\" bandGain_1=\"3.0\"/></presets>";
    const std::string tail = "<rendering always_highest_quality=\"yes\"/></QuellwoodLabs>";
    return head + std::string (bytes - head.size() - tail.size(), ' ') + tail;
}

std::string crowdedElement (int attributes, int distinctNames)
{
    std::string text = declaration + "<QuellwoodLabs><presets><preset _No_=\"1000\" _Name_=\"Mine\" bandGain_1=\"3.0\"";
    for (int i = 0; i < attributes; ++i)
        text += " a" + std::to_string (i % distinctNames) + "=\"0\"";
    return text + "/></presets><rendering always_highest_quality=\"yes\"/></QuellwoodLabs>";
}

/** What a folder entry is, to compare the one set aside with the original:
    its kind, a link's target, and a regular file's bytes. */
struct EntryShape
{
    mode_t kind = 0;
    std::string linkTarget;
    std::string bytes;

    bool operator== (const EntryShape& other) const
    {
        return kind == other.kind && linkTarget == other.linkTarget && bytes == other.bytes;
    }
};

EntryShape shapeOf (const juce::File& f)
{
    EntryShape shape;
    struct stat info {};
    if (::lstat (f.getFullPathName().toRawUTF8(), &info) != 0)
        return shape;

    shape.kind = info.st_mode & S_IFMT;
    if (S_ISLNK (info.st_mode))
    {
        char target[4096] = {};
        const auto n = ::readlink (f.getFullPathName().toRawUTF8(), target, sizeof (target) - 1);
        shape.linkTarget.assign (target, n > 0 ? (size_t) n : 0);
    }
    else if (S_ISREG (info.st_mode))
    {
        juce::MemoryBlock block;
        f.loadFileAsData (block);
        shape.bytes.assign (static_cast<const char*> (block.getData()), block.getSize());
    }

    return shape;
}

/** Entries that are not ours, made in place of a file of the folder. */
struct Intruder
{
    const char* what;
    std::function<void (const juce::File&)> make;
};

std::vector<Intruder> intruders (const juce::File& folder)
{
    const auto writeText = [] (const std::string& text)
    {
        return [text] (const juce::File& f) { f.replaceWithData (text.data(), text.size()); };
    };

    return {
        { "a FIFO", [] (const juce::File& f) { ::mkfifo (f.getFullPathName().toRawUTF8(), 0644); } },
        { "a link to a FIFO", [folder] (const juce::File& f)
          {
              const auto target = folder.getChildFile ("elsewhere.fifo");
              ::mkfifo (target.getFullPathName().toRawUTF8(), 0644);
              target.createSymbolicLink (f, true);
          } },
        { "a link to /dev/zero", [] (const juce::File& f) { juce::File ("/dev/zero").createSymbolicLink (f, true); } },
        { "a folder", [] (const juce::File& f) { f.createDirectory(); } },
        { "a file one byte over the size limit", writeText (ourFileOfSize (maxConfigFileBytes + 1)) },
        { "a foreign root", writeText (declaration + "<Other><presets><preset _No_=\"1000\" _Name_=\"Mine\"/></presets>"
                                       "<rendering always_highest_quality=\"yes\"/><useOpenGL>yes</useOpenGL></Other>") },
        { "thousands of different attribute names", writeText (crowdedElement (5000, 5000)) },
        { "an element crowded with attributes", writeText (crowdedElement (2000, 10)) },
    };
}
} // namespace

using HostileDataFiles = DataFolderFixture;

TEST_F (HostileDataFiles, IllFormedBytesInTheProductFile)
{
    struct Place
    {
        const char* where;
        std::string text;
        bool presetsBeforeItRead; // the presets before the bytes are salvaged
    };

    const Place places[] = {
        { "after the declaration", declaration + "@" + presetFile ("0", "Mine", "3.0", "yes", "").substr (declaration.size()), false },
        { "in a preset's _Deleted_", presetFile ("@0", "Mine", "3.0", "yes", ""), false },
        { "in a preset's name", presetFile ("0", "Mi@ne", "3.0", "yes", ""), false },
        { "in a preset's value", presetFile ("0", "Mine", "3.@0", "yes", ""), false },
        { "in a setting after the presets", presetFile ("0", "Mine", "3.0", "y@es", ""), true },
        { "after the root", presetFile ("0", "Mine", "3.0", "yes", "@"), true },
    };

    for (const auto& place : places)
    {
        for (const auto& [form, bytes] : illFormed)
        {
            SCOPED_TRACE (juce::String (place.where) + ", " + form);
            folder.deleteRecursively();
            ASSERT_TRUE (folder.createDirectory());

            writeBytes (productFile, placeInto (place.text, bytes));
            const auto original = bytesOf (file (productFile));

            // Readers: nothing of the file, or only the presets before the
            // bytes; the settings document takes nothing.
            bool read = false;
            const auto m = readPresets (read);
            EXPECT_EQ (read, place.presetsBeforeItRead);
            EXPECT_EQ (m->workingPresets[13].name, place.presetsBeforeItRead ? "Mine" : "USER001");
            EXPECT_EQ (findFreeUserPresetSlot (*m, productFile), place.presetsBeforeItRead ? 15 : 13);
            m->currentPreset = 13;
            m->reloadPresetFromStore (productFile);
            EXPECT_TRUE (std::isfinite (m->getParameter (0).getPlainValue()));
            EXPECT_EQ (settingOf (productFile), "");
            EXPECT_EQ (bytesOf (file (productFile)), original);

            // The first write sets the file aside as it was.
            EXPECT_TRUE (saveNewPreset());
            const auto aside = setAside (productFile);
            ASSERT_EQ (aside.size(), 1);
            EXPECT_EQ (bytesOf (aside[0]), original);
            EXPECT_EQ (readsBackWith ("Mine", 13), place.presetsBeforeItRead);
        }
    }
}

TEST_F (HostileDataFiles, IllFormedBytesInTheMachineSettings)
{
    const std::string places[] = {
        declaration + "@<QuellwoodLabs><useOpenGL>yes</useOpenGL></QuellwoodLabs>",
        declaration + "<QuellwoodLabs><useOpenGL>y@es</useOpenGL></QuellwoodLabs>",
        declaration + "<QuellwoodLabs><useOpenGL>yes</useOpenGL><OtherPlugin mode=\"@\"/></QuellwoodLabs>",
        declaration + "<QuellwoodLabs><useOpenGL>yes</useOpenGL><Other@Plugin/></QuellwoodLabs>",
        declaration + "<QuellwoodLabs><useOpenGL>yes</useOpenGL></QuellwoodLabs>@",
    };

    for (const auto& place : places)
    {
        for (const auto& [form, bytes] : illFormed)
        {
            SCOPED_TRACE (juce::String (place.substr (declaration.size())) + ", " + form);
            folder.deleteRecursively();
            ASSERT_TRUE (folder.createDirectory());
            writeBytes (machineFile, placeInto (place, bytes));
            const auto original = bytesOf (file (machineFile));

            GlobalParamList list;
            fillMachineSettings (list);
            list.loadFromFile (machineFile);
            EXPECT_EQ (list.getParameter (2).getText(), "no");
            EXPECT_EQ (bytesOf (file (machineFile)), original);

            list.getParameter (1).setFromText ("150");
            ASSERT_TRUE (list.save());
            const auto aside = setAside (machineFile);
            ASSERT_EQ (aside.size(), 1);
            EXPECT_EQ (bytesOf (aside[0]), original);

            GlobalParamList back;
            fillMachineSettings (back);
            back.loadFromFile (machineFile);
            EXPECT_EQ (back.getParameter (1).getText(), "150");
        }
    }
}

// Every reader runs in a child process under a watchdog: one that blocks on a
// FIFO fails the test instead of hanging the run. Each intruder is made in
// place of one file; use (in the child) reads and writes through it and
// returns a bit for each thing that went wrong.
class HostileEntries : public DataFolderFixture
{
protected:
    template <typename Use>
    void forEachIntruderAt (const juce::String& name, Use&& use)
    {
        for (const auto& intruder : intruders (folder))
        {
            SCOPED_TRACE (intruder.what);
            folder.deleteRecursively();
            ASSERT_TRUE (folder.createDirectory());
            intruder.make (file (name));
            const auto original = shapeOf (file (name));

            const int failures = inChildProcessWithin (watchdogMs, [&]
            {
                boundMemoryGrowth();
                return use ([&] { return shapeOf (file (name)) == original; });
            });

            // Kept whole, under a name of its own.
            EXPECT_EQ (failures, 0);
            const auto aside = setAside (name);
            ASSERT_EQ (aside.size(), 1);
            EXPECT_TRUE (shapeOf (aside[0]) == original);
        }
    }
};

TEST_F (HostileEntries, InPlaceOfTheProductFile)
{
    forEachIntruderAt (productFile, [] (auto untouched)
    {
        int failed = 0;
        bool read = true;
        const auto m = readPresets (read);
        failed |= read || m->workingPresets[13].name != "USER001" ? 1 : 0;
        failed |= findFreeUserPresetSlot (*m, productFile) != 13 ? 2 : 0;
        failed |= settingOf (productFile).isNotEmpty() ? 4 : 0;
        failed |= untouched() ? 0 : 8;

        // The constructor reads both files and writes the product file's
        // missing settings: the intruder goes aside first.
        {
            TestProductProcessor p;
            failed |= p.getManager().workingPresets[3].name != "USER001" ? 16 : 0;
        }
        failed |= settingOf (productFile) != "no" ? 32 : 0;
        failed |= ! saveNewPreset() ? 64 : 0;
        return failed;
    });
}

TEST_F (HostileEntries, InPlaceOfTheMachineSettings)
{
    forEachIntruderAt (machineFile, [] (auto untouched)
    {
        int failed = 0;
        {
            TestProductProcessor p;
            failed |= p.getGlobalParamList().getParameter (2).getText() != "no" ? 1 : 0;
        }
        failed |= openGlOf (machineFile) != "no" ? 2 : 0;
        failed |= untouched() ? 0 : 4; // reading leaves it

        GlobalParamList list;
        fillMachineSettings (list);
        list.loadFromFile (machineFile);
        list.getParameter (2).setFromText ("yes");
        failed |= ! list.save() ? 8 : 0;
        failed |= openGlOf (machineFile) != "yes" ? 16 : 0;
        return failed;
    });
}

// What is written must read back: a document the readers would refuse (past
// the size limit above all) is not written, and the file there stays as it
// was; a file at the limit is still read.
TEST_F (HostileDataFiles, NothingIsWrittenThatTheReadersRefuse)
{
    writeBytes (productFile, ourFileOfSize (maxConfigFileBytes));
    bool read = false;
    EXPECT_EQ (readPresets (read)->workingPresets[13].name, "Mine");
    EXPECT_EQ (settingOf (productFile), "yes");

    // A compact file within the limit whose rewrite (indented, wrapped at
    // 255 characters) would not be.
    std::string compact = declaration + "<QuellwoodLabs><presets><preset _No_=\"1000\" _Name_=\"Mine\" bandGain_1=\"3.0\"/></presets>";
    const std::string pad = "<pad/>";
    while (compact.size() + pad.size() + 64 < maxConfigFileBytes)
        compact += pad;
    compact += "<rendering always_highest_quality=\"yes\"/></QuellwoodLabs>";
    writeBytes (productFile, compact);

    auto rewritten = parseConfigFile (file (productFile), false);
    ASSERT_NE (rewritten, nullptr);
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 255;
    ASSERT_GT ((size_t) rewritten->toString (format).getNumBytesAsUTF8(), maxConfigFileBytes);

    EXPECT_FALSE (saveNewPreset());
    auto m = makeTestManager();
    m->currentPreset = 13;
    EXPECT_FALSE (deleteUserPreset (*m, productFile, 13));
    GlobalSettings settings (productFile);
    EXPECT_FALSE (settings.setValue ("rendering", "always_highest_quality", "no"));
    EXPECT_EQ (settingOf (productFile), "yes");

    EXPECT_EQ (bytesOf (file (productFile)), compact);
    EXPECT_TRUE (setAside (productFile).isEmpty());
    EXPECT_TRUE (readsBackWith ("Mine", 13));

    // An entry without a number ahead of the saved one would fill its slot
    // first: the save would never come back, so it is not reported as one.
    writeFile (productFile, "<QuellwoodLabs><presets>" + juce::String::repeatedString ("<preset _Name_=\"x\"/>", 17)
                                + "</presets></QuellwoodLabs>");
    const auto before = bytesOf (file (productFile));
    EXPECT_FALSE (saveNewPreset());
    EXPECT_EQ (bytesOf (file (productFile)), before);
}
