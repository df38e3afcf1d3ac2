// The stretches of the timeline that previews play and that auto-cycle hands to the time bar:
// which notes they cover (by mode, hover and selection) and how far the side bar's range modes
// widen them (neighbouring notes, a margin of seconds, grid lines or bars), never across more
// than 0.3 s of silence.

#include "ui/trackpanel/TrackPanel.h"

#include "foundation/Rounding.h"

#include <algorithm>
#include <cfloat>

namespace harlune
{

namespace
{
    // The start is larger than the end, so setAutoCycleRange's test for second > first rejects it.
    constexpr std::pair<float, float> emptyRange { FLT_MAX, 0.0f };

    /** The seconds an extension value v < 0 adds: 0.25, 0.5, then v - 2 whole seconds. */
    float secondsMargin (int v)
    {
        // The two fractions take up -1 and -2, so whole seconds begin at -3: -3 gives 1 s and -4
        // gives 2 s.
        if (v == -1) return 0.25f;
        if (v == -2) return 0.5f;
        return (float) (-v - 2);
    }

    /** A frame that extensions do not reach across: quiet and unvoiced. */
    bool isSilent (const TrackAnalysis& a, int f)
    {
        // A frame outside the amplitude data does not count as quiet, so missing analysis does not
        // cut a range short. A frame outside the voicing data counts as unvoiced.
        const bool quiet = f >= 0 && f < (int) a.analysedAmplitude.size() && a.analysedAmplitude[(size_t) f] < 0.01f;
        const bool voiced = f >= 0 && f < (int) a.voiced.size() && a.voiced[(size_t) f];
        return quiet && ! voiced;
    }
}

namespace
{
    /** The first visible cached note whose horizontal extent holds x, -1 when none. */
    int noteAtX (const std::vector<juce::Rectangle<int>>& bounds, const std::vector<bool>& hidden, int x)
    {
        // Both edges are inclusive, so where two notes touch the lower index wins: with notes at
        // 10 to 20 and 20 to 30, x = 20 finds the first. The hidden flags must be at least as long
        // as the bounds.
        for (size_t k = 0; k < bounds.size(); ++k)
            if (! hidden[k] && bounds[k].getX() <= x && x <= bounds[k].getX() + std::max (bounds[k].getWidth(), 0))
                return (int) k;
        return -1;
    }

