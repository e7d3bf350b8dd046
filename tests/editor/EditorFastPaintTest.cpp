// The window's painting shortcuts against the plain way of painting it: each
// shortcut is switched off on the same editor in the same state, and the two
// pictures must agree in every pixel, at each scale and in each view.
#include "EditorTestSupport.h"

#include <functional>

using namespace EditorTest;

namespace
{
/** "" when the two images are the same in every pixel, else where they first differ. */
std::string firstDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return "sizes differ: " + a.getBounds().toString().toStdString() + " / " + b.getBounds().toString().toStdString();

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int count = 0;
    std::string first;
    juce::Rectangle<int> area;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
            {
                area = count == 0 ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
                if (count++ == 0)
                    first = "at " + std::to_string (x) + "," + std::to_string (y) + ": "
                            + da.getPixelColour (x, y).toDisplayString (true).toStdString() + " / "
                            + db.getPixelColour (x, y).toDisplayString (true).toStdString();
            }

    return count == 0 ? std::string()
                      : std::to_string (count) + " pixels differ in " + area.toString().toStdString() + ", first " + first;
}

/** Checks one picture of the window painted with the shortcut against the
    plain form; step names the view. */
using CheckPicture = std::function<void (EditorScene&, EditorTestAccess&, const juce::Image& fast, const std::string& step)>;

/** Steps through the views (one band selected with another band off and
    both filters off, two bands, none: the wide band, then other window
    sizes and the compact window) with audio running,
    and checks the window painted with the shortcut after each step. The
    window is painted once more with the shortcut before the next step, so
    the picture after it is a repaint of what the step changed. */
void checkEachView (float scale, const CheckPicture& check)
{
    EditorScene scene (scale);
    scene.setUpBands();
    setPlain (scene.processor, paramHpActive, 0.0);
    setPlain (scene.processor, bandParam (2, paramBandActive), 0.0);
    EditorTestAccess access (*scene.editor);

    const std::vector<std::pair<const char*, std::function<void()>>> steps {
        { "band III selected and off", [&] { scene.selectBands ({ 2 }); } },
        { "band II selected", [&] { scene.selectBands ({ 1 }); } },
        { "a group of two bands", [&] { scene.selectBands ({ 0, 1 }); } },
        { "the wide band", [&] { scene.selectBands ({}); setPlain (scene.processor, paramWideDynActive, 1.0); } },
        { "the filters on", [&] { setPlain (scene.processor, paramHpActive, 1.0); setPlain (scene.processor, paramLpActive, 1.0); } },
        { "a wider, lower window", [&] { scene.editor->setEditorSize (scene.editor->getWidth() + 90, 1); } },
        { "the display hidden", [&] { setPlain (scene.processor, paramAnalyserMode, 4.0); } },
    };

    scene.runFor (40);
    scene.paint();

    for (const auto& [name, step] : steps)
    {
        step();
        scene.runFor (4);
        check (scene, access, scene.paint(), name + std::string (" at ") + std::to_string (scale));
        scene.paint();
    }
}

/** The window repainted over a copy of picture, in the area of each of the components. */
juce::Image repaintAreas (EditorTestAccess& access, const juce::Image& picture, const std::vector<juce::Component*>& components)
{
    auto image = picture.createCopy();

    for (auto* c : components)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (access.editor.getLocalArea (c, c->getLocalBounds()));
        access.editor.paintEntireComponent (g, false);
    }

    return image;
}

/** Every component of the tree under root (root included). */
void forEachComponent (juce::Component& root, const std::function<void (juce::Component&)>& visit)
{
    visit (root);

    for (auto* child : root.getChildren())
        forEachComponent (*child, visit);
}

class EditorFastPaint : public ::testing::TestWithParam<float>
{
protected:
    void TearDown() override { storeScale (1.0f); }
};
} // namespace

TEST_P (EditorFastPaint, ClippedValueListsAndShapeButtonsDrawThePlainPicture)
{
    // Value lists and filter-shape buttons paint clipped to their bounds: a
    // dimmed one painted unclipped is composed in a layer as large as the
    // whole repainted area. JUCE's stretched images and gradients round a
    // little differently with where the repainted area (and so that layer)
    // starts, so the plain picture of such a control is the one it has when
    // its own area is repainted: in that repaint both ways must agree in
    // every pixel, and a whole window may differ from the plain one only
    // inside these controls.
    checkEachView (GetParam(), [] (EditorScene& scene, EditorTestAccess& access, const juce::Image& fast, const std::string& step)
    {
        std::vector<juce::Component*> controls;
        forEachComponent (access.editor, [&controls] (juce::Component& c)
        {
            if (c.isVisible() && (dynamic_cast<ComboSlider*> (&c) != nullptr || dynamic_cast<juce::ImageButton*> (&c) != nullptr))
                controls.push_back (&c);
        });

        const auto setUnclipped = [&controls] (bool unclipped)
        {
            for (auto* c : controls)
                c->setPaintingIsUnclipped (unclipped);
        };

        const auto fastRepaint = repaintAreas (access, fast, controls);
        setUnclipped (true);
        const auto plainRepaint = repaintAreas (access, fast, controls);
        const auto plainWindow = scene.paint();
        setUnclipped (false);

        EXPECT_EQ (firstDifference (fastRepaint, plainRepaint), "") << step;

        // Outside the controls: the areas covered by an opaque colour in both.
        auto blankControls = [&access, &controls] (const juce::Image& picture)
        {
            auto image = picture.createCopy();
            juce::Graphics g (image);
            g.setColour (juce::Colours::magenta);

            for (auto* c : controls)
                g.fillRect (access.editor.getLocalArea (c, c->getLocalBounds()));

            return image;
        };

        EXPECT_EQ (firstDifference (blankControls (fast), blankControls (plainWindow)), "") << step;
    });
}

TEST_P (EditorFastPaint, ThresholdLayerPutOnScreenAroundItsLineDrawsThePlainPicture)
{
    // The plain form is JUCE's own cache of the whole layer.
    checkEachView (GetParam(), [] (EditorScene& scene, EditorTestAccess& access, const juce::Image& fast, const std::string& step)
    {
        auto& layer = access.display().getThresholdLayer();
        layer.setCachedComponentImage (nullptr);
        layer.setBufferedToImage (true);
        const auto plain = scene.paint();
        layer.keepInTrimmedImage();

        EXPECT_EQ (firstDifference (fast, plain), "") << step;
    });
}

TEST_P (EditorFastPaint, BackgroundKeptInAnImageDrawsThePlainPicture)
{
    checkEachView (GetParam(), [] (EditorScene& scene, EditorTestAccess& access, const juce::Image& fast, const std::string& step)
    {
        ASSERT_NE (access.background().getCachedComponentImage(), nullptr);

        access.background().keepInImage (false);
        const auto plain = scene.paint();
        access.background().keepInImage (true);

        EXPECT_EQ (firstDifference (fast, plain), "") << step;
    });
}

INSTANTIATE_TEST_SUITE_P (Scales, EditorFastPaint, ::testing::Values (1.0f, 1.25f, 1.5f),
                          [] (const auto& scaleCase) { return std::to_string ((int) std::lround (scaleCase.param * 100.0f)); });
