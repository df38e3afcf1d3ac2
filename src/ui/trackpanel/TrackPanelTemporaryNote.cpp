// Temporary-note mode: marking a stretch of the current clip with the mouse, which becomes the
// temporary note on release, and dragging the temporary note's handles.

#include "ui/trackpanel/TrackPanel.h"

#include "foundation/Rounding.h"

#include <algorithm>

namespace harlune
{

// Marks a span of the current clip in pixels while the mouse is dragged, and turns it into the
// source's temporary note on release. If a handle is hovered, the same drag and release preview
// and commit a handle edit instead. clipUnderTime finds the first clip that is not hidden at a
// given time, or -1, and so tells the drag whether the mouse is still over the current clip. Where
// it is not, the span stops at the clip's edge or at a hidden range. Marking clears
// hasTemporaryNote, and a release with a usable span sets it again.
int TrackPanel::clipUnderTime (float t) const
{
    for (const auto& [id, clip] : arrangement.clips)
    {
        // The end is exclusive, so for clips at 0 to 4 and 4 to 8 seconds, a time of 4 belongs to
        // the second.
        if (! (clip->position <= (double) t && (double) t < clip->getClipEnd()))
            continue;
        // Hidden ranges include both their first and last frame. A clip hidden here does not end
        // the search, so one lying beneath it can still be found.
        const int f = clip->frameAtTime (t);
        const bool hidden = std::any_of (clip->hiddenRanges.begin(), clip->hiddenRanges.end(),
                                         [f] (const FrameRange& r) { return r.first <= f && f <= r.last; });
        if (! hidden)
            return id;
    }
    return -1;
}

void TrackPanel::dragTemporaryNote (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    if (hoveredHandle == -1 || draggedHandle == 5 || draggedHandle == 6)
        autoScrollTowards (e.getPosition());

    if (hoveredHandle == 7 || hoveredHandle == 8)
        return;

    if (hoveredHandle != -1)
    {
        // The preview starts only once the button has been down for more than 30 ms, so a quick
        // click does not drag the handle here.
        if ((e.eventTime - e.mouseDownTime).inMilliseconds() > 30)
            applyHandleDrag ({ -1 }, e.mods.isShiftDown(), e.position.y - mouseDownPosition.y);

        if (const auto* clip = arrangement.getClip (currentClipId))
            if (const auto* source = arrangement.getSource (clip->sourceId))
                if (const int p = roundHalfAwayFromZero (source->temporaryNote.pitch); p != dragPitch)
                {
                    dragPitch = p;
                    dragPitchBroadcaster.sendSynchronousChangeMessage();
                }
        return;
    }

    hasTemporaryNote = false;
    const float x = e.position.x, d = mouseDownPosition.x;
    const float pps = pixelsPerSecond;

    if (clipUnderTime (x / pps) == currentClipId && currentClipId != -1)
    {
        // Ordering the two ends lets the drag run either way: a press at 200 with the mouse at 150
        // gives 150 to 200.
        temporaryNoteSpanPx = { roundHalfAwayFromZero (std::min (x, d)), roundHalfAwayFromZero (std::max (x, d)) };
        return;
    }

    // From here on the mouse is off the visible part of the clip. Only the end that follows the
    // mouse is set; the other keeps its value from the last call made inside the clip.
    const auto* clip = arrangement.getClip (currentClipId);
    if (clip == nullptr)
        return;

    const int fx = clip->frameAtTime (x / pps);
    const int fd = clip->frameAtTime (d / pps);
    const auto& ranges = clip->hiddenRanges;
    const auto clipEnd = (float) clip->getClipEnd(), clipPosition = (float) clip->position;

    auto setEnd = [this] (float v) { temporaryNoteSpanPx.second = roundHalfAwayFromZero (v); };
    auto setStart = [this] (float v) { temporaryNoteSpanPx.first = roundHalfAwayFromZero (v); };

    // Past the clip's end the span stops there, or at the start of the first listed hidden range
    // lying wholly between press and mouse. With the clip ending at 5 seconds and 100 pixels per
    // second, the limit is 500.
    if (x > d && x > pps * clipEnd)
    {
        float edge = pps * clipEnd;
        for (const auto& r : ranges)
            if (r.first >= fd && r.last <= fx)
            {
                edge = pps * clip->timeAtFrame (r.first);
                break;
            }
        setEnd (edge);
    }
    else if (x < d && x < pps * clipPosition)
    {
        float edge = pps * clipPosition;
        for (const auto& r : ranges)
            if (r.last <= fd && r.first >= fx)
            {
                edge = pps * clip->timeAtFrame (r.last);
                break;
            }
        setStart (edge);
    }
    else
    {
        // The mouse is inside a hidden range, so the span stops at the side of it that faces the
        // press.
        for (const auto& r : ranges)
            if (r.first <= fx && fx <= r.last)
            {
                if (x > d)
                    setEnd (pps * clip->timeAtFrame (r.first));
                else
                    setStart (pps * clip->timeAtFrame (r.last));
                break;
            }
    }
}

void TrackPanel::mouseUpTemporaryNote (const juce::MouseEvent& e)
{
    auto* clip = arrangement.getClip (currentClipId);
    if (currentClipId == -1 || clip == nullptr)
        return;

    if (e.mods.isRightButtonDown())
    {
        if (hoveredHandle == 3 && hasTemporaryNote)
            toggleHoveredNotesMute();
        return;
    }

    if (hoveredHandle == -1)
    {
        const float start = (float) temporaryNoteSpanPx.first / pixelsPerSecond;
        const float end = (float) temporaryNoteSpanPx.second / pixelsPerSecond;
        auto* source = arrangement.getSource (clip->sourceId);
        // A click without movement gives equal ends and makes no note, and neither does a span
        // starting left of pixel 0.
        if (end > start && temporaryNoteSpanPx.first >= 0 && source != nullptr)
        {
            hasTemporaryNote = true;
            {
                // Start, end and set-up belong under one lock, so that no other holder of it meets
                // a note with new ends and old contents.
                const juce::ScopedLock lock (documentLock());
                source->temporaryNote.start = clip->frameAtTime (start);
                source->temporaryNote.end = clip->frameAtTime (end);
                source->setUpTemporaryNote();
            }
            const auto& t = source->temporaryNote;
            temporaryNoteBounds = getNoteBounds (currentClipId, { t.start, t.end }, t.pitch);
            updateHoverArea();
            updateNoteHandleAreas (false);
        }
        else
        {
            // With no usable span there is no temporary note, so its handles must go too.
            clearHandleAreas();
            hasTemporaryNote = false;
        }
    }
    else if (hoveredHandle >= 0 && hoveredHandle <= 6 && hasTemporaryNote)
        commitHandleDrag ({ -1 }, e.mods.isShiftDown(), e.position.y - mouseDownPosition.y);
}

} // namespace harlune
