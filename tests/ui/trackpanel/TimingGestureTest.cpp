// Timing mode: dragging note boundaries and clip starts, in the upper and the lower half.

#include "GestureTestSupport.h"

#include <cmath>

namespace harlune
{
namespace
{

constexpr auto left = juce::ModifierKeys::leftButtonModifier;

// Drives the timing mode through real drags. The height of the press selects the edit: in the
// upper half the note stretches and later frames move along, and in the lower half the boundary
// moves between its two neighbours. Boundaries are read from drawEndTimes, whose entry 0 is the
// clip's start, so the end of note k is entry k + 1. Tests that change times or rates directly
// must rebuild the note cache before they read it.
struct Timing : test::GestureFixture
{
    explicit Timing (int frames = 400, const std::vector<std::pair<int, int>>& notes = test::gestureNotes)
        : GestureFixture (frames, notes)
    {
        p().editMode = TrackPanel::timingMode;
    }

    // The panel scrolls inside its viewport, so its negated y is the top of the visible part. With
    // y at -200 and a viewport 400 pixels high, this gives 210 and lowerY gives 570.
    float upperY() { return (float) -p().getY() + 10.0f; }
    float lowerY() { return (float) (-p().getY() + p().viewport.getHeight() - 30); }

    /** The x of the end boundary of note k (draw entry k + 1 of the only clip). */
    float boundaryX (int k) { return p().drawEndTimes[(size_t) k + 1] * p().pixelsPerSecond; }

