/*
 * Converts a quarter position to seconds by linear interpolation between two neighbouring tempo
 * pairs.
 */
#include "model/ContextTiming.h"

#include <cstddef>

namespace harlune
{

double contextSecondsForQuarter (const ContextTiming* timing, double q)
{
    if (timing == nullptr || timing->tempoPairs.size() < 2)
        return 0.0;

    const auto& pairs = timing->tempoPairs;
    std::size_t start = 0;
    if (pairs.size() > 2 && ! (pairs[0].quarters <= q && q < pairs[1].quarters))
    {
        // Without a match the loop ends on the last segment: pairs at quarters 0, 4 and 8 with q =
        // 10 leave start at 1.
        for (start = 1; start + 2 < pairs.size(); ++start)
            if (pairs[start].quarters <= q && q < pairs[start + 1].quarters)
                break;
    }

    const auto& a = pairs[start];
    const auto& b = pairs[start + 1];
    if (b.quarters == a.quarters)
        return a.seconds;
    return a.seconds + (q - a.quarters) * (b.seconds - a.seconds) / (b.quarters - a.quarters);
}

} // namespace harlune
