#pragma once

// The few things vellhost needs of the X server directly, apart from JUCE:
// preparing a bare server (such as Xvfb with no window manager), reading a
// window's pixels and clicking into it. Kept free of JUCE so that Xlib's
// macros never meet JUCE's names.

#include <cstdint>
#include <string>
#include <vector>

namespace vellhost::xdisplay
{
/** Opens a connection that stays open for the whole run and makes the
    server fit for JUCE's windows: JUCE looks up atoms such as WM_PROTOCOLS
    without creating them, and on a server with no window manager they do
    not exist, so the first desktop window would fail with BadAtom; it also
    installs an error handler that reports X errors on stderr instead of
    ending the process (Xlib's default; JUCE installs its own only in
    applications). The connection is kept because a server forgets its atoms
    when its last client leaves. False, with the reason, when there is no
    display. */
bool prepare (std::string& error);

/** The pixels of the screen where @p window is (so with every window inside
    it or over it), in rows of 0xAARRGGBB (opaque). */
bool capture (unsigned long window, int& width, int& height, std::vector<uint32_t>& pixels);

/** Where @p window's top-left corner is on the screen. */
bool originOnScreen (unsigned long window, int& x, int& y);

/** JUCE 7.0.5's LV2 host embeds a plug-in's UI through an inner window
    whose embedding window it never sizes (its XEmbedComponent never learns
    its own peer), so the UI sits inside a 1 x 1 window and cannot be seen.
    Gives every such window inside @p window (1 x 1, holding windows of its
    own) its parent's size. */
void fitCollapsedEmbeddings (unsigned long window);

/** A top-level window on the screen titled @p title (0 when none). */
unsigned long findTopLevel (const std::string& title);

/** Asks @p window to close, as a window manager's close button does
    (WM_DELETE_WINDOW). */
bool requestClose (unsigned long window);

/** Moves the pointer to (x, y) on the screen and presses and releases
    @p button (1 left, 3 right) there, as a user would. */
bool click (int x, int y, int button);

/** Presses the left button at (x, y) on the screen, moves the pointer by
    (dx, dy) in small steps and releases it there, as a user drags. */
bool drag (int x, int y, int dx, int dy);
}
