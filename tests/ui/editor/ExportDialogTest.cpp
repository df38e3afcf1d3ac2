/*
 * Drives ExportDialog against a fake editor that supplies the source, answers the file chooser and
 * owns the export task. The tests pick combo items as a user would, start the export through
 * startExport() or the Return key, and check what the dialog asked of the editor, stored in the
 * settings or wrote to disk. Where a file is really written, finishExport() has to run before it
 * is read or the fixture's folder goes. One test makes a second thread hold the document lock to
 * pin down when the export may reset an engine.
 */
#include "ui/editor/ExportDialog.h"

#include "FakeExportDialogEditor.h"
#include "dsp/EditorRenderState.h"
#include "ui/widgets/BrightnessManager.h"

#include <gtest/gtest.h>

#include <thread>

namespace harlune
{
namespace
{

using test::FakeExportDialogEditor;

// Googletest builds a new fixture for each test, so neither stored choices nor exported files
// carry over from one test to the next.
class ExportDialogTest : public ::testing::Test
{
protected:
    // createTempFile only picks an unused name; SetUp makes the directory.
    juce::File folder = juce::File::createTempFile ("export-dialog-test");
    std::unique_ptr<juce::PropertiesFile> settings;

    void SetUp() override
    {
        folder.createDirectory();
        settings = makeSettings();
    }
    void TearDown() override
    {
        // A PropertiesFile saves pending changes when it is destroyed. Were it to go after the
        // folder, it would write settings.xml again and bring the deleted folder back.
        settings.reset();
        folder.deleteRecursively();
    }

    std::unique_ptr<juce::PropertiesFile> makeSettings()
    {
        return std::make_unique<juce::PropertiesFile> (folder.getChildFile ("settings.xml"), juce::PropertiesFile::Options());
    }

    static juce::StringArray items (juce::ComboBox& combo)
    {
        juce::StringArray out;
        for (int i = 0; i < combo.getNumItems(); ++i)
            out.add (combo.getItemText (i));
        return out;
    }

    // The synchronous notification makes the dialog refill its dependent lists before this
    // returns, so a test can read or select from them at once. An unknown name leaves the
    // selection as it was.
    static void selectFormat (ExportDialog& dialog, const juce::String& name)
    {
        auto& combo = dialog.getCombo (ExportDialog::formatRow);
        for (int i = 0; i < combo.getNumItems(); ++i)
            if (combo.getItemText (i) == name)
                combo.setSelectedItemIndex (i, juce::sendNotificationSync);
    }

