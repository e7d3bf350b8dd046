#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Menus, alerts and file choosers of the window, all asynchronous (plug-ins
    are built without modal loops). Every answer arrives later on the message
    thread, and only while the component that asked still exists: the
    helpers hold it through a Component::SafePointer and drop the answer when
    it is gone. */
namespace AsyncUi
{
/** Ignores a second click while the answer to the first is pending (a menu
    still open, an alert not yet answered). Lives in the component that
    asks; the helpers below clear it when the answer arrives. */
class BusyFlag
{
public:
    /** True when nothing was pending; the flag is then set. */
    bool tryBegin() noexcept        { if (busy) return false; busy = true; return true; }
    void end() noexcept             { busy = false; }
    bool isBusy() const noexcept    { return busy; }

private:
    bool busy = false;
};

/** Shows menu anchored to owner (so JUCE dismisses it when owner goes) at
    options' target area (owner's screen bounds when none is set). onResult
    gets the chosen item id, or 0 when the menu was dismissed; it is not
    called when owner no longer exists. With busy given, a call while busy is
    ignored (returns false) and busy is cleared when the menu closes. */
bool showMenu (juce::PopupMenu menu, juce::Component& owner, juce::PopupMenu::Options options,
               std::function<void (int)> onResult, BusyFlag* busy = nullptr);

/** An alert with the given buttons (the first is the default; at least one
    "Ok" when none is given), centred on owner. onResult gets the index of
    the button pressed (0 for the first; for a window closed otherwise the
    framework's answer), and only while owner exists. */
bool showAlert (juce::Component& owner, const juce::String& title, const juce::String& message,
                const juce::StringArray& buttons = {}, std::function<void (int)> onResult = {},
                BusyFlag* busy = nullptr);

/** A file chooser (flags as juce::FileChooser::launchAsync's). onResult gets
    the chosen file, or juce::File() when cancelled, only while owner
    exists. The chooser is kept alive until it answers. */
bool chooseFile (juce::Component& owner, const juce::String& title, const juce::File& initial,
                 const juce::String& patterns, int flags, std::function<void (const juce::File&)> onResult,
                 BusyFlag* busy = nullptr);
} // namespace AsyncUi
