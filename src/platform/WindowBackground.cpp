/*
 * Packs a grey level into a pixel and sets it as the background of the peer's X window, returning
 * false before any X request when the peer, XLibrary or handle is missing.
 */
#include "WindowBackground.h"

#include "XLibrary.h"

namespace harlune
{

juce::uint8 WindowBackground::channelForGrey (float grey) noexcept
{
    // Clamped before the narrowing cast, which would wrap: 1.2 gives 306, then 255.
    return static_cast<juce::uint8> (juce::jlimit (0, 255, juce::roundToInt (grey * 255.0f)));
}

bool WindowBackground::setNativeBackgroundGrey (juce::TopLevelWindow& window, float grey)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return false;

    auto* x = XLibrary::get();
    if (x == nullptr)
        return false;

    const auto nativeWindow = static_cast<unsigned long> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()));
    if (nativeWindow == 0)
        return false;

    // A TrueColor visual (the framework asks for one) takes the pixel as 0xRRGGBB.
    const unsigned long channel = channelForGrey (grey);
    const unsigned long pixel = (channel << 16) | (channel << 8) | channel;
    x->setWindowBackground (nativeWindow, pixel);
    // Xlib queues requests, so without the flush the new background could wait for a later call.
    x->flush();
    return true;
}

} // namespace harlune
