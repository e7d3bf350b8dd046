// Pictures of the display for the eye: with VELL_DISPLAY_PICTURES set to a
// folder, writes display100.png, display125.png and display150.png of a
// display fed from a processor at work. Without it the test is skipped.
#include "DisplayScene.h"
#include "DisplayTestSupport.h"

#include <cstdlib>

using namespace DisplayTest;

TEST (DisplayPictures, WritesOneAtEachScale)
{
    const char* folder = std::getenv ("VELL_DISPLAY_PICTURES");

    if (folder == nullptr)
        GTEST_SKIP() << "set VELL_DISPLAY_PICTURES to a folder to write the pictures";

    for (const auto& c : scaleCases)
    {
        DisplayScene scene (c.scale, c.width, c.height, 2);

        for (int i = 0; i < 3; ++i)
        {
            scene.runAudio();
            scene.tick();
        }

        const auto image = scene.paint();
        juce::File file = juce::File (folder).getChildFile ("display" + juce::String ((int) std::lround (c.scale * 100)) + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}
