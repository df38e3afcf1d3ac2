#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace harlune
{

/** The thirteen colour words of the buttons, fixed for the life of the program. Five of them have
    alpha 0: what is drawn in them is invisible, so off toggles and transport buttons show their
    owner's background. Entries 0 to 7 are used as they are, 8 to 11 × m. */
enum class PaletteIndex
{
    backgroundTop,
    backgroundBottom,
    iconNormal,
    iconHighlighted,
    iconDisabled,
    activeBackgroundTop,
    activeBackgroundBottom,
    outline,
    editOutline,
    editTop,
    editBottom,
    editPressed,
    editIcon
};

inline constexpr std::array<juce::uint32, 13> buttonPalette {
    0x002D2D2D, 0x002D2D2D, 0xFFFAFAFA, 0xFFFFFFFF, 0xFF787878, 0x00202020, 0x00222222,
    0x00505050, 0xFF202020, 0xFF323232, 0xFF2D2D2D, 0xFF3C3C3C, 0xFFE6E6E6
};

inline juce::Colour paletteColour (PaletteIndex index) noexcept
{
    return juce::Colour (buttonPalette[static_cast<size_t> (index)]);
}

} // namespace harlune
