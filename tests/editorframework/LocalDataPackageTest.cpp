/*
 * Exercises export, import and deletion of a data folder through LocalDataPackage, each test
 * working inside a private temporary root. The fixture places the data folder "Quellwood Labs"
 * beside a "packages" folder, and snapshot turns a whole folder into a path-to-contents map, so a
 * folder's state before and after an operation can be compared in one equality check. makeZip
 * builds archives directly with JUCE's ZipFile::Builder, so tests can write hostile packages that
 * exportFolder would never produce. Tests check the result's status, reason and backup folder, and
 * count root's children to catch scratch folders left behind.
 */
#include "framework/editor/LocalDataPackage.h"

#include <gtest/gtest.h>

#include <map>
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
        // The root's name joins the test name with a high-resolution tick count, so concurrent
        // runs of the same test each get their own root.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = File::getSpecialLocation (File::tempDirectory)
                   .getChildFile ("vell-package-tests")
                   .getChildFile (String (info->name()) + "-" + String (juce::Time::getHighResolutionTicks()));
        // Clears anything left under the same name before createDirectory, so each test starts
        // from an empty root.
        root.deleteRecursively();
        ASSERT_TRUE (root.createDirectory());
        data = root.getChildFile ("Quellwood Labs");
        ASSERT_TRUE (data.createDirectory());
        elsewhere = root.getChildFile ("packages");
        ASSERT_TRUE (elsewhere.createDirectory());
    }

    // Passing false keeps the deletion from following links, which matters because some tests put
    // a link to / inside the data folder.
    void TearDown() override { root.deleteRecursively (false); }

    static void write (const File& f, const String& text)
    {
        // Creates the parent first so nested names such as "sub/one.txt" can be written in one
        // call.
        ASSERT_TRUE (f.getParentDirectory().createDirectory());
        ASSERT_TRUE (f.replaceWithText (text));
    }

    /** Every file and link below a folder: relative path → contents (a link
        as its target). */
    static std::map<String, String> snapshot (const File& folder)
    {
        std::map<String, String> s;
        // FollowSymlinks::no keeps the walk out of a link to /; a link is recorded by its target,
        // a folder under its path plus "/" with empty contents, so an emptied folder still shows
        // and "sub/" never collides with a file "sub".
        for (const auto& f : folder.findChildFiles (File::findFilesAndDirectories, true, "*", File::FollowSymlinks::no))
        {
            const auto rel = f.getRelativePathFrom (folder);
            if (f.isSymbolicLink())
                s[rel] = "link->" + f.getLinkedTarget().getFullPathName();
            else if (f.existsAsFile())
                s[rel] = f.loadFileAsString();
            else
                s[rel + "/"] = {};
        }
        return s;
    }

    void fillOriginal()
    {
        // global.conf holds the marker an export needs; the empty ".global.conf.lock" stands for a
        // running plug-in's lock file, which deletion keeps and backups leave out.
        write (data.getChildFile ("global.conf"), "<QuellwoodLabs version=\"1\"/>");
        write (data.getChildFile ("ZMK Vell.conf"), "<QuellwoodLabs><presets/></QuellwoodLabs>");
        write (data.getChildFile ("sub/one.txt"), "one");
        write (data.getChildFile (".global.conf.lock"), "");
    }

    File root, data, elsewhere;
};

/** Builds an archive from (name, contents) pairs; names are stored as given. */
File makeZip (const File& target, const std::vector<std::pair<String, String>>& entries, int compression = 0)
{
    // Compression 0 stores entries unpacked, and level 9 is used for the bomb cases; names go in
    // unchecked, so "../x" or absolute paths end up in the archive exactly as written.
    juce::ZipFile::Builder builder;
    for (const auto& [name, text] : entries)
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true),
                          compression, name, juce::Time::getCurrentTime());

    // Deleting first matters because a JUCE FileOutputStream on an existing file writes from its
    // end, which would append a second archive to the old bytes.
    target.deleteFile();
    juce::FileOutputStream out (target);
    EXPECT_TRUE (builder.writeToStream (out, nullptr));
    return target;
}

