#include "framework/editor/desktop/AsyncUi.h"

#include <memory>
#include <set>

namespace AsyncUi
{
namespace
{
/** Clears the flag and hands on the answer, each only while the owner lives
    (the flag is a member of the owner). */
template <typename Answer>
auto guarded (juce::Component& owner, BusyFlag* busy, std::function<void (Answer)> onResult)
{
    return [safeOwner = juce::Component::SafePointer<juce::Component> (&owner), busy,
            onResult = std::move (onResult)] (Answer answer)
    {
        if (safeOwner == nullptr)
            return;

        if (busy != nullptr)
            busy->end();

        if (onResult)
            onResult (answer);
    };
}
} // namespace

bool showMenu (juce::PopupMenu menu, juce::Component& owner, juce::PopupMenu::Options options,
               std::function<void (int)> onResult, BusyFlag* busy)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (busy != nullptr && ! busy->tryBegin())
        return false;

    // withTargetComponent aims at the whole component (it replaces the
    // area); a caller's own screen area (the mouse position) wins.
    const auto callerArea = options.getTargetScreenArea();
    options = options.withTargetComponent (&owner);
    if (callerArea != juce::Rectangle<int>())
        options = options.withTargetScreenArea (callerArea);

    menu.showMenuAsync (options, guarded<int> (owner, busy, std::move (onResult)));
    return true;
}

bool showAlert (juce::Component& owner, const juce::String& title, const juce::String& message,
                const juce::StringArray& buttons, std::function<void (int)> onResult, BusyFlag* busy)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (busy != nullptr && ! busy->tryBegin())
        return false;

    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::NoIcon)
                       .withTitle (title)
                       .withMessage (message)
                       .withAssociatedComponent (&owner);

    if (buttons.isEmpty())
        options = options.withButton ("Ok");

    for (auto& b : buttons)
        options = options.withButton (b);

    // JUCE numbers the buttons 1, 2, … with the last one 0; the helper's
    // callers get them in the order given.
    const int numButtons = juce::jmax (1, buttons.size());
    auto answer = guarded<int> (owner, busy, std::move (onResult));

    juce::AlertWindow::showAsync (options, [answer, numButtons] (int result)
    {
        answer (result == 0 ? numButtons - 1 : result - 1);
    });

    return true;
}

namespace
{
// Choosers waiting for an answer; each removes itself when it answers.
std::set<std::shared_ptr<juce::FileChooser>>& pendingChoosers()
{
    static std::set<std::shared_ptr<juce::FileChooser>> choosers;
    return choosers;
}
} // namespace

bool chooseFile (juce::Component& owner, const juce::String& title, const juce::File& initial,
                 const juce::String& patterns, int flags, std::function<void (const juce::File&)> onResult,
                 BusyFlag* busy)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (busy != nullptr && ! busy->tryBegin())
        return false;

    // JUCE's own dialog: the native one runs zenity or kdialog as a child
    // process, changes the host's working directory and may open behind us.
    auto chooser = std::make_shared<juce::FileChooser> (title, initial, patterns, false);
    pendingChoosers().insert (chooser);

    auto answer = guarded<juce::File> (owner, busy, std::move (onResult));
    std::weak_ptr<juce::FileChooser> weakChooser = chooser;

    chooser->launchAsync (flags, [answer, weakChooser] (const juce::FileChooser& fc)
    {
        const auto file = fc.getResult();

        // Keep the chooser alive until this callback has returned.
        std::shared_ptr<juce::FileChooser> self = weakChooser.lock();
        pendingChoosers().erase (self);

        answer (file);

        juce::MessageManager::callAsync ([self] {});
    });

    return true;
}
} // namespace AsyncUi