    static void selectText (juce::ComboBox& combo, const juce::String& text)
    {
        for (int i = 0; i < combo.getNumItems(); ++i)
            if (combo.getItemText (i) == text)
                combo.setSelectedItemIndex (i, juce::sendNotificationSync);
        // Catches a text that is not on offer. A failed ASSERT leaves only this helper, so the
        // calling test is marked as failed but runs on.
        ASSERT_EQ (combo.getText(), text);
    }
};

TEST_F (ExportDialogTest, FormatsOfferTheirResolutionsAndTheSixRates)
{
    FakeExportDialogEditor editor;
    ExportDialog dialog (editor, *settings);
    const juce::StringArray rates { "22.050 kHz", "44.100 kHz", "48.000 kHz", "88.200 kHz", "96.000 kHz", "192.000 kHz" };
    struct Case { const char* format; juce::StringArray bits; };
    const Case cases[] = {
        { "Aiff", { "8 Bit", "16 Bit", "24 Bit" } },
        { "Wav", { "8 Bit", "16 Bit", "24 Bit", "32 Bit (Float)" } },
        { "Flac", { "16 Bit", "24 Bit" } },
    };
    for (const auto& c : cases)
    {
        selectFormat (dialog, c.format);
        EXPECT_EQ (items (dialog.getCombo (ExportDialog::sampleRateRow)), rates) << c.format;
        EXPECT_EQ (items (dialog.getCombo (ExportDialog::resolutionRow)), c.bits) << c.format;
    }
    // The numbers stand in the order of the combo's texts, so one index serves both: index 1 is
    // "44.100 kHz" and 44100.
    EXPECT_EQ (dialog.getSampleRates(), (std::vector<int> { 22050, 44100, 48000, 88200, 96000, 192000 }));

    // WAV at 32 bits to AIFF: 32 is not offered, the second item (16 bits) is taken.
    selectFormat (dialog, "Wav");
    // Possible only after Wav is selected, as no other format in the table lists 32 bits.
    selectText (dialog.getCombo (ExportDialog::resolutionRow), "32 Bit (Float)");
    selectText (dialog.getCombo (ExportDialog::sampleRateRow), "96.000 kHz");
    selectFormat (dialog, "Aiff");
    EXPECT_EQ (dialog.getCombo (ExportDialog::resolutionRow).getText(), "16 Bit");
    EXPECT_EQ (dialog.getCombo (ExportDialog::sampleRateRow).getText(), "96.000 kHz");
    // FLAC keeps 24 bits.
    selectText (dialog.getCombo (ExportDialog::resolutionRow), "24 Bit");
    selectFormat (dialog, "Flac");
    // The choice is carried over by its bit depth and not by its position: 24 bits is index 2 in
    // the AIFF list but index 1 in the FLAC list, which has just two items.
    EXPECT_EQ (dialog.getCombo (ExportDialog::resolutionRow).getText(), "24 Bit");
}

TEST_F (ExportDialogTest, StoredChoicesAreIndicesThatRestoreTheSamePositions)
{
    FakeExportDialogEditor editor;   // the chooser is cancelled: nothing is written
    {
        ExportDialog dialog (editor, *settings);
        EXPECT_EQ (dialog.getCombo (ExportDialog::formatRow).getText(), "Aiff");   // without stored keys
        selectFormat (dialog, "Flac");
        selectText (dialog.getCombo (ExportDialog::resolutionRow), "24 Bit");
        selectText (dialog.getCombo (ExportDialog::sampleRateRow), "48.000 kHz");
        // The cancelled chooser starts no export, yet the choices are expected in the settings
        // afterwards: they are stored whether or not a file is chosen.
        dialog.startExport();
    }
    // Positions in the lists, not values: Flac is the third format, 24 bits the second of FLAC's
    // two resolutions and 48 kHz the third rate. The default of -1 tells a missing key from a
    // stored 0.
    EXPECT_EQ (settings->getIntValue ("LastExportFormat", -1), 2);
    EXPECT_EQ (settings->getIntValue ("LastExportResolution", -1), 1);
    EXPECT_EQ (settings->getIntValue ("LastExportSampleRate", -1), 2);
    EXPECT_EQ (editor.chooserShown, 1);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*.flac"), 0);
    EXPECT_FALSE (editor.task.isExporting());

    // A resolution index has meaning only together with its format: index 1 is 24 bits for FLAC
    // but 16 bits for AIFF, so the format's list must be in place before the stored index is
    // applied.
    ExportDialog restored (editor, *settings);
    EXPECT_EQ (restored.getCombo (ExportDialog::formatRow).getText(), "Flac");
    EXPECT_EQ (restored.getCombo (ExportDialog::resolutionRow).getText(), "24 Bit");
    EXPECT_EQ (restored.getCombo (ExportDialog::sampleRateRow).getText(), "48.000 kHz");
}

TEST_F (ExportDialogTest, ShowKeysAndClose)
{
    FakeExportDialogEditor editor;
    editor.sourceChannels = 1;
    ExportDialog dialog (editor, *settings);
    dialog.show();
    EXPECT_TRUE (editor.commandsDisabled);
    EXPECT_TRUE (dialog.isCurrentlyModal());
    EXPECT_EQ (dialog.getParentComponent(), &editor.component);
    // The 280 by 256 dialog is centred: 260 + 140 and 122 + 128 put its middle at (400, 250), that
    // of an 800 by 500 editor.
    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (260, 122, 280, 256));
    EXPECT_EQ (dialog.getCombo (ExportDialog::channelRow).getText(), "1 (Mono)");   // a mono source keeps it
    EXPECT_FALSE (dialog.getCycleToggle().isEnabled());
    EXPECT_FALSE (dialog.getBackgroundToggle().isEnabled());

    editor.component.setSize (1000, 600);   // follows the editor
    // Centred again without another show(): (1000 - 280) / 2 = 360 and (600 - 256) / 2 = 172.
    EXPECT_EQ (dialog.getPosition(), juce::Point<int> (360, 172));

    // A key the dialog has no use for is reported as unhandled and leaves it open.
    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (editor.commandsDisabled);
    EXPECT_FALSE (dialog.isCurrentlyModal());
    EXPECT_EQ (dialog.getParentComponent(), nullptr);
    EXPECT_EQ (editor.chooserShown, 0);

