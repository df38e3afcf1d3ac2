// Temporary-note mode, harmony mode, the wheel and pinch, the S key, press previews and the
// clip-order choice.

#include "GestureTestSupport.h"

namespace harlune
{
namespace
{

// Sends short mouse, wheel and key sequences to the panel and checks its state, the document's
// undo steps and the preview and playback calls counted by the fixture's editor. A typical test
// sets editMode directly, moves the mouse, then presses, drags and releases. The move is needed
// because it sets the hover state, such as hoveredHandle, that a press on a handle relies on.
// Positions are panel pixels: times are multiplied by pixelsPerSecond, and heights are often
// counted from -getY(), the top of the visible part, so that they hold for a scrolled view too.
constexpr auto left = juce::ModifierKeys::leftButtonModifier;
constexpr auto right = juce::ModifierKeys::rightButtonModifier;

using test::GestureFixture;

//==================================================================================================
struct TemporaryNote : GestureFixture
{
    TemporaryNote() { p().editMode = TrackPanel::temporaryNoteMode; }

    // A height 100 pixels below the visible top, worked out at each call because getY() changes
    // when the view scrolls.
    float y() { return (float) -p().getY() + 100.0f; }
};

TEST (TemporaryNoteGestures, TheSpanFollowsTheMouseInAscendingOrder)
{
    TemporaryNote f;
    f.mouse.move (100.0f, f.y());
    f.mouse.press (100.0f, f.y());
    EXPECT_EQ (f.p().currentClipId, 1);
    // The drag runs left of the press at 100, so the ends swap to keep the smaller one first.
    f.mouse.drag (40.0f, f.y());
    EXPECT_EQ (f.p().temporaryNoteSpanPx, (std::pair<int, int> { 40, 100 }));
    // The span is measured from the press again, not from the earlier 40, and the half pixel 72.5
    // becomes 73.
    f.mouse.drag (72.5f, f.y());
    EXPECT_EQ (f.p().temporaryNoteSpanPx, (std::pair<int, int> { 73, 100 }));
}

TEST (TemporaryNoteGestures, PastTheClipTheSpanStopsAtItsEndOrAtAHiddenRange)
{
    {
        TemporaryNote f;
        // The pixel of the clip's end. The drag goes 50 pixels past it and the span must still end
        // there.
        const float end = (float) f.arrangement.getClip (1)->getClipEnd() * f.p().pixelsPerSecond;
        f.mouse.move (100.0f, f.y());
        f.mouse.press (100.0f, f.y());
        f.mouse.drag (end + 50.0f, f.y());
        EXPECT_EQ (f.p().temporaryNoteSpanPx, (std::pair<int, int> { 100, juce::roundToInt (end) }));
    }
    {
        TemporaryNote f;
        auto& clip = *f.arrangement.getClip (1);
        // Frames 200 to 250 are hidden by hand. A drag from frame 150 to 220 ends inside them, so
        // the span stops at the pixel of frame 200.
        clip.hiddenRanges = { { 200, 250 } };
        const float pps = f.p().pixelsPerSecond;
        const float start = clip.timeAtFrame (150) * pps;
        f.mouse.move (start, f.y());
        f.mouse.press (start, f.y());
        f.mouse.drag (clip.timeAtFrame (220) * pps, f.y());
        EXPECT_EQ (f.p().temporaryNoteSpanPx.second, juce::roundToInt (clip.timeAtFrame (200) * pps));
    }
}

TEST (TemporaryNoteGestures, AReleaseMakesTheNoteAndAClickRemovesIt)
{
    TemporaryNote f;
    const float pps = f.p().pixelsPerSecond;
    auto& clip = *f.arrangement.getClip (1);
    const float a = clip.timeAtFrame (125) * pps, b = clip.timeAtFrame (155) * pps;
    f.mouse.move (a, f.y());
    f.mouse.press (a, f.y());
    f.mouse.drag (b, f.y());
    f.mouse.release (b, f.y());
    ASSERT_TRUE (f.p().hasTemporaryNote);
    // The expected frame is computed back from the pixel position, the way the mouse gives it,
    // because the trip from frame to pixel and back may round to a neighbour of 125 or 155.
    EXPECT_EQ (f.source().temporaryNote.start, clip.frameAtTime (a / pps));
    EXPECT_EQ (f.source().temporaryNote.end, clip.frameAtTime (b / pps));
    EXPECT_FALSE (f.p().handleAreas.empty());

    // A handle drag in its first 30 ms edits nothing but announces the pitch.
    const auto body = f.p().handleAreas[7].getCentre();
    f.mouse.move (body.x, body.y);
    ASSERT_EQ (f.p().hoveredHandle, 6);
    const auto pitch = f.source().pitch;
    f.mouse.press (body.x, body.y);
    // Set to a value that the pitch does not have, so that the check after the drag proves that
    // the drag wrote it, even though the notes stay unedited.
    f.p().dragPitch = -1;
    f.mouse.drag (body.x, body.y - 40.0f, {}, 20);
    EXPECT_EQ (f.source().pitch, pitch);
    EXPECT_EQ (f.p().dragPitch, juce::roundToInt (f.source().temporaryNote.pitch));
    f.mouse.drag (body.x, body.y - 40.0f, {}, 60);
    EXPECT_NE (f.source().pitch, pitch);
    f.mouse.release (body.x, body.y - 40.0f);
    // Making the temporary note left no undo step; the one step counted here is the handle drag.
    ASSERT_EQ (f.arrangement.getNumUndoSteps(), 1);
    EXPECT_TRUE (f.lastStep().records.front().temporary);
    EXPECT_EQ (f.lastStep().clipId, 1);

    // A click away from the handles removes the note.
    const float c = clip.timeAtFrame (300) * pps;
    f.mouse.move (c, f.y() + 150.0f);
    // Makes sure that the click misses the handles, since a press on one would start an edit
    // instead of removing the note.
    ASSERT_EQ (f.p().hoveredHandle, -1);
    f.mouse.press (c, f.y() + 150.0f);
    f.mouse.release (c, f.y() + 150.0f);
    EXPECT_FALSE (f.p().hasTemporaryNote);
    EXPECT_TRUE (f.p().handleAreas.empty());
}

//==================================================================================================
TEST (HarmonyGestures, TheTooltipShowsInTheTopFifteenPixelsOfTheView)
{
    for (const int scroll : { 0, 120 })
    {
        SCOPED_TRACE (scroll);
        GestureFixture f;
        f.p().editMode = TrackPanel::harmonyMode;
        f.viewport.setViewPosition (0, scroll);
        // The strip moves with the view: scrolled by 120, top is 120, so y 134 shows the tooltip
        // and 135 no longer does.
        const float top = (float) -f.p().getY();
        f.mouse.move (50.0f, top + 14.0f);
        EXPECT_EQ (f.p().getTooltip(), "Harmony Timeline");
        f.mouse.move (50.0f, top + 15.0f);
        EXPECT_EQ (f.p().getTooltip(), "");
    }
}

TEST (HarmonyGestures, AReleaseIsOneHarmonyStepWithoutClip)
{
    for (const bool add : { true, false })
    {
        SCOPED_TRACE (add);
        GestureFixture f;
        f.p().editMode = TrackPanel::harmonyMode;
        f.arrangement.harmonyRanges.resize (1);
        // Subtracting needs something to cut. The stroke lies inside this range of 0 to 10 seconds
        // and removes its middle, which leaves two pieces.
        if (! add)
            f.arrangement.harmonyRanges[0] = { { 0.0f, 10.0f } };
        // The toggle decides whether the stroke adds or subtracts. It is set without a
        // notification, as the panel reads its state during the gesture.
        dynamic_cast<HarmonizerControlBar&> (TrackPanelProbe::harmonizerControlBar (f.p()))
            .plusButton.setToggleState (add, juce::dontSendNotification);

        f.mouse.stroke ({ 100.0f, 50.0f }, { 200.0f, 50.0f });
        ASSERT_EQ (f.arrangement.getNumUndoSteps(), 1);
        EXPECT_EQ (f.lastStep().records.front().kind, editHarmonyTimeline);
        // The timeline belongs to no clip, so its step carries -1 as the clip.
        EXPECT_EQ (f.lastStep().clipId, -1);
        const float a = 100.0f / f.p().pixelsPerSecond, b = 200.0f / f.p().pixelsPerSecond;
        if (add)
            EXPECT_EQ (f.arrangement.harmonyRanges[0], (TimeRanges { { a, b } }));
        else
            EXPECT_EQ (f.arrangement.harmonyRanges[0].size(), 2u);
        // The range highlighted during the stroke is gone after the release.
        EXPECT_EQ (f.p().highlightRange.first, -1.0f);
    }
}

//==================================================================================================
TEST (WheelAndPinch, ModifiersChooseTheZoom)
{
    // The last two members are the expected changes for a wheel step of 0.1: 35 for the vertical
    // zoom with alt, 10 for the horizontal one with ctrl. With both keys each zoom gets its own
    // change.
    struct Case { juce::ModifierKeys mods; double vertical; double horizontal; };
    const Case cases[] = {
        { juce::ModifierKeys::altModifier, 35.0, 0.0 },
        { juce::ModifierKeys::ctrlModifier, 0.0, 10.0 },
        { juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::ctrlModifier), 35.0, 10.0 },
    };
    for (const auto& c : cases)
    {
        GestureFixture f;
        auto& v = TrackPanelProbe::verticalZoom (f.p());
        auto& h = TrackPanelProbe::horizontalZoom (f.p());
        v.setValue (300.0, juce::dontSendNotification);
        h.setValue (300.0, juce::dontSendNotification);
        const auto viewBefore = f.viewport.getViewPosition();
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = 0.1f;
        f.p().mouseWheelMove (f.mouse.event ({ 100.0f, 100.0f }, c.mods, 1, juce::Time::getCurrentTime()), wheel);
        EXPECT_NEAR (v.getValue(), 300.0 + c.vertical, 1.0e-3);
        EXPECT_NEAR (h.getValue(), 300.0 + c.horizontal, 1.0e-3);
        // A wheel step that zooms must not scroll the view as well.
        EXPECT_EQ (f.viewport.getViewPosition(), viewBefore);
    }
}

TEST (WheelAndPinch, ShiftScrollsSidewaysAndPinchScalesBothZooms)
{
    GestureFixture f;
    auto& v = TrackPanelProbe::verticalZoom (f.p());
    auto& h = TrackPanelProbe::horizontalZoom (f.p());
    auto& amplitude = TrackPanelProbe::amplitudeZoom (f.p());
    // Sent with a synchronous notification so that the panel has its new width before the next
    // line scrolls to 300; a narrower panel would limit how far the view can move.
    h.setValue (800.0, juce::sendNotificationSync);
    f.viewport.setViewPosition (300, f.viewport.getViewPositionY());
    const auto before = f.viewport.getViewPosition();
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -0.5f;
    f.p().mouseWheelMove (f.mouse.event ({ 100.0f, 100.0f }, juce::ModifierKeys::shiftModifier, 1, juce::Time::getCurrentTime()), wheel);
    EXPECT_NE (f.viewport.getViewPositionX(), before.x);
    EXPECT_EQ (f.viewport.getViewPositionY(), before.y);

    // With "Shift + Scroll" on, the sideways scroll fits the vertical zoom to the visible notes.
    v.setValue (0.0, juce::sendNotificationSync);
    TrackPanelProbe::option (f.p(), VerticalAutoZoomOption::shiftScroll).setToggleState (true, juce::dontSendNotification);
    f.p().mouseWheelMove (f.mouse.event ({ 100.0f, 100.0f }, juce::ModifierKeys::shiftModifier, 1, juce::Time::getCurrentTime()), wheel);
    EXPECT_GT (v.getValue(), 0.0);

    v.setValue (400.0, juce::dontSendNotification);
    h.setValue (500.0, juce::dontSendNotification);
    const double amplitudeBefore = amplitude.getValue();
    // A pinch multiplies: 400 and 500 by 1.5 give 600 and 750. The amplitude zoom is no part of
    // it.
    f.p().mouseMagnify (f.mouse.event ({ 100.0f, 100.0f }, {}, 1, juce::Time::getCurrentTime()), 1.5f);
    EXPECT_NEAR (v.getValue(), 600.0, 1.0e-3);
    EXPECT_NEAR (h.getValue(), 750.0, 1.0e-3);
    EXPECT_EQ (amplitude.getValue(), amplitudeBefore);
}

//==================================================================================================
TEST (SoundPreviews, TheSKeyPreviewsTheNoteUnderTheMouseOnceUntilItIsReleased)
{
    GestureFixture f;
    f.hover (2);
    f.p().playNoteUnderMouse (true);
    ASSERT_EQ (f.editor.previewStarts.size(), 1u);
    EXPECT_TRUE (f.editor.previewStarts[0].immediate);
    EXPECT_EQ (f.editor.previewStarts[0].clipId, 1);
    EXPECT_TRUE (f.p().notePreviewByKey);

    // Stands for a preview that has ended while the key is still down. The playing flag can no
    // longer stop a second start, so the panel has to remember the key itself, in
    // notePreviewByKey.
    f.editor.notePreviewPlaying = false;   // a held key repeats key-down: no new start
    f.p().playNoteUnderMouse (true);
    EXPECT_EQ (f.editor.previewStarts.size(), 1u);

    f.p().playNoteUnderMouse (false);
    EXPECT_EQ (f.editor.previewStops, 1);
    EXPECT_FALSE (f.p().notePreviewByKey);
    EXPECT_EQ (f.p().notePreviewMarker, (std::pair<int, int> { -1, -1 }));
}

TEST (SoundPreviews, TheSKeyDoesNothingInTheLimitedHosts)
{
    for (const auto host : { HostKind::garageBand, HostKind::logicPro })
    {
        GestureFixture f (400, test::gestureNotes, true);
        // The fixture is built as a plugin here, and the host is set before the first key event.
        // The key release must be ignored too, so no stop is counted either.
        f.editor.hostKind = host;
        f.hover (2);
        f.p().playNoteUnderMouse (true);
        f.p().playNoteUnderMouse (false);
        EXPECT_TRUE (f.editor.previewStarts.empty());
        EXPECT_EQ (f.editor.previewStops, 0);
    }
}

TEST (SoundPreviews, EditPreviewsNeedTheSettingAndStartLaterThePreviewHandleAtOnce)
{
    for (const bool setting : { false, true })
    {
        SCOPED_TRACE (setting);
        GestureFixture f;
        f.editor.previewEditingSound = setting;
        f.pressHandle (2, 6);
        if (setting)
        {
            ASSERT_EQ (f.editor.previewStarts.size(), 1u);
            // A press that edits asks for a delayed start, in contrast to the S key and to handle
            // 7 below.
            EXPECT_FALSE (f.editor.previewStarts[0].immediate);
            EXPECT_EQ (f.p().notePreviewMarker, (std::pair<int, int> { 2, 2 }));
        }
        else
            EXPECT_TRUE (f.editor.previewStarts.empty());
        const auto at = f.mouse.downAt;
        f.mouse.release (at.x, at.y);
        // The release stops the preview once with either setting, even when none was started.
        EXPECT_EQ (f.editor.previewStops, 1);
    }

    GestureFixture f;
    // Handle 7 is the preview handle. It starts at once over exactly the frames of note 3, and the
    // setting is left at its default here.
    f.pressHandle (3, 7);
    ASSERT_EQ (f.editor.previewStarts.size(), 1u);
    EXPECT_TRUE (f.editor.previewStarts[0].immediate);
    const auto& span = f.p().noteFrameRanges[3];
    EXPECT_EQ (f.editor.previewStarts[0].startFrame, span.first);
    EXPECT_EQ (f.editor.previewStarts[0].endFrame, span.second);
}

TEST (SoundPreviews, ADrawingDragDuringAPreviewMovesItsRange)
{
    GestureFixture f;
    f.p().editMode = TrackPanel::pitchDrawingMode;
    f.editor.previewEditingSound = true;
    // Near the stored curve, so that the drawing's lead-in and lead-out stay inside note 2.
    const auto c = f.p().noteBounds[2].getCentre().toFloat() + juce::Point<float> (4.0f, 4.0f);
    f.mouse.move (c.x, c.y);
    f.mouse.press (c.x, c.y);
    ASSERT_EQ (f.editor.previewStarts.size(), 1u);
    f.mouse.drag (c.x + 10.0f, c.y - 3.0f);
    // The drag must not start a second preview; it passes a new range to the running one.
    EXPECT_EQ (f.editor.previewStarts.size(), 1u);
    EXPECT_FALSE (f.editor.previewRanges.empty());
}

//==================================================================================================
TEST (ClipOrder, AChoiceBringsItsClipToTheFrontAndZeroRestoresTheOrder)
{
    GestureFixture f;
    auto& other = f.addSource (1, std::make_unique<TrackAnalysis> (test::makeRecord (400, test::gestureNotes)));
    other.owner = &f.arrangement;
    f.addClip (2, 1, 1.0, 0.0, 400 * other.frameDuration);
    // The second clip overlaps the first, so the hidden ranges have to be worked out before the
    // note cache is rebuilt. The ASSERT below makes sure that the clip behind is partly covered.
    f.arrangement.updateClips();
    f.arrangement.updateHiddenRanges();
    f.p().rebuildNoteCache();
    const auto front = f.arrangement.clipOrder.front();
    const int back = front == 1 ? 2 : 1;
    ASSERT_FALSE (f.arrangement.getClip (back)->hiddenRanges.empty());

    // The choice is the clip's id plus one, because 0 is kept for the entry without a clip: clip 2
    // is choice 3.
    TrackPanelProbe::changeClipOrder (f.p(), back + 1);
    EXPECT_EQ (f.arrangement.clipOrder.front(), back);
    EXPECT_TRUE (f.arrangement.getClip (back)->hiddenRanges.empty());
    EXPECT_FALSE (f.arrangement.getClip (front)->hiddenRanges.empty());

    const auto lists = f.arrangement.getClip (front)->hiddenRanges;
    // Emptied by hand after a copy was taken, so the same number of ranges can only return if
    // choice 0 works them out again. The clip that was first at the start is then still a covered
    // one.
    f.arrangement.getClip (front)->hiddenRanges.clear();
    TrackPanelProbe::changeClipOrder (f.p(), 0);
    EXPECT_EQ (f.arrangement.getClip (front)->hiddenRanges.size(), lists.size());
}

} // namespace
} // namespace harlune