std::vector<String> entryNames (const File& zipFile)
{
    juce::ZipFile zip (zipFile);
    std::vector<String> names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.push_back (zip.getEntry (i)->filename);
    // Sorting makes the list independent of archive order; String ordering puts "ZMK Vell.conf"
    // before "global.conf" because uppercase sorts first.
    std::sort (names.begin(), names.end());
    return names;
}
} // namespace

TEST_F (PackageFixture, RoundTripRestoresEverythingAndBacksUpOnlyTheReplacedData)
{
    fillOriginal();
    // Links are never packed, neither the one to the root nor one to a file.
    ASSERT_TRUE (File::createSymbolicLink (data.getChildFile ("toRoot"), "/", false));
    ASSERT_TRUE (File::createSymbolicLink (data.getChildFile ("toFile"), data.getChildFile ("global.conf").getFullPathName(), false));

    const auto package = elsewhere.getChildFile ("local data.zip");
    // An earlier file at the target shows that export replaces it instead of failing or appending.
    write (package, "an earlier package that must be replaced");

    auto result = LocalDataPackage::exportFolder (data, package);
    ASSERT_TRUE (result.succeeded()) << result.reason;
    EXPECT_EQ (entryNames (package), (std::vector<String> { "ZMK Vell.conf", "global.conf", "sub/one.txt" }));

    // Stored, not compressed: the archive is larger than its contents.
    {
        juce::ZipFile zip (package);
        juce::int64 sum = 0;
        for (int i = 0; i < zip.getNumEntries(); ++i)
            sum += zip.getEntry (i)->uncompressedSize;
        // With stored entries, the headers make the archive at least as large as the sum of its
        // uncompressed sizes; compressed text could come out smaller.
        EXPECT_GE (package.getSize(), sum);
    }

    // The import replaces the folder by the package: its links go too.
    auto original = snapshot (data);
    // The links are not in the package, so after an import the folder should match the original
    // minus both links.
    original.erase ("toRoot");
    original.erase ("toFile");

    // First change, then import: everything back, the changed data saved.
    write (data.getChildFile ("global.conf"), "<QuellwoodLabs version=\"2\"/>");
    write (data.getChildFile ("extra.txt"), "extra");
    ASSERT_TRUE (data.getChildFile ("sub/one.txt").deleteFile());
    // This snapshot holds the data about to be replaced: version 2 of global.conf, extra.txt, the
    // lock file, both links and "sub/" left as an empty folder.
    auto changed = snapshot (data);

    result = LocalDataPackage::importPackage (package, data);
    ASSERT_TRUE (result.succeeded()) << result.reason;
    EXPECT_EQ (result.backup, LocalDataPackage::backupFolderFor (data));
    EXPECT_EQ (snapshot (data), original);

    // The backup holds exactly the replaced data files: no lock files, no
    // links, no folders left empty.
    auto expectedBackup = changed;
    // For example, the backup is expected to hold global.conf at version 2, "ZMK Vell.conf" and
    // extra.txt, and none of the four removed names.
    for (const auto* gone : { ".global.conf.lock", "toRoot", "toFile", "sub/" })
        expectedBackup.erase (gone);
    EXPECT_EQ (snapshot (result.backup), expectedBackup);

    // A second import makes a new backup instead of merging into the first.
    write (data.getChildFile ("c.txt"), "c");
    changed = snapshot (data);
    result = LocalDataPackage::importPackage (package, data);
    ASSERT_TRUE (result.succeeded()) << result.reason;
    EXPECT_EQ (snapshot (data), original);
    // extra.txt was already taken out of the data by the first import, so finding only c.txt shows
    // this backup is fresh rather than merged with the first one.
    EXPECT_FALSE (result.backup.getChildFile ("extra.txt").exists());
    EXPECT_EQ (result.backup.getChildFile ("c.txt").loadFileAsString(), "c");

    // Nothing else beside the data folder: the scratch folders are gone.
    EXPECT_EQ (root.getNumberOfChildFiles (File::findFilesAndDirectories), 3); // data, .old, packages
}

