// Timing mode's drag of a note boundary or a clip start: the frames left of the boundary are
// stretched and everything after it moves (a press in the upper half of the view), or the
// boundary moves between its neighbours (lower half). Live calls recompute the working frame
// times and lengths from their base copies; the committing call writes both and records one step.

#include "ui/trackpanel/TrackPanel.h"

#include "foundation/Rounding.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace harlune
{

namespace
{
    constexpr int shortestFrame = 32;
    constexpr float unlimited = std::numeric_limits<float>::max();

    int longestFrame (const TrackAnalysis& a) { return a.highRate ? 2048 : 1024; }

    /** The shrink and grow limits, in analysis seconds, of the frames [first, end): how far every
        length may fall to 32 or rise to the longest frame, spread over the span. */
    std::pair<float, float> spanLimits (const TrackAnalysis& a, int first, int end)
    {
        first = std::max (first, 0);
        end = std::min (end, (int) a.baseFrameLengths.size());
        if (end <= first)
            return { unlimited, unlimited };

        const auto lo = a.baseFrameLengths.begin() + first, hi = a.baseFrameLengths.begin() + end;
        const auto shortest = *std::min_element (lo, hi);
        const auto longest = *std::max_element (lo, hi);
        const auto frames = (double) (end - first);
        return { (float) std::max (0.0, (double) (shortest - shortestFrame) * frames / a.sampleRate),
                 (float) std::max (0.0, (double) (longestFrame (a) - longest) * frames / a.sampleRate) };
    }

    /** A span length as a divisor: below 2 it counts as 1. */
    float divisor (int length) { return length < 2 ? 1.0f : (float) length; }

    /** The per-frame length change: the move in samples spread over the span. */
    int32_t lengthStep (const TrackAnalysis& a, float d, float span)
    {
        const auto samples = (double) roundHalfAwayFromZero64 (a.sampleRate * (double) d);
        return (int32_t) roundHalfAwayFromZero64 (samples / (double) span);
    }

    template <typename T>
    std::vector<T> copyFrom (const std::vector<T>& v, int first, int end)
    {
        first = std::clamp (first, 0, (int) v.size());
        end = std::clamp (end, first, (int) v.size());
        return { v.begin() + first, v.begin() + end };
    }
}

void TrackPanel::editNotesAtMouse (bool commit, const juce::MouseEvent& e, bool exact, float dt)
{
    lastMousePosition = e.getPosition();
    if (e.position.x > (float) getWidth())
        updateSize();

    const int h = hoveredBoundary;
    auto* clip = h >= 0 && h < (int) drawEndTimes.size() ? arrangement.getClip (drawClipIds[(size_t) h]) : nullptr;
    auto* a = clip != nullptr ? arrangement.getSource (drawSourceIds[(size_t) h]) : nullptr;
    if (a == nullptr || a->baseFrameLengths.size() != a->frameLengths.size() || a->baseFrameTimes.size() != a->frameTimes.size()
        || a->frameTimes.size() != a->baseFrameLengths.size() || a->frameTimes.empty())
    {
        notifyOtherEditors();
        return;
    }

    const int sourceId = drawSourceIds[(size_t) h];
    const int n = drawNoteIndices[(size_t) h];
    const int clipId = drawClipIds[(size_t) h];
    const bool clipStart = n == -1;
    const bool upper = boundaryUpperHalf == 1;
    const int frames = (int) a->frameTimes.size();
    const int noteCount = (int) a->notes.size();

    // The notes involved: the selected notes of the boundary's source and clip, the anchor, and in
    // the lower half the note after the boundary.
    std::set<int> noteSet, refresh;
    for (const int k : selection)
        if (k >= 0 && k < (int) noteSourceIds.size() && noteSourceIds[(size_t) k] == sourceId && noteClipIds[(size_t) k] == clipId)
        {
            refresh.insert (k);
            noteSet.insert (noteIndices[(size_t) k]);
        }
    refresh.insert (drawCacheIndices[(size_t) h]);

    const bool hasNext = h + 1 < (int) drawEndTimes.size() && drawClipIds[(size_t) h + 1] == clipId
                      && drawNoteIndices[(size_t) h + 1] >= 0;
    const int anchor = clipStart ? (hasNext ? drawNoteIndices[(size_t) h + 1] : -1) : n;
    if (anchor < 0 || anchor >= noteCount)
    {
        // A clip start with no note after it names no note: nothing to move.
        notifyOtherEditors();
        return;
    }
    noteSet.insert (anchor);
    if (! upper && hasNext)
    {
        refresh.insert (drawCacheIndices[(size_t) h + 1]);
        noteSet.insert (drawNoteIndices[(size_t) h + 1]);
    }

    std::set<int> leftRun, rightRun;
    TrackAnalysis::splitSelectionRun (noteSet, anchor, leftRun, rightRun);

    const auto& anchorNote = a->notes[(size_t) anchor];
    int w = clipStart ? clip->firstFrame : anchorNote.start;
    for (const int i : leftRun)
        if (i >= 0 && i < noteCount)
            w = std::min (w, a->notes[(size_t) i].start);
    const int x = clipStart ? clip->firstFrame : anchorNote.end;
    int end = x;
    for (const int i : rightRun)
        if (i >= 0 && i < noteCount)
            end = std::max (end, a->notes[(size_t) i].end);

    w = std::clamp (w, 0, frames);
    const int xc = std::clamp (x, 0, frames);
    end = std::clamp (end, xc, frames);

    // A lower-half note boundary moves the frames [X, E), one more when E is the source's last
    // frame; the limits are taken over the frames that change.
    int rightEnd = end;
    if (! upper && ! clipStart && rightEnd == frames - 1)
        rightEnd = frames;

    const float leftSpan = divisor (xc - w);
    float leftShrink, leftGrow;
    if (clipStart)
    {
        leftShrink = std::max (0.0f, a->baseTimeShift);
        leftGrow = unlimited;
    }
    else
        std::tie (leftShrink, leftGrow) = spanLimits (*a, w, xc);

    // The right limits hold at the source's last frame too: the one frame there may not shrink
    // below 32 samples or grow past the longest frame any more than the others.
    const auto [rightShrink, rightGrow] = upper ? std::pair { unlimited, unlimited } : spanLimits (*a, xc, rightEnd);

    const float requested = dt / (float) (clip->rate != 0.0 ? clip->rate : 1.0);
    float d = requested;
    if (upper)
        d = std::clamp (d, -leftShrink, leftGrow);
    else
        d = std::clamp (d, -std::min (leftShrink, rightGrow), std::min (leftGrow, rightShrink));

    if (exact && d != requested)
        return;

    const float baseShiftBefore = a->baseTimeShift;
    int stretchStart = w, stretchEnd = frames, recordIndex = n, recordEnd = x;

    {
        const juce::ScopedLock lock (documentLock());

        if (upper)
        {
            const int32_t q = lengthStep (*a, d, leftSpan);
            if (clipStart)
                a->timeShift = a->baseTimeShift + d;
            float s = 0.0f;
            for (int i = w; i < xc; ++i, s += d / leftSpan)
            {
                a->frameTimes[(size_t) i] = a->baseFrameTimes[(size_t) i] + s;
                a->frameLengths[(size_t) i] = a->baseFrameLengths[(size_t) i] + q;
            }
            if (! clipStart)
                for (int i = xc; i < frames; ++i)
                    a->frameTimes[(size_t) i] = a->baseFrameTimes[(size_t) i] + d;

            a->activeFirst = clipStart ? -1 : w;
            a->activeLast = clipStart ? -1 : frames;
            recordEnd = clipStart ? 0 : x;
        }
        else if (! clipStart)
        {
            const float rightSpan = divisor (rightEnd - xc);
            const int32_t qL = lengthStep (*a, d, leftSpan);
            const int32_t qR = lengthStep (*a, d, rightSpan);
            float s = 0.0f;
            for (int i = w; i < xc; ++i, s += d / leftSpan)
            {
                a->frameTimes[(size_t) i] = a->baseFrameTimes[(size_t) i] + s;
                a->frameLengths[(size_t) i] = a->baseFrameLengths[(size_t) i] + qL;
            }
            float r = d;
            for (int i = xc; i < rightEnd; ++i, r -= d / rightSpan)
            {
                a->frameTimes[(size_t) i] = a->baseFrameTimes[(size_t) i] + r;
                a->frameLengths[(size_t) i] = a->baseFrameLengths[(size_t) i] - qR;
            }
            a->activeFirst = w;
            a->activeLast = rightEnd;
            recordIndex = anchor;
            recordEnd = -1;
            stretchEnd = rightEnd;
        }
        else
        {
            int c = clip->firstFrame, ce = clip->firstFrame;
            for (const int i : rightRun)
                if (i >= 0 && i < noteCount)
                {
                    c = std::min (c, a->notes[(size_t) i].start);
                    ce = std::max (ce, a->notes[(size_t) i].end);
                }
            c = std::clamp (c, 0, frames);
            ce = std::clamp (ce, c, frames);

            a->timeShift = a->baseTimeShift + d;
            const float span = (float) std::max (ce - c, 1);
            const int32_t q = lengthStep (*a, d, span);
            float s = 0.0f;
            for (int i = c; i < ce; ++i, s -= d / span)
            {
                a->frameTimes[(size_t) i] = a->baseFrameTimes[(size_t) i] + s;
                a->frameLengths[(size_t) i] = a->baseFrameLengths[(size_t) i] - q;
            }
            for (int i = ce; i < frames; ++i)
                a->frameTimes[(size_t) i] = a->baseFrameTimes[(size_t) i] - d;

            a->activeFirst = c;
            a->activeLast = ce;
            recordIndex = -1;
            stretchStart = c;
            recordEnd = ce;
        }

        if (commit)
        {
            EditRecord record;
            record.kind = editTimingChange;
            record.id = sourceId;
            record.value = d;
            record.index = recordIndex;
            record.startFrame = stretchStart;
            record.endFrame = recordEnd;
            record.valueBefore = baseShiftBefore;
            record.valueAfter = a->timeShift;
            record.before = copyFrom (a->baseFrameTimes, stretchStart, stretchEnd);
            record.extraBefore = copyFrom (a->baseFrameLengths, stretchStart, stretchEnd);

            std::copy (a->frameTimes.begin() + stretchStart, a->frameTimes.begin() + stretchEnd, a->baseFrameTimes.begin() + stretchStart);
            std::copy (a->frameLengths.begin() + stretchStart, a->frameLengths.begin() + stretchEnd,
                       a->baseFrameLengths.begin() + stretchStart);
            a->baseTimeShift = a->timeShift;

            record.after = copyFrom (a->baseFrameTimes, stretchStart, stretchEnd);
            record.extraAfter = copyFrom (a->baseFrameLengths, stretchStart, stretchEnd);
            arrangement.pushUndoStep ({ record }, clipId);
        }

        // The clip's end follows its frames; the renderers read it under the same lock.
        clip->updateEndTime();
    }

    // Afterwards: the touched notes' geometry, the clip start boundaries, the clip end.
    for (const int k : refresh)
        refreshClipNotes (k);
    if (upper)
        for (size_t k = 0; k < noteSourceIds.size(); ++k)
            if (noteSourceIds[k] == sourceId)
                refreshClipNotes ((int) k);

    if (clipStart)
        for (const auto& [id, c] : arrangement.clips)
            if (c->sourceId == sourceId)
                if (const auto slots = clipDrawSlots.find (id); slots != clipDrawSlots.end() && ! slots->second.empty())
                    if (const int d0 = slots->second.front(); d0 >= 0 && d0 < (int) drawEndTimes.size())
                        drawEndTimes[(size_t) d0] = (float) c->getStartTime();

    if (clipStart)
        for (const auto& [id, c] : arrangement.clips)
            if (c->sourceId == sourceId)
                arrangement.getEditor().syncTrackPlayer (id);

    if (commit)
    {
        const float p = -(float) getX() / pixelsPerSecond;
        mainComponent.updateClip (clipId);
        {
            const juce::ScopedLock lock (documentLock());
            arrangement.updateClips();
            arrangement.bringClipToFront (clipId);
        }
        viewOrderButton.setVisible (! arrangement.overlapRegions.empty());
        mainComponent.notifyOtherEditors();
        updateTimelineLength();
        updateSize();
        setBounds (-(int) (p * pixelsPerSecond), getY(), getWidth(), getHeight());
        rebuildNoteCache();
    }

    notifyOtherEditors();
}

} // namespace harlune
