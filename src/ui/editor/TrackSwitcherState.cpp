/*
 * Converts one track's state to and from its stored bytes field by field, so padding in the struct
 * never reaches the stream.
 */
#include "ui/editor/TrackSwitcherState.h"

namespace harlune
{

void TrackSwitcherState::write (juce::OutputStream& out) const
{
    // The order and widths must match the offsets in read(): 4 bytes at 0, 8 at 4, 1 at 12.
    out.writeInt (number);
    out.writeInt64 (lastUsed);
    out.writeBool (reference);
}

TrackSwitcherState TrackSwitcherState::read (juce::InputStream& in)
{
    char bytes[numBytes] = {};
    if (in.read (bytes, numBytes) != numBytes)
        return {};

    TrackSwitcherState state;
    state.number = (int32_t) juce::ByteOrder::littleEndianInt (bytes);
    state.lastUsed = (int64_t) juce::ByteOrder::littleEndianInt64 (bytes + 4);
    state.reference = bytes[12] != 0;
    return state;
}

} // namespace harlune
