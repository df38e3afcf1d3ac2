/*
 * Flattens a finished pitch analysis into a run of bytes and rebuilds it. Writer and reader walk
 * the same fields in the same order, with no tags between them, so a change to one side must be
 * matched on the other. The reader fills the result as it goes: after a false return the fields
 * read earlier already hold new values.
 */
#include "app/plugin/document/ArchiveSourceRecord.h"

#include "foundation/StreamHelpers.h"
#include "model/NoteRangeStream.h"
#include "platform/StrictUtf8.h"

#include <cstring>

namespace harlune
{

namespace
{
    // Lets frame ranges use the note list's format: a range from 10 to 20 becomes a note with
    // those bounds and zero or false elsewhere. On reading, just the bounds are taken back.
    std::vector<NoteRange> asNoteRanges (const std::vector<FrameRange>& ranges)
    {
        std::vector<NoteRange> notes;
        notes.reserve (ranges.size());
        for (const auto& range : ranges)
            notes.push_back ({ range.first, range.last, 0.0f, false, false });
        return notes;
    }

    // Assigns only once all four bytes have come, so a short read leaves value as it was. The
    // bytes 00 04 00 00 give 1024.
    bool readInt32 (juce::InputStream& in, int32_t& value)
    {
        char bytes[4];
        if (in.read (bytes, 4) != 4)
            return false;
        value = (int32_t) juce::ByteOrder::littleEndianInt (bytes);
        return true;
    }

    // The source key: bytes up to a zero byte or the end of the stream, as the stream's own
    // string reader takes them; a key that is not strict UTF-8 is refused.
    bool readKey (juce::InputStream& in, juce::String& key)
    {
        juce::MemoryOutputStream bytes;
        // The ending zero byte is consumed but not stored, so the next read starts at the first
        // list.
        for (char c = 0; in.read (&c, 1) == 1 && c != 0;)
            bytes.writeByte (c);
        if (! isStrictUtf8 (bytes.getData(), bytes.getDataSize()))
            return false;
        key = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getDataSize());
        return true;
    }
}

bool writeSourceRecord (juce::OutputStream& out, const PitchTrackResult& result)
{
    // Carrying the double's bits in an integer of equal size brings the rate back exactly, with no
    // rounding.
    int64_t rateBits = 0;
    static_assert (sizeof (rateBits) == sizeof (result.analysisRate));
    std::memcpy (&rateBits, &result.analysisRate, sizeof (rateBits));

    // The chain stops at the first failed write, which can leave a partial record in the stream.
    return out.writeInt64 (rateBits)
        && out.writeInt (result.frameSize) && out.writeInt (result.hopSize) && out.writeInt (result.frameOverhang)
        && out.writeString (result.sourceKey)
        && writeFloatVector (out, result.pitch)
        && writeBoolVector (out, result.voiced)
        && writeBoolVector (out, result.silentFrames)
        && writeNoteRanges (out, asNoteRanges (result.sibilantRanges))
        && writeFloatVector (out, result.crossingRate)
        && writeFloatVector (out, result.framePeak)
        && writeFloatVector (out, result.frameLevel)
        && writeNoteRanges (out, result.notes)
        && writeFloatVector (out, result.boundaryScore)
        && out.writeByte (result.channelsDiffer ? 1 : 0);
}

bool readSourceRecord (juce::InputStream& in, PitchTrackResult& result)
{
    char rateBytes[8];
    if (in.read (rateBytes, 8) != 8)
        return false;
    const auto rateBits = (int64_t) juce::ByteOrder::littleEndianInt64 (rateBytes);
    std::memcpy (&result.analysisRate, &rateBits, sizeof (rateBits));

    if (! readInt32 (in, result.frameSize) || ! readInt32 (in, result.hopSize) || ! readInt32 (in, result.frameOverhang))
        return false;
    // Tested here because readKey would take an ended stream for an empty key and succeed.
    if (in.isExhausted())
        return false;
    if (! readKey (in, result.sourceKey))
        return false;

    // Each list is read into a fresh vector, so a refused one leaves the member as it was. A
    // count that is not there at all ends the record (the list readers take it for 0).
    auto take = [&in] (auto& member, auto reader)
    {
        std::remove_reference_t<decltype (member)> values;
        if (in.isExhausted() || ! reader (values, in))
            return false;
        member = std::move (values);
        return true;
    };

    // Held apart from the result, so the old sibilant ranges stay until this list has been
    // accepted.
    std::vector<NoteRange> sibilants;
    if (! take (result.pitch, readFloatVector) || ! take (result.voiced, readBoolVector)
        || ! take (result.silentFrames, readBoolVector) || ! take (sibilants, readNoteRanges))
        return false;
    result.sibilantRanges.clear();
    for (const auto& range : sibilants)
        result.sibilantRanges.push_back ({ range.start, range.end });

    if (! take (result.crossingRate, readFloatVector) || ! take (result.framePeak, readFloatVector)
        || ! take (result.frameLevel, readFloatVector) || ! take (result.notes, readNoteRanges)
        || ! take (result.boundaryScore, readFloatVector))
        return false;

    // Any nonzero byte reads as true, though the writer emits just 0 or 1.
    char flag = 0;
    if (in.read (&flag, 1) != 1)
        return false;
    result.channelsDiffer = flag != 0;
    return true;
}

} // namespace harlune
