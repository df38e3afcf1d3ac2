/*
 * Checks a container format for serialized data in both directions: a four-byte mode word, a
 * 16-byte MD5 digest and a zlib stream. Payloads go through the output stream into memory, and the
 * resulting bytes, whole, altered or cut short, go through the input stream. Mode 4 carries the
 * digest, mode 2 is the same without it, and other mode words mean plain, uncompressed data.
 * Hand-written byte arrays fix the format independently of the writer, so that writer and reader
 * cannot drift together unnoticed.
 */
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "foundation/SerializationStreams.h"

#include <cmath>
#include <limits>
#include <vector>

namespace harlune
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

Bytes toBytes (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return Bytes (data, data + block.getSize());
}

// Runs the given function on a new output stream and returns the finished container. The inner
// scope matters: the container is completed when the stream is destroyed, so the destination may
// be read only after that.
template <typename WriteFunction>
Bytes writeContainer (WriteFunction&& writePayload)
{
    juce::MemoryOutputStream destination;
    {
        SerializationOutputStream stream (destination);
        writePayload (stream);
    }
    return toBytes (destination.getMemoryBlock());
}

// Joins a memory source and the container stream that reads from it. Members are built in
// declaration order, so source must stay above stream, whose constructor takes it.
struct Reader
{
    explicit Reader (const Bytes& bytes) : source (bytes.data(), bytes.size(), false), stream (source) {}

    juce::MemoryInputStream source;
    SerializationInputStream stream;
};

Bytes readAll (juce::InputStream& stream)
{
    juce::MemoryBlock block;
    stream.readIntoMemoryBlock (block);
    return toBytes (block);
}

// A payload of mixed values, large enough to fill several compressor buffers.
void writeMixedPayload (juce::OutputStream& out)
{
    // A round writes 4 + 4 bytes plus the text and its terminating zero. Over 2000 rounds that is
    // 2000 * 14 bytes and 6890 digits, 34890 bytes in total.
    for (int k = 0; k < 2000; ++k)
    {
        out.writeInt (k * 31);
        out.writeFloat ((float) k * 0.25f);
        out.writeString ("note " + juce::String (k));
    }
}

//==============================================================================
// The zlib stream of no data at deflate level 1 is 78 01 03 00 00 00 00 01; its MD5 is
// 9f374ae37650c0cf5b2a68f6a601823b.
const Bytes emptyContainer {
    0x04, 0x00, 0x00, 0x00,
    0x9f, 0x37, 0x4a, 0xe3, 0x76, 0x50, 0xc0, 0xcf, 0x5b, 0x2a, 0x68, 0xf6, 0xa6, 0x01, 0x82, 0x3b,
    0x78, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01 };

// A zlib stream holding the int32 42 in one stored (uncompressed) deflate block, written out by
// hand: header 78 01, block header 01 (final, stored), LEN 4, NLEN ~4, the four bytes, Adler-32.
const Bytes storedBlockOf42 { 0x78, 0x01, 0x01, 0x04, 0x00, 0xfb, 0xff, 0x2a, 0x00, 0x00, 0x00,
                              0x00, 0xac, 0x00, 0x2b };
// Taken over the 15 compressed bytes, not over the mode word or the payload value 42.
const Bytes digestOfStoredBlockOf42 { 0x6c, 0x95, 0x64, 0xaa, 0x70, 0x2d, 0x6c, 0x8a,
                                      0x37, 0x62, 0xac, 0x11, 0xff, 0xe8, 0xad, 0x35 };

// Puts a container together from separately written parts, in the order given.
Bytes concat (std::initializer_list<Bytes> parts)
{
    Bytes result;
    for (const auto& part : parts)
        result.insert (result.end(), part.begin(), part.end());
    return result;
}

