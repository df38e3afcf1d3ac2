/*
 * Packs notes into fixed 14-byte records and unpacks them again, handling a whole array as one
 * memory block. Reading gets the count and the bytes from readCountedRecords before it decodes
 * anything, so a refusal leaves the target untouched. Writing sends the count first, then the
 * block in a single call. Both loops use the same byte offsets, so a change of layout must be made
 * in both.
 */
#include "model/NoteRangeStream.h"

#include "foundation/StreamHelpers.h"

#include <cstring>

namespace harlune
{

namespace
{
    // Three 4-byte fields plus two flag bytes; sizeof (NoteRange) would not do, since padding can
    // make it larger.
    constexpr size_t noteRecordBytes = 14;

    void putLittleEndian (juce::uint32 value, char* bytes) noexcept
    {
        for (int i = 0; i < 4; ++i)
            bytes[i] = (char) ((value >> (8 * i)) & 0xff);
    }
}

bool readNoteRanges (std::vector<NoteRange>& target, juce::InputStream& in)
{
    std::vector<char> block;
    const int count = readCountedRecords (in, noteRecordBytes, block);
    if (count <= 0)
        return count == 0;

    target.reserve (target.size() + (size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const char* record = block.data() + noteRecordBytes * (size_t) i;
        NoteRange note;
        note.start = (int) juce::ByteOrder::littleEndianInt (record);
        note.end = (int) juce::ByteOrder::littleEndianInt (record + 4);
        const auto pitchBits = juce::ByteOrder::littleEndianInt (record + 8);
        // The float travels as its bit pattern, so a pitch returns bit for bit.
        std::memcpy (&note.pitch, &pitchBits, 4);
        note.flagA = record[12] != 0;
        note.flagB = record[13] != 0;
        target.push_back (note);
    }
    return true;
}

bool writeNoteRanges (juce::OutputStream& out, const std::vector<NoteRange>& notes)
{
    if (! writeRecordCount (out, notes.size()))
        return false;

    std::vector<char> block (notes.size() * noteRecordBytes);
    for (size_t i = 0; i < notes.size(); ++i)
    {
        char* record = block.data() + noteRecordBytes * i;
        juce::uint32 pitchBits;
        std::memcpy (&pitchBits, &notes[i].pitch, 4);
        putLittleEndian ((juce::uint32) notes[i].start, record);
        putLittleEndian ((juce::uint32) notes[i].end, record + 4);
        putLittleEndian (pitchBits, record + 8);
        record[12] = notes[i].flagA ? 1 : 0;
        record[13] = notes[i].flagB ? 1 : 0;
    }
    // Without notes the count is the whole output, and that is a success.
    return block.empty() || out.write (block.data(), block.size());
}

} // namespace harlune
