#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Counted arrays in streams: an int32 count, then the raw little-endian element bytes (4 per
    float or int32, 1 per flag, 0 or 1). Arrays of records of a higher layer (the model's notes)
    are read and written through readCountedRecords and writeRecordCount, with the same rules.

    The readers append to the given vector. A negative count reads as an empty array. A count is
    refused, leaving the vector unchanged and the stream just behind the count, when it
    promises more bytes than a stream of known length still holds, or, on a stream that
    reports no length (every decompressing stream), when it exceeds maxUnknownLengthElements.
    Below that cap such a stream is read in chunks, so memory grows only with bytes that
    actually arrive; if it ends before the announced elements, the vector is left unchanged.
    The readers return false for a refused count or missing bytes: what follows in the stream
    is then not where its reader expects it.

    Pure functions on caller-owned data; any thread. */
namespace harlune
{

/** The most elements a reader accepts from a stream of unknown length: 2^26, over 99 hours of
    per-frame values at 187.5 frames per second. */
constexpr int maxUnknownLengthElements = 1 << 26;

bool readFloatVector (std::vector<float>& target, juce::InputStream& in);
bool readIntVector (std::vector<int>& target, juce::InputStream& in);
bool readBoolVector (std::vector<bool>& target, juce::InputStream& in);

/** The writers return false when the stream refused a write (or the array has more than
    2^31 - 1 elements, which the format cannot count). */
bool writeFloatVector (juce::OutputStream& out, const std::vector<float>& values);
bool writeIntVector (juce::OutputStream& out, const std::vector<int>& values);
bool writeBoolVector (juce::OutputStream& out, const std::vector<bool>& values);

/** Reads a count and, when it is accepted (the rules above), exactly count * recordBytes bytes
    into block. Returns the count (0 for an empty array or a negative count), or -1 when the count
    was refused or the bytes did not arrive. */
int readCountedRecords (juce::InputStream& in, size_t recordBytes, std::vector<char>& block);

/** Writes the int32 count of an array of size elements; false when the stream refused it or the
    size is beyond 2^31 - 1. */
bool writeRecordCount (juce::OutputStream& out, size_t size);

} // namespace harlune
