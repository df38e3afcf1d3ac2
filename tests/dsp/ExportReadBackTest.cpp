// Writes exports for the independent reader of tests/support/check-exports.sh (sox): only when
// HARLUNE_EXPORT_DIR names a folder; the script then checks each file's header and samples.

#include "dsp/ExportTask.h"

#include "FakeExportEditor.h"
#include "model/Clip.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

// Writes the source once as a reference, then one export per format, and last the list of what
// each file should hold. Without the environment variable the test is skipped.
TEST (ExportReadBack, WritesFilesForTheIndependentReader)
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("HARLUNE_EXPORT_DIR", {});
    if (dir.isEmpty())
        GTEST_SKIP() << "HARLUNE_EXPORT_DIR is not set";
    const juce::File folder (dir);
    ASSERT_TRUE (folder.createDirectory());

    test::FakeExportEditor editor;
    const int length = (int) editor.vowel.size();

    // The source itself, as 32-bit float, for the sample comparisons.
    {
        // The reference goes through ExportFile alone, without a task or a renderer, so a fault in
        // rendering cannot show up in both files and cancel out.
        juce::WavAudioFormat wav;
        juce::String failure;
        auto source = ExportFile::create (folder.getChildFile ("source.wav"), wav, 44100.0, 2, 32, failure);
        ASSERT_NE (source, nullptr) << failure;
        juce::AudioBuffer<float> both (2, length);
        for (int k = 0; k < length; ++k)
        {
            both.setSample (0, k, editor.vowel[(size_t) k]);
            // The right channel is at half level, as in the editor's track, so swapped channels
            // would be noticed.
            both.setSample (1, k, editor.vowel[(size_t) k] * 0.5f);
        }
        ASSERT_TRUE (source->write (both, length));
        ASSERT_TRUE (source->commit (failure)) << failure;
    }

    struct Export { const char* name; double rate; int channels; int bits; };
    const Export exports[] = {
        { "float32.wav", 44100.0, 2, 32 }, { "wav24-48k.wav", 48000.0, 2, 24 }, { "mono16.wav", 44100.0, 1, 16 },
        { "aiff16.aiff", 44100.0, 2, 16 }, { "aiff24.aiff", 44100.0, 2, 24 },   { "flac16.flac", 44100.0, 2, 16 },
        { "flac24.flac", 44100.0, 2, 24 },
    };
    juce::String expected;
    for (const auto& e : exports)
    {
        juce::WavAudioFormat wav;
        juce::AiffAudioFormat aiff;
        juce::FlacAudioFormat flac;
        const juce::String name (e.name);
        // The casts give the three unrelated classes one common type, which the conditional
        // operator needs.
        juce::AudioFormat& format = name.endsWith (".aiff") ? (juce::AudioFormat&) aiff
                                    : name.endsWith (".flac") ? (juce::AudioFormat&) flac
                                                              : (juce::AudioFormat&) wav;
        juce::String failure;
        ExportJob job;
        job.file = ExportFile::create (folder.getChildFile (name), format, e.rate, e.channels, e.bits, failure);
        ASSERT_NE (job.file, nullptr) << failure;
        job.clip = editor.render.arrangement.getClip (0);
        job.player = editor.player;
        // The length counts frames at the file's rate: 88200 samples at 44.1 kHz become 96000
        // frames at 48 kHz.
        job.length = computeExportRange (editor.render.analysisOf (0), *job.clip, 44100.0, e.rate, 0, 0.0, {}, false).length;
        ExportTask task (editor);
        const int frames = job.length;
        task.prepare (std::move (job));
        // Runs the export on the test's own thread, so the file is finished when the call returns
        // and no waiting is needed.
        ASSERT_TRUE (task.runExport()) << task.getFailure();
        expected << name << " " << frames << " " << (int) e.rate << " " << e.bits << " " << e.channels << "\n";
    }
    // Comes last, because a failed assertion above leaves the test early and then no new list is
    // written.
    ASSERT_TRUE (folder.getChildFile ("expected.txt").replaceWithText (expected));
}

} // namespace
} // namespace harlune
