/*
 * Follows undo and redo from the document's steps out to what the editor shows and plays: volume,
 * harmony voices, clips, track players and engine sets. The UndoRefresh tests push hand-made steps
 * and call the editor's undoSteps and redoSteps, or change clips and refresh them. The PlugInUndo
 * tests go through the command manager, where pending pitch strokes and an open correction preview
 * are dealt with ahead of the document's own steps. Pushing a step just records it, so a test that
 * needs the edited state sets that state itself.
 */
#include "EditorTestSupport.h"

#include "model/EditRecord.h"
#include "session/RenderSlots.h"
#include "support/Waiting.h"
#include "ui/editor/EditorCommands.h"

#include <gtest/gtest.h>

#include <thread>

namespace harlune::test
{

namespace
{
    EditRecord record (int32_t kind, float before = 0.0f, float after = 0.0f, int32_t index = 0)
    {
        EditRecord r;
        r.kind = kind;
        r.id = 99;   // no such source: the document's own part of the step does nothing
        r.valueBefore = before;
        r.valueAfter = after;
        r.index = index;
        return r;
    }
}

// Member order matters: the recording factory is installed before the editor is built, so the
// editor's panel calls end up in calls. The editor is destroyed before the factory, the fake
// standalone and the settings it was built with.
class UndoRefresh : public ::testing::Test
{
protected:
    PanelCalls calls;
    RecordingPanelFactory factory { calls };
    ScopedPanelFactory installed { factory };
    FakeStandalone standalone;
    std::unique_ptr<juce::PropertiesFile> settings = makeSettings();
    ProducerEditor editor { &standalone, *settings };
    Arrangement& doc = editor.getArrangement();
};

TEST_F (UndoRefresh, UndoingThreeStepsRestoresTheMainVolumeBeforeItsEdit)
{
    doc.pushUndoStep ({ record (editNotePitch) }, -1);
    doc.pushUndoStep ({ record (editMainVolume, 80.0f, 55.0f) }, -1);
    doc.pushUndoStep ({ record (editNoteSplit) }, -1);
    // Puts the editor in the state the volume step leaves behind, since pushing the step did not
    // change the volume.
    editor.setMainControlValue (editMainVolume, 55.0f);

    // From index 2 down to -1. Just the middle step carries a volume, so one panel call is
    // expected for the whole run, with the value before the edit.
    editor.undoSteps (3);
    EXPECT_EQ (doc.getUndoIndex(), -1);
    ASSERT_EQ (calls.mainControls.size(), 1u);
    EXPECT_EQ (calls.mainControls[0], std::make_pair ((int32_t) editMainVolume, 80.0f));
    EXPECT_FLOAT_EQ (editor.getVolumePercent(), 80.0f);

    // Redoes indices 0 and 1, which reaches the volume step again and leaves the split undone.
    editor.redoSteps (2);
    EXPECT_EQ (doc.getUndoIndex(), 1);
    EXPECT_EQ (calls.mainControls.back(), std::make_pair ((int32_t) editMainVolume, 55.0f));
    EXPECT_FLOAT_EQ (editor.getVolumePercent(), 55.0f);

    editor.undoSteps (0);   // nothing
    EXPECT_EQ (doc.getUndoIndex(), 1);
}

TEST_F (UndoRefresh, ADeletedVoiceComesBackWithItsSettingsAndGoesAgainOnRedo)
{
    auto& pane = editor.getHarmonyPane();
    pane.addVoice (0);
    pane.addVoice (0);
    pane.removeLastVoice();   // the deletion the step records: voice 1
    auto deleted = record (editDeleteHarmonyVoice, 0.0f, 0.0f, 1);
    // Volume, pan, pitch, formant and phase, in that order. Solo and mute are not among them, so
    // the voice comes back with both off.
    deleted.before = { 70.0f, -20.0f, 4.0f, 1.5f, 0.25f };
    doc.pushUndoStep ({ deleted }, -1);

    editor.undoSteps (1);
    // The check stops the test here if the voice is not back, because voice 1 is read next.
    ASSERT_EQ (pane.getNumVoices(), 2);
    const auto s = pane.getVoiceSettings (1);
    EXPECT_EQ (s.volume, 70.0f);
    EXPECT_EQ (s.pan, -20.0f);
    EXPECT_EQ (s.pitch, 4.0f);
    EXPECT_EQ (s.formant, 1.5f);
    EXPECT_EQ (s.phase, 0.25f);
    EXPECT_FALSE (s.solo);
    EXPECT_FALSE (s.mute);
    EXPECT_EQ (editor.getHarmonyVoiceCount(), 2);

    editor.redoSteps (1);
    EXPECT_EQ (pane.getNumVoices(), 1);

    // A voice setting goes back to its value before the edit.
    doc.pushUndoStep ({ record (editHarmonyVoicePitch, -3.0f, 5.0f, 0) }, -1);
    editor.undoSteps (1);
    EXPECT_EQ (pane.getVoiceSettings (0).pitch, -3.0f);
    editor.redoSteps (1);
    EXPECT_EQ (pane.getVoiceSettings (0).pitch, 5.0f);
}

TEST_F (UndoRefresh, TimingChangesUpdateTheClipsOnceAfterAllSteps)
{
    editor.addPlayer (0, 44100.0, 4.0);
    editor.addClipFor (0, 44100.0, 4.0);
    for (int k = 0; k < 3; ++k)
        doc.pushUndoStep ({ record (editTimingChange) }, -1);

    editor.undoSteps (3);
    // Three timing steps cost one clip update, not three. The redo of two steps below adds one
    // more, which makes 2.
    EXPECT_EQ (MainComponentProbe::clipUpdates (editor), 1);
    editor.redoSteps (2);
    EXPECT_EQ (MainComponentProbe::clipUpdates (editor), 2);
}

TEST_F (UndoRefresh, ClipsSetAsideParkTheirPlayersAndRestoredOnesComeBack)
{
    editor.addPlayer (0, 44100.0, 2.0);
    editor.addPlayer (1, 44100.0, 2.0);
    editor.addClipFor (0, 44100.0, 2.0);
    editor.addClipFor (1, 44100.0, 2.0);

    {
        const juce::ScopedLock sl (editor.getDocumentLock());
        doc.removeClip (1);
    }
    editor.updateAllClips();
    EXPECT_EQ (editor.getTrackPlayers().count (1), 0u);
    // The player of a removed clip is moved aside, not destroyed, so restoring the clip can bring
    // it back.
    EXPECT_EQ (editor.getParkedTrackPlayers().count (1), 1u);

    {
        const juce::ScopedLock sl (editor.getDocumentLock());
        doc.restoreClip (1);
    }
    editor.updateAllClips();
    EXPECT_EQ (editor.getTrackPlayers().count (1), 1u);
    EXPECT_TRUE (editor.getParkedTrackPlayers().empty());
    // The counter stands at 1 after two calls of updateAllClips, so it is not a count of those
    // calls.
    EXPECT_EQ (MainComponentProbe::clipUpdates (editor), 1);
    // Both clips start at 0 and sound together, so neither can use the other's engine set.
    EXPECT_EQ (editor.getRenderState().getNumEngineSets(), 2);
}

TEST_F (UndoRefresh, ClipRefreshWaitsForARunningRenderStepWithoutBlockingTheAudioThread)
{
    auto& player = editor.addPlayer (0, 44100.0, 2.0);
    editor.addClipFor (0, 44100.0, 2.0);
    editor.setTransportState (true);
    int produced = 0;
    appendRamp (player, produced, 4096);

    // A render step holds the document lock for a while.
    std::atomic<bool> stepping { true };
    std::thread step ([&] {
        const juce::ScopedLock dl (editor.getDocumentLock());
        while (stepping.load())
            std::this_thread::yield();
    });
    // Waits until the step thread really has the lock. tryEnter succeeds while the lock is free,
    // so it is given back at once and tried again; the first failure means that the other thread
    // holds it.
    while (editor.getDocumentLock().tryEnter())
    {
        editor.getDocumentLock().exit();
        std::this_thread::yield();
    }

    std::atomic<int> refreshing { 0 };
    std::thread refresh ([&] {
        // Stored before the locks are asked for, so a nonzero id alone does not prove that the
        // thread is waiting. That is why the wait below also asks whether the thread is blocked.
        refreshing = kernelThreadId();
        const PlaybackAndDocumentLock locks (editor);
    });
    ASSERT_TRUE (waitUntil ([&] { return refreshing != 0 && isBlocked (refreshing); }));
    // The refresh waits for the step without holding the playback lock: the callback plays.
    juce::AudioBuffer<float> out (2, 256);
    std::thread audio ([&] { editor.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 256)); });
    // Joined while stepping is still true, so the block is finished with the document lock held
    // and the refresh still waiting for it.
    audio.join();
    EXPECT_EQ (editor.getPlaybackCounters().busyBlocks.load(), 0);
    // The sample is the queued ramp, which shows that the callback played and did not put out
    // silence.
    EXPECT_EQ (out.getSample (0, 10), rampValue (10));

    // Ends the step and frees the document lock, which lets the refresh take both locks and
    // finish. Both threads have to be joined before the variables they use go out of scope.
    stepping = false;
    step.join();
    refresh.join();
}

