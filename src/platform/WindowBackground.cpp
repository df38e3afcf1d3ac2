#include "WindowBackground.h"

#include <dlfcn.h>

namespace harlune
{

namespace
{

// The few entry points of the X library used here, looked up by name at run time. The handle
// types are opaque to this file: a display is a pointer, a window and a pixel are XIDs.
struct XLibrary
{
    using OpenDisplay = void* (*) (const char*);
    using SetBackground = int (*) (void*, unsigned long, unsigned long);
    using Flush = int (*) (void*);

    XLibrary()
    {
        library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr)
            return;

        openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
        setBackground = reinterpret_cast<SetBackground> (dlsym (library, "XSetWindowBackground"));
        flush = reinterpret_cast<Flush> (dlsym (library, "XFlush"));
        closeDisplay = reinterpret_cast<Flush> (dlsym (library, "XCloseDisplay"));

        if (openDisplay != nullptr && setBackground != nullptr && flush != nullptr)
            display = openDisplay (nullptr);
    }

    ~XLibrary()
    {
        if (display != nullptr && closeDisplay != nullptr)
            closeDisplay (display);
        if (library != nullptr)
            dlclose (library);
    }

    void* library = nullptr;
    void* display = nullptr;
    OpenDisplay openDisplay = nullptr;
    SetBackground setBackground = nullptr;
    Flush flush = nullptr;
    Flush closeDisplay = nullptr;

    JUCE_DECLARE_NON_COPYABLE (XLibrary)
};

} // namespace

juce::uint8 WindowBackground::channelForGrey (float grey) noexcept
{
    return static_cast<juce::uint8> (juce::jlimit (0, 255, juce::roundToInt (grey * 255.0f)));
}

bool WindowBackground::setNativeBackgroundGrey (juce::TopLevelWindow& window, float grey)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return false;

    // The connection is opened once, on first use, and lives as long as the process.
    static XLibrary x;
    if (x.display == nullptr)
        return false;

    const auto nativeWindow = static_cast<unsigned long> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()));
    if (nativeWindow == 0)
        return false;

    // A TrueColor visual (the framework asks for one) takes the pixel as 0xRRGGBB.
    const unsigned long channel = channelForGrey (grey);
    const unsigned long pixel = (channel << 16) | (channel << 8) | channel;
    x.setBackground (x.display, nativeWindow, pixel);
    x.flush (x.display);
    return true;
}

} // namespace harlune
