#include "framework/editor/localdata/LocalDataPackage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using juce::File;
using juce::String;
using LocalDataPackage::Status;

/** A private root per test holding the data folder, so that everything an
    operation leaves beside the data folder is seen (and nothing of other
    tests running at the same time). */
class PackageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = File::getSpecialLocation (File::tempDirectory)
                   .getChildFile ("vell-package-tests")
                   .getChildFile (String (info->name()) + "-" + String (juce::Time::getHighResolutionTicks()));
        root.deleteRecursively();
        ASSERT_TRUE (root.createDirectory());
        data = root.getChildFile ("Quellwood Labs");
        ASSERT_TRUE (data.createDirectory());
        elsewhere = root.getChildFile ("packages");
        ASSERT_TRUE (elsewhere.createDirectory());
    }

    void TearDown() override { root.deleteRecursively (false); }

    static void write (const File& f, const String& text)
    {
        ASSERT_TRUE (f.getParentDirectory().createDirectory());
        ASSERT_TRUE (f.replaceWithText (text));
    }

    /** Every file and link below a folder: relative path → contents (a link
        as its target; a FIFO or device is never opened). */
    static std::map<String, String> snapshot (const File& folder)
    {
        std::map<String, String> s;
        for (const auto& f : folder.findChildFiles (File::findFilesAndDirectories, true, "*", File::FollowSymlinks::no))
        {
            const auto rel = f.getRelativePathFrom (folder);
            struct stat info {};
            ::lstat (f.getFullPathName().toRawUTF8(), &info);
            if (f.isSymbolicLink())
                s[rel] = "link->" + f.getLinkedTarget().getFullPathName();
            else if (S_ISREG (info.st_mode))
                s[rel] = f.loadFileAsString();
            else if (S_ISDIR (info.st_mode))
                s[rel + "/"] = {};
            else
                s[rel] = "special";
        }
        return s;
    }

    void fillOriginal()
    {
        write (data.getChildFile ("global.conf"), "<QuellwoodLabs version=\"1\"/>");
        write (data.getChildFile ("ZMK Vell.conf"), "<QuellwoodLabs><presets/></QuellwoodLabs>");
        write (data.getChildFile ("sub/one.txt"), "one");
        write (data.getChildFile (".global.conf.lock"), "");
    }

    File root, data, elsewhere;
};

/** Builds an archive from (name, contents) pairs; names are stored as
    given, contents byte for byte. */
File makeZip (const File& target, const std::vector<std::pair<String, std::string>>& entries, int compression = 0)
{
    juce::ZipFile::Builder builder;
    for (const auto& [name, bytes] : entries)
        builder.addEntry (new juce::MemoryInputStream (bytes.data(), bytes.size(), true), compression, name,
                          juce::Time::getCurrentTime());

    target.deleteFile();
    juce::FileOutputStream out (target);
    EXPECT_TRUE (builder.writeToStream (out, nullptr));
    return target;
}

/** Replaces every occurrence of some bytes in a file by as many others
    (entry names are stored twice, sizes and checksums in both headers). */
File patch (const File& f, const std::string& from, const std::string& to)
{
    EXPECT_EQ (from.size(), to.size());
    juce::MemoryBlock bytes;
    f.loadFileAsData (bytes);
    auto* p = static_cast<char*> (bytes.getData());
    for (size_t i = 0; i + from.size() <= bytes.getSize(); ++i)
        if (std::memcmp (p + i, from.data(), from.size()) == 0)
            std::memcpy (p + i, to.data(), to.size());
    f.replaceWithData (bytes.getData(), bytes.getSize());
    return f;
}

/** Changes the table-of-contents record of the entry of that name. */
File patchDirectoryRecord (const File& f, const std::string& name, const std::function<void (juce::uint8*)>& change)
{
    juce::MemoryBlock bytes;
    f.loadFileAsData (bytes);
    auto* p = static_cast<juce::uint8*> (bytes.getData());
    for (size_t i = 0; i + 46 + name.size() <= bytes.getSize(); ++i)
        if (p[i] == 0x50 && p[i + 1] == 0x4b && p[i + 2] == 0x01 && p[i + 3] == 0x02
            && std::memcmp (p + i + 46, name.data(), name.size()) == 0)
            change (p + i);
    f.replaceWithData (bytes.getData(), bytes.getSize());
    return f;
}

