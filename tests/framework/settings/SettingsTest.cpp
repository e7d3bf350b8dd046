// The local data folder, the machine-wide "global.conf" and the shared
// product settings document.
#include "tests/framework/DataFolderFixture.h"

#include "framework/processor/settings/GlobalSettings.h"

#include <thread>

namespace
{
/** Rewrites a file so that its time and size both differ from before. */
void touchWithNewContent (const juce::File& f, const juce::String& text)
{
    const auto before = f.getLastModificationTime();
    ASSERT_TRUE (f.replaceWithText (text));
    f.setLastModificationTime (before + juce::RelativeTime::seconds (5));
}
}

using LocalDataFolder = DataFolderFixture;
using MachineSettings = DataFolderFixture;
using SharedSettings = DataFolderFixture;

TEST_F (LocalDataFolder, RedirectedByTheEnvironment)
{
    EXPECT_EQ (getLocalDataFile ({}), folder.getFullPathName());
    EXPECT_EQ (getLocalDataFile ("global.conf"), folder.getChildFile ("global.conf").getFullPathName());

    // Without the variable: the shared folder of the maker's plug-ins in the
    // user's application-data area (only the path is computed here).
    ::unsetenv ("QUELLWOOD_LABS_DATA_DIR");
    const juce::File real (getLocalDataFile ("global.conf"));
    EXPECT_EQ (real.getParentDirectory().getFileName(), "Quellwood Labs");
    EXPECT_EQ (real.getParentDirectory().getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
    ::setenv ("QUELLWOOD_LABS_DATA_DIR", folder.getFullPathName().toRawUTF8(), 1);
}

TEST_F (MachineSettings, LoadAndSaveKeepOtherPluginsElements)
{
    writeFile ("global.conf",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuellwoodLabs>\n"
               "  <OtherPlugin mode=\"3\"><inner>text</inner></OtherPlugin>\n"
               "  <USEOPENGL>yes</USEOPENGL>\n"
               "  <mouseSensitivity>nan</mouseSensitivity>\n"
               "  <id>77</id>\n"
               "</QuellwoodLabs>\n");

    GlobalParamList list;
    fillMachineSettings (list);
    list.loadFromFile ("global.conf");

    EXPECT_EQ (list.getParameter (2).getText(), "yes");
    EXPECT_EQ (list.getParameter (1).getProcessingInt(), 100); // "nan" is no number: the value stays
    EXPECT_EQ (list.getParameter (6).getProcessingInt(), 77);
    EXPECT_EQ (list.filePath, file ("global.conf").getFullPathName());

    list.getParameter (1).setFromText ("150");
    ASSERT_TRUE (list.save());
    EXPECT_EQ (list.fileModTime, file ("global.conf").getLastModificationTime().toMilliseconds());

    auto doc = juce::parseXML (file ("global.conf"));
    ASSERT_NE (doc, nullptr);
    auto* other = doc->getChildByName ("OtherPlugin");
    ASSERT_NE (other, nullptr);
    EXPECT_EQ (other->getStringAttribute ("mode"), "3");
    EXPECT_EQ (other->getChildByName ("inner")->getAllSubText(), "text");
    EXPECT_EQ (doc->getChildByName ("USEOPENGL")->getAllSubText(), "yes");
    EXPECT_EQ (doc->getChildByName ("mouseSensitivity")->getAllSubText(), "150");
    EXPECT_TRUE (readFile ("global.conf").startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    GlobalParamList second;
    fillMachineSettings (second);
    second.loadFromFile ("global.conf");
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (second.getParameter (i).getText(), list.getParameter (i).getText()) << i;
}

TEST_F (MachineSettings, MissingOrForeignFileIsWrittenWithTheCurrentValues)
{
    GlobalParamList list;
    fillMachineSettings (list);
    list.loadFromFile ("global.conf");
    ASSERT_TRUE (file ("global.conf").existsAsFile());
    EXPECT_TRUE (readFile ("global.conf").contains ("<id>4242</id>"));

    writeFile ("global.conf", "<Foreign><useOpenGL>yes</useOpenGL></Foreign>");
    list.loadFromFile ("global.conf");
    EXPECT_EQ (list.getParameter (2).getText(), "no");
    ASSERT_TRUE (list.save());
    auto doc = juce::parseXML (file ("global.conf"));
    EXPECT_EQ (doc->getTagName(), "QuellwoodLabs");
    EXPECT_EQ (doc->getNumChildElements(), 7);
}

TEST_F (SharedSettings, WritesLookupsAndTheChangeCounter)
{
    GlobalSettings settings ("ZMK Vell.conf");
    juce::String value;
    EXPECT_FALSE (settings.getValue ("rendering", "always_highest_quality", value));
    EXPECT_FALSE (file ("ZMK Vell.conf").exists()); // a missing file reads as empty and is not written

    ASSERT_TRUE (settings.setValue ("rendering", "always_highest_quality", "no"));
    ASSERT_TRUE (settings.setValue ("ui_scale", "scale", "1.25"));
    const auto counter = settings.getChangeCount();
    const auto time = file ("ZMK Vell.conf").getLastModificationTime();
    const auto text = readFile ("ZMK Vell.conf");

    // The same text again touches neither the file nor the counter.
    EXPECT_FALSE (settings.setValue ("RENDERING", "ALWAYS_HIGHEST_QUALITY", "no"));
    EXPECT_EQ (settings.getChangeCount(), counter);
    EXPECT_EQ (file ("ZMK Vell.conf").getLastModificationTime(), time);

    // Another case of the value is another value.
    EXPECT_TRUE (settings.setValue ("rendering", "always_highest_quality", "No"));
    EXPECT_EQ (settings.getChangeCount(), counter + 1);

    auto doc = juce::parseXML (file ("ZMK Vell.conf"));
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getNumChildElements(), 2);
    EXPECT_EQ (doc->getChildElement (1)->getTagName(), "ui_scale");
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    // Names in other case, and the fallback key.
    writeFile ("ZMK Vell.conf", "<QuellwoodLabs><RENDERING ALWAYS_HIGHEST_QUALITY=\"yes\"/>"
                                "<snap oldGain=\":::1.0\"/></QuellwoodLabs>");
    GlobalSettings fresh ("ZMK Vell.conf");
    ASSERT_TRUE (fresh.getValue ("rendering", "always_highest_quality", value));
    EXPECT_EQ (value, "yes");
    ASSERT_TRUE (fresh.getValue ("snap", "bandGain_1", value, "oldGain"));
    EXPECT_EQ (value, ":::1.0");
    value = "untouched";
    EXPECT_FALSE (fresh.getValue ("snap", "bandGain_1", value));
    EXPECT_EQ (value, "untouched");
}

TEST_F (SharedSettings, ReloadsOnceWhenAnotherWriterChangedTheFile)
{
    GlobalSettings mine ("ZMK Vell.conf"), theirs ("ZMK Vell.conf");
    ASSERT_TRUE (mine.setValue ("ui_scale", "scale", "1.0"));

    juce::String value;
    ASSERT_TRUE (theirs.getValue ("ui_scale", "scale", value));
    EXPECT_EQ (value, "1.0");

    ASSERT_TRUE (theirs.setValue ("sliderIncrement", "mode", "1"));
    ASSERT_TRUE (theirs.setValue ("ui_scale", "scale", "1.5"));

    const auto before = mine.getChangeCount();
    mine.reloadIfChanged();
    EXPECT_EQ (mine.getChangeCount(), before + 1);
    mine.reloadIfChanged();
    EXPECT_EQ (mine.getChangeCount(), before + 1);

    ASSERT_TRUE (mine.getValue ("ui_scale", "scale", value));
    EXPECT_EQ (value, "1.5");

    // A write of ours re-reads first: their value survives it.
    ASSERT_TRUE (mine.setValue ("current_version", "version", "2.0.2"));
    auto doc = juce::parseXML (file ("ZMK Vell.conf"));
    EXPECT_EQ (doc->getChildByName ("sliderIncrement")->getStringAttribute ("mode"), "1");

    // A change by hand (time and size) is picked up too.
    touchWithNewContent (file ("ZMK Vell.conf"), "<QuellwoodLabs><ui_scale scale=\"1.25\"/></QuellwoodLabs>");
    mine.reloadIfChanged();
    ASSERT_TRUE (mine.getValue ("ui_scale", "scale", value));
    EXPECT_EQ (value, "1.25");
}

TEST_F (SharedSettings, BrokenFileIsSetAsideBeforeASettingsWrite)
{
    const juce::String broken = "<QuellwoodLabs><presets><preset _No_=\"1000\" _Name_=\"Mine\" bandGain_1=\"3.0\"";
    writeFile ("ZMK Vell.conf", broken);

    GlobalSettings settings ("ZMK Vell.conf");
    juce::String value;
    EXPECT_FALSE (settings.getValue ("rendering", "always_highest_quality", value));
    EXPECT_EQ (readFile ("ZMK Vell.conf"), broken); // reading changes nothing

    ASSERT_TRUE (settings.setValue ("rendering", "always_highest_quality", "no"));
    const auto aside = setAside ("ZMK Vell.conf");
    ASSERT_EQ (aside.size(), 1);
    EXPECT_EQ (aside[0].loadFileAsString(), broken);

    GlobalSettings fresh ("ZMK Vell.conf");
    ASSERT_TRUE (fresh.getValue ("rendering", "always_highest_quality", value));
    EXPECT_EQ (value, "no");
}

TEST_F (SharedSettings, SnapListsFromTheSettingsFile)
{
    auto m = makeTestManager();
    writeFile ("ZMK Vell.conf", "<QuellwoodLabs><snap bandGain_1=\"0,3,6\" bandfreq_1=\"\" bandQ_1=\":::0.00001\"/></QuellwoodLabs>");
    GlobalSettings settings ("ZMK Vell.conf");

    settings.loadSnapValues (*m, 0, ":::0.5");
    EXPECT_EQ (*m->getParameter (0).getSnapValues(), (std::vector<double> { 0.0, 3.0, 6.0 }));

    // Present but empty is used as it is: no snap points.
    settings.loadSnapValues (*m, 2, "100,1k");
    EXPECT_TRUE (m->getParameter (2).getSnapValues()->empty());

    // A stored list that would make a hundred thousand points gives way to the default.
    settings.loadSnapValues (*m, 3, "0.5,1,2");
    EXPECT_EQ (*m->getParameter (3).getSnapValues(), (std::vector<double> { 0.5, 1.0, 2.0 }));

    // Nothing stored: the default text.
    settings.loadSnapValues (*m, 1, "0,2");
    EXPECT_EQ (*m->getParameter (1).getSnapValues(), (std::vector<double> { 0.0, 2.0 }));

    // A bad index reaches only the stand-in parameter.
    settings.loadSnapValues (*m, 99, "1");
    settings.loadSnapValues (*m, -1, "1");
}

TEST_F (SharedSettings, TwoThreadsWritingDifferentKeysLoseNothing)
{
    GlobalSettings first ("ZMK Vell.conf"), second ("ZMK Vell.conf");
    constexpr int rounds = 40;

    auto writer = [] (GlobalSettings& s, const char* group)
    {
        for (int i = 0; i < rounds; ++i)
            s.setValue (group, "count", juce::String (i));
    };

    std::thread a (writer, std::ref (first), "groupA");
    std::thread b (writer, std::ref (second), "groupB");
    std::thread c (writer, std::ref (first), "groupC");
    a.join();
    b.join();
    c.join();

    auto doc = juce::parseXML (file ("ZMK Vell.conf"));
    ASSERT_NE (doc, nullptr);
    for (auto* group : { "groupA", "groupB", "groupC" })
    {
        ASSERT_NE (doc->getChildByName (group), nullptr) << group;
        EXPECT_EQ (doc->getChildByName (group)->getStringAttribute ("count"), juce::String (rounds - 1)) << group;
    }
}

// A settings file nested far deeper than any we write (a damaged or hostile
// file) would take the recursive parser down with the thread's stack; it is
// no document, like any other file that does not parse.
TEST_F (SharedSettings, FileNestedWithoutBoundIsNoDocument)
{
    const int levels = 200000;
    juce::String deep;
    deep.preallocateBytes ((size_t) levels * 7 + 64);
    deep << "<QuellwoodLabs><rendering always_highest_quality=\"yes\"/>";
    for (int i = 0; i < levels; ++i)
        deep << "<a>";
    for (int i = 0; i < levels; ++i)
        deep << "</a>";
    deep << "</QuellwoodLabs>";

    // Cut short too, so that the salvage of a truncated file parses it again.
    const juce::String truncated = deep.substring (0, deep.length() / 2) + "<preset/></preset>";

    for (const auto& text : { deep, truncated })
    {
        writeFile ("ZMK Vell.conf", text);
        EXPECT_EQ (parseConfigFile (juce::File (getLocalDataFile ("ZMK Vell.conf")), true), nullptr);

        GlobalSettings settings ("ZMK Vell.conf");
        juce::String value;
        EXPECT_FALSE (settings.getValue ("rendering", "always_highest_quality", value));
    }
}
