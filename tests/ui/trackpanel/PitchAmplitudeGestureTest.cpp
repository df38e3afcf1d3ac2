// Pitch and amplitude mode: click selection, handle drags with their readouts, commits and mute.

#include "GestureTestSupport.h"

namespace harlune
{
namespace
{

using test::GestureFixture;

constexpr auto left = juce::ModifierKeys::leftButtonModifier;
constexpr auto right = juce::ModifierKeys::rightButtonModifier;
constexpr auto shift = juce::ModifierKeys::shiftModifier;

// Copies the selection into a vector so that a test can compare it with a plain list, order
// included.
std::vector<int> selected (TrackPanel& p) { return { p.selection.begin(), p.selection.end() }; }

TEST (PitchAmplitudeGestures, ClickOnASelectedNoteOfSeveralWaitsHalfASecond)
{
    GestureFixture f;
    auto& p = f.p();
    p.selection.addToSelection (1);
    p.selection.addToSelection (2);

    const auto c = f.hover (1);
    // The hover has to be in place before the press, since the press acts on the hovered note.
    ASSERT_EQ (p.hoveredNote, 1);
    ASSERT_TRUE (p.mouseInHoveredNote);
    f.mouse.press (c.x, c.y);
    f.mouse.release (c.x, c.y);

    // Releasing the button changes nothing yet: both notes stay selected and only the timer is
    // pending.
    EXPECT_EQ (selected (p), (std::vector<int> { 1, 2 }));
    EXPECT_TRUE (p.isTimerRunning (TrackPanel::deferredSelectionTimer));
    EXPECT_EQ (f.arrangement.getNumUndoSteps(), 0);

    // Calls the timer's callback by hand, so the test neither waits nor needs a running message
    // loop. Only now does the selection shrink to the clicked note.
    p.timerCallback (TrackPanel::deferredSelectionTimer);
    EXPECT_EQ (selected (p), (std::vector<int> { 1 }));
}

TEST (PitchAmplitudeGestures, AClickSelectsUnlessHeldLongerThan799ms)
{
    for (const int held : { 100, 900 })
    {
        SCOPED_TRACE (held);
        GestureFixture f;
        const auto c = f.hover (3);
        // The last argument is how long the button is held, in milliseconds, so no real time
        // passes.
        f.mouse.press (c.x, c.y, left, held);
        f.mouse.release (c.x, c.y);
        // The two durations lie on either side of the limit: 100 ms selects note 3, 900 ms leaves
        // the selection empty.
        EXPECT_EQ (selected (f.p()), held > 799 ? std::vector<int> {} : std::vector<int> { 3 });
    }
}

TEST (PitchAmplitudeGestures, ALassoAwayFromHandlesSelectsTheNotesItMeets)
{
    GestureFixture f;
    auto& p = f.p();
    p.noteHidden[3] = true;
    const auto a = p.noteBounds[1], b = p.noteBounds[4];
    const float y = (float) a.getCentreY();
    // From the gap before note 1 to the middle of note 4, across the notes' middle row.
    const juce::Point<float> from ((float) a.getX() - 5.0f, y - 3.0f), to ((float) b.getCentreX(), y + 3.0f);
    f.mouse.move (from.x, from.y);
    // A press on a handle would start a handle drag, so the start point must be clear of them all.
    ASSERT_EQ (p.hoveredHandle, -1);
    f.mouse.press (from.x, from.y);
    EXPECT_TRUE (p.lassoActive);
    f.mouse.drag (to.x, to.y);
    f.mouse.release (to.x, to.y);

    // Note 2 lies between the two ends and is caught as well. Selecting is not an edit, which is
    // why no undo step may appear below.
    EXPECT_EQ (selected (p), (std::vector<int> { 1, 2, 4 }));   // the hidden note 3 stays out
    EXPECT_FALSE (p.lassoActive);
    EXPECT_EQ (f.arrangement.getNumUndoSteps(), 0);

    juce::Array<int> none;
    // An area without width meets no note, even though it touches the edge of note 1.
    p.findLassoItemsInArea (none, { a.getX(), a.getY(), 0, 10 });
    EXPECT_TRUE (none.isEmpty());
}

TEST (PitchAmplitudeGestures, DraggingAnUnselectedNoteClearsTheSelectionAndEditsItAlone)
{
    GestureFixture f;
    auto& p = f.p();
    p.selection.addToSelection (2);
    p.selection.addToSelection (3);
    const auto before = f.source().pitch;

    const auto c = f.pressHandle (0, 6);
    // Shift turns snapping off, so 35 px change the pitch whether or not they amount to a whole
    // semitone.
    f.mouse.drag (c.x, c.y - 35.0f, shift);

    EXPECT_TRUE (p.selection.getItemArray().isEmpty());
    // Frame 40 follows the dragged note. Frames 140 and 190 must keep their values although other
    // notes were selected when the drag began.
    EXPECT_NE (f.source().pitch[40], before[40]);
    EXPECT_EQ (f.source().pitch[140], before[140]);
    EXPECT_EQ (f.source().pitch[190], before[190]);
}

TEST (PitchAmplitudeGestures, EveryDragStepPassesTheWholeDistance)
{
    GestureFixture stepped, once;
    const auto c = stepped.pressHandle (2, 6);
    // The steps overshoot and even change direction, but the last one ends at -35, the same
    // distance as the single drag below.
    for (const float dy : { -5.0f, -20.0f, 10.0f, -50.0f, -35.0f })
        stepped.mouse.drag (c.x, c.y + dy, shift);

    const auto d = once.pressHandle (2, 6);
    once.mouse.drag (d.x, d.y - 35.0f, shift);

    // Compares for exact equality. This holds only if each step starts again from the stored
    // curve, as adding step upon step would pile up both movement and rounding errors.
    EXPECT_EQ (stepped.source().pitch, once.source().pitch);
    EXPECT_EQ (stepped.p().dragReadout, once.p().dragReadout);
}

TEST (PitchAmplitudeGestures, BodyDragSnapsToWholeSemitonesUnlessShiftIsHeld)
{
    {
        GestureFixture f;
        f.p().snapToSemitones = true;
        // 0.4 of a semitone upwards, which is less than half and so snaps back to 0.
        const float dy = -0.4f * f.p().pixelsPerSemitone;
        const auto before = f.source().basePitch;
        const auto c = f.pressHandle (2, 6);
        f.mouse.drag (c.x, c.y + dy);
        EXPECT_EQ (f.p().dragReadout, "0 st");
        f.mouse.release (c.x, c.y + dy);
        // A drag that ends on no change must not leave an undo step behind.
        EXPECT_EQ (f.arrangement.getNumUndoSteps(), 0);
        EXPECT_EQ (f.source().basePitch, before);
    }
    {
        GestureFixture f;
        f.p().snapToSemitones = true;
        const float dy = -0.4f * f.p().pixelsPerSemitone;
        const auto c = f.pressHandle (2, 6);
        f.mouse.drag (c.x, c.y + dy, shift);
        EXPECT_EQ (f.p().dragReadout, "+0.4 st");
        f.mouse.release (c.x, c.y + dy, shift);
        ASSERT_EQ (f.arrangement.getNumUndoSteps(), 1);
        EXPECT_EQ (f.lastStep().records.front().kind, editNotePitch);
        const int mid = (test::gestureNotes[2].first + test::gestureNotes[2].second) / 2;
        // The pitch before the drag is taken from a freshly built record, since the commit has
        // already changed the stored curve. The middle frame keeps away from the transitions at
        // the ends of the note.
        EXPECT_NEAR (f.source().basePitch[(size_t) mid] - test::makeRecord (400, test::gestureNotes).basePitch[(size_t) mid], 0.4f, 1.0e-4f);
    }
}

TEST (PitchAmplitudeGestures, Readouts)
{
    {
        GestureFixture f;
        const auto c = f.pressHandle (1, 3);
        f.mouse.drag (c.x, c.y + 2.0f);
        EXPECT_EQ (f.p().dragReadout, "0.0 dB");
        // Measured from the press, not from the drag 2 px down before it, so this is 45 px upwards
        // in all.
        f.mouse.drag (c.x, c.y - 45.0f);
        EXPECT_EQ (f.p().dragReadout, "+1.5 dB");
    }
    {
        // The vibrato factor is 1 - 15 dy / the panel's whole height.
        GestureFixture f;
        const float dy = 20.0f;
        const auto c = f.pressHandle (1, 4);
        f.mouse.drag (c.x, c.y + dy);
        // Dragging down lowers the factor. If the panel were 1200 px high, 20 px would give 1 -
        // 300 / 1200 = 0.75, shown as 75 %.
        const float factor = 1.0f - 15.0f * dy / (float) f.p().getHeight();
        EXPECT_EQ (f.p().dragReadout, juce::String (juce::roundToInt (factor * 100.0f)) + " %");
    }
    {
        GestureFixture f;
        const auto c = f.pressHandle (1, 5);
        // One semitone of the panel's height up is one semitone of formant shift.
        f.mouse.drag (c.x, c.y - f.p().pixelsPerSemitone);
        EXPECT_EQ (f.p().dragReadout, "+1.0 st");
    }
}

TEST (PitchAmplitudeGestures, EachReleaseIsOneStepOfItsKindWithTheClipAsGroup)
{
    struct Case { int handle; int32_t kind; };
    // Several handles share a kind: 0 and 6 both change the pitch, 1 and 2 both change the slope,
    // so the kind alone does not tell which handle was used.
    const Case cases[] = {
        { 0, editNotePitch }, { 1, editNoteSlope }, { 2, editNoteSlope }, { 3, editNoteAmplitude },
        { 4, editNoteVibrato }, { 5, editNoteFormants }, { 6, editNotePitch },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.handle);
        GestureFixture f;
        const auto at = f.pressHandle (4, c.handle);
        f.mouse.drag (at.x, at.y - 12.0f);
        f.mouse.release (at.x, at.y - 12.0f);
        ASSERT_EQ (f.arrangement.getNumUndoSteps(), 1);
        EXPECT_EQ (f.lastStep().clipId, 1);
        ASSERT_EQ (f.lastStep().records.size(), 1u);
        EXPECT_EQ (f.lastStep().records.front().kind, c.kind);
        // The release has to end the drag, or the next mouse movement would go on editing.
        EXPECT_EQ (f.p().draggedHandle, -1);

        // One undo gives the stored curves back.
        const auto fresh = test::makeRecord (400, test::gestureNotes);
        f.p().undoEditStep (false);
        // All three stored curves are compared, whichever handle was dragged, so an edit that also
        // touched another curve without recording it would fail here.
        EXPECT_EQ (f.source().basePitch, fresh.basePitch);
        EXPECT_EQ (f.source().baseAmplitude, fresh.baseAmplitude);
        EXPECT_EQ (f.source().baseFormantShift, fresh.baseFormantShift);
    }
}

TEST (PitchAmplitudeGestures, ShiftPressedMidDragKeepsTheEditChosenAtThePress)
{
    // Without shift at the press the amplitude handle edits the amplitude: the live edit and the
    // commit both, whatever the shift key does later.
    GestureFixture f;
    const auto before = f.source().baseAmplitude;
    const auto c = f.pressHandle (2, 3);
    f.mouse.drag (c.x, c.y - 30.0f);
    f.mouse.drag (c.x, c.y - 60.0f, shift);
    // Taken after shift went down, so it holds what the user sees just before the release.
    const auto live = f.source().amplitude;
    EXPECT_NE (live, before);
    f.mouse.release (c.x, c.y - 60.0f, shift);

    ASSERT_EQ (f.arrangement.getNumUndoSteps(), 1);
    EXPECT_EQ (f.lastStep().records.front().kind, editNoteAmplitude);
    // The drag changes only the working curve, and the release writes it to the stored one. The
    // two being equal shows that the commit repeats exactly the edit that was displayed.
    EXPECT_EQ (f.source().baseAmplitude, live);
}

TEST (PitchAmplitudeGestures, RightReleaseOnTheAmplitudeHandleTogglesMute)
{
    GestureFixture f;
    const auto c = f.pressHandle (3, 3, right);
    // Press and release happen at the same spot, without a drag in between.
    f.mouse.release (c.x, c.y);
    ASSERT_EQ (f.arrangement.getNumUndoSteps(), 1);
    EXPECT_EQ (f.lastStep().records.front().kind, editNoteMute);
    EXPECT_EQ (f.lastStep().clipId, 1);
    const int mid = (test::gestureNotes[3].first + test::gestureNotes[3].second) / 2;
    // Muting works through a separate gain curve, so it is checked there and not in the amplitude.
    EXPECT_LT (f.source().muteGain[(size_t) mid], 1.0f);
}

TEST (PitchAmplitudeGestures, HandlesByHost)
{
    struct Case { bool plugin; HostKind host; bool bound; bool preview; bool centred; bool cycle; };
    const Case cases[] = {
        { false, HostKind::other, false, true, false, true },
        { true, HostKind::garageBand, false, false, false, false },
        { true, HostKind::logicPro, false, false, false, false },
        { true, HostKind::logicPro, true, true, false, true },
        { true, HostKind::other, false, true, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.plugin << " " << (int) c.host << " " << c.bound);
        GestureFixture f (400, test::gestureNotes, c.plugin);
        // The host has to be set before the hover, because hovering lays out the handle areas that
        // are read below.
        f.editor.hostKind = c.host;
        f.editor.hostBound = c.bound;
        f.hover (2);
        const auto& areas = f.p().handleAreas;
        // Index 8 must exist even for hosts without a preview: its area is then empty but keeps
        // its place, so the indices of the other handles do not shift.
        ASSERT_GE (areas.size(), 9u);
        EXPECT_EQ (! areas[8].isEmpty(), c.preview);
        // The tenth area belongs to the auto cycle button and is there only when that button is
        // offered.
        EXPECT_EQ (areas.size() == 10u, c.cycle);
        const float cx = f.p().hoverArea.toFloat().getCentreX();
        if (c.preview)
        {
            // Alone, the button starts 10 px left of the centre. Beside the auto cycle button it
            // moves to 22 px left of it.
            EXPECT_FLOAT_EQ (areas[8].getX(), c.centred ? cx - 10.0f : cx - 22.0f);
        }

        // No place under the note shows the preview tooltip in the limited hosts.
        if (! c.preview)
        {
            const auto area = f.p().hoverArea;
            // Sweeps the hover area and 30 px below it in steps of 2 px, fine enough that no
            // button could slip between two points.
            for (int y = area.getY(); y < area.getBottom() + 30; y += 2)
                for (int x = area.getX(); x < area.getRight(); x += 2)
                {
                    f.mouse.move ((float) x, (float) y);
                    ASSERT_NE (f.p().getTooltip(), "Preview Sound (Shortcut: S)");
                }
        }

        // A host-bound document leaves its source records to the host integration.
        f.editor.hostBound = false;
    }
}

} // namespace
} // namespace harlune
