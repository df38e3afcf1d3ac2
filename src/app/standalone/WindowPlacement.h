#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace harlune
{

/** Where the main window goes at start and what it writes when it moves: its client area (the
    framework's bounds of the window, without the window manager's frame) under "WindowX",
    "WindowY", "WindowWidth" and "WindowHeight", and "Fullscreen" (maximised).
    Pure functions over the settings and the displays' user areas; message thread for the
    settings. */
namespace WindowPlacement
{
    /** The bounds and full-screen flag stored by the last run; nothing on a first start (no
        "WindowX"). Missing coordinates read 0, a missing "Fullscreen" false. */
    struct Stored
    {
        juce::Rectangle<int> bounds;
        bool fullScreen = false;
    };
    std::optional<Stored> read (const juce::PropertiesFile& settings);

    /** The stored bounds, kept when their top edge shows more than 199 pixels on the user areas
        (a window hanging partly off-screen stays where it was); otherwise shrunk to the main
        display's user area and moved fully inside it. */
    juce::Rectangle<int> restore (juce::Rectangle<int> stored, const juce::RectangleList<int>& userAreas,
                                  juce::Rectangle<int> mainUserArea);

    /** Writes the keys: the bounds only while not full screen, then the flag. */
    void write (juce::PropertiesFile& settings, juce::Rectangle<int> bounds, bool fullScreen);
}

} // namespace harlune
