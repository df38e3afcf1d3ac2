// One generated voice-like tone in every format the program opens, made by Debian's ffmpeg
// program from the same WAV: each opens through the one opening place, the lossless ones give the
// WAV's samples exactly, and ".m4a" and ".caf" files cut short give their real audio or nothing.

#include <gtest/gtest.h>

#include "analysis/AudioFileOpener.h"
#include "support/TestFolders.h"
#include "SoundFileBytes.h"

#include <cmath>

namespace harlune
{
namespace
{

constexpr int sampleRate = 44100;
// Two seconds, 88200 samples.
constexpr int frames = 2 * sampleRate;

/** A sung vowel, roughly: a 220 Hz tone with harmonics and a slow vibrato. */
test::Bytes voiceSamples16()
{
    test::Bytes b;
    double phase = 0.0;
    for (int i = 0; i < frames; ++i)
    {
        const double t = (double) i / sampleRate;
        // The phase is summed step by step because the frequency swings between 217.8 and 222.2 Hz
        // five times a second; adding each step keeps the wave free of jumps.
        phase += 2.0 * juce::MathConstants<double>::pi * 220.0 * (1.0 + 0.01 * std::sin (2.0 * juce::MathConstants<double>::pi * 5.0 * t)) / sampleRate;
        const double x = 0.5 * std::sin (phase) + 0.2 * std::sin (2.0 * phase) + 0.1 * std::sin (3.0 * phase);
        // The three partials add up to at most 0.8, so the scaled value stays within 16000 and
        // fits 16 bits. Going through the unsigned 16-bit type turns -1 into 0xFFFF rather than a
        // sign-extended 64-bit number before the two low bytes are written.
        test::putLe (b, (std::uint64_t) (std::uint16_t) (std::int16_t) std::lround (x * 20000.0), 2);
    }
    return b;
}

// Reads the whole file in blocks of 4096 and returns the first channel only. A failed block clears
// ok for good, but reading goes on, so the result still has the reader's full length.
std::vector<float> readAll (juce::AudioFormatReader& reader, bool& ok)
{
    std::vector<float> samples;
    juce::AudioBuffer<float> block ((int) reader.numChannels, 4096);
    ok = true;
    for (juce::int64 start = 0; start < reader.lengthInSamples; start += 4096)
    {
        // The last block is shorter: 88200 samples make 21 full blocks and one of 2184.
        const auto n = (int) std::min<juce::int64> (4096, reader.lengthInSamples - start);
        // The read stands before the && so that it still runs after an earlier block has failed.
        ok = reader.read (&block, 0, n, start, true, true) && ok;
        samples.insert (samples.end(), block.getReadPointer (0), block.getReadPointer (0) + n);
    }
    return samples;
}

double rms (const std::vector<float>& x)
{
    double sum = 0.0;
    for (const auto v : x)
        sum += (double) v * v;
    // An empty input gives 0 instead of dividing by zero.
    return x.empty() ? 0.0 : std::sqrt (sum / (double) x.size());
}

// Gives each test its own folder holding the generated WAV, from which encode makes the other
// formats. Needs an ffmpeg program that can be started by name.
class CompressedAudioOpening : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        const auto bytes = test::wavFile ({}, voiceSamples16());
        ASSERT_TRUE (wav.replaceWithData (bytes.data(), bytes.size()));
    }
    // GoogleTest calls this even after a fatal failure in SetUp or the test body, so the folder is
    // removed then too.
    void TearDown() override { folder.deleteRecursively(); }

    // Converts the WAV and returns the new file. The arguments go between input and output, so
    // ffmpeg applies them to the output, whose container it picks from the name's extension.
    // Failures are reported with EXPECT, since ASSERT cannot be used in a function that returns a
    // value; the caller therefore gets the path even when encoding failed.
    juce::File encode (const juce::String& name, const juce::StringArray& codecArguments)
    {
        const auto out = folder.getChildFile (name);
        juce::StringArray command { "ffmpeg", "-v", "error", "-y", "-i", wav.getFullPathName() };
        command.addArray (codecArguments);
        command.add (out.getFullPathName());
        juce::ChildProcess process;
        EXPECT_TRUE (process.start (command)) << command.joinIntoString (" ");
        // Collecting the output waits for the program to end, so the exit code asked for next is
        // final.
        const auto output = process.readAllProcessOutput();
        EXPECT_EQ (process.getExitCode(), 0u) << output;
        return out;
    }

    // Must stay ahead of wav, whose initialiser uses it.
    juce::File folder { test::uniqueTestFolder ("harlune-formats") };
    juce::File wav { folder.getChildFile ("voice.wav") };
};

