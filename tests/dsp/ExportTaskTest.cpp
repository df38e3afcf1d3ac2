/*
 * Exports the fake editor's vowel track to WAV files and compares what is read back with the
 * source, sample by sample where no rate conversion is involved. Most tests go through
 * exportAndRead: a request becomes a job in makeJob, runExport does the work on the test's own
 * thread, and readBack opens the result. The threaded test instead starts the task and calls its
 * timer by hand, and the dialog's range is computed without exporting. Positions and lengths in a
 * request count samples at the file's rate.
 */
#include "dsp/ExportTask.h"

#include "FakeExportEditor.h"
#include "analysis/AudioFileOpener.h"
#include "foundation/SignalHelpers.h"
#include "model/Clip.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <thread>

namespace harlune
{
namespace
{

using test::FakeExportEditor;

// The defaults describe a whole stereo track in 32-bit float at the source's rate, so a test names
// only what it changes. Float is the default because it stores samples without rounding, which the
// exact comparisons need.
struct ExportRequest
{
    double rate = 44100.0;
    int channels = 2;
    int bits = 32;
    int32_t start = 0;
    int32_t length = 0;   // 0: the whole track
    bool fadeIn = false, fadeOut = false, background = false;
};

// Stays all zero with an empty buffer when the file cannot be opened, so the checks on rate or
// length then fail.
struct ReadBack
{
    double rate = 0.0;
    int bits = 0;
    int channels = 0;
    juce::AudioBuffer<float> audio;
};

class ExportTaskTest : public ::testing::Test
{
protected:
    juce::File folder = juce::File::createTempFile ("export-test");

    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }

    ExportJob makeJob (FakeExportEditor& editor, const ExportRequest& r, const juce::File& target)
    {
        juce::WavAudioFormat wav;
        juce::String failure;
        ExportJob job;
        job.file = ExportFile::create (target, wav, r.rate, r.channels, r.bits, failure);
        EXPECT_NE (job.file, nullptr) << failure;
        job.clip = editor.render.arrangement.getClip (0);
        job.player = editor.player;
        job.start = r.start;
        // A length of 0 asks computeExportRange for the whole clip, converted from the player's
        // rate to the file's; no background and no cycle take part.
        job.length = r.length > 0 ? r.length
                                  : computeExportRange (editor.render.analysisOf (0), *job.clip, editor.player->sampleRate,
                                                        r.rate, 0, 0.0, {}, false)
                                        .length;
        job.includeBackground = r.background;
        job.fadeIn = r.fadeIn;
        job.fadeOut = r.fadeOut;
        return job;
    }

    ReadBack exportAndRead (FakeExportEditor& editor, const ExportRequest& r)
    {
        const auto target = folder.getChildFile ("out.wav");
        ExportTask task (editor);
        task.prepare (makeJob (editor, r, target));
        EXPECT_TRUE (task.runExport()) << task.getFailure();
        // Read while the task is still alive, so runExport itself must have put the finished file
        // in place. A second call in the same test replaces the first one's file.
        return readBack (target);
    }

    static ReadBack readBack (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ReadBack r;
        if (reader == nullptr)
            return r;
        r.rate = reader->sampleRate;
        r.bits = (int) reader->bitsPerSample;
        r.channels = (int) reader->numChannels;
        r.audio.setSize (r.channels, (int) reader->lengthInSamples);
        reader->read (&r.audio, 0, (int) reader->lengthInSamples, 0, true, true);
        return r;
    }

