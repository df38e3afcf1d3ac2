// The track panel's mouse callbacks: the common guard, the dispatch by edit mode, the lasso, the
// auto-scroll, the harmony timeline drag and the bookkeeping every release does. The tools of the
// modes live in TrackPanelHandles.cpp (0 and 3's handles), TrackPanelTiming.cpp (1),
// TrackPanelPitchDrawing.cpp (2), TrackPanelTemporaryNote.cpp (3), TrackPanelSplitMerge.cpp (4)
// and TrackPanelPreviews.cpp (previews, wheel and pinch).

#include "ui/trackpanel/TrackPanel.h"

#include "foundation/Rounding.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

namespace
{
    // These repeat the numbers of the Handle enum in TrackPanelHandles.cpp, because both files
    // compare them with hoveredHandle. They must be changed together.
    constexpr int previewHandle = 7;
    constexpr int autoCycleHandle = 8;

    bool isPreviewOrCycleHandle (int handle) { return handle == previewHandle || handle == autoCycleHandle; }

    /** A press and release less than half a pixel apart. */
    bool isClick (const juce::MouseEvent& e)
    {
        return e.position.getDistanceFrom (e.mouseDownPosition) < 0.5f;
    }
}

bool TrackPanel::gesturesBlocked() const
{
    return autoPitchCorrectPanel.isVisible() || mainComponent.isRecording();
}

// Gives the hovered note, or, if it is selected, those selected notes that share both its source
// and its clip. Selected notes of other clips are left out, and the set is empty when no valid
// note is hovered.
std::set<int> TrackPanel::hoveredNoteSet() const
{
    std::set<int> notes;
    if (hoveredNote < 0 || hoveredNote >= (int) noteBounds.size())
        return notes;

    if (selection.isSelected (hoveredNote))
    {
        for (const int k : selection)
            if (k >= 0 && k < (int) noteBounds.size() && noteSourceIds[(size_t) k] == noteSourceIds[(size_t) hoveredNote]
                && noteClipIds[(size_t) k] == noteClipIds[(size_t) hoveredNote])
                notes.insert (k);
    }
    else
        notes.insert (hoveredNote);
    return notes;
}

// The lasso asks this for the notes it covers. Touching a note is enough, hidden and empty ones
// are skipped, and an area without width or height finds nothing. The items are indices into
// noteBounds.
void TrackPanel::findLassoItemsInArea (juce::Array<int>& items, const juce::Rectangle<int>& area)
{
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return;
    for (size_t k = 0; k < noteBounds.size(); ++k)
    {
        const auto& r = noteBounds[k];
        if (! noteHidden[k] && r.getWidth() > 0 && r.getHeight() > 0 && r.intersects (area))
            items.add ((int) k);
    }
}

// The lasso component needs a parent before it can begin, so it is added to the panel first.
void TrackPanel::beginLasso (const juce::MouseEvent& e)
{
    lassoActive = true;
    addAndMakeVisible (lasso);
    lasso.beginLasso (e, this);
}

// Only takes the lasso off the panel. lassoActive stays set until finishRelease, so the rest of
// the release can still tell that this was a lasso gesture.
void TrackPanel::endLasso (const juce::MouseEvent&)
{
    lasso.endLasso();
    removeChildComponent (&lasso);
}

// Scrolls once the point has left the view. A viewport coordinate of exactly -1 is replaced by the
// middle of the view, which stops scrolling along that axis; dragHarmonyTimeline uses this to
// scroll sideways only.
void TrackPanel::autoScrollTowards (juce::Point<int> p)
{
    auto v = viewport.getLocalPoint (this, p);
    if (v.x == -1)
        v.x = viewport.getWidth() / 2;
    if (v.y == -1)
        v.y = viewport.getHeight() / 2;
    viewport.autoScroll (v.x, v.y, 0, 20);
}

