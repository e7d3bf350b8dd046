// The bare editor drawn at the three interface scales: the toolbar strip,
// its buttons and the preset list. The pictures are written next to the
// test (renders/) to be looked at.
#include "framework/processor/settings/GlobalSettings.h"
#include "tests/framework/DataFolderFixture.h"
#include "tests/support/TestProductEditor.h"

#include <gtest/gtest.h>

class EditorRenderTest : public DataFolderFixture
{
};

TEST_F (EditorRenderTest, TheToolbarIsDrawnAtEveryScale)
{
    TestProductProcessor processor;
    auto& fe = processor.getFrontEnd();
    fe.setParameterWithUndo (TestProductProcessor::gain, 0.8f); // something to undo

    const auto renders = juce::File::getCurrentWorkingDirectory().getChildFile ("renders");
    renders.createDirectory();

    for (float scale : { 1.0f, 1.25f, 1.5f })
    {
        TestProductEditor editor (processor);
        editor.setUiScale (scale);

        for (int i = 0; i < 5; ++i) // the curtain goes at the fourth tick
            editor.runRefreshTick();

        const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        ASSERT_EQ (image.getWidth(), (int) std::floor (400 * scale + 0.5f));

        const int toolbar = editor.getToolbarHeight();
        EXPECT_EQ (image.getPixelAt (image.getWidth() / 2 - 1, toolbar - 1).getARGB(), 0xff000000u) << scale;
        EXPECT_EQ (image.getPixelAt (5, toolbar + 5).getARGB(), 0xff3a3d42u) << scale;

        // The buttons draw something on the black strip.
        const auto undo = editor.undoButton.getBounds();
        bool drawn = false;

        for (int y = undo.getY(); y < undo.getBottom() && ! drawn; ++y)
            for (int x = undo.getX(); x < undo.getRight() && ! drawn; ++x)
                drawn = image.getPixelAt (x, y).getARGB() != 0xff000000u;

        EXPECT_TRUE (drawn) << scale;

        const auto file = renders.getChildFile ("editor-base-" + juce::String (juce::roundToInt (scale * 100)) + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}
