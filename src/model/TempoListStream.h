#pragma once

#include "model/TimeMap.h"

#include <juce_core/juce_core.h>

namespace harlune
{

// A time map's tempo list as a plug-in's stored state holds it, after the track:
//
//   int32 count, then count records of
//     double time (s), double position (quarters), double tempo (bpm),
//     int32 numerator, int32 denominator, bool placeholder flag
//   bool initialised (the map was filled from the host)
//
// little-endian, bools as one byte (the framework's stream primitives).
//
// Pure functions on caller-owned data; the caller holds the time-map registry's lock (read side
// to write, write side to read).

/** Writes the map's records and its initialised flag. */
void writeTempoList (juce::OutputStream& out, const TimeMap& map);

/** Replaces the map's records with those stored and reads its initialised flag. The stored count
    is not trusted: records are taken one at a time while the stream holds a whole one, so a count
    beyond the bytes left costs nothing. A stream that ends before the flag leaves it as it was.
    Returns false when the stream ended early. */
bool readTempoList (juce::InputStream& in, TimeMap& map);

} // namespace harlune