std::vector<LocalDataPackage::Entry> contentsOf (const File& zipFile)
{
    juce::MemoryBlock bytes;
    zipFile.loadFileAsData (bytes);
    std::vector<LocalDataPackage::Entry> entries;
    const auto read = LocalDataPackage::readContents (bytes, {}, entries);
    EXPECT_TRUE (read.succeeded()) << read.reason;
    return entries;
}

std::vector<String> entryNames (const File& zipFile)
{
    std::vector<String> names;
    for (const auto& e : contentsOf (zipFile))
        names.push_back (e.path);
    std::sort (names.begin(), names.end());
    return names;
}

/** Runs f on a thread of its own; a hang ends the test run with the case's
    name instead of waiting for the suite's timeout. */
template <typename Fn>
auto withoutHanging (const char* what, Fn&& f)
{
    auto result = std::async (std::launch::async, std::forward<Fn> (f));
    if (result.wait_for (std::chrono::seconds (30)) != std::future_status::ready)
    {
        std::fprintf (stderr, "hung: %s\n", what);
        std::_Exit (1);
    }
    return result.get();
}
} // namespace

TEST_F (PackageFixture, RoundTripRestoresEverythingAndBacksUpOnlyTheReplacedData)
{
    fillOriginal();
    // Links are never packed, neither the one to the root nor one to a file.
    ASSERT_TRUE (File::createSymbolicLink (data.getChildFile ("toRoot"), "/", false));
    ASSERT_TRUE (File::createSymbolicLink (data.getChildFile ("toFile"), data.getChildFile ("global.conf").getFullPathName(), false));

    const auto package = elsewhere.getChildFile ("local data.zip");
    write (package, "an earlier package that must be replaced");

    auto result = LocalDataPackage::exportFolder (data, package);
    ASSERT_TRUE (result.succeeded()) << result.reason;
    EXPECT_EQ (entryNames (package), (std::vector<String> { "ZMK Vell.conf", "global.conf", "sub/one.txt" }));

    // Stored, not compressed.
    for (const auto& e : contentsOf (package))
        EXPECT_FALSE (e.deflated) << e.path;

    // The import replaces the folder by the package: its links go too.
    auto original = snapshot (data);
    original.erase ("toRoot");
    original.erase ("toFile");

    // First change, then import: everything back, the changed data saved.
    write (data.getChildFile ("global.conf"), "<QuellwoodLabs version=\"2\"/>");
    write (data.getChildFile ("extra.txt"), "extra");
    ASSERT_TRUE (data.getChildFile ("sub/one.txt").deleteFile());
    auto changed = snapshot (data);

    result = LocalDataPackage::importPackage (package, data);
    ASSERT_TRUE (result.succeeded()) << result.reason;
    EXPECT_EQ (result.backup, LocalDataPackage::backupFolderFor (data));
    EXPECT_EQ (snapshot (data), original);

    // The backup holds exactly the replaced data files: no lock files, no
    // links, no folders left empty.
    auto expectedBackup = changed;
    for (const auto* gone : { ".global.conf.lock", "toRoot", "toFile", "sub/" })
        expectedBackup.erase (gone);
    EXPECT_EQ (snapshot (result.backup), expectedBackup);

    // A second import makes a new backup instead of merging into the first.
    write (data.getChildFile ("c.txt"), "c");
    changed = snapshot (data);
    result = LocalDataPackage::importPackage (package, data);
    ASSERT_TRUE (result.succeeded()) << result.reason;
    EXPECT_EQ (snapshot (data), original);
    EXPECT_FALSE (result.backup.getChildFile ("extra.txt").exists());
    EXPECT_EQ (result.backup.getChildFile ("c.txt").loadFileAsString(), "c");

    // Nothing else beside the data folder: the scratch folders are gone.
    EXPECT_EQ (root.getNumberOfChildFiles (File::findFilesAndDirectories), 3); // data, .old, packages
}

