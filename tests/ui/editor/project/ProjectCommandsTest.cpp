/*
 * Checks saving and opening of projects and audio files through a fake editor that logs its calls
 * as text. The order of that log is what most tests of openFile compare, together with the paths
 * and flags the editor holds. Saving goes through a chooser with a preset answer, and files are
 * written to a folder made for each test. Where a message window blocks, its answer must be queued
 * before the command is called. Switching the standalone flag selects between the program's
 * behaviour and a plug-in's, which differ in what they show and call.
 */
#include "GoldenPayloads.h"
#include "support/TestFolders.h"

#include "../InfoWindowTestSupport.h"
#include "analysis/AudioFileOpener.h"
#include "ui/editor/project/ProjectCommands.h"
#include "ui/editor/project/ProjectContainer.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

std::unique_ptr<ProjectRecord> goldenRecord()
{
    // The stream reads straight from these bytes without copying them, so the payload needs a name
    // and has to live until the record has been read.
    const auto golden = test::oneTrackPayload();
    juce::MemoryInputStream in (golden.bytes().data(), golden.bytes().size(), false);
    return readProjectPayload (in, {}).record;
}

/** Answers the next modal information window with its first button, once it is up. */
void answerNextModalWindow (test::FakeInfoWindowHost& host, std::vector<juce::String>& titles)
{
    // The message runs when the modal loop inside the tested command dispatches it, so call this
    // first. It is spent after one run: if no window is up by then, nothing is pressed. Host and
    // titles are captured by reference and must still exist at that time, which is why the tests
    // pass fixture members.
    juce::MessageManager::callAsync ([&host, &titles] {
        if (auto* w = host.shownWindow())
        {
            for (auto* c : w->getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (c))
                    titles.push_back (label->getText());
            w->handleChoice();
        }
    });
}

// Methods that matter for the order of an open append a word to calls, while the simple ones just
// store their value. One flag, standalone, answers all the questions about the kind of editor, so
// they cannot contradict each other.
struct FakeProjectEditor : ProjectEditor
{
    // InfoWindowHost, through the shared fake
    juce::Component& getInfoWindowParent() override { return windows.getInfoWindowParent(); }
    void clearTrackPanelMarks() override {}
    void setCommandsDisabled (bool d) override { windows.setCommandsDisabled (d); }
    bool isStandaloneEditor() const override { return standalone; }
    OpenFileChooser& getOpenFileChooser() override { return windows.chooser; }
    std::set<InfoWindow*>& getInformationWindows() override { return windows.windows; }

    std::unique_ptr<ProjectRecord> gatherProjectRecord() override { return goldenRecord(); }
    juce::String getProjectPath() const override { return projectPath; }
    void setProjectPath (const juce::String& p) override { projectPath = p; }
    juce::String getSourceAudioPath() const override { return sourcePath; }
    void setSourceAudioPath (const juce::String& p) override { sourcePath = p; }
    void clearDocumentChanged() override { changed = false; }
    // The newest goes to the front.
    void addToRecentFiles (const juce::String& p) override { recent.insert (recent.begin(), p); }

    bool isStandalone() const override { return standalone; }
    bool isPluginEditor() const override { return ! standalone; }
    juce::String getDocumentId() const override { return documentId; }
    void stopForLoading() override { calls.add ("stop"); }
    void replaceDocumentTracks() override { calls.add ("replace"); }
    std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file) override { return opener.open (file); }
    void closeTabIfOneOfSeveral() override { calls.add ("close tab"); }
    void setDocumentLoaded() override { calls.add ("loaded"); }
    void queueAnalysis (std::unique_ptr<juce::AudioFormatReader> reader, const juce::String& path, bool) override
    {
        // The reader's length goes into the log, which shows that the reader belongs to the file
        // named beside it.
        calls.add ("analyse " + path + " " + juce::String (reader->lengthInSamples));
    }
    bool applyProjectRecord (ProjectRecord& record, HostSourceTable&) override
    {
        // Logged before the result is given, so an attempt that is refused through applies still
        // shows up.
        calls.add ("apply " + record.documentId);
        return applies;
    }
    void clearDocument() override { calls.add ("clear"); }
    void resynchroniseTracks() override { calls.add ("resync"); }
    void setNewerVersionFlag (bool f) override { calls.add ("newer " + juce::String ((int) f)); }
    void setDamagedDataFlag (bool f) override { calls.add ("damaged " + juce::String ((int) f)); }

    test::FakeInfoWindowHost windows;
    AudioFileOpener opener;
    bool standalone = true;
    bool applies = true;
    // Starts set, as if there were unsaved edits, so a save that clears it can be seen.
    bool changed = true;
    // The default id differs from the golden document's, so a first open is not taken for the
    // document already shown.
    juce::String projectPath, sourcePath, documentId = "ffffffffffffffffffffffffffffffff";
    std::vector<juce::String> recent;
    juce::StringArray calls;
};

