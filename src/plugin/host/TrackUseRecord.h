#pragma once

#include <cstdint>
#include <limits>
#include <set>

namespace harlune
{

/** A plug-in instance's host-position bookkeeping for one editor it renders. Made on the message
    thread (with the own track), touched only by the instance's audio callback afterwards. */
struct TrackUseRecord
{
    int32_t expectedPosition = std::numeric_limits<int32_t>::min();   // host sample of the next block
    int32_t lastPosition = std::numeric_limits<int32_t>::min();       // host sample of the last block
    bool lastPlaying = false;
    std::set<const void*> lastRegions;   // host playback regions of the last block
};

} // namespace harlune
