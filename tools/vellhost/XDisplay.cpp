/*
 * Talks to the X server for checks on plug-in windows. prepare opens one shared connection from
 * DISPLAY; until it has, every other function returns false or 0, or does nothing. Once it has,
 * callers can find a top-level window by title, capture it as ARGB pixels, read its screen
 * position, ask it to close, stretch collapsed embedded child windows, and inject clicks and drags
 * through the XTest extension. X errors are printed and ignored after prepare installs the
 * handler.
 */
#include "tools/vellhost/XDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>

namespace vellhost::xdisplay
{
namespace
{
// The single connection, opened by prepare and never closed here; null means prepare has not yet
// succeeded.
Display* keeper = nullptr;

// Returning instead of exiting lets the host carry on past an X error.
int reportError (Display*, XErrorEvent* e)
{
    std::fprintf (stderr, "vellhost: X error %d (request %d.%d) ignored\n", (int) e->error_code,
                  (int) e->request_code, (int) e->minor_code);
    return 0;
}

// The server's channel masks give where each colour sits in a pixel.
uint32_t component (unsigned long pixel, unsigned long mask)
{
    // A colour the visual lacks reads as 0.
    if (mask == 0)
        return 0;
    // Finds the mask's lowest set bit.
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long maximum = mask >> shift;
    // Scales to 0..255 with rounding. For example, a 5-bit channel (maximum 31) holding 16 gives
    // (16·255 + 15) / 31 = 132.
    return (uint32_t) ((value * 255u + maximum / 2) / maximum);
}
}

bool prepare (std::string& error)
{
    // After one success, later calls do nothing and succeed.
    if (keeper != nullptr)
        return true;

    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == 0)
    {
        error = "no display (DISPLAY is not set; run under xvfb-run -a for a virtual one)";
        return false;
    }

    // Xlib requires XInitThreads before any other Xlib call if the connection is to be used from
    // several threads.
    XInitThreads();
    keeper = XOpenDisplay (nullptr);
    if (keeper == nullptr)
    {
        error = std::string ("cannot open display ") + name;
        return false;
    }

    // With only_if_exists False, each of these names is created on the server if it does not exist
    // yet.
    for (const char* atom : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_STATE",
                              "WM_CHANGE_STATE", "_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                              "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                              "_NET_WM_WINDOW_TYPE_COMBO", "_MOTIF_WM_HINTS", "_NET_FRAME_EXTENTS", "_NET_WORKAREA",
                              "_NET_ACTIVE_WINDOW", "CLIPBOARD", "TARGETS", "UTF8_STRING", "XdndAware" })
        XInternAtom (keeper, atom, False);

    XSync (keeper, False);
    // The handler goes in only after the sync, so errors from the setup requests above are still
    // handled by Xlib's default handler.
    XSetErrorHandler (reportError);
    return true;
}

