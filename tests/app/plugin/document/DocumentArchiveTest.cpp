/*
 * Checks the archive that stores a document's state: tables of modifications, sources and tracks
 * pointing by offset into one data block, followed by an undo stash. The expected bytes are built
 * by hand, and the same content is stated again as structures, so reading and writing are each
 * compared with something the tested code did not produce. Framing is a separate step, which lets
 * a test alter the payload first and still get a container with a valid digest. Further tests cut
 * or damage single records, and the last one checks the streams between the archive code and the
 * host.
 */
#include "app/plugin/document/ARAArchiveStreams.h"
#include "app/plugin/document/ArchiveSourceRecord.h"
#include "app/plugin/document/DocumentArchive.h"

#include "foundation/SerializationStreams.h"
#include "support/SimulatedHostDocument.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace harlune
{
namespace
{

using Bytes = std::vector<uint8_t>;

// The fixture is spelled out byte by byte, independently of the stream code under test.
void le32 (Bytes& b, uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back ((uint8_t) (v >> (8 * i))); }
// Text carries no length in front; the zero byte after it is its end.
void text (Bytes& b, const char* s) { while (*s != 0) b.push_back ((uint8_t) *s++); b.push_back (0); }
void raw (Bytes& b, std::initializer_list<uint8_t> bytes) { b.insert (b.end(), bytes); }

// The source record of the fixture: 48 kHz, frame 2048, hop 256, overhang 5, key "s1", one pitch
// value 1.5, voiced (true, false), silent (false), one sibilant range 3..7, no crossing rates, one
// peak 0.25, no levels, one note 10..20 at 60.5 with both flags, one boundary score 1.0, channels
// differ.
Bytes fixtureSourceRecord()
{
    Bytes b;
    raw (b, { 0x00, 0x00, 0x00, 0x00, 0x00, 0x70, 0xE7, 0x40 });  // 48000.0
    // The fixed part of the record: the 8 bytes of the rate, then three 4-byte numbers, so the key
    // starts at byte 20. Each list after the key is a 4-byte count followed by its elements, with
    // one byte per flag.
    le32 (b, 2048); le32 (b, 256); le32 (b, 5);
    text (b, "s1");
    le32 (b, 1); raw (b, { 0x00, 0x00, 0xC0, 0x3F });             // 1.5f
    le32 (b, 2); raw (b, { 1, 0 });
    le32 (b, 1); raw (b, { 0 });
    // A sibilant range takes the same 14 bytes as a note below: start, end and six more, which are
    // 0 here.
    le32 (b, 1); le32 (b, 3); le32 (b, 7); raw (b, { 0, 0, 0, 0, 0, 0 });
    le32 (b, 0);
    le32 (b, 1); raw (b, { 0x00, 0x00, 0x80, 0x3E });             // 0.25f
    le32 (b, 0);
    le32 (b, 1); le32 (b, 10); le32 (b, 20); raw (b, { 0x00, 0x00, 0x72, 0x42, 1, 1 }); // 60.5f
    le32 (b, 1); raw (b, { 0x00, 0x00, 0x80, 0x3F });             // 1.0f
    raw (b, { 1 });
    return b;
}

// Stand-ins for the records other code writes: the archive carries them as opaque bytes.
const Bytes modificationRecord { 'M', 'O', 'D', '1' };
// Three bytes against the modification record's four, so mixing up the two lengths would show.
const Bytes trackRecord { 'T', 'R', 'K' };

// Byte positions of the count and size fields, noted while the payload is built. Tests overwrite
// these fields without having to work out the positions themselves.
struct FixtureLayout
{
    size_t countOfModifications = 0, blockSizeAt = 0, stashSizeAt = 0;
};

// One modification, one source, one track, one stash entry. L's value can be given, to damage it.
Bytes fixturePayload (FixtureLayout* layout = nullptr, std::optional<uint32_t> blockSizeValue = {})
{
    const auto source = fixtureSourceRecord();
    // Offsets count from the start of the data block, not of the payload. The modification fills
    // bytes 0 to 3, the source record of 103 bytes starts at 4, the track at 107, and the block
    // has 110 bytes.
    const auto sourceOffset = (uint32_t) modificationRecord.size();
    const auto trackOffset = sourceOffset + (uint32_t) source.size();

    Bytes b;
    le32 (b, 1);
    if (layout != nullptr) layout->countOfModifications = b.size();
    // An entry is the id, the order index, the offset and the length. The version and the count
    // before it take 8 bytes, so the id starts at byte 8 of the payload.
    le32 (b, 1); text (b, "m1"); le32 (b, 0); le32 (b, 0); le32 (b, (uint32_t) modificationRecord.size());
    // A source entry has an offset but no length: the record's own counts tell where it ends.
    le32 (b, 1); text (b, "s1"); le32 (b, sourceOffset);
    le32 (b, 1); le32 (b, 0); le32 (b, trackOffset); le32 (b, (uint32_t) trackRecord.size());
    if (layout != nullptr) layout->blockSizeAt = b.size();
    le32 (b, blockSizeValue.value_or (trackOffset + (uint32_t) trackRecord.size()));
    b.insert (b.end(), modificationRecord.begin(), modificationRecord.end());
    b.insert (b.end(), source.begin(), source.end());
    b.insert (b.end(), trackRecord.begin(), trackRecord.end());
    // One stash entry: order index 2, then its size and its bytes. It lies behind the data block
    // and so does not count towards the block's size.
    le32 (b, 1); le32 (b, 2);
    if (layout != nullptr) layout->stashSizeAt = b.size();
    le32 (b, 2); raw (b, { 0xAB, 0xCD });
    return b;
}

juce::MemoryBlock frame (const Bytes& payload)
{
    // The inner block destroys the framing stream before the container is read, so that whatever
    // it writes on closing is included.
    juce::MemoryOutputStream container;
    {
        SerializationOutputStream out (container);
        out.write (payload.data(), payload.size());
    }
    return container.getMemoryBlock();
}

Bytes unframe (const juce::MemoryBlock& container)
{
    juce::MemoryInputStream source (container, false);
    SerializationInputStream in (source);
    juce::MemoryOutputStream payload;
    // A length of -1 copies until the input is exhausted, as the size of the payload is not known
    // beforehand.
    payload.writeFromInputStream (in, -1);
    const auto* data = static_cast<const uint8_t*> (payload.getData());
    return Bytes (data, data + payload.getDataSize());
}

DocumentArchiveRead readFramed (const juce::MemoryBlock& container)
{
    // The stream refers to the container's memory without copying it, so the container must
    // outlive the call. The frame is undone by readDocumentArchive itself.
    juce::MemoryInputStream in (container, false);
    return readDocumentArchive (in);
}

juce::MemoryBlock block (const Bytes& b) { return juce::MemoryBlock (b.data(), b.size()); }

// States the fixture's content as structures, with the offsets 0, 4 and 107. Any change to the
// bytes of the payload has to be made here too.
DocumentArchive expectedArchive()
{
    DocumentArchive archive;
    const auto source = fixtureSourceRecord();
    const auto sourceOffset = (int32_t) modificationRecord.size();
    const auto trackOffset = sourceOffset + (int32_t) source.size();
    archive.modifications.push_back ({ "m1", 0, 0, (int32_t) modificationRecord.size() });
    archive.sources.push_back ({ "s1", sourceOffset });
    archive.tracks.push_back ({ 0, trackOffset, (int32_t) trackRecord.size() });
    Bytes data = modificationRecord;
    data.insert (data.end(), source.begin(), source.end());
    data.insert (data.end(), trackRecord.begin(), trackRecord.end());
    archive.dataBlock = block (data);
    archive.undoStash.push_back ({ 2, block ({ 0xAB, 0xCD }) });
    return archive;
}

// Compares floating-point values exactly, which holds because 1.5, 0.25, 60.5 and 1.0 have exact
// binary forms.
void expectFixtureSource (const PitchTrackResult& r)
{
    EXPECT_EQ (r.analysisRate, 48000.0);
    EXPECT_EQ (r.frameSize, 2048);
    EXPECT_EQ (r.hopSize, 256);
    EXPECT_EQ (r.frameOverhang, 5);
    EXPECT_EQ (r.sourceKey, "s1");
    EXPECT_EQ (r.pitch, std::vector<float> { 1.5f });
    EXPECT_EQ (r.voiced, (std::vector<bool> { true, false }));
    EXPECT_EQ (r.silentFrames, std::vector<bool> { false });
    ASSERT_EQ (r.sibilantRanges.size(), 1u);
    EXPECT_EQ (r.sibilantRanges[0], (FrameRange { 3, 7 }));
    EXPECT_TRUE (r.crossingRate.empty());
    EXPECT_EQ (r.framePeak, std::vector<float> { 0.25f });
    EXPECT_TRUE (r.frameLevel.empty());
    EXPECT_EQ (r.notes, (std::vector<NoteRange> { { 10, 20, 60.5f, true, true } }));
    EXPECT_EQ (r.boundaryScore, std::vector<float> { 1.0f });
    EXPECT_TRUE (r.channelsDiffer);
}

//==================================================================================================
TEST (DocumentArchiveTest, TheHandWrittenFixtureReadsAndTheSameArchiveWritesItByteForByte)
{
    const auto read = readFramed (frame (fixturePayload()));
    ASSERT_EQ (read.status, DocumentArchiveRead::Status::read);
    const auto& a = read.archive;
    const auto expected = expectedArchive();

    EXPECT_EQ (a.version, 1);
    ASSERT_EQ (a.modifications.size(), 1u);
    EXPECT_EQ (a.modifications[0].persistentId, "m1");
    EXPECT_EQ (a.modifications[0].orderIndex, 0);
    EXPECT_EQ (a.modifications[0].offset, 0);
    EXPECT_EQ (a.modifications[0].length, 4);
    ASSERT_EQ (a.sources.size(), 1u);
    EXPECT_EQ (a.sources[0].persistentId, "s1");
    EXPECT_EQ (a.sources[0].offset, 4);
    ASSERT_EQ (a.tracks.size(), 1u);
    EXPECT_EQ (a.tracks[0].offset, expected.tracks[0].offset);
    EXPECT_EQ (a.dataBlock, expected.dataBlock);
    ASSERT_EQ (a.undoStash.size(), 1u);
    EXPECT_EQ (a.undoStash[0].orderIndex, 2);
    EXPECT_EQ (a.undoStash[0].state, block ({ 0xAB, 0xCD }));

    EXPECT_EQ (a.recordBytes (a.modifications[0].offset, a.modifications[0].length), block (modificationRecord));
    EXPECT_EQ (a.recordBytes (a.tracks[0].offset, a.tracks[0].length), block (trackRecord));
    PitchTrackResult source;
    // Yields a stream placed at the record. The track's bytes follow directly behind it, so
    // reading must stop by the record's own counts.
    auto at = a.recordAt (a.sources[0].offset);
    EXPECT_TRUE (readSourceRecord (at, source));
    expectFixtureSource (source);

    // Writing: the source record from the result, the payload from the tables.
    juce::MemoryOutputStream record;
    EXPECT_TRUE (writeSourceRecord (record, source));
    const auto* written = static_cast<const uint8_t*> (record.getData());
    EXPECT_EQ (Bytes (written, written + record.getDataSize()), fixtureSourceRecord());

    juce::MemoryOutputStream container;
    // Writes the structures stated by hand rather than the archive just read, so an error in
    // reading cannot hide a matching one in writing.
    EXPECT_TRUE (writeDocumentArchive (container, expected));
    EXPECT_EQ (unframe (container.getMemoryBlock()), fixturePayload());
}

TEST (DocumentArchiveTest, RoundTripsThroughTheHostsArchiveStreams)
{
    MemoryArchive host;
    {
        ARAOutputStream out (&host);
        EXPECT_TRUE (writeDocumentArchive (out, expectedArchive()));
    }
    ASSERT_GT (host.getArchiveSize(), 20);
    // The host's stream must receive the same bytes as the memory stream did, frame included.
    EXPECT_EQ (host.bytes, frame (fixturePayload()));

    ARAInputStream in (&host);
    const auto read = readDocumentArchive (in);
    ASSERT_EQ (read.status, DocumentArchiveRead::Status::read);
    EXPECT_EQ (read.archive.dataBlock, expectedArchive().dataBlock);
    EXPECT_EQ (read.archive.undoStash.size(), 1u);
    EXPECT_FALSE (in.hasFailed());
}

TEST (DocumentArchiveTest, DamageAndNewerVersionsReadNothing)
{
    auto damaged = frame (fixturePayload());
    // Altered after framing, with the payload intact, so the mismatch with the digest is all that
    // can give it away.
    static_cast<char*> (damaged.getData())[8] ^= 0x40; // inside the digest
    EXPECT_EQ (readFramed (damaged).status, DocumentArchiveRead::Status::damaged);

    auto newer = fixturePayload();
    // The low byte of the version, changed before framing. The digest is valid, and the version
    // alone must stop the reading and leave the tables empty.
    newer[0] = 2;
    const auto read = readFramed (frame (newer));
    EXPECT_EQ (read.status, DocumentArchiveRead::Status::newerVersion);
    EXPECT_TRUE (read.archive.modifications.empty());
    EXPECT_TRUE (read.archive.undoStash.empty());

    // An id whose bytes are not strict UTF-8 (here invalid, or an overlong "1") is no id: it can
    // match nothing, and the rest of its entry still reads.
    for (const auto& id : { std::pair<uint8_t, uint8_t> { 0xF8, '1' }, { 0xC0, 0xB1 } })
    {
        auto brokenId = fixturePayload();
        // Two bytes replace two bytes and the closing zero stays, so the order index, offset and
        // length behind the id are still read from their right places.
        brokenId[8] = id.first;   // the bytes of "m1"
        brokenId[9] = id.second;
        const auto broken = readFramed (frame (brokenId));
        ASSERT_EQ (broken.archive.modifications.size(), 1u);
        EXPECT_EQ (broken.archive.modifications[0].persistentId, juce::String());
        EXPECT_EQ (broken.archive.modifications[0].length, 4);
    }

    // Nothing at all: version 0, an empty archive.
    const auto empty = readFramed (juce::MemoryBlock());
    // An empty container counts as read and not as damaged.
    EXPECT_EQ (empty.status, DocumentArchiveRead::Status::read);
    EXPECT_EQ (empty.archive.version, 0);
    EXPECT_TRUE (empty.archive.tracks.empty());
}

// Counts and sizes that promise more than the archive holds end their table at the end of the
// bytes, without reserving memory for the promise.
TEST (DocumentArchiveTest, DamagedCountsAndSizesEndTheTablesWhereTheBytesEnd)
{
    FixtureLayout layout;
    // Called for the positions alone; the payload it returns is not used.
    fixturePayload (&layout);
    struct Case { const char* name; size_t at; uint32_t value; };
    const Case cases[] {
        { "Nm", layout.countOfModifications, 0x7fffffffu },
        { "L", layout.blockSizeAt, 0x7fffffffu },
        { "S", layout.stashSizeAt, 0x7fffffffu },
        { "negative L", layout.blockSizeAt, 0xffffffffu },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The field is overwritten before framing, so the digest fits the damaged payload. That is
        // why the status is still "read" and the limits have to come from the bytes present.
        auto payload = fixturePayload();
        for (int i = 0; i < 4; ++i)
            payload[c.at + (size_t) i] = (uint8_t) (c.value >> (8 * i));
        const auto read = readFramed (frame (payload));
        ASSERT_EQ (read.status, DocumentArchiveRead::Status::read);
        EXPECT_LE (read.archive.dataBlock.getSize(), payload.size());
        EXPECT_LE (read.archive.modifications.size() * 13, payload.size()); // an entry has 13 bytes at least
        for (const auto& entry : read.archive.undoStash)
            EXPECT_LE (entry.state.getSize(), payload.size());
        // A length beyond the block is cut at its end, and a negative offset counts as 0.
        EXPECT_LE (read.archive.recordBytes (0, 0x7fffffff).getSize(), read.archive.dataBlock.getSize());
        EXPECT_EQ (read.archive.recordAt (-5).getPosition(), 0);
    }

    // A cut stash entry is dropped; the block before it stays.
    auto cut = fixturePayload();
    // The stash entry promises two bytes and one is left. It is dropped whole rather than
    // delivered short.
    cut.pop_back();
    const auto read = readFramed (frame (cut));
    EXPECT_EQ (read.archive.dataBlock, expectedArchive().dataBlock);
    EXPECT_TRUE (read.archive.undoStash.empty());
}

TEST (DocumentArchiveTest, AnEmptyDataBlockStillCarriesTheUndoStash)
{
    // No tables and no data, so the stash follows a block of size 0. Reading must not take the
    // empty block for the end of the archive.
    DocumentArchive archive;
    archive.undoStash.push_back ({ 4, block ({ 1, 2, 3 }) });
    juce::MemoryOutputStream container;
    writeDocumentArchive (container, archive);

    const auto read = readFramed (container.getMemoryBlock());
    ASSERT_EQ (read.status, DocumentArchiveRead::Status::read);
    EXPECT_EQ (read.archive.dataBlock.getSize(), 0u);
    ASSERT_EQ (read.archive.undoStash.size(), 1u);
    EXPECT_EQ (read.archive.undoStash[0].orderIndex, 4);
    EXPECT_EQ (read.archive.undoStash[0].state, block ({ 1, 2, 3 }));
}

TEST (DocumentArchiveTest, ACutSourceRecordKeepsTheMembersAfterTheCut)
{
    auto bytes = fixtureSourceRecord();
    // 103 - 30 = 73 bytes remain. The count of the frame levels starts at byte 72, so one of its
    // four bytes is left and the count cannot be read.
    bytes.erase (bytes.end() - 30, bytes.end()); // into the count of the frame levels
    PitchTrackResult result;
    // Set beforehand to show that members behind the cut keep their values: the read returns
    // false, yet what came before the cut is filled in.
    result.notes = { { 1, 2, 3.0f, false, false } };
    juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
    EXPECT_FALSE (readSourceRecord (in, result));
    EXPECT_EQ (result.frameSize, 2048);
    EXPECT_EQ (result.pitch, std::vector<float> { 1.5f });
    ASSERT_EQ (result.notes.size(), 1u);
    EXPECT_EQ (result.notes[0].start, 1);
}

TEST (DocumentArchiveTest, ASourceKeyThatIsNotStrictUtf8EndsTheRecord)
{
    auto bytes = fixtureSourceRecord();
    // The rate's 8 bytes and three 4-byte numbers come before the key. The check below guards this
    // sum against a change of the fixture.
    const size_t keyAt = 8 + 3 * 4;
    ASSERT_EQ (bytes[keyAt], 's');
    bytes[keyAt] = 0xc0; // "s1" becomes an overlong form of "A" followed by "1"
    // The record grows by one byte and the key keeps its closing zero, so it is refused for its
    // encoding and not for a missing end. The old key stays, and the pitches behind it are not
    // read.
    bytes.insert (bytes.begin() + (long) keyAt + 1, 0x81);
    PitchTrackResult result;
    result.sourceKey = "kept";
    juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
    EXPECT_FALSE (readSourceRecord (in, result));
    EXPECT_EQ (result.sourceKey, juce::String ("kept"));
    EXPECT_TRUE (result.pitch.empty());
}

TEST (ARAArchiveStreamsTest, ReadsStopAtTheArchiveSizeAndAFailedReadDeliversNothing)
{
    MemoryArchive host (block ({ 1, 2, 3, 4, 5 }));
    ARAInputStream in (&host);
    EXPECT_EQ (in.getTotalLength(), 5);
    char buffer[8] {};
    EXPECT_EQ (in.read (buffer, 3), 3);
    // Two of the five bytes are left, so a request for 8 returns 2 and buffer[1] holds the last
    // byte, 5.
    EXPECT_EQ (in.read (buffer, 8), 2);
    EXPECT_EQ (buffer[1], 5);
    EXPECT_TRUE (in.isExhausted());
    EXPECT_EQ (in.read (buffer, 8), 0);
    // Reading may arrive at the end, but setting the position there is refused, as is a negative
    // one. The last valid position of five bytes is 4.
    EXPECT_FALSE (in.setPosition (5));
    EXPECT_FALSE (in.setPosition (-1));
    EXPECT_TRUE (in.setPosition (1));
    // Reads from offset 0 onwards now fail, which includes the one at position 1. It returns 0
    // bytes, sets the failure flag and leaves the position where it was.
    host.failReadsFrom = 0;
    EXPECT_EQ (in.read (buffer, 2), 0);
    EXPECT_TRUE (in.hasFailed());
    EXPECT_EQ (in.getPosition(), 1);

    MemoryArchive target;
    ARAOutputStream out (&target);
    EXPECT_FALSE (out.setPosition (-1));
    // Unlike the input, the output may be placed beyond the present end. One byte written at
    // position 2 of an empty archive makes it 3 bytes long.
    EXPECT_TRUE (out.setPosition (2));
    EXPECT_TRUE (out.write ("x", 1));
    EXPECT_EQ (out.getPosition(), 3);
    EXPECT_EQ (target.getArchiveSize(), 3);
}

} // namespace
} // namespace harlune
