#pragma once

#include "framework/editor/overlays/AbstractOverlay.h"

#include <memory>

/** The separate window in which every WindowOverlay is shown: the program's
    own title bar (LookAndFeelOverlay) with a close button only, no task-bar
    entry, always on top and modal without taking the keyboard focus.

    The window owns its content overlay. It never deletes itself: pressing its
    close button tells its listeners (the editor), which delete it. */
class ZMKDialog : public juce::DocumentWindow
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void dialogClosed (ZMKDialog* dialog) = 0;
    };

    /** A window titled name with background 0xffeeeeee and a close button,
        added to the desktop (not yet visible). */
    explicit ZMKDialog (const juce::String& name);
    ~ZMKDialog() override;

    /** Builds the window for a dialog overlay and shows it, modal without
        keyboard focus, centred on centreAround (or on the main display when
        null). The window takes ownership of the overlay and is sized to it;
        the overlay gets the scale before it is measured. */
    static std::unique_ptr<ZMKDialog> openFor (std::unique_ptr<WindowOverlay> overlay, float scale,
                                               juce::Component* centreAround);

    /** Applies a changed scale: the title bar int(30.5 s) high and the
        window's look-and-feel. The first call always applies. It does not
        touch the content; the caller passes the scale on to it. */
    void setScale (float newScale);
    float getScale() const noexcept { return scale; }

    /** Appends a listener unless it is already there. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Tells every listener, last added first; stops as soon as one of them
        has deleted the window. */
    void closeButtonPressed() override;

    /** The window's style without a task-bar entry. */
    int getDesktopWindowStyleFlags() const override;

    /** The overlay shown in the window, or null. */
    WindowOverlay* getOverlay() const;

    static int titleBarHeightFor (float s) noexcept { return static_cast<int> (30.5 * s); }

private:
    juce::Array<Listener*> listeners;
    LookAndFeelOverlay lookAndFeel;
    float scale = 0.0f; // no scale applied yet

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZMKDialog)
};