TEST_F (PackageFixture, HostilePackagesAreRefusedWithTheDataUntouched)
{
    fillOriginal();
    const auto outside = root.getChildFile ("escaped.txt");

    struct Case
    {
        const char* what;
        std::function<File (const File&)> make;
        Status expected;
        LocalDataPackage::Limits limits {};
    };

    const std::string marker = "<QuellwoodLabs/>";
    LocalDataPackage::Limits small;
    small.maxEntries = 4;
    small.maxTotalBytes = 1024 * 1024;

    // An entry named "placeholder" whose stored name is then put as raw
    // bytes of the same length.
    const auto withRawName = [&] (const File& f, const std::string& raw)
    {
        const std::string placeholder (raw.size(), 'q');
        makeZip (f, { { "global.conf", marker }, { String (placeholder), "x" } });
        return patch (f, placeholder, raw);
    };

    // A package whose global.conf (or another settings file) carries bytes.
    const auto carrying = [&] (const File& f, const String& name, const std::string& bytes)
    {
        if (name == "global.conf")
            return makeZip (f, { { "global.conf", bytes } });
        return makeZip (f, { { "global.conf", marker }, { name, bytes } });
    };

    const std::vector<Case> cases {
        // Names that would write outside the scratch folder or cannot be removed from it.
        { "a parent step", [&] (const File& f) { return makeZip (f, { { "global.conf", marker }, { "../escaped.txt", "x" } }); }, Status::unreadablePackage },
        { "a parent step inside", [&] (const File& f) { return makeZip (f, { { "global.conf", marker }, { "sub/../../escaped.txt", "x" } }); }, Status::unreadablePackage },
        { "an absolute name", [&] (const File& f) { return makeZip (f, { { "global.conf", marker }, { outside.getFullPathName(), "x" } }); }, Status::unreadablePackage },
        { "a backslash name", [&] (const File& f) { return makeZip (f, { { "global.conf", marker }, { "..\\escaped.txt", "x" } }); }, Status::unreadablePackage },
        { "a drive name", [&] (const File& f) { return makeZip (f, { { "global.conf", marker }, { "C:/escaped.txt", "x" } }); }, Status::unreadablePackage },
        { "a name of three dots", [&] (const File& f) { return makeZip (f, { { "global.conf", marker }, { "...", "x" } }); }, Status::unreadablePackage },
        { "a folder of four dots", [&] (const File& f) { return makeZip (f, { { "global.conf", marker }, { "..../x", "x" } }); }, Status::unreadablePackage },
        { "dots deeper down", [&] (const File& f) { return makeZip (f, { { "global.conf", marker }, { "sub/.../big", std::string (200 * 1024, 'x') } }); }, Status::unreadablePackage },
        { "a name twice", [&] (const File& f) { return makeZip (f, { { "global.conf", marker }, { "global.conf", "<other/>" } }); }, Status::unreadablePackage },
        // Names whose bytes are not strict UTF-8.
        { "a name that is not UTF-8", [&] (const File& f) { return withRawName (f, "\xff\xff\xff\xff\xff\xff\xff\xff"); }, Status::unreadablePackage },
        { "an overlong slash and dots", [&] (const File& f) { return withRawName (f, "a\xc0\xaf\xc0\xae\xc0\xae"); }, Status::unreadablePackage },
        { "an overlong NUL", [&] (const File& f) { return withRawName (f, "ab\xc0\x80.conf"); }, Status::unreadablePackage },
        { "an overlong three-byte form", [&] (const File& f) { return withRawName (f, "\xe0\x80\xafname"); }, Status::unreadablePackage },
        { "a surrogate", [&] (const File& f) { return withRawName (f, "\xed\xa0\x80name"); }, Status::unreadablePackage },
        // Links and special files inside the package.
        { "a link to the root", [&] (const File& f) {
              const auto src = f.getSiblingFile ("linksrc-root");
              src.createDirectory();
              write (src.getChildFile ("global.conf"), marker);
              File::createSymbolicLink (src.getChildFile ("root"), "/", true);
              juce::ZipFile::Builder b;
              b.addFile (src.getChildFile ("global.conf"), 0, "global.conf");
              b.addFile (src.getChildFile ("root"), 0, "root");
              juce::FileOutputStream out (f);
              b.writeToStream (out, nullptr);
              return f; }, Status::unreadablePackage },
        { "a link to the parent", [&] (const File& f) {
              const auto src = f.getSiblingFile ("linksrc-up");
              src.createDirectory();
              File::createSymbolicLink (src.getChildFile ("global.conf"), "..", true);
              juce::ZipFile::Builder b;
              b.addFile (src.getChildFile ("global.conf"), 0, "global.conf");
              juce::FileOutputStream out (f);
              b.writeToStream (out, nullptr);
              return f; }, Status::unreadablePackage },
        { "an entry marked as a FIFO", [&] (const File& f) {
              // JUCE writes external attributes of 0; the FIFO type goes in their top bits.
              makeZip (f, { { "global.conf", marker }, { "fifo-entry", "" } });
              return patchDirectoryRecord (f, "fifo-entry", [] (juce::uint8* record) { record[41] = 0x11; }); },
          Status::unreadablePackage },
        // Over the limits, or lying about the contents.
        { "a bomb", [&] (const File& f) {
              return makeZip (f, { { "global.conf", marker }, { "zeros", std::string (2 * 1024 * 1024, '0') } }, 9); },
          Status::unreadablePackage, small },
        { "a bomb that lies about its size", [&] (const File& f) {
              makeZip (f, { { "global.conf", marker }, { "zeros", std::string (2 * 1024 * 1024, '0') } }, 9);
              // Declare 10 bytes for the big entry in the table of contents.
              return patchDirectoryRecord (f, "zeros", [] (juce::uint8* record)
                                           { record[24] = 10, record[25] = record[26] = record[27] = 0; }); },
          Status::unreadablePackage, small },
        { "too many entries", [&] (const File& f) {
              return makeZip (f, { { "global.conf", marker }, { "a", "" }, { "b", "" }, { "c", "" }, { "d", "" } }); },
          Status::unreadablePackage, small },
        { "a file larger than any package", [&] (const File& f) {
              return makeZip (f, { { "global.conf", marker }, { "big", std::string (small.maxPackageBytes() + 1, 'b') } }); },
          Status::unreadablePackage, small },
        { "a damaged entry", [&] (const File& f) {
              makeZip (f, { { "global.conf", marker }, { "data.txt", "original contents" } });
              return patch (f, "original", "changed!"); }, Status::unreadablePackage },
        { "a truncated package", [&] (const File& f) {
              makeZip (f, { { "global.conf", marker }, { "ZMK Vell.conf", "presets" } });
              juce::MemoryBlock bytes;
              f.loadFileAsData (bytes);
              f.replaceWithData (bytes.getData(), bytes.getSize() - 40);
              return f; }, Status::invalidPackage },
        // Not a package at all.
        { "a file that is no zip", [&] (const File& f) { write (f, "just some text, named like a package"); return f; }, Status::invalidPackage },
        { "an empty file", [&] (const File& f) { write (f, ""); return f; }, Status::invalidPackage },
        { "a folder", [&] (const File& f) { f.createDirectory(); return f; }, Status::invalidPackage },
        { "a FIFO", [&] (const File& f) { ::mkfifo (f.getFullPathName().toRawUTF8(), 0600); return f; }, Status::invalidPackage },
        { "a link to a FIFO", [&] (const File& f) {
              const auto fifo = f.getSiblingFile ("the-fifo");
              ::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600);
              File::createSymbolicLink (f, fifo.getFullPathName(), true);
              return f; }, Status::invalidPackage },
        { "a link to a device", [&] (const File& f) { File::createSymbolicLink (f, "/dev/zero", true); return f; }, Status::invalidPackage },
        { "a missing file", [&] (const File& f) { return f; }, Status::invalidPackage },
        { "no marker", [&] (const File& f) { return makeZip (f, { { "ZMK Vell.conf", "presets" } }); }, Status::invalidPackage },
        { "the marker in a sub-folder", [&] (const File& f) { return makeZip (f, { { "sub/global.conf", marker } }); }, Status::invalidPackage },
        // Settings files our readers would not read back as ours.
        { "an overlong byte in global.conf", [&] (const File& f) { return carrying (f, "global.conf", "<QuellwoodLabs id=\"\xc0\xaf\"/>"); }, Status::invalidPackage },
        { "an overlong NUL in the presets", [&] (const File& f) { return carrying (f, "ZMK Vell.conf", "<QuellwoodLabs><presets name=\"a\xc0\x80\"/></QuellwoodLabs>"); }, Status::invalidPackage },
        { "an overlong byte in another product's file", [&] (const File& f) { return carrying (f, "Other.CONF", "<QuellwoodLabs x=\"\xe0\x80\x80\"/>"); }, Status::invalidPackage },
        { "a NUL in global.conf", [&] (const File& f) { return carrying (f, "global.conf", std::string ("<QuellwoodLabs/>\0", 17)); }, Status::invalidPackage },
        { "global.conf that is no XML", [&] (const File& f) { return carrying (f, "global.conf", "id=1"); }, Status::invalidPackage },
        { "global.conf with another root", [&] (const File& f) { return carrying (f, "global.conf", "<Other/>"); }, Status::invalidPackage },
        { "an empty global.conf", [&] (const File& f) { return carrying (f, "global.conf", ""); }, Status::invalidPackage },
        { "the presets with a document type", [&] (const File& f) {
              return carrying (f, "ZMK Vell.conf", "<!DOCTYPE x [<!ENTITY a \"b\">]><QuellwoodLabs/>"); }, Status::invalidPackage },
    };

    const auto before = snapshot (data);
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto package = c.make (elsewhere.getChildFile ("case" + String (n++) + ".zip"));
        const auto others = snapshot (elsewhere);

        const auto result = withoutHanging (c.what, [&] { return LocalDataPackage::importPackage (package, data, c.limits); });
        EXPECT_EQ (result.status, c.expected) << result.reason;
        EXPECT_FALSE (result.succeeded());
        EXPECT_EQ (snapshot (data), before);
        EXPECT_EQ (snapshot (elsewhere), others);
        EXPECT_FALSE (outside.exists());
        EXPECT_FALSE (LocalDataPackage::backupFolderFor (data).exists());
        // No scratch folder left: only the data folder and the packages.
        EXPECT_EQ (root.getNumberOfChildFiles (File::findFilesAndDirectories), 2);
    }
}