struct AnsweringChooser : SaveFileChooser
{
    std::optional<juce::File> chooseFileToSave (const juce::String& title, const juce::File& initial, const juce::String& pattern) override
    {
        // A call is kept as one string, such as "Save... /folder/take.hrp *.hrp", so title,
        // suggested file and pattern are compared together.
        asked.add (title + " " + initial.getFullPathName() + " " + pattern);
        return answer;
    }
    // Empty until a test sets it, which stands for the user cancelling.
    std::optional<juce::File> answer;
    juce::StringArray asked;
};

class ProjectCommands : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::String shownTitle() const
    {
        // Gives the text of the first label in the window, or an empty string when no window is
        // up.
        if (auto* w = editor.windows.shownWindow())
            for (auto* c : w->getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (c))
                    return label->getText();
        return {};
    }

    juce::File folder { test::uniqueTestFolder ("harlune-commands") };
    FakeProjectEditor editor;
    std::vector<juce::String> modalTitles;
};

TEST_F (ProjectCommands, SaveAsOffersTheAudioFilesNameOrTheProject)
{
    AnsweringChooser chooser;
    // There is no project path yet, so the suggestion comes from the audio file: take.wav becomes
    // take.hrp in the same folder.
    editor.sourcePath = folder.getChildFile ("take.wav").getFullPathName();
    saveProjectAs (editor, chooser);   // cancelled
    EXPECT_EQ (chooser.asked[0], "Save... " + folder.getChildFile ("take.hrp").getFullPathName() + " *.hrp");
    EXPECT_TRUE (editor.changed);
    EXPECT_TRUE (editor.projectPath.isEmpty());
    EXPECT_TRUE (editor.recent.empty());

    // From here the chooser returns a file, so the second call really saves and stores its path.
    chooser.answer = folder.getChildFile ("song.hrp");
    saveProjectAs (editor, chooser);
    EXPECT_FALSE (editor.changed);
    EXPECT_EQ (editor.projectPath, chooser.answer->getFullPathName());
    EXPECT_EQ (editor.recent, (std::vector<juce::String> { chooser.answer->getFullPathName() }));
    EXPECT_EQ (readProjectFile (*chooser.answer, {}).status, ProjectReadStatus::loaded);

    saveProjectAs (editor, chooser);
    // The third request offers song.hrp, although the source path is still set: a known project
    // path goes before the audio file's name.
    EXPECT_EQ (chooser.asked[2], "Save... " + chooser.answer->getFullPathName() + " *.hrp");
}

TEST_F (ProjectCommands, AFailedSaveKeepsTheOldFileTheFlagAndThePathAndSaysSo)
{
    const auto project = folder.getChildFile ("song.hrp");
    // This save succeeds and leaves a path, one recent entry and a cleared changed flag. The flag
    // is then raised again, as otherwise a failed save that left it alone would look the same as
    // one that cleared it.
    saveProject (editor, project);
    juce::MemoryBlock before;
    ASSERT_TRUE (project.loadFileAsData (before));
    editor.changed = true;

    answerNextModalWindow (editor.windows, modalTitles);
    // The folder "gone" was never created, so the file cannot be written.
    saveProject (editor, folder.getChildFile ("gone/song.hrp"));
    EXPECT_EQ (modalTitles, (std::vector<juce::String> { "Error" }));
    EXPECT_TRUE (editor.changed);
    EXPECT_EQ (editor.projectPath, project.getFullPathName());
    EXPECT_EQ (editor.recent.size(), 1u);
    juce::MemoryBlock after;
    ASSERT_TRUE (project.loadFileAsData (after));
    EXPECT_EQ (after, before);
}

