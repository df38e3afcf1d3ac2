#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** Where a popup menu (a menu-bar menu, a combo box's list, a button's menu) is shown: inside
    the window of the component it belongs to, as a child of that window's top-level component,
    never as a window of its own.

    A menu in a window of its own is an override-redirect X window that the window manager
    neither stacks nor focuses with the program's window: under a window manager such menus
    opened as empty boxes, or closed again at once when the manager moved the focus, and the
    area they had covered stayed unpainted until the next mouse event (the framework handles
    X events only when its connection becomes readable, so an exposure read while a paint waits
    for the server lies unhandled). Inside the window a menu is one more component: painted,
    focused and removed like the others.

    Every look-and-feel that shows menus answers its getParentComponentForMenuOptions with this.
    Message thread only. */
namespace PopupMenuParent
{
    /** The component to parent a menu with these options to: the parent the caller chose, else
        the top-level component of the menu's target component, else none (the menu then opens
        on the desktop, which only a menu without a target does). */
    juce::Component* forMenu (const juce::PopupMenu::Options& options);
}

} // namespace harlune
