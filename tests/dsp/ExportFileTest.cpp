/*
 * Checks that an export replaces its target only once it is complete, and that a refused format, a
 * failing writer or a cancelled export leaves the old file and no stray one beside it. The fixture
 * puts an old export into a fresh folder before each test, and startExport runs a job on that
 * target in the task's thread. FaultyFormat makes the writer fail or wait on command; its switches
 * are set before the start, because the writer reads them from that thread.
 */
#include "dsp/ExportFile.h"

#include "FakeExportEditor.h"
#include "dsp/ExportTask.h"

#include "support/Waiting.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

/** A format whose writers write raw floats and fail after a given number of samples, or hold their
    first write until the export's thread is told to stop (to be caught in the middle of an
    export). */
class FaultyFormat final : public juce::AudioFormat
{
public:
    FaultyFormat() : juce::AudioFormat ("Faulty", ".raw") {}

    juce::Array<int> getPossibleSampleRates() override { return { 44100, 48000 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 32 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    juce::AudioFormatReader* createReaderFor (juce::InputStream*, bool) override { return nullptr; }

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* out, double rate, unsigned int channels, int bits,
                                              const juce::StringPairArray&, int) override
    {
        // Any depth but 32 is refused, which lets a test ask for 24 bits and get no writer at all.
        if (bits != 32)
            return nullptr;
        return new Writer (out, rate, channels, *this);
    }

    struct Writer final : juce::AudioFormatWriter
    {
        // The writer keeps a reference to its format, so a test declares the format before the
        // task and it is destroyed after it.
        Writer (juce::OutputStream* out, double rate, unsigned int channels, FaultyFormat& f)
            : juce::AudioFormatWriter (out, "Faulty", rate, channels, 32), format (f)
        {
        }
        bool write (const int** samples, int n) override
        {
            format.entered = true;
            // Ends only when holdWrites is off or the thread is told to stop. The write then goes
            // on as usual and can succeed, so a cancelled export has to be noticed by the task and
            // not through a failed write.
            while (format.holdWrites && ! juce::Thread::currentThreadShouldExit())
                juce::Thread::yield();
            // A block that would pass the limit is refused whole: with a limit of 20000 and 19900
            // written, a block of 256 writes nothing.
            if (written + n > format.failAfter)
                return false;
            written += n;
            return output->write (samples[0], (size_t) n * 4);
        }
        FaultyFormat& format;
        int written = 0;
    };

    int failAfter = 1 << 30;
    bool holdWrites = false;
    // Set by the export's thread and polled by the test's, hence atomic.
    std::atomic<bool> entered { false };
};

class ExportFileTest : public ::testing::Test
{
protected:
    juce::File folder = juce::File::createTempFile ("export-file-test");
    juce::File target = folder.getChildFile ("song Export.wav");

    void SetUp() override
    {
        folder.createDirectory();
        target.replaceWithText ("the old export");
    }
    void TearDown() override { folder.deleteRecursively(); }

    // Without the flag that ignores hidden files, a hidden temporary file would be counted too.
    int filesInFolder() const { return folder.getNumberOfChildFiles (juce::File::findFiles, "*"); }

    std::unique_ptr<ExportTask> startExport (test::FakeExportEditor& editor, FaultyFormat& format, int32_t length)
    {
        juce::String failure;
        ExportJob job;
        job.file = ExportFile::create (target, format, 44100.0, 2, 32, failure);
        EXPECT_NE (job.file, nullptr) << failure;
        job.clip = editor.render.arrangement.getClip (0);
        job.player = editor.player;
        job.length = length;
        auto task = std::make_unique<ExportTask> (editor);
        task->prepare (std::move (job));
        task->start();
        return task;
    }
};

TEST_F (ExportFileTest, UnopenableFileOrRefusedFormatGivesAReasonAndKeepsTheOldFile)
{
    juce::WavAudioFormat wav;
    juce::String failure;
    // A folder that cannot hold files: its path runs through a plain file.
    const auto blocked = target.getChildFile ("inside.wav");
    EXPECT_EQ (ExportFile::create (blocked, wav, 44100.0, 2, 24, failure), nullptr);
    EXPECT_TRUE (failure.contains ("cannot be written")) << failure;

    failure = {};
    FaultyFormat faulty;
    EXPECT_EQ (ExportFile::create (target, faulty, 44100.0, 2, 24, failure), nullptr);
    EXPECT_TRUE (failure.isNotEmpty());
    EXPECT_EQ (target.loadFileAsString(), "the old export");
    EXPECT_EQ (filesInFolder(), 1);
}

TEST_F (ExportFileTest, CommitReplacesTheOldFileOnlyAfterACompleteWrite)
{
    juce::WavAudioFormat wav;
    juce::String failure;
    auto file = ExportFile::create (target, wav, 44100.0, 1, 16, failure);
    ASSERT_NE (file, nullptr);
    // The temporary file lies beside the target, so replacing the target stays within one file
    // system.
    EXPECT_EQ (file->getTemporaryFile().getParentDirectory(), folder);
    juce::AudioBuffer<float> block (1, 100);
    block.clear();
    EXPECT_TRUE (file->write (block, 100));
    EXPECT_EQ (target.loadFileAsString(), "the old export");   // still the old one while writing
    EXPECT_TRUE (file->commit (failure)) << failure;
    file.reset();
    EXPECT_EQ (filesInFolder(), 1);
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (target.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 100);
    EXPECT_EQ (reader->bitsPerSample, 16u);
}

TEST_F (ExportFileTest, WriterFailingHalfWayKeepsTheOldFileAndTellsTheUser)
{
    test::FakeExportEditor editor;
    FaultyFormat format;
    format.failAfter = 20000;
    auto task = startExport (editor, format, 50000);
    ASSERT_TRUE (test::waitUntil ([&] { return ! task->isExporting(); }));
    // Called by hand, so that the message and the closing of the panel do not depend on a running
    // message loop.
    task->timerCallback();
    EXPECT_EQ (target.loadFileAsString(), "the old export");
    EXPECT_EQ (filesInFolder(), 1);
    ASSERT_EQ (editor.messages.size(), 1u);
    EXPECT_EQ (editor.messages[0].first, "Audio Export Failed");
    EXPECT_TRUE (editor.messages[0].second.contains ("song Export.wav")) << editor.messages[0].second;
    EXPECT_EQ (editor.viewClosed, 1);
}

TEST_F (ExportFileTest, ExportCutShortByTheEditorKeepsTheOldFile)
{
    test::FakeExportEditor editor;
    FaultyFormat format;
    format.holdWrites = true;
    auto task = startExport (editor, format, 80000);
    // Waits until the writer is inside its first write, so the reset below is sure to hit an
    // export in progress. The destructor has to signal the thread, or the held write would never
    // return.
    ASSERT_TRUE (test::waitUntil ([&] { return format.entered.load(); }));
    task.reset();
    EXPECT_EQ (target.loadFileAsString(), "the old export");
    EXPECT_EQ (filesInFolder(), 1);
}

} // namespace
} // namespace harlune
