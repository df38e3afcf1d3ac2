// The opener gives the length a file can deliver: damaged WAV and AIFF headers are clamped or
// refused, FLAC, Ogg and MP3 streams cut short end where their audio ends, and a file that
// shrinks after it was opened makes reads (and so the analysis) fail.

#include <gtest/gtest.h>

#include "analysis/AudioFileOpener.h"
#include "analysis/PcmChunkLayout.h"
#include "analysis/PitchTrackPipeline.h"
#include "SoundFileBytes.h"

#include <filesystem>
#include <functional>

namespace harlune
{
namespace
{
using test::Bytes;

AudioFileOpener::StreamSource memory (const Bytes& bytes)
{
    return [&bytes] { return std::make_unique<juce::MemoryInputStream> (bytes.data(), bytes.size(), false); };
}

// Reads every sample the reader reports, in blocks, and gives the first channel.
std::vector<float> readAll (juce::AudioFormatReader& reader, bool* ok = nullptr)
{
    std::vector<float> samples;
    juce::AudioBuffer<float> block ((int) reader.numChannels, 4096);
    bool allRead = true;
    for (juce::int64 start = 0; start < reader.lengthInSamples; start += 4096)
    {
        const auto n = (int) std::min<juce::int64> (4096, reader.lengthInSamples - start);
        allRead = reader.read (&block, 0, n, start, true, true) && allRead;
        samples.insert (samples.end(), block.getReadPointer (0), block.getReadPointer (0) + n);
    }
    if (ok != nullptr)
        *ok = allRead;
    return samples;
}

TEST (AudioFileOpenerTest, WavLengthsAreClampedToTheBytesThatFollowTheData)
{
    struct Case
    {
        const char* name;
        test::WavLayout layout;
        int framesHeld;
        juce::int64 expectedLength;
    };
    const Case cases[] = {
        { "whole file", {}, 1000, 1000 },
        { "2 KB claiming a 4 GB data chunk", { .dataClaim = 0xffffffffu }, 1002, 1002 },
        { "96 s promised, 478 frames held", { .dataClaim = 96 * 44100 * 2 }, 478, 478 },
        { "odd byte held after whole frames", { .channels = 2, .dataClaim = 400000 }, 100, 100 },
        { "truncated metadata after the data", { .chunkAfterData = test::chunk ("LIST", 1u << 30, 12) }, 500, 500 },
    };
    for (const auto& c : cases)
    {
        auto bytes = test::wavFile (c.layout, test::toneSamples16 (c.framesHeld, c.layout.channels));
        if (std::string (c.name) == "odd byte held after whole frames")
            bytes.push_back (0x11);

        AudioFileOpener opener;
        juce::String why;
        const auto reader = opener.open (memory (bytes), &why);
        ASSERT_NE (reader, nullptr) << c.name << ": " << why;
        EXPECT_EQ (reader->lengthInSamples, c.expectedLength) << c.name;

        bool ok = false;
        const auto samples = readAll (*reader, &ok);
        EXPECT_TRUE (ok) << c.name;
        const auto expected = test::toneSamples16 (c.framesHeld, c.layout.channels);
        // Sample 10 of the first channel, exactly as written.
        const auto s10 = (std::int16_t) (expected[(size_t) (10 * c.layout.channels * 2)]
                                         | (expected[(size_t) (10 * c.layout.channels * 2 + 1)] << 8));
        EXPECT_FLOAT_EQ (samples[10], s10 / 32768.0f) << c.name;
    }
}

TEST (AudioFileOpenerTest, Rf64DataLengthIsClampedLikeARiffOne)
{
    // RF64 keeps the data chunk's 64-bit length in "ds64"; here it promises 2^40 bytes.
    using namespace test;
    const auto payload = toneSamples16 (700, 1);
    Bytes file;
    put (file, "RF64");
    putLe (file, 0xffffffffu, 4);
    put (file, "WAVE");
    put (file, "ds64");
    putLe (file, 28, 4);
    putLe (file, 1ull << 40, 8);   // RIFF size
    putLe (file, 1ull << 40, 8);   // data size
    putLe (file, 1ull << 39, 8);   // sample count
    putLe (file, 0, 4);            // table length
    const auto riff = wavFile ({}, payload);
    append (file, Bytes (riff.begin() + 12, riff.begin() + 36));   // the "fmt " chunk
    put (file, "data");
    putLe (file, 0xffffffffu, 4);
    append (file, payload);

    AudioFileOpener opener;
    juce::String why;
    const auto reader = opener.open (memory (file), &why);
    ASSERT_NE (reader, nullptr) << why;
    EXPECT_EQ (reader->lengthInSamples, 700);
}

TEST (AudioFileOpenerTest, HeadersInconsistentBeyondRepairAreRefused)
{
    struct Case
    {
        const char* name;
        test::WavLayout layout;
    };
    const Case cases[] = {
        { "rate 0", { .rate = 0 } },
        { "rate 1 GHz", { .rate = 1000000000u } },
        { "rate just above 768 kHz", { .rate = 768001 } },
        { "no channels", { .channels = 0 } },
        { "65535 channels", { .channels = 65535 } },
        { "0 bits", { .bits = 0 } },
        { "7 bits", { .channels = 2, .bits = 7 } },
        { "12 bits", { .channels = 2, .bits = 12 } },
        { "data before the format", { .dataBeforeFormat = true } },
        { "empty data chunk", { .dataClaim = 0 } },
        { "metadata past the end before the data", { .chunkBeforeData = test::chunk ("bext", 0xfffffff0u, 40) } },
        { "unknown format tag", { .format = 0x55 } },
    };
    for (const auto& c : cases)
    {
        const auto payload = c.layout.dataClaim == 0 ? Bytes {} : test::toneSamples16 (300, 1);
        const auto bytes = test::wavFile (c.layout, payload);
        AudioFileOpener opener;
        juce::String why;
        EXPECT_EQ (opener.open (memory (bytes), &why), nullptr) << c.name;
        EXPECT_FALSE (why.isEmpty()) << c.name;
    }
    EXPECT_STREQ (AudioFileOpener::unreadableFileMessage, "Could not read audio file...");
}

TEST (AudioFileOpenerTest, NonAudioAndEmptyFilesAreRefused)
{
    AudioFileOpener opener;
    const Bytes empty, text { 'h', 'e', 'l', 'l', 'o', '\n' }, riffOnly { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E' };
    juce::OggVorbisAudioFormat ogg;
    const auto oggHeadersOnly = test::cut (test::encodedTone (ogg, 44100, 1, 16, 4), 2000);   // cut inside the set-up header
    for (const auto* bytes : { &empty, &text, &riffOnly, &oggHeadersOnly })
        EXPECT_EQ (opener.open (memory (*bytes)), nullptr);
    EXPECT_EQ (opener.open (juce::File ("/nonexistent/harlune/none.wav")), nullptr);
}

TEST (AudioFileOpenerTest, AiffLengthIsTheSmallestOfHeaderChunkAndFile)
{
    const auto payload = test::toneSamples16 (800, 1, true);
    struct Case
    {
        const char* name;
        Bytes bytes;
        juce::int64 expected;
    };
    const Case cases[] = {
        { "whole", test::aiffFile (1, 800, payload), 800 },
        { "COMM claims more than SSND holds", test::aiffFile (1, 5000000, payload), 800 },
        { "SSND claims 4 GB", test::aiffFile (1, 0x7fffffff, payload, 0xfffffff0u), 800 },
        { "cut inside the samples", test::cut (test::aiffFile (1, 800, payload), 54 + 2 * 300 + 1), 300 },
    };
    for (const auto& c : cases)
    {
        AudioFileOpener opener;
        juce::String why;
        const auto reader = opener.open (memory (c.bytes), &why);
        ASSERT_NE (reader, nullptr) << c.name << ": " << why;
        EXPECT_EQ (reader->lengthInSamples, c.expected) << c.name;
        EXPECT_NEAR (readAll (*reader)[5], 0.25f * std::sin (2.0 * M_PI * 220.0 * 5 / 44100.0), 1e-4) << c.name;
    }

    AudioFileOpener opener;
    EXPECT_EQ (opener.open (memory (test::aiffFile (0, 800, payload))), nullptr);   // no channels
    auto farOffset = test::aiffFile (1, 800, payload);
    farOffset[12 + 26 + 8] = 0x7f;   // SSND's offset: the samples would start past the end
    EXPECT_EQ (opener.open (memory (farOffset)), nullptr);
}

TEST (AudioFileOpenerTest, ChunkLayoutFindsTheSampleDataAndStopsBeforeAnOverrunningChunk)
{
    const auto payload = test::toneSamples16 (100, 1);
    const auto plain = test::wavFile ({}, payload);
    juce::MemoryInputStream plainStream (plain.data(), plain.size(), false);
    const auto a = PcmChunkLayout::survey (plainStream);
    EXPECT_EQ (a.container, PcmChunkLayout::Container::riff);
    EXPECT_EQ (a.sampleDataStart, 44);
    EXPECT_EQ (a.usableEnd, (juce::int64) plain.size());
    EXPECT_EQ (plainStream.getPosition(), 0);

    const auto overrun = test::wavFile ({ .chunkAfterData = test::chunk ("smpl", 1u << 31, 8) }, payload);
    juce::MemoryInputStream overrunStream (overrun.data(), overrun.size(), false);
    EXPECT_EQ (PcmChunkLayout::survey (overrunStream).usableEnd, 44 + 200);

    // A second data chunk after the end that the RIFF length gives is not part of the file.
    auto twoData = plain;
    test::append (twoData, test::chunk ("data", 4000, 4000));
    juce::MemoryInputStream twoDataStream (twoData.data(), twoData.size(), false);
    EXPECT_EQ (PcmChunkLayout::survey (twoDataStream).sampleDataStart, 44);
    AudioFileOpener opener;
    const auto reader = opener.open (memory (twoData));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 100);

    const auto aiff = test::aiffFile (1, 100, test::toneSamples16 (100, 1, true));
    juce::MemoryInputStream aiffStream (aiff.data(), aiff.size(), false);
    const auto b = PcmChunkLayout::survey (aiffStream);
    EXPECT_EQ (b.container, PcmChunkLayout::Container::aiff);
    EXPECT_EQ (b.sampleDataStart, 12 + 26 + 16);
}

TEST (AudioFileOpenerTest, CompressedStreamsCutShortEndWhereTheirAudioEnds)
{
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const auto flacBytes = test::encodedTone (flac, 44100, 1, 16);
    const auto oggBytes = test::encodedTone (ogg, 10 * 44100, 1, 16, 4);
    ASSERT_FALSE (flacBytes.empty());
    ASSERT_FALSE (oggBytes.empty());

    struct Case
    {
        const char* name;
        Bytes bytes;
        juce::int64 atLeast, atMost;
    };
    const Case cases[] = {
        { "FLAC whole", flacBytes, 44100, 44100 },
        { "FLAC cut in the middle", test::cut (flacBytes, flacBytes.size() / 2), 8192, 44100 - 4096 },
        { "Ogg whole", oggBytes, 10 * 44100, 10 * 44100 },
        { "Ogg cut in the middle", test::cut (oggBytes, oggBytes.size() / 2), 2 * 44100, 8 * 44100 },
    };
    for (const auto& c : cases)
    {
        AudioFileOpener opener;
        juce::String why;
        const auto reader = opener.open (memory (c.bytes), &why);
        ASSERT_NE (reader, nullptr) << c.name << ": " << why;
        EXPECT_GE (reader->lengthInSamples, c.atLeast) << c.name;
        EXPECT_LE (reader->lengthInSamples, c.atMost) << c.name;

        // The last reported samples are audio, not the decoder's filler.
        const auto samples = readAll (*reader);
        float peak = 0.0f;
        for (size_t i = samples.size() - 200; i < samples.size(); ++i)
            peak = std::max (peak, std::abs (samples[i]));
        EXPECT_GT (peak, 0.1f) << c.name;
    }
}

TEST (AudioFileOpenerTest, FlacWhosePromiseNoFileCouldKeepIsDecodedToItsEnd)
{
    // STREAMINFO's 36-bit total sample count, set to its largest value.
    juce::FlacAudioFormat flac;
    auto bytes = test::encodedTone (flac, 20000, 1, 16);
    ASSERT_GT (bytes.size(), 26u);
    // "fLaC", a 4-byte block header, then STREAMINFO: total samples in the low 4 bits of byte 13
    // and bytes 14 .. 17 of the block.
    bytes[8 + 13] |= 0x0f;
    for (int i = 14; i < 18; ++i)
        bytes[(size_t) (8 + i)] = 0xff;

    AudioFileOpener opener;
    juce::String why;
    const auto reader = opener.open (memory (bytes), &why);
    ASSERT_NE (reader, nullptr) << why;
    EXPECT_LE (reader->lengthInSamples, 20000);
    EXPECT_GE (reader->lengthInSamples, 20000 - 4096);
}

// Where the first audio frame starts: after "fLaC" and the metadata blocks (a 4-byte header
// each, the last one flagged in its top bit).
size_t firstFlacFrame (const Bytes& flacFile)
{
    size_t at = 4;
    for (bool last = false; ! last && at + 4 <= flacFile.size();)
    {
        last = (flacFile[at] & 0x80) != 0;
        at += 4 + (size_t) ((flacFile[at + 1] << 16) | (flacFile[at + 2] << 8) | flacFile[at + 3]);
    }
    return at;
}

TEST (AudioFileOpenerTest, FlacWhoseFramesContradictStreamInfoIsRefused)
{
    // The framework's reader sizes everything by STREAMINFO and trusts each frame to agree: a
    // frame with fewer channels makes it copy from channel pointers libFLAC never set once it
    // seeks. STREAMINFO begins at byte 8: block sizes (bytes 0 .. 3), frame sizes (4 .. 9), then
    // 20 bits of rate, 3 of channels - 1 and 5 of bits - 1 from byte 10.
    juce::FlacAudioFormat flac;
    const auto mono = test::encodedTone (flac, 20000, 1, 16);
    const auto stereo = test::encodedTone (flac, 20000, 2, 16);
    ASSERT_GT (mono.size(), 42u);
    ASSERT_GT (stereo.size(), 42u);
    const auto edited = [&mono] (std::function<void (std::uint8_t* info)> edit)
    {
        auto bytes = mono;
        edit (bytes.data() + 8);
        return bytes;
    };

    // Mono frames follow stereo ones: the stream turns to one channel half way.
    auto turnsMono = stereo;
    const Bytes monoFrames (mono.begin() + (std::ptrdiff_t) firstFlacFrame (mono), mono.end());
    test::append (turnsMono, monoFrames);

    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        { "STREAMINFO says 3 channels, the frames carry 1",
          edited ([] (std::uint8_t* info) { info[12] = (std::uint8_t) ((info[12] & 0xf1) | (2 << 1)); }) },
        { "mono frames after stereo ones", turnsMono },
        { "STREAMINFO says 8 bits, the frames carry 16",
          edited ([] (std::uint8_t* info) { info[12] &= 0xfe; info[13] = (std::uint8_t) ((info[13] & 0x0f) | (7 << 4)); }) },
        { "STREAMINFO says 48 kHz, the frames 44.1 kHz",
          edited ([] (std::uint8_t* info) { info[10] = 0x0b; info[11] = 0xb8; info[12] &= 0x0f; }) },
        { "frames longer than STREAMINFO's largest block",
          edited ([] (std::uint8_t* info) { info[0] = info[2] = 0x04; info[1] = info[3] = 0x00; }) },
    };
    for (const auto& c : cases)
    {
        AudioFileOpener opener;
        juce::String why;
        auto reader = opener.open (memory (c.bytes), &why);
        EXPECT_EQ (reader, nullptr) << c.name;
        EXPECT_FALSE (why.isEmpty()) << c.name;
        if (reader != nullptr)
        {
            // Where the fault shows: a read that makes the decoder seek into the frames.
            juce::AudioBuffer<float> block ((int) reader->numChannels, 1024);
            reader->read (&block, 0, 1024, std::min<juce::int64> (12000, reader->lengthInSamples / 2), true, true);
        }
    }

