// The window's generic file chooser: JUCE's own dialog in this process (no
// zenity or kdialog child), answering later, and only while its owner lives.
#include "framework/editor/desktop/AsyncUi.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
// Scans the desktop's top-level components and returns the first file chooser dialog box, or
// nullptr while none is shown.
juce::FileChooserDialogBox* openChooserBox()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
            return box;
    return nullptr;
}
} // namespace

TEST (AsyncFileChooser, OpensJucesOwnDialogAndAnswersOnlyALiveOwner)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // Runs twice: the second pass destroys the owner while the dialog is still open, so the
    // callback must then never run.
    for (const bool ownerSurvives : { true, false })
    {
        auto owner = std::make_unique<juce::Component>();
        owner->setSize (200, 100);
        owner->addToDesktop (0);
        owner->setVisible (true);

        AsyncUi::BusyFlag busy;
        int answers = 0;
        ASSERT_TRUE (AsyncUi::chooseFile (*owner, "Choose", folder, "*.zip",
                                          juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                          [&answers] (const juce::File& f) { ++answers; EXPECT_EQ (f, juce::File()); }, &busy));
        // Refused because the same busy flag is still held by the first, unanswered chooser.
        EXPECT_FALSE (AsyncUi::chooseFile (*owner, "Again", folder, "*", 0, [] (const juce::File&) {}, &busy));

        juce::FileChooserDialogBox* box = nullptr;
        // The predicate stores the found box, so box is non-null once this passes.
        ASSERT_TRUE (MessagePump::until ([&] { return (box = openChooserBox()) != nullptr; }));
        if (! ownerSurvives)
            owner.reset();

        // Dismissing with result 0 is why the callback expects an empty File.
        box->exitModalState (0);
        ASSERT_TRUE (MessagePump::until ([] { return openChooserBox() == nullptr; }));
        // Gives any asynchronously posted answer time to arrive before the count is checked.
        MessagePump::forMs (20);
        EXPECT_EQ (answers, ownerSurvives ? 1 : 0);
    }
}
