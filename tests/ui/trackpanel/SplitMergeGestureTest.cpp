// Notes +/- mode: merge candidates, splits at the press, splits on the pitch curve, merge undo.

#include "GestureTestSupport.h"

namespace harlune
{
namespace
{

constexpr auto left = juce::ModifierKeys::leftButtonModifier;

// Runs the panel in notes +/- mode, where a move decides what the next press will do: just right
// of a note's edge it sets a merge candidate, and inside a note or near its pitch curve it
// prepares a split. The tests therefore move first, check the hover state or tooltip, and then
// press.
struct SplitMerge : test::GestureFixture
{
    SplitMerge() { p().editMode = TrackPanel::notesPlusMinusMode; }

    // Returns a copy, so a rectangle taken before a split or merge stays usable after the panel
    // has rebuilt its bounds.
    juce::Rectangle<int> note (int k) { return p().noteBounds[(size_t) k]; }
};

TEST (SplitMergeGestures, AMergeCandidateLiesCloserThanTenPixelsToTheRightEdge)
{
    SplitMerge f;
    const auto r = f.note (2);
    f.mouse.move ((float) r.getRight() + 9.0f, (float) r.getCentreY());
    // The limit is strict: 9 pixels from the edge still counts and 10 does not.
    EXPECT_EQ (f.p().mergeCandidateNote, 2);
    EXPECT_EQ (f.p().getTooltip(), "Merge Notes");
    f.mouse.move ((float) r.getRight() + 10.0f, (float) r.getCentreY());
    EXPECT_EQ (f.p().mergeCandidateNote, -1);
}

TEST (SplitMergeGestures, ASourcesLastNoteNeverMerges)
{
    SplitMerge f;
    // A second source whose clip follows right after the first.
    auto& other = f.addSource (1, std::make_unique<TrackAnalysis> (test::makeRecord (400, test::gestureNotes)));
    other.owner = &f.arrangement;
    f.addClip (2, 1, 400 * other.frameDuration + 0.001, 0.0, 400 * other.frameDuration);
    f.p().updateTimelineLength();
    f.settle();
    f.p().rebuildNoteCache();
    // Six notes come from each source, so indices 0 to 5 belong to the first clip and note 5 is
    // its source's last.
    ASSERT_EQ (f.p().noteBounds.size(), 12u);

    const auto r = f.note (5);
    // One pixel is well within merging distance, so distance cannot be the reason for the missing
    // candidate.
    f.mouse.move ((float) r.getRight() + 1.0f, (float) r.getCentreY());
    EXPECT_EQ (f.p().mergeCandidateNote, -1);
    EXPECT_NE (f.p().getTooltip(), "Merge Notes");
}

TEST (SplitMergeGestures, ASplitHappensAtThePressPosition)
{
    SplitMerge f;
    const auto r = f.note (2);
    const float x = (float) r.getX() + (float) r.getWidth() * 0.3f, y = (float) r.getCentreY();
    // Worked out before the press, because the split changes the notes that the position refers
    // to.
    const int frame = f.arrangement.getClip (1)->frameAtTime (x / f.p().pixelsPerSecond);
    f.mouse.move (x, y);
    ASSERT_EQ (f.p().getTooltip(), "Split Note");
    f.mouse.press (x, y, left);
    // The drag moves 30 pixels on before the release. If the split used the release position, the
    // frame checks below would fail.
    f.mouse.drag (x + 30.0f, y + 5.0f);
    f.mouse.release (x + 30.0f, y + 5.0f);

    ASSERT_EQ (f.arrangement.getNumUndoSteps(), 1);
    EXPECT_EQ (f.lastStep().records.front().kind, editNoteSplit);
    EXPECT_EQ (f.lastStep().clipId, 1);
    ASSERT_EQ (f.source().notes.size(), 7u);
    // Both halves share the split frame, so no gap or overlap appears between them.
    EXPECT_EQ (f.source().notes[2].end, frame);
    EXPECT_EQ (f.source().notes[3].start, frame);
}

TEST (SplitMergeGestures, AClickNearThePitchCurveOutsideTheNoteSplits)
{
    SplitMerge f;
    // The curve runs 3 semitones above note 2's rectangle.
    for (int j = 115; j < 165; ++j)
        f.source().pitch[(size_t) j] += 3.0f;
    // The curve was changed behind the panel's back, so its cached note data has to be rebuilt
    // before any hit testing.
    f.p().rebuildNoteCache();
    const auto r = f.note (2);
    const float x = (float) r.getCentreX();
    const int frame = f.arrangement.getClip (1)->frameAtTime (x / f.p().pixelsPerSecond);
    // Measures the curve's height up from the panel's bottom edge. A pitch of 63 with lowestPitch
    // 48 is 15.5 rows up, or 248 pixels at 16 pixels per semitone.
    const float curveY = (float) f.p().getHeight()
                       - (f.source().pitch[(size_t) frame] - (float) f.p().lowestPitch + 0.5f) * f.p().pixelsPerSemitone;
    // Makes sure the mouse position lies above the note's rectangle, so that a split can only come
    // from the curve.
    ASSERT_LT (curveY + 7.0f, (float) r.getY());

    f.mouse.move (x, curveY + 7.0f);
    EXPECT_TRUE (f.p().mouseOnPitchCurve);
    EXPECT_FALSE (f.p().mouseInHoveredNote);
    f.mouse.press (x, curveY + 7.0f, left);
    f.mouse.release (x, curveY + 7.0f);
    EXPECT_EQ (f.source().notes.size(), 7u);

    // The first fixture's note is already split, so the miss is tried on a fresh one. It is set up
    // the same way, which keeps x and curveY valid for it.
    SplitMerge g;
    for (int j = 115; j < 165; ++j)
        g.source().pitch[(size_t) j] += 3.0f;
    g.p().rebuildNoteCache();
    g.mouse.move (x, curveY - 30.0f);
    EXPECT_FALSE (g.p().mouseOnPitchCurve);
}

TEST (SplitMergeGestures, MergeThenUndoRestoresNotesAndTransitionsExactly)
{
    // Note 5 is left out because a source's last note has nothing to merge with.
    for (const int k : { 0, 2, 4 })
    {
        SCOPED_TRACE (k);
        SplitMerge f;
        // A copy of the whole analysis, since the merge changes notes, transitions and fade curves
        // together and undo has to bring back all of them.
        const TrackAnalysis before = f.source();
        const auto r = f.note (k);
        f.mouse.move ((float) r.getRight() + 3.0f, (float) r.getCentreY());
        ASSERT_EQ (f.p().mergeCandidateNote, k);
        f.mouse.press ((float) r.getRight() + 3.0f, (float) r.getCentreY(), left);
        f.mouse.release ((float) r.getRight() + 3.0f, (float) r.getCentreY());

        ASSERT_EQ (f.arrangement.getNumUndoSteps(), 1);
        EXPECT_EQ (f.lastStep().records.front().kind, editNoteMerge);
        EXPECT_EQ (f.lastStep().clipId, 1);
        ASSERT_EQ (f.source().notes.size(), 5u);
        // The merged note keeps index k and takes over its neighbour's end.
        EXPECT_EQ (f.source().notes[(size_t) k].end, before.notes[(size_t) k + 1].end);
        // The joined note must not fade out before its fade-in is over.
        EXPECT_LE (f.source().transitions[(size_t) k].fadeInEnd, f.source().transitions[(size_t) k].fadeOutStart);
        // Kept so that redo can be compared with the merge's own result, not just with a note
        // count.
        const TrackAnalysis merged = f.source();

        f.p().undoEditStep (false);
        EXPECT_EQ (f.source().notes, before.notes);
        EXPECT_EQ (f.source().transitions, before.transitions);
        EXPECT_EQ (f.source().baseTransitions, before.baseTransitions);
        EXPECT_EQ (f.source().fadeCurves, before.fadeCurves);

        f.p().redoEditStep (false);
        EXPECT_EQ (f.source().notes, merged.notes);
        EXPECT_EQ (f.source().transitions, merged.transitions);
        EXPECT_EQ (f.source().fadeCurves, merged.fadeCurves);
    }
}

} // namespace
} // namespace harlune
