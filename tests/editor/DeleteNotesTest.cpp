// Delete Notes in a plug-in editor: cut ranges, kept pieces, new clips on source copies, one undo
// step, and undo bringing everything back.

#include "EditorTestSupport.h"

#include "editor/EditorCommands.h"

#include <gtest/gtest.h>

namespace harlune::test
{
namespace
{

constexpr double rate = 44100.0;

/** A source of 200 frames with ten notes of 15 frames, 3 frames apart, from frame 10. */
void addNotedClip (MainComponent& editor, int32_t id, std::vector<NoteRange> notes = {})
{
    auto& arrangement = editor.getArrangement();
    // Source and clip go in under one hold of the document lock, so other holders of it see both
    // or neither.
    const juce::ScopedLock sl (editor.getDocumentLock());
    auto source = makeSteadyAnalysis (arrangement, id, 200, rate);
    if (notes.empty())
        for (int k = 0; k < 10; ++k)
            notes.push_back ({ 10 + 18 * k, 10 + 18 * k + 15, 60.0f, true, false });
    source->notes = notes;
    arrangement.insertSource (id, std::move (source));
    // Ends at the time of the last frame, 199, not one hop after it.
    arrangement.addClip (id, std::make_unique<Clip> (arrangement, id, 0.0, 199 * 256 / rate, 0.0, 1.0, "clip"));
}

// The selection holds indices into the panel's note cache, not note numbers of a clip, so each
// note is looked up by clip and number. The cache has to be rebuilt before this call; a note it
// does not hold is passed over silently.
void select (MainComponent& editor, int32_t clipId, std::initializer_list<int> notes)
{
    auto& panel = editor.getTrackPanel();
    for (size_t i = 0; i < panel.noteClipIds.size(); ++i)
        for (int n : notes)
            if (panel.noteClipIds[i] == clipId && panel.noteIndices[i] == n)
                panel.selection.addToSelection ((int) i);
}

float frameTime (const MainComponent& editor, int32_t clipId, int frame)
{
    // The clip has to exist, as the result of getClip is used at once. The cast only gives access
    // to the arrangement for reading.
    return const_cast<MainComponent&> (editor).getArrangement().getClip (clipId)->timeAtFrame (frame);
}

TEST (DeleteNotes, NotesThreeFourAndSevenLeaveThreePiecesTwoOfThemNewClipsOnSourceCopies)
{
    auto settings = makeSettings();
    PluginBase base (nullptr, settings.get());
    auto& e = base.editor;
    auto& arrangement = e.getArrangement();
    addNotedClip (e, 0);
    e.getTrackPanel().rebuildNoteCache();
    // A copy, because the deletion shortens this clip in place and undo is compared with its old
    // values.
    const auto original = *arrangement.getClip (0);
    const auto& notes = arrangement.getSource (0)->notes;
    // Taken before the deletion. Notes 3 and 4 are neighbours, so the unvoiced frames 79 to 82
    // between them go too and one cut runs from frame 64 to 97. The second cut, note 7, runs from
    // 136 to 151, which leaves 97 to 136 as the middle piece.
    const float cutStart = frameTime (e, 0, notes[3].start), gapStart = frameTime (e, 0, notes[4].end);
    const float gapEnd = frameTime (e, 0, notes[7].start), cutEnd = frameTime (e, 0, notes[7].end);

    select (e, 0, { 3, 4, 7 });
    ASSERT_EQ (e.getTrackPanel().selection.getNumSelected(), 3);
    EXPECT_TRUE (base.commandManager.invokeDirectly (EditorCommand::deleteNotes, false));

    ASSERT_EQ (arrangement.getNumUndoSteps(), 1);
    const auto& step = arrangement.getUndoStep (0);
    ASSERT_EQ (step.records.size(), 1u);
    const auto& r = step.records[0];
    EXPECT_EQ (r.kind, editDeleteNotes);
    EXPECT_EQ (r.id, 0);
    EXPECT_EQ (r.endFrame, -1);
    // Holds 1 here, where clip 0 lives on as the first piece, and 0 in the next test, where a clip
    // goes completely. extraAfter lists the ids of the new clips.
    EXPECT_EQ (r.extraBefore, (std::vector<int32_t> { 1 }));
    EXPECT_EQ (r.extraAfter, (std::vector<int32_t> { 1, 2 }));
    // The two values reach from the start of the first cut to the end of the last, across the
    // piece kept between them.
    EXPECT_FLOAT_EQ (r.valueBefore, cutStart);
    EXPECT_FLOAT_EQ (r.valueAfter, cutEnd);

    // Three pieces: the clip up to note 3, and two new clips on their own source copies.
    ASSERT_EQ (arrangement.clips.size(), 3u);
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
    // Each new piece has a source of its own, shared neither with clip 0 nor with the other piece.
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
        // The clip works out its last frame itself, so the closing note can be fitted to it only
        // after the clip exists. This comes before the cache is rebuilt, and it makes the two
        // notes cover the whole clip.
        notes.back().end = arrangement.getClip (1)->lastFrame;
    }
    e.getTrackPanel().rebuildNoteCache();

    select (e, 0, { 5 });
    select (e, 1, { 0, 1 });
    e.deleteSelectedNotes();

    ASSERT_EQ (arrangement.getNumUndoSteps(), 1);
    const auto& records = arrangement.getUndoStep (0).records;
    // One record for each clip touched, both in the same undo step.
    ASSERT_EQ (records.size(), 2u);
    EXPECT_EQ (records[1].id, 1);
    EXPECT_EQ (records[1].extraBefore, (std::vector<int32_t> { 0 }));
    // This also shows that the new piece of clip 0 did not take over the id of the removed clip.
    EXPECT_EQ (arrangement.getClip (1), nullptr);
    EXPECT_EQ (arrangement.removedClips.count (1), 1u);
    EXPECT_EQ (arrangement.clips.size(), 2u);   // clip 0 and its second piece

    e.undoSteps (1);
    EXPECT_NE (arrangement.getClip (1), nullptr);
    EXPECT_EQ (arrangement.clips.size(), 2u);   // clips 0 and 1 again
    EXPECT_NE (arrangement.getClip (0), nullptr);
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
    panel.noteHidden[4] = true;   // overlaps a covered range of its clip

    // Notes cannot be selected in this mode, so the command runs but leaves the selection empty.
    panel.editMode = TrackPanel::pitchDrawingMode;
    EXPECT_TRUE (base.commandManager.invokeDirectly (EditorCommand::selectAllNotes, false));
    EXPECT_EQ (panel.selection.getNumSelected(), 0);

    panel.editMode = TrackPanel::timingMode;
    // Even in a mode that selects notes, nothing is selected while the mouse is held down. The
    // same call after the release takes 9 of the 10 notes, all but the hidden one.
    panel.mousePressed = true;
    e.selectAllNotes();
    EXPECT_EQ (panel.selection.getNumSelected(), 0);
    panel.mousePressed = false;

    e.selectAllNotes();
    EXPECT_EQ (panel.selection.getNumSelected(), 9);
    EXPECT_FALSE (panel.selection.isSelected (4));
}

} // namespace
} // namespace harlune::test
