/*
 * Converts the automatic-zoom options between their stored comma-separated text and numbers.
 * Formatting takes one flag per option, whereas parsing returns whatever integers the text holds,
 * without checking that they name an option.
 */
#include "ui/trackpanel/VerticalAutoZoomOptions.h"

#include <limits>

namespace harlune
{

const std::array<const char*, VerticalAutoZoomOption::count> verticalAutoZoomOptionNames {
    "Overview", "TrackSwitcher", "Switch Tracks Via Key", "Follow Cursor",
    "Follow Host Zoom", "Left/Right Keys", "Resize Window", "Shift + Scroll"
};

namespace
{
    int leadingInteger (const juce::String& piece)
    {
        auto p = piece.getCharPointer();
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
            ++p;

        bool negative = false;
        if (*p == '+' || *p == '-')
            negative = *p++ == '-';

        // Saturate instead of overflowing: the numbers only select options 0 to 7.
        long long value = 0;
        while (*p >= '0' && *p <= '9')
        {
            // The cap is one above the largest int, so that negating it still reaches the smallest
            // int; the final jlimit trims the positive case.
            value = std::min (value * 10 + (long long) (*p - '0'), (long long) std::numeric_limits<int>::max() + 1);
            ++p;
        }
        if (negative)
            value = -value;
        return (int) juce::jlimit ((long long) std::numeric_limits<int>::min(),
                                   (long long) std::numeric_limits<int>::max(), value);
    }
}

std::set<int> parseVerticalAutoZoomOptions (const juce::String& value)
{
    std::set<int> numbers;
    if (value.isEmpty())
        return numbers;

    int from = 0;
    for (;;)
    {
        // Empty pieces count as well and read as 0, so "5," yields 5 and 0, and "3,,x" yields 3
        // and 0. The set drops duplicates and sorts the rest.
        const int comma = value.indexOfChar (from, ',');
        numbers.insert (leadingInteger (value.substring (from, comma < 0 ? value.length() : comma)));
        if (comma < 0)
            break;
        from = comma + 1;
    }
    return numbers;
}

juce::String formatVerticalAutoZoomOptions (const std::array<bool, VerticalAutoZoomOption::count>& on)
{
    juce::String text;
    for (int i = 0; i < VerticalAutoZoomOption::count; ++i)
    {
        if (! on[(size_t) i])
            continue;
        if (text.isNotEmpty())
            text << ",";
        // Walking the indices upwards gives the ascending order; flags 0 and 5 become "0,5".
        text << i;
    }
    return text;
}

} // namespace harlune
