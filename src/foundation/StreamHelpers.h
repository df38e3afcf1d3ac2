#pragma once

#include "foundation/NoteRange.h"

#include <juce_core/juce_core.h>

#include <vector>

/** Counted arrays in streams: an int32 count, then the raw little-endian element bytes (4 per
    float or int32, 1 per flag, 0 or 1; 14 per note: int32 start, int32 end, float32 pitch,
    one byte per flag).

    The readers append to the given vector and report nothing. A count is refused, leaving the
    vector unchanged and the stream just behind the count, when it is negative, when it
    promises more bytes than a stream of known length still holds, or, on a stream that
    reports no length (every decompressing stream), when it exceeds maxUnknownLengthElements.
    Below that cap such a stream is read in chunks, so memory grows only with bytes that
    actually arrive; if it ends before the announced elements, the vector is left unchanged.

    Pure functions on caller-owned data; any thread. */
namespace harlune
{

/** The most elements a reader accepts from a stream of unknown length: 2^26, over 99 hours of
    per-frame values at 187.5 frames per second. */
constexpr int maxUnknownLengthElements = 1 << 26;

void readFloatVector (std::vector<float>& target, juce::InputStream& in);
void readIntVector (std::vector<int>& target, juce::InputStream& in);
void readBoolVector (std::vector<bool>& target, juce::InputStream& in);
void readNoteRanges (std::vector<NoteRange>& target, juce::InputStream& in);

/** The writers return false when the stream refused a write (or the array has more than
    2^31 - 1 elements, which the format cannot count). */
bool writeFloatVector (juce::OutputStream& out, const std::vector<float>& values);
bool writeIntVector (juce::OutputStream& out, const std::vector<int>& values);
bool writeBoolVector (juce::OutputStream& out, const std::vector<bool>& values);
bool writeNoteRanges (juce::OutputStream& out, const std::vector<NoteRange>& notes);

} // namespace harlune
