#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace harlune
{

/** The few entry points of the X library that the platform helpers use (WindowBackground,
    WindowManagerState), looked up by name at run time in the same shared library the framework
    loads, with a connection of their own to the X server. The handle types are opaque here: a
    display is a pointer; a window, an atom and a pixel are XIDs.

    Message thread only. */
class XLibrary
{
public:
    /** The process's one instance, opened on first use; null where there is no X library or no
        display (headless runs). */
    static XLibrary* get();

    using Display = void;
    using Id = unsigned long;

    Display* display() const noexcept { return connection; }
    Id rootWindow() const;
    Id atom (const char* name, bool onlyIfExists = true) const;

    /** The predefined property types. */
    static Id atomType();
    static Id cardinalType();
    static Id windowType();

    /** The 32-bit items of a window property of type ATOM, CARDINAL or WINDOW (empty when the
        property does not exist). */
    std::vector<Id> longProperty (Id window, Id property, Id type) const;

    /** Sends a 32-bit client message about a window to the root window, as the window manager
        expects requests to change a window's state. */
    void sendToRoot (Id window, Id messageType, const std::array<long, 5>& data) const;

    /** Whether the window is mapped and all its ancestors are (what the user sees). */
    bool isViewable (Id window) const;
    /** The screen position of the window's top-left corner. */
    std::optional<std::pair<int, int>> screenPosition (Id window) const;

    void setWindowBackground (Id window, unsigned long pixel) const;
    void flush() const;

    ~XLibrary();

private:
    XLibrary();

    void* library = nullptr;
    Display* connection = nullptr;

    struct Functions;
    std::unique_ptr<Functions> functions;

    JUCE_DECLARE_NON_COPYABLE (XLibrary)
};

} // namespace harlune
