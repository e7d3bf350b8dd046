// Test entry for the suite that needs a desktop (windows, menus, dialogs,
// the clipboard, OpenGL), run under xvfb-run.
//
// A bare Xvfb has no window manager, so atoms that JUCE only looks up (and
// never creates), WM_PROTOCOLS first, do not exist; the first desktop
// window then fails with BadAtom, and without an error handler of its own
// (JUCE installs one only in applications) Xlib ends the process. So this
// main creates those atoms on a connection of its own that stays open for the
// whole run (Xvfb forgets its atoms when its last client goes) and installs
// an error handler that reports X errors instead of exiting.
#include "tests/support/TestDataFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace
{
// The few Xlib entry points needed, taken from the library JUCE loads too.
struct XlibDisplay;
struct XErrorEventFields
{
    int type;
    XlibDisplay* display;
    unsigned long resourceid;
    unsigned long serial;
    unsigned char error_code;
    unsigned char request_code;
    unsigned char minor_code;
};

using XOpenDisplayFn = XlibDisplay* (*) (const char*);
using XInternAtomFn = unsigned long (*) (XlibDisplay*, const char*, int);
using XFlushFn = int (*) (XlibDisplay*);
using XErrorHandlerFn = int (*) (XlibDisplay*, XErrorEventFields*);
using XSetErrorHandlerFn = XErrorHandlerFn (*) (XErrorHandlerFn);

int reportXError (XlibDisplay*, XErrorEventFields* e)
{
    std::fprintf (stderr, "X error %d (request %d.%d) ignored\n", (int) e->error_code, (int) e->request_code,
                  (int) e->minor_code);
    return 0;
}

/** Opens the keeping connection and prepares the server; false without X. */
bool prepareXServer()
{
    void* xlib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);

    if (xlib == nullptr)
        return false;

    auto openDisplay = reinterpret_cast<XOpenDisplayFn> (dlsym (xlib, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<XInternAtomFn> (dlsym (xlib, "XInternAtom"));
    auto flush = reinterpret_cast<XFlushFn> (dlsym (xlib, "XFlush"));
    auto setErrorHandler = reinterpret_cast<XSetErrorHandlerFn> (dlsym (xlib, "XSetErrorHandler"));

    if (openDisplay == nullptr || internAtom == nullptr || flush == nullptr || setErrorHandler == nullptr)
        return false;

    // Never closed: the atoms must outlive every window of the run.
    static XlibDisplay* keeper = openDisplay (nullptr);

    if (keeper == nullptr)
        return false;

    for (auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_STATE",
                        "WM_CHANGE_STATE", "_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                        "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                        "_NET_WM_WINDOW_TYPE_COMBO", "_MOTIF_WM_HINTS", "_NET_FRAME_EXTENTS", "_NET_WORKAREA",
                        "_NET_ACTIVE_WINDOW", "CLIPBOARD", "TARGETS", "UTF8_STRING", "XdndAware" })
        internAtom (keeper, name, 0);

    flush (keeper);
    setErrorHandler (reportXError);
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    if (std::getenv ("DISPLAY") == nullptr || ! prepareXServer())
    {
        std::fprintf (stderr, "xvfb_tests: no X display (run it under xvfb-run -a)\n");
        return 1;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const ScopedTestDataFolder dataFolder ("quellwood-xvfb-tests");

    return RUN_ALL_TESTS();
}
