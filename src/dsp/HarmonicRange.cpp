/*
 * Folds the extremes of spacing curves into one range, starting from the empty range so that the
 * first value replaces both ends.
 */
#include "dsp/HarmonicRange.h"

#include "model/Arrangement.h"
#include "model/TrackAnalysis.h"

#include <algorithm>

namespace harlune
{
namespace
{
    HarmonicRange widened (HarmonicRange range, const std::vector<float>& spacings)
    {
        // On an empty curve minmax_element returns end iterators, which must not be dereferenced.
        if (! spacings.empty())
        {
            const auto [lowest, highest] = std::minmax_element (spacings.begin(), spacings.end());
            range.low = std::min (range.low, *lowest);
            range.high = std::max (range.high, *highest);
        }
        return range;
    }
}

HarmonicRange harmonicRangeOf (const TrackAnalysis& source)
{
    return widened ({}, source.rawPitch);
}

HarmonicRange harmonicRangeOf (const Arrangement& document)
{
    // Null sources are skipped; if none has values, the range stays empty.
    HarmonicRange range;
    for (const auto& [id, source] : document.sources)
        if (source != nullptr)
            range = widened (range, source->rawPitch);
    return range;
}

} // namespace harlune