    // Adds the visible files and those whose names begin with a dot, so a hidden temporary file is
    // counted too.
    int filesInFolder() const { return folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*").size() + folder.findChildFiles (juce::File::findFiles, false, ".*").size(); }
};

TEST_F (ExportTaskTest, WholeTrackHoldsExactlyTheLengthWithTheChosenHeader)
{
    FakeExportEditor editor;
    const int expected = (int) editor.vowel.size();
    for (const int bits : { 16, 24, 32 })
    {
        const auto r = exportAndRead (editor, { .rate = 44100.0, .channels = 2, .bits = bits });
        EXPECT_EQ (r.audio.getNumSamples(), expected) << bits;
        EXPECT_EQ (r.rate, 44100.0);
        EXPECT_EQ (r.bits, bits);
        EXPECT_EQ (r.channels, 2);
    }
}

TEST_F (ExportTaskTest, UneditedTrackAtItsRateIsTheSourceSampleForSample)
{
    FakeExportEditor editor;
    // From 0 and from a position inside a hop: the first sample is the source's at the start.
    for (const int32_t start : { 0, 1000, 25 * 256 + 250 })
    {
        const auto r = exportAndRead (editor, { .start = start, .length = 20000 });
        ASSERT_EQ (r.audio.getNumSamples(), 20000);
        for (int k = 0; k < 20000; ++k)
        {
            // Exact equality is meant: an unedited track at its own rate must not be changed even
            // by rounding.
            ASSERT_EQ (r.audio.getSample (0, k), editor.vowel[(size_t) (start + k)]) << start << " " << k;
            ASSERT_EQ (r.audio.getSample (1, k), editor.vowel[(size_t) (start + k)] * 0.5f) << start << " " << k;
        }
    }
}

TEST_F (ExportTaskTest, OtherWriterRateGoesThroughTheConverterAndStillDeliversTheLength)
{
    FakeExportEditor editor;
    const auto whole = exportAndRead (editor, { .rate = 48000.0 });
    EXPECT_EQ (whole.audio.getNumSamples(), (int) std::lround (editor.vowel.size() * 48000.0 / 44100.0));
    EXPECT_EQ (whole.rate, 48000.0);

    // A start 250 samples into a hop: the first blocks are too short for the converter to give
    // anything, and the offset must still be dropped only once.
    const int32_t start = 28136;
    // 28136 samples at 48 kHz are 25849.95 at 44.1 kHz, rounded to 25850, which is 250 past the
    // hop at 25600. Only 6 samples of that hop remain for the first block.
    ASSERT_EQ (std::lround (start / 48000.0 * 44100.0) % 256, 250);
    const auto part = exportAndRead (editor, { .rate = 48000.0, .start = start, .length = 24000 });
    ASSERT_EQ (part.audio.getNumSamples(), 24000);
    double worst = 0.0;
    // Compares the part with the same stretch of the whole export. The first 64 samples are left
    // out because the part's conversion starts afresh there, while the whole one was already
    // running.
    for (int k = 64; k < 24000; ++k)
        worst = std::max (worst, (double) std::abs (part.audio.getSample (0, k) - whole.audio.getSample (0, start + k)));
    // Not an exact match, since the start falls between two source samples and is rounded to one
    // of them.
    EXPECT_LT (worst, 0.03);
}

// The right channel is at half level, so an average of both channels would give 0.75 of the vowel
// and fail here.
TEST_F (ExportTaskTest, MonoTakesChannelZero)
{
    FakeExportEditor editor;
    const auto r = exportAndRead (editor, { .channels = 1, .length = 10000 });
    ASSERT_EQ (r.channels, 1);
    for (int k = 0; k < 10000; ++k)
        ASSERT_EQ (r.audio.getSample (0, k), editor.vowel[(size_t) k]);
}

TEST_F (ExportTaskTest, CycleFadesAreHannHalvesOf128AndShortExportsStayUnfaded)
{
    struct Case { int32_t start, length; bool fadeIn, fadeOut; };
    const Case cases[] = {
        { 0, 5000, false, true },     // a cycle from 0 s
        { 4410, 5000, true, true },   // a cycle from later
        { 4410, 128, true, true },    // too short to fade
    };
    FakeExportEditor editor;
    // One window of 256 serves both fades: entries 0 to 127 rise for the fade in, entries 128 to
    // 255 fall for the fade out.
    const auto window = makeHannWindow (256, false);
    for (const auto& c : cases)
    {
        const auto r = exportAndRead (editor, { .start = c.start, .length = c.length, .fadeIn = c.fadeIn, .fadeOut = c.fadeOut });
        ASSERT_EQ (r.audio.getNumSamples(), c.length);
        for (int k = 0; k < c.length; ++k)
        {
            float g = 1.0f;
            if (c.length > 128 && c.fadeIn && k < 128)
                g *= window[(size_t) k];
            // Maps the last 128 samples to the falling half: for a length of 5000, sample 4872
            // takes entry 128 and sample 4999 takes entry 255. At a length of exactly 128 neither
            // fade applies.
            if (c.length > 128 && c.fadeOut && k >= c.length - 128)
                g *= window[(size_t) (128 + k - (c.length - 128))];
            ASSERT_FLOAT_EQ (r.audio.getSample (0, k), editor.vowel[(size_t) (c.start + k)] * g) << c.start << " " << k;
        }
    }
}

TEST_F (ExportTaskTest, BackgroundMixesFromTheStartAndEndsWithTheBackground)
{
    FakeExportEditor editor;
    std::vector<float> noise (30000);
    // A fixed seed gives the same noise in each run, between -0.1 and 0.1.
    juce::Random random (3);
    for (auto& v : noise)
        v = random.nextFloat() * 0.2f - 0.1f;
    editor.background = std::make_unique<test::MemoryAudioReader> (std::vector<std::vector<float>> { noise }, 44100.0);

    const int32_t start = 10000, length = 40000;   // 16 samples into a hop
    const auto r = exportAndRead (editor, { .start = start, .length = length, .background = true });
    ASSERT_EQ (r.audio.getNumSamples(), length);
    // The background has 30000 samples and the export starts at 10000, so it ends at export sample
    // 20000, half way through.
    const int end = 30000 - start;   // where the background ends, in the export
    int mixed = 0;
    for (int k = 0; k < length; ++k)
    {
        const float dry = editor.vowel[(size_t) (start + k)];
        const float diff = r.audio.getSample (0, k) - dry;
        // The last 256 samples before the end are not checked, so the background may stop anywhere
        // within that last hop. From the end on, the dry track must come back exactly.
        if (k < end - 256)
        {
            // The tolerance covers the float rounding of adding the noise to the vowel and
            // subtracting the vowel again.
            ASSERT_NEAR (diff, noise[(size_t) (start + k)], 1.0e-6f) << k;
            ++mixed;
        }
        else if (k >= end)
        {
            ASSERT_EQ (diff, 0.0f) << k;
        }
    }
    // Samples 0 to 19743 should have been compared; this guards against a loop that checked almost
    // none.
    EXPECT_GT (mixed, 19000);
}

TEST_F (ExportTaskTest, RangeOfTheDialog)
{
    FakeExportEditor editor;
    auto& analysis = editor.render.analysisOf (0);
    const auto& clip = *editor.render.arrangement.getClip (0);
    const int total = (int) editor.vowel.size();
    EXPECT_EQ (computeExportRange (analysis, clip, 44100.0, 44100.0, 0, 0.0, {}, false).length, total);
    EXPECT_EQ (computeExportRange (analysis, clip, 44100.0, 48000.0, 0, 0.0, {}, false).length,
               (int) std::lround (total * 48000.0 / 44100.0));
    // A longer background lengthens the export.
    EXPECT_EQ (computeExportRange (analysis, clip, 44100.0, 44100.0, 96000 * 3, 96000.0, {}, false).length, 3 * 44100);

    // In samples at 44.1 kHz, the cycle from 0.25 s to 0.5 s starts at 11025 and is 11025 long. A
    // cycle from 0 s has nothing before it to cut off, so it gets no fade in.
    const CycleRange fromZero { true, 0.0f, 0.5f }, later { true, 0.25f, 0.5f }, none;
    const auto a = computeExportRange (analysis, clip, 44100.0, 44100.0, 0, 0.0, fromZero, true);
    EXPECT_EQ (a.start, 0);
    EXPECT_EQ (a.length, 22050);
    EXPECT_FALSE (a.fadeIn);
    EXPECT_TRUE (a.fadeOut);
    const auto b = computeExportRange (analysis, clip, 44100.0, 44100.0, 0, 0.0, later, true);
    EXPECT_EQ (b.start, 11025);
    EXPECT_EQ (b.length, 11025);
    EXPECT_TRUE (b.fadeIn && b.fadeOut);
    // Asking for the cycle while none is set falls back to the start of the track without fades.
    const auto c = computeExportRange (analysis, clip, 44100.0, 44100.0, 0, 0.0, none, true);
    EXPECT_EQ (c.start, 0);
    EXPECT_FALSE (c.fadeIn || c.fadeOut);
}

TEST_F (ExportTaskTest, ThreadRisesProgressToOneAndTheTimerClosesThePanel)
{
    // Six seconds instead of two give the loop below more time to see the progress move.
    FakeExportEditor editor (44100.0, 6.0);
    const auto target = folder.getChildFile ("threaded.wav");
    ExportTask task (editor);
    task.prepare (makeJob (editor, { .bits = 24 }, target));
    task.start();
    EXPECT_EQ (editor.viewShown, 1);
    ASSERT_NE (editor.watchedProgress, nullptr);
    double last = 0.0;
    bool rising = true;
    ASSERT_TRUE (test::waitUntil ([&]
    {
        const double p = task.getProgress();
        // Equal readings are allowed, because the loop may poll more often than the thread
        // advances.
        rising = rising && p >= last;
        last = p;
        task.timerCallback();   // the panel stays while the thread runs
        return ! task.isExporting();
    }));
    EXPECT_TRUE (rising);
    EXPECT_EQ (task.getProgress(), 1.0);
    // The thread may already have ended before the last timer call inside the loop, which then
    // closed the panel. This further call must not close it a second time, hence the count of
    // exactly 1 below.
    task.timerCallback();
    EXPECT_EQ (*editor.watchedProgress, 1.0);
    EXPECT_EQ (editor.viewClosed, 1);
    EXPECT_TRUE (editor.messages.empty());
    EXPECT_EQ (readBack (target).audio.getNumSamples(), (int) editor.vowel.size());
    EXPECT_EQ (filesInFolder(), 1);
}

TEST_F (ExportTaskTest, ASourceFileThatShrankFailsTheExportAndKeepsTheOldFile)
{
    // The first round leaves the source whole and must succeed, which shows that the failure in
    // the second comes from the cut alone.
    for (const bool shrink : { false, true })
    {
        FakeExportEditor editor;
        // The track's source as the editor holds it: a sound file through the one opener.
        const auto source = folder.getChildFile ("take.wav");
        {
            juce::WavAudioFormat wav;
            // The inner scope destroys the writer, which completes the header and closes the file
            // before it is opened for reading.
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (source), 44100.0, 1, 16, {}, 0));
            ASSERT_NE (writer, nullptr);
            const float* channels[] { editor.vowel.data() };
            ASSERT_TRUE (writer->writeFromFloatArrays (channels, 1, (int) editor.vowel.size()));
        }
        AudioFileOpener opener;
        auto reader = opener.open (source);
        ASSERT_NE (reader, nullptr);
        // The player gets a bare pointer while the local reader stays the owner, so both must be
        // detached again before this round ends.
        editor.player->sourceReader.openSource (reader.get(), false);
        editor.player->secondReader.openSource (reader.get(), false);
        if (shrink)
        {
            // JUCE opens an existing file without clearing it, so cutting at byte 20000 leaves the
            // header, which still claims the full length, and fewer than 10000 of the 16-bit
            // samples.
            juce::FileOutputStream out (source);
            ASSERT_TRUE (out.setPosition (20000));
            ASSERT_TRUE (out.truncate().wasOk());
        }

