// Pitch drawing mode: points placed over the current clip's pitch curve, joined by raised-cosine
// blends into a curve that replaces the working pitch as a preview; each release records a
// snapshot, and the pending edit is confirmed as one undo step or discarded. Discard also ends
// the temporary note of temporary-note mode.

#include "ui/trackpanel/TrackPanel.h"

#include "foundation/Rounding.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

namespace
{
    // Frame and time are both kept because the curve is stepped by frame but blended by time.
    struct Knot
    {
        float time;
        float row;
        int frame;
    };

    // The point's own frame never counts as used. Passing -1 as the own frame makes every point
    // count.
    bool frameUsed (const std::vector<PitchDrawPoint>& points, int frame, int ownFrame)
    {
        return frame != ownFrame
            && std::any_of (points.begin(), points.end(), [frame] (const PitchDrawPoint& p) { return p.frame == frame; });
    }
}

// Looks outwards from the frame at this time, trying the earlier frame first at each distance.
// With 50 taken and 49 free the result is 49; if 49 is the dragged point's own frame it is passed
// over and 51 is tried, so a point can be pulled past its neighbour. If everything is taken the
// occupied frame comes back, so callers that need a free one must check; -1 means there is no
// source.
int TrackPanel::findFreeDrawFrame (int clipId, int ownFrame, float time) const
{
    const auto* clip = arrangement.getClip (clipId);
    const auto* source = clip != nullptr ? arrangement.getSource (clip->sourceId) : nullptr;
    if (source == nullptr)
        return -1;

    const int d = clip->frameAtTime (time);
    if (d == ownFrame || ! frameUsed (pitchDrawPoints, d, -1))
        return d;

    // The limit is exclusive: the clip's end when host-bound, otherwise the whole source.
    const int end = arrangement.isHostBound() ? clip->frameAtTime ((float) clip->getClipEnd()) : source->getFrameCount();
    // The loop ends because both sides run out once k exceeds the distance to the start and to the
    // limit.
    for (int k = 1;; ++k)
    {
        const bool below = d - k >= 0, above = d + k < end;
        if (! below && ! above)
            return d;
        if (below && d - k != ownFrame && ! frameUsed (pitchDrawPoints, d - k, -1))
            return d - k;
        if (above && d + k != ownFrame && ! frameUsed (pitchDrawPoints, d + k, -1))
            return d + k;
    }
}

// Boxes are stored in whole pixels, so this must run again after points move or the scale changes.
// A point at 2 s and 100 pixels per second gets a box from x = 194, 12 wide; in pitch track view
// the size is 14.
void TrackPanel::layoutPitchDrawPoints()
{
    const int s = pitchTrackView ? 1 : 0;
    const int half = 6 + s, size = 12 + 2 * s;
    for (auto& p : pitchDrawPoints)
    {
        p.boxX = roundHalfAwayFromZero (p.time * pixelsPerSecond) - half;
        p.boxY = roundHalfAwayFromZero (p.row * pixelsPerSemitone) - half;
        p.boxWidth = p.boxHeight = size;
    }
}

