// The local data buttons' windows: the file chooser is JUCE's own dialog in
// this process (the desktop's native one is another program that can open
// behind our always-on-top dialogs and moves the host's working directory),
// and the messages are asynchronous boxes that belong to the settings page.
#include "framework/editor/localdata/LocalDataManager.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
template <typename T>
T* findOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = dynamic_cast<T*> (desktop.getComponent (i)))
            return c;
    return nullptr;
}
} // namespace

TEST (LocalDataUi, TheFileChooserIsJucesOwnAndAnswersOnce)
{
    juce::Component page;
    page.setBounds (100, 100, 460, 360);
    page.addToDesktop (0);
    page.setVisible (true);

    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    JuceLocalDataUi ui (page, {});
    int answers = 0;
    juce::File chosen ("/not/yet");
    ui.chooseFile (true, "File to be exported", juce::File::getSpecialLocation (juce::File::tempDirectory),
                   [&] (const juce::File& f) { ++answers; chosen = f; });

    juce::FileChooserDialogBox* box = nullptr;
    ASSERT_TRUE (MessagePump::until ([&] { return (box = findOnDesktop<juce::FileChooserDialogBox>()) != nullptr; }));
    EXPECT_TRUE (box->isShowing());

    // Cancelling answers with no file, once; the working directory stays.
    box->exitModalState (0);
    ASSERT_TRUE (MessagePump::until ([&] { return answers == 1; }));
    EXPECT_EQ (chosen, juce::File());
    MessagePump::forMs (30);
    EXPECT_EQ (answers, 1);
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), workingDirectory);
}

TEST (LocalDataUi, MessagesAndQuestionsAreAsynchronousBoxes)
{
    juce::Component page;
    page.setBounds (100, 100, 460, 360);
    page.addToDesktop (0);
    page.setVisible (true);

    JuceLocalDataUi ui (page, {});
    ui.inform ("Local data export complete", "The local data package has been exported.", "Ok", true);

    juce::AlertWindow* box = nullptr;
    ASSERT_TRUE (MessagePump::until ([&] { return (box = findOnDesktop<juce::AlertWindow>()) != nullptr; }));
    EXPECT_EQ (box->getName(), "Local data export complete");
    EXPECT_EQ (box->getNumButtons(), 1);
    box->exitModalState (0);
    MessagePump::forMs (30);

    int answer = -1;
    ui.confirm ("Confirm deletion of local data", "You are absolutely sure?", "Yes, totally!", "Cancel",
                [&] (bool yes) { answer = yes ? 1 : 0; });
    ASSERT_TRUE (MessagePump::until ([&] { return (box = findOnDesktop<juce::AlertWindow>()) != nullptr; }));
    EXPECT_EQ (box->getNumButtons(), 2);
    box->exitModalState (1); // the first button
    ASSERT_TRUE (MessagePump::until ([&] { return answer != -1; }));
    EXPECT_EQ (answer, 1);
}
