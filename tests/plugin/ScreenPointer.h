#pragma once

#include <cstdint>

/** The mouse and the screen of the X server of the display in DISPLAY, driven through the
    server's test extension as if a user used them: the window under the pointer gets the motion,
    the press and the release. Kept apart from the framework's headers, which the X headers'
    macros would break. Each returns false without a display (clicks: or without the extension). */

/** Moves the pointer there, presses the first button and releases it, pumping the caller's
    messages between the steps. */
bool clickOnScreen (int x, int y, void (*pumpMessages) (int milliseconds));

/** Moves the pointer there without pressing. */
bool movePointerTo (int x, int y);

/** The colour of one pixel of the screen, as 0xRRGGBB. */
bool readScreenPixel (int x, int y, uint32_t& rgb);