TEST_F (PackageFixture, CarriedSettingsFilesOfOursAreImported)
{
    fillOriginal();
    // Any case of the root and the extension, non-ASCII text, a ".conf"
    // below the top (no reader of ours looks there) and other files as
    // they are.
    const auto package = makeZip (elsewhere.getChildFile ("ours.zip"),
                                  { { "global.conf", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quellwoodlabs id=\"K\xc3\xb6ln \xf0\x9f\x8e\x9a\"/>" },
                                    { "ZMK Vell.Conf", "<QuellwoodLabs><presets/></QuellwoodLabs>" },
                                    { "notes/old.conf", "\xc0\xaf not ours, not read" },
                                    { "manual.pdf", std::string ("%PDF\0\xff", 6) } },
                                  9);
    const auto result = LocalDataPackage::importPackage (package, data);
    ASSERT_TRUE (result.succeeded()) << result.reason;
    EXPECT_EQ (data.getChildFile ("manual.pdf").getSize(), 6);
    EXPECT_TRUE (data.getChildFile ("notes/old.conf").existsAsFile());
}

TEST_F (PackageFixture, AStoppedOperationLeavesEverythingAsItWas)
{
    fillOriginal();
    const auto package = elsewhere.getChildFile ("p.zip");
    ASSERT_TRUE (LocalDataPackage::exportFolder (data, package).succeeded());
    write (data.getChildFile ("global.conf"), "<QuellwoodLabs version=\"2\"/>");
    const auto before = snapshot (data);

    // Each operation is stopped after each number of steps in turn, until
    // it runs through.
    const auto stopAfter = [] (int allowed)
    {
        return [asked = std::make_shared<int> (0), allowed] { return ++*asked > allowed; };
    };

    const auto earlier = elsewhere.getChildFile ("earlier.zip");
    write (earlier, "earlier package");
    for (int allowed = 0; ! LocalDataPackage::exportFolder (data, earlier, {}, stopAfter (allowed)).succeeded(); ++allowed)
    {
        ASSERT_LT (allowed, 100);
        EXPECT_EQ (earlier.loadFileAsString(), "earlier package");
        EXPECT_EQ (root.getNumberOfChildFiles (File::findFilesAndDirectories), 2);
    }

    for (int allowed = 0;; ++allowed)
    {
        SCOPED_TRACE (allowed);
        ASSERT_LT (allowed, 100);
        const auto imported = LocalDataPackage::importPackage (package, data, {}, stopAfter (allowed));
        // The data folder, the packages and a backup once one was made; never a scratch folder.
        EXPECT_EQ (root.getNumberOfChildFiles (File::findFilesAndDirectories),
                   LocalDataPackage::backupFolderFor (data).exists() ? 3 : 2);
        if (imported.succeeded())
            break;

        EXPECT_EQ (imported.status, Status::failedUnchanged) << imported.reason;
        EXPECT_EQ (snapshot (data), before);
    }

    EXPECT_EQ (data.getChildFile ("global.conf").loadFileAsString(), "<QuellwoodLabs version=\"1\"/>");
}