// Compares the complete 4 + 16 + 8 = 28 bytes, so a change of compression level, digest or field
// order shows up here even if a round trip would still succeed.
TEST (SerializationStreams, EmptyPayloadIsTheHandWrittenContainer)
{
    EXPECT_EQ (writeContainer ([] (juce::OutputStream&) {}), emptyContainer);

    Reader reader (emptyContainer);
    EXPECT_FALSE (reader.stream.isDamaged());
    EXPECT_EQ (reader.stream.getModeWord(), 4);
    EXPECT_TRUE (readAll (reader.stream).empty());
}

// The same zlib stream is read behind both headers: after mode word 4 a digest must come first,
// after mode word 2 the compressed data follows at once. A stored block keeps the test independent
// of what a compressor would choose.
TEST (SerializationStreams, ReadsHandWrittenContainersOfModesFourAndTwo)
{
    {
        Reader reader (concat ({ { 0x04, 0x00, 0x00, 0x00 }, digestOfStoredBlockOf42, storedBlockOf42 }));
        EXPECT_FALSE (reader.stream.isDamaged());
        EXPECT_EQ (reader.stream.readInt(), 42);
        EXPECT_TRUE (reader.stream.isExhausted());
    }
    {
        Reader reader (concat ({ { 0x02, 0x00, 0x00, 0x00 }, storedBlockOf42 }));
        EXPECT_FALSE (reader.stream.isDamaged());
        EXPECT_EQ (reader.stream.readInt(), 42);
    }
}

