// The overlay skin's alert windows: buttons, return values and shortcuts,
// and a real alert shown without modal loops and answered from the keyboard.
#include "lookandfeel/LookAndFeelOverlay.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

// Each alert is built through the skin directly and never shown, so only its structure is checked:
// each button, found by its label, must carry the expected command ID and be registered for
// exactly the listed shortcuts and none of the forbidden ones.
TEST (SkinAlert, ButtonsReturnValuesAndShortcuts)
{
    // One row per button count, with unused labels left empty; results[i], keys[i] and notKeys[i]
    // belong to the button labelled labels[i], so each vector needs count entries.
    struct Row
    {
        const char* labels[3];
        int count;
        std::vector<int> results;
        std::vector<std::vector<juce::KeyPress>> keys, notKeys;
    };

    const juce::KeyPress ret (juce::KeyPress::returnKey), esc (juce::KeyPress::escapeKey);
    const auto key = [] (char c) { return juce::KeyPress ((int) c, 0, 0); };

    // Read across the rows: a lone "Ok" answers 0 to Return and Escape; with two buttons the first
    // answers 1 on Return or its initial and the second 0 on Escape; with three, Escape goes to
    // the last (0) and Return to none.
    const Row rows[] = {
        { { "Ok", "", "" }, 1, { 0 }, { { esc, ret } }, { {} } },
        { { "Yes", "No", "" }, 2, { 1, 0 }, { { ret, key ('y') }, { esc, key ('n') } }, { { esc }, { ret } } },
        // The second initial equals the first and is dropped.
        { { "Save", "Skip", "" }, 2, { 1, 0 }, { { ret, key ('s') }, { esc } }, { {}, { key ('s') } } },
        { { "Save", "Discard", "Cancel" }, 3, { 1, 2, 0 }, { { key ('s') }, { key ('d') }, { esc } }, { { ret }, { ret }, { ret } } },
    };

    LookAndFeelOverlay lf;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.labels[0]);
        // The caller owns the window the skin returns; nullptr means no associated component.
        std::unique_ptr<juce::AlertWindow> alert (lf.createAlertWindow ("Title", "Message", row.labels[0], row.labels[1], row.labels[2],
                                                                        juce::MessageBoxIconType::NoIcon, row.count, nullptr));
        ASSERT_NE (alert, nullptr);
        EXPECT_FALSE (alert->isOpaque());
        ASSERT_EQ (alert->getNumButtons(), row.count);

        for (int i = 0; i < row.count; ++i)
        {
            juce::TextButton* button = nullptr;
            // Buttons are matched among direct children only; if two share a label the last wins,
            // and a missing one fails the ASSERT below, which ends the whole test.
            for (auto* child : alert->getChildren())
                if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == row.labels[i])
                    button = b;
            ASSERT_NE (button, nullptr);
            EXPECT_EQ (button->getCommandID(), row.results[(size_t) i]);
            for (const auto& k : row.keys[(size_t) i])
                EXPECT_TRUE (button->isRegisteredForShortcut (k)) << i << " " << k.getTextDescription();
            for (const auto& k : row.notKeys[(size_t) i])
                EXPECT_FALSE (button->isRegisteredForShortcut (k)) << i << " " << k.getTextDescription();
        }
    }
}

// Shows a real two-button alert through JUCE's asynchronous API with the skin as the default look
// and feel, waits for it to become the modal component, then answers it with a key: Return must
// give 1 and Escape 0.
TEST (SkinAlert, AnAsynchronousAlertAnswersReturnAndEscape)
{
    LookAndFeelOverlay lf;
    makeDefaultLookAndFeel (lf);

    for (const auto& [key, expected] : { std::pair<int, int> { juce::KeyPress::returnKey, 1 },
                                         std::pair<int, int> { juce::KeyPress::escapeKey, 0 } })
    {
        // -1 stands for no answer yet; the callback writes through a reference, so answer must
        // outlive the alert, which the waits below ensure.
        int answer = -1;
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::NoIcon)
                                          .withTitle ("Delete preset")
                                          .withMessage ("Are you sure?")
                                          .withButton ("Yes")
                                          .withButton ("No"),
                                      [&] (int result) { answer = result; });

        juce::Component* alert = nullptr;
        // showAsync returns before the window exists, so it is looked for only while messages are
        // pumped.
        ASSERT_TRUE (MessagePump::until ([&]
        {
            alert = juce::Component::getCurrentlyModalComponent();
            return alert != nullptr && alert->isShowing();
        }));

        // The default skin built it, so it draws it too.
        EXPECT_EQ (&alert->getLookAndFeel(), &lf);

        // The key is sent straight to the alert rather than through keyboard focus, so the result
        // does not hang on which window is focused.
        alert->keyPressed (juce::KeyPress (key));
        ASSERT_TRUE (MessagePump::until ([&] { return answer != -1; }));
        EXPECT_EQ (answer, expected);
        // Lets the closed alert's remaining messages run before the next round shows another.
        MessagePump::forMs (20);
    }

    // Clears the default before lf is destroyed, so the default look and feel never refers to it
    // afterwards.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