TEST_F (ProjectCommands, ProjectsLoadOrSayWhyNot)
{
    const auto project = folder.getChildFile ("song.hrp");
    // Written directly and not through saveProject, so the editor's project path is still empty
    // and only the open can set it.
    ASSERT_TRUE (writeProjectFile (project, *goldenRecord()).wasOk());

    EXPECT_TRUE (openFile (editor, project, false));
    // Playback work is stopped first, then the record is applied, and the tracks are
    // resynchronised last.
    EXPECT_EQ (editor.calls, juce::StringArray (juce::String ("stop"), juce::String ("apply ") + test::goldenDocumentId, juce::String ("resync")));
    EXPECT_EQ (editor.projectPath, project.getFullPathName());

    // The same document again: nothing happens.
    editor.calls.clear();
    // With the id of the open document equal to the file's, openFile gives false after the stop,
    // without applying anything or showing a failure.
    editor.documentId = test::goldenDocumentId;
    EXPECT_FALSE (openFile (editor, project, false));
    EXPECT_EQ (editor.calls, juce::StringArray ({ "stop" }));

    // A flipped byte: "Damaged Data...", nothing applied.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (project.loadFileAsData (bytes));
    // Flips the lowest bit of one byte and keeps the size, so the damage has to be noticed from
    // the content and not from a short file.
    static_cast<char*> (bytes.getData())[40] ^= 1;
    const auto damaged = folder.getChildFile ("damaged.hrp");
    ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize()));
    editor.calls.clear();
    // A path that no part of the open would produce, so any change to it by the refused file would
    // be seen.
    editor.projectPath = "/kept.hrp";
    editor.standalone = false;   // shown without waiting: the plug-ins' registry shows it so
    EXPECT_FALSE (openFile (editor, damaged, false));
    EXPECT_EQ (shownTitle(), "Damaged Data...");
    EXPECT_EQ (editor.windows.shownWindow()->getMode(), 1);
    EXPECT_EQ (editor.calls, juce::StringArray ({ "stop", "damaged 0" }));
    EXPECT_EQ (editor.projectPath, "/kept.hrp");
    // The window was not modal and is still up after openFile returned, so the test has to answer
    // it itself.
    editor.windows.shownWindow()->handleChoice();
}

TEST_F (ProjectCommands, AProjectWithoutATrackIsRefusedAsUnusableAndTheStandaloneWaitsForTheAnswer)
{
    // What saving an editor with nothing open wrote: a document without a track.
    auto record = goldenRecord();
    // The record still writes without error; it is refused on opening for having no track.
    record->trackSection.tracks.clear();
    const auto project = folder.getChildFile ("nothing.hrp");
    ASSERT_TRUE (writeProjectFile (project, *record).wasOk());
    editor.projectPath = "/kept.hrp";

    // The standalone program shows it modally, so that a tab closed after the failed open does
    // not take the message with it.
    answerNextModalWindow (editor.windows, modalTitles);
    EXPECT_FALSE (openFile (editor, project, false));
    EXPECT_EQ (modalTitles, std::vector<juce::String> { "Damaged Data..." });
    // The window is gone by the time openFile returns, unlike in the plug-in case, where it stays
    // up.
    EXPECT_EQ (editor.windows.shownWindow(), nullptr);
    EXPECT_EQ (editor.calls, juce::StringArray ({ "stop", "damaged 0" }));   // nothing applied
    EXPECT_EQ (editor.projectPath, "/kept.hrp");
}

