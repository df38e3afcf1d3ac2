/*
 * Walks the chunk headers of a RIFF, RF64, AIFF or AIFC stream to find where the sample frames
 * start and where parsing has to stop. survey() picks the walker from the first 12 bytes, and the
 * walker fills in the layout it is given. Both walkers seek to each header by absolute position,
 * so reads inside a chunk body do not disturb the walk. A walk that ends early leaves the defaults
 * in place: no data start, and the whole file usable.
 */
#include "analysis/PcmChunkLayout.h"

#include <cstring>

namespace harlune
{
namespace
{
    bool isChunk (const char* id, const char* name) { return std::memcmp (id, name, 4) == 0; }

    struct ChunkHeader
    {
        char id[4] {};
        juce::uint32 length = 0;
    };

    // Success leaves the stream at the first byte of the chunk's body, where the ds64 and SSND
    // fields are then read. A short read leaves header unchanged.
    bool readHeader (juce::InputStream& in, bool bigEndian, ChunkHeader& header)
    {
        char bytes[8];
        if (in.read (bytes, 8) != 8)
            return false;
        std::memcpy (header.id, bytes, 4);
        header.length = bigEndian ? juce::ByteOrder::bigEndianInt (bytes + 4) : juce::ByteOrder::littleEndianInt (bytes + 4);
        return true;
    }

    // RIFF and RF64: chunks are padded to an even length; RF64 keeps the real data length in
    // its "ds64" chunk.
    // The walk covers the chunks that start inside the RIFF (or FORM) length, as the
    // framework's readers do.
    void surveyRiff (juce::InputStream& in, juce::int64 fileSize, juce::uint32 riffLength, bool isRf64,
                     PcmChunkLayout& layout)
    {
        juce::int64 rf64DataLength = 0;
        juce::int64 position = 12;
        // The RIFF length does not count its own 8 bytes of id and length: a length of 36 covers
        // chunks that start before byte 44.
        auto walkEnd = 8 + (juce::int64) riffLength;
        ChunkHeader header;

        if (isRf64)
        {
            // ds64 has to be the first chunk; 28 bytes hold its three 64-bit sizes and the 32-bit
            // table length.
            if (! in.setPosition (position) || ! readHeader (in, false, header) || ! isChunk (header.id, "ds64")
                || header.length < 28)
                return;
            // These two reads depend on their order: the RIFF size comes first in the chunk, then
            // the data size.
            walkEnd = 8 + in.readInt64();
            rf64DataLength = in.readInt64();
            position += 8 + (juce::int64) header.length + (header.length & 1);
        }

        while (position < walkEnd && position + 8 <= fileSize && in.setPosition (position) && readHeader (in, false, header))
        {
            const auto body = position + 8;
            auto length = (juce::int64) header.length;

            if (isChunk (header.id, "data"))
            {
                // A ds64 data length of zero falls back to the length in the data chunk's own
                // header.
                if (isRf64 && rf64DataLength > 0)
                    length = rf64DataLength;
                layout.sampleDataStart = body;
                if (length < 0 || length > fileSize - body)
                    return;   // the data runs to the end of the file: the opener clamps it
            }
            else if (length > fileSize - body)
            {
                // In a 1000-byte file, a chunk at 900 that claims 500 bytes has only 92 after its
                // header, so usableEnd becomes 900 and the chunk is hidden whole.
                layout.usableEnd = position;
                return;
            }
            position = body + length + (length & 1);
        }
    }

    // AIFF and AIFC: big-endian lengths, chunks start at even positions; the sample frames of
    // "SSND" begin after its offset and block-size fields plus the offset.
    void surveyAiff (juce::InputStream& in, juce::int64 fileSize, juce::uint32 formLength, PcmChunkLayout& layout)
    {
        juce::int64 position = 12;
        // The length is taken as signed: from 2^31 upwards it turns negative, walkEnd falls below
        // 12 and no chunk is visited.
        const auto walkEnd = 8 + (juce::int64) (juce::int32) formLength;
        ChunkHeader header;

        while (position < walkEnd && position + 8 <= fileSize && in.setPosition (position) && readHeader (in, true, header))
        {
            const auto body = position + 8;
            const auto length = (juce::int64) header.length;

            if (isChunk (header.id, "SSND"))
            {
                const auto offset = (juce::int64) in.readIntBigEndian();
                // The 8 bytes are the offset and block-size fields: a body at 54 with offset 0
                // puts the first frame at 62.
                layout.sampleDataStart = body + 8 + offset;
                if (length > fileSize - body)
                    return;
            }
            else if (length > fileSize - body)
            {
                layout.usableEnd = position;
                return;
            }
            const auto end = body + length;
            // Rounds the absolute end up to even: a body at 20 with length 5 ends at 25, so the
            // next chunk is read at 26.
            position = end + (end & 1);
        }
    }
}

PcmChunkLayout PcmChunkLayout::survey (juce::InputStream& in)
{
    PcmChunkLayout layout;
    const auto fileSize = in.getTotalLength();
    // A stream of unknown length reports a negative total, which becomes an empty usable range.
    layout.usableEnd = std::max<juce::int64> (fileSize, 0);

    char head[12] {};
    if (fileSize >= 12 && in.setPosition (0) && in.read (head, 12) == 12)
    {
        const bool riff = isChunk (head, "RIFF"), rf64 = isChunk (head, "RF64");
        if ((riff || rf64) && isChunk (head + 8, "WAVE"))
        {
            layout.container = Container::riff;
            surveyRiff (in, fileSize, juce::ByteOrder::littleEndianInt (head + 4), rf64, layout);
        }
        else if (isChunk (head, "FORM") && (isChunk (head + 8, "AIFF") || isChunk (head + 8, "AIFC")))
        {
            layout.container = Container::aiff;
            surveyAiff (in, fileSize, juce::ByteOrder::bigEndianInt (head + 4), layout);
        }
    }
    in.setPosition (0);
    return layout;
}

} // namespace harlune
