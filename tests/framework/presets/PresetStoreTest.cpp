// The user-preset store in "ZMK Vell.conf": round trips, numbering rules,
// broken files, failed writes and writers in other threads and processes.
#include "tests/framework/DataFolderFixture.h"

#include "framework/processor/settings/GlobalSettings.h"
#include "framework/processor/presets/PresetStore.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// The preset store and GlobalSettings both use this one file, so the tests also check that each
// keeps the other's content when it rewrites the file.
const juce::String settingsFile = "ZMK Vell.conf";

/** Saves the live values of a manager as the given slot under a name. */
bool saveAs (ParamManager& m, int slot, const juce::String& name, double gain)
{
    // savePresetToStore gets no slot argument, so the slot to save is chosen only through
    // currentPreset, which must be set before the save.
    m.currentPreset = slot;
    setPlain (m, 0, gain);
    m.workingPresets[(size_t) slot].name = name;
    return savePresetToStore (m, settingsFile);
}

double gainOfSlot (ParamManager& m, int slot)
{
    // Slots hold normalised values. Converting with parameter 0's own range lets the tests compare
    // gains in plain units, such as -6.0.
    return m.getParameter (0).toPlain (m.workingPresets[(size_t) slot].getValue (0));
}

/** Runs body in a child process and returns its exit code. */
template <typename Body>
int inChildProcess (Body&& body)
{
    // Side effects like a file-size limit stay in the child. _exit ends the child with body's
    // result without running the parent's exit handlers or test teardown a second time.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit (body());

    int status = 0;
    ::waitpid (pid, &status, 0);
    // 100 stands for a child that did not exit normally, for example one killed by a signal. It
    // stays apart from small failure counts such as 6.
    return WIFEXITED (status) ? WEXITSTATUS (status) : 100;
}
}

using PresetStore = DataFolderFixture;

TEST_F (PresetStore, SavedPresetsReadBackEqual)
{
    auto m = makeTestManager();
    setPlain (*m, 1, 2.0);
    setPlain (*m, 2, 2612.0);
    setPlain (*m, 3, 0.7071067811865476);
    // Slot 15 is the third user slot. Parameters 1 to 3 are set beforehand so the saved entry
    // carries more than the gain.
    ASSERT_TRUE (saveAs (*m, 15, "Air", -2.5));
    EXPECT_TRUE (m->workingPresets[15].hasContent);
    // A successful save marks the slot as filled and flags the preset names as changed.
    EXPECT_TRUE (m->presetNamesChanged);

    auto fresh = makeTestManager();
    ASSERT_TRUE (loadUserPresetsFromFile (*fresh, settingsFile));
    EXPECT_EQ (fresh->workingPresets[15].name, "Air");
    // The display text is what is read back, so values come back as shown.
    for (int i = 0; i < 4; ++i)
    {
        const auto& p = m->getParameter (i);
        // The file stores display text, not the exact float. Comparing the text each side shows
        // tolerates the rounding that a round trip through text brings.
        EXPECT_EQ (p.normalisedToText (fresh->workingPresets[15].getValue (i)),
                   p.normalisedToText (m->workingPresets[15].getValue (i))) << i;
    }

    // Reload brings the file's entry back after local edits.
    fresh->currentPreset = 15;
    setPlain (*fresh, 0, 11.0);
    // Local edits to the current slot are thrown away. The file's entry is read again, which
    // restores the gain and name and clears the modified flag.
    fresh->reloadPresetFromStore (settingsFile);
    EXPECT_NEAR (plainOf (*fresh, 0), -2.5, 1.0e-5);
    EXPECT_EQ (fresh->workingPresets[15].name, "Air");
    EXPECT_FALSE (fresh->workingPresets[15].modified);

    // The file is ours: declaration, root, one "presets", numbered entry.
    auto doc = juce::parseXML (file (settingsFile));
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getTagName(), "QuellwoodLabs");
    // User slot numbers are offset so that slot 13 is 1000 and slot 14 is 1001. Slot 15 is
    // therefore written as "1002".
    EXPECT_EQ (doc->getChildByName ("presets")->getChildElement (0)->getStringAttribute ("_No_"), "1002");
}