    // The files they were made from open whole.
    for (const auto* bytes : { &mono, &stereo })
    {
        AudioFileOpener opener;
        const auto reader = opener.open (memory (*bytes));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, 20000);
    }
}

TEST (AudioFileOpenerTest, ChainedOggWhoseLinksDifferIsRefused)
{
    // Ogg Vorbis streams written one after another make one chained file. The framework's reader
    // takes channels and rate from one link; a later link with fewer channels made it read past
    // the decoder's channel table.
    juce::OggVorbisAudioFormat ogg;
    const auto link = [&ogg] (int channels, double rate) { return test::encodedTone (ogg, 44100, channels, 16, 4, rate); };
    const auto chain = [] (Bytes first, const Bytes& second)
    {
        test::append (first, second);
        return first;
    };

    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        { "stereo, then mono", chain (link (2, 44100), link (1, 44100)) },
        { "mono, then stereo", chain (link (1, 44100), link (2, 44100)) },
        { "44.1 kHz, then 48 kHz", chain (link (1, 44100), link (1, 48000)) },
    };
    for (const auto& c : cases)
    {
        AudioFileOpener opener;
        juce::String why;
        auto reader = opener.open (memory (c.bytes), &why);
        EXPECT_EQ (reader, nullptr) << c.name;
        EXPECT_FALSE (why.isEmpty()) << c.name;
        if (reader != nullptr)
            readAll (*reader);
    }

    // Links that agree make one stream of both lengths.
    const auto same = chain (link (2, 44100), link (2, 44100));
    AudioFileOpener opener;
    juce::String why;
    const auto reader = opener.open (memory (same), &why);
    ASSERT_NE (reader, nullptr) << why;
    EXPECT_EQ (reader->lengthInSamples, 2 * 44100);
    bool ok = false;
    readAll (*reader, &ok);
    EXPECT_TRUE (ok);
}