// Reads the window's rectangle from the root window rather than from the window itself. A window
// that is unmapped or not viewable gives false.
bool capture (unsigned long window, int& width, int& height, std::vector<uint32_t>& pixels)
{
    if (keeper == nullptr)
        return false;

    XWindowAttributes attributes;
    if (XGetWindowAttributes (keeper, (Window) window, &attributes) == 0 || attributes.map_state != IsViewable)
        return false;

    // The screen where the window is: windows it opened over itself (a
    // dialog) show as they do to the user. Every window drawn so far is on
    // the screen once the server has handled every request before this one.
    int left = 0, top = 0;
    Window child = 0;
    const Window root = DefaultRootWindow (keeper);
    if (XTranslateCoordinates (keeper, (Window) window, root, 0, 0, &left, &top, &child) == 0)
        return false;
    XSync (keeper, False);
    XImage* image = XGetImage (keeper, root, left, top, (unsigned) attributes.width,
                               (unsigned) attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;

    width = attributes.width;
    height = attributes.height;
    pixels.resize ((size_t) width * (size_t) height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const unsigned long p = XGetPixel (image, x, y);
            // Each pixel becomes opaque 0xAARRGGBB, with its channels placed according to the
            // image's masks.
            pixels[(size_t) y * (size_t) width + (size_t) x] = 0xff000000u
                                                             | (component (p, image->red_mask) << 16)
                                                             | (component (p, image->green_mask) << 8)
                                                             | component (p, image->blue_mask);
        }
    XDestroyImage (image);
    return true;
}

bool originOnScreen (unsigned long window, int& x, int& y)
{
    if (keeper == nullptr)
        return false;
    Window child = 0;
    // Gives the window's top-left corner in root-window coordinates.
    return XTranslateCoordinates (keeper, (Window) window, DefaultRootWindow (keeper), 0, 0, &x, &y, &child) != 0;
}

void fitCollapsedEmbeddings (unsigned long window)
{
    if (keeper == nullptr)
        return;

    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (keeper, (Window) window, &root, &parent, &children, &count) == 0)
        return;

    XWindowAttributes outer;
    if (XGetWindowAttributes (keeper, (Window) window, &outer) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes inner;
            Window r = 0, p = 0, *grandChildren = nullptr;
            unsigned int grandChildCount = 0;
            if (XGetWindowAttributes (keeper, children[i], &inner) == 0
                || XQueryTree (keeper, children[i], &r, &p, &grandChildren, &grandChildCount) == 0)
                continue;
            if (grandChildren != nullptr)
                XFree (grandChildren);

            // A 1×1 child that has children of its own is taken as collapsed. It is stretched to
            // the outer window's full size at its origin, but only when the outer window is larger
            // than 1×1.
            if (inner.width == 1 && inner.height == 1 && grandChildCount > 0 && (outer.width > 1 || outer.height > 1))
                XMoveResizeWindow (keeper, children[i], 0, 0, (unsigned) outer.width, (unsigned) outer.height);

            // Recurses into every child, resized or not, so collapsed windows nested deeper are
            // found too.
            fitCollapsedEmbeddings (children[i]);
        }
    }

    if (children != nullptr)
        XFree (children);
    // Flushing sends the resizes without waiting for replies.
    XFlush (keeper);
}

// Searches only the root's direct children and returns the first viewable one whose WM name equals
// title byte for byte, or 0 when none does.
unsigned long findTopLevel (const std::string& title)
{
    if (keeper == nullptr)
        return 0;

    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    unsigned long found = 0;
    if (XQueryTree (keeper, DefaultRootWindow (keeper), &root, &parent, &children, &count) == 0)
        return 0;

    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        // JUCE writes the title as UTF-8 text, which XFetchName refuses.
        XTextProperty name {};
        XWindowAttributes attributes;
        if (XGetWMName (keeper, children[i], &name) != 0 && name.value != nullptr)
        {
            // nitems gives the length, so the comparison does not depend on a terminator.
            if (std::string ((const char*) name.value, name.nitems) == title
                && XGetWindowAttributes (keeper, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                found = children[i];
            XFree (name.value);
        }
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

// Sends the WM_DELETE_WINDOW protocol message, as a window manager does to ask a window to close.
// A true result means only that the event was sent.
bool requestClose (unsigned long window)
{
    if (keeper == nullptr)
        return false;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) window;
    event.xclient.message_type = XInternAtom (keeper, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (keeper, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent (keeper, (Window) window, False, NoEventMask, &event) != 0;
    XFlush (keeper);
    return sent;
}

bool click (int x, int y, int button)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (keeper == nullptr || ! XTestQueryExtension (keeper, &eventBase, &errorBase, &major, &minor))
        return false;

    // Screen -1 means the current screen.
    XTestFakeMotionEvent (keeper, -1, x, y, CurrentTime);
    // The sync makes the pointer move before the press is sent.
    XSync (keeper, False);
    XTestFakeButtonEvent (keeper, (unsigned) button, True, CurrentTime);
    // The release follows the press after a 30 ms delay rather than at the same instant.
    XTestFakeButtonEvent (keeper, (unsigned) button, False, 30);
    XSync (keeper, False);
    return true;
}

bool drag (int x, int y, int dx, int dy)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (keeper == nullptr || ! XTestQueryExtension (keeper, &eventBase, &errorBase, &major, &minor))
        return false;

    // The pointer moves in twenty steps, each 15 ms after the one before. For example, dx 100
    // moves 5 pixels per step, about 300 ms in all, before the release.
    constexpr int steps = 20;
    XTestFakeMotionEvent (keeper, -1, x, y, CurrentTime);
    XTestFakeButtonEvent (keeper, 1, True, CurrentTime);
    for (int i = 1; i <= steps; ++i)
        XTestFakeMotionEvent (keeper, -1, x + dx * i / steps, y + dy * i / steps, 15);
    XTestFakeButtonEvent (keeper, 1, False, 30);
    XSync (keeper, False);
    return true;
}
}