TEST_F (PackageFixture, HostilePackagesAreRefusedWithTheDataUntouched)
{
    fillOriginal();
    const auto outside = root.getChildFile ("escaped.txt");

    // limits defaults to the package's default Limits unless a case passes the tighter ones.
    struct Case
    {
        const char* what;
        std::function<File (const File&)> make;
        Status expected;
        LocalDataPackage::Limits limits {};
    };

    const String marker = "<QuellwoodLabs/>";
    // Four entries and 1 MiB in total: the bomb's 2 MiB of zeros and the five-entry archive each
    // go over one of these bounds.
    LocalDataPackage::Limits small;
    small.maxEntries = 4;
    small.maxTotalBytes = 1024 * 1024;

    // The two expected statuses split the cases: unreadablePackage for an archive whose entries or
    // sizes are refused, and invalidPackage for a file that cannot be opened as an archive at all,
    // or that lacks global.conf at its top level.
    const std::vector<Case> cases {
        { "a parent step", [&] (const File& f) { return makeZip (f, { { "global.conf", marker }, { "../escaped.txt", "x" } }); }, Status::unreadablePackage },
        { "a parent step inside", [&] (const File& f) { return makeZip (f, { { "global.conf", marker }, { "sub/../../escaped.txt", "x" } }); }, Status::unreadablePackage },
        { "an absolute name", [&] (const File& f) { return makeZip (f, { { "global.conf", marker }, { outside.getFullPathName(), "x" } }); }, Status::unreadablePackage },
        { "a backslash name", [&] (const File& f) { return makeZip (f, { { "global.conf", marker }, { "..\\escaped.txt", "x" } }); }, Status::unreadablePackage },
        { "a drive name", [&] (const File& f) { return makeZip (f, { { "global.conf", marker }, { "C:/escaped.txt", "x" } }); }, Status::unreadablePackage },
        { "a name twice", [&] (const File& f) { return makeZip (f, { { "global.conf", marker }, { "global.conf", "<other/>" } }); }, Status::unreadablePackage },
        { "a link to the root", [&] (const File& f) {
              // The link source sits beside the package in the packages folder; it is made before
              // the "others" snapshot, so it does not count as a change made by the import.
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
        { "a bomb", [&] (const File& f) {
              // Two MiB of one repeated character packs to a small archive at level 9 but unpacks
              // past small.maxTotalBytes.
              return makeZip (f, { { "global.conf", marker }, { "zeros", String::repeatedString ("0", 2 * 1024 * 1024) } }, 9); },
          Status::unreadablePackage, small },
        { "a bomb that lies about its size", [&] (const File& f) {
              makeZip (f, { { "global.conf", marker }, { "zeros", String::repeatedString ("0", 2 * 1024 * 1024) } }, 9);
              // Declare 10 bytes for the big entry in the table of contents.
              juce::MemoryBlock bytes;
              f.loadFileAsData (bytes);
              auto* p = static_cast<juce::uint8*> (bytes.getData());
              for (size_t i = 0; i + 46 < bytes.getSize(); ++i)
                  if (p[i] == 0x50 && p[i + 1] == 0x4b && p[i + 2] == 0x01 && p[i + 3] == 0x02
                      && String::fromUTF8 ((const char*) p + i + 46, 5) == "zeros")
                      p[i + 24] = 10, p[i + 25] = p[i + 26] = p[i + 27] = 0;
              // The archive still unpacks to 2 MiB while its table of contents declares a small
              // size, so a limit that trusted only the declared sizes would let it through.
              f.replaceWithData (bytes.getData(), bytes.getSize());
              return f; },
          Status::unreadablePackage, small },
        { "too many entries", [&] (const File& f) {
              // Five entries against small.maxEntries of 4.
              return makeZip (f, { { "global.conf", marker }, { "a", "" }, { "b", "" }, { "c", "" }, { "d", "" } }); },
          Status::unreadablePackage, small },
        { "a name that is not UTF-8", [&] (const File& f) {
              makeZip (f, { { "global.conf", marker }, { "bad-name", "x" } });
              juce::MemoryBlock bytes;
              f.loadFileAsData (bytes);
              auto* p = static_cast<char*> (bytes.getData());
              // Overwrites every stored copy of the name with 0xff bytes, which can never appear
              // in valid UTF-8.
              for (size_t i = 0; i + 8 <= bytes.getSize(); ++i)
                  if (std::memcmp (p + i, "bad-name", 8) == 0)
                      std::memset (p + i, 0xff, 8);
              f.replaceWithData (bytes.getData(), bytes.getSize());
              return f; }, Status::unreadablePackage },
        { "a truncated package", [&] (const File& f) {
              makeZip (f, { { "global.conf", marker }, { "ZMK Vell.conf", "presets" } });
              juce::MemoryBlock bytes;
              f.loadFileAsData (bytes);
              // Cutting the last 40 bytes breaks the archive's trailing directory, so the file no
              // longer opens as a complete archive.
              f.replaceWithData (bytes.getData(), bytes.getSize() - 40);
              return f; }, Status::invalidPackage },
        { "a file that is no zip", [&] (const File& f) { write (f, "just some text, named like a package"); return f; }, Status::invalidPackage },
        { "an empty file", [&] (const File& f) { write (f, ""); return f; }, Status::invalidPackage },
        { "no marker", [&] (const File& f) { return makeZip (f, { { "ZMK Vell.conf", "presets" } }); }, Status::invalidPackage },
        { "the marker in a sub-folder", [&] (const File& f) { return makeZip (f, { { "sub/global.conf", marker } }); }, Status::invalidPackage },
    };

    // Taken once: every case must leave the data exactly like this.
    const auto before = snapshot (data);
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto package = c.make (elsewhere.getChildFile ("case" + String (n++) + ".zip"));
        // Taken after the package is made, so it tests that the import itself writes nothing into
        // the packages folder.
        const auto others = snapshot (elsewhere);

        const auto result = LocalDataPackage::importPackage (package, data, c.limits);
        EXPECT_EQ (result.status, c.expected) << result.reason;
        EXPECT_FALSE (result.succeeded());
        EXPECT_EQ (snapshot (data), before);
        EXPECT_EQ (snapshot (elsewhere), others);
        EXPECT_FALSE (outside.exists());
        // A refused package must not even start a backup.
        EXPECT_FALSE (LocalDataPackage::backupFolderFor (data).exists());
        // No scratch folder left: only the data folder and the packages.
        EXPECT_EQ (root.getNumberOfChildFiles (File::findFilesAndDirectories), 2);
    }
}

TEST_F (PackageFixture, ExportFailuresAreReportedAndKeepTheEarlierPackage)
{
    // No marker: nothing to export, nothing written.
    const auto target = elsewhere.getChildFile ("out.zip");
    // The data folder is still empty, with no global.conf, so there is nothing to export.
    auto result = LocalDataPackage::exportFolder (data, target);
    EXPECT_EQ (result.status, Status::noLocalData);
    EXPECT_FALSE (target.exists());

    fillOriginal();

    // A folder nobody may write into (as root, only /proc refuses).
    File readOnly = elsewhere.getChildFile ("read-only");
    ASSERT_TRUE (readOnly.createDirectory());
    ASSERT_TRUE (readOnly.setReadOnly (true, false));
    // File permissions do not stop root from writing, so when running as root the test aims at
    // /proc instead.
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
    // Eight bytes is less than global.conf alone (28 characters), so the export fails part-way;
    // the earlier package must still read the same afterwards.
    result = LocalDataPackage::exportFolder (data, target, tiny);
    EXPECT_EQ (result.status, Status::failedUnchanged);
    EXPECT_EQ (target.loadFileAsString(), "earlier package");

    // A target inside the data folder does not pack itself.
    const auto inside = data.getChildFile ("inside.zip");
    ASSERT_TRUE (LocalDataPackage::exportFolder (data, inside).succeeded());
    // The second export runs while inside.zip from the first one already sits in the data folder,
    // so the entry list shows the target is never packed into itself.
    ASSERT_TRUE (LocalDataPackage::exportFolder (data, inside).succeeded());
    EXPECT_EQ (entryNames (inside), (std::vector<String> { "ZMK Vell.conf", "global.conf", "sub/one.txt" }));

    // No scratch folder left behind.
    EXPECT_EQ (root.getNumberOfChildFiles (File::findFilesAndDirectories), 2);
}

TEST_F (PackageFixture, DeleteKeepsTheLockFilesOfRunningPlugins)
{
    fillOriginal();
    // A link to / inside the data folder; after the deletion / must still be a directory, so the
    // deletion removed the link without following it.
    ASSERT_TRUE (File::createSymbolicLink (data.getChildFile ("toRoot"), "/", false));

    auto result = LocalDataPackage::deleteFolder (data);
    ASSERT_TRUE (result.succeeded()) << result.reason;
    EXPECT_EQ (snapshot (data), (std::map<String, String> { { ".global.conf.lock", "" } }));
    EXPECT_TRUE (File ("/").isDirectory());

    // Importing after the deletion brings the data back without a backup.
    const auto package = makeZip (elsewhere.getChildFile ("p.zip"), { { "global.conf", "<QuellwoodLabs/>" } });
    result = LocalDataPackage::importPackage (package, data);
    ASSERT_TRUE (result.succeeded()) << result.reason;
    // After the deletion only the lock file was left, so there was no data to back up and the
    // backup comes back as an empty File.
    EXPECT_EQ (result.backup, File());
    EXPECT_EQ (data.getChildFile ("global.conf").loadFileAsString(), "<QuellwoodLabs/>");

    // Without lock files the folder itself goes.
    ASSERT_TRUE (data.getChildFile (".global.conf.lock").deleteFile());
    // With the last lock file gone, deleteFolder removes the data folder itself.
    ASSERT_TRUE (LocalDataPackage::deleteFolder (data).succeeded());
    EXPECT_FALSE (data.exists());
}

TEST (PackageEntryNames, OnlyPlainRelativePathsPass)
{
    const LocalDataPackage::Limits limits;
    const std::vector<std::pair<String, String>> good {
        { "global.conf", "global.conf" }, { "sub/one.txt", "sub/one.txt" }, { "sub/", "sub" }, { ".hidden", ".hidden" },
        { "a..b", "a..b" }, { "ZMK Vell.conf", "ZMK Vell.conf" },
    };
    for (const auto& [name, rel] : good)
    {
        String out;
        EXPECT_TRUE (LocalDataPackage::isSafeEntryName (name, limits, out)) << name;
        // out receives the relative path with any trailing "/" dropped, as in "sub/" becoming
        // "sub"; "a..b" passes because ".." is refused only as a whole path component.
        EXPECT_EQ (out, rel);
    }

    for (const auto* name : { "", "/", "/etc/passwd", "..", "../x", "a/../../x", "a/..", "./x", "a//b", "a\\b", "C:/x",
                              "c:x", "a\nb", "//server/x" })
    {
        String out;
        EXPECT_FALSE (LocalDataPackage::isSafeEntryName (name, limits, out)) << name;
    }

    String out;
    // Forty "a/" steps plus "x" make a 41-component name, and the other is 2000 characters; the
    // default Limits must refuse both.
    EXPECT_FALSE (LocalDataPackage::isSafeEntryName (String::repeatedString ("a/", 40) + "x", limits, out));
    EXPECT_FALSE (LocalDataPackage::isSafeEntryName (String::repeatedString ("a", 2000), limits, out));
}

TEST_F (PackageFixture, AReplacementThatFailsPutsThePreviousDataBack)
{
    fillOriginal();
    // A running plug-in's lock file keeps the folder "sub" in place, so a
    // package that holds a file of that name cannot be put there.
    write (data.getChildFile ("sub/.x.conf.lock"), "");
    const auto before = snapshot (data);

    // The entry "sub" would have to become a file where the lock file keeps a folder, so the
    // replacement fails after the old data has been moved aside.
    const auto package = makeZip (elsewhere.getChildFile ("clash.zip"), { { "global.conf", "<QuellwoodLabs new=\"1\"/>" },
                                                                          { "sub", "a file where a folder is" } });
    const auto result = LocalDataPackage::importPackage (package, data);
    EXPECT_EQ (result.status, Status::failedRestored) << result.reason;
    EXPECT_TRUE (result.reason.isNotEmpty());
    EXPECT_EQ (snapshot (data), before);
    // The backup stays after a failed import and still holds the original nested file.
    EXPECT_EQ (result.backup.getChildFile ("sub/one.txt").loadFileAsString(), "one");
}
