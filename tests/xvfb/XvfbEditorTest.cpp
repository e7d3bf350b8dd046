// The editor base as a real window: opened and closed many times in one
// process, two windows at once, menus anchored to a closing window, and the
// OpenGL option on a server that may have no usable GL.
#include "framework/editor/overlays/DynamicHelpOverlay.h"
#include "framework/editor/base/EditorRegistry.h"
#include "framework/editor/overlays/InfoBanner.h"
#include "framework/editor/desktop/OpenGLSupport.h"
#include "framework/processor/settings/GlobalSettings.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestProductEditor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <malloc.h>

namespace
{
int countThreads()
{
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}

void setGlobal (TestProductProcessor& p, int entry, double plain)
{
    auto& param = p.getGlobalParamList().getParameter (entry);
    param.setValue (true, param.toNormalised (plain));
}

/** Opens an editor as the host does: on the desktop, shown, pumped until
    its first refreshes have run (the curtain is gone). */
std::unique_ptr<TestProductEditor> openOnDesktop (TestProductProcessor& p)
{
    auto editor = std::make_unique<TestProductEditor> (p);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    MessagePump::until ([&] { return editor->curtain.getParentComponent() == nullptr; }, 3000);
    return editor;
}

class XvfbEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GlobalSettings::getShared().setValue ("ui_scale", "scale", "1.00");
        setGlobal (processor, 2, 0);
        setGlobal (processor, 3, 0);
    }

    TestProductProcessor processor;
};
} // namespace

TEST_F (XvfbEditorTest, OpeningAndClosingAHundredTimesLeavesNothingBehind)
{
    // Warm up JUCE's caches (typefaces, images, the X connection).
    for (int i = 0; i < 5; ++i)
        openOnDesktop (processor).reset();

    MessagePump::forMs (50);
    const int threads = countThreads();
    const int desktopWindows = juce::Desktop::getInstance().getNumComponents();
    const int destroyedBefore = TestProductEditor::destructions.load();
    const auto heapBefore = mallinfo2().uordblks;

    for (int i = 0; i < 100; ++i)
    {
        auto editor = openOnDesktop (processor);
        ASSERT_TRUE (editor->isShowing()) << i;
        editor.reset();
    }

    MessagePump::forMs (100);
    const auto heapAfter = mallinfo2().uordblks;

    EXPECT_EQ (TestProductEditor::destructions.load() - destroyedBefore, 100);
    EXPECT_EQ (EditorRegistry::size(), 0);
    EXPECT_EQ (countThreads(), threads);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopWindows);

    // An editor leaked per opening would be tens of kilobytes each time.
    const auto growth = (long long) heapAfter - (long long) heapBefore;
    std::printf ("heap growth over 100 openings: %lld bytes\n", growth);
    EXPECT_LT (growth, 1 << 20) << "heap grew by " << growth << " bytes over 100 openings";
}

TEST_F (XvfbEditorTest, TwoWindowsCloseInEitherOrder)
{
    for (bool firstGoesFirst : { true, false })
    {
        TestProductProcessor other;
        auto a = openOnDesktop (processor);
        auto b = openOnDesktop (other);
        EXPECT_EQ (EditorRegistry::size(), 2);

        auto& closing = firstGoesFirst ? a : b;
        auto& staying = firstGoesFirst ? b : a;
        closing.reset();

        const int before = staying->refreshes->load();
        EXPECT_TRUE (MessagePump::until ([&] { return staying->refreshes->load() > before + 2; }, 3000));
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &staying->overlayLookAndFeel);
        EXPECT_TRUE (staying->isShowing());

        staying.reset();
        EXPECT_EQ (EditorRegistry::size(), 0);
    }
}

TEST_F (XvfbEditorTest, ClosingTakesTheDialogTheHelpLayerAndTheBannerWithIt)
{
    auto editor = openOnDesktop (processor);

    auto* overlay = new WindowOverlay ("TEST DIALOG");
    overlay->setSize (300, 120);
    editor->openDialog (overlay);
    editor->helpButton.triggerClick();
    editor->showInfoBanner (juce::Colours::yellow, "notice", {}, 0);
    MessagePump::until ([&] { return editor->helpOverlay != nullptr; }, 1000);

    ASSERT_NE (editor->dialog, nullptr);
    ASSERT_NE (editor->helpOverlay, nullptr);
    ASSERT_NE (editor->banner, nullptr);
    EXPECT_TRUE (editor->dialog->isShowing());

    const juce::Component::SafePointer<juce::Component> dialog (editor->dialog.get());
    const juce::Component::SafePointer<juce::Component> content (editor->openOverlay);
    const juce::Component::SafePointer<juce::Component> help (editor->helpOverlay.get());
    const juce::Component::SafePointer<juce::Component> banner (editor->banner.get());

    editor->shutDownEditor();
    EXPECT_EQ (dialog, nullptr);
    EXPECT_EQ (content, nullptr);
    EXPECT_EQ (help, nullptr);
    EXPECT_EQ (banner, nullptr);
    EXPECT_TRUE (editor->tooltipWindow.isEnabled());
    EXPECT_FALSE (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0);

    // A second shutdown (the base destructor's) does nothing more.
    editor.reset();
    MessagePump::forMs (50);
}

TEST_F (XvfbEditorTest, AMenuOfAClosingWindowIsDismissedAndAnswersNobody)
{
    auto editor = openOnDesktop (processor);
    bool closed = false;
    int answersAfterClosing = 0;

    // Without a window manager a menu can also be dismissed before the window
    // goes (its owner is alive then and hears a 0); what matters is that
    // nothing answers once the window is gone.
    juce::PopupMenu menu;
    menu.addItem (20, "100%");
    ASSERT_TRUE (AsyncUi::showMenu (menu, *editor, {}, [&] (int) { answersAfterClosing += closed ? 1 : 0; }));
    MessagePump::forMs (100);

    editor.reset();
    closed = true;
    MessagePump::forMs (200);
    EXPECT_EQ (answersAfterClosing, 0);
    EXPECT_EQ (juce::PopupMenu::dismissAllActiveMenus(), false);
}

TEST_F (XvfbEditorTest, OpenGLComesUpOrFallsBackToSoftware)
{
    setGlobal (processor, 2, 1);
    auto editor = openOnDesktop (processor);
    // Attached only where a context can be made (an X server without GLX
    // keeps the software renderer: JUCE's renderer would crash there).
    EXPECT_EQ (editor->openGLAttached, isOpenGLAvailable());

    // Either the context came up, or after its start bound the editor went
    // back to software drawing; a closing window detaches either way.
    MessagePump::until ([&] { return ! editor->openGLAttached || editor->openGLContext.getRawContext() != nullptr; },
                        (int) QuellwoodLabsEditor::openGLStartBoundMs + 1000);
    std::printf ("OpenGL: %s\n", editor->openGLAttached ? "context in use" : "fell back to software");
    EXPECT_TRUE (! editor->openGLAttached || editor->openGLContext.getRawContext() != nullptr);

    editor->repaint();
    MessagePump::forMs (100);
    editor.reset();
    setGlobal (processor, 2, 0);
}
