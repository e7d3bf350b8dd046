// Pictures of the whole window for the eye: with VELL_EDITOR_PICTURES set to
// a folder, writes editor100.png, editor125.png and editor150.png (a band
// selected, audio running) and editorWide*.png (no band selected: the wide
// band with its routing picture), editorGroup*.png (two bands),
// editorGroupStatic*.png (two bands without dynamics), editorLow*.png (wider
// and as low as allowed) and editorCompact*.png (the display hidden).
// Without it the test is skipped.
#include "EditorTestSupport.h"

#include <cstdlib>

using namespace EditorTest;

TEST (EditorPictures, WritesTheWindowAtEachScale)
{
    const char* folder = std::getenv ("VELL_EDITOR_PICTURES");

    if (folder == nullptr)
        GTEST_SKIP() << "set VELL_EDITOR_PICTURES to a folder to write the pictures";

    for (const float scale : { 1.0f, 1.25f, 1.5f })
    {
        EditorScene scene (scale);
        scene.setUpBands();
        scene.selectBands ({ 1 });
        scene.runFor (40);

        const juce::String percent ((int) std::lround (scale * 100.0f));
        writePng (scene.paint(), juce::File (folder).getChildFile ("editor" + percent + ".png"));

        scene.selectBands ({});
        setPlain (scene.processor, paramWideDynActive, 1.0);
        scene.runFor (4);
        writePng (scene.paint(), juce::File (folder).getChildFile ("editorWide" + percent + ".png"));

        scene.selectBands ({ 1, 2 });
        scene.runFor (4);
        writePng (scene.paint(), juce::File (folder).getChildFile ("editorGroup" + percent + ".png"));

        // Band I, then band IV added to it: both have their dynamics off.
        scene.selectBands ({ 0 });
        scene.runFor (1);
        scene.selectBands ({ 0, 3 });
        scene.runFor (4);
        writePng (scene.paint(), juce::File (folder).getChildFile ("editorGroupStatic" + percent + ".png"));

        // Wider and as low as the limits allow.
        scene.editor->setEditorSize (scene.editor->getWidth() + (int) (300 * scale), 1);
        scene.runFor (2);
        writePng (scene.paint(), juce::File (folder).getChildFile ("editorLow" + percent + ".png"));

        // The compact window without the display.
        setPlain (scene.processor, paramAnalyserMode, 4.0);
        scene.runFor (2);
        writePng (scene.paint(), juce::File (folder).getChildFile ("editorCompact" + percent + ".png"));
    }

    storeScale (1.0f);
}
