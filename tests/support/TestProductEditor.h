#pragma once

// A small product editor on the editor base, standing in for the product's
// own in the framework's tests: a slider registered for the mouse settings,
// a refresh counter that outlives the editor, and the base's protected
// members made reachable.

#include "framework/editor/widgets/BetterSlider.h"
#include "framework/editor/base/QuellwoodLabsEditor.h"
#include "tests/framework/TestProductProcessor.h"

#include <atomic>
#include <memory>

/** A launcher that only records what it was asked to open and answers as
    told. */
class RecordingLauncher : public Launcher
{
public:
    bool open (const juce::String& target, Done done) override
    {
        opened.add (target);

        if (! isAcceptableTarget (target) || ! startSucceeds)
            return false;

        if (done)
            juce::MessageManager::callAsync ([done, ok = openSucceeds] { done (ok); });

        return true;
    }

    juce::StringArray opened;
    bool startSucceeds = true;
    bool openSucceeds = true;
};

/** Services for tests: an in-memory clipboard, a recording launcher and the
    system's clocks. */
inline std::unique_ptr<EditorServices> makeTestServices()
{
    return std::make_unique<EditorServices> (std::make_unique<FakeClipboard>(), std::make_unique<RecordingLauncher>(),
                                             std::make_unique<SystemClock>());
}

class TestProductEditor : public QuellwoodLabsEditor
{
public:
    explicit TestProductEditor (TestProductProcessor& p, std::unique_ptr<EditorServices> s = makeTestServices(),
                                std::shared_ptr<std::atomic<int>> refreshCounter = std::make_shared<std::atomic<int>> (0))
        : QuellwoodLabsEditor (p, std::move (s)), refreshes (std::move (refreshCounter))
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 18);
        addAndMakeVisible (slider);
        sliders.add (&slider);

        baseWidth = 400;
        baseHeight = 300;
        reapplyUiScale();
    }

    ~TestProductEditor() override
    {
        shutDownEditor();
        ++destructions;
    }

    void refreshFromProcessor() override
    {
        ++*refreshes;
        QuellwoodLabsEditor::refreshFromProcessor();
    }

    bool isProductEditor() const override { return true; }

    void paint (juce::Graphics& g) override
    {
        // The product's own area: a plain panel under the base's toolbar.
        g.fillAll (juce::Colour (0xff3a3d42));
        QuellwoodLabsEditor::paint (g);
    }

    void resized() override
    {
        QuellwoodLabsEditor::resized();
        slider.setBounds (20, getToolbarHeight() + 20, 80, 100);
    }

    RecordingLauncher& launcher() { return static_cast<RecordingLauncher&> (getServices().launcher()); }
    FakeClipboard& clipboard() { return static_cast<FakeClipboard&> (getServices().clipboard()); }

    BetterSlider slider;
    std::shared_ptr<std::atomic<int>> refreshes;
    static inline std::atomic<int> destructions { 0 };

    // The base's state, for the tests to look at.
    using QuellwoodLabsEditor::asyncUrl;
    using QuellwoodLabsEditor::banner;
    using QuellwoodLabsEditor::baseHeight;
    using QuellwoodLabsEditor::baseWidth;
    using QuellwoodLabsEditor::copyAToBButton;
    using QuellwoodLabsEditor::copyBToAButton;
    using QuellwoodLabsEditor::curtain;
    using QuellwoodLabsEditor::dialog;
    using QuellwoodLabsEditor::helpButton;
    using QuellwoodLabsEditor::helpOverlay;
    using QuellwoodLabsEditor::latestVersion;
    using QuellwoodLabsEditor::openGLAttached;
    using QuellwoodLabsEditor::openGLContext;
    using QuellwoodLabsEditor::openOverlay;
    using QuellwoodLabsEditor::overlayLookAndFeel;
    using QuellwoodLabsEditor::presetComboBox;
    using QuellwoodLabsEditor::presetNextButton;
    using QuellwoodLabsEditor::presetPrevButton;
    using QuellwoodLabsEditor::redoButton;
    using QuellwoodLabsEditor::settingsButton;
    using QuellwoodLabsEditor::sliders;
    using QuellwoodLabsEditor::stateAButton;
    using QuellwoodLabsEditor::stateBButton;
    using QuellwoodLabsEditor::tickCount;
    using QuellwoodLabsEditor::toolbarLeftInset;
    using QuellwoodLabsEditor::toolbarRightInset;
    using QuellwoodLabsEditor::tooltipWindow;
    using QuellwoodLabsEditor::undoButton;
    using QuellwoodLabsEditor::updateAvailable;
    using QuellwoodLabsEditor::timerThread;
    using QuellwoodLabsEditor::toolbarLookAndFeel;
};