/** A plug-in editor over one clip of a 400-frame source with ten notes, a little below the
    semitone of 57 (the steady spacing of 20 bins), whose commands go through its command
    manager as the menu and the keys send them. */
struct PlugInUndo : ::testing::Test
{
    PlugInUndo()
    {
        {
            const juce::ScopedLock sl (editor.getDocumentLock());
            auto source = makeSteadyAnalysis (doc, 0, 400, 44100.0);
            for (int k = 0; k < 10; ++k)
            {
                // Notes of 30 frames with 6 frames between them: the first is 20 to 50 and the
                // last 344 to 374, inside the 400 frames.
                const int start = 20 + 36 * k, end = start + 30;
                source->notes.push_back ({ start, end, source->pitch.front(), true, false });
                NoteTransition t;   // the whole note is its body
                t.fadeInStart = t.fadeInEnd = t.coreStart = start;
                t.fadeOutStart = t.fadeOutEnd = t.coreEnd = end;
                // The transitions, base transitions and fade curves get one entry for each note,
                // at the same index as the note.
                source->transitions.push_back (t);
                source->baseTransitions.push_back (t);
                source->fadeCurves.push_back (makeFadeCurves (t));
            }
            doc.insertSource (0, std::move (source));
            doc.addClip (0, std::make_unique<Clip> (doc, 0, 0.0, 399 * 256 / 44100.0, 0.0, 1.0, "Clip 1"));
            doc.updateClips();
        }
        // The panel is pointed at the clip and its note cache rebuilt once the document is
        // complete.
        panel.currentClipId = 0;
        panel.rebuildNoteCache();
    }

