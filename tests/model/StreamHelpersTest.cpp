/*
 * Checks the readers and writers for vectors of floats, ints, flags and note ranges, which store a
 * 32-bit count and then the elements. Reads append to the target vector, and a count that can't be
 * right leaves it unchanged. The tests run over plain memory, where the remaining length is known,
 * and over a decompressing stream, where it isn't and a cap on the count takes its place.
 */
#include "foundation/StreamHelpers.h"
#include "model/NoteRangeStream.h"

#include <gtest/gtest.h>

#include <limits>

namespace harlune
{
namespace
{
    // Each int is cut to its low byte, so values from 0 to 255 can be written without casts.
    juce::MemoryBlock bytes (std::initializer_list<int> values)
    {
        juce::MemoryBlock block;
        for (int v : values)
        {
            const char c = (char) v;
            block.append (&c, 1);
        }
        return block;
    }

    juce::MemoryBlock compress (const juce::MemoryBlock& plain)
    {
        juce::MemoryOutputStream compressed;
        {
            // The inner scope destroys the compressor before the result is read, which writes out
            // its last data; without it the block would be incomplete.
            juce::GZIPCompressorOutputStream zip (compressed, 1);
            zip.write (plain.getData(), plain.getSize());
        }
        return compressed.getMemoryBlock();
    }
}

// Hand-laid bytes of each format, so that a mistake shared by reader and writer shows.
TEST (StreamHelpers, GoldenBytesReadAndWrite)
{
    const auto golden = bytes ({
        2, 0, 0, 0,  0x00, 0x00, 0x80, 0x3f,  0x00, 0x00, 0x20, 0xc1,              // floats 1.0, -10.0
        3, 0, 0, 0,  0x01, 0, 0, 0,  0xff, 0xff, 0xff, 0xff,  0x00, 0x01, 0, 0,    // ints 1, -1, 256
        3, 0, 0, 0,  1, 0, 1,                                                      // flags
        1, 0, 0, 0,  10, 0, 0, 0,  0x2c, 0x01, 0, 0,  0x00, 0x00, 0x8a, 0x42,  1, 0 // note 10..300, 69.0
    });

    // The stream reads from golden without copying it, so golden must outlive it. The lists lie
    // back to back, which means each reader has to consume exactly its own bytes for the next one
    // to find its count.
    juce::MemoryInputStream in (golden, false);
    std::vector<float> floats;
    std::vector<int> ints;
    std::vector<bool> flags;
    std::vector<NoteRange> notes;
    readFloatVector (floats, in);
    readIntVector (ints, in);
    readBoolVector (flags, in);
    readNoteRanges (notes, in);

    EXPECT_EQ (floats, (std::vector<float> { 1.0f, -10.0f }));
    EXPECT_EQ (ints, (std::vector<int> { 1, -1, 256 }));
    EXPECT_EQ (flags, (std::vector<bool> { true, false, true }));
    EXPECT_EQ (notes, (std::vector<NoteRange> { { 10, 300, 69.0f, true, false } }));
    EXPECT_TRUE (in.isExhausted());

    juce::MemoryOutputStream out;
    EXPECT_TRUE (writeFloatVector (out, floats));
    EXPECT_TRUE (writeIntVector (out, ints));
    EXPECT_TRUE (writeBoolVector (out, flags));
    EXPECT_TRUE (writeNoteRanges (out, notes));
    EXPECT_EQ (out.getMemoryBlock(), golden);
}

TEST (StreamHelpers, ReadsAppendAndOnlyByteOneIsTrue)
{
    // The block is a temporary, so the stream has to keep its own copy. The first list holds 1, 0,
    // 2 and the second 255, 1, 0, 1; the bytes 2 and 255 read as false.
    juce::MemoryInputStream in (bytes ({ 3, 0, 0, 0, 1, 0, 2, 4, 0, 0, 0, 255, 1, 0, 1 }), true);
    std::vector<bool> flags { true };
    readBoolVector (flags, in);
    EXPECT_EQ (flags, (std::vector<bool> { true, true, false, false }));
    readBoolVector (flags, in);
    EXPECT_EQ (flags, (std::vector<bool> { true, true, false, false, false, true, false, true }));
}

TEST (StreamHelpers, CountBeyondTheRemainingBytesIsRefusedAndOnlyTheCountConsumed)
{
    juce::MemoryOutputStream out;
    // Three floats need 12 bytes but only 8 follow. The read stops at position 4, after the count,
    // and the first float can still be read.
    out.writeInt (3);
    out.writeFloat (1.0f);
    out.writeFloat (2.0f);
    juce::MemoryInputStream in (out.getMemoryBlock(), true);

    std::vector<float> floats;
    readFloatVector (floats, in);
    EXPECT_TRUE (floats.empty());
    EXPECT_EQ (in.getPosition(), 4);
    EXPECT_EQ (in.readFloat(), 1.0f);

    // The largest int times four bytes doesn't fit in 32 bits, so a size worked out in an int
    // would wrap and could pass the check.
    for (int badCount : { -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
    {
        SCOPED_TRACE (badCount);
        juce::MemoryOutputStream o;
        o.writeInt (badCount);
        o.writeInt (42);
        juce::MemoryInputStream i (o.getMemoryBlock(), true);
        std::vector<int> ints;
        std::vector<bool> flags;
        std::vector<NoteRange> notes;
        readIntVector (ints, i);
        // Rewinding gives each reader the same bad count. After the last one the position is 4
        // again, so the 42 comes next.
        i.setPosition (0);
        readBoolVector (flags, i);
        i.setPosition (0);
        readNoteRanges (notes, i);
        EXPECT_TRUE (ints.empty());
        EXPECT_TRUE (flags.empty());
        EXPECT_TRUE (notes.empty());
        EXPECT_EQ (i.readInt(), 42);
    }
}

// A decompressing stream reports no total length: counts must be judged without it.
TEST (StreamHelpers, HostileCountsInACompressedPayloadAreRefused)
{
    juce::MemoryOutputStream plain;
    plain.writeInt (-1);
    plain.writeInt (std::numeric_limits<int>::max());
    plain.writeInt (maxUnknownLengthElements + 1);
    plain.writeInt (1000); // more than the payload holds, but under the cap
    plain.writeFloat (5.0f);
    const auto compressed = compress (plain.getMemoryBlock());

    juce::MemoryInputStream source (compressed, false);
    juce::GZIPDecompressorInputStream in (source);
    // A negative total length means unknown; the test is pointless if the stream can report one.
    ASSERT_LT (in.getTotalLength(), 0);

    std::vector<float> floats { 9.0f };
    readFloatVector (floats, in); // -1
    EXPECT_EQ (in.getPosition(), 4);
    readFloatVector (floats, in); // 2^31 - 1
    EXPECT_EQ (in.getPosition(), 8);
    std::vector<NoteRange> notes;
    readNoteRanges (notes, in); // just over the cap
    EXPECT_EQ (in.getPosition(), 12);
    // This count passes the cap, but only one float follows. The list is dropped as a whole: even
    // the 5.0 that was there isn't appended.
    readFloatVector (floats, in); // short payload
    EXPECT_EQ (floats, (std::vector<float> { 9.0f }));
    EXPECT_TRUE (notes.empty());
}

TEST (StreamHelpers, CompressedRoundTrip)
{
    // These 1.2 million bytes arrive with no known length, so the cap must allow at least 300000
    // elements.
    std::vector<float> floats (300000);
    for (size_t i = 0; i < floats.size(); ++i)
        floats[i] = (float) i * 0.25f - 7.0f;
    // The extreme ints are refused as counts but are ordinary values as elements.
    const std::vector<int> ints { 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() };
    const std::vector<NoteRange> notes { { 0, 10, 60.5f, true, true }, { 10, 20, -1.0f, false, true } };

    juce::MemoryOutputStream plain;
    writeFloatVector (plain, floats);
    writeIntVector (plain, ints);
    writeNoteRanges (plain, notes);
    writeBoolVector (plain, {});
    const auto compressed = compress (plain.getMemoryBlock());

    juce::MemoryInputStream source (compressed, false);
    juce::GZIPDecompressorInputStream in (source);
    std::vector<float> floatsBack;
    std::vector<int> intsBack;
    std::vector<NoteRange> notesBack;
    std::vector<bool> flagsBack;
    readFloatVector (floatsBack, in);
    readIntVector (intsBack, in);
    readNoteRanges (notesBack, in);
    readBoolVector (flagsBack, in);
    EXPECT_EQ (floatsBack, floats);
    EXPECT_EQ (intsBack, ints);
    EXPECT_EQ (notesBack, notes);
    EXPECT_TRUE (flagsBack.empty());
    EXPECT_TRUE (in.isExhausted());
}

} // namespace harlune