TEST (SerializationStreams, TypedValuesRoundTripExactlyAndPositionsCountPayloadBytes)
{
    const float floats[] = { 0.0f, -0.0f, 1.5f, -3.25e-20f, std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity() };
    const double doubles[] = { 0.1, -1.0e300, std::numeric_limits<double>::min(), 48000.0 };
    const int ints[] = { 0, 1, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() };
    // The literal is split before "e" because a hex escape takes in as many hex digits as follow;
    // unsplit, \x9f would swallow the letter.
    const juce::String strings[] = { {}, "Clip 1", juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e \xe2\x99\xab") };

    juce::int64 expectedLength = 0;
    const auto bytes = writeContainer ([&] (juce::OutputStream& out) {
        for (auto v : ints)    { out.writeInt (v); }
        for (auto v : floats)  { out.writeFloat (v); }
        for (auto v : doubles) { out.writeDouble (v); }
        out.writeBool (true);
        out.writeBool (false);
        out.writeInt64 (std::numeric_limits<juce::int64>::min());
        for (auto& s : strings) { out.writeString (s); }
        // The fixed-size values take 20 + 28 + 32 + 2 + 8 = 90 bytes. The strings add their UTF-8
        // length and a terminating zero: 1 + 7 + 12 = 20, so 110 in total.
        expectedLength = 5 * 4 + 7 * 4 + 4 * 8 + 2 + 8;
        for (auto& s : strings)
            expectedLength += (juce::int64) s.getNumBytesAsUTF8() + 1;
        EXPECT_EQ (out.getPosition(), expectedLength);
    });

    Reader reader (bytes);
    auto& in = reader.stream;
    ASSERT_FALSE (in.isDamaged());

    for (auto v : ints)
        EXPECT_EQ (in.readInt(), v);
    for (auto v : floats)
    {
        // Compares bits, because -0.0f == 0.0f would hide a lost sign.
        const auto got = in.readFloat();
        EXPECT_EQ (std::memcmp (&got, &v, sizeof (v)), 0) << v;
    }
    for (auto v : doubles)
        EXPECT_EQ (in.readDouble(), v);
    EXPECT_TRUE (in.readBool());
    EXPECT_FALSE (in.readBool());
    EXPECT_EQ (in.readInt64(), std::numeric_limits<juce::int64>::min());
    // Positions count uncompressed bytes on the reading side too: 110 - 20 = 90 before the
    // strings.
    EXPECT_EQ (in.getPosition(), expectedLength - (1 + 7 + 12));
    for (auto& s : strings)
        EXPECT_EQ (in.readString(), s);
    EXPECT_EQ (in.getPosition(), expectedLength);
    EXPECT_TRUE (in.isExhausted());
}

TEST (SerializationStreams, LargePayloadRoundTrips)
{
    // Random bits hardly compress, so the compressed data stays large as well, while the mixed
    // values after them do compress. The fixed seed makes the data the same on every run.
    juce::Random random (11);
    juce::MemoryBlock data (300000);
    random.fillBitsRandomly (data.getData(), data.getSize());

    const auto bytes = writeContainer ([&] (juce::OutputStream& out) {
        out.write (data.getData(), data.getSize());
        writeMixedPayload (out);
    });

    Reader reader (bytes);
    ASSERT_FALSE (reader.stream.isDamaged());
    juce::MemoryBlock back (data.getSize());
    ASSERT_EQ (reader.stream.read (back.getData(), (int) back.getSize()), (int) back.getSize());
    EXPECT_EQ (back, data);
    for (int k = 0; k < 2000; ++k)
    {
        ASSERT_EQ (reader.stream.readInt(), k * 31);
        ASSERT_EQ (reader.stream.readFloat(), (float) k * 0.25f);
        ASSERT_EQ (reader.stream.readString(), "note " + juce::String (k));
    }
    EXPECT_TRUE (reader.stream.isExhausted());
}

// The first flush() completes the container; a second flush and the destructor must add nothing.
// That is why the bytes are taken only after the inner scope ends, and then compared with a
// container completed by the destructor alone.
TEST (SerializationStreams, ContainerIsWrittenOnceWhetherFlushedOnceTwiceOrNotAtAll)
{
    juce::MemoryOutputStream destination;
    {
        SerializationOutputStream stream (destination);
        stream.writeInt (7);
        EXPECT_EQ (destination.getDataSize(), 0u) << "nothing reaches the destination before the flush";
        stream.flush();
        const auto size = destination.getDataSize();
        stream.flush();
        EXPECT_EQ (destination.getDataSize(), size);
        EXPECT_FALSE (stream.writeInt (8)) << "the stream is finished after the flush";
    }
    const auto flushedTwice = toBytes (destination.getMemoryBlock());

    const auto neverFlushed = writeContainer ([] (juce::OutputStream& out) { out.writeInt (7); });
    EXPECT_EQ (flushedTwice, neverFlushed);

    Reader reader (neverFlushed);
    EXPECT_FALSE (reader.stream.isDamaged());
    EXPECT_EQ (reader.stream.readInt(), 7);
    EXPECT_TRUE (reader.stream.isExhausted());
}

TEST (SerializationStreams, OutputCannotSeek)
{
    juce::MemoryOutputStream destination;
    SerializationOutputStream stream (destination);
    stream.writeInt (1);
    // The refused seek leaves the position at the four bytes already written.
    EXPECT_FALSE (stream.setPosition (0));
    EXPECT_EQ (stream.getPosition(), 4);
}

TEST (SerializationStreams, AnyChangedOrAppendedByteAfterTheModeWordIsDamage)
{
    const auto original = writeContainer ([] (juce::OutputStream& out) {
        out.writeInt (123456);
        out.writeString ("a small payload");
        out.writeDouble (2.5);
    });
    ASSERT_FALSE (Reader (original).stream.isDamaged());

    // Starts behind the mode word, since a changed mode word selects another way of reading:
    // flipping the lowest bit turns 4 into 5, which means plain data. Indices 4 to 19 hit the
    // digest, later ones the zlib stream. The two flips change the lowest and the highest bit of a
    // byte.
    for (size_t index = 4; index < original.size(); ++index)
    {
        for (std::uint8_t flip : { (std::uint8_t) 0x01, (std::uint8_t) 0x80 })
        {
            auto changed = original;
            changed[index] ^= flip;
            Reader reader (changed);
            EXPECT_TRUE (reader.stream.isDamaged()) << "byte " << index;
            readAll (reader.stream); // reading anyway must stay safe
        }
    }

    auto appended = original;
    // One extra zero after a complete zlib stream is enough, so the digest check must take in the
    // source to its very end.
    appended.push_back (0);
    EXPECT_TRUE (Reader (appended).stream.isDamaged());
}

TEST (SerializationStreams, PlainSourcesAreReadFromTheRightByte)
{
    struct Case { std::int32_t word; bool fromStart; };
    // Word 1 belongs to the payload itself, so reading starts at byte 0 and the first int is 1
    // again. For the other words reading starts at byte 4, with 99. getModeWord() reports the word
    // in both cases.
    const Case cases[] = { { 1, true }, { 0, false }, { 3, false }, { 5, false }, { -1, false }, { 0x7801, false } };

    for (const auto& c : cases)
    {
        juce::MemoryOutputStream plain;
        plain.writeInt (c.word);
        plain.writeInt (99);
        plain.writeString ("plain");

        juce::MemoryInputStream source (plain.getData(), plain.getDataSize(), false);
        SerializationInputStream stream (source);
        EXPECT_FALSE (stream.isDamaged());
        EXPECT_EQ (stream.getModeWord(), c.word);

        if (c.fromStart)
        {
            EXPECT_EQ (stream.readInt(), 1);
        }

        EXPECT_EQ (stream.readInt(), 99) << "mode word " << c.word;
        EXPECT_EQ (stream.readString(), "plain");
        EXPECT_TRUE (stream.isExhausted());
    }
}

TEST (SerializationStreams, DamagedModeTwoStreamEndsEarlyWithoutAFlag)
{
    // A mode-2 container is a mode-4 one without the digest.
    const auto container = writeContainer (writeMixedPayload);
    Bytes modeTwo { 0x02, 0x00, 0x00, 0x00 };
    // Skips 4 bytes of mode word and 16 of digest.
    modeTwo.insert (modeTwo.end(), container.begin() + 20, container.end());

    auto countValues = [] (const Bytes& bytes, bool& damaged)
    {
        Reader reader (bytes);
        damaged = reader.stream.isDamaged();
        int count = 0;
        // The limit of 10000 keeps a faulty stream from looping on, yet lies above the 8722 whole
        // four-byte values in 34890 bytes. The last two bytes make a short read, which ends the
        // count.
        while (! reader.stream.isExhausted() && count < 10000)
        {
            int value = 0;
            if (reader.stream.read (&value, 4) != 4)
                break;
            ++count;
        }
        return count;
    };

    // Starts as true so that the check for false proves the lambda has set it.
    bool damaged = true;
    const auto complete = countValues (modeTwo, damaged);
    EXPECT_FALSE (damaged);

    auto cut = modeTwo;
    cut.resize (cut.size() / 2);
    EXPECT_LT (countValues (cut, damaged), complete);
    EXPECT_FALSE (damaged);

    // Overwrites 40 bytes in the middle of the compressed data. Without a digest the loss shows
    // only as fewer values, not through isDamaged().
    auto corrupt = modeTwo;
    for (size_t k = corrupt.size() / 3; k < corrupt.size() / 3 + 40; ++k)
        corrupt[k] = 0xff;
    EXPECT_LT (countValues (corrupt, damaged), complete);
    EXPECT_FALSE (damaged);
}

TEST (SerializationStreams, SourcesShorterThanAHeaderAreHandled)
{
    // Every prefix of a container: the mode word, the digest or the zlib stream cut short.
    const auto container = writeContainer ([] (juce::OutputStream& out) { out.writeInt (5); });

    for (size_t length = 0; length < container.size(); ++length)
    {
        const Bytes prefix (container.begin(), container.begin() + (std::ptrdiff_t) length);
        Reader reader (prefix);

        // Below four bytes there is no complete mode word and nothing is reported. From four on,
        // the word says mode 4 and the missing digest or data counts as damage. However short the
        // prefix, reading must end and give no more than the four payload bytes.
        EXPECT_EQ (reader.stream.isDamaged(), length >= 4) << "length " << length;
        EXPECT_LE (readAll (reader.stream).size(), 4u);
        EXPECT_TRUE (reader.stream.isExhausted());
    }
}

} // namespace
} // namespace harlune
