#include "session/RenderSlots.h"

#include <algorithm>
#include <utility>

namespace harlune
{

int countRenderSlots (const std::vector<RenderSpan>& spans)
{
    // (time, +1 for a start / -1 for an end); at equal times starts come first.
    std::vector<std::pair<double, int>> events;
    events.reserve (spans.size() * 2);
    for (const auto& s : spans)
    {
        events.emplace_back (s.start, 1);
        events.emplace_back (s.end, -1);
    }
    std::sort (events.begin(), events.end(), [] (const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });

    int open = 0, most = 0;
    for (const auto& e : events)
    {
        open += e.second;
        most = std::max (most, open);
    }
    return most;
}

} // namespace harlune