TEST_F (CompressedAudioOpening, EveryFormatOpensAndLosslessOnesGiveTheWavsSamples)
{
    AudioFileOpener opener;
    bool ok = false;
    const auto wavReader = opener.open (wav);
    ASSERT_NE (wavReader, nullptr);
    const auto reference = readAll (*wavReader, ok);
    ASSERT_TRUE (ok);
    ASSERT_EQ (reference.size(), (size_t) frames);

    struct Case
    {
        const char* file;
        juce::StringArray arguments;
        bool lossless;
    };
    // Empty arguments leave the codec to ffmpeg's default for the extension. ALAC has to be named,
    // because the default for ".m4a" is AAC.
    const Case cases[] = {
        { "voice.aiff", {}, true },
        { "voice.flac", {}, true },
        { "voice-alac.m4a", { "-c:a", "alac" }, true },
        { "voice.caf", { "-c:a", "pcm_s16le" }, true },
        { "voice-aac.m4a", { "-c:a", "aac", "-b:a", "128k" }, false },
        { "voice.ogg", { "-c:a", "libvorbis", "-q:a", "5" }, false },
        { "voice.mp3", { "-c:a", "libmp3lame", "-b:a", "128k" }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto file = encode (c.file, c.arguments);
        juce::String why;
        const auto reader = opener.open (file, &why);
        ASSERT_NE (reader, nullptr) << why;
        EXPECT_EQ (reader->sampleRate, sampleRate);
        EXPECT_EQ (reader->numChannels, 1u);
        const auto samples = readAll (*reader, ok);
        EXPECT_TRUE (ok);
        if (c.lossless)
        {
            // Compares length and values together, so even one sample of padding fails a lossless
            // format.
            EXPECT_EQ (samples, reference);
        }
        else
        {
            // Encoders add a little silence at either end; the level is the tone's.
            EXPECT_NEAR ((double) samples.size(), (double) frames, 4096.0);
            // The samples themselves differ after lossy coding, so the overall level is compared:
            // about 0.24 for this tone, give or take a tenth of that.
            EXPECT_NEAR (rms (samples), rms (reference), 0.1 * rms (reference));
        }
    }
}

TEST_F (CompressedAudioOpening, ReadsAnywhereInTheFileGiveTheSameSamples)
{
    AudioFileOpener opener;
    const auto file = encode ("voice-alac.m4a", { "-c:a", "alac" });
    const auto reader = opener.open (file);
    ASSERT_NE (reader, nullptr);
    bool ok = false;
    // This pass leaves the reader at the end of the file, so the first read below, at 60000,
    // already has to go back.
    const auto all = readAll (*reader, ok);
    ASSERT_TRUE (ok);

    // Backwards, forwards and again from the start.
    for (const juce::int64 start : { (juce::int64) 60000, (juce::int64) 1000, (juce::int64) 50000, (juce::int64) 0 })
    {
        juce::AudioBuffer<float> block (1, 2000);
        ASSERT_TRUE (reader->read (&block, 0, 2000, start, true, true)) << start;
        // A stride of 97 checks 21 samples spread over each block of 2000.
        for (int i = 0; i < 2000; i += 97)
            ASSERT_EQ (block.getSample (0, i), all[(size_t) (start + i)]) << start << " + " << i;
    }
}

TEST_F (CompressedAudioOpening, CutFilesGiveTheirRealAudioOrNothing)
{
    struct Case
    {
        const char* file;
        juce::StringArray arguments;
    };
    const Case cases[] = {
        { "front.m4a", { "-c:a", "alac", "-movflags", "+faststart" } },   // index first: the audio is cut
        { "back.m4a", { "-c:a", "alac" } },                                // index last: it is cut away
        { "aac.m4a", { "-c:a", "aac", "-movflags", "+faststart" } },
        { "voice.caf", { "-c:a", "pcm_s16le" } },
    };
    // Counts the cut files that opened, since the loop also accepts a refusal; without the check
    // at the end, an opener that refused everything would pass.
    int opened = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto file = encode (c.file, c.arguments);
        juce::MemoryBlock whole;
        ASSERT_TRUE (file.loadFileAsData (whole));
        const auto cutFile = folder.getChildFile (juce::String ("cut-") + c.file);
        // Keeps the first half of the bytes, so whatever the format stores at the end is lost.
        ASSERT_TRUE (cutFile.replaceWithData (whole.getData(), whole.getSize() / 2));

        AudioFileOpener opener;
        const auto reader = opener.open (cutFile);
        if (reader == nullptr)
            continue;   // the unreadable-file message
        ++opened;
        // The reader must report the shortened length, not the full one that an intact index may
        // still declare.
        EXPECT_LT (reader->lengthInSamples, frames);
        bool ok = false;
        const auto samples = readAll (*reader, ok);
        EXPECT_TRUE (ok);
        // Fatal because the loop below starts 200 before the end, and that unsigned subtraction
        // would wrap around on a shorter result.
        ASSERT_GT (samples.size(), 1000u);
        float peak = 0.0f;
        // At 44100 Hz, 200 samples are almost one period of the 220 Hz tone, so real audio shows a
        // clear peak wherever the cut falls, while zero padding would leave it at 0.
        for (size_t i = samples.size() - 200; i < samples.size(); ++i)
            peak = std::max (peak, std::abs (samples[i]));
        EXPECT_GT (peak, 0.1f) << "the last reported samples are audio";
    }
    EXPECT_GE (opened, 2);   // those with their index first
}

TEST_F (CompressedAudioOpening, OtherBytesGetNoReader)
{
    AudioFileOpener opener;
    const auto junk = folder.getChildFile ("junk.m4a");
    ASSERT_TRUE (junk.replaceWithText ("not a sound file, whatever its name says"));
    EXPECT_EQ (opener.open (junk), nullptr);

    // Starts like a real MP4 file, with a big-endian box size of 24, the type and a brand, then
    // only zeros up to 200 bytes. A matching signature alone must not produce a reader, just as
    // the name alone did not above.
    test::Bytes fakeHeader;
    test::putBe (fakeHeader, 24, 4);
    test::put (fakeHeader, "ftyp");
    test::put (fakeHeader, "M4A ");
    fakeHeader.resize (200, 0);
    const auto header = folder.getChildFile ("header.m4a");
    ASSERT_TRUE (header.replaceWithData (fakeHeader.data(), fakeHeader.size()));
    EXPECT_EQ (opener.open (header), nullptr);
}

} // namespace
} // namespace harlune