//==================================================================================================
void TrackPanel::mouseMove (const juce::MouseEvent& e)
{
    if (gesturesBlocked())
        return;

    const auto p = e.getPosition();
    lastMousePosition = p;

    switch (editMode)
    {
        case pitchAmplitudeMode:
        {
            const int k = hitTestNote (p);
            // The old areas are dropped first so that they cannot be hit for another note.
            // updateHoverArea has to come before updateNoteHandleAreas, which lays the handles out
            // around its result.
            if (k != hoveredNote)
            {
                hoveredNote = k;
                clearHandleAreas();
                if (k != -1)
                {
                    updateHoverArea();
                    updateNoteHandleAreas (false);
                }
                repaint();
            }

            if (k == -1)
            {
                hoveredHandle = -1;
                mouseInHoveredNote = false;
                setTooltip ({});
                if (highlightRange.first >= 0.0f)
                {
                    highlightRange = { -1.0f, -1.0f };
                    repaint();
                }
            }
            else
            {
                updateHandleHover (p);
                // Kept apart from hoveredNote because it tests the note's own bounds, not the hit
                // test. The click and double click handling on release asks for both.
                mouseInHoveredNote = noteBounds[(size_t) k].contains (p);
            }
            break;
        }

        case timingMode:
            mouseMoveTiming (e);
            break;

        case pitchDrawingMode:
        {
            // The loop does not stop at the first hit: where boxes overlap, each one under the
            // mouse is marked as hovered, but the last becomes the active point.
            activeDrawPoint = -1;
            for (size_t i = 0; i < pitchDrawPoints.size(); ++i)
            {
                auto& point = pitchDrawPoints[i];
                point.hovered = juce::Rectangle<int> (point.boxX, point.boxY, point.boxWidth, point.boxHeight).contains (p);
                if (point.hovered)
                    activeDrawPoint = (int) i;
            }
            repaint();
            break;
        }

        case temporaryNoteMode:
            hoveredNote = hitTestNote (p);
            if (hasTemporaryNote)
                updateHandleHover (p);
            else
            {
                hoveredHandle = -1;
                setTooltip ({});
                if (highlightRange.first >= 0.0f)
                    highlightRange = { -1.0f, -1.0f };
            }
            mouseInHoveredNote = hoveredNote >= 0 && hoveredNote < (int) noteBounds.size()
                              && noteBounds[(size_t) hoveredNote].contains (p);
            repaint();
            break;

        case notesPlusMinusMode:
            updateSplitMergeHover (e);
            break;

        case harmonyMode:
            // The test covers the top 15 visible pixels. With the panel scrolled to y = -200 these
            // are the panel rows below 215.
            setTooltip ((float) p.y < -(float) getY() + 15.0f ? "Harmony Timeline" : "");
            harmonyHoverTime = (float) p.x / pixelsPerSecond;
            repaint();
            break;

        default:
            break;
    }
}

// Looks for a note end near the mouse first and for a note only if there is none. A found boundary
// clears the note and handle hover, so a press there cannot be taken for both. While a handle is
// hovered the boundaries are not searched, which keeps the handle reachable.
void TrackPanel::mouseMoveTiming (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    int found = -1;
    if (hoveredHandle == -1)
        for (size_t i = 0; i < drawEndTimes.size(); ++i)
        {
            const float t = drawEndTimes[i];
            // The first visible end within 5 pixels wins: at 100 pixels per second, an end at 2 s
            // is caught between x = 195 and 205. Negative times are skipped.
            if (! drawHidden[i] && t >= 0.0f && std::abs (e.position.x - t * pixelsPerSecond) < 5.0f)
            {
                found = (int) i;
                break;
            }
        }

    if (found != -1)
    {
        hoveredBoundary = found;
        boundaryMousePosition = p;
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
        hoveredHandle = -1;
        clearHandleAreas();
        hoveredNote = -1;
        mouseInHoveredNote = false;
        repaint();
        return;
    }

    hoveredBoundary = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    // The note hover must be settled first, since updateRoundHandleHover decides by hoveredNote
    // whether there are handles to test.
    updateHoveredNote (e, false);
    updateRoundHandleHover (p);
    if (hoveredNote == -1 && highlightRange.first >= 0.0f)
    {
        highlightRange = { -1.0f, -1.0f };
        repaint();
    }
}

void TrackPanel::updateRoundHandleHover (juce::Point<int> p)
{
    // Timing and notes +/- mode show only the preview and auto-cycle handles (the reduced set).
    if (hoveredNote != -1)
        updateHandleHover (p);
    else if (hoveredHandle != -1)
    {
        hoveredHandle = -1;
        setTooltip ({});
    }
}

void TrackPanel::mouseExit (const juce::MouseEvent&)
{
    lastMousePosition = { -1, -1 };
    hoveredBoundary = -1;
    hoveredNote = -1;
    splitCandidateNote = -1;
    mergeCandidateNote = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    highlightRange = { -1.0f, -1.0f };
    repaint();
    harmonyHoverTime = -1.0f;
    repaint();
}