void TrackPanel::dragPitchDrawing (const juce::MouseEvent& e)
{
    // Right-button drags are ignored because the right button deletes a point on release.
    if (arrangement.clips.empty() || e.mods.isRightButtonDown())
        return;

    autoScrollTowards (e.getPosition());

    float t = (e.position.x - 4.0f) / pixelsPerSecond;
    const float row = (e.position.y - 4.0f) / pixelsPerSemitone;
    const float contentEnd = timelineLength - timelineMargin;
    const int clipUnder = clipUnderTime (t);

    // An active point is moved; otherwise a new one is added, provided the mouse is over a clip.
    if (activeDrawPoint >= 0 && activeDrawPoint < (int) pitchDrawPoints.size())
    {
        const auto* clip = arrangement.getClip (currentClipId);
        if (clip == nullptr)
            return;
        auto& point = pitchDrawPoints[(size_t) activeDrawPoint];

        if (clipUnder != currentClipId)
        {
            // Outside the current clip the time is pulled back to its nearer end, so a point
            // cannot leave the clip it was drawn on.
            const auto start = (float) clip->getStartTime(), end = (float) clip->getClipEnd();
            if (t >= end)
                t = clip->timeAtFrame (clip->frameAtTime (end));
            else if (t < start)
                t = start;
            else
            {
                const int f = clip->frameAtTime (t);
                for (const auto& r : clip->hiddenRanges)
                    if (r.first <= f && f <= r.last)
                    {
                        // The point stays on the side of the hidden range it came from. For a
                        // range of 40 to 60, a point at 30 stops at 39 and one at 70 stops at 61.
                        t = r.first < point.frame ? clip->timeAtFrame (r.last + 1) : clip->timeAtFrame (r.first - 1);
                        break;
                    }
            }
        }

        // If no frame is found, the point keeps its frame and time, but its row still follows the
        // mouse.
        const int frame = findFreeDrawFrame (currentClipId, point.frame, t);
        if (frame >= 0)
        {
            point.frame = frame;
            point.time = std::min (contentEnd, clip->timeAtFrame (frame));
        }
        point.row = row;
    }
    else if (clipUnder != -1)
    {
        // The first point chooses the clip; later points over another clip are refused below.
        if (pitchDrawPoints.empty())
            currentClipId = clipUnder;

        const auto* clip = arrangement.getClip (currentClipId);
        // Frames before the clip's first frame are trimmed off and cannot take a point.
        if (clipUnder == currentClipId && clip != nullptr && clip->frameAtTime (t) >= clip->firstFrame)
        {
            const int frame = findFreeDrawFrame (currentClipId, -1, t);
            // The second check is needed because findFreeDrawFrame returns an occupied frame when
            // none is free.
            if (frame >= 0 && ! frameUsed (pitchDrawPoints, frame, -1))
            {
                PitchDrawPoint p;
                p.time = std::min (contentEnd, clip->timeAtFrame (frame));
                p.row = row;
                p.frame = frame;
                // The flag lets the search after sorting find this point and make it active, so
                // the next drag event moves it rather than adding another.
                p.hovered = true;
                pitchDrawPoints.push_back (p);
            }
        }
    }

    // applyPitchDrawing takes the front and back as the ends of the drawing and joins neighbours,
    // so the points must be in order. Sorting can change indices, hence the active one is found
    // again by its hovered flag.
    std::stable_sort (pitchDrawPoints.begin(), pitchDrawPoints.end(), drawPointEarlier);
    activeDrawPoint = -1;
    for (size_t i = 0; i < pitchDrawPoints.size(); ++i)
        if (pitchDrawPoints[i].hovered)
        {
            activeDrawPoint = (int) i;
            break;
        }

    layoutPitchDrawPoints();
    // A drag only previews; the snapshot waits for the release.
    applyPitchDrawing (false, false, 0.0f);
}

void TrackPanel::mouseUpPitchDrawing (const juce::MouseEvent& e)
{
    if (arrangement.clips.empty())
        return;

    if (e.mods.isRightButtonDown() && activeDrawPoint >= 0 && activeDrawPoint < (int) pitchDrawPoints.size())
    {
        pitchDrawPoints.erase (pitchDrawPoints.begin() + activeDrawPoint);
        // The old index would now refer to another point or lie past the end.
        activeDrawPoint = -1;
    }

    // Removing the last point ends the drawing, so the stored pitch is brought back instead of
    // recording an empty snapshot.
    if (pitchDrawPoints.empty())
    {
        discardPendingEdit();
        return;
    }

    layoutPitchDrawPoints();
    applyPitchDrawing (true, false, e.position.x / pixelsPerSecond);
    layoutEditControlBars();
}