    // The same dialog object is shown again, so this also checks that show() reads the channel
    // count and the cycle range anew instead of keeping those of the first time.
    editor.sourceChannels = 2;
    editor.cycle = { true, 0.0f, 1.0f };
    dialog.show();
    EXPECT_EQ (dialog.getCombo (ExportDialog::channelRow).getText(), "2 (Stereo)");
    EXPECT_TRUE (dialog.getCycleToggle().isEnabled());
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));   // exports
    EXPECT_EQ (editor.chooserShown, 1);
    EXPECT_FALSE (editor.commandsDisabled);
}

TEST_F (ExportDialogTest, NoTrackZeroOpensNoChooser)
{
    FakeExportDialogEditor editor;
    editor.hasTrack = false;
    ExportDialog dialog (editor, *settings);
    dialog.startExport();
    EXPECT_EQ (editor.chooserShown, 0);
    // The check for a track comes before anything is stopped, so an export that can't start leaves
    // playback alone.
    EXPECT_EQ (editor.previewStops, 0);
}

TEST_F (ExportDialogTest, ExportWritesTheChosenFileAndRemembersTheFolder)
{
    FakeExportDialogEditor editor;
    // The trailing space matters: the stored name is put directly before "Export", which gives
    // "Lead Export.flac".
    editor.storedName = "Lead ";
    editor.chosenFile = folder.getChildFile ("Lead Export.flac");
    ExportDialog dialog (editor, *settings);
    selectFormat (dialog, "Flac");
    selectText (dialog.getCombo (ExportDialog::resolutionRow), "24 Bit");
    selectText (dialog.getCombo (ExportDialog::sampleRateRow), "44.100 kHz");
    dialog.getCombo (ExportDialog::channelRow).setSelectedId (2, juce::sendNotificationSync);
    dialog.startExport();
    EXPECT_EQ (editor.chooserInitial, juce::File ("/music/Lead Export.flac"));
    EXPECT_EQ (editor.chooserPattern, "*.flac");
    EXPECT_EQ (editor.lastFolder, folder);
    EXPECT_TRUE (editor.storedName.isEmpty());
    EXPECT_EQ (editor.previewStops, 1);
    EXPECT_EQ (editor.exportEditor.viewShown, 1);
    // The export thread writes the file, so the reader below must not open it before this has
    // returned.
    editor.finishExport();
    // Any message means that the export failed; its text goes into the test's output, so the
    // reason is seen next to the checks that fail after it.
    for (const auto& [title, reason] : editor.exportEditor.messages)
        ADD_FAILURE() << title << ": " << reason;

    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatReader> reader (flac.createReaderFor (editor.chosenFile.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, (juce::int64) editor.exportEditor.vowel.size());
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->numChannels, 2u);

    // The next export opens in the remembered folder, with the source's name.
    dialog.startExport();
    // The stored name was used up by the first export, so the source's name "take" stands in its
    // place, with no space before "Export".
    EXPECT_EQ (editor.chooserInitial, folder.getChildFile ("takeExport.flac"));
    editor.finishExport();
}

TEST_F (ExportDialogTest, UnwritableFileKeepsTheOldOneAndTellsTheUser)
{
    FakeExportDialogEditor editor;
    // A plain file stands where the parent directory would have to be, so out.wav can't be
    // created, whatever rights the user running the test has.
    const auto plain = folder.getChildFile ("not a folder");
    plain.replaceWithText ("kept");
    editor.chosenFile = plain.getChildFile ("out.wav");
    ExportDialog dialog (editor, *settings);
    dialog.startExport();
    EXPECT_FALSE (editor.task.isExporting());
    // The message is there as soon as startExport() returns: the failure is found before a task
    // starts, so there is no finishExport() here.
    ASSERT_EQ (editor.exportEditor.messages.size(), 1u);
    EXPECT_EQ (editor.exportEditor.messages[0].first, "Audio Export Failed");
    EXPECT_EQ (plain.loadFileAsString(), "kept");
}

