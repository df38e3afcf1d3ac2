#pragma once

#include <cstdint>

namespace harlune
{

/** A range of analysis frames of one source, both ends inclusive. */
struct FrameRange
{
    int32_t first = 0;
    int32_t last = 0;

    bool operator== (const FrameRange& other) const noexcept { return first == other.first && last == other.last; }
    bool operator!= (const FrameRange& other) const noexcept { return ! (*this == other); }
};

} // namespace harlune