        const auto target = folder.getChildFile ("out.wav");
        ASSERT_TRUE (target.replaceWithText ("the old export"));
        ExportTask task (editor);
        task.prepare (makeJob (editor, {}, target));
        EXPECT_EQ (task.runExport(), ! shrink) << task.getFailure();
        if (shrink)
        {
            EXPECT_TRUE (task.getFailure().contains ("could not be read to its end")) << task.getFailure();
            EXPECT_EQ (target.loadFileAsString(), "the old export");
        }
        else
        {
            EXPECT_EQ (readBack (target).audio.getNumSamples(), (int) editor.vowel.size());
        }
        // The two files are the source and the target.
        EXPECT_EQ (filesInFolder(), 2);   // no temporary file left
        editor.player->sourceReader.openSource (nullptr, false);
        editor.player->secondReader.openSource (nullptr, false);
        // Needed before the next round: a JUCE file stream appends to an existing file, so the new
        // sound would land behind the old one.
        source.deleteFile();
        target.deleteFile();
    }
}

// A missing source must not shorten the export or make it fail; the file still gets its full
// length.
TEST_F (ExportTaskTest, NoSourceReaderGivesSilenceOfTheLength)
{
    FakeExportEditor editor;
    editor.player->sourceReader.openSource (nullptr, false);
    const auto r = exportAndRead (editor, { .length = 3000 });
    ASSERT_EQ (r.audio.getNumSamples(), 3000);
    EXPECT_EQ (r.audio.getMagnitude (0, 3000), 0.0f);
}

} // namespace
} // namespace harlune
