#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace harlune
{

/** The host playback regions (by their keys) of one block, kept in place so that the audio
    callback never allocates for them. Beyond its capacity a block's further regions are not
    kept, and so count as new in the next block (they ask for their position again). */
class RegionKeySet
{
public:
    static constexpr int capacity = 64;

    void clear() noexcept { count = 0; }
    void insert (uint64_t key) noexcept
    {
        if (count < capacity && ! contains (key))
            keys[(size_t) count++] = key;
    }
    bool contains (uint64_t key) const noexcept
    {
        return std::find (keys.begin(), keys.begin() + count, key) != keys.begin() + count;
    }
    int size() const noexcept { return count; }

private:
    std::array<uint64_t, capacity> keys {};
    int count = 0;
};

/** A plug-in instance's host-position bookkeeping for one editor it renders. Touched only by the
    instance's audio callback once made (an own track's record is made on the message thread, a
    host document's by the callback itself from a fixed pool). */
struct TrackUseRecord
{
    int32_t expectedPosition = std::numeric_limits<int32_t>::min();   // host sample of the next block
    int32_t lastPosition = std::numeric_limits<int32_t>::min();       // host sample of the last block
    bool lastPlaying = false;
    bool lastStartedBeforeZero = false;   // the last block was a clamped pre-roll block at 0
    RegionKeySet lastRegions;   // host playback regions of the last block
};

} // namespace harlune
