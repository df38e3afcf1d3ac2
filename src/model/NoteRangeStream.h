#pragma once

#include "model/NoteRange.h"

#include <juce_core/juce_core.h>

#include <vector>

/** Counted arrays of notes in streams: an int32 count, then 14 little-endian bytes per note
    (int32 start, int32 end, float32 pitch, one byte per flag, 0 or 1), read and refused by the
    rules of the counted arrays of foundation/StreamHelpers.h. Pure functions; any thread. */
namespace harlune
{

/** Appends the notes read; leaves the vector unchanged and returns false when the count is
    refused or the notes did not arrive. */
bool readNoteRanges (std::vector<NoteRange>& target, juce::InputStream& in);

/** False when the stream refused a write or there are more than 2^31 - 1 notes. */
bool writeNoteRanges (juce::OutputStream& out, const std::vector<NoteRange>& notes);

} // namespace harlune