    // The false asks for a direct call instead of a posted one, so the command has run by the time
    // this returns and its effects can be checked.
    bool perform (juce::CommandID id) { return base.commandManager.invokeDirectly (id, false); }

    juce::String undoName (juce::CommandID id)
    {
        juce::ApplicationCommandInfo info (id);
        editor.getCommandInfo (id, info);
        return info.shortName;
    }

    /** One stroke of the pitch drawing: a point a semitone above the stored curve at the frame,
        released as a mouse release does. */
    void drawStroke (int frame)
    {
        const auto& source = *doc.getSource (0);
        PitchDrawPoint point;
        point.frame = frame;
        point.time = doc.getClip (0)->timeAtFrame (frame);
        // Rows count downwards from the highest pitch, with half a row taken off. With a highest
        // pitch of 100 and a stored pitch of 56.9, the point lies at 100 - 57.9 - 0.5 = 41.6. The
        // stored curve is used, not the working one, so strokes at one frame do not add up.
        point.row = (float) panel.highestPitch - (source.basePitch[(size_t) frame] + 1.0f) - 0.5f;
        panel.pitchDrawPoints.push_back (point);
        panel.applyPitchDrawing (true, false, point.time);
    }

    const std::vector<float>& workingPitch() { return doc.getSource (0)->pitch; }
    const std::vector<float>& storedPitch() { return doc.getSource (0)->basePitch; }

