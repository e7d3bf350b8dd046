#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Painting again what a popup menu covered once it has gone.

    On X11 JUCE hides a dismissed menu's window without sending the request
    to the server, and destroys a chosen menu's window with a round trip that
    reads the server's expose events into Xlib's queue without handling them.
    While nothing else arrives from the server the windows under the menu are
    never told to repaint, so on a desktop without compositing the menu's
    picture stays on them until the pointer moves. A watched menu window,
    once hidden or deleted, therefore has the window system's queue handled
    and the area it covered on the program's other windows repainted. */
namespace MenuCover
{
/** Watches one menu window until it is deleted. */
void watch (juce::Component& menuWindow);

/** Sends what waits for the window system and handles the events it has
    already delivered (X11; nothing elsewhere). */
void settleWindowSystem();
} // namespace MenuCover
