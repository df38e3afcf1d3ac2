#pragma once

#include <cstdint>

/** The mouse and the screen of the X server of the display in DISPLAY, driven through the
    server's test extension as if a user used them: the window under the pointer gets the motion,
    the press and the release. Kept apart from the framework's headers, which the X headers'
    macros would break. Each returns false without a display (clicks: or without the extension). */

/** Moves the pointer there, presses the first button and releases it. The server has handled the
    three before this returns, so the window under the pointer has them queued in that order, as
    from a hand: the pointer arrives before the button goes down, however slowly that window's
    process reads its events. */
bool clickOnScreen (int x, int y);

/** Moves the pointer there without pressing. */
bool movePointerTo (int x, int y);

/** The colour of one pixel of the screen, as 0xRRGGBB. */
bool readScreenPixel (int x, int y, uint32_t& rgb);
