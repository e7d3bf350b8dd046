/*
 * Loads Xlib and XTest at run time on first use, opens a display connection of its own, and offers
 * pixel grabs of the root window and synthetic pointer clicks through it. api() builds one table
 * of resolved functions in a static initializer, and isAvailable, grab and click all read that
 * same table. isAvailable asks for the display and both XTest functions, while grab needs only the
 * display. grab syncs before it reads, so drawing that is already requested is on the screen, and
 * then turns each server pixel into opaque RGB by the visual's channel masks.
 */
#include "tests/xvfb/ScreenProbe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>

namespace ScreenProbe
{
namespace
{
// Functions resolved with dlsym; any of them stays null when its library or symbol is missing. The
// XTest signatures are written out because no XTest header is included.
struct Api
{
    Display* display = nullptr;
    decltype (&XGetImage) getImage = nullptr;
    decltype (&XSync) sync = nullptr;
    decltype (&XFlush) flush = nullptr;
    int (*fakeMotion) (Display*, int, int, int, unsigned long) = nullptr;
    int (*fakeButton) (Display*, unsigned int, int, unsigned long) = nullptr;
};

Api& api()
{
    // A static local is initialised once, on the first call; every later call returns the same
    // table, even one whose loading failed.
    static Api a = []
    {
        Api r;
        void* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        void* xtst = dlopen ("libXtst.so.6", RTLD_NOW | RTLD_GLOBAL);
        // Without libX11 the table stays all null, so isAvailable is false and grab returns blank
        // images.
        if (x11 == nullptr)
            return r;

        auto openDisplay = reinterpret_cast<decltype (&XOpenDisplay)> (dlsym (x11, "XOpenDisplay"));
        r.getImage = reinterpret_cast<decltype (&XGetImage)> (dlsym (x11, "XGetImage"));
        r.sync = reinterpret_cast<decltype (&XSync)> (dlsym (x11, "XSync"));
        r.flush = reinterpret_cast<decltype (&XFlush)> (dlsym (x11, "XFlush"));
        // XTest is optional for loading: without it grab still works, but isAvailable reports
        // false and click does nothing.
        if (xtst != nullptr)
        {
            r.fakeMotion = reinterpret_cast<decltype (r.fakeMotion)> (dlsym (xtst, "XTestFakeMotionEvent"));
            r.fakeButton = reinterpret_cast<decltype (r.fakeButton)> (dlsym (xtst, "XTestFakeButtonEvent"));
        }

        // A connection of its own, never closed: JUCE's is busy with its
        // own requests and events.
        if (openDisplay != nullptr && r.getImage != nullptr && r.sync != nullptr && r.flush != nullptr)
            r.display = openDisplay (nullptr);
        return r;
    }();
    return a;
}
} // namespace

bool isAvailable()
{
    auto& a = api();
    // A display alone is enough for grab; this also requires both XTest functions, so clicks can
    // be made.
    return a.display != nullptr && a.fakeButton != nullptr && a.fakeMotion != nullptr;
}

juce::Image grab (juce::Rectangle<int> screenArea)
{
    auto& a = api();
    // At least 1x1 and cleared to black; it is returned as is when there is no display, the area
    // is empty or XGetImage fails. A 0x0 area, for example, gives a single black pixel.
    juce::Image result (juce::Image::RGB, juce::jmax (1, screenArea.getWidth()), juce::jmax (1, screenArea.getHeight()), true);
    if (a.display == nullptr || screenArea.isEmpty())
        return result;

    // Every request sent so far (by any client) is on the screen once the
    // server has answered this one.
    a.sync (a.display, False);
    XImage* image = a.getImage (a.display, DefaultRootWindow (a.display), screenArea.getX(), screenArea.getY(),
                                (unsigned) screenArea.getWidth(), (unsigned) screenArea.getHeight(), AllPlanes, ZPixmap);
    if (image == nullptr)
        return result;

    // Moves the masked bits down to the mask's lowest set bit: mask 0xff0000 with pixel 0x336699
    // gives shift 16 and 0x33. A mask of 0 returns 0 before the loop, which would otherwise never
    // end.
    const auto channel = [] (unsigned long pixel, unsigned long mask)
    {
        if (mask == 0)
            return (juce::uint8) 0;
        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        return (juce::uint8) ((pixel & mask) >> shift);
    };

    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < screenArea.getHeight(); ++y)
        for (int x = 0; x < screenArea.getWidth(); ++x)
        {
            // XGetPixel and XDestroyImage are Xutil macros that call through the image's own
            // function table, so they need no dlsym lookup.
            const auto p = XGetPixel (image, x, y);
            out.setPixelColour (x, y, juce::Colour (channel (p, image->red_mask), channel (p, image->green_mask),
                                                    channel (p, image->blue_mask)));
        }

    XDestroyImage (image);
    return result;
}

void click (juce::Point<int> screenPoint, unsigned int button)
{
    auto& a = api();
    if (! isAvailable())
        return;

    // Screen -1 means the current screen. The release is sent with a 30 ms delay after the press,
    // and the flush sends the requests without waiting for a reply.
    a.fakeMotion (a.display, -1, screenPoint.x, screenPoint.y, CurrentTime);
    a.fakeButton (a.display, button, True, CurrentTime);
    a.fakeButton (a.display, button, False, 30);
    a.flush (a.display);
}
} // namespace ScreenProbe
