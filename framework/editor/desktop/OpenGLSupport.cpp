#include "framework/editor/desktop/OpenGLSupport.h"

#include <dlfcn.h>
#include <mutex>

namespace
{
// Xlib and GLX entry points, taken from the libraries JUCE loads itself, so
// the program links neither directly.
struct XDisplay;
using XOpenDisplayFn = XDisplay* (*) (const char*);
using XCloseDisplayFn = int (*) (XDisplay*);
using XDefaultScreenFn = int (*) (XDisplay*);
using XQueryExtensionFn = int (*) (XDisplay*, const char*, int*, int*, int*);
using XFreeFn = int (*) (void*);
using GlxChooseFBConfigFn = void** (*) (XDisplay*, int, const int*, int*);

// The attributes of JUCE's default pixel format (8-bit RGBA, 16-bit depth,
// double-buffered), as JUCE's own context asks for them.
constexpr int glxRenderType = 0x8011, glxRgbaBit = 0x1, glxDoubleBuffer = 5, glxRedSize = 8, glxGreenSize = 9,
              glxBlueSize = 10, glxAlphaSize = 11, glxDepthSize = 12;

bool probe()
{
    void* xlib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    void* gl = dlopen ("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);

    if (xlib == nullptr || gl == nullptr)
        return false;

    auto openDisplay = reinterpret_cast<XOpenDisplayFn> (dlsym (xlib, "XOpenDisplay"));
    auto closeDisplay = reinterpret_cast<XCloseDisplayFn> (dlsym (xlib, "XCloseDisplay"));
    auto defaultScreen = reinterpret_cast<XDefaultScreenFn> (dlsym (xlib, "XDefaultScreen"));
    auto queryExtension = reinterpret_cast<XQueryExtensionFn> (dlsym (xlib, "XQueryExtension"));
    auto xFree = reinterpret_cast<XFreeFn> (dlsym (xlib, "XFree"));
    auto chooseConfig = reinterpret_cast<GlxChooseFBConfigFn> (dlsym (gl, "glXChooseFBConfig"));

    if (openDisplay == nullptr || closeDisplay == nullptr || defaultScreen == nullptr || queryExtension == nullptr
        || xFree == nullptr || chooseConfig == nullptr)
        return false;

    auto* display = openDisplay (nullptr);

    if (display == nullptr)
        return false;

    bool available = false;
    int opcode = 0, event = 0, error = 0;

    // Without the extension GLX is not asked anything (no request that the
    // server would answer with an error).
    if (queryExtension (display, "GLX", &opcode, &event, &error) != 0)
    {
        const int attributes[] = { glxRenderType, glxRgbaBit, glxDoubleBuffer, 1, glxRedSize, 8, glxGreenSize, 8,
                                   glxBlueSize, 8, glxAlphaSize, 8, glxDepthSize, 16, 0 };
        int count = 0;

        if (auto** configs = chooseConfig (display, defaultScreen (display), attributes, &count))
        {
            available = count > 0;
            xFree (configs);
        }
    }

    closeDisplay (display);
    return available;
}
} // namespace

bool isOpenGLAvailable()
{
    static std::once_flag once;
    static bool available = false;
    std::call_once (once, [] { available = probe(); });
    return available;
}