TEST_F (PackageFixture, ExportFailuresAreReportedAndKeepTheEarlierPackage)
{
    // No marker: nothing to export, nothing written.
    const auto target = elsewhere.getChildFile ("out.zip");
    auto result = LocalDataPackage::exportFolder (data, target);
    EXPECT_EQ (result.status, Status::noLocalData);
    EXPECT_FALSE (target.exists());

    fillOriginal();

    // A folder nobody may write into (as root, only /proc refuses).
    File readOnly = elsewhere.getChildFile ("read-only");
    ASSERT_TRUE (readOnly.createDirectory());
    ASSERT_TRUE (readOnly.setReadOnly (true, false));
    if (::geteuid() == 0)
        readOnly = File ("/proc");
    result = LocalDataPackage::exportFolder (data, readOnly.getChildFile ("vell-package.zip"));
    EXPECT_EQ (result.status, Status::failedUnchanged);
    EXPECT_TRUE (result.reason.isNotEmpty());
    EXPECT_FALSE (readOnly.getChildFile ("vell-package.zip").exists());

    // A failure part-way leaves the earlier package as it was.
    write (target, "earlier package");
    LocalDataPackage::Limits tiny;
    tiny.maxTotalBytes = 8;
    result = LocalDataPackage::exportFolder (data, target, tiny);
    EXPECT_EQ (result.status, Status::failedUnchanged);
    EXPECT_EQ (target.loadFileAsString(), "earlier package");

    // A target inside the data folder does not pack itself.
    const auto inside = data.getChildFile ("inside.zip");
    ASSERT_TRUE (LocalDataPackage::exportFolder (data, inside).succeeded());
    ASSERT_TRUE (LocalDataPackage::exportFolder (data, inside).succeeded());
    EXPECT_EQ (entryNames (inside), (std::vector<String> { "ZMK Vell.conf", "global.conf", "sub/one.txt" }));

    // No scratch folder left behind.
    EXPECT_EQ (root.getNumberOfChildFiles (File::findFilesAndDirectories), 2);
}

