// The undo history of an Arrangement: pushing steps, undo and redo with the record handlers,
// the edit counts, the names and categories of the edit kinds.

#include "model/Arrangement.h"
#include "model/VoicedPitchStats.h"

#include <algorithm>

namespace harlune
{

// Category 0 is the fallback for every kind not listed. A kind in another category is not counted
// in editCounts by markEditedFrames, and notifyChanged reports it with -1 instead of by record.
int32_t getEditKindCategory (int32_t kind) noexcept
{
    if (kind >= 14 && kind <= 20) return 1;
    if (kind >= 21 && kind <= 24) return 2;
    if (kind == editAudioTransfer) return 3;
    if (kind == editProcessingRegion) return 4;
    if (kind == editDeleteNotes) return 5;
    return 0;
}

// A kind without an entry in editKindNames gives an empty string, also for the temporary note.
juce::String Arrangement::getEditName (int32_t kind, bool temporary) const
{
    const auto it = editKindNames.find (kind);
    if (it == editKindNames.end())
        return {};
    return temporary ? "Tmp " + it->second : it->second;
}

void Arrangement::clearUndoHistory()
{
    const juce::ScopedLock lock (owner.getDocumentLock());
    undoSteps.clear();
    // An index of -1 with no steps makes both undo and redo return at once.
    undoIndex = -1;
}

void Arrangement::dropRedoSteps()
{
    const juce::ScopedLock lock (owner.getDocumentLock());
    // undoIndex is the last step still applied, so everything after it has been undone. With five
    // steps and index 2, steps 3 and 4 go. The cast to int makes an empty list compare as -1 and
    // not as a huge unsigned number.
    while ((int) undoSteps.size() - 1 > undoIndex)
        undoSteps.pop_back();
    owner.refreshMenuBar();
}

namespace
{
    // The kinds for which undo and redo move the edit counts; adjustEditCounts ignores the rest.
    bool isCurveKind (int32_t kind) { return (kind >= 0 && kind <= 5) || kind == editTimingChange || kind == editOvertoneMagnitude; }

    // The frames [lo, hi) that a record marks in editCounts.
    std::pair<int, int> markedFrames (const EditRecord& r, const TrackAnalysis& a)
    {
        const int lo = std::max (r.startFrame, 0);
        // Only a timing change may state its own end; otherwise the length of after decides. The
        // sum is made in 64 bits so that it cannot overflow.
        int64_t hi = (r.kind == editTimingChange && r.endFrame != -1) ? (int64_t) r.endFrame
                                                                        : (int64_t) r.startFrame + (int64_t) r.after.size();
        hi = std::min (hi, (int64_t) a.editCounts.size());
        // Keeps the end from falling below the start, so callers can loop without a check. A start
        // of 90 with 20 values on a source of 100 frames gives [90, 100).
        return { lo, (int) std::max<int64_t> (hi, lo) };
    }

    // Reads extraBefore as pairs of start and end frames: 10, 20, 40, 45 visits frames 10 to 19
    // and 40 to 44. A lone last value is ignored, and the pairs are clamped to the counts.
    template <typename Change>
    void forEachCorrectedFrame (const EditRecord& r, TrackAnalysis& a, Change change)
    {
        const int size = (int) a.editCounts.size();
        for (size_t p = 0; p + 1 < r.extraBefore.size(); p += 2)
            for (int i = std::max (0, (int) r.extraBefore[p]); i < std::min ((int) r.extraBefore[p + 1], size); ++i)
                change (a.editCounts[(size_t) i]);
    }

    /** Writes values into one or two curves from frame start; frames outside a curve are skipped. */
    template <typename T>
    void writeStretch (const std::vector<T>& values, int start, std::vector<T>& a, std::vector<T>* b = nullptr)
    {
        for (size_t i = 0; i < values.size(); ++i)
        {
            const int64_t f = (int64_t) start + (int64_t) i;
            // Each curve is checked against its own size, since the second may be shorter or
            // longer than the first.
            if (f >= 0 && f < (int64_t) a.size())
                a[(size_t) f] = values[i];
            if (b != nullptr && f >= 0 && f < (int64_t) b->size())
                (*b)[(size_t) f] = values[i];
        }
    }