TEST_F (ProjectCommands, NewerVersionsAreRefusedBeforeAnythingIsRead)
{
    test::PayloadBuilder newer;
    // The payload ends after the version, the bytes 2, 0, 0, 0. A reader that went on to the next
    // field would run out of data and report damage instead, so the title below shows that the
    // version alone decided.
    newer.i32 ("1 version", 2);
    juce::MemoryOutputStream file;
    {
        juce::MemoryOutputStream payload;
        payload.write (newer.bytes().data(), newer.bytes().size());
        file.writeInt (77);   // a plain payload after the word
        // Appends the raw bytes without a length, so the whole file is eight bytes: the word and
        // the version.
        file << payload.getMemoryBlock();
    }
    const auto project = folder.getChildFile ("newer.hrp");
    ASSERT_TRUE (project.replaceWithData (file.getData(), file.getDataSize()));

    answerNextModalWindow (editor.windows, modalTitles);
    EXPECT_FALSE (openFile (editor, project, false));
    EXPECT_EQ (modalTitles, std::vector<juce::String> { "Version too old..." });

    editor.standalone = false;   // a plug-in only sets the flag; the registry shows it later
    editor.calls.clear();
    EXPECT_FALSE (openFile (editor, project, false));
    // Nothing is queued to answer a window in this half, as the plug-in is expected to return
    // without one.
    EXPECT_EQ (editor.calls, juce::StringArray ({ "stop", "newer 1" }));
}

TEST_F (ProjectCommands, AStandaloneLoadThatFailsAfterTheHeaderLeavesAnEmptyEditor)
{
    const auto project = folder.getChildFile ("song.hrp");
    ASSERT_TRUE (writeProjectFile (project, *goldenRecord()).wasOk());
    // Makes applyProjectRecord return false after the file itself was read without trouble.
    editor.applies = false;   // "Cancel" in the source-file window
    editor.projectPath = "/kept.hrp";
    EXPECT_FALSE (openFile (editor, project, false));
    // By then the old document has been given up, so it is cleared, while the project path keeps
    // its former value.
    EXPECT_TRUE (editor.calls.contains ("clear"));
    EXPECT_EQ (editor.projectPath, "/kept.hrp");
}

TEST_F (ProjectCommands, AudioFilesOpenThroughTheOpenerAndAnUpperCaseExtensionIsAudio)
{
    juce::WavAudioFormat wav;
    // The content is real WAV data under an upper-case project extension, so the test shows both
    // that the project reader is passed over and that the opener copes with the odd name.
    const auto audio = folder.getChildFile ("take.HRP");   // not a project: the comparison is exact
    {
        // The inner block ends the writer's life, and with it the stream it owns, so the file is
        // complete and closed before openFile reads it.
        auto out = std::make_unique<juce::FileOutputStream> (audio);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.release(), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> samples (1, 4410);
        for (int i = 0; i < 4410; ++i)
            samples.setSample (0, i, 0.25f * std::sin ((float) i * 0.1f));
        writer->writeFromAudioSampleBuffer (samples, 0, 4410);
    }
    EXPECT_TRUE (openFile (editor, audio, false));
    // The editor is marked as loaded before the analysis is queued, and 4410 is the number of
    // samples written above.
    EXPECT_EQ (editor.calls, juce::StringArray (juce::String ("stop"), juce::String ("loaded"), "analyse " + audio.getFullPathName() + " 4410"));
    EXPECT_EQ (editor.sourcePath, audio.getFullPathName());
}

TEST_F (ProjectCommands, UnreadableAudioSaysSoAndClosesOneOfSeveralTabs)
{
    const auto junk = folder.getChildFile ("take.wav");
    ASSERT_TRUE (junk.replaceWithText ("not audio"));
    answerNextModalWindow (editor.windows, modalTitles);
    EXPECT_FALSE (openFile (editor, junk, false));
    EXPECT_EQ (modalTitles, (std::vector<juce::String> { "Error" }));
    // Neither "loaded" nor an analysis appears, and the source path stays empty, because the file
    // failed to open before any of these steps.
    EXPECT_EQ (editor.calls, juce::StringArray ({ "stop", "close tab" }));
    EXPECT_TRUE (editor.sourcePath.isEmpty());

    // In a plug-in, a new audio file replaces the document's tracks first.
    editor.standalone = false;
    editor.calls.clear();
    answerNextModalWindow (editor.windows, modalTitles);
    EXPECT_FALSE (openFile (editor, junk, false));
    // The tracks are replaced before the file is tried, so "replace" is logged even though the
    // open then fails.
    EXPECT_EQ (editor.calls, juce::StringArray ({ "stop", "replace", "close tab" }));
}

} // namespace
} // namespace harlune
