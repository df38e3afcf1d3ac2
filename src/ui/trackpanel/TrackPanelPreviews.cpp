// The smaller operations of the editing tools: wheel and pinch zoom, the sound previews a press
// or the S key starts, the auto-cycle range, the overview and correction-panel toggles and the
// clip-order choice.

#include "ui/trackpanel/TrackPanel.h"

#include <algorithm>

namespace harlune
{

//==================================================================================================
// Wheel and pinch

void TrackPanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Alt and command are tested separately, so holding both changes both zooms, and either one
    // ends the handling before any scrolling. A deltaY of 0.1 moves the vertical slider by 35 and
    // the horizontal one by 10.
    const bool alt = e.mods.isAltDown(), command = e.mods.isCommandDown();
    if (alt)
        verticalZoomSlider.setValue (verticalZoomSlider.getValue() + wheel.deltaY * 350.0, juce::sendNotificationAsync);
    if (command)
        horizontalZoomSlider.setValue (horizontalZoomSlider.getValue() + wheel.deltaY * 100.0, juce::sendNotificationAsync);
    if (alt || command)
        return;

    if (! e.mods.isShiftDown())
    {
        // The position is converted to the viewport's coordinates, since the event arrives
        // relative to the component that received it.
        viewport.mouseWheelMove (e.getEventRelativeTo (&viewport), wheel);
        return;
    }

    auto sideways = wheel;
    // Summing both axes makes shift scrolling work whether the system reports the movement as
    // deltaY or has already turned it into deltaX.
    sideways.deltaX = wheel.deltaX + wheel.deltaY;
    sideways.deltaY = 0.0f;
    // The viewport reads a shift-held vertical wheel as sideways too; drop the shift flag so the
    // horizontal delta is taken as it is.
    const auto plain = e.getEventRelativeTo (&viewport);
    const juce::MouseEvent unshifted (plain.source, plain.position, plain.mods.withoutFlags (juce::ModifierKeys::shiftModifier),
                                      plain.pressure, plain.orientation, plain.rotation, plain.tiltX, plain.tiltY,
                                      plain.eventComponent, plain.originalComponent, plain.eventTime, plain.mouseDownPosition,
                                      plain.mouseDownTime, plain.getNumberOfClicks(), false);
    viewport.mouseWheelMove (unshifted, sideways);
    // "Shift + Scroll" is no occasion of verticalAutoZoomIfEnabled (which takes 0 to 6): the
    // wheel asks its toggle itself.
    if (optionToggles[(size_t) VerticalAutoZoomOption::shiftScroll].getToggleState())
        verticalAutoZoom();
}

void TrackPanel::mouseMagnify (const juce::MouseEvent&, float scaleFactor)
{
    // A pinch scales both sliders by the same ratio instead of adding a step: a factor of 1.1
    // takes a value of 200 to 220.
    horizontalZoomSlider.setValue (horizontalZoomSlider.getValue() * scaleFactor, juce::sendNotificationAsync);
    verticalZoomSlider.setValue (verticalZoomSlider.getValue() * scaleFactor, juce::sendNotificationAsync);
}

//==================================================================================================
// Previews

void TrackPanel::startSpanPreview (const NoteSpan& span, bool previewSound, bool immediate)
{
    // A span with a negative clip or note index is dropped here, before the marker or the renderer
    // is touched, so callers can pass on an empty result from the range functions unchecked.
    if (span.clipId < 0 || span.firstNote < 0 || span.lastNote < 0)
        return;
    // The marker and the rendered frames both come from this widened range, so they follow the
    // side bar's mode, not just the notes passed in.
    const auto r = getPreviewTimeRange (span.firstNote, span.lastNote, span.startFrame, span.endFrame, span.clipId, previewSound);
    notePreviewMarker = { r.firstNote, r.lastNote };
    notePreviewTime = -1.0f;
    mainComponent.startPreviewRendering (span.clipId, r.startFrame, r.endFrame, immediate);
}

void TrackPanel::previewNoteUnderMouse (bool fromKey)
{
    startSpanPreview (getPreviewNoteRange (fromKey), true, true);
    // The highlight is cleared even when the span was rejected and nothing started.
    if (highlightRange.first >= 0.0f)
    {
        highlightRange = { -1.0f, -1.0f };
        repaint();
    }
}

void TrackPanel::previewHandleEdit()
{
    if (hoveredHandle < 0 || hoveredHandle > 6 || hoveredNote < 0 || hoveredNote >= (int) noteBounds.size())
        return;

    // The set is ordered, so its ends are the lowest and highest note indices. It must not be
    // empty, as both ends are dereferenced.
    const auto notes = hoveredNoteSet();
    const int first = *notes.begin(), last = *notes.rbegin();
    startSpanPreview ({ first, last, noteFrameRanges[(size_t) first].first, noteFrameRanges[(size_t) last].second,
                        noteClipIds[(size_t) hoveredNote] },
                      false, false);
}