//==================================================================================================
void TrackPanel::mouseDown (const juce::MouseEvent& e)
{
    if (gesturesBlocked())
        return;

    mousePressed = true;

    const bool onDrawPoint = editMode == pitchDrawingMode && activeDrawPoint != -1;
    // A right press away from handles and draw points moves the play position. On a handle it is
    // left for the release, where it can toggle mute.
    if (e.mods.isRightButtonDown() && hoveredHandle == -1 && ! onDrawPoint)
    {
        requestedPlayTime = e.position.x / pixelsPerSecond;
        positionBroadcaster.sendSynchronousChangeMessage();
    }

    // The press state is stored before the mode code runs, because the drags measure from this
    // position. The shift state is fixed here so that letting go of the key during a drag does not
    // switch between amplitude and sibilants.
    mouseDownPosition = e.mouseDownPosition;
    commandAtPress = e.mods.isCommandDown();
    shiftAtPress = e.mods.isShiftDown();

    mouseDownInMode (e);

    if (hoveredHandle == autoCycleHandle)
        setAutoCycleRange();

    // One drag step runs right at the press. It must follow mouseDownInMode, which may have
    // started the lasso that this step moves or chosen the current clip.
    mouseDrag (e);

    // Sound starts on a press without the right button or command, and not while a preview is
    // already playing. The preview handle works regardless of the setting for sound while editing.
    if (! e.mods.isRightButtonDown() && ! e.mods.isCommandDown() && ! mainComponent.isNotePreviewPlaying())
    {
        if (hoveredHandle == previewHandle)
            previewNoteUnderMouse (false);
        else if (mainComponent.isPreviewEditingSoundOn())
        {
            switch (editMode)
            {
                case pitchAmplitudeMode: previewHandleEdit(); break;
                case timingMode:         previewBoundaryEdit(); break;
                case pitchDrawingMode:   previewPitchDrawingAt (false, e.position.x); break;
                case temporaryNoteMode:  previewTemporaryNote(); break;
                default: break;
            }
        }
    }

    repaint();
}

void TrackPanel::mouseDownInMode (const juce::MouseEvent& e)
{
    const bool left = e.mods.isLeftButtonDown();

    switch (editMode)
    {
        // Pressing away from the handles starts a lasso and drops the hovered note, so the release
        // treats the gesture as a selection and not as an edit.
        case pitchAmplitudeMode:
            if (left && hoveredHandle == -1)
            {
                beginLasso (e);
                hoveredNote = -1;
                splitCandidateNote = -1;
            }
            break;

        case timingMode:
        {
            if (left && ! isPreviewOrCycleHandle (hoveredHandle) && hoveredBoundary == -1)
                beginLasso (e);
            // The middle of the visible part in panel coordinates: with a view 600 high and the
            // panel at y = -200 it is 500. boundaryUpperHalf becomes 1 above it and 0 otherwise;
            // mouseUpTiming puts it back to -1.
            const float middle = (float) viewport.getHeight() / 2.0f - (float) getY();
            boundaryUpperHalf = hoveredBoundary != -1 && (float) boundaryMousePosition.y < middle ? 1 : 0;
            break;
        }

        case temporaryNoteMode:
            currentClipId = clipUnderTime (e.position.x / pixelsPerSecond);
            break;

        case notesPlusMinusMode:
            // A lasso starts only where there is nothing to split, merge or preview under the
            // mouse.
            if (! isPreviewOrCycleHandle (hoveredHandle) && mergeCandidateNote == -1 && ! mouseInHoveredNote && ! mouseOnPitchCurve)
                beginLasso (e);
            break;

        default:
            break;
    }
}

