/*
 * Feeds hand-made host blocks to a recorder and checks the WAV file it leaves behind, sample by
 * sample where the placement matters. Apart from the naming test, a test arms the recorder on a
 * fresh folder and passes blocks with their host positions to recordBlock. The take is then ended
 * by a request, by a direct finish, or by the recorder itself when something fails. Results arrive
 * through callbacks on the message loop, so a test that expects a file or a problem pumps that
 * loop before it looks at them.
 */
#include "session/TransferRecorder.h"

#include "support/TestFolders.h"
#include "support/Waiting.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <random>

namespace harlune::test
{

namespace
{
    /** Runs the message loop until the condition holds (the recorder reports on it). */
    bool waitFor (const std::function<bool()>& condition)
    {
        return dispatchUntil (condition);
    }

    // One take's surroundings: a folder of its own, the recorder, and what its callbacks reported.
    // `finished` stays an empty File until onFinished has stored something, so comparing it with
    // juce::File() tells whether a file was delivered.
    struct RecorderFixture
    {
        RecorderFixture() { folder.createDirectory(); }
        ~RecorderFixture() { folder.deleteRecursively(); }

        // Positions may be negative, for blocks before host sample 0. Both rates get the same
        // value, so no test here feeds a block whose two rates differ.
        TransferRecorder::HostBlock block (int64_t position, int n, double rate = 48000.0)
        {
            TransferRecorder::HostBlock b;
            b.rawPosition = position;
            b.numSamples = n;
            b.sampleRate = rate;
            b.editorRate = rate;
            return b;
        }

        // The reader takes over the released stream; the `true` has the stream deleted as well
        // when the file can't be parsed. The result is null in that case, so callers assert on it
        // before reading.
        std::unique_ptr<juce::AudioFormatReader> readBack (const juce::File& file)
        {
            juce::WavAudioFormat wav;
            return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
        }

        const juce::File folder = uniqueTestFolder ("transfer");
        TransferRecorder recorder;
        juce::File finished;
        int problems = 0;
        juce::String problemTitle;
    };

    // Noise makes neighbouring samples differ, so a file shifted by a single sample fails the
    // comparison, which silence or a constant would let pass. The callers seed the generator with
    // a fixed number, so a failure repeats.
    void fillNoise (juce::AudioBuffer<float>& buffer, std::mt19937& random)
    {
        std::uniform_real_distribution<float> d (-1.0f, 1.0f);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, d (random));
    }
}

// The second claim has to see the first although the test writes nothing in between. A file put on
// disk by other means counts as taken too: with _2 there already, the next claim goes on to _3.
TEST (TransferRecorder, NamesTakenInOneSecondGetCounted)
{
    const auto folder = uniqueTestFolder ("transfer-names");
    folder.createDirectory();
    const juce::String base = "2026-12-27--01-02-03";
    EXPECT_EQ (TransferRecorder::claimTransferFile (folder, base).getFileName(), base + ".wav");
    EXPECT_EQ (TransferRecorder::claimTransferFile (folder, base).getFileName(), base + "_1.wav");
    folder.getChildFile (base + "_2.wav").replaceWithText ("on disk");
    EXPECT_EQ (TransferRecorder::claimTransferFile (folder, base).getFileName(), base + "_3.wav");
    folder.deleteRecursively();
}

