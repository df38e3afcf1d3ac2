#include "app/plugin/document/DocumentArchive.h"

#include "foundation/SerializationStreams.h"
#include "platform/StrictUtf8.h"

#include <algorithm>
#include <cstring>

namespace harlune
{

namespace
{
    // Bytes are taken in pieces of this size, so a block grows only with what arrives.
    constexpr int readPiece = 8192;

    // An int32 that cannot be read in full counts as 0.
    int32_t readInt32 (juce::InputStream& in)
    {
        char bytes[4];
        if (in.read (bytes, 4) != 4)
            return 0;
        return (int32_t) juce::ByteOrder::littleEndianInt (bytes);
    }

    // A persistent id: bytes up to a zero byte (or the end). Bytes that are not strict UTF-8 are
    // no id at all, as the host's own texts are (they can then match no object).
    juce::String readId (juce::InputStream& in)
    {
        juce::MemoryOutputStream bytes;
        for (char c = 0; in.read (&c, 1) == 1 && c != 0;)
            bytes.writeByte (c);
        if (! isStrictUtf8 (bytes.getData(), bytes.getDataSize()))
            return {};
        return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getDataSize());
    }

    // Reads up to size bytes, as they arrive, into block; true when all of them came.
    bool readBlock (juce::InputStream& in, int64_t size, juce::MemoryBlock& block)
    {
        block.reset();
        char piece[readPiece];
        int64_t have = 0;
        while (have < size)
        {
            const int got = in.read (piece, (int) std::min<int64_t> (readPiece, size - have));
            if (got <= 0)
                return false;
            block.append (piece, (size_t) got);
            have += got;
        }
        return true;
    }

    // Reads entries while the count lasts and the stream still has bytes: a damaged count ends
    // the table at the end of the stream.
    template <typename Entry, typename ReadEntry>
    void readTable (juce::InputStream& in, std::vector<Entry>& table, ReadEntry readEntry)
    {
        const int32_t count = readInt32 (in);
        for (int32_t i = 0; i < count && ! in.isExhausted(); ++i)
        {
            Entry entry;
            if (! readEntry (entry))
                break;
            table.push_back (std::move (entry));
        }
    }
}

size_t DocumentArchive::clampOffset (int32_t offset) const noexcept
{
    return (size_t) std::clamp<int64_t> (offset, 0, (int64_t) dataBlock.getSize());
}

juce::MemoryInputStream DocumentArchive::recordAt (int32_t offset) const
{
    const auto start = clampOffset (offset);
    return juce::MemoryInputStream (static_cast<const char*> (dataBlock.getData()) + start,
                                    dataBlock.getSize() - start, false);
}

juce::MemoryBlock DocumentArchive::recordBytes (int32_t offset, int32_t length) const
{
    const auto start = clampOffset (offset);
    const auto size = (size_t) std::clamp<int64_t> (length, 0, (int64_t) (dataBlock.getSize() - start));
    return juce::MemoryBlock (static_cast<const char*> (dataBlock.getData()) + start, size);
}

//==================================================================================================
bool writeDocumentArchive (juce::OutputStream& destination, const DocumentArchive& archive)
{
    SerializationOutputStream out (destination);
    bool ok = out.writeInt (archive.version);

    ok = ok && out.writeInt ((int) archive.modifications.size());
    for (const auto& entry : archive.modifications)
        ok = ok && out.writeString (entry.persistentId) && out.writeInt (entry.orderIndex)
                && out.writeInt (entry.offset) && out.writeInt (entry.length);

    ok = ok && out.writeInt ((int) archive.sources.size());
    for (const auto& entry : archive.sources)
        ok = ok && out.writeString (entry.persistentId) && out.writeInt (entry.offset);

    ok = ok && out.writeInt ((int) archive.tracks.size());
    for (const auto& entry : archive.tracks)
        ok = ok && out.writeInt (entry.orderIndex) && out.writeInt (entry.offset) && out.writeInt (entry.length);

    ok = ok && out.writeInt ((int) archive.dataBlock.getSize());
    ok = ok && out.write (archive.dataBlock.getData(), archive.dataBlock.getSize());

    ok = ok && out.writeInt ((int) archive.undoStash.size());
    for (const auto& entry : archive.undoStash)
        ok = ok && out.writeInt (entry.orderIndex) && out.writeInt ((int) entry.state.getSize())
                && out.write (entry.state.getData(), entry.state.getSize());

    out.flush();
    return ok;
}

DocumentArchiveRead readDocumentArchive (juce::InputStream& source)
{
    DocumentArchiveRead result;
    SerializationInputStream in (source);
    if (in.isDamaged())
        return result;

    auto& archive = result.archive;
    archive.version = readInt32 (in);
    if (archive.version >= 2)
    {
        result.status = DocumentArchiveRead::Status::newerVersion;
        return result;
    }
    result.status = DocumentArchiveRead::Status::read;

    readTable (in, archive.modifications, [&in] (DocumentArchive::ModificationEntry& entry)
    {
        entry.persistentId = readId (in);
        entry.orderIndex = readInt32 (in);
        entry.offset = readInt32 (in);
        entry.length = readInt32 (in);
        return true;
    });
    readTable (in, archive.sources, [&in] (DocumentArchive::SourceEntry& entry)
    {
        entry.persistentId = readId (in);
        entry.offset = readInt32 (in);
        return true;
    });
    readTable (in, archive.tracks, [&in] (DocumentArchive::TrackEntry& entry)
    {
        entry.orderIndex = readInt32 (in);
        entry.offset = readInt32 (in);
        entry.length = readInt32 (in);
        return true;
    });

    // An empty data block still has the undo stash after it.
    const int32_t blockSize = readInt32 (in);
    if (blockSize < 0)
        return result;
    if (! readBlock (in, blockSize, archive.dataBlock))
        return result;

    readTable (in, archive.undoStash, [&in] (DocumentArchive::StashEntry& entry)
    {
        entry.orderIndex = readInt32 (in);
        const int32_t size = readInt32 (in);
        return readBlock (in, std::max<int32_t> (0, size), entry.state);
    });
    return result;
}

} // namespace harlune
