#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace harlune
{

/** One track's stored track-switcher state, 13 bytes little-endian after the track's data in the
    plug-in state and the host archive:

        bytes 0-3    number: the track's place in the custom order (int32), -1 for none
        bytes 4-11   last used: milliseconds since 1970 (int64), -1 for none
        byte  12     reference flag, 0 or 1

    A track without a row is written as -1, -1, 0 (twelve 0xFF bytes and one 0x00).

    Threads: any (a plain value). */
struct TrackSwitcherState
{
    static constexpr int numBytes = 13;

    int32_t number = -1;
    int64_t lastUsed = -1;
    bool reference = false;

    void write (juce::OutputStream& out) const;

    /** Reads the 13 bytes, always all of them that the stream holds. A stream that ends inside
        them gives the state of no row (number -1), so a cut state is never applied. */
    static TrackSwitcherState read (juce::InputStream& in);

    /** Only a state with a number of 0 or more is applied to a row. */
    bool isApplicable() const noexcept { return number >= 0; }

    bool operator== (const TrackSwitcherState& other) const noexcept
    {
        return number == other.number && lastUsed == other.lastUsed && reference == other.reference;
    }
};

} // namespace harlune