// Preview and commit both start from the stored pitch, so repeated calls don't build on each
// other. Only a commit writes the stored pitch and pushes an undo step. Without a source the pitch
// work is skipped, but the snapshot and refresh still happen.
void TrackPanel::applyPitchDrawing (bool recordSnapshot, bool commit, float time)
{
    if (arrangement.clips.empty())
        return;

    auto* clip = arrangement.getClip (currentClipId);
    auto* a = clip != nullptr ? arrangement.getSource (clip->sourceId) : nullptr;

    if (pitchDrawPoints.empty())
    {
        if (a != nullptr)
        {
            const juce::ScopedLock lock (documentLock());
            a->revertToBase();
        }
        drawnCurve.clear();
    }
    else if (a != nullptr && ! a->basePitch.empty())
    {
        // The shorter length keeps every frame index valid in both arrays.
        const int frames = (int) std::min (a->basePitch.size(), a->pitch.size());
        // Inverse of the row-to-pitch formula used below: with a highest pitch of 100, pitch 60 is
        // row 39.5.
        const auto storedRow = [&] (int f) { return (float) highestPitch - a->basePitch[(size_t) f] - 0.5f; };
        // A pixel distance turned into semitones, so the tolerance shrinks as the view is zoomed
        // in.
        const float onCurve = (pitchTrackView ? 5.5f : 6.5f) / pixelsPerSemitone;

        // The lead-in and lead-out knots join the drawing to the stored curve, further away the
        // further the end point lies from it.
        const auto leadFrames = [&] (const PitchDrawPoint& p) {
            const int f = std::clamp (p.frame, 0, frames - 1);
            const float q = a->basePitch[(size_t) f];
            float pitch = (float) highestPitch - p.row - 0.5f;
            if (std::abs (pitch - q) < onCurve)
                pitch = q;
            // A point 2 semitones off the curve gets 13 lead frames; one within the tolerance
            // counts as on the curve and gets the minimum of 1.
            return std::max (1, roundHalfAwayFromZero (6.5f * std::abs (q - pitch)));
        };

        std::vector<Knot> knots;
        const auto& firstPoint = pitchDrawPoints.front();
        // When the first point is at frame 0 the lead-in knot coincides with it, and that segment
        // adds no frames.
        const int leadIn = std::max (0, firstPoint.frame - leadFrames (firstPoint));
        knots.push_back ({ clip->timeAtFrame (leadIn), storedRow (leadIn), leadIn });
        for (const auto& p : pitchDrawPoints)
            knots.push_back ({ clip->timeAtFrame (p.frame), p.row, p.frame });
        const auto& lastPoint = pitchDrawPoints.back();
        const int leadOut = std::min (frames - 1, lastPoint.frame + leadFrames (lastPoint));
        knots.push_back ({ clip->timeAtFrame (leadOut), storedRow (leadOut), leadOut });

        drawnCurve.clear();
        for (size_t k = 0; k + 1 < knots.size(); ++k)
        {
            const auto& ka = knots[k];
            const auto& kb = knots[k + 1];
            // The end is exclusive, so each frame appears once and the frames run on without gaps.
            // The undo record relies on this when it copies a block from the first frame and the
            // count. The last knot's own frame keeps its stored pitch.
            for (int j = ka.frame; j < kb.frame; ++j)
            {
                const float span = kb.time - ka.time;
                // The weight rises from 0 to 1 and is flat at both knots. A quarter of the way it
                // is about 0.146, so between rows 40 and 44 the curve is at about 40.6.
                const float w = span > 0.0f
                                  ? (1.0f - std::cos (juce::MathConstants<float>::pi * (clip->timeAtFrame (j) - ka.time) / span)) / 2.0f
                                  : 0.0f;
                drawnCurve.emplace_back (j, w * kb.row + (1.0f - w) * ka.row);
            }
        }

        if (! drawnCurve.empty())
        {
            const int first = drawnCurve.front().first;
            const int count = (int) drawnCurve.size();

            const juce::ScopedLock lock (documentLock());
            if (commit)
            {
                // The commit starts again from the stored curve and transitions, as its redo does:
                // the preview's working transitions would otherwise outlive it where no boundary
                // could be refitted.
                a->pitch = a->basePitch;
                a->transitions = a->baseTransitions;

                EditRecord record;
                record.kind = editPitchDrawing;
                record.id = a->sourceId;
                record.startFrame = first;
                // The old values must be copied before the loop below overwrites the stored pitch.
                record.before.assign (a->basePitch.begin() + first, a->basePitch.begin() + first + count);
                for (const auto& [f, r] : drawnCurve)
                    a->basePitch[(size_t) f] = a->pitch[(size_t) f] = (float) highestPitch - r - 0.5f;
                record.after.assign (a->basePitch.begin() + first, a->basePitch.begin() + first + count);
                // Transitions are refitted after the new pitch is in place. This call takes an
                // inclusive last frame, while refreshNotesAfterPitchChange takes an exclusive end.
                auto groups = a->refitTransitions (first, first + count - 1, true);
                record.extraBefore = std::move (groups.first);
                record.extraAfter = std::move (groups.second);
                a->refreshNotesAfterPitchChange (first, first + count, record.extraAfter);
                arrangement.pushUndoStep ({ record }, currentClipId);
                a->pendingFirst = a->pendingLast = -1;
            }
            else
            {
                // The stored pitch is left alone here, which is what lets a discard restore it.
                a->pitch = a->basePitch;
                for (const auto& [f, r] : drawnCurve)
                    a->pitch[(size_t) f] = (float) highestPitch - r - 0.5f;
                a->transitions = a->baseTransitions;
                a->refitTransitions (first, first + count - 1, false);
                const auto [lo, hi] = a->reestimateNotePitches (first, first + count);
                a->updatePitchColours (lo, hi);
                // The pending range grows to cover every preview so far: 50 to 80 followed by 60
                // to 95 gives 50 to 95. A negative first frame means nothing is pending.
                a->pendingFirst = a->pendingFirst < 0 ? first : std::min (a->pendingFirst, first);
                a->pendingLast = std::max (a->pendingLast, first + count - 1);
            }
        }
    }

    if (recordSnapshot)
    {
        // Snapshots after the current one are dropped before adding: at index 2 of five, three are
        // kept and the new one becomes index 3. An index of -1 clears them all.
        drawingHistory.resize ((size_t) (drawingHistoryIndex + 1));
        drawingHistory.push_back ({ pitchDrawPoints, time });
        drawingHistoryIndex = (int) drawingHistory.size() - 1;
        arrangement.getEditor().refreshMenuBar();
    }

    if (! pitchDrawPoints.empty())
        arrangement.dropRedoSteps();

    rebuildNoteCache();
    notifyOtherEditors();
}