TEST (TransferRecorder, TheFileHoldsTheFedSamplesFromHostZeroOn)
{
    // `skipped` is how many fed samples lie before the file's first one. A take from -100 has its
    // first 100 samples at -100 to -1, which are left out; with `oneMore` the sample at 0 goes
    // too, making 101.
    struct Case { double rate; int block; int64_t start; bool oneMore; int skipped; };
    for (const auto c : { Case { 44100.0, 1, 0, false, 0 }, Case { 48000.0, 64, 0, false, 0 },
                          Case { 96000.0, 511, 0, false, 0 }, Case { 48000.0, 2048, 0, false, 0 },
                          Case { 48000.0, 512, -100, false, 100 }, Case { 48000.0, 512, -100, true, 101 } })
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, block " + juce::String (c.block) + ", from " + juce::String (c.start));
        RecorderFixture f;
        f.recorder.onFinished = [&f] (const juce::File& file) { f.finished = file; };
        ASSERT_TRUE (f.recorder.arm (f.folder, 2));

        std::mt19937 random (7);
        const int total = 9000;
        juce::AudioBuffer<float> fed (2, total);
        fillNoise (fed, random);
        juce::AudioBuffer<float> block (2, c.block);
        int64_t position = c.start;
        for (int done = 0; done < total; done += c.block)
        {
            // The total is no multiple of most block sizes, so the last block is short: with 2048,
            // four full blocks make 8192 and 808 samples remain.
            const int n = std::min (c.block, total - done);
            // Shrinks the block to n without a new allocation, so that the buffer's length agrees
            // with the numSamples passed along with it.
            block.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, fed, ch, done, n);
            auto b = f.block (position, n, c.rate);
            b.skipsOneMore = c.oneMore;
            f.recorder.recordBlock (block, b);
            position += n;
        }
        f.recorder.requestFinish();
        ASSERT_TRUE (waitFor ([&] { return f.finished != juce::File(); }));
        EXPECT_FALSE (f.recorder.isArmed());

        auto reader = f.readBack (f.finished);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, c.rate);
        // The samples are stored as 32-bit floats, which is what allows the exact comparison
        // below; an integer format would round them.
        EXPECT_EQ (reader->bitsPerSample, 32u);
        EXPECT_TRUE (reader->usesFloatingPointData);
        ASSERT_EQ (reader->lengthInSamples, total - c.skipped);
        juce::AudioBuffer<float> back (2, total - c.skipped);
        reader->read (&back, 0, total - c.skipped, 0, true, true);
        // The outcome is gathered in one flag, so a misplaced file gives one failure instead of
        // thousands.
        bool equal = true;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < back.getNumSamples(); ++i)
                equal = equal && back.getSample (ch, i) == fed.getSample (ch, i + c.skipped);
        EXPECT_TRUE (equal);
    }
}

TEST (TransferRecorder, AFirstBlockAtZeroIsPlacedByTheBlockAfterIt)
{
    // The positions as a host reports them through the VST3 wrapper, which clamps a pre-roll's
    // to 0: after a locate to 0 the host pre-rolls ceil((output + input latency) / block) blocks
    // and runs the track output latency ahead of that. `before` is how many of the fed samples
    // lie before host sample 0; the file holds the fed samples from there on.
    struct Case { const char* what; std::vector<std::pair<int64_t, int>> blocks; int before; };
    // The first block's start follows from the next position minus the length already fed. In the
    // first case 272 - 1024 = -752, so 752 samples are dropped; with two blocks reported at 0 it
    // is 272 - 2048 = -1776. In the last case 4096 - 512 = 3584 lies after 0, which no clamped
    // pre-roll can give, so the first block stays at 0 and the file joins both blocks without
    // filling the gap.
    const Case cases[] {
        { "block 1024, output latency 272: one block from -752",
          { { 0, 1024 }, { 272, 1024 }, { 1296, 1024 }, { 2320, 1024 } }, 752 },
        { "block 256, output latency 272: one block from -240",
          { { 0, 256 }, { 16, 256 }, { 272, 256 }, { 528, 256 }, { 784, 256 } }, 240 },
        { "the pre-roll's block split at 0 (a plug-in's latency after this one)",
          { { 0, 752 }, { 0, 272 }, { 272, 1024 }, { 1296, 1024 } }, 752 },
        { "input latency 1000, output latency 272: two blocks from -1776",
          { { 0, 1024 }, { 0, 1024 }, { 272, 1024 }, { 1296, 1024 } }, 1776 },
        { "no pre-roll: the first block begins at 0", { { 0, 512 }, { 512, 512 }, { 1024, 512 } }, 0 },
        { "a jump past the first block's end: taken at its word", { { 0, 512 }, { 4096, 512 } }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RecorderFixture f;
        f.recorder.onFinished = [&f] (const juce::File& file) { f.finished = file; };
        ASSERT_TRUE (f.recorder.arm (f.folder, 2));

        int total = 0;
        for (const auto& b : c.blocks)
            total += b.second;
        std::mt19937 random (3);
        juce::AudioBuffer<float> fed (2, total);
        fillNoise (fed, random);
        int done = 0;
        for (const auto& [position, n] : c.blocks)
        {
            juce::AudioBuffer<float> block (2, n);
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, fed, ch, done, n);
            f.recorder.recordBlock (block, f.block (position, n));
            // The take counts as recording from the first block on, even while that block's true
            // position is still open.
            EXPECT_TRUE (f.recorder.isRecording());
            done += n;
        }
        f.recorder.requestFinish();
        ASSERT_TRUE (waitFor ([&] { return f.finished != juce::File(); }));
        // Host sample 0 is the start of the file however many pre-roll samples came before it.
        EXPECT_EQ (f.recorder.getStartPosition(), 0);

        auto reader = f.readBack (f.finished);
        ASSERT_NE (reader, nullptr);
        ASSERT_EQ (reader->lengthInSamples, total - c.before);
        juce::AudioBuffer<float> back (2, total - c.before);
        reader->read (&back, 0, total - c.before, 0, true, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < back.getNumSamples(); ++i)
                ASSERT_EQ (back.getSample (ch, i), fed.getSample (ch, i + c.before)) << ch << " " << i;
    }
}

