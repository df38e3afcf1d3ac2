// Pitch drawing mode: free frames, lead-in knots, confirm and discard, and the panel's undo and
// redo through the drawing's snapshots.

#include "GestureTestSupport.h"

namespace harlune
{
namespace
{

constexpr auto left = juce::ModifierKeys::leftButtonModifier;
constexpr auto right = juce::ModifierKeys::rightButtonModifier;

// Puts the panel into pitch drawing mode before a test touches it. The tests then take one of two
// routes: they write pitchDrawPoints directly with pointAt, which skips the mouse code, or they
// click at a position from at, which runs hit testing, snapshots and the preview. The second route
// is needed wherever drawingHistory or the working curve is checked.
struct Drawing : test::GestureFixture
{
    Drawing() { p().editMode = TrackPanel::pitchDrawingMode; }

    /** The panel position that places a point at frame f, d semitones above the stored curve
        (the point sits 4 pixels left of and above the mouse). */
    juce::Point<float> at (int f, float d)
    {
        const float t = arrangement.getClip (1)->timeAtFrame (f);
        // Rows count downwards from highestPitch, and the half row puts a pitch in the middle of
        // its row. With highestPitch 72, a stored pitch of 60 and d = 1 the row is 72 - 61 - 0.5 =
        // 10.5, which at 16 pixels per semitone gives y = 168, plus 4 for the mouse offset.
        const float row = (float) p().highestPitch - (source().basePitch[(size_t) f] + d) - 0.5f;
        return { t * p().pixelsPerSecond + 4.0f, row * p().pixelsPerSemitone + 4.0f };
    }

    // The move comes first so that the panel's hover state belongs to q when the press arrives.
    // Releasing at the same place keeps this a click and not a drag.
    void click (juce::Point<float> q, juce::ModifierKeys mods = left)
    {
        mouse.move (q.x, q.y);
        mouse.press (q.x, q.y, mods);
        mouse.release (q.x, q.y);
    }