void TrackPanel::previewBoundaryEdit()
{
    const int h = hoveredBoundary;
    if (h < 0 || h >= (int) drawCacheIndices.size())
        return;

    // A boundary is numbered by draw cache entry. This turns it into the note index that the
    // bounds, clip and frame arrays use.
    const int key = drawCacheIndices[(size_t) h];
    const int count = (int) noteBounds.size();
    if (key < 0 || key >= count)
        return;

    std::set<int> notes { key };
    // Selected notes join only when they share both source and clip with the boundary's note,
    // because a preview covers a single clip.
    for (const int k : selection)
        if (k >= 0 && k < count && noteSourceIds[(size_t) k] == noteSourceIds[(size_t) key] && noteClipIds[(size_t) k] == noteClipIds[(size_t) key])
            notes.insert (k);
    if (boundaryUpperHalf != 1 && h + 1 < (int) drawCacheIndices.size() && drawNoteIndices[(size_t) h + 1] >= 0)
        notes.insert (drawCacheIndices[(size_t) h + 1]);

    // The unbroken run of consecutive cache indices around the boundary's note.
    int first = key, last = key;
    // Only neighbours without a gap are kept: with notes 3, 4, 5 and 8 and key 4, the span is 3 to
    // 5 and 8 is left out.
    while (notes.count (first - 1) != 0)
        --first;
    while (notes.count (last + 1) != 0)
        ++last;

    startSpanPreview ({ first, last, noteFrameRanges[(size_t) first].first, noteFrameRanges[(size_t) last].second,
                        noteClipIds[(size_t) key] },
                      false, false);
}

void TrackPanel::previewTemporaryNote()
{
    if (! hasTemporaryNote || hoveredHandle < 0 || hoveredHandle > 6)
        return;
    startSpanPreview (getTemporaryNoteRange(), false, false);
}

void TrackPanel::previewPitchDrawingAt (bool continuing, float x)
{
    const int clipUnder = clipUnderTime (x / pixelsPerSecond);
    // With no clips at all, drawing is previewed only while currentClipId is -1. Otherwise the
    // clip under x must be the current one.
    if (arrangement.clips.empty() ? currentClipId != -1 : clipUnder != currentClipId)
        return;

    const auto span = getPitchDrawingRange();
    if (span.clipId < 0 || span.firstNote < 0)
        return;

    // While a preview is already sounding, a continued stroke only moves its marker and frame
    // range, without another rendering request for each mouse step.
    if (continuing && mainComponent.isNotePreviewPlaying())
    {
        const auto r = getPreviewTimeRange (span.firstNote, span.lastNote, span.startFrame, span.endFrame, span.clipId, false);
        notePreviewMarker = { r.firstNote, r.lastNote };
        mainComponent.setPreviewFrameRange (r.startFrame, r.endFrame);
        return;
    }
    startSpanPreview (span, false, false);
}

void TrackPanel::playNoteUnderMouse (bool keyDown)
{
    // A repeated key-down while the key is held matches the stored state and is ignored, so
    // auto-repeat does not restart the sound.
    if (isPreviewLimitedHost() || keyDown == previewKeyDown)
        return;

    if (keyDown)
    {
        // A preview that is already playing is left alone and notePreviewByKey is not set for it,
        // so releasing the key stops only what the key started.
        if (! mainComponent.isNotePreviewPlaying())
        {
            previewNoteUnderMouse (true);
            notePreviewByKey = true;
            // Remembered so that a later key press with nothing hovered or selected can fall back
            // to this note in getPreviewNoteRange.
            if (hoveredNote != -1)
                notePreviewNote = hoveredNote;
        }
        // previewNoteUnderMouse has done this already if it ran; this covers the press that found
        // a preview playing.
        if (highlightRange.first >= 0.0f)
        {
            highlightRange = { -1.0f, -1.0f };
            repaint();
        }
    }
    else if (notePreviewByKey)
    {
        mainComponent.stopPreviewPlayback();
        notePreviewMarker = { -1, -1 };
        notePreviewByKey = false;
        repaint();
    }

    previewKeyDown = keyDown;
}

//==================================================================================================
// Panel commands

void TrackPanel::setAutoCycleRange()
{
    const auto range = getCycleTimeRange();
    // An empty range, whose start lies after its end, leaves the old highlight in place. Listeners
    // are told in either case.
    if (range.second > range.first)
        highlightRange = range;
    positionBroadcaster.sendSynchronousChangeMessage();
}

void TrackPanel::toggleOverview()
{
    // The synchronous notification runs the button's listeners before this call returns.
    overviewButton.setToggleState (! overviewButton.getToggleState(), juce::sendNotificationSync);
}

} // namespace harlune