namespace harlune
{
namespace
{

TEST (PanelCommands, GesturesWaitWhileRecordingOrCorrecting)
{
    for (const bool recording : { true, false })
    {
        SCOPED_TRACE (recording);
        test::GestureFixture f;
        // Taken before the block sets in, because handleCentre moves the mouse over the note to
        // get the handle areas.
        const auto c = f.handleCentre (2, 6);
        f.editor.recording = recording;
        // Each pass has one reason to wait: either the recording flag or the open correction
        // panel.
        if (! recording)
            f.p().showAutoPitchCorrectPanel();
        f.mouse.move (c.x, c.y);
        f.mouse.press (c.x, c.y);
        f.mouse.drag (c.x, c.y - 30.0f);
        f.mouse.release (c.x, c.y - 30.0f);
        EXPECT_EQ (f.arrangement.getNumUndoSteps(), 0);
    }
}

TEST (PanelCommands, RightPressesAndDoubleClicksInEmptySpaceMoveThePlayPosition)
{
    for (const int mode : { 0, 1, 2 })
    {
        SCOPED_TRACE (mode);
        test::GestureFixture f;
        f.p().editMode = mode;
        const float x = 300.0f, y = (float) -f.p().getY() + 5.0f;   // above every note
        f.mouse.move (x, y);
        f.mouse.press (x, y, juce::ModifierKeys::rightButtonModifier);
        // The position is requested by the press itself, before the button comes up.
        EXPECT_FLOAT_EQ (f.p().requestedPlayTime, x / f.p().pixelsPerSecond);
        f.mouse.release (x, y);
        f.p().requestedPlayTime = -1.0f;

        f.mouse.press (x, y, juce::ModifierKeys::leftButtonModifier, 100, 2);
        f.mouse.release (x, y, {}, 2);
        // The count covers the right press and the double click together: modes 0 and 1 give a
        // single start, mode 2 none.
        EXPECT_EQ (f.editor.playbackStarts, mode == 2 ? 0 : 1);
    }
}

TEST (PanelCommands, OverviewAndCorrectionPanelToggles)
{
    test::GestureFixture f;
    // The first state is read and not assumed, so the checks hold whether the overview starts
    // shown or hidden.
    const bool shown = TrackPanelProbe::overviewButton (f.p()).getToggleState();
    f.p().toggleOverview();
    EXPECT_NE (TrackPanelProbe::overviewButton (f.p()).getToggleState(), shown);
    EXPECT_EQ (f.editor.overviewShown, ! shown);

    f.p().showAutoPitchCorrectPanel();
    EXPECT_TRUE (TrackPanelProbe::autoPitchCorrectPanel (f.p()).isVisible());
    // The same call opens and closes the panel.
    f.p().showAutoPitchCorrectPanel();
    EXPECT_FALSE (TrackPanelProbe::autoPitchCorrectPanel (f.p()).isVisible());

    // In timing mode the call has no effect on the hidden panel, which stays hidden.
    f.p().editMode = TrackPanel::timingMode;
    f.p().showAutoPitchCorrectPanel();
    EXPECT_FALSE (TrackPanelProbe::autoPitchCorrectPanel (f.p()).isVisible());
}

} // namespace
} // namespace harlune
