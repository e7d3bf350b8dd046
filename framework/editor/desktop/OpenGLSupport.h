#pragma once

/** Whether an OpenGL context can be made for the editor's window: the X
    server offers GLX and a double-buffered RGBA configuration like the one
    JUCE asks for. Where it cannot (an X server without GLX), JUCE 7.0.5's
    renderer thread would crash on the missing context, so the editor keeps
    the software renderer. Asked once per process; message thread. */
bool isOpenGLAvailable();