    std::unique_ptr<juce::PropertiesFile> settings = makeSettings();
    // Has to come after settings, whose pointer it takes, and before the references below, which
    // lead into its editor.
    PluginBase base { nullptr, settings.get() };
    MainComponent& editor = base.editor;
    Arrangement& doc = editor.getArrangement();
    TrackPanel& panel = editor.getTrackPanel();
};

TEST_F (PlugInUndo, UndoInPitchDrawingTakesTheStrokesBackBeforeTheDocumentsSteps)
{
    // The document's newest step is not a note edit: a main-voice volume change.
    EditRecord volume;
    volume.kind = editMainVolume;
    volume.valueBefore = 80.0f;
    volume.valueAfter = 55.0f;
    doc.pushUndoStep ({ volume }, -1);

    panel.editMode = TrackPanel::pitchDrawingMode;
    for (const int frame : { 60, 140, 220 })
        drawStroke (frame);
    ASSERT_EQ (panel.drawingHistoryIndex, 2);
    // A copy, because the undo that follows changes the panel's points.
    const auto afterTwoStrokes = panel.drawingHistory[1].points;

    EXPECT_EQ (undoName (EditorCommand::undo), "Undo " + doc.getEditName (editPitchDrawing, false));
    EXPECT_TRUE (perform (EditorCommand::undo));
    // The undo takes back one stroke, index 2 to 1, and leaves the document's index where it was.
    EXPECT_EQ (panel.drawingHistoryIndex, 1);
    EXPECT_EQ (panel.pitchDrawPoints.size(), afterTwoStrokes.size());
    EXPECT_EQ (doc.getUndoIndex(), 0);
    // Still 100, the value of a new editor: the step was pushed without being applied, and undoing
    // a stroke must not touch it.
    EXPECT_FLOAT_EQ (editor.getVolumePercent(), 100.0f);   // untouched

    perform (EditorCommand::undo);
    perform (EditorCommand::undo);
    EXPECT_EQ (panel.drawingHistoryIndex, -1);
    EXPECT_TRUE (panel.pitchDrawPoints.empty());
    // With the strokes gone the working curve has to equal the stored one exactly.
    EXPECT_EQ (workingPitch(), storedPitch());
    EXPECT_EQ (doc.getUndoIndex(), 0);

    // The strokes are all back: the next undo is the document's.
    EXPECT_EQ (undoName (EditorCommand::undo), "Undo " + doc.getEditName (editMainVolume, false));
    perform (EditorCommand::undo);
    EXPECT_EQ (doc.getUndoIndex(), -1);
    EXPECT_FLOAT_EQ (editor.getVolumePercent(), 80.0f);

    // Redo brings the document's step back first, then the strokes, and names each.
    EXPECT_EQ (undoName (EditorCommand::redo), "Redo " + doc.getEditName (editMainVolume, false));
    perform (EditorCommand::redo);
    EXPECT_EQ (doc.getUndoIndex(), 0);
    // The first redo is used up by the document's step; the strokes wait for the next one.
    EXPECT_TRUE (panel.pitchDrawPoints.empty());
    EXPECT_EQ (undoName (EditorCommand::redo), "Redo " + doc.getEditName (editPitchDrawing, false));
    perform (EditorCommand::redo);
    EXPECT_EQ (panel.drawingHistoryIndex, 0);
    EXPECT_EQ (panel.pitchDrawPoints.size(), 1u);
    EXPECT_NE (workingPitch(), storedPitch());
}

