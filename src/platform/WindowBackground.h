#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** The colour that a top-level window's native surface shows before (and between) the
    framework's paints: what the user sees while a window is being resized or exposed.

    On X11 this is the window's background pixel, which the server paints into every exposed
    area before the program draws. The framework keeps no handle to that setting, so this helper
    talks to the X server itself (XLibrary). Where there is no X display (headless runs) nothing
    is changed.

    Message thread only.
*/
namespace WindowBackground
{
    /** Sets the native background of the window's peer to an opaque grey (0 to 1 per channel).
        Returns false when the window has no native peer or the display cannot be reached. */
    bool setNativeBackgroundGrey (juce::TopLevelWindow& window, float grey);

    /** The 8-bit channel value used for a grey level (rounded, clamped to 0..255). */
    juce::uint8 channelForGrey (float grey) noexcept;
}

} // namespace harlune
