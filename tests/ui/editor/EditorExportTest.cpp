// The export dialog of a real editor: the editor's track 0, its render state and locks, its
// chooser (answered by the test) and its export task.

#include "EditorTestSupport.h"
#include "dsp/HarmonicSignals.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using namespace harlune::test;

/** A standalone editor whose save chooser the test answers (none: the user cancels). */
class ExportingEditor final : public ProducerEditor
{
public:
    using ProducerEditor::ProducerEditor;

    juce::File chooseExportFile (const juce::File& initial, const juce::String& pattern) override
    {
        ++chooserShown;
        chooserInitial = initial;
        chooserPattern = pattern;
        return answer;
    }

    /** Track 0: an unedited stereo vowel (the right channel at half level) with its clip, player
        and one engine set. */
    void addVowelTrack (double seconds)
    {
        const double rate = 44100.0;
        const int hop = 256;
        vowel = makeVowel ({ .f0 = 180.0, .seconds = seconds, .rate = rate });
        std::vector<std::vector<float>> channels { vowel, vowel };
        for (auto& v : channels.back())
            v *= 0.5f;
        const int length = (int) vowel.size();

        auto analysis = makeSteadyAnalysis (getArrangement(), 0, length / hop + 1, rate, (float) (180.0 / rate * (hop * 16)));
        // The last frame ends with the source, as the export fixtures of the render road keep it.
        analysis->frameLengths.assign (analysis->frameLengths.size() - 1, hop);
        analysis->frameLengths.push_back (length - hop * (length / hop));
        const int frameSize = analysis->fftSize;
        {
            const juce::ScopedLock sl (getDocumentLock());
            getArrangement().insertSource (0, std::move (analysis));
            getArrangement().addClip (0, std::make_unique<Clip> (getArrangement(), 0, 0.0, length / rate, 0.0, 1.0, "clip"));
        }

        auto player = std::make_unique<TrackPlayer> (frameSize, hop, new MemoryAudioReader (std::move (channels), rate),
                                                     true, rate);
        player->sourceId = 0;
        player->clipStart = 0;
        player->clipEnd = length;
        player->setOutputRate (getOutputSampleRate());
        {
            const PlaybackAndDocumentLock locks (*this);
            getTrackPlayers()[0] = std::move (player);
        }
        getRenderState().buildEngineSets (1, { 0, false, false });
    }

    /** Waits for the export thread, then lets the task's timer end the export. */
    void finishExport()
    {
        ASSERT_TRUE (waitUntil ([this] { return ! getExportTask().isExporting(); }));
        getExportTask().timerCallback();
    }

    juce::File answer;
    juce::File chooserInitial;
    juce::String chooserPattern;
    int chooserShown = 0;
    std::vector<float> vowel;
};

class EditorExport : public ::testing::Test
{
protected:
    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }

    /** Shows the editor's dialog set to a 16-bit stereo WAV at 44.1 kHz and presses Export. */
    static void exportThroughDialog (ExportingEditor& editor)
    {
        editor.showExportDialog();
        auto& dialog = editor.getExportDialog();
        ASSERT_EQ (dialog.getParentComponent(), &editor);
        select (dialog.getCombo (ExportDialog::formatRow), "Wav");
        select (dialog.getCombo (ExportDialog::resolutionRow), "16 Bit");
        select (dialog.getCombo (ExportDialog::sampleRateRow), "44.100 kHz");
        select (dialog.getCombo (ExportDialog::channelRow), "2 (Stereo)");
        dialog.getExportButton().onClick();
        EXPECT_EQ (dialog.getParentComponent(), nullptr);
    }

    static void select (juce::ComboBox& combo, const juce::String& text)
    {
        for (int i = 0; i < combo.getNumItems(); ++i)
            if (combo.getItemText (i) == text)
                combo.setSelectedItemIndex (i, juce::sendNotificationSync);
        ASSERT_EQ (combo.getText(), text);
    }

    juce::File folder = juce::File::createTempFile ("editor-export-test");
    FakeStandalone standalone;
    std::unique_ptr<juce::PropertiesFile> settings = makeSettings();
};

TEST_F (EditorExport, TheDialogExportsTrackZeroToTheChosenFile)
{
    ExportingEditor editor (&standalone, *settings);
    editor.addVowelTrack (1.0);
    editor.setLastExportFolder (folder);
    editor.setStoredExportName ("Lead ");
    editor.setTransportState (true);
    editor.answer = folder.getChildFile ("mix.wav");

    exportThroughDialog (editor);
    EXPECT_EQ (editor.chooserShown, 1);
    EXPECT_EQ (editor.chooserInitial, folder.getChildFile ("Lead Export.wav"));
    EXPECT_EQ (editor.chooserPattern, "*.wav");
    EXPECT_FALSE (editor.isTransportPlaying());
    EXPECT_FALSE (editor.isPlaying());
    EXPECT_TRUE (editor.getStoredExportName().isEmpty());
    editor.finishExport();
    EXPECT_TRUE (editor.getLastInformation().first.isEmpty()) << editor.getLastInformation().second;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (editor.answer.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, (juce::int64) editor.vowel.size());
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->sampleRate, 44100.0);

    // Something was rendered: the left channel is not silent and the right is about half of it.
    juce::AudioBuffer<float> read (2, (int) reader->lengthInSamples);
    reader->read (&read, 0, read.getNumSamples(), 0, true, true);
    const float left = read.getRMSLevel (0, 0, read.getNumSamples());
    const float right = read.getRMSLevel (1, 0, read.getNumSamples());
    EXPECT_GT (left, 0.01f);
    EXPECT_NEAR (right / left, 0.5f, 0.05f);
    EXPECT_EQ (editor.getLastExportFolder(), folder);
}

TEST_F (EditorExport, ACancelledChooserWritesNothingAndNoTrackOpensNoChooser)
{
    {
        ExportingEditor editor (&standalone, *settings);
        editor.addVowelTrack (0.5);
        editor.setLastExportFolder (folder);
        exportThroughDialog (editor);
        EXPECT_EQ (editor.chooserShown, 1);
        EXPECT_FALSE (editor.getExportTask().isExporting());
        EXPECT_EQ (editor.getLastExportFolder(), folder);
    }
    {
        ExportingEditor empty (&standalone, *settings);
        empty.answer = folder.getChildFile ("never.wav");
        exportThroughDialog (empty);
        EXPECT_EQ (empty.chooserShown, 0);
    }
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 0);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0);   // no temporary file either
}

} // namespace
} // namespace harlune
