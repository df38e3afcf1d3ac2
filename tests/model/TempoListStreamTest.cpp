/*
 * Checks the reader and writer of a tempo list: a count, records of 33 bytes and a closing flag.
 * One hand-laid list is read field by field and written back, then damaged in several ways to show
 * what the reader keeps. The reader returns true only when it got as far as the flag.
 */
#include "model/TempoListStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace harlune
{
namespace
{

/** The list of two records and the flag, byte for byte as the stored state lays it out. */
std::vector<unsigned char> goldenList()
{
    return {
        0x02, 0x00, 0x00, 0x00,                                  // count 2
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,          // time 0.0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,          // position 0.0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x5e, 0x40,          // tempo 120.0
        0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,          // 4/4
        0x01,                                                    // placeholder
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x40,          // time 4.0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x40,          // position 8.0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x59, 0x40,          // tempo 100.0
        0x03, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00,          // 3/8
        0x00,                                                    // recorded
        0x01,                                                    // initialised
    };
}

TEST (TempoListStream, TheGoldenListReadsFieldByFieldAndWritesBackTheSameBytes)
{
    // Kept in a local because the stream doesn't copy the bytes.
    const auto golden = goldenList();
    juce::MemoryInputStream in (golden.data(), golden.size(), false);
    TimeMap map;
    ASSERT_TRUE (readTempoList (in, map));
    EXPECT_TRUE (in.isExhausted());

    ASSERT_EQ (map.records.size(), 2u);
    EXPECT_EQ (map.records[0], (TempoRecord { 0.0, 0.0, 120.0, 4, 4, true }));
    EXPECT_EQ (map.records[1], (TempoRecord { 4.0, 8.0, 100.0, 3, 8, false }));
    EXPECT_TRUE (map.initialised);

    juce::MemoryOutputStream out;
    writeTempoList (out, map);
    // The sizes must match first, since memcmp reads golden.size() bytes from both sides.
    ASSERT_EQ (out.getDataSize(), golden.size());
    EXPECT_EQ (std::memcmp (out.getData(), golden.data(), golden.size()), 0);
}

TEST (TempoListStream, ACountBeyondTheBytesLeftCostsOnlyWhatIsThere)
{
    struct Case { const char* what; std::vector<unsigned char> bytes; size_t records; bool complete; };
    auto huge = goldenList();
    huge[0] = huge[1] = huge[2] = 0xff;
    huge[3] = 0x7f;   // 2147483647 records promised, two there
    auto negative = goldenList();
    negative[0] = negative[1] = negative[2] = negative[3] = 0xff;   // -1: no records, then the flag
    auto cut = goldenList();
    // Count, first record, then 10 of the second record's 33 bytes. The partial record is dropped,
    // which leaves one.
    cut.resize (4 + 33 + 10);

    for (const auto& c : { Case { "huge count", huge, 2, false }, Case { "negative count", negative, 0, true },
                           Case { "cut in the second record", cut, 1, false }, Case { "empty", {}, 0, false } })
    {
        SCOPED_TRACE (c.what);
        juce::MemoryInputStream in (c.bytes.data(), c.bytes.size(), false);
        TimeMap map;
        // Three old records show whether the reader replaces the list. With a readable count they
        // are gone, even when it is negative; with no bytes for a count they stay.
        map.records.resize (3);
        EXPECT_EQ (readTempoList (in, map), c.complete);
        EXPECT_EQ (map.records.size(), c.bytes.size() >= 4 ? c.records : 3u);
    }
}

} // namespace
} // namespace harlune