// A block reported at 0 may have been clamped, and only its successor could tell. Without one the
// take ends with no callback and not even an empty file in the folder.
TEST (TransferRecorder, AFirstBlockAtZeroThatNoBlockFollowsWritesNothing)
{
    RecorderFixture f;
    f.recorder.onFinished = [&f] (const juce::File& file) { f.finished = file; };
    ASSERT_TRUE (f.recorder.arm (f.folder, 1));
    juce::AudioBuffer<float> block (1, 512);
    block.clear();
    f.recorder.recordBlock (block, f.block (0, 512));
    f.recorder.requestFinish();   // the host stopped: where the block began is never known
    // Called directly instead of pumping the message loop, because there is no report to wait for.
    f.recorder.finish();
    EXPECT_FALSE (f.recorder.isArmed());
    EXPECT_EQ (f.finished, juce::File());
    EXPECT_EQ (f.folder.getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST (TransferRecorder, ATakeRecordsItsOpeningTempoThenOneRecordPerChangeAndHighRatesMeterByLargerHops)
{
    RecorderFixture f;
    f.recorder.onFinished = [&f] (const juce::File& file) { f.finished = file; };
    ASSERT_TRUE (f.recorder.arm (f.folder, 1));
    juce::AudioBuffer<float> block (1, 512);
    block.clear();
    for (int i = 0; i < 40; ++i)
    {
        // Forty blocks of 512 samples at 88200 Hz; the tempo switches at block 20 and each block
        // carries its own start time in seconds.
        auto b = f.block (i * 512, 512, 88200.0);
        b.timing.tempo = i < 20 ? 120.0 : 96.0;
        b.timing.time = i * 512 / 88200.0;
        f.recorder.recordBlock (block, b);
    }
    f.recorder.requestFinish();
    ASSERT_TRUE (waitFor ([&] { return f.finished != juce::File(); }));

    // The take's opening tempo, then the one change.
    const auto changes = f.recorder.getTempoChanges();
    // Blocks that repeat the tempo add nothing: 40 blocks leave two records.
    ASSERT_EQ (changes.size(), 2u);
    EXPECT_EQ (changes[0].tempo, 120.0);
    EXPECT_EQ (changes[0].time, 0.0);
    EXPECT_EQ (changes[1].tempo, 96.0);
    EXPECT_FALSE (changes[1].placeholder);
    // The change is dated to the start of the block that brought it: 20 * 512 / 88200, about 0.116
    // s.
    EXPECT_NEAR (changes[1].time, 20 * 512 / 88200.0, 1e-9);
    EXPECT_EQ (f.recorder.getLevelStep(), 512);
    EXPECT_FALSE (f.recorder.getLevelCurve().empty());
}

TEST (TransferRecorder, AFileThatCannotBeMadeDisarmsAndIsReportedOnce)
{
    // Arming succeeds because the folder is still good at that time. The failure comes only when
    // the second block settles the first one's position and the file has to be opened.
    RecorderFixture f;
    f.recorder.onProblem = [&f] (const juce::String& title, const juce::String&) { ++f.problems; f.problemTitle = title; };
    f.recorder.onFinished = [&f] (const juce::File& file) { f.finished = file; };
    ASSERT_TRUE (f.recorder.arm (f.folder, 2));

    // The folder turns into a file under the recorder: no name in it can be opened.
    f.folder.deleteRecursively();
    f.folder.replaceWithText ("not a folder");

    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    f.recorder.recordBlock (block, f.block (0, 256));
    f.recorder.recordBlock (block, f.block (256, 256));   // places the first block: the file is made
    // Being disarmed and being reported are waited for together, since the report arrives through
    // the message loop and may come later.
    ASSERT_TRUE (waitFor ([&] { return ! f.recorder.isArmed() && f.problems > 0; }));
    for (int i = 2; i < 50; ++i)
        f.recorder.recordBlock (block, f.block (i * 256, 256));   // nothing is tried again
    // Delivers whatever is still queued, so that a second report would be counted before the check
    // for exactly one.
    ASSERT_TRUE (dispatchPendingMessages());

    EXPECT_EQ (f.problems, 1);
    EXPECT_EQ (f.problemTitle, "Recording Failed");
    EXPECT_EQ (f.finished, juce::File());
    f.folder.deleteFile();
}

// The FIFO is armed with room for 1000 samples: the first 600 fit, the next 600 would make 1200.
// The second block is left out whole rather than cut to the 400 that would fit, so the file has
// 600 samples. No finish is requested here; the recorder ends the take itself and reports both the
// file and the problem.
TEST (TransferRecorder, AFullFifoEndsTheRecordingWithWhatReachedIt)
{
    RecorderFixture f;
    f.recorder.onProblem = [&f] (const juce::String& title, const juce::String&) { ++f.problems; f.problemTitle = title; };
    f.recorder.onFinished = [&f] (const juce::File& file) { f.finished = file; };
    ASSERT_TRUE (f.recorder.arm (f.folder, 1, 1000));

    juce::AudioBuffer<float> block (1, 600);
    block.clear();
    f.recorder.recordBlock (block, f.block (0, 600));
    f.recorder.recordBlock (block, f.block (600, 600));   // no room: the recording ends
    ASSERT_TRUE (waitFor ([&] { return f.finished != juce::File() && f.problems > 0; }));
    EXPECT_EQ (f.problemTitle, "Recording Stopped");
    auto reader = f.readBack (f.finished);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 600);
}

// The edge is one sample wide. A block of 512 from -512 ends at -1 and holds nothing for the file,
// while one from -511 has its last sample at 0 and starts the take.
TEST (TransferRecorder, ABlockBeforeHostZeroStartsNothing)
{
    RecorderFixture f;
    ASSERT_TRUE (f.recorder.arm (f.folder, 1));
    juce::AudioBuffer<float> block (1, 512);
    block.clear();
    f.recorder.recordBlock (block, f.block (-512, 512));
    EXPECT_FALSE (f.recorder.isRecording());
    f.recorder.recordBlock (block, f.block (-511, 512));
    EXPECT_TRUE (f.recorder.isRecording());
    f.recorder.finish();
    EXPECT_FALSE (f.recorder.isArmed());
}

} // namespace harlune::test
