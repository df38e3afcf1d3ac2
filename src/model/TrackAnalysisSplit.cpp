// Splitting one note of a TrackAnalysis in two, as one undoable step.

#include "model/Arrangement.h"
#include "model/TrackAnalysis.h"
#include "model/VoicedPitchStats.h"

#include <algorithm>

namespace harlune
{

namespace
{
    // The order of these six values is the layout of the undo record, so whatever reads the record
    // back depends on it.
    void appendTransition (std::vector<int32_t>& list, const NoteTransition& t)
    {
        list.insert (list.end(), { t.fadeInStart, t.fadeInEnd, t.fadeOutStart, t.fadeOutEnd, t.coreStart, t.coreEnd });
    }

    // Six values of -1 hold the place of a missing neighbour, so the later entries keep their
    // positions in the list.
    void appendNone (std::vector<int32_t>& list)
    {
        list.insert (list.end(), 6, -1);
    }
}

// Splits note k at frame a into [s, a) and [a, e). It returns false with nothing changed if there
// is no owner, the lists differ in length, a is not strictly inside the note, or a needed boundary
// cannot be found.
bool TrackAnalysis::splitNote (int k, int a, int groupId)
{
    if (owner == nullptr)
        return false;

    const juce::ScopedLock lock (owner->getEditor().getDocumentLock());

    const int count = (int) notes.size();
    if (k < 0 || k >= count || (int) transitions.size() != count || (int) baseTransitions.size() != count
        || (int) fadeCurves.size() != count)
        return false;

    // A copy is needed because the entry is overwritten and the list grows further down, while the
    // old flags are still read.
    const auto note = notes[(size_t) k];
    const int s = note.start, e = note.end;
    if (! (s < a && a < e))
        return false;

    const bool hasPrevious = k > 0;
    const bool hasNext = k + 1 < count;
    const auto t = transitions[(size_t) k];

    // Every boundary is described before anything changes, so a refused split leaves no trace.
    const auto inner = findTransitionBounds (pitch, voiced, a, a - s, e - a);
    std::optional<TransitionBounds> previousBoundary, nextBoundary;
    if (hasPrevious)
    {
        const auto& p = notes[(size_t) k - 1];
        // The outer boundaries are searched again because the neighbours now adjoin a shorter
        // note. Splitting 100 to 200 at 130 reduces the room to the right of frame 100 from 100
        // frames to 30.
        previousBoundary = findTransitionBounds (pitch, voiced, p.end, p.end - p.start, a - s);
    }
    if (hasNext)
    {
        const auto& n = notes[(size_t) k + 1];
        nextBoundary = findTransitionBounds (pitch, voiced, e, e - a, n.end - n.start);
    }
    if (! inner || (hasPrevious && ! previousBoundary) || (hasNext && ! nextBoundary))
        return false;

    const float p1 = trimmedMeanVoiced (s, a, pitch, voiced);
    const float p2 = trimmedMeanVoiced (a, e, pitch, voiced);

    // Collected before the first setTransition overwrites anything. The order is the split note,
    // the previous note, the next note, 18 values in all.
    std::vector<int32_t> before;
    appendTransition (before, t);
    if (hasPrevious) appendTransition (before, transitions[(size_t) k - 1]); else appendNone (before);
    if (hasNext)     appendTransition (before, transitions[(size_t) k + 1]); else appendNone (before);

    NoteTransition previous, next;
    if (hasPrevious)
    {
        previous = transitions[(size_t) k - 1];
        applyBoundaryToLeft (previous, *previousBoundary);
        // Keeps the fade-in from having a negative length before fixUpTransition adjusts the whole
        // transition.
        previous.fadeInStart = std::min (previous.fadeInStart, previous.fadeInEnd);
        fixUpTransition (previous);
        setTransition (k - 1, previous);
    }
    if (hasNext)
    {
        next = transitions[(size_t) k + 1];
        applyBoundaryToRight (next, *nextBoundary);
        next.fadeOutEnd = std::max (next.fadeOutStart, next.fadeOutEnd);
        fixUpTransition (next);
        // The next note still has index k + 1 here; after the insertions below it is k + 2.
        setTransition (k + 1, next);
    }

    notes[(size_t) k] = { s, a, p1, note.flagA, note.flagB };
    // Both halves inherit the flags. From here until insertTransition, notes has one entry more
    // than transitions, but index k means the first half in both.
    notes.insert (notes.begin() + k + 1, NoteRange { a, e, p2, note.flagA, note.flagB });

    // Each half starts from the old transition and takes the inner boundary on its cut side. Its
    // outer side takes the new boundary with the neighbour, or is merely clamped where there is
    // none.
    NoteTransition firstHalf = t;
    if (hasPrevious)
        applyBoundaryToRight (firstHalf, *previousBoundary);
    else
        firstHalf.fadeInStart = std::min (firstHalf.fadeInStart, firstHalf.fadeInEnd);
    applyBoundaryToLeft (firstHalf, *inner);
    fixUpTransition (firstHalf);
    setTransition (k, firstHalf);

    NoteTransition secondHalf = t;
    applyBoundaryToRight (secondHalf, *inner);
    if (hasNext)
        applyBoundaryToLeft (secondHalf, *nextBoundary);
    else
        secondHalf.fadeOutEnd = std::max (secondHalf.fadeOutStart, secondHalf.fadeOutEnd);
    fixUpTransition (secondHalf);
    insertTransition (k + 1, secondHalf);

    // Unlike the list taken before, this one starts with two transitions, one per half, and so
    // holds 24 values.
    std::vector<int32_t> after;
    appendTransition (after, firstHalf);
    appendTransition (after, secondHalf);
    if (hasPrevious) appendTransition (after, previous); else appendNone (after);
    if (hasNext)     appendTransition (after, next);     else appendNone (after);

    // The notes whose transitions changed are re-estimated over the same frames as the redo of
    // the step re-estimates them, so that redo gives back exactly this state.
    int lo = std::min ({ firstHalf.fadeInStart, firstHalf.coreStart, secondHalf.fadeInStart, secondHalf.coreStart });
    int hi = std::max ({ firstHalf.fadeOutEnd, firstHalf.coreEnd, secondHalf.fadeOutEnd, secondHalf.coreEnd });
    for (const auto* t : { hasPrevious ? &previous : nullptr, hasNext ? &next : nullptr })
        if (t != nullptr)
        {
            lo = std::min ({ lo, t->fadeInStart, t->coreStart });
            hi = std::max ({ hi, t->fadeOutEnd, t->coreEnd });
        }
    reestimateNotePitches (lo, hi);
    updatePitchColours();

    EditRecord record;
    record.kind = editNoteSplit;
    record.id = sourceId;
    record.index = k;
    // A split has a position but no extent, so both frames store a.
    record.startFrame = record.endFrame = a;
    record.extraBefore = std::move (before);
    record.extraAfter = std::move (after);
    // Pushed last, when the notes, transitions and pitches already have their final state.
    owner->pushUndoStep ({ record }, groupId);
    return true;
}

} // namespace harlune