TEST_F (PresetStore, NumberingDeletingAndFreeSlots)
{
    auto m = makeTestManager();
    // The user slots run from 13 to 22, ten in all. On an empty store, the first free one is 13.
    EXPECT_EQ (findFreeUserPresetSlot (*m, settingsFile), 13);

    // Gains run from -2 for slot 13 up to 7 for slot 22, so each slot holds a different value.
    for (int slot = 13; slot < 23; ++slot)
        ASSERT_TRUE (saveAs (*m, slot, "P" + juce::String (slot), slot - 15.0));
    // -1 means that all ten user slots hold entries.
    EXPECT_EQ (findFreeUserPresetSlot (*m, settingsFile), -1);

    ASSERT_TRUE (deleteUserPreset (*m, settingsFile, 17));
    EXPECT_EQ (findFreeUserPresetSlot (*m, settingsFile), 17);

    auto fresh = makeTestManager();
    loadUserPresetsFromFile (*fresh, settingsFile);
    // A deleted entry reads back with the default name of its slot. Slot 17 is the fifth user
    // slot, hence "USER005".
    EXPECT_EQ (fresh->workingPresets[17].name, "USER005");
    EXPECT_EQ (fresh->workingPresets[18].name, "P18");

    // Saving the deleted slot revives its entry instead of adding one.
    ASSERT_TRUE (saveAs (*m, 17, "Again", 1.0));
    auto doc = juce::parseXML (file (settingsFile));
    // Ten entries still: the deleted entry for slot 17 was reused, not joined by an eleventh.
    EXPECT_EQ (doc->getChildByName ("presets")->getNumChildElements(), 10);
    EXPECT_EQ (findFreeUserPresetSlot (*m, settingsFile), -1);

    // Deleting a slot without an entry rewrites the file unchanged.
    ASSERT_TRUE (deleteUserPreset (*m, settingsFile, 5));
    const auto rewritten = juce::parseXML (file (settingsFile));
    EXPECT_EQ (rewritten->getChildByName ("presets")->getNumChildElements(), 10);
}

TEST_F (PresetStore, EntriesThatNameTheDefaultSlotOrCarryNoNumber)
{
    // "_No_" 1 addresses slot 0, the default slot. An entry with that number replaces the
    // default's name and values.
    writeFile (settingsFile,
               "<QuellwoodLabs><presets>"
               "<preset _No_=\"1\" _Name_=\"My Default\" bandGain_1=\"4.0\"/>"
               "</presets></QuellwoodLabs>");
    auto m = makeTestManager();
    loadUserPresetsFromFile (*m, settingsFile);
    EXPECT_EQ (m->workingPresets[0].name, "My Default");
    EXPECT_NEAR (gainOfSlot (*m, 0), 4.0, 1.0e-5);

    // Without numbers entries fill the slots in order, factory document style.
    auto factory = juce::parseXML ("<presets><preset _Name_=\"A\"><QuellwoodLabs bandGain_1=\"1\"/></preset>"
                                   "<preset _Name_=\"B\"><QuellwoodLabs bandGain_1=\"2\"/></preset>"
                                   "<preset _Deleted_=\"yes\" _Name_=\"gone\"/>"
                                   "<preset _Name_=\"C\"><QuellwoodLabs bandGain_1=\"3\"/></preset></presets>");
    // With false, the active slot is not skipped. The deleted entry takes no slot, so "C" lands in
    // slot 2 rather than slot 3.
    loadPresetFromStore (*m, *factory, false);
    EXPECT_EQ (m->workingPresets[0].name, "A");
    EXPECT_EQ (m->workingPresets[2].name, "C");
    EXPECT_NEAR (gainOfSlot (*m, 1), 2.0, 1.0e-5);

    // The active slot takes only its name when asked to skip it.
    auto chunk = juce::parseXML ("<presets active=\"1001\"><preset _No_=\"1001\" _Name_=\"Live\" bandGain_1=\"-9\"/></presets>");
    // With true, the entry for the active slot (1001, slot 14) gives only its name. Slot 14's gain
    // stays at its default of 0.
    loadPresetFromStore (*m, *chunk, true);
    EXPECT_EQ (m->workingPresets[14].name, "Live");
    EXPECT_NEAR (gainOfSlot (*m, 14), 0.0, 1.0e-5);
}

