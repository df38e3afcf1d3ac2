/*
 * Loads libX11 at run time, resolves a small table of its functions and opens a display connection
 * that the instance methods then use. The constructor fills the table first and connects only when
 * every lookup succeeded, so a non-null connection implies a complete table. get() hands out the
 * instance only in that state, which is why the methods call through the table without checking
 * it. Requests that expect no reply wait in Xlib's buffer until a flush or a later call that needs
 * an answer.
 */
#include "XLibrary.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <dlfcn.h>

namespace harlune
{

// The functions are looked up by name; their types come from the X library's own header, so
// nothing here is linked against it.
struct XLibrary::Functions
{
    decltype (&::XOpenDisplay) openDisplay = nullptr;
    decltype (&::XCloseDisplay) closeDisplay = nullptr;
    decltype (&::XDefaultRootWindow) defaultRootWindow = nullptr;
    decltype (&::XInternAtom) internAtom = nullptr;
    decltype (&::XGetWindowProperty) getWindowProperty = nullptr;
    decltype (&::XFree) free = nullptr;
    decltype (&::XSendEvent) sendEvent = nullptr;
    decltype (&::XSetWindowBackground) setWindowBackground = nullptr;
    decltype (&::XFlush) flush = nullptr;
    decltype (&::XGetWindowAttributes) getWindowAttributes = nullptr;
    decltype (&::XTranslateCoordinates) translateCoordinates = nullptr;

    // A new table entry belongs here and in the constructor's lookups. Left out here, it could be
    // called while null; left out of the lookups, it stays null and no connection is opened.
    bool complete() const
    {
        return openDisplay != nullptr && closeDisplay != nullptr && defaultRootWindow != nullptr && internAtom != nullptr
            && getWindowProperty != nullptr && free != nullptr && sendEvent != nullptr && setWindowBackground != nullptr
            && flush != nullptr && getWindowAttributes != nullptr && translateCoordinates != nullptr;
    }
};

namespace
{
    ::Display* asDisplay (void* display) { return static_cast<::Display*> (display); }
}

XLibrary* XLibrary::get()
{
    // Opened once, on first use, and kept for the life of the process.
    static XLibrary instance;
    // A failed first attempt is final: the static is constructed once, so later calls return null
    // too.
    return instance.connection != nullptr ? &instance : nullptr;
}

XLibrary::XLibrary() : functions (std::make_unique<Functions>())
{
    library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr)
        return;

    const auto find = [this] (auto& entry, const char* name) {
        // dlsym gives null for a name the library lacks, which complete() then catches.
        entry = reinterpret_cast<std::remove_reference_t<decltype (entry)>> (dlsym (library, name));
    };
    auto& f = *functions;
    find (f.openDisplay, "XOpenDisplay");
    find (f.closeDisplay, "XCloseDisplay");
    find (f.defaultRootWindow, "XDefaultRootWindow");
    find (f.internAtom, "XInternAtom");
    find (f.getWindowProperty, "XGetWindowProperty");
    find (f.free, "XFree");
    find (f.sendEvent, "XSendEvent");
    find (f.setWindowBackground, "XSetWindowBackground");
    find (f.flush, "XFlush");
    find (f.getWindowAttributes, "XGetWindowAttributes");
    find (f.translateCoordinates, "XTranslateCoordinates");

    // A null name makes Xlib take the display from the DISPLAY environment variable; the result is
    // null if it cannot connect.
    if (f.complete())
        connection = f.openDisplay (nullptr);
}

XLibrary::~XLibrary()
{
    // The connection closes before the library is unloaded, because closeDisplay points into the
    // library's code.
    if (connection != nullptr)
        functions->closeDisplay (asDisplay (connection));
    if (library != nullptr)
        dlclose (library);
}

XLibrary::Id XLibrary::rootWindow() const
{
    return functions->defaultRootWindow (asDisplay (connection));
}

XLibrary::Id XLibrary::atom (const char* name, bool onlyIfExists) const
{
    // With onlyIfExists an unknown name gives None, for which longProperty returns an empty list;
    // otherwise the server creates the atom.
    return functions->internAtom (asDisplay (connection), name, onlyIfExists ? True : False);
}

XLibrary::Id XLibrary::atomType() { return XA_ATOM; }
XLibrary::Id XLibrary::cardinalType() { return XA_CARDINAL; }
XLibrary::Id XLibrary::windowType() { return XA_WINDOW; }

std::vector<XLibrary::Id> XLibrary::longProperty (Id window, Id property, Id type) const
{
    std::vector<Id> items;
    if (window == 0 || property == None)
        return items;

    ::Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, bytesAfter = 0;
    unsigned char* data = nullptr;
    // Reads at most 64 items from the start of the property. If the property has another type than
    // the one asked for, the call still succeeds but count is 0, so the result is empty.
    if (functions->getWindowProperty (asDisplay (connection), window, property, 0, 64, False, type, &actualType, &actualFormat,
                                      &count, &bytesAfter, &data)
            == Success
        && data != nullptr)
    {
        // 32-bit items come as longs, whatever the width of a long.
        if (actualFormat == 32)
            items.assign (reinterpret_cast<const unsigned long*> (data), reinterpret_cast<const unsigned long*> (data) + count);
        // Xlib allocated the buffer, so it is released with XFree whatever the format was.
        functions->free (data);
    }
    return items;
}

void XLibrary::sendToRoot (Id window, Id messageType, const std::array<long, 5>& data) const
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.send_event = True;
    event.xclient.display = asDisplay (connection);
    event.xclient.window = window;
    event.xclient.message_type = messageType;
    event.xclient.format = 32;
    std::copy (data.begin(), data.end(), event.xclient.data.l);
    // The event is delivered to the root window, while its window field names the window it is
    // about. The mask selects clients listening for substructure changes on the root, such as the
    // window manager.
    functions->sendEvent (asDisplay (connection), rootWindow(), False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
    functions->flush (asDisplay (connection));
}

bool XLibrary::isViewable (Id window) const
{
    XWindowAttributes attributes {};
    // The attributes are looked at only after the call reports success with a non-zero value.
    return window != 0 && functions->getWindowAttributes (asDisplay (connection), window, &attributes) != 0
        && attributes.map_state == IsViewable;
}

std::optional<std::pair<int, int>> XLibrary::screenPosition (Id window) const
{
    int x = 0, y = 0;
    ::Window child = 0;
    // Translates the window's own origin (0, 0) into root coordinates: without borders, a window
    // at (30, 40) in a parent at (100, 200) gives (130, 240).
    if (window == 0 || functions->translateCoordinates (asDisplay (connection), window, rootWindow(), 0, 0, &x, &y, &child) == 0)
        return std::nullopt;
    return std::make_pair (x, y);
}

void XLibrary::setWindowBackground (Id window, unsigned long pixel) const
{
    // Sets the attribute without repainting: the new colour shows when the window is next cleared
    // or exposed.
    functions->setWindowBackground (asDisplay (connection), window, pixel);
}

void XLibrary::flush() const
{
    functions->flush (asDisplay (connection));
}

} // namespace harlune
