// From an opened file to analysed notes in the document: the real task and analysis job on the
// pool, then the intake, source building, key detection and clip building.

#include "analysis/TrackSourceIntake.h"

#include "analysis/PitchTrackTask.h"
#include "analysis/PitchTrackThreadJob.h"
#include "FakeAnalysisServices.h"
#include "MemoryAudioReader.h"
#include "SyntheticVoice.h"
#include "model/FakeDocumentEditor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace harlune
{
namespace
{

/** The editor shell's part in the intake: it owns the document and the intake's state and hands
    its intake call to processTrackSource. */
class IntakeTestEditor : public AnalysisEditor, public TrackSourceIntakeEditor, public ClipBuildingEditor
{
public:
    IntakeTestEditor() { component.setSize (400, 300); }

    // AnalysisEditor
    juce::Component& getEditorComponent() override { return component; }
    // True while an entry of pending carries this key. openFile adds its entry before it queues
    // the analysis, so the key is already known here when the result comes back.
    bool isWaitingForSource (const juce::String& key) const override
    {
        return std::any_of (pending.begin(), pending.end(), [&] (const PendingTrackSource& p) { return p.sourceKey == key; });
    }
    void processTrackSource() override
    {
        // The context is rebuilt for each call from the editor's own members, and the intake's
        // work on pending has to show in this object afterwards: the test expects the list empty.
        // The editor passes itself twice, as two of the interfaces it implements.
        TrackSourceIntakeContext context { sources, clipState, *this, *this, pending, 0 };
        // The qualified name is needed: inside this class the member of the same name hides the
        // free function, and the call would not compile without it.
        harlune::processTrackSource (context);
        ++intakes;
    }

    // TrackSourceIntakeEditor
    AnalysisEditor& getAnalysisEditor() override { return *this; }
    HostTrackBinding* getHostTrackBinding() override { return nullptr; }
    void hideUndoHistory() override {}
    void commandStatusChanged() override {}
    // Takes ownership, so a kept reader lives as long as this editor and the plain pointers in
    // playerReaders stay valid.
    void keepReader (std::unique_ptr<juce::AudioFormatReader> reader) override { readers.push_back (std::move (reader)); }
    void grabFocusIfShowing() override {}
    void lockTrackPlayers() override {}
    void unlockTrackPlayers() override {}

    // ClipBuildingEditor
    juce::CriticalSection& getPlaybackLock() override { return playbackLock; }
    juce::CriticalSection& getDocumentLock() override { return document.getDocumentLock(); }
    const std::vector<std::pair<float, float>>& getCoveredRangesCopy() const override { return ranges; }
    void coverRange (float, float) override {}
    void syncTrackPlayer (int32_t) override {}
    void copyTrackPlayer (int32_t, int32_t) override {}
    void updateAllClips() override {}
    // Makes no player and notes just the reader it would play from. The test compares that pointer
    // with the reader the editor owns.
    void createTrackPlayer (int32_t id, const AudioSourceEntry& entry, const TrackAnalysis&) override
    {
        playerReaders[id] = entry.reader;
    }
    void resetStandalonePlayback() override {}
    void prepareTrackRendering() override {}
    void refreshOtherEditors() override {}

    // Stands in for opening a file: the samples become an in-memory mono reader at 44.1 kHz, and
    // the path serves as the key that links the pending entry to the analysis request.
    void openFile (const juce::String& path, std::vector<float> samples)
    {
        PitchTrackResult request;
        request.reader = new test::MemoryAudioReader ({ std::move (samples) }, 44100.0);
        request.sourceKey = path;
        request.editor = this;
        // Entered before the job is queued, because isWaitingForSource answers from this list.
        pending.push_back ({ 0, {}, path });
        PitchTrackTask::queueAnalysis (request);
        PitchTrackTask::startPendingJobs();
    }

    juce::Component component;
    test::FakeDocumentEditor document;
    Arrangement arrangement { document };
    EditorSourceMaps maps;
    DetectedScales scales;
    test::FakeSideBar sideBar;
    test::FakeTrackPanel panel;
    // Built from the members above it, as clipState is from maps. Members are initialised in
    // declaration order and destroyed in reverse, so those they refer to must stay declared first.
    SourceBuildingContext sources { arrangement, maps, scales, sideBar, panel, this };
    ClipBuildingState clipState { {}, &maps.sourceKeyMap };
    std::vector<PendingTrackSource> pending;
    std::vector<std::unique_ptr<juce::AudioFormatReader>> readers;
    std::map<int32_t, juce::AudioFormatReader*> playerReaders;
    juce::CriticalSection playbackLock;
    std::vector<std::pair<float, float>> ranges;
    int intakes = 0;
};

// Polls every 5 ms for up to 60 s. The condition is tested before the deadline, so one that
// already holds returns at once, and it may do work of its own on each call.
bool waitUntil (const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return true;
}

TEST (TrackSourceIntakeTest, OpenedFileEndsAsClipNotesAndKeyInTheDocument)
{
    // The pool and the task are declared before the editor and so outlive it.
    GlobalThreadPool pool { 2 };
    PitchTrackTask task { &PitchTrackThreadJob::make, {} };
    IntakeTestEditor editor;
    PitchTrackTask::registerEditor (&editor);

    editor.arrangement.initialise();
    // The second note ends at 0.9 + 0.6 = 1.5 s, which leaves 0.2 s of the 1.7 s line after it.
    const std::vector<test::SungNote> line { { 220.0, 0.2, 0.6 }, { 261.63, 0.9, 0.6 } };
    editor.openFile ("/takes/voice.wav", test::sungLine (line, 44100.0, 1.7));

    // The test calls the task's timer callback itself on each poll, so finished results are handed
    // over on this thread.
    ASSERT_TRUE (waitUntil ([&] { task.timerCallback(); return ! editor.arrangement.clips.empty(); }));
    EXPECT_TRUE (editor.pending.empty());

    ASSERT_EQ (editor.arrangement.sources.size(), 1u);
    const auto& source = *editor.arrangement.getSource (0);
    // A lower bound, since the lead-in may yield a note of its own. It also guards the call to
    // back() below.
    ASSERT_GE (source.notes.size(), 2u);
    EXPECT_EQ (source.transitions.size(), source.notes.size());
    // The sung notes, whatever the segmentation makes of the quiet lead-in.
    EXPECT_TRUE (std::any_of (source.notes.begin(), source.notes.end(),
                              [] (const NoteRange& n) { return std::abs (n.pitch - 57.0f) < 0.25f; }));   // 220 Hz
    // Pitches are MIDI note numbers: 69 + 12 * log2 (261.63 / 440) is 60.0, and 220 Hz, an octave
    // below 440 Hz, is 57. An extra lead-in note would come first, so the last one is the second
    // sung note.
    EXPECT_NEAR (source.notes.back().pitch, 60.0f, 0.25f);    // middle C

    ASSERT_NE (editor.arrangement.getClip (0), nullptr);
    const auto& clip = *editor.arrangement.getClip (0);
    EXPECT_EQ (clip.name, "Clip 1");
    EXPECT_DOUBLE_EQ (clip.position, 0.0);
    // The clip ends at the last analysis frame, which need not be exactly the 1.7 s of the
    // samples.
    EXPECT_NEAR (clip.endTime, source.frameTimes.back(), 1e-6);
    ASSERT_EQ (editor.readers.size(), 1u);
    // The player must read from the very object the editor keeps, not from another reader of the
    // same file.
    EXPECT_EQ (editor.playerReaders.at (0), editor.readers.front().get());

    EXPECT_EQ (editor.scales.candidates.size(), 24u);
    EXPECT_GT (editor.sideBar.scaleNoteItem, 0);   // a fresh document shows the detected key
    EXPECT_EQ (editor.maps.sourceKeyMap.at (0), 0);

    // Done while the editor still exists, so that the task is not left holding a pointer to a
    // destroyed one.
    PitchTrackTask::unregisterEditor (&editor);
}

} // namespace
} // namespace harlune