TEST_F (PresetStore, DuplicateNumbersFirstLiveEntryIsReadFirstEntryIsWritten)
{
    writeFile (settingsFile,
               "<QuellwoodLabs><presets>"
               "<preset _No_=\"1000\" _Name_=\"Old\" _Deleted_=\"1\" bandGain_1=\"1.0\"/>"
               "<preset _No_=\"1000\" _Name_=\"First\" bandGain_1=\"2.0\"/>"
               "<preset _No_=\"1000\" _Name_=\"Second\" bandGain_1=\"3.0\"/>"
               "</presets></QuellwoodLabs>");
    auto m = makeTestManager();
    loadUserPresetsFromFile (*m, settingsFile);
    // The deleted first entry is passed over on reading, so the first live entry "First" fills
    // slot 13.
    EXPECT_EQ (m->workingPresets[13].name, "First");
    EXPECT_NEAR (gainOfSlot (*m, 13), 2.0, 1.0e-5);

    // A save rewrites the first entry with that number, even though it was deleted. The save
    // clears its "_Deleted_" to "0" and keeps the other two entries, so there are still three.
    ASSERT_TRUE (saveAs (*m, 13, "New", 5.0));
    const auto doc = juce::parseXML (file (settingsFile));
    auto* presets = doc->getChildByName ("presets");
    ASSERT_EQ (presets->getNumChildElements(), 3);
    EXPECT_EQ (presets->getChildElement (0)->getStringAttribute ("_Name_"), "New");
    EXPECT_EQ (presets->getChildElement (0)->getStringAttribute ("_Deleted_"), "0");
    EXPECT_EQ (presets->getChildElement (2)->getStringAttribute ("_Name_"), "Second");
}

TEST_F (PresetStore, SettingsAndPresetsInOneFileSurviveEachOther)
{
    GlobalSettings settings (settingsFile);
    auto m = makeTestManager();

    // Settings and preset saves alternate, so each writer must keep what the other has just
    // written.
    ASSERT_TRUE (settings.setValue ("ui_scale", "scale", "1.25"));
    ASSERT_TRUE (saveAs (*m, 13, "One", 1.0));
    ASSERT_TRUE (settings.setValue ("rendering", "always_highest_quality", "yes"));
    ASSERT_TRUE (saveAs (*m, 14, "Two", 2.0));

    auto fresh = makeTestManager();
    loadUserPresetsFromFile (*fresh, settingsFile);
    EXPECT_EQ (fresh->workingPresets[13].name, "One");
    EXPECT_EQ (fresh->workingPresets[14].name, "Two");

    juce::String value;
    // A separate GlobalSettings object has to find the values in the file itself rather than in
    // the first object's state.
    GlobalSettings other (settingsFile);
    ASSERT_TRUE (other.getValue ("ui_scale", "scale", value));
    EXPECT_EQ (value, "1.25");
    ASSERT_TRUE (other.getValue ("rendering", "always_highest_quality", value));
    EXPECT_EQ (value, "yes");
}

