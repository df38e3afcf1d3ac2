/*
 * Passes reads and seeks to the source within the limit, keeping its own position and noting both
 * missing bytes and requests made at the limit.
 */
#include "analysis/DeliveryCheckedStream.h"

#include <algorithm>

namespace harlune
{

DeliveryCheckedStream::DeliveryCheckedStream (std::unique_ptr<juce::InputStream> sourceStream, juce::int64 limitToUse)
    : source (std::move (sourceStream)), limit (std::max<juce::int64> (0, limitToUse))
{
    jassert (source != nullptr);
    source->setPosition (0);
}

bool DeliveryCheckedStream::isExhausted()
{
    if (position < limit)
        return false;
    // A yes counts as starvation, so calling this is not free of side effects.
    ++starvations;
    return true;
}

int DeliveryCheckedStream::read (void* destBuffer, int maxBytesToRead)
{
    if (maxBytesToRead <= 0)
        return 0;
    // Shortfall is judged against this clipped amount: with limit 100 and position 90, a request
    // for 50 wants 10, so getting 10 is complete and getting 6 is a shortfall.
    const auto wanted = (int) std::min<juce::int64> (maxBytesToRead, limit - position);
    if (wanted <= 0)
    {
        ++starvations;
        return 0;
    }

    const auto got = std::max (0, source->read (destBuffer, wanted));
    position += got;
    if (got < wanted && armed)
        shortfall = true;
    return got;
}

bool DeliveryCheckedStream::setPosition (juce::int64 newPosition)
{
    // A target outside the range is clamped and still succeeds; only a refusal by the source
    // fails, and then position keeps its old value.
    const auto target = std::clamp<juce::int64> (newPosition, 0, limit);
    if (! source->setPosition (target))
    {
        if (armed)
            shortfall = true;
        return false;
    }
    position = target;
    return true;
}

} // namespace harlune