    /** Moves d back and e forward by up to n cached notes of the clips cb and cf. */
    void widenByNotes (const std::vector<int>& clipIds, int& d, int& e, int n, int cb, int cf)
    {
        // The limit is taken before d moves and keeps d - 1 from going below zero: d = 2 with n =
        // 5 allows two steps.
        const int back = std::min (d, n);
        // Both loops stop at the first note of another clip, without skipping over it to later
        // notes of the right clip.
        for (int moved = 0; moved < back && clipIds[(size_t) d - 1] == cb; ++moved)
            --d;
        for (int moved = 0; moved < n && e + 1 < (int) clipIds.size() && clipIds[(size_t) e + 1] == cf; ++moved)
            ++e;
    }
}

// Picks one key note and the notes that go with it. The hovered note comes first; the S key may
// then fall back to the selection and finally to the note it last previewed. A mouse press has no
// such fallback and gets an empty span. The drawing and temporary-note modes use their own range
// functions.
NoteSpan TrackPanel::getPreviewNoteRange (bool fromKey)
{
    if (editMode == pitchDrawingMode)
        return getPitchDrawingRange();
    if (editMode == temporaryNoteMode)
        return getTemporaryNoteRange();
    if (editMode != pitchAmplitudeMode && editMode != timingMode && editMode != notesPlusMinusMode)
        return {};

    const int count = (int) noteBounds.size();
    int key = -1;
    std::set<int> notes;
    if (hoveredNote >= 0 && hoveredNote < count)
    {
        key = hoveredNote;
        notes = hoveredNoteSet();
    }
    else if (fromKey && selection.getNumSelected() > 0)
    {
        // The lowest valid index in the selection decides which source and clip are played;
        // selected notes of other sources or clips are left out. A selection holding only stale
        // indices gives an empty span.
        int first = count;
        for (const int k : selection)
            if (k >= 0 && k < count)
                first = std::min (first, k);
        if (first == count)
            return {};
        key = first;
        for (const int k : selection)
            if (k >= 0 && k < count && noteSourceIds[(size_t) k] == noteSourceIds[(size_t) key]
                && noteClipIds[(size_t) k] == noteClipIds[(size_t) key])
                notes.insert (k);
    }
    else if (fromKey && notePreviewNote >= 0 && notePreviewNote < count)
    {
        key = notePreviewNote;
        notes.insert (key);
    }
    else
        return {};

    // The span is continuous even if the set has gaps: notes 2 and 5 give the frames from the
    // start of 2 to the end of 5, with 3 and 4 in between.
    const int first = *notes.begin(), last = *notes.rbegin();
    return { first, last, noteFrameRanges[(size_t) first].first, noteFrameRanges[(size_t) last].second, noteClipIds[(size_t) key] };
}

NoteSpan TrackPanel::getTemporaryNoteRange()
{
    if (! hasTemporaryNote)
        return getNoteRangeAtClick();

    const auto* clip = arrangement.getClip (currentClipId);
    if (clip == nullptr || arrangement.getSource (clip->sourceId) == nullptr)
        return {};

    // The temporary note's pixel edges give the frames directly, while the note indices are looked
    // up under the same edges. An edge over no visible note yields -1, which makes
    // startSpanPreview drop the span.
    const int x0 = temporaryNoteBounds.getX(), x1 = x0 + temporaryNoteBounds.getWidth();
    return { noteAtX (noteBounds, noteHidden, x0), noteAtX (noteBounds, noteHidden, x1),
             clip->frameAtTime ((float) x0 / pixelsPerSecond), clip->frameAtTime ((float) x1 / pixelsPerSecond), currentClipId };
}

NoteSpan TrackPanel::getPitchDrawingRange()
{
    const auto* clip = arrangement.getClip (currentClipId);
    if (clip == nullptr || drawnCurve.empty())
        return getNoteRangeAtClick();

    // The first and last points are taken as the earliest and latest, so the curve has to be in
    // frame order.
    const float t0 = clip->timeAtFrame (drawnCurve.front().first), t1 = clip->timeAtFrame (drawnCurve.back().first);
    if (noteBounds.empty())
        return {};

    const int first = noteAtX (noteBounds, noteHidden, roundHalfAwayFromZero (t0 * pixelsPerSecond));
    const int last = noteAtX (noteBounds, noteHidden, roundHalfAwayFromZero (t1 * pixelsPerSecond));
    // Both ends of the curve must lie over visible notes, as the later widening starts from note
    // indices.
    if (first == -1 || last == -1)
        return {};
    return { first, last, drawnCurve.front().first, drawnCurve.back().first, currentClipId };
}

NoteSpan TrackPanel::getNoteRangeAtClick()
{
    const int x = lastMousePosition.x;
    if (x < 0)
        return {};
    const float t = (float) x / pixelsPerSecond;
    const int clipId = clipAtTime (arrangement, t);
    if (clipId < 0)
        return {};

    const auto* clip = arrangement.getClip (clipId);
    // The click is first rounded to a frame and the note is looked up at that frame's own
    // position, so note and frame agree even where a frame is several pixels wide.
    const int f = clip->frameAtTime (t);
    const int k = noteAtX (noteBounds, noteHidden, roundHalfAwayFromZero (clip->timeAtFrame (f) * pixelsPerSecond));
    if (k == -1)
        return {};
    // The span is one frame long. In the modes without snapping, getPreviewTimeRange replaces it
    // with the note's full frames before extending or trimming.
    return { k, k, f, f, clipId };
}

// Turns notes and edited frames into the range to play. It starts from the whole notes, widens
// them by notes, seconds or grid, then in modes 1 and 2 pulls the ends back in at long silences.
// Invalid notes or an unknown clip return the input unchanged.
NoteSpan TrackPanel::getPreviewTimeRange (int first, int last, int startFrame, int endFrame, int clipId, bool previewSound)
{
    const auto settings = mainComponent.getPreviewRangeSettings();
    const int mode = previewSound ? settings.previewMode : settings.previewEditingMode;
    // The sign of v selects the unit: positive counts neighbouring notes, negative stands for
    // seconds through secondsMargin, and zero adds nothing.
    const int v = mode == 1 ? settings.firstExtension : mode == 2 ? settings.secondExtension : 0;
    const auto* clip = arrangement.getClip (clipId);
    const int count = (int) noteFrameRanges.size();
    if (clip == nullptr || first < 0 || last < 0 || first >= count || last >= count)
        return { first, last, startFrame, endFrame, clipId };

    int s = noteFrameRanges[(size_t) first].first, e = noteFrameRanges[(size_t) last].second;

    // Grid snapping starts from the frames passed in, while the seconds margin starts from the
    // whole notes. With v = -2, notes from 4.0 to 5.0 s become 3.5 to 5.5 s.
    if (mode == 3 || mode == 4 || ((mode == 1 || mode == 2) && v < 0))
    {
        float start, end;
        if (mode == 3 || mode == 4)
            std::tie (start, end) = snapRangeToBeatGrid (clip->timeAtFrame (startFrame), clip->timeAtFrame (endFrame), mode == 4);
        else
        {
            const float m = secondsMargin (v);
            start = std::max (0.0f, clip->timeAtFrame (s) - m);
            end = clip->timeAtFrame (e) + m;
        }

        const int lastFrame = arrangement.isHostBound() ? clip->frameAtTime ((float) clip->getClipEnd()) : clip->lastFrame;
        // Each end is held inside the clip, so a margin or grid line beyond it falls back to the
        // clip's first or last frame.
        s = (double) start >= clip->getStartTime() ? clip->frameAtTime (start) : clip->firstFrame;
        e = (double) end <= clip->getClipEnd() ? clip->frameAtTime (end) : lastFrame;

        // The widened range may cover other notes, so both indices are found anew from its pixel
        // positions. first stays -1 if the start lies over no note; last becomes the last note
        // beginning at or before the end.
        first = last = -1;
        if (const auto slots = clipNoteSlots.find (clipId); slots != clipNoteSlots.end())
        {
            const int xs = roundHalfAwayFromZero (clip->timeAtFrame (s) * pixelsPerSecond);
            const int xe = roundHalfAwayFromZero (clip->timeAtFrame (e) * pixelsPerSecond);
            for (const int k : slots->second)
            {
                if (k < 0 || k >= count)
                    continue;
                const auto& r = noteBounds[(size_t) k];
                if (first == -1 && r.getX() <= xs && xs <= r.getX() + std::max (r.getWidth(), 0))
                    first = k;
                // Stopping here relies on the slots being ordered from left to right.
                if (r.getX() > xe)
                    break;
                last = k;
            }
        }
    }
    else if ((mode == 1 || mode == 2) && v > 0)
    {
        // With v = 2 and first = last = 5 this gives notes 3 to 7, or fewer where the clip's notes
        // run out.
        widenByNotes (noteClipIds, first, last, v, clipId, clipId);
        s = noteFrameRanges[(size_t) first].first;
        e = noteFrameRanges[(size_t) last].second;
    }

    // Silence trimming also applies when v is 0, but not to the grid modes, whose ends have to
    // stay on the grid.
    if ((mode == 1 || mode == 2) && arrangement.getSource (clip->sourceId) != nullptr)
    {
        const auto& a = *arrangement.getSource (clip->sourceId);
        const int frames = a.getFrameCount();

        if (s <= startFrame)
        {
            int runStart = -1;
            // Walks outward from the edited frames, so the nearest long silence decides. Any
            // sounding frame resets the run. With the edit starting at 5.0 s and silence between
            // 4.2 and 4.6 s, the run passes 0.3 s just before 4.3 s and s becomes the frame at
            // about 4.6 s.
            for (int i = std::min (startFrame, frames - 1); i >= s; --i)
            {
                if (! isSilent (a, i))
                {
                    runStart = -1;
                    continue;
                }
                if (runStart == -1)
                    runStart = i;
                if (clip->timeAtFrame (runStart) - clip->timeAtFrame (i) > 0.3f)
                {
                    s = runStart;
                    break;
                }
            }
        }

        if (endFrame < e)
        {
            int runStart = -1;
            // The mirror of the backward walk: silence from 6.0 to 6.5 s puts e at about 6.0 s,
            // where the run began, not where it became long enough.
            for (int i = std::max (endFrame, 0); i < std::min (e, frames); ++i)
            {
                if (! isSilent (a, i))
                {
                    runStart = -1;
                    continue;
                }
                if (runStart == -1)
                    runStart = i;
                if (clip->timeAtFrame (i) - clip->timeAtFrame (runStart) > 0.3f)
                {
                    e = runStart;
                    break;
                }
            }
        }
    }

    return { first, last, s, e, clipId };
}

std::pair<float, float> TrackPanel::getCycleTimeRange()
{
    if (! mainComponent.isCycleButtonEnabled())
        return emptyRange;

    const auto settings = mainComponent.getPreviewRangeSettings();
    const int mode = settings.autoCycleMode;
    const bool snapping = mode == 3 || mode == 4;
    const int count = (int) noteBounds.size();

    // Exits that can be reached in modes 3 and 4 go through this, so those modes get a snapped
    // range whichever branch found it.
    auto finish = [&] (std::pair<float, float> range) {
        return snapping ? snapRangeToBeatGrid (range.first, range.second, mode == 4) : range;
    };

    // d and e are the first and last note of the range. If either remains -1, the provisional
    // range is returned instead.
    int d = -1, e = -1;
    auto provisional = emptyRange;
    const auto* current = arrangement.getClip (currentClipId);

    if (editMode == pitchDrawingMode && current != nullptr && ! drawnCurve.empty())
    {
        if (arrangement.getSource (current->sourceId) == nullptr)
            return finish (emptyRange);
        // The curve's own times stand in when its ends lie over no visible note.
        provisional = { current->timeAtFrame (drawnCurve.front().first), current->timeAtFrame (drawnCurve.back().first) };
        if (count == 0)
            return finish (provisional);
        d = noteAtX (noteBounds, noteHidden, roundHalfAwayFromZero (provisional.first * pixelsPerSecond));
        e = noteAtX (noteBounds, noteHidden, roundHalfAwayFromZero (provisional.second * pixelsPerSecond));
    }
    else if (editMode == temporaryNoteMode && hasTemporaryNote)
    {
        const int x0 = temporaryNoteBounds.getX(), x1 = x0 + temporaryNoteBounds.getWidth();
        // Snapping needs only times, so the temporary note's edges are used without looking for
        // notes beneath them.
        if (snapping)
            return finish ({ (float) x0 / pixelsPerSecond, (float) x1 / pixelsPerSecond });
        d = noteAtX (noteBounds, noteHidden, x0);
        e = noteAtX (noteBounds, noteHidden, x1);
    }
    else if (editMode == pitchDrawingMode || editMode == temporaryNoteMode)
    {
        const int x = lastMousePosition.x;
        if (x < 0)
            return finish (emptyRange);
        // The range has no length here; both ends are the mouse position and the grid has to give
        // it its extent.
        if (snapping)
            return finish ({ (float) x / pixelsPerSecond, (float) x / pixelsPerSecond });
        d = e = noteAtX (noteBounds, noteHidden, x);
    }
    else if (selection.getNumSelected() > 0)
    {
        // Hovering over a note outside the selection takes precedence over the selection.
        if (hoveredNote >= 0 && hoveredNote < count && ! selection.isSelected (hoveredNote))
            d = e = hoveredNote;
        else
            for (const int k : selection)
            {
                if (k < 0 || k >= count)
                    continue;
                // The ends are chosen by position, not index, and may belong to different clips:
                // the note furthest left gives the start and the one reaching furthest right gives
                // the end.
                if (d == -1 || noteBounds[(size_t) k].getX() < noteBounds[(size_t) d].getX())
                    d = k;
                if (e == -1 || noteBounds[(size_t) k].getRight() > noteBounds[(size_t) e].getRight())
                    e = k;
            }
    }
    else if (hoveredNote >= 0 && hoveredNote < count)
        d = e = hoveredNote;
    else
        return finish (emptyRange);

    if (d >= 0 && e >= 0 && d < count && e < count)
    {
        const int a = settings.firstExtension, b = settings.secondExtension;
        // Each end widens within its own note's clip, since d and e need not share one.
        if ((mode == 1 && a > 0) || (mode == 2 && b > 0))
            widenByNotes (noteClipIds, d, e, mode == 1 ? a : b, noteClipIds[(size_t) d], noteClipIds[(size_t) e]);

        const auto* clipD = arrangement.getClip (noteClipIds[(size_t) d]);
        const auto* clipE = arrangement.getClip (noteClipIds[(size_t) e]);
        if (clipD != nullptr && clipE != nullptr)
        {
            // Frames count per clip, so each end is converted to timeline seconds by the clip that
            // owns its note.
            const float j = clipD->timeAtFrame (noteFrameRanges[(size_t) d].first);
            const float k = clipE->timeAtFrame (noteFrameRanges[(size_t) e].second);
            if ((mode == 1 && a < 0) || (mode == 2 && b < 0))
            {
                const float m = secondsMargin (mode == 1 ? a : b);
                // Only modes 1 and 2 get here, so no snapping is skipped. With an extension of -1,
                // notes from 0.1 to 2.0 s give 0 to 2.25 s, the start being held at zero.
                return { std::max (0.0f, j - m), k + m };
            }
            provisional = { j, k };
        }
    }

    return finish (provisional);
}

} // namespace harlune
