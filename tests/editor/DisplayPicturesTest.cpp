// Pictures of the display for the eye: with VELL_DISPLAY_PICTURES set to a
// folder, writes display100.png, display125.png and display150.png of a
// display fed from a processor at work. Without it the test is skipped.
#include "DisplayScene.h"
#include "DisplayTestSupport.h"

#include <algorithm>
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

        auto write = [&] (const char* stem)
        {
            const auto image = scene.paint();
            auto file = juce::File (folder).getChildFile (stem + juce::String ((int) std::lround (c.scale * 100)) + ".png");
            file.deleteFile();
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            juce::PNGImageFormat().writeImageToStream (image, out);
        };

        write ("display");

        // The wider ranges, and a rubber band half way through its drag.
        auto& d = *scene.display;
        d.setRanges (1, 1);
        const juce::Point<float> from (d.plotArea.getX() + d.plotArea.getWidth() * 0.45f, d.plotArea.getY() + 10.0f * c.scale);
        const juce::Point<float> to (d.plotArea.getX() + d.plotArea.getWidth() * 0.8f, d.plotArea.getCentreY());
        d.mouseDown (mouseEvent (d, from, juce::ModifierKeys::leftButtonModifier, from));
        d.mouseDrag (mouseEvent (d, to, juce::ModifierKeys::leftButtonModifier, from, 1, true));
        scene.mirrorParameters();
        scene.tick();
        write ("displayDrag");
    }
}

TEST (DisplayPainted, BufferingChangesNothingVisible)
{
    // The layers that change on every tick draw straight into the display;
    // keeping every part in an image of its own must give the same picture.
    for (const auto& c : scaleCases)
    {
        DisplayScene scene (c.scale, c.width, c.height, 4);

        for (int i = 0; i < 3; ++i)
        {
            scene.runAudio();
            scene.tick();
        }

        const auto direct = scene.paint().createCopy();
        auto& d = *scene.display;

        // (The threshold layer keeps an image of its own already.)
        for (juce::Component* part : { (juce::Component*) &d, (juce::Component*) &d.getCurveLayer(),
                                       (juce::Component*) &d.getAnalyserLayer() })
            part->setBufferedToImage (true);

        const auto buffered = scene.paint();

        // An image in between only rounds the blending of translucent
        // pixels differently (premultiplied alpha): at most 2 steps a channel.
        int worst = 0;

        for (int y = 0; y < direct.getHeight(); ++y)
            for (int x = 0; x < direct.getWidth(); ++x)
            {
                const auto a = direct.getPixelAt (x, y), b = buffered.getPixelAt (x, y);
                worst = std::max ({ worst, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                    std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
            }

        EXPECT_LE (worst, 2) << c.scale;
    }
}