    /** Drags the boundary at x by dt seconds, pressing at y. */
    void dragBoundary (float x, float y, float dt, int steps = 1)
    {
        mouse.move (x, y);
        // A failed ASSERT leaves just this helper, not the test that called it, so the checks
        // after the call still run.
        ASSERT_NE (p().hoveredBoundary, -1);
        mouse.press (x, y, left);
        // The intermediate positions are offsets from x, not from the last position, so several
        // steps end at the same place as one.
        for (int i = 1; i <= steps; ++i)
            mouse.drag (x + dt * p().pixelsPerSecond * (float) i / (float) steps, y);
        mouse.release (x + dt * p().pixelsPerSecond, y);
    }
};

TEST (TimingGestures, UpperHalfStretchesTheNoteAndMovesEverythingAfter)
{
    Timing f;
    const auto before = f.source().baseFrameTimes;
    const float x = f.boundaryX (4);
    f.dragBoundary (x, f.upperY(), 0.1f, 3);

    // Repeats the mouse position's float arithmetic, so rounding in the added and subtracted x is
    // part of the expected shift.
    const float d = (x + 0.1f * f.p().pixelsPerSecond - x) / f.p().pixelsPerSecond;
    const auto& a = f.source();
    // Frames before note 4 must stay bit for bit the same, hence the exact comparison. Later ones
    // are sums of changed lengths and get a tolerance.
    for (int i = 0; i < 220; ++i)
        ASSERT_EQ (a.baseFrameTimes[(size_t) i], before[(size_t) i]) << i;
    for (int i = 260; i < 400; ++i)
        ASSERT_NEAR (a.baseFrameTimes[(size_t) i], before[(size_t) i] + d, 1.0e-5f) << i;
    EXPECT_GT (a.baseFrameLengths[230], 256);
    // Frames after the note move in time but keep their normal length of 256 samples.
    EXPECT_EQ (a.baseFrameLengths[270], 256);
    EXPECT_EQ (a.frameTimes, a.baseFrameTimes);

    ASSERT_EQ (f.arrangement.getNumUndoSteps(), 1);
    const auto& r = f.lastStep().records.front();
    EXPECT_EQ (r.kind, editTimingChange);
    EXPECT_EQ (f.lastStep().clipId, 1);
    EXPECT_EQ (r.index, 4);
    EXPECT_EQ (r.startFrame, 220);
    EXPECT_EQ (r.endFrame, 260);

    f.p().undoEditStep (false);
    EXPECT_EQ (f.source().baseFrameTimes, before);
}

TEST (TimingGestures, LaterFramesMoveByTheDragOverTheClipRate)
{
    Timing f;
    f.arrangement.getClip (1)->rate = 2.0;
    // The clip's end depends on its rate, so it is updated before the cache is rebuilt from the
    // clip.
    f.arrangement.getClip (1)->updateEndTime();
    f.p().rebuildNoteCache();
    const auto before = f.source().baseFrameTimes;
    f.dragBoundary (f.boundaryX (4), f.upperY(), 0.1f);
    // At rate 2 a drag of 0.1 s on the timeline is 0.1 / 2 = 0.05 s in the source.
    EXPECT_NEAR (f.source().baseFrameTimes[300] - before[300], 0.05f, 1.0e-4f);
}

TEST (TimingGestures, LowerHalfMovesTheBoundaryBetweenItsNeighbours)
{
    Timing f;
    const auto before = f.source().baseFrameTimes;
    f.dragBoundary (f.boundaryX (4), f.lowerY(), 0.02f);

    const auto& a = f.source();
    EXPECT_GT (a.baseFrameLengths[230], 256);   // note 4 grows
    EXPECT_LT (a.baseFrameLengths[280], 256);   // note 5 shrinks
    // Note 5 takes up the whole change, so from its end at frame 310 on no time may move.
    for (int i = 310; i < 400; ++i)
        ASSERT_EQ (a.baseFrameTimes[(size_t) i], before[(size_t) i]) << i;
    EXPECT_GT (a.baseFrameTimes[260], before[260]);
    ASSERT_EQ (f.arrangement.getNumUndoSteps(), 1);
    // A lower half edit is recorded with -1 here, where an upper half edit stores the note's end
    // frame.
    EXPECT_EQ (f.lastStep().records.front().endFrame, -1);
    EXPECT_EQ (f.lastStep().records.front().index, 4);
}

TEST (TimingGestures, SelectedNotesWidenTheLeftSpan)
{
    Timing f;
    for (const int k : { 2, 3, 4 })
        f.p().selection.addToSelection (k);
    f.dragBoundary (f.boundaryX (4), f.upperY(), 0.05f);
    ASSERT_EQ (f.arrangement.getNumUndoSteps(), 1);
    // The span starts at note 2, the first selected note, and not at frame 220 where the dragged
    // note begins.
    EXPECT_EQ (f.lastStep().records.front().startFrame, 120);
    EXPECT_GT (f.source().baseFrameLengths[125], 256);
    EXPECT_EQ (f.source().baseFrameLengths[115], 256);
}

TEST (TimingGestures, HalfAPixelOrLessIsNoEdit)
{
    Timing f;
    const auto before = f.source().frameTimes;
    const float x = f.boundaryX (4), y = f.upperY();
    f.mouse.move (x, y);
    f.mouse.press (x, y);
    // Exactly half a pixel is the largest move that still counts as no edit.
    f.mouse.drag (x + 0.5f, y);
    f.mouse.release (x + 0.5f, y);
    EXPECT_EQ (f.arrangement.getNumUndoSteps(), 0);
    EXPECT_EQ (f.source().frameTimes, before);
}

TEST (TimingGestures, ABoundaryIsHoveredCloserThanFivePixels)
{
    Timing f;
    const float x = f.boundaryX (2);
    f.mouse.move (x + 4.9f, f.upperY());
    // Note 2's end is draw entry 3, because entry 0 is the clip's start.
    EXPECT_EQ (f.p().hoveredBoundary, 3);
    f.mouse.move (x + 5.0f, f.upperY());
    EXPECT_EQ (f.p().hoveredBoundary, -1);
}

TEST (TimingGestures, AClipStartDragStopsAtTimeShiftZero)
{
    Timing f;
    // The base and the working value are set together, so the drag starts from a consistent state
    // with 0.05 s of room.
    f.source().baseTimeShift = f.source().timeShift = 0.05f;
    f.p().rebuildNoteCache();
    const float x = f.p().drawEndTimes[0] * f.p().pixelsPerSecond;
    // The drag asks for 0.3 s to the left, six times the room there is, so the shift has to stop
    // at zero.
    f.dragBoundary (x + 1.0f, f.upperY(), -0.3f);
    EXPECT_FLOAT_EQ (f.source().baseTimeShift, 0.0f);
    ASSERT_EQ (f.arrangement.getNumUndoSteps(), 1);
    EXPECT_EQ (f.lastStep().records.front().endFrame, 0);
    EXPECT_FLOAT_EQ (f.lastStep().records.front().valueBefore, 0.05f);
}

TEST (TimingGestures, ALimitedExactSnapChangesNothing)
{
    Timing f;
    // Note 4's frames can barely shrink: the snap to the beat at 1.5 s would need more.
    for (int i = 220; i < 260; ++i)
        f.source().baseFrameLengths[(size_t) i] = f.source().frameLengths[(size_t) i] = 33;
    const auto before = f.source().frameTimes;
    const float x = f.boundaryX (4), y = f.lowerY();
    // The boundary must lie right of the beat, so that snapping has to shrink note 4.
    ASSERT_GT (f.p().drawEndTimes[5], 1.5f);
    f.mouse.move (x, y);
    // The last argument is the click count, which makes this a double click. Forty frames of 33
    // samples can give up one sample each before they reach 32, or 40 in all, far less than the
    // snap needs.
    f.mouse.press (x, y, left, 100, 2);
    f.mouse.release (x, y, {}, 2);
    EXPECT_EQ (f.arrangement.getNumUndoSteps(), 0);
    // A snap that cannot reach the beat is dropped whole; the boundary does not move part of the
    // way.
    EXPECT_EQ (f.source().frameTimes, before);

    // With room to shrink the same double click snaps the boundary to the beat.
    Timing g;
    // Changing the lengths left the first fixture's frame times alone, so x and y point at the
    // same boundary here.
    g.mouse.move (x, y);
    g.mouse.press (x, y, left, 100, 2);
    g.mouse.release (x, y, {}, 2);
    ASSERT_EQ (g.arrangement.getNumUndoSteps(), 1);
    EXPECT_NEAR (g.arrangement.getClip (1)->timeAtFrame (260), 1.5f, 1.0e-4f);
}

TEST (TimingGestures, ALowerHalfDragAtTheSourcesLastFrameKeepsEveryLengthInItsLimits)
{
    // Note 5 ends on the source's last frame: the one frame right of its boundary may shrink to
    // 32 samples and grow to 1024, no further.
    for (const float dt : { 0.1f, -0.1f })
    {
        SCOPED_TRACE (dt);
        // With 311 frames the last index is 310, which is also note 5's end, so a single frame is
        // left to absorb the drag.
        Timing f (311);
        ASSERT_EQ (f.source().notes.back().end, 310);
        const float x = f.boundaryX (5);
        // A tenth of a second is about 17 frames of 256 samples. The last frame can give 256 - 32
        // = 224 samples or take 1024 - 256 = 768, so the limit is hit in both directions.
        f.dragBoundary (x, f.lowerY(), dt);

        ASSERT_EQ (f.arrangement.getNumUndoSteps(), 1);
        const auto& lengths = f.source().baseFrameLengths;
        for (size_t i = 0; i < lengths.size(); ++i)
        {
            ASSERT_GE (lengths[i], 32) << i;
            ASSERT_LE (lengths[i], 1024) << i;
        }
        // Shows that the last frame really took part; the range checks alone would also pass if
        // nothing had moved.
        EXPECT_NE (lengths[310], 256);
    }
}

} // namespace
} // namespace harlune
