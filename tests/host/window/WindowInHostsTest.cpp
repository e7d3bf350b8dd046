// The editor in each built format, opened by vellhost on a display (this
// program runs under xvfb-run; vellhost prepares the bare server itself): it
// opens at every interface scale with audio running, the host's window takes
// the editor's size and follows its resize corner, clicks reach it, the
// picture shows it, and opening and closing it many times leaves nothing
// behind.
#include "BuiltPlugins.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <set>

namespace
{
struct BuiltPlugin
{
    const char* label;
    const char* path;
};

void PrintTo (const BuiltPlugin& plugin, std::ostream* os)
{
    *os << plugin.label;
}

struct ChildRun
{
    int exitCode = -1;
    juce::String output;
};

class WindowInHost : public ::testing::TestWithParam<BuiltPlugin>
{
protected:
    void SetUp() override
    {
        folder = juce::File (VELL_WINDOW_TEST_DIR).getChildFile (GetParam().label);
        folder.deleteRecursively();
        ASSERT_TRUE (folder.getChildFile ("data").createDirectory());
        // vellhost and the plug-in in it both take their data folder from here.
        setenv ("QUELLWOOD_LABS_DATA_DIR", folder.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    }

    ChildRun vellhost (juce::StringArray arguments, int timeoutMs = 120000)
    {
        arguments.insert (0, GetParam().path);
        arguments.insert (0, VELL_VELLHOST);
        juce::ChildProcess child;
        ChildRun run;
        if (! child.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return run;
        run.output = child.readAllProcessOutput();
        if (! child.waitForProcessToFinish (timeoutMs))
        {
            child.kill();
            run.output << "\n(timed out)";
            return run;
        }
        run.exitCode = (int) child.getExitCode();
        return run;
    }

    // The figures of an output line "<label> A x B" or "<label> A ... B".
    static juce::StringArray numbersOn (const juce::String& output, const juce::String& label)
    {
        for (const auto& line : juce::StringArray::fromLines (output))
            if (line.startsWith (label))
            {
                juce::StringArray numbers;
                for (const auto& token : juce::StringArray::fromTokens (line.substring (label.length()), " ", {}))
                    if (token.isNotEmpty() && token.containsOnly ("0123456789"))
                        numbers.add (token);
                return numbers;
            }
        return {};
    }

    juce::File folder;
};

// The interface scale stored in the plug-in's settings ("" when none).
juce::String storedScale (const juce::File& settings)
{
    const auto root = juce::XmlDocument::parse (settings);
    const auto* element = root != nullptr ? root->getChildByName ("ui_scale") : nullptr;
    return element != nullptr ? element->getStringAttribute ("scale") : juce::String();
}

// The picture's distinct colours: a window that never drew is one colour.
size_t coloursIn (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return colours.size();
}
float meanBrightness (const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += image.getPixelAt (x, y).getBrightness();
    return (float) (sum / area.getWidth() / area.getHeight());
}
} // namespace

TEST_P (WindowInHost, OpensAtEachScaleWithAudioRunningAndThePictureShowsIt)
{
    const auto settings = folder.getChildFile ("data").getChildFile ("ZMK Vell.conf");
    juce::Point<int> sizeAtOne;

    for (const char* scale : { "1", "1.25", "1.5" })
    {
        SCOPED_TRACE (scale);
        const auto before = storedScale (settings);
        const auto picture = folder.getChildFile (juce::String ("window-") + scale + ".png");
        const auto run = vellhost ({ "--screenshot", picture.getFullPathName(), "--scale", scale, "--wait", "300" });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto size = numbersOn (run.output, "editor:");
        ASSERT_EQ (size.size(), 2) << run.output;
        const juce::Point<int> editor { size[0].getIntValue(), size[1].getIntValue() };
        EXPECT_GT (numbersOn (run.output, "audio:")[0].getIntValue(), 0) << run.output;

        const auto image = juce::ImageFileFormat::loadFrom (picture);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (editor.x, editor.y));
        EXPECT_GT (coloursIn (image), 50u);

        // The window grows with the scale, the toolbar included.
        const double factor = juce::String (scale).getDoubleValue();
        if (factor == 1.0)
            sizeAtOne = editor;
        EXPECT_NEAR (editor.x, sizeAtOne.x * factor, 2.0);
        EXPECT_NEAR (editor.y, sizeAtOne.y * factor, 2.0);

        // The stored scale is put back as it was.
        EXPECT_EQ (storedScale (settings), before);
    }
}

// A click on the toolbar's cog reaches the plug-in's window through the host's
// and opens the settings page over the editor; the picture shows it (a
// light page where the dark display was).
TEST_P (WindowInHost, AClickOnTheCogOpensTheSettingsPageInThePicture)
{
    const auto plain = folder.getChildFile ("plain.png");
    const auto clicked = folder.getChildFile ("settings.png");
    auto run = vellhost ({ "--screenshot", plain.getFullPathName(), "--scale", "1", "--wait", "200" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    run = vellhost ({ "--screenshot", clicked.getFullPathName(), "--scale", "1", "--click", "789,14", "--wait", "500" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto before = juce::ImageFileFormat::loadFrom (plain);
    const auto after = juce::ImageFileFormat::loadFrom (clicked);
    ASSERT_TRUE (before.isValid() && after.isValid());
    // The middle of the window, where the page lies centred.
    const auto middle = before.getBounds().withSizeKeepingCentre (300, 200);
    EXPECT_LT (meanBrightness (before, middle), 0.3f);
    EXPECT_GT (meanBrightness (after, middle), 0.7f);
}

// Dragging the editor's resize corner makes the editor ask its host for a
// new size (VST3's resize request, LV2's ui:resize, VST2's size message):
// the host's window follows, and the picture has the new size.
TEST_P (WindowInHost, DraggingTheResizeCornerResizesTheHostWindow)
{
    const auto picture = folder.getChildFile ("resized.png");
    auto run = vellhost ({ "--screenshot", picture.getFullPathName(), "--scale", "1", "--wait", "0" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto size = numbersOn (run.output, "editor:");
    ASSERT_EQ (size.size(), 2) << run.output;
    const juce::Point<int> before { size[0].getIntValue(), size[1].getIntValue() };

    const auto corner = juce::String (before.x - 8) + "," + juce::String (before.y - 8);
    run = vellhost ({ "--screenshot", picture.getFullPathName(), "--scale", "1", "--drag", corner + ",100,60",
                      "--wait", "300" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto resized = numbersOn (run.output, "editor:");
    ASSERT_EQ (resized.size(), 2) << run.output;
    EXPECT_EQ (resized[0].getIntValue(), before.x + 100) << run.output;
    EXPECT_EQ (resized[1].getIntValue(), before.y + 60) << run.output;

    const auto image = juce::ImageFileFormat::loadFrom (picture);
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (before.x + 100, before.y + 60));
}

// The scale changed while the window is open, from the editor's own menu
// (a right click on the empty panel, then "125%"): the editor grows and the
// host's window with it; the stored scale is put back afterwards.
TEST_P (WindowInHost, ChangingTheScaleFromTheMenuResizesTheHostWindow)
{
    const auto picture = folder.getChildFile ("scaled.png");
    const auto run = vellhost ({ "--screenshot", picture.getFullPathName(), "--scale", "1", "--right-click", "660,395",
                                 "--click", "697,457", "--wait", "300" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto size = numbersOn (run.output, "editor:");
    ASSERT_EQ (size.size(), 2) << run.output;
    EXPECT_EQ (size[0].getIntValue(), 1038) << run.output; // 830 x 598 at 100 %
    EXPECT_EQ (size[1].getIntValue(), 748) << run.output;
    EXPECT_EQ (juce::ImageFileFormat::loadFrom (picture).getBounds(), juce::Rectangle<int> (1038, 748));
    // The fresh data folder had no stored scale, and has none again.
    EXPECT_EQ (storedScale (folder.getChildFile ("data").getChildFile ("ZMK Vell.conf")), "");
}

TEST_P (WindowInHost, OpensAndCloses50TimesWithAudioRunningAndLeavesNothingBehind)
{
    // One malloc arena for all threads: otherwise a thread that first
    // allocates late gets an arena of its own, which shows as growth.
    setenv ("MALLOC_ARENA_MAX", "1", 1);
    const auto run = vellhost ({ "--open-close", "50" });
    unsetenv ("MALLOC_ARENA_MAX");
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto memory = numbersOn (run.output, "opened and closed the editor");
    ASSERT_EQ (memory.size(), 3) << run.output; // rounds, after the first, after the last
    EXPECT_EQ (memory[0], "50");
    // Allocators keep some memory; a leaking editor or window grows by far
    // more over 49 rounds.
    EXPECT_LT (memory[2].getLargeIntValue() - memory[1].getLargeIntValue(), 4096) << run.output;
    EXPECT_GT (numbersOn (run.output, "audio:")[0].getIntValue(), 0) << run.output;
}

INSTANTIATE_TEST_SUITE_P (BuiltFormats, WindowInHost,
                          ::testing::Values (BuiltPlugin { "VST3", VELL_BUILT_VST3_BUNDLE },
                                             BuiltPlugin { "VST2", VELL_BUILT_VST2_BINARY },
                                             BuiltPlugin { "LV2", VELL_BUILT_LV2_BUNDLE }),
                          [] (const auto& test) { return std::string (test.param.label); });

#ifdef VELL_BUILT_STANDALONE
#include "tools/vellhost/XDisplay.h"

// The Standalone application (built outside CI) on the same display: it
// opens its window at each interface scale, shows the editor, and closes
// when its window is asked to.
TEST (WindowInStandalone, OpensAtEachScaleShowsTheEditorAndClosesWhenAsked)
{
    std::string error;
    ASSERT_TRUE (vellhost::xdisplay::prepare (error)) << error;

    const auto folder = juce::File (VELL_WINDOW_TEST_DIR).getChildFile ("Standalone");
    folder.deleteRecursively();
    ASSERT_TRUE (folder.getChildFile ("data").createDirectory());
    setenv ("QUELLWOOD_LABS_DATA_DIR", folder.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    int widthAtOne = 0;

    for (const char* scale : { "1.00", "1.25", "1.50" })
    {
        SCOPED_TRACE (scale);
        juce::XmlElement settings ("QuellwoodLabs");
        settings.createNewChildElement ("ui_scale")->setAttribute ("scale", scale);
        ASSERT_TRUE (settings.writeTo (folder.getChildFile ("data").getChildFile ("ZMK Vell.conf")));

        juce::ChildProcess app;
        ASSERT_TRUE (app.start (juce::StringArray { VELL_BUILT_STANDALONE }, 0));

        unsigned long window = 0;
        for (int i = 0; i < 200 && window == 0; ++i)
        {
            juce::Thread::sleep (50);
            window = vellhost::xdisplay::findTopLevel ("ZMK Vell");
        }
        ASSERT_NE (window, 0u);
        juce::Thread::sleep (1500); // the editor draws its first frames

        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
        ASSERT_TRUE (vellhost::xdisplay::capture (window, width, height, pixels));
        EXPECT_GT (std::set<uint32_t> (pixels.begin(), pixels.end()).size(), 50u);
        if (widthAtOne == 0)
            widthAtOne = width;
        EXPECT_NEAR (width, widthAtOne * juce::String (scale).getDoubleValue(), 2.0);

        ASSERT_TRUE (vellhost::xdisplay::requestClose (window));
        EXPECT_TRUE (app.waitForProcessToFinish (10000));
        if (app.isRunning())
            app.kill();
    }
}
#endif
