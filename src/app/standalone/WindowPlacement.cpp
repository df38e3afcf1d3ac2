#include "app/standalone/WindowPlacement.h"

namespace harlune::WindowPlacement
{

namespace
{
    const char* const keyX = "WindowX";
    const char* const keyY = "WindowY";
    const char* const keyWidth = "WindowWidth";
    const char* const keyHeight = "WindowHeight";
    const char* const keyFullScreen = "Fullscreen";

    /** The width of the top edge that must show for the window to stay where it was. */
    constexpr int visibleTopEdge = 200;

    /** One axis of pulling a window back: the area's start when it begins after the window,
        else the window's start or the farthest start that still ends inside the area. */
    int pullIn (int position, int size, int areaStart, int areaSize)
    {
        if (areaStart > position)
            return areaStart;
        return std::min (position, areaStart + areaSize - size);
    }
}

std::optional<Stored> read (const juce::PropertiesFile& settings)
{
    if (! settings.containsKey (keyX))
        return std::nullopt;
    Stored stored;
    stored.bounds = { settings.getIntValue (keyX), settings.getIntValue (keyY), settings.getIntValue (keyWidth),
                      settings.getIntValue (keyHeight) };
    stored.fullScreen = settings.getBoolValue (keyFullScreen, false);
    return stored;
}

juce::Rectangle<int> restore (juce::Rectangle<int> r, const juce::RectangleList<int>& userAreas,
                              juce::Rectangle<int> area)
{
    auto topEdge = userAreas;
    topEdge.clipTo (juce::Rectangle<int> (r.getX(), r.getY(), r.getWidth(), 1));
    if (topEdge.getBounds().getWidth() >= visibleTopEdge)
        return r;

    const int width = std::min (r.getWidth(), area.getWidth());
    const int height = std::min (r.getHeight(), area.getHeight());
    return { pullIn (r.getX(), width, area.getX(), area.getWidth()), pullIn (r.getY(), height, area.getY(), area.getHeight()),
             width, height };
}

void write (juce::PropertiesFile& settings, juce::Rectangle<int> bounds, bool fullScreen)
{
    if (! fullScreen)
    {
        settings.setValue (keyX, bounds.getX());
        settings.setValue (keyY, bounds.getY());
        settings.setValue (keyWidth, bounds.getWidth());
        settings.setValue (keyHeight, bounds.getHeight());
    }
    settings.setValue (keyFullScreen, fullScreen);
}

} // namespace harlune::WindowPlacement