//==================================================================================================
void TrackPanel::commitPendingEdit()
{
    if (! editControlBar.isVisible())
        return;

    if (editMode == pitchDrawingMode)
    {
        // Must come before the clearing below, since it reads the points. The snapshot it records
        // is thrown away with the rest of the history.
        applyPitchDrawing (true, true, 0.0f);
        pitchDrawPoints.clear();
        drawnCurve.clear();
        drawingHistory.clear();
        activeDrawPoint = -1;
        drawingHistoryIndex = -1;
        layoutEditControlBars();
        rebuildNoteCache();
        notifyOtherEditors();
        rebuildNoteCache();
    }

    repaint();
    arrangement.getEditor().refreshMenuBar();
}

void TrackPanel::discardPendingEdit()
{
    if (editControlBar.isVisible())
    {
        if (editMode == overtoneMagnitudeMode)
        {
            if (const auto* clip = arrangement.getClip (currentClipId))
                if (auto* a = arrangement.getSource (clip->sourceId))
                {
                    const juce::ScopedLock lock (documentLock());
                    // Only the current clip's source is restored in this mode.
                    a->overtoneMagnitudes = a->baseOvertoneMagnitudes;
                }
        }
        else if (editMode == pitchDrawingMode)
        {
            pitchDrawPoints.clear();
            drawingHistory.clear();
            drawnCurve.clear();
            activeDrawPoint = -1;
            drawingHistoryIndex = -1;
            layoutEditControlBars();
            rebuildNoteCache();
            notifyOtherEditors();
            {
                // All sources are reverted, not just the current clip's. The inner scope releases
                // the lock before the cache is rebuilt.
                const juce::ScopedLock lock (documentLock());
                for (auto& [id, source] : arrangement.sources)
                    source->revertToBase();
            }
            // Picks up the pitches just restored by the revert.
            rebuildNoteCache();
        }

        repaint();
        arrangement.getEditor().refreshMenuBar();
    }

    // Runs whether or not the control bar is visible, so a temporary note always ends here.
    if (editMode == temporaryNoteMode)
    {
        hasTemporaryNote = false;
        if (const auto* clip = arrangement.getClip (currentClipId))
            if (auto* a = arrangement.getSource (clip->sourceId))
            {
                {
                    const juce::ScopedLock lock (documentLock());
                    a->temporaryNote.start = 0;
                    a->setUpTemporaryNote();
                }
                // The bounds are taken after setUpTemporaryNote, so they match the note as it was
                // reset.
                const auto& t = a->temporaryNote;
                temporaryNoteBounds = getNoteBounds (currentClipId, { t.start, t.end }, t.pitch);
            }
        updateHoverArea();
        updateNoteHandleAreas (false);
        repaint();
    }
}

} // namespace harlune
