// Delete Notes in a plug-in editor: cut ranges, kept pieces, new clips on source copies, one undo
// step, and undo bringing everything back.

#include "EditorTestSupport.h"

#include "foundation/GlobalThreadPool.h"
#include "support/Waiting.h"
#include "ui/editor/EditorCommands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace harlune::test
{
namespace
{

// Shared by the synthetic sources, the readers and the players, so one analysis frame of 256
// samples lasts 256 / 44100 s, about 5.8 ms, throughout.
constexpr double rate = 44100.0;

/** A source of 200 frames with ten notes of 15 frames, 3 frames apart, from frame 10, placed
    at the position. */
void addNotedClip (MainComponent& editor, int32_t id, std::vector<NoteRange> notes = {}, double position = 0.0)
{
    // The source goes in before the clip that names it by id, both under the document lock. 200
    // frames span 199 steps, so the clip lasts 199 * 256 / 44100 s, about 1.155 s.
    auto& arrangement = editor.getArrangement();
    const juce::ScopedLock sl (editor.getDocumentLock());
    auto source = makeSteadyAnalysis (arrangement, id, 200, rate);
    // An empty list stands for the ten default notes, from frames 10 to 25 up to 172 to 187, so a
    // clip without notes can't be asked for here.
    if (notes.empty())
        for (int k = 0; k < 10; ++k)
            notes.push_back ({ 10 + 18 * k, 10 + 18 * k + 15, 60.0f, true, false });
    source->notes = notes;
    arrangement.insertSource (id, std::move (source));
    arrangement.addClip (id, std::make_unique<Clip> (arrangement, id, position, position + 199 * 256 / rate, 0.0, 1.0, "clip"));
}

// Finds each note's place in the panel's note cache through the parallel clip id and note index
// lists, because the selection holds cache places and not note indices. The cache must be rebuilt
// first. Calls add to the selection, and a note that isn't in the cache is passed over silently.
void select (MainComponent& editor, int32_t clipId, std::initializer_list<int> notes)
{
    auto& panel = editor.getTrackPanel();
    for (size_t i = 0; i < panel.noteClipIds.size(); ++i)
        for (int n : notes)
            if (panel.noteClipIds[i] == clipId && panel.noteIndices[i] == n)
                panel.selection.addToSelection ((int) i);
}

// The clip must exist, since the pointer is used unchecked. Read the times before an edit, as
// deleting notes changes the clip they are measured in.
float frameTime (const MainComponent& editor, int32_t clipId, int frame)
{
    return const_cast<MainComponent&> (editor).getArrangement().getClip (clipId)->timeAtFrame (frame);
}

// Notes 3 and 4 cover frames 64 to 79 and 82 to 97, note 7 covers 136 to 151. The three frames
// between 3 and 4 go with them, so there are two cuts, 64 to 97 and 136 to 151, and the middle
// piece keeps notes 5 and 6.
TEST (DeleteNotes, NotesThreeFourAndSevenLeaveThreePiecesTwoOfThemNewClipsOnSourceCopies)
{
    auto settings = makeSettings();
    PluginBase base (nullptr, settings.get());
    auto& e = base.editor;
    auto& arrangement = e.getArrangement();
    addNotedClip (e, 0);
    e.getTrackPanel().rebuildNoteCache();
    // A copy by value, because the deletion trims the clip itself and the undo check needs its
    // former times.
    const auto original = *arrangement.getClip (0);
    const auto& notes = arrangement.getSource (0)->notes;
    const float cutStart = frameTime (e, 0, notes[3].start), gapStart = frameTime (e, 0, notes[4].end);
    const float gapEnd = frameTime (e, 0, notes[7].start), cutEnd = frameTime (e, 0, notes[7].end);

    select (e, 0, { 3, 4, 7 });
    // The helper skips notes it can't find, so the count shows that all three were selected.
    ASSERT_EQ (e.getTrackPanel().selection.getNumSelected(), 3);
    // With false the command runs before the call returns, so its results can be checked at once.
    EXPECT_TRUE (base.commandManager.invokeDirectly (EditorCommand::deleteNotes, false));

    ASSERT_EQ (arrangement.getNumUndoSteps(), 1);
    const auto& step = arrangement.getUndoStep (0);
    ASSERT_EQ (step.records.size(), 1u);
    const auto& r = step.records[0];
    EXPECT_EQ (r.kind, editDeleteNotes);
    EXPECT_EQ (r.id, 0);
    EXPECT_EQ (r.endFrame, -1);
    // This value is 1 here, where clip 0 lives on trimmed, and 0 in the next test, where the whole
    // clip goes. The list after it holds the ids of the new clips.
    EXPECT_EQ (r.extraBefore, (std::vector<int32_t> { 1 }));
    EXPECT_EQ (r.extraAfter, (std::vector<int32_t> { 1, 2 }));
    // The two values span from the first cut's start to the last cut's end, frames 64 to 151, with
    // the kept middle piece inside.
    EXPECT_FLOAT_EQ (r.valueBefore, cutStart);
    EXPECT_FLOAT_EQ (r.valueAfter, cutEnd);

    // Three pieces: the clip up to note 3, and two new clips on their own source copies.
    ASSERT_EQ (arrangement.clips.size(), 3u);
    // The tolerance of 1e-5 s is less than half a sample at 44100 Hz.
    EXPECT_NEAR (arrangement.getClip (0)->endTime, cutStart, 1e-5);
    const auto* second = arrangement.getClip (1);
    const auto* third = arrangement.getClip (2);
    ASSERT_NE (second, nullptr);
    ASSERT_NE (third, nullptr);
    EXPECT_EQ (second->name, "Clip 2");
    EXPECT_EQ (third->name, "Clip 3");
    EXPECT_NEAR (second->position, gapStart, 1e-5);
    EXPECT_NEAR (second->endTime, gapEnd, 1e-5);
    EXPECT_NEAR (third->position, cutEnd, 1e-5);
    // Neither new piece may share the source of clip 0 or of the other piece.
    EXPECT_NE (second->sourceId, 0);
    EXPECT_NE (third->sourceId, 0);
    EXPECT_NE (second->sourceId, third->sourceId);
    EXPECT_FLOAT_EQ (arrangement.getSource (second->sourceId)->timeShift, 0.0f);
    EXPECT_TRUE (e.getTrackPanel().selection.getNumSelected() == 0);

    // Undo: the clip as it was, the new clips gone to the waiting clips.
    e.undoSteps (1);
    ASSERT_EQ (arrangement.clips.size(), 1u);
    const auto* restored = arrangement.getClip (0);
    EXPECT_NEAR (restored->position, original.position, 1e-5);
    EXPECT_NEAR (restored->offset, original.offset, 1e-5);
    EXPECT_NEAR (restored->endTime, original.endTime, 1e-5);
    EXPECT_EQ (arrangement.removedClips.count (1), 1u);
    EXPECT_EQ (arrangement.removedClips.count (2), 1u);
}

// Clip 0 loses a note from its middle and stays as two pieces, while clip 1 loses everything. Both
// changes must land in one undo step with a record for each clip.
TEST (DeleteNotes, AWholeClipGoesToTheWaitingClipsAndTwoClipsMakeOneStep)
{
    auto settings = makeSettings();
    PluginBase base (nullptr, settings.get());
    auto& e = base.editor;
    auto& arrangement = e.getArrangement();
    addNotedClip (e, 0);
    // Clip 1's two notes cover its frames from first to last.
    addNotedClip (e, 1, { { 0, 100, 60.0f, true, false }, { 100, 199, 62.0f, true, false } });
    {
        auto& notes = arrangement.getSource (1)->notes;
        // The end is taken from the clip itself, so no frame is left over after the last note. A
        // remainder would be kept as a piece, and the clip would not go as a whole.
        notes.back().end = arrangement.getClip (1)->lastFrame;
    }
    e.getTrackPanel().rebuildNoteCache();

    select (e, 0, { 5 });
    // Adds to the selection made in clip 0, so one deletion handles both clips.
    select (e, 1, { 0, 1 });
    e.deleteSelectedNotes();

    ASSERT_EQ (arrangement.getNumUndoSteps(), 1);
    const auto& records = arrangement.getUndoStep (0).records;
    ASSERT_EQ (records.size(), 2u);
    EXPECT_EQ (records[1].id, 1);
    EXPECT_EQ (records[1].extraBefore, (std::vector<int32_t> { 0 }));
    // The new piece of clip 0 must not take id 1, although clip 1 leaves in the same step.
    EXPECT_EQ (arrangement.getClip (1), nullptr);
    EXPECT_EQ (arrangement.removedClips.count (1), 1u);
    EXPECT_EQ (arrangement.clips.size(), 2u);   // clip 0 and its second piece

    e.undoSteps (1);
    // The clip count is two before and after the undo, so only the ids tell the two states apart.
    EXPECT_NE (arrangement.getClip (1), nullptr);
    EXPECT_EQ (arrangement.clips.size(), 2u);   // clips 0 and 1 again
    EXPECT_NE (arrangement.getClip (0), nullptr);
}

TEST (DeleteNotes, AClipCoveredByAnotherStaysCoveredWhereTheyStillOverlap)
{
    auto settings = makeSettings();
    PluginBase base (nullptr, settings.get());
    auto& e = base.editor;
    auto& arrangement = e.getArrangement();
    // Clip 1 starts half a second into clip 0, which lies on top.
    addNotedClip (e, 0);
    // Clip 0 ends at about 1.155 s, so the overlap runs from 0.5 s to there. Clip 0's note 0 ends
    // at frame 25, about 0.145 s, well before it.
    addNotedClip (e, 1, {}, 0.5);
    {
        const juce::ScopedLock sl (e.getDocumentLock());
        // The covered ranges follow from the clips' places, so the clips are brought up to date
        // first, and the panel's note cache is rebuilt after both.
        arrangement.updateClips();
        arrangement.updateHiddenRanges();
    }
    auto& panel = e.getTrackPanel();
    panel.rebuildNoteCache();
    const auto covered = arrangement.getClip (1)->hiddenRanges;
    // Without a covered range and a hidden note to begin with, the comparisons below would hold
    // trivially.
    ASSERT_FALSE (covered.empty());
    const auto coveredNotes = std::count (panel.noteHidden.begin(), panel.noteHidden.end(), true);
    ASSERT_GT (coveredNotes, 0);

    // Clip 0's first note lies before the overlap: the overlap stays as it was.
    select (e, 0, { 0 });
    e.deleteSelectedNotes();
    ASSERT_EQ (arrangement.getNumUndoSteps(), 1);
    // The part of clip 0 over clip 1 now belongs to the new piece after the cut, so that piece has
    // to cover clip 1 just as clip 0 did.
    EXPECT_EQ (arrangement.getClip (1)->hiddenRanges, covered);
    EXPECT_EQ (std::count (panel.noteHidden.begin(), panel.noteHidden.end(), true), coveredNotes);

    // So after undo and redo.
    e.undoSteps (1);
    EXPECT_EQ (arrangement.getClip (1)->hiddenRanges, covered);
    e.redoSteps (1);
    EXPECT_EQ (arrangement.getClip (1)->hiddenRanges, covered);
}

TEST (DeleteNotes, TheTrimmedClipsPlayerPlaysWhatIsLeftOfIt)
{
    auto settings = makeSettings();
    PluginBase base (nullptr, settings.get());
    auto& e = base.editor;
    addNotedClip (e, 0);
    {
        // Silence is enough, as only the player's sample positions are compared.
        auto reader = std::make_unique<MemoryAudioReader> (std::vector<std::vector<float>> (1, std::vector<float> (200 * 256)), rate);
        AudioSourceEntry entry;
        // The raw pointer is taken before the reader is moved into the editor, since the moved
        // unique_ptr is null afterwards. The entry itself owns nothing.
        entry.reader = reader.get();
        entry.sourceId = 0;
        e.keepReader (std::move (reader));
        e.createTrackPlayer (0, entry, *e.getArrangement().getSource (0));
    }
    e.getTrackPanel().rebuildNoteCache();

    select (e, 0, { 0 });
    e.deleteSelectedNotes();
    const auto& clip = *e.getArrangement().getClip (0);
    const auto& player = *e.getTrackPlayers().at (0);
    // The clip counts in seconds and the player in whole samples. Clip 0 keeps frames 0 to 10, so
    // its end comes to about sample 2560.
    EXPECT_EQ (player.clipStart, roundHalfAwayFromZero (clip.position * rate));
    EXPECT_EQ (player.sourceOffset, roundHalfAwayFromZero (clip.offset * rate));
    EXPECT_EQ (player.clipEnd, roundHalfAwayFromZero (clip.getClipEnd() * rate));
    EXPECT_EQ (e.getTrackPlayers().count (1), 1u);   // the second piece has its own
}

TEST (DeleteNotes, NotesGoWhileThePoolRendersAndTheCallbackPlays)
{
    // The plug-in without a host document: the processing threads render the track for the
    // host's callback while notes are deleted, and the deletions undone and redone.
    GlobalThreadPool pool { 2 };
    auto settings = makeSettings();
    PluginBase base (nullptr, settings.get());
    auto& e = base.editor;
    e.preparePlayback (512, true, rate);

    constexpr int frames = 2400;
    std::vector<NoteRange> notes;
    // The last note ends at frame 2292 of 2400. Pitch 57 is an octave below A4, 220 Hz, the same
    // tone as the sine and the analysis below, so change them together.
    for (int k = 0; k < 60; ++k)
        notes.push_back ({ 20 + 38 * k, 20 + 38 * k + 30, 57.0f, true, false });
    std::vector<float> voice ((size_t) frames * 256);
    for (size_t i = 0; i < voice.size(); ++i)
        voice[i] = 0.3f * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (double) i / rate);
    {
        auto& arrangement = e.getArrangement();
        const juce::ScopedLock sl (e.getDocumentLock());
        auto source = makeSteadyAnalysis (arrangement, 0, frames, rate, 220.0f / (float) rate * 4096.0f);
        source->notes = notes;
        arrangement.insertSource (0, std::move (source));
    }
    auto reader = std::make_unique<MemoryAudioReader> (std::vector<std::vector<float>> { voice }, rate);
    AudioSourceEntry entry;
    entry.reader = reader.get();
    entry.end = entry.sourceEnd = (double) (frames - 1) * 256 / rate;
    entry.sourceId = 0;
    e.keepReader (std::move (reader));
    e.getSession().queueClipEntry (entry);
    e.rebuildTrackClips();
    ASSERT_EQ (e.getTrackPlayers().size(), 1u);

    e.setPlaying (true);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, heard { 0 };
    // Until the callback has heard the track, each block waits until the render step has queued
    // it: a host that ran ahead of a slow render step would hear nothing but silence.
    auto queued = [&] (int64_t position)
    {
        // The playback lock comes before each player's own lock, and both are let go between polls
        // so the render step can go on. A positioned player is ready for the block at 1024 once no
        // request is pending and its output reaches 1536.
        const juce::ScopedLock pl (e.getPlaybackLock());
        for (auto& [id, player] : e.getTrackPlayers())
        {
            const juce::ScopedLock sl (player->lock);
            if (player->positioned && (player->pendingRequest.pending.load() || player->outputPosition < position + 512))
                return false;
        }
        return true;
    };
    // No ASSERT may return between here and the join, because destroying a joinable std::thread
    // ends the whole program.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> out (2, 512);
        e.getSession().requestPlayPosition (0, -1, 0);
        for (int64_t position = 0; ! stop.load(); position += 512)
        {
            // The wait also ends on stop, so the join below can't hang on a track that is never
            // heard.
            if (heard.load() == 0)
                test::waitUntil ([&] { return stop.load() || queued (position); });
            // Cleared for each block, so the magnitude below measures this block alone.
            out.clear();
            e.getSession().renderTracks (juce::AudioSourceChannelInfo (out), nullptr, 0, position);
            blocks.fetch_add (1);
            if (out.getMagnitude (0, 0, 512) > 0.0f)
                heard.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    // The render step reaches the callback with audio before the notes go.
    EXPECT_TRUE (test::waitUntil ([&] { return heard.load() > 0; })) << blocks.load() << " blocks";
    auto& panel = e.getTrackPanel();
    for (int round = 0; round < 24; ++round)
    {
        panel.rebuildNoteCache();
        // Takes every seventh shown note from a start that changes by round. Round 0 finds 60
        // notes and takes 0, 7 and so on up to 56, nine in all.
        for (int i = round % 3; i < (int) panel.noteHidden.size(); i += 7)
            if (! panel.noteHidden[(size_t) i])
                panel.selection.addToSelection (i);
        e.deleteSelectedNotes();
        if (round % 4 == 3)
        {
            // Two steps back and one forward leave the document one step behind, so the next
            // deletion starts from an earlier state.
            e.undoSteps (2);
            e.redoSteps (1);
        }
        // The callback plays a few blocks of each state, however fast this machine runs.
        const int played = blocks.load();
        if (! test::waitUntil ([&] { return blocks.load() >= played + 2; }))
        {
            // Records the failure and leaves the loop instead of the test, so the thread is still
            // stopped and joined.
            ADD_FAILURE() << "the callback stopped in round " << round;
            break;
        }
    }
    // The thread uses the editor and these locals by reference, so it has to finish before
    // playback stops and they go out of scope.
    stop = true;
    audio.join();
    e.setPlaying (false);

    EXPECT_GT (e.getArrangement().clips.size(), 1u);
}

TEST (SelectAllNotes, SelectsEveryShownNoteInTheTwoNoteModesOnly)
{
    auto settings = makeSettings();
    PluginBase base (nullptr, settings.get());
    auto& e = base.editor;
    addNotedClip (e, 0);
    auto& panel = e.getTrackPanel();
    panel.rebuildNoteCache();
    ASSERT_EQ (panel.noteHidden.size(), 10u);
    // Set by hand in the cache, so a rebuild after this would lose it.
    panel.noteHidden[4] = true;   // overlaps a covered range of its clip

    panel.editMode = TrackPanel::pitchDrawingMode;
    EXPECT_TRUE (base.commandManager.invokeDirectly (EditorCommand::selectAllNotes, false));
    EXPECT_EQ (panel.selection.getNumSelected(), 0);

    panel.editMode = TrackPanel::timingMode;
    // A held mouse button blocks the selection even in a mode that allows it.
    panel.mousePressed = true;
    e.selectAllNotes();
    EXPECT_EQ (panel.selection.getNumSelected(), 0);
    panel.mousePressed = false;

    e.selectAllNotes();
    // Ten notes less the hidden one.
    EXPECT_EQ (panel.selection.getNumSelected(), 9);
    EXPECT_FALSE (panel.selection.isSelected (4));
}

} // namespace
} // namespace harlune::test
