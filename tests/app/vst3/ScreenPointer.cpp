/*
 * Each function opens its own connection to the X server and closes it before returning, so no
 * state passes between calls. The two pointer functions fake input through XTest and report
 * whether the server has it. The pixel reader copies a 1 by 1 image of the root window and needs
 * no extension.
 */
#include "ScreenPointer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace
{
    bool hasTestExtension (Display* display)
    {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        return XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) != 0;
    }
}

bool clickOnScreen (int x, int y)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    const bool available = hasTestExtension (display);
    if (available)
    {
        // Screen -1 means the screen the pointer is on; each XSync waits until the server has
        // processed the request before it.
        XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
        XSync (display, False);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XSync (display, False);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
    }
    XCloseDisplay (display);
    return available;
}

bool movePointerTo (int x, int y)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    const bool available = hasTestExtension (display);
    if (available)
    {
        XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
        XSync (display, False);
    }
    XCloseDisplay (display);
    return available;
}

bool readScreenPixel (int x, int y, uint32_t& rgb)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    XImage* image = XGetImage (display, DefaultRootWindow (display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image != nullptr)
    {
        // Keeps the low 24 bits, so the top byte of a 32-bit pixel does not reach the caller.
        rgb = (uint32_t) XGetPixel (image, 0, 0) & 0xffffffu;
        XDestroyImage (image);
    }
    XCloseDisplay (display);
    return image != nullptr;
}
