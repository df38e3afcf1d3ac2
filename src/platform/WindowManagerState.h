#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace harlune
{

/** What the desktop's window manager does with a top-level window that uses the desktop's own
    title bar, which the framework does not tell: whether a manager runs at all, and whether it
    keeps the window maximised (from the title bar's button or a double click). The program's
    "full screen" on this desktop is the maximised window.

    On X11 these are the manager's properties (_NET_SUPPORTING_WM_CHECK on the root window,
    _NET_WM_STATE on the window) and its state request, through XLibrary. Without a display,
    or without a manager, nothing is maximised and requests do nothing.

    Message thread only. */
namespace WindowManagerState
{
    /** True when a window manager runs on the window's display. */
    bool isManaged();

    /** True when the manager keeps the window maximised in both directions. */
    bool isMaximised (const juce::ComponentPeer& peer);

    /** Where the window's client area shows on the screen, once the manager shows it; nothing
        before (or without a display). */
    std::optional<juce::Point<int>> shownPosition (const juce::ComponentPeer& peer);

    /** Asks the manager to maximise the window, or to let it go back to its normal size. The
        window must be on screen (the manager ignores requests about unmapped windows). */
    void requestMaximised (const juce::ComponentPeer& peer, bool maximised);
}

} // namespace harlune