    // A chunk is six integers, one transition. A vector that holds chunk 2 has at least 18 values,
    // so checking the highest chunk needed covers those before it.
    bool isValidChunk (const std::vector<int32_t>& v, size_t chunk)
    {
        return v.size() >= (chunk + 1) * 6;
    }

    // Does no bounds check of its own; applySplitOrMerge checks the size with isValidChunk first.
    NoteTransition chunkAt (const std::vector<int32_t>& v, size_t chunk)
    {
        const auto* p = v.data() + chunk * 6;
        return { p[0], p[1], p[2], p[3], p[4], p[5] };
    }
}

// Raises the per-frame edit counts when a step is first pushed. Undo and redo go through
// adjustEditCounts instead. The kind of the first record decides how the whole step is treated.
void Arrangement::markEditedFrames (const std::vector<EditRecord>& records)
{
    if (records.empty())
        return;

    const int32_t k = records.front().kind;
    const int32_t c = getEditKindCategory (k);

    if (k == editAutoPitchCorrect)
    {
        for (const auto& r : records)
            if (auto* a = getSource (r.id))
            {
                // Counts only the frame pairs listed in the record, not the whole stretch that its
                // values cover.
                forEachCorrectedFrame (r, *a, [] (int32_t& count) { ++count; });
                a->activeFirst = a->activeLast = -1;
            }
        return;
    }

    if (c != 0 || k == editNoteAmplitude || k == editNoteSibilantAmplitude || k == editNoteMute || k == editHarmonyTimeline)
        return;

    for (const auto& r : records)
    {
        // Splitting and merging change note boundaries and transitions, not a stretch of curve
        // values, so they have no frames to count.
        if (r.kind == editNoteSplit || r.kind == editNoteMerge)
            continue;
        if (auto* a = getSource (r.id))
        {
            const auto [lo, hi] = markedFrames (r, *a);
            for (int i = lo; i < hi; ++i)
                ++a->editCounts[(size_t) i];
            a->activeFirst = a->activeLast = -1;
        }
    }
}

// Passes on a source id for each record of an ordinary edit. Harmony and categorised kinds send a
// single -1, because their records need not hold a source id: for a clip deletion, for example,
// r.id is a clip.
void Arrangement::notifyChanged (const std::vector<EditRecord>& records)
{
    if (records.empty())
        return;

    const int32_t k = records.front().kind;
    if (k == editHarmonyTimeline || getEditKindCategory (k) != 0)
    {
        owner.markDocumentChanged (-1, true);
        return;
    }

    for (const auto& r : records)
        owner.markDocumentChanged (r.id, true);
}

// Records an edit that has already been made; nothing is applied here. It takes the lock itself,
// so it can be called with or without the lock held.
void Arrangement::pushUndoStep (const std::vector<EditRecord>& records, int32_t clipId)
{
    const juce::ScopedLock lock (owner.getDocumentLock());

    // A new edit replaces the steps that were undone before it, which can then no longer be
    // redone.
    while ((int) undoSteps.size() - 1 > undoIndex)
        undoSteps.pop_back();

    undoSteps.push_back ({ clipId, records });
    // Points at the step just added, which is the one that undo takes next.
    undoIndex = (int32_t) undoSteps.size() - 1;

    markEditedFrames (records);
    notifyChanged (records);
    owner.refreshMenuBar();
}

//==================================================================================================
void Arrangement::adjustEditCounts (const EditRecord& r, bool isUndo)
{
    // applyRecord calls this for every record, so kinds without counted frames have to drop out
    // here.
    if (! isCurveKind (r.kind))
        return;
    auto* a = getSource (r.id);
    if (a == nullptr)
        return;

    if (r.kind == editAutoPitchCorrect)
    {
        forEachCorrectedFrame (r, *a, [isUndo] (int32_t& count) { count += isUndo ? -1 : 1; });
        a->activeFirst = a->activeLast = -1;
        return;
    }

    const auto [lo, hi] = markedFrames (r, *a);
    for (int i = lo; i < hi; ++i)
    {
        auto& count = a->editCounts[(size_t) i];
        // The count stops at 0: 3 becomes 2, while 1 and 0 both become 0.
        if (isUndo)
            count = count < 2 ? 0 : count - 1;
        else
            ++count;
    }
}

void Arrangement::applyCurveRecord (const EditRecord& r, bool isUndo)
{
    auto* a = getSource (r.id);
    if (a == nullptr)
        return;

    // Undo and redo share all the code below and differ only in which side of the record they
    // write. Most kinds write it to both the live and the base curve, so that the next live edit
    // starts from the restored state.
    const auto& values = isUndo ? r.before : r.after;
    const auto& extra = isUndo ? r.extraBefore : r.extraAfter;
    const int s = r.startFrame;
    const int end = s + (int) values.size();

    switch (r.kind)
    {
        case editNotePitch:
        case editNoteSlope:
        case editNoteVibrato:
        case editPitchDrawing:
        case editAutoPitchCorrect:
        {
            writeStretch (values, s, a->basePitch, &a->pitch);
            // A pitch drawing also carries transitions. They are restored before the notes are
            // refreshed over the rewritten frames.
            if (r.kind == editPitchDrawing)
                a->restoreTransitions (extra);
            a->refreshNotesAfterPitchChange (s, end, r.kind == editPitchDrawing ? extra : std::vector<int32_t> {});
            break;
        }

        case editNoteFormants:
            writeStretch (values, s, a->baseFormantShift, &a->formantShift);
            break;

        case editNoteAmplitude:
        case editNoteSibilantAmplitude:
            writeStretch (values, s, a->amplitude, &a->baseAmplitude);
            // The levels must be written first, as in the sibilant edit, where this call also
            // follows the new amplitudes.
            a->compressAmplitudeEnvelope (std::max (0, s), end);
            break;

        case editNoteMute:
            writeStretch (values, s, a->muteGain);
            break;

        case editTimingChange:
            writeStretch (values, s, a->frameTimes, &a->baseFrameTimes);
            // For a timing change the integer part of the record holds the frame lengths, starting
            // at the same frame as the times.
            writeStretch (extra, s, a->frameLengths, &a->baseFrameLengths);
            a->baseTimeShift = a->timeShift = isUndo ? r.valueBefore : r.valueAfter;
            // The clips that play this source are updated only after its frame times and time
            // shift are back, and then their track players are synced.
            for (auto& entry : clips)
            {
                if (entry.second->sourceId != r.id)
                    continue;
                entry.second->updateEndTime();
                owner.syncTrackPlayer (entry.first);
            }
            break;

        case editOvertoneMagnitude:
        {
            // extraBefore lists the harmonics in both directions, undo and redo. The early exit
            // for an empty list also prevents a division by zero.
            const size_t m = r.extraBefore.size();
            if (m == 0)
                break;
            // The values hold one equally long stretch per harmonic, end to end. Twelve values for
            // three harmonics give stretches of 4, and the second harmonic reads values 4 to 7.
            const size_t d = values.size() / m;
            if (d < 1)
                break;
            for (size_t j = 0; j < m; ++j)
            {
                const int harmonic = r.extraBefore[j];
                if (harmonic < 0 || harmonic >= (int) a->overtoneMagnitudes.size())
                    continue;
                const std::vector<float> stretch (values.begin() + (std::ptrdiff_t) (j * d),
                                                  values.begin() + (std::ptrdiff_t) ((j + 1) * d));
                // The base list may hold fewer harmonics than the live one; a null pointer makes
                // writeStretch leave it out.
                auto* base = harmonic < (int) a->baseOvertoneMagnitudes.size()
                                 ? &a->baseOvertoneMagnitudes[(size_t) harmonic] : nullptr;
                writeStretch (stretch, s, a->overtoneMagnitudes[(size_t) harmonic], base);
            }
            break;
        }

        default:
            break;
    }
}

void Arrangement::applySplitOrMerge (const EditRecord& r, bool isUndo)
{
    auto* a = getSource (r.id);
    if (a == nullptr)
        return;

    // Undoing a split and redoing a merge both join two notes. The other two combinations divide
    // one.
    const bool merge = (r.kind == editNoteSplit) == isUndo;
    // Chunks of six hold the transitions to put back. A join has the joined note, the previous and
    // the next; a division has the first part, the second part, the previous and the next. A
    // neighbour's chunk that starts with -1 means there is none.
    const auto& extra = isUndo ? r.extraBefore : r.extraAfter;
    const int n = r.index;
    const int split = r.endFrame;
    const int numNotes = (int) a->notes.size();

    // Notes and their per-note lists are changed together below, so a mismatch in length stops the
    // operation before anything is altered.
    if ((int) a->transitions.size() != numNotes || (int) a->baseTransitions.size() != numNotes
        || (int) a->fadeCurves.size() != numNotes)
        return;

    std::vector<NoteTransition> applied;

    if (merge)
    {
        if (n < 0 || n + 1 >= numNotes || ! isValidChunk (extra, 2))
            return;

        // The end of the second note has to be taken over before that note is erased.
        a->notes[(size_t) n].end = a->notes[(size_t) n + 1].end;
        a->notes.erase (a->notes.begin() + n + 1);
        a->setTransition (n, chunkAt (extra, 0));
        a->eraseTransition (n + 1);
        if (extra[6] != -1)
            a->setTransition (n - 1, chunkAt (extra, 1));
        // With the second note's transition erased, the following note has moved down to n + 1.
        if (extra[12] != -1)
            a->setTransition (n + 1, chunkAt (extra, 2));

        for (size_t c = 0; c < 3; ++c)
            if (extra[c * 6] != -1)
                applied.push_back (chunkAt (extra, c));
    }
    else
    {
        if (n < 0 || n >= numNotes || ! isValidChunk (extra, 3))
            return;
        // A copy, because the entry is overwritten below while its end and flags are still needed
        // for the second part.
        const auto note = a->notes[(size_t) n];
        // The split must lie strictly inside the note, so that neither part is empty.
        if (! (note.start < split && split < note.end))
            return;

        const float p1 = trimmedMeanVoiced (note.start, split, a->pitch, a->voiced);
        // A merge's record keeps where the second note began (its startFrame) when a gap lay
        // between the two; a split's has startFrame = endFrame.
        const int secondStart = r.kind == editNoteMerge && split < r.startFrame && r.startFrame < note.end ? r.startFrame : split;
        // For a merged note over 100 to 200 with split 140 and startFrame 150, the parts become
        // 100 to 140 and 150 to 200, and the gap stays out of the second pitch.
        const float p2 = trimmedMeanVoiced (secondStart, note.end, a->pitch, a->voiced);
        a->notes[(size_t) n] = { note.start, split, p1, note.flagA, note.flagB };
        a->notes.insert (a->notes.begin() + n + 1, NoteRange { secondStart, note.end, p2, note.flagA, note.flagB });
        a->setTransition (n, chunkAt (extra, 0));
        a->insertTransition (n + 1, chunkAt (extra, 1));
        if (extra[12] != -1)
            a->setTransition (n - 1, chunkAt (extra, 2));
        // After the insertion the following note sits at n + 2.
        if (extra[18] != -1)
            a->setTransition (n + 2, chunkAt (extra, 3));

        for (size_t c = 0; c < 4; ++c)
            if (extra[c * 6] != -1)
                applied.push_back (chunkAt (extra, c));
    }

    // Re-estimate every note whose transition was touched, so that undo and redo give back
    // exactly the pitches the notes had.
    int lo = std::numeric_limits<int>::max(), hi = std::numeric_limits<int>::min();
    // Covers the fades and cores of all the transitions put back, neighbours included. If there
    // were none, the bounds stay inverted and the estimate is skipped.
    for (const auto& t : applied)
    {
        lo = std::min ({ lo, t.fadeInStart, t.coreStart });
        hi = std::max ({ hi, t.fadeOutEnd, t.coreEnd });
    }
    if (lo <= hi)
        a->reestimateNotePitches (lo, hi);
    a->updatePitchColours();
}

// Reads four values from index at (position, offset, end time, source end) or, in the short form,
// just the last two. If too few remain, the clip is left unchanged.
void Arrangement::setClipTimes (Clip& clip, const std::vector<float>& v, size_t at, bool withPositionAndOffset)
{
    if (withPositionAndOffset)
    {
        if (at + 4 > v.size())
            return;
        clip.position = (double) v[at];
        clip.offset = (double) v[at + 1];
        clip.endTime = (double) v[at + 2];
        clip.sourceEnd = (double) v[at + 3];
        // Position and offset are set in this form only, so the first frame is updated only here;
        // the last frame is updated for both forms.
        clip.updateFirstFrame();
    }
    else
    {
        if (at + 2 > v.size())
            return;
        clip.endTime = (double) v[at];
        clip.sourceEnd = (double) v[at + 1];
    }
    clip.updateLastFrame();
}

void Arrangement::applyClipDeletion (const EditRecord& r, bool isUndo, bool firstOfStep)
{
    const auto& values = isUndo ? r.before : r.after;
    // A leading 1 marks a deletion that cut the clip instead of removing it. The clip then gets
    // other times, and the clips listed in extraAfter come back on redo and go on undo.
    const bool wasCut = ! r.extraBefore.empty() && r.extraBefore[0] == 1;

    if (wasCut)
    {
        auto* clip = getClip (r.id);
        // The clip may be among the removed ones at this point, and its times are still set there.
        if (clip == nullptr)
            clip = getRemovedClip (r.id);
        if (clip != nullptr)
            setClipTimes (*clip, values, 0, true);

        for (const auto id : r.extraAfter)
        {
            if (isUndo)
                removeClip (id);
            else
                restoreClip (id);
        }
    }
    else if (isUndo)
    {
        restoreClip (r.id);
    }
    else
    {
        removeClip (r.id);
    }

    owner.syncTrackPlayer (r.id);

    // The range list follows the four clip times. On undo only the first record of the step sets
    // it; on redo every record does, so the last one stands.
    if ((firstOfStep || ! isUndo) && values.size() >= 4)
        owner.setRangeList (unflattenRanges (std::vector<float> (values.begin() + 4, values.end())));
}

void Arrangement::applyAudioTransfer (const EditRecord& r, bool isUndo, int32_t stepClipId)
{
    const auto& values = isUndo ? r.before : r.after;

    // The clip that the step belongs to was brought in by the transfer, so it goes on undo and
    // returns on redo.
    if (isUndo)
        removeClip (stepClipId);
    else
        restoreClip (stepClipId);

    for (size_t j = 0; j < r.extraBefore.size(); ++j)
    {
        const int32_t id = r.extraBefore[j];
        // Each clip in extraBefore has a pair in extraAfter: a code and another clip's id. A
        // missing pair reads as -1 and falls through to the last case, which sets all four times.
        const int32_t code = 2 * j + 1 < r.extraAfter.size() ? r.extraAfter[2 * j] : -1;
        const int32_t other = 2 * j + 1 < r.extraAfter.size() ? r.extraAfter[2 * j + 1] : -1;

        if (code == 1)
        {
            if (auto* clip = getClip (id))
            {
                // With code 1 the clip's four slots hold two short pairs, the first for redo and
                // the second for undo. For the second clip, redo reads values 4 and 5 and undo
                // reads 6 and 7.
                setClipTimes (*clip, values, isUndo ? 4 * j + 2 : 4 * j, false);
                owner.syncTrackPlayer (id);
            }
            if (isUndo)
                removeClip (other);
            else
                restoreClip (other);
        }
        else if (code == 0)
        {
            // Code 0 means that the transfer took the clip away entirely.
            if (isUndo)
                restoreClip (id);
            else
                removeClip (id);
        }
        else if (auto* clip = getClip (id))
        {
            setClipTimes (*clip, values, 4 * j, true);
            owner.syncTrackPlayer (id);
        }
    }

    // Four values per clip come first and the range list takes up the rest, so with two clips it
    // starts at index 8. The size check keeps the iterator within the vector.
    const size_t from = 4 * r.extraBefore.size();
    if (values.size() >= from)
        owner.setRangeList (unflattenRanges (std::vector<float> (values.begin() + (std::ptrdiff_t) from, values.end())));
}

void Arrangement::applyRecord (const EditRecord& r, bool isUndo, bool firstOfStep)
{
    switch (r.kind)
    {
        case editNoteSplit:
        case editNoteMerge:
            applySplitOrMerge (r, isUndo);
            break;

        case editHarmonyTimeline:
        {
            if (r.index < 0 || r.index >= (int) harmonyRanges.size())
                break;
            harmonyRanges[(size_t) r.index] = unflattenRanges (isUndo ? r.before : r.after);
            // The working ranges follow the restored ones, so that a live range edit undone or
            // redone over does not linger there.
            if (r.index < (int) workingHarmonyRanges.size())
                workingHarmonyRanges[(size_t) r.index] = harmonyRanges[(size_t) r.index];
            break;
        }

        case editAudioTransfer:
            // Records do not carry the clip of their step, so undo and redo store it in
            // currentStepClipId before applying any record.
            applyAudioTransfer (r, isUndo, currentStepClipId);
            break;

        case editDeleteNotes:
            applyClipDeletion (r, isUndo, firstOfStep);
            break;

        default:
            if (r.kind >= 0 && r.kind <= editOvertoneMagnitude)
                applyCurveRecord (r, isUndo);
            break;
    }

    adjustEditCounts (r, isUndo);
}

UndoResult Arrangement::stepRange (const UndoStep& step, bool isRedo) const
{
    UndoResult result;
    if (step.records.empty())
        return result;

    const auto& first = step.records.front();
    // For these kinds valueBefore and valueAfter hold a time span and can be returned directly.
    if (first.kind == editHarmonyTimeline || first.kind == editAudioTransfer || first.kind == editDeleteNotes
        || first.kind == editProcessingRegion)
    {
        result.rangeStart = first.valueBefore;
        result.rangeEnd = first.valueAfter;
    }

    if (isRedo && first.kind == editHarmonyTimeline)
        result.followPitch = false;

    // Without a usable span, the range comes from the first record whose source the step's clip
    // plays, converted from frames to clip time. Nothing is filled in when the clip is not found.
    if (result.rangeStart < 0.0f)
        if (const auto* clip = getClip (step.clipId))
            for (const auto& r : step.records)
                if (r.id == clip->sourceId)
                {
                    result.rangeStart = clip->timeAtFrame (r.startFrame);
                    result.rangeEnd = clip->timeAtFrame (r.startFrame + (int32_t) r.before.size());
                    result.followPitch = r.kind != editTimingChange;
                    break;
                }

    return result;
}

// Several steps can be undone in a row with last false for all but the final one. Only that final
// call refreshes the clips and hidden ranges and returns a range.
UndoResult Arrangement::undo (bool last)
{
    const juce::ScopedLock lock (owner.getDocumentLock());

    if (undoSteps.empty() || undoIndex < 0)
        return {};

    const auto& step = undoSteps[(size_t) undoIndex];
    currentStepClipId = step.clipId;
    // The index tells applyClipDeletion which record is the first of the step.
    for (size_t i = 0; i < step.records.size(); ++i)
        applyRecord (step.records[i], true, i == 0);
    notifyChanged (step.records);

    if (! last)
    {
        --undoIndex;
        return {};
    }

    const auto result = stepRange (step, false);
    updateClips();
    updateHiddenRanges();
    --undoIndex;
    return result;
}

// Applies the step after undoIndex, then moves the index onto it. As with undo, the refresh and
// the returned range are left to the last call of a run.
UndoResult Arrangement::redo (bool last)
{
    const juce::ScopedLock lock (owner.getDocumentLock());

    // The index already stands on the newest step, or the history is empty, so there is nothing to
    // redo.
    if (undoIndex >= (int) undoSteps.size() - 1)
        return {};

    const auto& step = undoSteps[(size_t) undoIndex + 1];
    currentStepClipId = step.clipId;
    for (const auto& r : step.records)
        applyRecord (r, false, false);
    notifyChanged (step.records);

    UndoResult result;
    if (last)
    {
        result = stepRange (step, true);
        updateClips();
        updateHiddenRanges();
    }

    ++undoIndex;
    return result;
}

} // namespace harlune
