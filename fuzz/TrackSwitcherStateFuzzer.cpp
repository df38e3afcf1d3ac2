// Feeds arbitrary bytes to the reader of a track's stored track-switcher state, as a plug-in
// state or a host archive hands them over: the reader takes at most 13 bytes, never applies a
// cut state, and a state it reads writes back to the same 13 bytes.

#include <juce_core/juce_core.h>

#include "ui/editor/TrackSwitcherState.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    using harlune::TrackSwitcherState;
    juce::MemoryInputStream in (data, size, false);
    const auto state = TrackSwitcherState::read (in);

    const auto consumed = (size_t) in.getPosition();
    if (consumed != std::min (size, (size_t) TrackSwitcherState::numBytes))
        std::abort();
    if (size < (size_t) TrackSwitcherState::numBytes)
    {
        if (state.isApplicable())
            std::abort();
        return 0;
    }

    juce::MemoryOutputStream out;
    state.write (out);
    if (out.getDataSize() != (size_t) TrackSwitcherState::numBytes)
        std::abort();
    // Byte 12 is a flag: any non-zero byte reads as 1.
    if (std::memcmp (out.getData(), data, 12) != 0 || static_cast<const std::uint8_t*> (out.getData())[12] != (data[12] != 0 ? 1 : 0))
        std::abort();
    return 0;
}
