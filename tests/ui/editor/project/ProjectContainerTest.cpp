/*
 * Checks the bytes of a saved project and how the reader takes good, older and damaged ones. The
 * golden payload is read into a record, the record is written as a container, and those bytes are
 * inspected, altered or read again. Fixtures for the older modes are packed without our writer, so
 * they test the reader independently. The last test repeats the round trip through real files.
 */
#include "GoldenPayloads.h"
#include "support/TestFolders.h"

#include "ui/editor/project/ProjectContainer.h"

#include <juce_cryptography/juce_cryptography.h>
#include <gtest/gtest.h>
#include <zlib.h>

namespace harlune
{
namespace
{

// Uses EXPECT_TRUE because a gtest ASSERT can't be used in a function that returns a value. After
// a failed write the caller still gets whatever reached the stream.
juce::MemoryBlock containerOf (const ProjectRecord& record)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (writeProjectContainer (out, record));
    return out.getMemoryBlock();
}

std::unique_ptr<ProjectRecord> goldenRecord()
{
    const auto golden = test::oneTrackPayload();
    // The false makes the stream read golden's bytes in place, so golden must outlive the read.
    juce::MemoryInputStream in (golden.bytes().data(), golden.bytes().size(), false);
    return readProjectPayload (in, {}).record;
}

ProjectReadResult readContainer (const void* data, size_t size)
{
    juce::MemoryInputStream in (data, size, false);
    return readProjectContainer (in, {});
}

// zlib's own one-shot deflate, for fixtures that do not come from our writer.
std::vector<uint8_t> zlibCompress (const std::vector<uint8_t>& plain)
{
    // compressBound gives the largest size needed; compress2 replaces it with the length really
    // used, and the resize drops the rest.
    auto size = compressBound ((uLong) plain.size());
    std::vector<uint8_t> out (size);
    EXPECT_EQ (compress2 (out.data(), &size, plain.data(), (uLong) plain.size(), 9), Z_OK);
    out.resize (size);
    return out;
}

// Puts the word in front, low byte first: 77 becomes 4D 00 00 00.
std::vector<uint8_t> withWord (int32_t word, const std::vector<uint8_t>& rest)
{
    std::vector<uint8_t> file (4 + rest.size());
    for (size_t i = 0; i < 4; ++i)
        file[i] = (uint8_t) ((uint32_t) word >> (8 * i));
    std::copy (rest.begin(), rest.end(), file.begin() + 4);
    return file;
}

TEST (ProjectContainer, FileIsModeFourThenTheDigestThenPlainZlib)
{
    const auto record = goldenRecord();
    ASSERT_NE (record, nullptr);
    const auto file = containerOf (*record);
    const auto* bytes = static_cast<const uint8_t*> (file.getData());
    ASSERT_GT (file.getSize(), 20u);

    EXPECT_EQ (std::vector<uint8_t> (bytes, bytes + 4), (std::vector<uint8_t> { 4, 0, 0, 0 }));

    // 4 mode bytes and 16 digest bytes put the compressed data at byte 20. The digest covers only
    // that data, not the mode word.
    const juce::MD5 digest (bytes + 20, file.getSize() - 20);
    const auto raw = digest.getRawChecksumData();
    EXPECT_EQ (0, std::memcmp (raw.getData(), bytes + 4, 16));

    const auto golden = test::oneTrackPayload();
    const auto& expected = golden.bytes();
    // The 64 spare bytes let a slightly too long payload inflate and fail the comparison below,
    // instead of ending in a buffer error.
    std::vector<uint8_t> inflated (expected.size() + 64);
    auto inflatedSize = (uLongf) inflated.size();
    ASSERT_EQ (uncompress (inflated.data(), &inflatedSize, bytes + 20, (uLong) file.getSize() - 20), Z_OK);
    inflated.resize (inflatedSize);
    EXPECT_EQ (inflated, expected);

    // zlib header of deflate level 1 with a 32 KiB window.
    EXPECT_EQ (bytes[20], 0x78);
    EXPECT_EQ (bytes[21], 0x01);
}

TEST (ProjectContainer, OlderModesLoad)
{
    const auto golden = test::oneTrackPayload();
    const auto& payload = golden.bytes();
    struct Case
    {
        const char* what;
        std::vector<uint8_t> file;
    };
    // In mode 1 the first word counts twice, as mode and as version, so the payload starts at byte
    // 0; in the other two cases it starts at byte 4.
    const Case cases[] = {
        { "mode 2: zlib without a digest", withWord (2, zlibCompress (payload)) },
        { "mode 1: the payload from byte 0", payload },   // its version 1 is the mode word
        { "another word: the payload after it", withWord (77, payload) },
    };
    for (const auto& c : cases)
    {
        const auto result = readContainer (c.file.data(), c.file.size());
        ASSERT_EQ (result.status, ProjectReadStatus::loaded) << c.what;
        EXPECT_EQ (result.record->documentId, test::goldenDocumentId) << c.what;
        EXPECT_EQ (result.record->voices.size(), 2u) << c.what;
    }
}

TEST (ProjectContainer, AnyFlippedByteIsDamaged)
{
    const auto file = containerOf (*goldenRecord());
    // Starts at 4 because a flip in the first word selects another mode: 4 ^ 0x20 is 36. Flips in
    // bytes 4 to 19 spoil the stored digest, later ones the data it covers.
    for (size_t at = 4; at < file.getSize(); ++at)
    {
        auto copy = file;
        static_cast<uint8_t*> (copy.getData())[at] ^= 0x20;
        const auto result = readContainer (copy.getData(), copy.getSize());
        ASSERT_EQ (result.status, ProjectReadStatus::damaged) << at;
        EXPECT_EQ (result.record, nullptr);
    }
}

TEST (ProjectContainer, CutModeTwoStreamsAreDamaged)
{
    // Without a digest only the payload's own structure catches a cut. Near the end a cut may
    // take only zlib's end code and checksum, and the payload is whole: then it must be exactly
    // the payload that was written.
    const auto golden = test::oneTrackPayload();
    const auto file = withWord (2, zlibCompress (golden.bytes()));
    int damaged = 0;
    for (size_t length = 0; length < file.size(); ++length)
    {
        const auto result = readContainer (file.data(), length);
        if (result.status == ProjectReadStatus::damaged)
        {
            ++damaged;
            continue;
        }
        ASSERT_EQ (result.status, ProjectReadStatus::loaded) << length;
        juce::MemoryOutputStream back;
        writeProjectPayload (back, *result.record);
        EXPECT_EQ (back.getMemoryBlock(), golden.block()) << length;
    }
    // At most 11 cuts may load: a 200-byte file needs at least 189 damaged ones.
    EXPECT_GT (damaged, (int) file.size() - 12);
}

TEST (ProjectContainer, WriteReadWriteIsIdentical)
{
    const auto first = containerOf (*goldenRecord());
    const auto back = readContainer (first.getData(), first.getSize());
    ASSERT_EQ (back.status, ProjectReadStatus::loaded);
    EXPECT_EQ (containerOf (*back.record), first);
}

TEST (ProjectContainer, FilesRoundTripAndAFailedSaveKeepsTheOldFile)
{
    const auto folder = test::uniqueTestFolder ("harlune-project");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("take.hrp");
    const auto record = goldenRecord();

    ASSERT_TRUE (writeProjectFile (file, *record).wasOk());
    const auto back = readProjectFile (file, {});
    ASSERT_EQ (back.status, ProjectReadStatus::loaded);
    EXPECT_EQ (back.record->clips, record->clips);

    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));
    // Neither target can be written: one lies in a folder that doesn't exist, the other is itself
    // a folder.
    EXPECT_TRUE (writeProjectFile (folder.getChildFile ("gone/take.hrp"), *record).failed());
    EXPECT_TRUE (writeProjectFile (folder, *record).failed());
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (after, before);

    // A missing file has no status of its own and counts as damaged.
    EXPECT_EQ (readProjectFile (folder.getChildFile ("missing.hrp"), {}).status, ProjectReadStatus::damaged);
    folder.deleteRecursively();
}

} // namespace
} // namespace harlune
