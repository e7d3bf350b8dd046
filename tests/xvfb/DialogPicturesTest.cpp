// Every dialog of the window at each interface scale, as the user sees it:
// the settings page on each of its tabs, the preset and instance dialogs.
// With VELL_WINDOW_PICTURES naming a folder they are written there to be
// looked at; without it the test still opens and lays out each one.
#include "editor/PluginEditor.h"
#include "framework/editor/actions/EditorMenus.h"
#include "framework/editor/overlays/PresetDialogs.h"
#include "framework/editor/overlays/SettingsOverlay.h"
#include "framework/editor/overlays/ZMKDialog.h"
#include "framework/processor/settings/GlobalSettings.h"
#include "processor/PluginProcessor.h"
#include "tests/framework/DataFolderFixture.h"
#include "tests/xvfb/DesktopWindows.h"

#include <gtest/gtest.h>

namespace
{
class DialogPictures : public DataFolderFixture,
                       public ::testing::WithParamInterface<float>
{
protected:
    void SetUp() override
    {
        DataFolderFixture::SetUp();
        processor = std::make_unique<TestProductProcessor>();
        editor = openEditorOnDesktop (*processor);
        editor->setUiScale (GetParam());
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
        MessagePump::forMs (20);
        DataFolderFixture::TearDown();
    }

    /** The open dialog window, laid out and painted, pictured as stem. */
    void picture (const juce::String& stem)
    {
        ASSERT_NE (editor->dialog, nullptr) << stem;
        auto& window = *editor->dialog;
        MessagePump::until ([&] { return window.isShowing(); });
        MessagePump::forMs (30);
        EXPECT_EQ (window.getScale(), GetParam()) << stem;
        EXPECT_FALSE (window.getLocalBounds().isEmpty()) << stem;

        // Every control of the dialog lies inside its window.
        const auto bounds = window.getScreenBounds();
        std::function<void (juce::Component&)> inside = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (! child->isVisible())
                    continue;
                EXPECT_TRUE (bounds.contains (child->getScreenBounds()))
                    << stem << ": " << child->getName() << " " << child->getScreenBounds().toString()
                    << " outside " << bounds.toString();
                inside (*child);
            }
        };
        inside (window);

        writeWindowPicture (window, window.getLocalBounds(), stem, GetParam());
    }

    void choose (int menuId) { QuellwoodLabsEditor::handleMenuResult (menuId, editor.get()); }

    std::unique_ptr<TestProductProcessor> processor;
    std::unique_ptr<TestProductEditor> editor;
};
} // namespace

TEST_P (DialogPictures, TheSettingsPageOnEachTab)
{
    editor->buttonClicked (&editor->settingsButton);
    auto* page = dynamic_cast<SettingsOverlay*> (editor->openOverlay);
    ASSERT_NE (page, nullptr);

    const char* stems[] = { "settings-sliders-", "settings-graphics-", "settings-processing-", "settings-localdata-",
                            "settings-updates-", "settings-help-", "settings-about-" };
    for (int tab = 0; tab < 7; ++tab)
    {
        page->selectTab (tab);
        picture (stems[tab]);
    }
}

TEST_P (DialogPictures, ThePresetAndInstanceDialogs)
{
    choose (PresetMenuId::saveAsNewUserPreset);
    auto* add = dynamic_cast<AddUserPresetOverlay*> (editor->openOverlay);
    ASSERT_NE (add, nullptr);
    add->nameEditor.setText ("Vocal Air", true);
    picture ("dialog-create-");

    // A user preset to overwrite and delete.
    const juce::Component::SafePointer<juce::Component> window (editor->dialog.get());
    add->confirmButton.triggerClick();
    MessagePump::until ([&] { return window == nullptr; });

    choose (PresetMenuId::overwriteUserPreset);
    picture ("dialog-overwrite-");
    choose (PresetMenuId::deleteUserPreset);
    picture ("dialog-delete-");
    choose (PresetMenuId::saveAsDefault);
    picture ("dialog-store-default-");
    choose (PresetMenuId::revertDefault);
    picture ("dialog-revert-default-");
    choose (PresetMenuId::renameInstance);
    picture ("dialog-rename-instance-");
}

// Help mode over the equaliser editor, the pointer on the gain knob's row:
// the bubble, its arrow and the dimmed window at each scale.
TEST_P (DialogPictures, HelpModeOverTheEqualiser)
{
    editor.reset();
    GlobalSettings::getShared().setValue ("ui_scale", "scale", juce::String (GetParam(), 2));

    QuellwoodLabsTemplateAudioProcessor product;
    product.prepareToPlay (48000.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> window (product.createEditorIfNeeded());
    window->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window->setTopLeftPosition (40, 40);
    window->setVisible (true);
    MessagePump::forMs (300);

    // The toolbar's help button is the toggle that lights up orange.
    juce::ToggleButton* help = nullptr;
    for (auto* c : window->getChildren())
        if (auto* t = dynamic_cast<juce::ToggleButton*> (c))
            if (t->findColour (juce::TextButton::textColourOnId) == juce::Colour (0xffffa500))
                help = t;
    ASSERT_NE (help, nullptr);
    help->triggerClick();
    MessagePump::forMs (50);

    const auto target = window->getScreenBounds().getRelativePoint (0.43f, 0.85f);
    juce::Desktop::setMousePosition (target);
    MessagePump::forMs (400);

    writeWindowPicture (*window, window->getLocalBounds(), "help-mode-", GetParam());
    window.reset();
    MessagePump::forMs (20);
}

INSTANTIATE_TEST_SUITE_P (Scales, DialogPictures, ::testing::Values (1.0f, 1.25f, 1.5f));
