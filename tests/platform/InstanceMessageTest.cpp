/*
 * Checks the byte format that carries a working directory and a command line from one program
 * instance to another. writeInstanceMessage and readInstanceMessage are tested against fixed
 * bytes, against each other and at the size bound, and both refuse bad input: the writer with an
 * empty block, the reader with an empty optional. resolveCommandLine then turns a received message
 * into a command line that no longer depends on the sender's folder.
 */
#include "platform/InstanceMessage.h"

#include <gtest/gtest.h>

#include <vector>

namespace harlune::test
{

namespace
{
// Copies the block into a vector, so that gtest can compare it with the expected bytes and print
// both on a mismatch.
std::vector<uint8_t> bytesOf (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

std::optional<InstanceMessage> read (const std::vector<uint8_t>& bytes)
{
    return readInstanceMessage (bytes.data(), bytes.size());
}
} // namespace

TEST (InstanceMessage, WritesTheLayoutByteForByte)
{
    // "HLI1", then each text after its little-endian byte count.
    const std::vector<uint8_t> expected {
        'H', 'L', 'I', '1',
        4, 0, 0, 0, '/', 't', 'm', 'p',
        5, 0, 0, 0, 'a', '.', 'w', 'a', 'v',
    };
    // Comparing with literal bytes pins the layout itself; a round trip alone would still pass if
    // writer and reader changed together.
    EXPECT_EQ (bytesOf (writeInstanceMessage ({ "/tmp", "a.wav" })), expected);

    const auto message = read (expected);
    ASSERT_TRUE (message.has_value());
    EXPECT_EQ (message->workingDirectory, "/tmp");
    EXPECT_EQ (message->commandLine, "a.wav");
}

TEST (InstanceMessage, RoundTripsTextsAsTheyAre)
{
    // An empty command line is a text with count 0 and must survive the trip, unlike a message
    // that ends before its second count, which is refused further down.
    const InstanceMessage cases[] = {
        { "/", "" },
        { "/home/s\xc3\xa4nger/Aufnahmen", "\"Zweite Stimme.wav\"" },
        { "/tmp", "-NSDocumentRevisionsDebugMode YES" },
    };
    for (const auto& original : cases)
    {
        const auto bytes = writeInstanceMessage (original);
        const auto back = readInstanceMessage (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (back.has_value()) << original.commandLine;
        EXPECT_EQ (back->workingDirectory, original.workingDirectory);
        EXPECT_EQ (back->commandLine, original.commandLine);
    }
}

TEST (InstanceMessage, RefusesWhatIsNotExactlyOneMessage)
{
    // Offsets used by the edits below: magic 0 to 3, first count 4 to 7, "/" at 8, second count 9
    // to 12, "x" at 13. Each edit spoils one thing, so the check that the unedited message is
    // accepted ties each refusal to its own change.
    const std::vector<uint8_t> good { 'H', 'L', 'I', '1', 1, 0, 0, 0, '/', 1, 0, 0, 0, 'x' };
    ASSERT_TRUE (read (good).has_value());

    auto withTrailingByte = good;
    withTrailingByte.push_back ('x');
    auto badMagic = good;
    badMagic[3] = '2';
    auto countBeyondTheEnd = good;
    // The count now claims two bytes where only one is left.
    countBeyondTheEnd[9] = 2;
    auto hugeCount = good;
    // Byte 7 is the high byte of the first count, which becomes 0xff000001. That is negative as a
    // signed 32-bit number, and adding it to an offset could wrap, so a careless bounds check
    // would let it pass.
    hugeCount[7] = 0xff;
    auto relativeDirectory = good;
    relativeDirectory[8] = 'd';
    auto zeroByte = good;
    zeroByte[13] = 0;
    auto invalidUtf8 = good;
    // 0xc3 opens a two-byte sequence, but the text ends there.
    invalidUtf8[13] = 0xc3;
    // An overlong zero in the command line: lenient decoders take it for a terminator.
    const std::vector<uint8_t> overlongZero { 'H', 'L', 'I', '1', 1, 0, 0, 0, '/', 4, 0, 0, 0, 'a', 0xc0, 0x80, '/' };

    const struct { const char* name; std::vector<uint8_t> bytes; } cases[] = {
        { "empty", {} },
        { "magic only", { 'H', 'L', 'I', '1' } },
        { "no command line", { 'H', 'L', 'I', '1', 1, 0, 0, 0, '/' } },
        { "cut inside a count", { 'H', 'L', 'I', '1', 1, 0 } },
        { "trailing byte", withTrailingByte },
        { "bad magic", badMagic },
        { "count beyond the end", countBeyondTheEnd },
        { "huge count", hugeCount },
        { "relative directory", relativeDirectory },
        { "zero byte", zeroByte },
        { "invalid UTF-8", invalidUtf8 },
        { "overlong zero", overlongZero },
    };
    for (const auto& c : cases)
        EXPECT_FALSE (read (c.bytes).has_value()) << c.name;
    EXPECT_FALSE (readInstanceMessage (nullptr, 0).has_value());
}

TEST (InstanceMessage, KeepsToItsSizeBound)
{
    // The largest command line that fits, and one byte more.
    const auto fixed = 4 + 4 + 1 + 4;
    const InstanceMessage largest { "/", juce::String::repeatedString ("a", (int) maxInstanceMessageBytes - fixed) };
    const auto bytes = writeInstanceMessage (largest);
    ASSERT_EQ (bytes.getSize(), maxInstanceMessageBytes);
    EXPECT_TRUE (readInstanceMessage (bytes.getData(), bytes.getSize()).has_value());

    const InstanceMessage oversized { "/", largest.commandLine + "a" };
    EXPECT_TRUE (writeInstanceMessage (oversized).isEmpty());

    // Read side: a well-formed message one byte past the bound is refused as well.
    juce::MemoryOutputStream out;
    out.write ("HLI1", 4);
    out.writeInt (1);
    out.write ("/", 1);
    out.writeInt ((int) maxInstanceMessageBytes - fixed + 1);
    out << juce::String::repeatedString ("a", (int) maxInstanceMessageBytes - fixed + 1);
    ASSERT_EQ (out.getDataSize(), maxInstanceMessageBytes + 1);
    EXPECT_FALSE (readInstanceMessage (out.getData(), out.getDataSize()).has_value());

    // The writer applies the reader's rule that the directory must be absolute.
    EXPECT_TRUE (writeInstanceMessage ({ "relative", "a.wav" }).isEmpty());
}

TEST (InstanceMessage, ResolvesARelativePathAgainstTheSendersFolder)
{
    // Only a relative path is joined to the folder. Double quotes are kept around the joined path
    // while single quotes are dropped. Absolute paths, paths from "~", options starting with "-"
    // and an empty line come back unchanged.
    const struct { const char* directory; const char* commandLine; const char* expected; } cases[] = {
        { "/home/u/music", "song.wav", "/home/u/music/song.wav" },
        { "/home/u/music", "takes/song.wav", "/home/u/music/takes/song.wav" },
        { "/home/u/music", "../song.wav", "/home/u/song.wav" },
        { "/home/u/music", "\"my song.wav\"", "\"/home/u/music/my song.wav\"" },
        { "/home/u/music", "'song.wav'", "/home/u/music/song.wav" },
        { "/home/u/music", "/data/song.wav", "/data/song.wav" },
        { "/home/u/music", "~/song.wav", "~/song.wav" },
        { "/home/u/music", "-NSDocumentRevisionsDebugMode YES", "-NSDocumentRevisionsDebugMode YES" },
        { "/home/u/music", "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (resolveCommandLine ({ c.directory, c.commandLine }), juce::String (c.expected)) << c.commandLine;
}

} // namespace harlune::test