TEST_F (ExportDialogTest, NoEngineIsResetWhileARenderStepStillRuns)
{
    FakeExportDialogEditor editor;
    editor.chosenFile = folder.getChildFile ("out.aiff");
    auto& engine = *editor.exportEditor.render.state.engineSets[0]->engines[0];
    std::atomic<bool> inStep { false };
    // Set to -1, which no check below accepts, so a step that did not run can't pass for one that
    // did.
    std::atomic<int> slotAtReturn { -1 }, slotInStep { -1 };
    std::thread step;
    // The render step is inside its run (holding the document lock) when playback is stopped, and
    // holds it until the export waits for it.
    const int exporting = test::kernelThreadId();
    // Runs on the test's thread from inside startExport(), at the point where playback is stopped.
    // The thread id was taken outside, since in the step's thread it would name the wrong thread.
    editor.onPlaybackStopped = [&] {
        step = std::thread ([&] {
            const juce::ScopedLock sl (editor.getDocumentLock());
            std::vector<float> input (4096, 0.1f), output (4 * 4096);
            for (size_t i = 0; i < input.size(); ++i)
                input[i] = 0.3f * std::sin (0.0276f * (float) i);   // a 190 Hz tone
            int alignment = 0;
            // Several hops move the engine's slot away from 0. Without that a reset, which puts it
            // back to 0, could not be told from no reset at all.
            for (int hop = 0; hop < 8; ++hop)
            {
                const float* t = engine.analyseInputFrame (input.data(), 256, hop == 0, false, &alignment, 18.0f, 1.0f, 1.0f);
                engine.analyseBands (input.data(), false, 18.0f);
                engine.synthesizeFrame (output.data(), 256, false, false, 256, 18.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, t);
            }
            // The slot is stored before inStep is raised, and the lock is already held by then, so
            // whoever sees the flag also finds the slot set and the step under way.
            slotInStep = engine.getCurrentSlot();
            inStep = true;
            // Gives the export the time to reach its wait. If it reset the engine without waiting
            // for the lock, the slot read next would already be 0.
            test::waitUntilBlocked (exporting);
            slotAtReturn = engine.getCurrentSlot();
        });
        // Holds startExport() inside the hook until the step owns the document lock; otherwise the
        // export could take the lock first and the test would prove nothing.
        while (! inStep)
            std::this_thread::yield();
    };
    // Read before the export's thread starts, which renders with the same engine.
    int slotAtExportStart = -1;
    editor.exportEditor.onProgressViewMade = [&] { slotAtExportStart = engine.getCurrentSlot(); };
    ExportDialog dialog (editor, *settings);
    dialog.startExport();
    // Joined before the results are read and before the locals that the step captured by reference
    // go out of scope.
    step.join();
    EXPECT_GT (slotInStep.load(), 0);
    EXPECT_EQ (slotAtReturn.load(), slotInStep.load());   // untouched while the step ran
    EXPECT_EQ (slotAtExportStart, 0);                     // reset before the export started
    editor.finishExport();
}

TEST_F (ExportDialogTest, PaintsWithTheBrightnessAndLaysOutTheRows)
{
    FakeExportDialogEditor editor;
    ExportDialog dialog (editor, *settings);
    for (int i = 0; i < 4; ++i)
    {
        // Four rows 32 pixels apart, label and combo on the same line: row 0 starts at y = 36 and
        // row 3 at 36 + 96 = 132.
        EXPECT_EQ (dialog.getLabel (i).getBounds(), juce::Rectangle<int> (10, 36 + 32 * i, 100, 20));
        EXPECT_EQ (dialog.getCombo (i).getBounds(), juce::Rectangle<int> (130, 36 + 32 * i, 140, 20));
    }
    EXPECT_EQ (dialog.getBackgroundToggle().getBounds(), juce::Rectangle<int> (10, 168, 240, 18));
    EXPECT_EQ (dialog.getCycleToggle().getBounds(), juce::Rectangle<int> (10, 194, 240, 18));
    EXPECT_EQ (dialog.getExportButton().getBounds(), juce::Rectangle<int> (210, 226, 60, 20));
    EXPECT_EQ (dialog.getCancelButton().getBounds(), juce::Rectangle<int> (140, 226, 60, 20));

    juce::Image image (juce::Image::ARGB, 280, 256, true);
    {
        // The Graphics object goes out of scope before any pixel is read, so its drawing is
        // complete in the image.
        juce::Graphics g (image);
        dialog.paint (g);
    }
    // The expected colours are scaled by the current factor, so the test does not depend on the
    // brightness in force.
    const float m = brightnessFactor();
    // One point in the body, one in the strip along the top, one on the left edge and the last
    // pixel of the bottom right corner; the two edge points share a colour, which shows the
    // outline.
    EXPECT_EQ (image.getPixelAt (140, 100), scaled (0xff2e2e2eu, m));
    EXPECT_EQ (image.getPixelAt (5, 12), scaled (0xff2a2a2au, m));
    EXPECT_EQ (image.getPixelAt (0, 100), scaled (0xff1e1e1eu, m));
    EXPECT_EQ (image.getPixelAt (279, 255), scaled (0xff1e1e1eu, m));
}

} // namespace
} // namespace harlune
