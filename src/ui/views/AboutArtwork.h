#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace harlune
{

/** The program's two pictures, kept in the program as SVG text and drawn for it: the icon
    (1024 x 1024 units: a pitch curve over three harmony bars) and the wordmark (2650 x 600 units).
    The about panel shows them. Message thread (the framework's SVG parser builds components). */
namespace AboutArtwork
{
    const char* iconSvg();
    const char* wordmarkSvg();

    /** The pictures parsed with the framework's SVG reader. */
    std::unique_ptr<juce::Drawable> createIcon();
    std::unique_ptr<juce::Drawable> createWordmark();
}

} // namespace harlune