TEST_F (PackageFixture, DeleteKeepsTheLockFilesOfRunningPlugins)
{
    fillOriginal();
    ASSERT_TRUE (File::createSymbolicLink (data.getChildFile ("toRoot"), "/", false));

    auto result = LocalDataPackage::deleteFolder (data);
    ASSERT_TRUE (result.succeeded()) << result.reason;
    EXPECT_EQ (snapshot (data), (std::map<String, String> { { ".global.conf.lock", "" } }));
    EXPECT_TRUE (File ("/").isDirectory());

    // Importing after the deletion brings the data back without a backup.
    const auto package = makeZip (elsewhere.getChildFile ("p.zip"), { { "global.conf", "<QuellwoodLabs/>" } });
    result = LocalDataPackage::importPackage (package, data);
    ASSERT_TRUE (result.succeeded()) << result.reason;
    EXPECT_EQ (result.backup, File());
    EXPECT_EQ (data.getChildFile ("global.conf").loadFileAsString(), "<QuellwoodLabs/>");

    // Without lock files the folder itself goes.
    ASSERT_TRUE (data.getChildFile (".global.conf.lock").deleteFile());
    ASSERT_TRUE (LocalDataPackage::deleteFolder (data).succeeded());
    EXPECT_FALSE (data.exists());
}