TEST (AudioFileOpenerTest, SilentMp3Opens)
{
    const auto bytes = test::silentMp3 (12);
    AudioFileOpener opener;
    juce::String why;
    const auto reader = opener.open (memory (bytes), &why);
    ASSERT_NE (reader, nullptr) << why;
    EXPECT_GT (reader->lengthInSamples, 0);
    EXPECT_LE (reader->lengthInSamples, 12 * 1152);
    bool ok = false;
    readAll (*reader, &ok);
    EXPECT_TRUE (ok);
}

class ShrinkingFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const auto bytes = test::wavFile ({}, test::toneSamples16 (3 * 44100, 1));
        ASSERT_TRUE (file.getFile().replaceWithData (bytes.data(), bytes.size()));
    }

    void shrinkTo (std::uintmax_t size) { std::filesystem::resize_file (file.getFile().getFullPathName().toStdString(), size); }

    juce::TemporaryFile file { ".wav" };
};

TEST_F (ShrinkingFileTest, ReadsFailOnceTheFileHoldsLessThanWhenItWasOpened)
{
    AudioFileOpener opener;
    const auto reader = opener.open (file.getFile());
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->lengthInSamples, 3 * 44100);

    juce::AudioBuffer<float> block (1, 1000);
    EXPECT_TRUE (reader->read (&block, 0, 1000, 0, true, true));
    shrinkTo (44 + 2 * 50000);
    EXPECT_TRUE (reader->read (&block, 0, 1000, 40000, true, true));    // still held
    EXPECT_FALSE (reader->read (&block, 0, 1000, 49500, true, true));   // ends inside the request
    EXPECT_FALSE (reader->read (&block, 0, 1000, 0, true, true));       // and stays failed
}

struct ShrinkWhileAnalysing final : PitchAnalysisControl
{
    explicit ShrinkWhileAnalysing (std::function<void()> s) : shrink (std::move (s)) {}
    bool shouldStop() override { return false; }
    void setProgress (double progress) override
    {
        if (progress > 0.2 && shrink != nullptr)
            std::exchange (shrink, nullptr)();
    }
    std::function<void()> shrink;
};

TEST_F (ShrinkingFileTest, AnalysisOfAFileThatShrinksWhileItRunsFails)
{
    AudioFileOpener opener;
    const auto reader = opener.open (file.getFile());
    ASSERT_NE (reader, nullptr);

    PitchTrackResult analysis;
    analysis.reader = reader.get();
    ShrinkWhileAnalysing control ([this] { shrinkTo (44 + 2 * 44100); });
    juce::String why;
    EXPECT_EQ (runPitchAnalysis (analysis, control, why), PitchAnalysisStatus::failed);
    EXPECT_FALSE (why.isEmpty());
    EXPECT_TRUE (analysis.pitch.empty());
}

} // namespace
} // namespace harlune