TEST_F (PlugInUndo, AnOpenPitchCorrectionIsDiscardedBeforeAnyStep)
{
    EditRecord volume;
    volume.kind = editMainVolume;
    volume.valueBefore = 80.0f;
    volume.valueAfter = 55.0f;
    doc.pushUndoStep ({ volume }, -1);

    // The correction panel open, its preview moving every note to its semitone.
    panel.editMode = TrackPanel::pitchAmplitudeMode;
    panel.showAutoPitchCorrectPanel();
    ASSERT_TRUE (panel.getAutoPitchCorrectPanel().isVisible());
    panel.applyAutoPitchCorrection (true, false, false, -1, false, 0.0f, 0.0f, 1.0f);
    // Makes sure the preview changed the curve, as the comparison after the undo would prove
    // nothing otherwise.
    ASSERT_NE (workingPitch(), storedPitch());

    perform (EditorCommand::undo);
    EXPECT_FALSE (panel.getAutoPitchCorrectPanel().isVisible());
    EXPECT_EQ (workingPitch(), storedPitch());
    // One command did both things: it dropped the preview and undid the volume step.
    EXPECT_EQ (doc.getUndoIndex(), -1);
    EXPECT_FLOAT_EQ (editor.getVolumePercent(), 80.0f);

    // So for redo.
    panel.showAutoPitchCorrectPanel();
    panel.applyAutoPitchCorrection (true, false, false, -1, false, 0.0f, 0.0f, 1.0f);
    perform (EditorCommand::redo);
    EXPECT_FALSE (panel.getAutoPitchCorrectPanel().isVisible());
    EXPECT_EQ (workingPitch(), storedPitch());
    EXPECT_EQ (doc.getUndoIndex(), 0);
}

TEST_F (PlugInUndo, UndoingAnAudioTransferClearsTheNoteSelectionAndRedoKeepsIt)
{
    EditRecord transfer;
    transfer.kind = editAudioTransfer;
    transfer.endFrame = -1;
    transfer.before = { 0.0f, 1.0f };
    transfer.after = { 0.0f, 2.0f };
    doc.pushUndoStep ({ transfer }, -1);
    panel.selection.addToSelection (2);
    panel.selection.addToSelection (3);

    perform (EditorCommand::undo);
    EXPECT_EQ (panel.selection.getNumSelected(), 0);

    // One note is selected again, so that the redo has a selection it could lose.
    panel.selection.addToSelection (2);
    perform (EditorCommand::redo);
    EXPECT_EQ (panel.selection.getNumSelected(), 1);
}

TEST (RenderSlots, TheMostSpansOpenAtOnce)
{
    EXPECT_EQ (countRenderSlots ({}), 0);
    EXPECT_EQ (countRenderSlots ({ { 0.0, 1.0 } }), 1);
    EXPECT_EQ (countRenderSlots ({ { 0.0, 1.0 }, { 2.0, 3.0 } }), 1);
    // Spans that just touch count as open together: at 1.0 the first has not yet closed when the
    // second opens.
    EXPECT_EQ (countRenderSlots ({ { 0.0, 1.0 }, { 1.0, 3.0 } }), 2);
    // All three are open from 1.5 to 2.0.
    EXPECT_EQ (countRenderSlots ({ { 0.0, 3.0 }, { 1.0, 2.0 }, { 1.5, 4.0 } }), 3);
}

TEST_F (UndoRefresh, ClipsThatOverlapOnlyThroughTheirTailsStillNeedTwoEngineSets)
{
    // Clip 0 ends at 1.0 s; its tail, priming and the 0.18 s lead reach past 1.1 s, where clip 1
    // starts.
    auto& first = editor.addPlayer (0, 44100.0, 1.0);
    auto& second = editor.addPlayer (1, 44100.0, 2.0);
    // 4096 samples are about 0.093 s, so the tail alone ends near 1.093 s, short of clip 1 at 1.1
    // s. With the 0.18 s lead the span passes 1.27 s, and the two overlap.
    first.tailLength = 4096;
    second.clipStart = (int) (1.1 * 44100.0);
    editor.prepareTrackRendering();
    EXPECT_EQ (editor.getRenderState().getNumEngineSets(), 2);

    second.clipStart = 44100 * 2;
    // The player's field was changed directly, so the engine sets have to be worked out again. A
    // start at 2.0 s is clear of the first clip's span, and one set serves both.
    editor.prepareTrackRendering();
    EXPECT_EQ (editor.getRenderState().getNumEngineSets(), 1);
}

} // namespace harlune::test