//==================================================================================================
void TrackPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (gesturesBlocked())
        return;

    // Repeats the drag event every 100 ms while the button is held, so scrolling goes on even when
    // the mouse rests outside the view.
    beginDragAutoRepeat (100);
    const int handleBefore = draggedHandle;

    switch (editMode)
    {
        case pitchAmplitudeMode:
            dragNoteHandle (e);
            break;

        case timingMode:
            // The notes move by the time since the press, so 50 pixels at 100 pixels per second
            // are 0.5 s. Movement of half a pixel or less does not count as a drag. The leading
            // false marks the live edit; mouseUpTiming repeats the call with true.
            if (! isPreviewOrCycleHandle (hoveredHandle) && ! e.mods.isRightButtonDown())
            {
                autoScrollTowards (e.getPosition());
                if (lassoActive)
                    lasso.dragLasso (e);
                else if (e.position.getDistanceFrom (mouseDownPosition) > 0.5f)
                    editNotesAtMouse (false, e, false, (e.position.x - mouseDownPosition.x) / pixelsPerSecond);
            }
            repaint();
            break;

        case pitchDrawingMode:
            dragPitchDrawing (e);
            break;

        case temporaryNoteMode:
            dragTemporaryNote (e);
            break;

        case notesPlusMinusMode:
            if (lassoActive)
            {
                autoScrollTowards (e.getPosition());
                lasso.dragLasso (e);
            }
            break;

        case harmonyMode:
            dragHarmonyTimeline (e);
            break;

        default:
            break;
    }

    if (editMode == pitchDrawingMode && ! e.mods.isRightButtonDown() && mainComponent.isPreviewEditingSoundOn())
        previewPitchDrawingAt (true, e.position.x);

    // Repeated events from a resting mouse would otherwise send a change message each time. A new
    // draggedHandle counts as a change too, since the first edit can come without further
    // movement. A lasso edits no notes, so it only repaints.
    if (e.position != lastDragPosition || draggedHandle != handleBefore)
    {
        repaint();
        if (! lassoActive)
        {
            overviewDirty = true;
            notesChangedBroadcaster.sendChangeMessage();
        }
    }
    lastDragPosition = e.position;
}

// Adds or removes the range between press and mouse live, under the document lock, depending on
// the plus button. Sorting the two ends makes a leftward drag work: from x = 300 to 100 at 100
// pixels per second the range is 1 to 3 s.
void TrackPanel::dragHarmonyTimeline (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    autoScrollTowards ({ e.getPosition().x, -1 - getY() });

    const float a = std::min (mouseDownPosition.x, e.position.x) / pixelsPerSecond;
    const float b = std::max (mouseDownPosition.x, e.position.x) / pixelsPerSecond;
    {
        const juce::ScopedLock lock (documentLock());
        if (harmonizerControlBar.plusButton.getToggleState())
            arrangement.addHarmonyRange (harmonyVoiceRow, false, a, b);
        else
            arrangement.removeHarmonyRange (harmonyVoiceRow, false, a, b);
    }
    // Besides being shown, this range is what releaseHarmonyTimeline commits.
    highlightRange = { a, b };
    repaint();
    harmonyHoverTime = -1.0f;
    repaint();
}

// Commits the range of the last drag step. A plain click leaves both ends equal and commits
// nothing, but the highlight is cleared and the listeners are told in either case.
void TrackPanel::releaseHarmonyTimeline()
{
    if (highlightRange.first >= 0.0f && highlightRange.second > highlightRange.first)
    {
        if (harmonizerControlBar.plusButton.getToggleState())
            arrangement.addHarmonyRange (harmonyVoiceRow, true, highlightRange.first, highlightRange.second);
        else
            arrangement.removeHarmonyRange (harmonyVoiceRow, true, highlightRange.first, highlightRange.second);
    }
    highlightRange = { -1.0f, -1.0f };
    repaint();
    harmonyHoverTime = -1.0f;
    repaint();
    overviewDirty = true;
    notesChangedBroadcaster.sendChangeMessage();
}

//==================================================================================================
void TrackPanel::mouseUp (const juce::MouseEvent& e)
{
    if (gesturesBlocked())
        return;

    switch (editMode)
    {
        case pitchAmplitudeMode: mouseUpPitchAmplitude (e); break;
        case timingMode:         mouseUpTiming (e); break;
        case pitchDrawingMode:   mouseUpPitchDrawing (e); break;
        case temporaryNoteMode:  mouseUpTemporaryNote (e); break;
        case notesPlusMinusMode: applySplitOrMerge (e); break;
        case harmonyMode:
            if (e.mods.isLeftButtonDown())
                releaseHarmonyTimeline();
            break;
        default:
            break;
    }

    // Has to come last: the handlers above still need lassoActive, draggedHandle and shiftAtPress,
    // which this call resets.
    finishRelease (e);
}