TEST (PackageEntryNames, OnlyPlainRelativePathsPass)
{
    const LocalDataPackage::Limits limits;
    const auto check = [&] (const std::string& name, String& out)
    { return LocalDataPackage::isSafeEntryName (name.data(), name.size(), limits, out); };

    const std::vector<std::pair<std::string, String>> good {
        { "global.conf", "global.conf" }, { "sub/one.txt", "sub/one.txt" }, { "sub/", "sub" }, { ".hidden", ".hidden" },
        { "a..b", "a..b" }, { "..a", "..a" }, { "a.", "a." }, { "ZMK Vell.conf", "ZMK Vell.conf" },
        { "K\xc3\xb6ln/\xf0\x9f\x8e\x9a", String (juce::CharPointer_UTF8 ("K\xc3\xb6ln/\xf0\x9f\x8e\x9a")) },
    };
    for (const auto& [name, rel] : good)
    {
        String out;
        EXPECT_TRUE (check (name, out)) << name;
        EXPECT_EQ (out, rel);
    }

    const std::vector<std::string> bad {
        "", "/", "/etc/passwd", "..", "../x", "a/../../x", "a/..", "./x", "a//b", "a\\b", "C:/x", "c:x", "a\nb", "//server/x",
        // Dots only: skipped by folder walks, so never removable.
        "...", "....", "a/.../b", ".../", "sub/....",
        // Not strict UTF-8: overlong forms (of "/", ".", NUL), a surrogate,
        // beyond U+10FFFF, a cut sequence, a stray byte, a NUL.
        "a\xc0\xafx", "\xc0\xae\xc0\xae/x", "a\xc0\x80", "\xe0\x80\xaf", "\xf0\x80\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
        "a\xc3", "\xff", std::string ("a\0b", 3),
        String::repeatedString ("a/", 40).toStdString() + "x",
        std::string (2000, 'a'),
    };
    for (const auto& name : bad)
    {
        String out;
        EXPECT_FALSE (check (name, out)) << juce::String::toHexString (name.data(), (int) name.size());
    }
}

TEST_F (PackageFixture, AReplacementThatFailsPutsThePreviousDataBack)
{
    fillOriginal();
    // A running plug-in's lock file keeps the folder "sub" in place, so a
    // package that holds a file of that name cannot be put there.
    write (data.getChildFile ("sub/.x.conf.lock"), "");
    const auto before = snapshot (data);

    const auto package = makeZip (elsewhere.getChildFile ("clash.zip"), { { "global.conf", "<QuellwoodLabs new=\"1\"/>" },
                                                                          { "sub", "a file where a folder is" } });
    const auto result = LocalDataPackage::importPackage (package, data);
    EXPECT_EQ (result.status, Status::failedRestored) << result.reason;
    EXPECT_TRUE (result.reason.isNotEmpty());
    EXPECT_EQ (snapshot (data), before);
    EXPECT_EQ (result.backup.getChildFile ("sub/one.txt").loadFileAsString(), "one");
}