TEST_F (PresetStore, BrokenFilesLoadAsFarAsTheyAreValid)
{
    const juce::String good = "<preset _No_=\"1001\" _Name_=\"Good\" bandGain_1=\"-6.0\"><logical bandGain_1=\"-6\"/></preset>";
    // 2^17 nines, 131072 characters. The name length bound checked further down catches this, and
    // the value must not become infinite.
    const auto huge = juce::String::repeatedString ("9", 1 << 17);

    struct Case
    {
        const char* what;
        juce::String text;
        bool goodSurvives;   // slot 14 reads "Good" at -6 dB
        // Set aside means the original file is kept under another name, found through setAside,
        // before the new file is written.
        bool setAside;       // not a whole file of ours: a save moves it aside first
    };

    const Case cases[] = {
        { "truncated after a complete preset",
          "<QuellwoodLabs><presets>" + good + "<preset _No_=\"1002\" _Name_=\"Cut", true, true },
        { "wrong root",
          "<SomethingElse><presets>" + good + "</presets></SomethingElse>", false, true },
        { "huge name and value",
          "<QuellwoodLabs><presets><preset _No_=\"1000\" _Name_=\"" + huge + "\" bandGain_1=\"" + huge + "\"/>"
              + good + "</presets></QuellwoodLabs>", true, false },
        { "nan everywhere",
          "<QuellwoodLabs><presets><preset _No_=\"nan\" _Name_=\"x\" bandGain_1=\"nan\"><logical bandGain_1=\"nan\"/></preset>"
              + good + "</presets></QuellwoodLabs>", true, false },
        { "duplicate numbers",
          "<QuellwoodLabs><presets>" + good + "<preset _No_=\"1001\" _Name_=\"Later\" bandGain_1=\"3\"/></presets></QuellwoodLabs>",
          true, false },
        { "numbers outside the slots",
          "<QuellwoodLabs><presets><preset _No_=\"1010\" _Name_=\"a\"/><preset _No_=\"999\" _Name_=\"b\"/>"
              "<preset _No_=\"14\" _Name_=\"c\"/><preset _No_=\"-3\" _Name_=\"d\"/><preset _No_=\"99999999999999\" _Name_=\"e\"/>"
              "<preset _No_=\"abc\" _Name_=\"f\"/>" + good + "</presets></QuellwoodLabs>", true, false },
        { "document type", "<!DOCTYPE x [<!ENTITY a \"aaaa\">]><QuellwoodLabs><presets>" + good + "</presets></QuellwoodLabs>",
          false, true },
        { "empty file", "", false, true },
        { "not xml", "\x01\x02 garbage <<<< >>>", false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeFile (settingsFile, c.text);

        auto m = makeTestManager();
        loadUserPresetsFromFile (*m, settingsFile);
        // A broken file never makes the store look full or point below the user range.
        EXPECT_EQ (findFreeUserPresetSlot (*m, settingsFile) >= 13, true);

        for (const auto& preset : m->workingPresets)
        {
            // Names longer than 256 characters are never kept, and no value may be NaN or
            // infinite, whatever the file held.
            EXPECT_LE (preset.name.length(), 256);
            for (float v : preset.values)
                EXPECT_TRUE (std::isfinite (v));
        }

        const bool goodRead = m->workingPresets[14].name == "Good";
        EXPECT_EQ (goodRead, c.goodSurvives);
        if (goodRead)
        {
            EXPECT_NEAR (gainOfSlot (*m, 14), -6.0, 1.0e-5);
        }

        // Outside numbers never reach a slot.
        for (const auto& preset : m->workingPresets)
            for (auto* name : { "a", "b", "c", "d", "e", "f" })
                EXPECT_NE (preset.name, juce::String (name));

        // Saving never drops what the file held: the new entry joins
        // everything that was there, or a file that is not wholly ours is
        // set aside as it was and the new one holds what could be read.
        const auto before = bytesOf (file (settingsFile));
        // The save must succeed on every case, including files that could not be read at all.
        ASSERT_TRUE (saveAs (*m, 20, "New", 1.0));
        EXPECT_TRUE (m->workingPresets[20].hasContent);

        const auto aside = setAside (settingsFile);
        // Exactly one file is set aside for the cases that are not whole files of ours, and none
        // for the others.
        ASSERT_EQ (aside.size(), c.setAside ? 1 : 0);
        if (c.setAside)
        {
            // The file set aside is byte for byte what the file held before the save.
            EXPECT_EQ (bytesOf (aside[0]), before);
        }

        auto back = makeTestManager();
        ASSERT_TRUE (loadUserPresetsFromFile (*back, settingsFile));
        EXPECT_EQ (back->workingPresets[20].name, "New");
        EXPECT_EQ (back->workingPresets[14].name == "Good", c.goodSurvives);

        // Files set aside are removed so that the next case's count starts from zero.
        for (const auto& f : aside)
            f.deleteFile();

        auto reloaded = makeTestManager();
        reloaded->currentPreset = 14;
        // Reloading slot 14 from the rewritten file still gives a finite gain, including the cases
        // where "Good" was lost.
        reloaded->reloadPresetFromStore (settingsFile);
        EXPECT_TRUE (std::isfinite (reloaded->getParameter (0).getPlainValue()));
    }
}

TEST_F (PresetStore, FailedWritesLeaveThePreviousFileAndAreNotRecordedAsSaved)
{
    auto m = makeTestManager();
    ASSERT_TRUE (saveAs (*m, 13, "Kept", 3.0));
    // A one-parameter machine list in its own file, so a failed write to a second file is checked
    // as well.
    GlobalParamList machine (1);
    machine.setParameter (0, new DiscreteParameter ("useOpenGL", "useOpenGL", nullptr, 0, 1, 0, "no|yes", 0));
    machine.fileName = "global.conf";
    ASSERT_TRUE (machine.save());

    const auto presetsBefore = readFile (settingsFile);
    const auto globalBefore = readFile ("global.conf");

    // A full disk, as the child process sees it: no file may grow beyond a
    // few bytes (the write fails with EFBIG instead of a signal).
    const int code = inChildProcess ([&]
    {
        ::signal (SIGXFSZ, SIG_IGN);
        // RLIMIT_FSIZE of 64 bytes makes any write past offset 64 fail. Both files are already
        // longer than that.
        struct rlimit limit { 64, 64 };
        ::setrlimit (RLIMIT_FSIZE, &limit);

        auto child = makeTestManager();
        loadUserPresetsFromFile (*child, settingsFile);
        int failures = 0;
        failures += saveAs (*child, 14, "Lost", 1.0) ? 0 : 1;
        failures += child->workingPresets[14].hasContent ? 0 : 1;
        failures += deleteUserPreset (*child, settingsFile, 13) ? 0 : 1;

        GlobalSettings settings (settingsFile);
        failures += settings.setValue ("ui_scale", "scale", "1.5") ? 0 : 1;
        juce::String value;
        // A failed setValue must not leave the value readable as though it had been stored.
        failures += settings.getValue ("ui_scale", "scale", value) ? 0 : 1; // not kept as saved

        machine.getParameter (0).setFromText ("yes");
        failures += machine.save() ? 0 : 1;
        return failures;
    });

    // Each of the six checks in the child counts one failure: the save, hasContent, the delete,
    // setValue, getValue and the machine save, giving 6.
    EXPECT_EQ (code, 6);
    // The failed writes leave both files exactly as they were before the child ran.
    EXPECT_EQ (readFile (settingsFile), presetsBefore);
    EXPECT_EQ (readFile ("global.conf"), globalBefore);

    // No temporary files left behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*temp*"), 0);

    // The owner's rights alone decide the read-only case. Root ignores them, so this part is
    // skipped for root.
    if (::geteuid() != 0)
    {
        // A folder the user may not write to (root may write anywhere).
        ASSERT_TRUE (folder.setReadOnly (true, false));
        EXPECT_FALSE (saveAs (*m, 15, "Nope", 1.0));
        EXPECT_FALSE (m->workingPresets[15].hasContent);
        // Write access is restored so that the fixture can clean up the folder.
        folder.setReadOnly (false, false);
        EXPECT_EQ (readFile (settingsFile), presetsBefore);
    }
}

TEST_F (PresetStore, WritersInThreadsAndProcessesLoseNoPreset)
{
    // With 8 rounds, the last round has r = 7. Slot 13 therefore ends at gain 7 and slot 22 at
    // gain 16.
    constexpr int rounds = 8;

    // Each writer owns five user slots and one settings group and keeps
    // rewriting them; every writer re-reads the file before it writes.
    auto writer = [] (int firstSlot, const char* group, GlobalSettings& settings)
    {
        auto m = makeTestManager();
        bool ok = true;
        for (int r = 0; r < rounds; ++r)
        {
            for (int slot = firstSlot; slot < firstSlot + 5; ++slot)
                ok = saveAs (*m, slot, juce::String (group) + juce::String (slot), (double) (slot - 13 + r)) && ok;
            // The result of setValue is not checked here. check later reads the group's last round
            // back from the file.
            settings.setValue (group, "round", juce::String (r));
        }
        return ok;
    };

    auto check = [this] (std::initializer_list<std::pair<int, const char*>> writers)
    {
        auto m = makeTestManager();
        ASSERT_TRUE (loadUserPresetsFromFile (*m, settingsFile));
        GlobalSettings settings (settingsFile);

        for (const auto& [firstSlot, group] : writers)
        {
            for (int slot = firstSlot; slot < firstSlot + 5; ++slot)
            {
                EXPECT_EQ (m->workingPresets[(size_t) slot].name, juce::String (group) + juce::String (slot));
                // Only the last round's values may remain. For slot 18, that is 18 - 13 + 7 = 12.
                EXPECT_NEAR (gainOfSlot (*m, slot), slot - 13 + rounds - 1, 1.0e-5) << slot;
            }

            juce::String value;
            ASSERT_TRUE (settings.getValue (group, "round", value)) << group;
            EXPECT_EQ (value, juce::String (rounds - 1));
        }
    };

    {
        // Two users of one shared document and a second document, in threads.
        GlobalSettings shared (settingsFile), second (settingsFile);
        bool okA = false, okB = false;
        // The two writers use disjoint slot ranges, 13 to 17 and 18 to 22, and separate settings
        // groups. A lost preset can then only come from one writer overwriting the other's file.
        std::thread a ([&] { okA = writer (13, "threadA", shared); });
        std::thread b ([&] { okB = writer (18, "threadB", second); });
        a.join();
        b.join();
        EXPECT_TRUE (okA && okB);
        check ({ { 13, "threadA" }, { 18, "threadB" } });
    }

    // The process phase starts without a file, so results left by the threads cannot make it pass.
    file (settingsFile).deleteFile();

    {
        // Two processes, each with its own copy of everything.
        const pid_t first = ::fork();
        // Each child exits at once with its writer's result. It never returns into the test body
        // it inherited from the parent.
        if (first == 0)
        {
            GlobalSettings s (settingsFile);
            ::_exit (writer (13, "processA", s) ? 0 : 1);
        }

        const pid_t second = ::fork();
        if (second == 0)
        {
            GlobalSettings s (settingsFile);
            ::_exit (writer (18, "processB", s) ? 0 : 1);
        }

        int statusA = 0, statusB = 0;
        ::waitpid (first, &statusA, 0);
        ::waitpid (second, &statusB, 0);
        // Both children must have exited normally with 0, meaning every save reported success.
        EXPECT_TRUE (WIFEXITED (statusA) && WEXITSTATUS (statusA) == 0);
        EXPECT_TRUE (WIFEXITED (statusB) && WEXITSTATUS (statusB) == 0);
        check ({ { 13, "processA" }, { 18, "processB" } });
    }
}