// Sorts the release into lasso, single click or drag, double click and right click. The modifiers
// of a release still include the button that was let go, so they can be tested here.
void TrackPanel::mouseUpPitchAmplitude (const juce::MouseEvent& e)
{
    if (lassoActive)
        endLasso (e);
    else if (! isPreviewOrCycleHandle (hoveredHandle))
    {
        if (e.mods.isLeftButtonDown() && e.getNumberOfClicks() < 2)
        {
            if (isClick (e))
            {
                const bool plain = ! e.mods.isCommandDown() && ! e.mods.isAltDown();
                // A plain click on a selected note may be the first half of a double click, so its
                // effect waits 500 ms and the modifiers are saved for it. Other clicks on a note
                // select at once, unless the press lasted 800 ms or longer.
                if (plain && selection.getNumSelected() > 0 && selection.isSelected (hoveredNote))
                {
                    pendingClickModifiers = e.mods.getRawFlags();
                    startTimer (deferredSelectionTimer, 500);
                }
                else if (hoveredNote >= 0 && mouseInHoveredNote && e.getLengthOfMousePress() <= 799)
                    selection.addToSelectionBasedOnModifiers (hoveredNote, e.mods);
            }

            const float dy = e.position.y - mouseDownPosition.y;
            // A drag that ends at the height where it began commits nothing.
            if (dy != 0.0f && ! e.mods.isCommandDown())
            {
                std::set<int> notes (selection.begin(), selection.end());
                if (notes.empty() && hoveredNote >= 0)
                    notes.insert (hoveredNote);
                if (! notes.empty())
                    commitHandleDrag (notes, e.mods.isShiftDown(), dy);
            }
        }
        else if (e.mods.isLeftButtonDown())
        {
            // A double click on a note snaps the selection with it at full amount, toward the
            // side bar's choice of target, as one undo step grouped by the note's clip; the
            // deferred single-click selection is dropped.
            if (mouseInHoveredNote && hoveredNote >= 0)
            {
                selection.addToSelection (hoveredNote);
                const int snap = mainComponent.getDoubleClickSnap();
                applyAutoPitchCorrection (false, snap == 2, snap == 3, noteClipIds[(size_t) hoveredNote], true,
                                          0.0f, 0.0f, 1.0f);
            }
            clearHandleAreas();
            if (hoveredNote >= 0)
                updateNoteHandleAreas (false);
            stopTimer (deferredSelectionTimer);
        }
        else if (e.mods.isRightButtonDown() && hoveredHandle == 3)
            toggleHoveredNotesMute();
    }

    dragPitch = -1;
    dragPitchBroadcaster.sendSynchronousChangeMessage();
}

void TrackPanel::mouseUpTiming (const juce::MouseEvent& e)
{
    if (! isPreviewOrCycleHandle (hoveredHandle) && ! e.mods.isRightButtonDown())
    {
        // A gesture that began as a lasso but ends on a note toggles that note in the selection.
        if (lassoActive)
        {
            endLasso (e);
            if (hoveredNote >= 0 && mouseInHoveredNote)
            {
                if (selection.isSelected (hoveredNote))
                    selection.deselect (hoveredNote);
                else
                    selection.addToSelection (hoveredNote);
            }
        }
        else if (e.getNumberOfClicks() < 2)
        {
            if (e.position.getDistanceFrom (mouseDownPosition) > 0.5f)
                editNotesAtMouse (true, e, false, (e.position.x - mouseDownPosition.x) / pixelsPerSecond);
        }
        else if (hoveredBoundary >= 0 && hoveredBoundary < (int) drawEndTimes.size())
        {
            // A double click on a note end moves it to the beat grid. The edit takes an offset, so
            // an end at 1.9 s with its grid point at 2.0 s is passed as +0.1.
            const float t = drawEndTimes[(size_t) hoveredBoundary];
            editNotesAtMouse (true, e, true, snapToBeatGrid (t) - t);
        }
    }

    boundaryUpperHalf = -1;
    repaint();
}

// Puts the gesture state back for every mode and stops the preview sound. A preview started by key
// keeps playing, because it does not belong to the mouse.
void TrackPanel::finishRelease (const juce::MouseEvent& e)
{
    temporaryNoteSpanPx = { -1, -1 };
    lassoActive = false;
    draggedHandle = -1;
    dragNote = -1;
    mousePressed = false;
    shiftAtPress = false;

    if (! notePreviewByKey)
    {
        mainComponent.stopPreviewPlayback();
        notePreviewMarker = { -1, -1 };
    }

    if (editMode == notesPlusMinusMode)
        mainComponent.handleKeyState();

    // A double click on empty space starts playback from there. In a plugin the click is first
    // offered to the reference track selection, and playback starts only if that does not take it.
    if (e.getNumberOfClicks() >= 2 && ! mouseInHoveredNote && hoveredHandle == -1 && hoveredBoundary == -1
        && editMode != pitchDrawingMode)
    {
        if (! mainComponent.isPlugin() || ! selectReferenceTrackAt (e.position))
        {
            requestedPlayTime = e.position.x / pixelsPerSecond;
            positionBroadcaster.sendSynchronousChangeMessage();
            mainComponent.startPlaybackFromCursor();
        }
    }

    repaint();
}

} // namespace harlune
