// The equaliser editor as a real window: opened as a host opens it, refreshed
// by its own timer thread, its quality menu opened and dismissed, and opened
// and closed repeatedly without leaving windows or threads behind.
#include "editor/PluginEditor.h"
#include "framework/editor/base/EditorRegistry.h"
#include "framework/processor/settings/GlobalSettings.h"
#include "processor/PluginProcessor.h"
#include "tests/support/MessagePump.h"
#include "tests/xvfb/DesktopWindows.h"

#include <gtest/gtest.h>

namespace
{
// One processor serves every editor a test opens. SetUp fixes the UI scale at 1.00 in the shared
// settings and prepares playback at 48 kHz with 512 samples before any editor exists.
class ProductEditorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GlobalSettings::getShared().setValue ("ui_scale", "scale", "1.00");
        processor.prepareToPlay (48000.0, 512);
    }

    // The editor is created through the processor as a host creates it and gets a titled desktop
    // window. The caller owns it, and resetting the pointer closes the window.
    std::unique_ptr<juce::AudioProcessorEditor> open()
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        MessagePump::forMs (300); // the start-up curtain goes after a few ticks
        return editor;
    }

    // Converts a plain value to its normalised form through the parameter, then sends it by the
    // editor's route into the processor.
    void setPlain (int index, double plain)
    {
        auto& p = processor.getManager().getParameter (index);
        processor.setParameterFromEditor (index, p.toNormalised (plain));
    }

    QuellwoodLabsTemplateAudioProcessor processor;
};

/** The first child of a type whose button text or name is the given one. */
template <typename T>
T* findControl (juce::Component& root, const juce::String& text)
{
    // Depth first: each child is checked before its own children, so the first match in that order
    // wins; null when nothing matches.
    for (auto* c : root.getChildren())
    {
        if (auto* t = dynamic_cast<T*> (c))
        {
            // Buttons are matched by their text, any other type by its component name.
            if constexpr (std::is_base_of_v<juce::Button, T>)
            {
                if (t->getButtonText() == text)
                    return t;
            }
            else if (t->getName() == text)
            {
                return t;
            }
        }

        if (auto* found = findControl<T> (*c, text))
            return found;
    }

    return nullptr;
}
} // namespace

TEST_F (ProductEditorWindow, FollowsTheProcessorThroughItsTimer)
{
    auto editor = open();
    ASSERT_TRUE (editor->isShowing());

    // Only the editor's timer can carry these values to the controls: the delta toggle must turn
    // on, and a button must then read "Eco".
    setPlain (paramQuality, 0.0);
    setPlain (paramDelta, 1.0);

    auto* delta = findControl<juce::ToggleButton> (*editor, "GR DELTA");
    ASSERT_NE (delta, nullptr);
    EXPECT_TRUE (MessagePump::until ([&] { return delta->getToggleState(); }, 2000));
    EXPECT_NE (findControl<juce::TextButton> (*editor, "Eco"), nullptr);

    writeWindowPicture (*editor, editor->getLocalBounds(), "productEditor", 1.0f);
}

TEST_F (ProductEditorWindow, OpensAndDismissesTheQualityMenu)
{
    auto editor = open();
    auto* quality = findControl<juce::TextButton> (*editor, "Precise");
    ASSERT_NE (quality, nullptr);

    quality->triggerClick();
    EXPECT_TRUE (MessagePump::until ([&] { return newestWindowBesides (*editor) != nullptr; }, 2000));

    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (MessagePump::until ([&] { return newestWindowBesides (*editor) == nullptr; }, 2000));
    // Dismissing without a choice must leave quality at 2, its value while the button read
    // "Precise".
    EXPECT_EQ (processor.getManager().getParameter (paramQuality).getProcessingInt(), 2) << "a dismissed menu sets nothing";
}

TEST_F (ProductEditorWindow, OpensAndClosesRepeatedly)
{
    // The baseline count is taken after one open and close, so the loop is compared with a state
    // in which an editor has already been shown once.
    open().reset();
    MessagePump::forMs (50);
    const int windows = juce::Desktop::getInstance().getNumComponents();

    for (int i = 0; i < 10; ++i)
    {
        auto editor = open();
        ASSERT_TRUE (editor->isShowing()) << i;
        editor.reset();
        // Destroying the editor must unregister it from the processor at once.
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }

    MessagePump::forMs (100);
    // After the pump, no editor is left in the registry and the desktop holds as many windows as
    // before the loop.
    EXPECT_EQ (EditorRegistry::size(), 0);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windows);
}
