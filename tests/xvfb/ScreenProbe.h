#pragma once

// What the virtual screen really shows, and real pointer clicks: the X
// server's own pixels (XGetImage on the root window) and XTest button
// events, reached through the libraries JUCE loads too, so the suite needs
// no link flags of its own.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ScreenProbe
{
/** Whether screen grabs and clicks are available. */
bool isAvailable();

/** The pixels the server shows in a screen area, as opaque RGB. */
juce::Image grab (juce::Rectangle<int> screenArea);

/** A click of the given button (1 left, 3 right) at a screen point. */
void click (juce::Point<int> screenPoint, unsigned int button = 1);
} // namespace ScreenProbe
