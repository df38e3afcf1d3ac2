// Notes +/- mode: the hover that tells a split from a merge, and the release that splits a note
// at the press position or merges a note with the next note of its source.

#include "ui/trackpanel/TrackPanel.h"

#include "model/VoicedPitchStats.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace harlune
{

namespace
{
    // Hovering stores what a click would do, and the release carries it out. updateSplitMergeHover
    // fills splitCandidateNote, mouseOnPitchCurve and mergeCandidateNote; applySplitOrMerge reads
    // them, so a hover must come before the release, and a merge wins over a split.
    // mergeNoteWithNext works out the new transitions first, then changes the source's parallel
    // lists and pushes one undo step. The candidates are indices into the note cache and lose
    // their meaning when it is rebuilt, so the release resets them and hovers again. The helper
    // here flattens a transition into six integers for the undo record.
    void appendTransition (std::vector<int32_t>& list, const NoteTransition& t)
    {
        list.insert (list.end(), { t.fadeInStart, t.fadeInEnd, t.fadeOutStart, t.fadeOutEnd, t.coreStart, t.coreEnd });
    }

    // An index outside the list still adds six entries, all -1, so every transition keeps its
    // fixed place in the flat list.
    void appendTransitionOrNone (std::vector<int32_t>& list, const TrackAnalysis& a, int i)
    {
        if (i >= 0 && i < (int) a.transitions.size())
            appendTransition (list, a.transitions[(size_t) i]);
        else
            list.insert (list.end(), 6, -1);
    }
}

void TrackPanel::updateSplitMergeHover (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    updateHoveredNote (e, true);
    updateRoundHandleHover (p);
    splitCandidateNote = -1;
    // Takes the first visible note whose horizontal extent holds the mouse, both edges included,
    // so the earlier one wins on a shared edge. Height is left out because the pitch curve may run
    // above or below the note's box; the release also asks for mouseInHoveredNote or
    // mouseOnPitchCurve.
    for (size_t k = 0; k < noteBounds.size(); ++k)
    {
        const auto& r = noteBounds[k];
        if (! noteHidden[k] && r.getX() <= p.x && p.x <= r.getX() + std::max (0, r.getWidth()))
        {
            splitCandidateNote = (int) k;
            break;
        }
    }

    mouseOnPitchCurve = false;
    const float t = (float) p.x / pixelsPerSecond;
    if (const int clipId = clipUnderTime (t); clipId != -1)
    {
        const auto* clip = arrangement.getClip (clipId);
        if (const auto* source = arrangement.getSource (clip->sourceId); source != nullptr && ! source->pitch.empty())
        {
            const int f = clip->frameAtTime (t);
            const int last = (int) source->pitch.size() - 1;
            float nearest = 1.0e9f;
            // Looks at up to 8 frames on either side of the mouse. Taking the maximum before
            // subtracting keeps the start at 0 or above: f = 3 gives frames 0 to 11, or fewer if
            // the source ends sooner.
            for (int j = std::max (f, 8) - 8; j <= std::min (f + 8, last); ++j)
            {
                const float x = clip->timeAtFrame (j) * pixelsPerSecond;
                // Pitch is measured up from the bottom of the view, and the half puts a pitch in
                // the middle of its row: lowestPitch itself lies half a semitone above the bottom
                // edge.
                const float y = (float) getHeight() - (source->pitch[(size_t) j] - (float) lowestPitch + 0.5f) * pixelsPerSemitone;
                nearest = std::min (nearest, std::hypot (x - (float) p.x, y - (float) p.y));
            }
            mouseOnPitchCurve = nearest < 8.0f;
        }
    }

    mergeCandidateNote = -1;
    // A hovered handle rules out a merge, so the two never compete for the same press.
    if (hoveredHandle == -1)
        for (size_t k = 0; k + 1 < noteBounds.size(); ++k)
        {
            if (noteHidden[k])
                continue;
            const auto& r = noteBounds[k];
            if (std::abs (r.getRight() - p.x) >= 10)
                continue;

            const auto& next = noteBounds[k + 1];
            const float half = pixelsPerSemitone / 2.0f;
            // The mouse must lie within the height of both notes together, plus half a semitone
            // above and below. At 20 pixels per semitone that adds 10 pixels on each side.
            const float top = (float) std::min (r.getY(), next.getY()) - half;
            const float bottom = (float) std::max (r.getBottom(), next.getBottom()) + half;
            const auto* source = arrangement.getSource (noteSourceIds[k]);
            if (top <= (float) p.y && (float) p.y <= bottom && source != nullptr
                && noteIndices[k] + 1 < (int) source->notes.size())
                mergeCandidateNote = (int) k;
            // Only the first visible note with its right edge less than 10 pixels away is judged.
            // If it fails the height test or is the last note of its source, no later note is
            // tried.
            break;
        }

    if (highlightRange.first >= 0.0f)
    {
        highlightRange = { -1.0f, -1.0f };
        repaint();
    }

    setTooltip (mergeCandidateNote != -1 ? "Merge Notes" : (mouseInHoveredNote || mouseOnPitchCurve) ? "Split Note" : "");
    repaint();
}

// Takes an index into the note cache and merges that note with the one after it in the source's
// own list. Note i keeps its start and takes over the end of note i + 1. False means that nothing
// was changed and no undo step was pushed.
bool TrackPanel::mergeNoteWithNext (int k)
{
    if (k < 0 || k >= (int) noteIndices.size())
        return false;

    auto* a = arrangement.getSource (noteSourceIds[(size_t) k]);
    const int i = noteIndices[(size_t) k];
    const int clipId = noteClipIds[(size_t) k];
    if (a == nullptr)
        return false;

    // Both transition lists and the fade curves run parallel to the notes. The merge removes one
    // entry by index, so lists of unequal length are refused, as is the last note, which has
    // nothing to merge with.
    const int count = (int) a->notes.size();
    if (i < 0 || i + 1 >= count || (int) a->transitions.size() != count || (int) a->baseTransitions.size() != count
        || (int) a->fadeCurves.size() != count)
        return false;

    // Held until the function returns, so no other holder of the lock sees the notes and their
    // transitions out of step.
    const juce::ScopedLock lock (documentLock());

    // Copies, not references: the erase below shifts the list, and the undo record still needs
    // first.end and second.start afterwards.
    const auto first = a->notes[(size_t) i];
    const auto second = a->notes[(size_t) i + 1];
    // Includes any gap between the notes: 100 to 200 merged with 210 to 300 gives 200 frames. Both
    // boundary searches use this as the merged note's length.
    const int length = second.end - first.start;
    const bool hasPrevious = i > 0;
    const bool hasNext = i + 2 < count;

    // The boundaries around the merged note, found before anything changes so that a refused
    // merge leaves no trace.
    std::optional<TransitionBounds> previousBoundary, nextBoundary;
    if (hasPrevious)
    {
        const auto& p = a->notes[(size_t) i - 1];
        previousBoundary = findTransitionBounds (a->pitch, a->voiced, p.end, p.end - p.start, length);
        if (! previousBoundary)
            return false;
    }
    if (hasNext)
    {
        const auto& n = a->notes[(size_t) i + 2];
        nextBoundary = findTransitionBounds (a->pitch, a->voiced, second.end, length, n.end - n.start);
        if (! nextBoundary)
            return false;
    }

    // Undo splits the merged note again at the old end: the two notes' transitions, then those of
    // their neighbours (-1 where there is none).
    std::vector<int32_t> before;
    appendTransition (before, a->transitions[(size_t) i]);
    appendTransition (before, a->transitions[(size_t) i + 1]);
    appendTransitionOrNone (before, *a, hasPrevious ? i - 1 : -1);
    appendTransitionOrNone (before, *a, hasNext ? i + 2 : -1);

    // The merged note enters as the first note did and leaves as the second did. The boundaries
    // found above then adjust the sides that touch a neighbour.
    NoteTransition merged = a->transitions[(size_t) i];
    const auto& exit = a->transitions[(size_t) i + 1];
    merged.fadeOutStart = exit.fadeOutStart;
    merged.fadeOutEnd = exit.fadeOutEnd;
    merged.coreEnd = exit.coreEnd;
    if (previousBoundary)
        applyBoundaryToRight (merged, *previousBoundary);
    if (nextBoundary)
        applyBoundaryToLeft (merged, *nextBoundary);
    fixUpTransition (merged);

    NoteTransition previous, next;
    if (hasPrevious)
    {
        previous = a->transitions[(size_t) i - 1];
        applyBoundaryToLeft (previous, *previousBoundary);
        fixUpTransition (previous);
    }
    if (hasNext)
    {
        next = a->transitions[(size_t) i + 2];
        applyBoundaryToRight (next, *nextBoundary);
        fixUpTransition (next);
    }

    // Holds 18 integers: the merged note, then the previous and the next neighbour. The list for
    // undo holds 24, as it starts with two separate notes.
    std::vector<int32_t> after;
    appendTransition (after, merged);
    if (hasPrevious) appendTransition (after, previous); else after.insert (after.end(), 6, -1);
    if (hasNext)     appendTransition (after, next);     else after.insert (after.end(), 6, -1);

    // The same steps, in the same order, as the redo of the step, so that undo and redo give back
    // exactly this state.
    a->notes[(size_t) i].end = second.end;
    a->notes.erase (a->notes.begin() + i + 1);
    a->setTransition (i, merged);
    // Must come before the next neighbour is written: that neighbour was at i + 2 and moves to i +
    // 1 only once this entry is gone.
    a->eraseTransition (i + 1);
    if (hasPrevious)
        a->setTransition (i - 1, previous);
    if (hasNext)
        a->setTransition (i + 1, next);

    // The pitch estimate has to cover every frame whose fades or core may have moved, so the range
    // grows to take in both neighbours as well as the merged note.
    int lo = std::min (merged.fadeInStart, merged.coreStart), hi = std::max (merged.fadeOutEnd, merged.coreEnd);
    if (hasPrevious)
    {
        lo = std::min ({ lo, previous.fadeInStart, previous.coreStart });
        hi = std::max ({ hi, previous.fadeOutEnd, previous.coreEnd });
    }
    if (hasNext)
    {
        lo = std::min ({ lo, next.fadeInStart, next.coreStart });
        hi = std::max ({ hi, next.fadeOutEnd, next.coreEnd });
    }
    a->reestimateNotePitches (lo, hi);
    a->updatePitchColours();

    // Keeps both sides of the old boundary. For notes 100 to 200 and 210 to 300, endFrame is 200
    // and startFrame is 210.
    EditRecord record;
    record.kind = editNoteMerge;
    record.id = a->sourceId;
    record.index = i;
    record.endFrame = first.end;
    record.startFrame = second.start;   // undo gives back a gap between the two notes
    record.extraBefore = std::move (before);
    record.extraAfter = std::move (after);
    arrangement.pushUndoStep ({ record }, clipId);
    return true;
}

void TrackPanel::applySplitOrMerge (const juce::MouseEvent& e)
{
    if (lassoActive)
    {
        endLasso (e);
        return;
    }
    if (hoveredHandle == 7 || hoveredHandle == 8)
        return;

    // The merge's result is not checked: after a refusal the cache is rebuilt and the hover
    // refreshed just the same.
    if (mergeCandidateNote != -1)
    {
        mergeNoteWithNext (mergeCandidateNote);
        hoveredNote = -1;
        splitCandidateNote = -1;
        rebuildNoteCache();
    }
    else
    {
        const int b = splitCandidateNote;
        if (b < 0 || b >= (int) noteBounds.size() || noteHidden[(size_t) b] || ! (mouseInHoveredNote || mouseOnPitchCurve))
        {
            notifyOtherEditors();
            return;
        }

        // The split frame comes from where the button was pressed, so moving the mouse before the
        // release does not shift it. A press at x = 300 with 100 pixels per second splits at 3
        // seconds.
        if (const auto* clip = arrangement.getClip (noteClipIds[(size_t) b]))
            if (auto* source = arrangement.getSource (noteSourceIds[(size_t) b]))
                source->splitNote (noteIndices[(size_t) b], clip->frameAtTime (mouseDownPosition.x / pixelsPerSecond),
                                   noteClipIds[(size_t) b]);
        rebuildNoteCache();
        hoveredNote = -1;
        splitCandidateNote = -1;
    }

    // The selection holds note cache indices, which may name other notes once one has been added
    // or removed.
    selection.deselectAll();
    // Finds the candidates again in the rebuilt cache; without this, mergeCandidateNote would keep
    // its old index.
    updateSplitMergeHover (e);
    notifyOtherEditors();
}

} // namespace harlune
