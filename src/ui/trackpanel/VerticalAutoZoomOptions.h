#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <set>

namespace harlune
{

// The occasions on which the track panel refits its pitch range by itself, and their settings
// value "VerticalAutoZoom": the indices of the options that are on, ascending, joined by ","
// ("0,5"; empty when none is on). Pure functions; any thread.

namespace VerticalAutoZoomOption
{
    inline constexpr int overview = 0;
    inline constexpr int trackSwitcher = 1;
    inline constexpr int switchTracksViaKey = 2;
    inline constexpr int followCursor = 3;
    inline constexpr int followHostZoom = 4;
    inline constexpr int leftRightKeys = 5;
    inline constexpr int resizeWindow = 6;
    inline constexpr int shiftScroll = 7;
    inline constexpr int count = 8;
}

inline constexpr const char* verticalAutoZoomSettingsKey = "VerticalAutoZoom";

/** The option texts, by index. */
extern const std::array<const char*, VerticalAutoZoomOption::count> verticalAutoZoomOptionNames;

/** The numbers of a stored value: each piece between commas read as a decimal integer from its
    leading characters (blanks and a sign allowed; no digits read as 0). An empty value has no
    pieces. */
std::set<int> parseVerticalAutoZoomOptions (const juce::String& value);

/** The stored value of a set of switched-on options. */
juce::String formatVerticalAutoZoomOptions (const std::array<bool, VerticalAutoZoomOption::count>& on);

} // namespace harlune