    // Sets frame and time as a matching pair but leaves row alone, so a test that depends on the
    // point's height has to fill it in, as the lead-in test does.
    PitchDrawPoint pointAt (int frame)
    {
        PitchDrawPoint point;
        point.frame = frame;
        point.time = arrangement.getClip (1)->timeAtFrame (frame);
        return point;
    }
};

TEST (PitchDrawing, APointOnAUsedFrameMovesToTheNearestFreeOneEarlierFirst)
{
    Drawing f;
    auto& p = f.p();
    // No click has picked a clip in this test, so the current clip is set by hand.
    p.currentClipId = 1;
    const float t100 = f.arrangement.getClip (1)->timeAtFrame (100);
    p.pitchDrawPoints = { f.pointAt (100) };
    // The -1 stands for a point that has no frame yet. Frames 99 and 101 are equally near to the
    // taken 100, and the earlier one wins.
    EXPECT_EQ (p.findFreeDrawFrame (1, -1, t100), 99);
    EXPECT_EQ (p.findFreeDrawFrame (1, 100, t100), 100);   // its own frame
    p.pitchDrawPoints = { f.pointAt (99), f.pointAt (100) };
    // With 99 and 100 taken, 101 is one frame away and 98 is two, so distance counts before
    // direction.
    EXPECT_EQ (p.findFreeDrawFrame (1, -1, t100), 101);
    p.pitchDrawPoints = { f.pointAt (0) };
    // Nothing lies before frame 0, so the search can only go forward.
    EXPECT_EQ (p.findFreeDrawFrame (1, -1, 0.0f), 1);
}

TEST (PitchDrawing, TheLeadInGrowsWithTheDistanceFromTheStoredCurve)
{
    // Past the threshold the lead-in is 6.5 frames per semitone of distance. The last two cases
    // are both 2 semitones at different zooms, 32 / 16 and 70 / 35, and both give 13. The
    // threshold itself is in pixels and is tighter in the pitch track view, which is why 6 pixels
    // falls on either side of it.
    struct Case { float pixelsPerSemitone; float offsetPx; bool pitchTrackView; int leadIn; };
    const Case cases[] = {
        { 16.0f, 6.0f, false, 1 },   // within 6.5 pixels: on the curve
        { 16.0f, 6.0f, true, 2 },    // beyond 5.5 pixels: round (6.5 x 6 / 16)
        { 16.0f, 32.0f, false, 13 }, // 2 semitones
        { 35.0f, 70.0f, false, 13 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.pixelsPerSemitone << " " << c.offsetPx << " " << c.pitchTrackView);
        Drawing f;
        auto& p = f.p();
        p.pixelsPerSemitone = c.pixelsPerSemitone;
        p.pitchTrackView = c.pitchTrackView;
        p.currentClipId = 1;
        auto point = f.pointAt (150);
        // A smaller row is a higher pitch, so subtracting the offset lifts the point above the
        // stored curve. Dividing by pixelsPerSemitone turns the case's pixels into rows.
        point.row = (float) p.highestPitch - f.source().basePitch[150] - 0.5f - c.offsetPx / c.pixelsPerSemitone;
        p.pitchDrawPoints = { point };
        p.applyPitchDrawing (false, false, 0.0f);
        // The calls to front and back below are undefined on an empty curve, so the test must stop
        // here if nothing was drawn.
        ASSERT_FALSE (p.drawnCurve.empty());
        EXPECT_EQ (p.drawnCurve.front().first, 150 - c.leadIn);
        // The closing knot's frame is left out of the curve. A lead-in of 13 covers frames 137 to
        // 162, and a lead-in of 1 covers just 149 and 150.
        EXPECT_EQ (p.drawnCurve.back().first, 150 + c.leadIn - 1);
    }
}

TEST (PitchDrawing, APointDraggedPastTheClipsEndStopsThere)
{
    Drawing f;
    const auto q = f.at (380, 0.5f);
    f.mouse.move (q.x, q.y);
    f.mouse.press (q.x, q.y);
    // The press both creates the point and makes it the active one, so the drag below moves this
    // point and adds no second one.
    ASSERT_EQ (f.p().activeDrawPoint, 0);
    const float end = (float) f.arrangement.getClip (1)->getClipEnd();
    f.mouse.drag (end * f.p().pixelsPerSecond + 80.0f, q.y);
    ASSERT_EQ (f.p().pitchDrawPoints.size(), 1u);
    const auto& point = f.p().pitchDrawPoints.front();
    EXPECT_LE (point.time, end);
    EXPECT_GE (point.frame, 398);
    // The frame indexes per-frame arrays such as basePitch, so it has to stay below the frame
    // count even when the mouse is 80 pixels past the end.
    EXPECT_LT (point.frame, f.source().getFrameCount());
}

TEST (PitchDrawing, ConfirmIsOneStepOfTheCurrentClip)
{
    Drawing f;
    f.click (f.at (100, 1.0f));
    f.click (f.at (140, 2.0f));
    ASSERT_EQ (f.p().pitchDrawPoints.size(), 2u);
    EXPECT_EQ (f.p().currentClipId, 1);
    // A pending drawing lives in the panel's own snapshots; the arrangement gets no undo step
    // until the commit.
    EXPECT_EQ (f.arrangement.getNumUndoSteps(), 0);
    EXPECT_EQ (f.p().drawingHistoryIndex, 1);
    // This is a copy, taken while basePitch is untouched, so it still holds the old curve after
    // the commit.
    const auto stored = f.source().basePitch;
    EXPECT_NE (f.source().pitch, stored);   // the working curve previews the drawing
    const auto working = f.source().pitch;

    f.p().commitPendingEdit();
    ASSERT_EQ (f.arrangement.getNumUndoSteps(), 1);
    EXPECT_EQ (f.lastStep().records.front().kind, editPitchDrawing);
    EXPECT_EQ (f.lastStep().clipId, 1);
    // The commit stores exactly what the preview showed.
    EXPECT_EQ (f.source().basePitch, working);
    EXPECT_TRUE (f.p().pitchDrawPoints.empty());
    EXPECT_EQ (f.p().drawingHistoryIndex, -1);
    EXPECT_EQ (f.source().pendingFirst, -1);

    // The commit emptied the drawing history, so this undo goes straight to the arrangement's
    // step.
    f.p().undoEditStep (false);
    EXPECT_EQ (f.source().basePitch, stored);
}

TEST (PitchDrawing, DiscardOrAModeChangeRestoresTheWorkingCurve)
{
    for (const bool byModeChange : { false, true })
    {
        SCOPED_TRACE (byModeChange);
        Drawing f;
        const auto stored = f.source().basePitch;
        f.click (f.at (100, 1.5f));
        // Unless the click really changed the working curve, the restore checks below would pass
        // without proving anything.
        ASSERT_NE (f.source().pitch, stored);
        if (byModeChange)
            f.p().arrangementChanged (false, false, true);   // like every mode change, drops the pending edit first
        else
            f.p().discardPendingEdit();
        EXPECT_EQ (f.source().pitch, stored);
        EXPECT_EQ (f.source().basePitch, stored);
        EXPECT_TRUE (f.p().pitchDrawPoints.empty());
        EXPECT_EQ (f.arrangement.getNumUndoSteps(), 0);
    }
}

TEST (PitchDrawing, ARightClickOnTheOnlyPointDiscardsTheDrawing)
{
    Drawing f;
    const auto stored = f.source().basePitch;
    const auto q = f.at (100, 1.5f);
    f.click (q);
    ASSERT_EQ (f.p().pitchDrawPoints.size(), 1u);
    // The point sits 4 pixels left of and above the click that made it, so the mouse has to move
    // there before the right press can hit it.
    f.mouse.move (q.x - 4.0f, q.y - 4.0f);   // over the point's box
    ASSERT_EQ (f.p().activeDrawPoint, 0);
    f.mouse.press (q.x - 4.0f, q.y - 4.0f, right);
    f.mouse.release (q.x - 4.0f, q.y - 4.0f);
    EXPECT_TRUE (f.p().pitchDrawPoints.empty());
    EXPECT_EQ (f.source().pitch, stored);
}

TEST (PanelUndo, UndoWalksTheDrawingBackBeforeTheDocumentAndRedoTheOtherWay)
{
    Drawing f;
    // One document step to reach.
    f.arrangement.toggleSelectedNotesMute ({ { 0, { 1 } } }, 1);
    // The undo index names the last applied step: 0 is the first step, and -1 means none is
    // applied.
    ASSERT_EQ (f.arrangement.getUndoIndex(), 0);

    f.click (f.at (100, 1.0f));
    f.click (f.at (140, 2.0f));
    ASSERT_EQ (f.p().drawingHistory.size(), 2u);
    ASSERT_EQ (f.p().drawingHistoryIndex, 1);

    f.p().undoEditStep (false);
    EXPECT_EQ (f.p().drawingHistoryIndex, 0);
    EXPECT_EQ (f.p().pitchDrawPoints.size(), 1u);
    EXPECT_EQ (f.arrangement.getUndoIndex(), 0);

    f.p().undoEditStep (false);
    // Index -1 is the state before the first snapshot. It takes an undo of its own, and the
    // arrangement's step is still applied after it.
    EXPECT_EQ (f.p().drawingHistoryIndex, -1);
    EXPECT_TRUE (f.p().pitchDrawPoints.empty());
    EXPECT_EQ (f.arrangement.getUndoIndex(), 0);

    f.p().undoEditStep (false);
    EXPECT_EQ (f.arrangement.getUndoIndex(), -1);

    // Redo takes the document's step first, then the drawing's snapshots.
    f.p().redoEditStep (false);
    EXPECT_EQ (f.arrangement.getUndoIndex(), 0);
    EXPECT_TRUE (f.p().pitchDrawPoints.empty());
    f.p().redoEditStep (false);
    // The snapshots outlived the undo of the arrangement's step. One redo brings back one
    // snapshot, so the point at frame 140 would need another.
    EXPECT_EQ (f.p().drawingHistoryIndex, 0);
    EXPECT_EQ (f.p().pitchDrawPoints.size(), 1u);
}

TEST (PanelUndo, MemoryUsage)
{
    Drawing f;
    EXPECT_EQ (f.p().getUndoMemoryUsage(), 0);

    EditRecord r;
    r.kind = editNotePitch;
    r.before.assign (100, 0.0f);
    r.after.assign (100, 0.0f);
    f.arrangement.pushUndoStep ({ r }, 1);
    // The two arrays take 2 x 100 x 4 = 800 bytes, and the other 36 are counted on top of them.
    EXPECT_EQ (f.p().getUndoMemoryUsage(), 836);

    // A pending drawing's snapshots count 24 bytes a point in pitch drawing mode only.
    f.click (f.at (100, 1.0f));
    EXPECT_EQ (f.p().getUndoMemoryUsage(), 836 + 24);
    // Assigning the field directly leaves the drawing pending, where a real mode change would drop
    // it, so the difference comes from the mode alone.
    f.p().editMode = TrackPanel::pitchAmplitudeMode;
    EXPECT_EQ (f.p().getUndoMemoryUsage(), 836);
}

} // namespace
} // namespace harlune
