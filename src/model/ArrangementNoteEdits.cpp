// The note edit operations of an Arrangement: parameter edits of the selected notes (live and
// committing), sibilant amplitude, mute, the harmony voices' time ranges and the reference lookup.

#include "foundation/SignalHelpers.h"
#include "model/Arrangement.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

namespace
{
    /** The indices of a selection that the record can use: -1 alone when the temporary note is
        selected (the edit then covers the temporary note's frames only), else the indices that
        lie inside the notes. */
    std::set<int32_t> usableIndices (const TrackAnalysis& a, const std::set<int32_t>& selected)
    {
        if (selected.count (-1) != 0)
            return { -1 };

        // Notes, transitions and fade curves are parallel lists indexed by note, so the shortest
        // one sets the limit and an index that passes is valid in all three.
        const int count = (int) std::min ({ a.notes.size(), a.transitions.size(), a.fadeCurves.size() });
        std::set<int32_t> usable;
        for (const auto k : selected)
            if (k >= 0 && k < count)
                usable.insert (k);
        return usable;
    }

    /** The selection frame range [lo, hi) of one source. */
    std::pair<int, int> selectionFrameRange (const TrackAnalysis& a, const std::set<int32_t>& set)
    {
        // An empty selection yields an empty range, for which copyFrames returns no values.
        if (set.empty())
            return { 0, 0 };
        if (set.count (-1) != 0)
            return { a.temporaryTransition.fadeInStart, a.temporaryTransition.fadeOutEnd };

        // The bounds start inverted so that the first note sets them. Notes fading over 100 to 180
        // and 300 to 360 give [100, 360), which also takes in the unselected frames between them.
        int lo = (int) a.pitch.size(), hi = 0;
        for (const auto k : set)
        {
            lo = std::min (lo, (int) a.transitions[(size_t) k].fadeInStart);
            hi = std::max (hi, (int) a.transitions[(size_t) k].fadeOutEnd);
        }
        return { lo, hi };
    }

    // Clamps the range to the curve first, so callers may pass transition bounds that reach past
    // either end. An empty or inverted range gives an empty vector.
    std::vector<float> copyFrames (const std::vector<float>& curve, int lo, int hi)
    {
        lo = std::max (0, lo);
        hi = std::min (hi, (int) curve.size());
        if (hi <= lo)
            return {};
        return { curve.begin() + lo, curve.begin() + hi };
    }

    // Writes the ranges as alternating starts and ends, so {1, 2} and {3, 5} become 1, 2, 3, 5.
    // Undo records store a voice's timeline in this form, and applyRecord hands it to
    // unflattenRanges.
    std::vector<float> flatten (const TimeRanges& ranges)
    {
        std::vector<float> values;
        values.reserve (ranges.size() * 2);
        for (const auto& [start, end] : ranges)
        {
            values.push_back (start);
            values.push_back (end);
        }
        return values;
    }

    /** Sorts by start and merges every pair that overlaps or touches, so that the list never holds
        overlapping entries. */
    void normaliseRanges (TimeRanges& ranges)
    {
        // With the starts in ascending order, each range needs comparing only with the last merged
        // one.
        std::stable_sort (ranges.begin(), ranges.end(),
                          [] (const auto& x, const auto& y) { return x.first < y.first; });

        TimeRanges merged;
        merged.reserve (ranges.size());
        for (const auto& range : ranges)
        {
            // The comparison includes equality so that touching ranges join: {0, 2} and {2, 3}
            // become {0, 3}, while {0, 2} and {2.5, 3} stay apart.
            if (! merged.empty() && std::min (merged.back().second, range.second) >= std::max (merged.back().first, range.first))
            {
                merged.back().first = std::min (merged.back().first, range.first);
                // The later range may lie wholly inside the earlier one, so the larger end wins:
                // {0, 5} followed by {1, 2} still ends at 5.
                merged.back().second = std::max (merged.back().second, range.second);
            }
            else
            {
                merged.push_back (range);
            }
        }
        ranges = std::move (merged);
    }
}

//==================================================================================================
void Arrangement::applyParameterEdit (NoteCurveEdit edit, const NoteSelection& selection, bool commit, int32_t clipId,
                                      float value)
{
    // Only a commit takes the document lock, and it holds it until the undo step is pushed. A live
    // edit runs without it and leaves no record.
    std::unique_ptr<juce::ScopedLock> lock;
    if (commit)
        lock = std::make_unique<juce::ScopedLock> (owner.getDocumentLock());

    std::vector<EditRecord> records;

    // Indexed by the numeric value of NoteCurveEdit, so the order here must follow that enum. Both
    // slope edits share one kind, because undo restores the pitch curve the same way for either.
    static constexpr int32_t kinds[] = { editNotePitch, editNoteSlope, editNoteSlope,
                                         editNoteVibrato, editNoteFormants, editNoteAmplitude };

    for (const auto& [sourceId, selected] : selection)
    {
        auto* a = getSource (sourceId);
        if (a == nullptr)
            continue;

        const auto set = usableIndices (*a, selected);
        const auto [lo, hi] = selectionFrameRange (*a, set);

        // Pitch, both slopes and vibrato are all recorded from basePitch. This is a reference and
        // not a copy, so the later copy for record.after sees what the edit wrote.
        const std::vector<float>& stored = edit == NoteCurveEdit::formants    ? a->baseFormantShift
                                         : edit == NoteCurveEdit::amplitude ? a->baseAmplitude
                                                                            : a->basePitch;
        EditRecord record;
        if (commit)
        {
            record.kind = kinds[(int) edit];
            record.id = a->sourceId;
            record.value = value;
            record.startFrame = lo;
            // For these kinds markedFrames takes the extent from startFrame and the length of
            // after, so no end frame is stored.
            record.endFrame = -1;
            record.temporary = set.count (-1) != 0;
            // This copy has to be taken before the loop below changes the curve, since undo writes
            // exactly these values back.
            record.before = copyFrames (stored, lo, hi);
        }

        // Filled for the slope edits only, from the whole selection at once, and then looked up by
        // note index.
        std::map<int, std::pair<float, float>> relative;
        if (edit == NoteCurveEdit::slopeIn || edit == NoteCurveEdit::slopeOut)
            relative = a->relativeNotePositions ({ set.begin(), set.end() });

        for (const auto k : set)
        {
            // With notes 3 and 4 selected, note 3 gets flatEnd and note 4 gets flatStart, so each
            // is told that its neighbour on that side takes part in the edit.
            const bool flatStart = k >= 0 && set.count (k - 1) != 0;
            const bool flatEnd = k >= 0 && set.count (k + 1) != 0;

            switch (edit)
            {
                case NoteCurveEdit::pitch:     a->applyNotePitchOffset (k, commit, flatStart, flatEnd, value); break;
                case NoteCurveEdit::vibrato:   a->applyNoteVibrato (k, commit, value); break;
                case NoteCurveEdit::formants:  a->applyNoteFormant (k, commit, flatStart, flatEnd, value); break;
                case NoteCurveEdit::amplitude: a->applyNoteGain (k, commit, flatStart, flatEnd, value); break;
                case NoteCurveEdit::slopeIn:
                {
                    // With value 2 and relative positions 0.25 and 0.5, the note receives 1.5 at
                    // its start and 1 at its end. A note absent from the map reads as 0 and 0 and
                    // so receives the full value at both.
                    const auto [rs, re] = relative[k];
                    a->applyNoteSlopeIn (k, commit, flatStart, (1.0f - rs) * value, (1.0f - re) * value);
                    break;
                }
                case NoteCurveEdit::slopeOut:
                {
                    // The same positions 0.25 and 0.5 with value 2 give 0.5 and 1 here, so slope
                    // in and slope out of equal value add up to the whole value at every point.
                    const auto [rs, re] = relative[k];
                    a->applyNoteSlopeOut (k, commit, flatEnd, rs * value, re * value);
                    break;
                }
            }
        }

        if (commit)
        {
            record.after = copyFrames (stored, lo, hi);
            records.push_back (std::move (record));
        }
        else if (edit != NoteCurveEdit::amplitude)
        {
            // Remembers the frames under live edit. markEditedFrames puts both back to -1 when an
            // edit it counts is pushed; amplitude is left out in both places.
            a->activeFirst = lo;
            a->activeLast = hi;
        }
    }

    // pushUndoStep takes the document lock again while it is held here, which works because a JUCE
    // critical section can be re-entered by the same thread.
    if (commit)
        pushUndoStep (records, clipId);
}

void Arrangement::setSelectedNotesPitch (const NoteSelection& s, bool commit, int32_t clipId, float value)
{
    applyParameterEdit (NoteCurveEdit::pitch, s, commit, clipId, value);
}

// Weights the value by one minus the relative position, so position 0 receives all of it and
// position 1 none.
void Arrangement::setSelectedNotesSlopeIn (const NoteSelection& s, bool commit, int32_t clipId, float value)
{
    applyParameterEdit (NoteCurveEdit::slopeIn, s, commit, clipId, value);
}

// The mirror of slope in: the weight is the relative position itself, so the change grows towards
// position 1.
void Arrangement::setSelectedNotesSlopeOut (const NoteSelection& s, bool commit, int32_t clipId, float value)
{
    applyParameterEdit (NoteCurveEdit::slopeOut, s, commit, clipId, value);
}

void Arrangement::setSelectedNotesVibrato (const NoteSelection& s, bool commit, int32_t clipId, float value)
{
    applyParameterEdit (NoteCurveEdit::vibrato, s, commit, clipId, value);
}

void Arrangement::setSelectedNotesFormants (const NoteSelection& s, bool commit, int32_t clipId, float value)
{
    applyParameterEdit (NoteCurveEdit::formants, s, commit, clipId, value);
}

void Arrangement::setSelectedNotesAmplitude (const NoteSelection& s, bool commit, int32_t clipId, float value)
{
    applyParameterEdit (NoteCurveEdit::amplitude, s, commit, clipId, value);
}

// Scales the sibilant ranges of the selected notes, easing in and out over four frames at each
// end. Returns whether any selected source had such a range, for live edits as well as commits.
bool Arrangement::setSelectedNotesSibilantAmplitude (const NoteSelection& selection, bool commit, int32_t clipId, float value)
{
    std::unique_ptr<juce::ScopedLock> lock;
    if (commit)
        lock = std::make_unique<juce::ScopedLock> (owner.getDocumentLock());

    // The value is in decibels: -6 gives a gain of about 0.501 and a reduction k of about 0.499. A
    // positive value makes k negative, so the same subtractions below raise the level.
    const float g = std::pow (10.0f, 0.05f * value);
    const float k = 1.0f - g;
    // The first four weights ease the change in at the head of a range and the last four ease it
    // out at the tail.
    const auto w = makeHannWindow (8, false);

    std::vector<EditRecord> records;
    bool anyRange = false;

    for (const auto& [sourceId, selected] : selection)
    {
        auto* a = getSource (sourceId);
        if (a == nullptr)
            continue;

        const auto set = usableIndices (*a, selected);
        const auto ranges = a->sibilantRangesOfNotes ({ set.begin(), set.end() }, false);
        // A source without sibilants in the selection adds no record and does not affect the
        // return value.
        if (ranges.empty())
            continue;
        anyRange = true;

        // One record covers all ranges of a source, so its span runs from the smallest start to
        // the largest end, whatever order the ranges come in.
        int lo = ranges.front().first, hi = ranges.front().last;
        for (const auto& r : ranges)
        {
            lo = std::min (lo, (int) r.first);
            hi = std::max (hi, (int) r.last);
        }

        EditRecord record;
        record.kind = editNoteSibilantAmplitude;
        record.id = a->sourceId;
        record.value = value;
        record.startFrame = lo;
        record.endFrame = -1;
        if (commit)
        {
            record.temporary = set.count (-1) != 0;
            record.before = copyFrames (a->baseAmplitude, lo, hi);
        }

        // Levels are read from the base curve, which live edits leave alone, so dragging a control
        // back and forth does not pile one gain onto another.
        const auto& base = a->baseAmplitude;
        const int size = (int) std::min (a->amplitude.size(), base.size());
        // Clamps to the nearest valid frame, because the reads four frames in from an end may fall
        // outside a short curve. An empty curve reads as 0.
        auto b = [&] (int f) { return size == 0 ? 0.0f : base[(size_t) juce::jlimit (0, size - 1, f)]; };

        for (const auto& r : ranges)
        {
            const int from = r.first, to = r.last;
            std::vector<float> values;
            // The full reduction is measured at the first frame of the middle part, and the head
            // subtracts a growing share of it. The floor at 0 stops a quiet frame beside a loud
            // one from going negative.
            const float headLevel = b (from + 4) * k;
            for (int i = 0; i < 4; ++i)
                values.push_back (std::max (0.0f, b (from + i) - w[(size_t) i] * headLevel));
            // Head, middle and tail together fill the range: from 100 to 120 they give 4, 12 and 4
            // values, the middle covering frames 104 to 115.
            for (int f = from + 4; f <= to - 5; ++f)
                values.push_back (b (f) * g);
            const float tailLevel = b (to - 4) * k;
            for (int i = 0; i < 4; ++i)
                values.push_back (std::max (0.0f, b (to - 4 + i) - w[(size_t) (4 + i)] * tailLevel));

            // A range shorter than eight frames still produces eight values, so the length of the
            // range also limits what is written.
            for (int i = 0; i < to - from && i < (int) values.size(); ++i)
            {
                const int f = from + i;
                if (f < 0 || f >= size)
                    continue;
                a->amplitude[(size_t) f] = values[(size_t) i];
                if (commit)
                    a->baseAmplitude[(size_t) f] = values[(size_t) i];
            }
        }

        if (commit)
            record.after = copyFrames (a->baseAmplitude, lo, hi);
        // Runs after the new levels are in place. applyCurveRecord makes the same call when it
        // writes the levels back on undo or redo.
        a->compressAmplitudeEnvelope (std::max (0, lo), hi);

        if (commit)
            records.push_back (std::move (record));
    }

    // Pushing a step discards the steps that could be redone, so an edit that touched nothing
    // pushes none.
    if (commit && ! records.empty())
        pushUndoStep (records, clipId);

    return anyRange;
}

// There is no live form: each call changes the mute gains and pushes a step. The direction is
// chosen for each source from its current gains, so two sources in one selection can go opposite
// ways.
void Arrangement::toggleSelectedNotesMute (const NoteSelection& selection, int32_t clipId)
{
    const juce::ScopedLock lock (owner.getDocumentLock());
    std::vector<EditRecord> records;

    for (const auto& [sourceId, selected] : selection)
    {
        auto* a = getSource (sourceId);
        if (a == nullptr)
            continue;

        const auto set = usableIndices (*a, selected);
        const auto [lo, hi] = selectionFrameRange (*a, set);
        auto& gain = a->muteGain;
        const int size = (int) gain.size();

        EditRecord record;
        record.kind = editNoteMute;
        record.id = a->sourceId;
        record.startFrame = lo;
        record.temporary = set.count (-1) != 0;
        record.before = copyFrames (gain, lo, hi);

        // gainAt needs at least one frame to clamp to, so an empty gain curve is left alone, as is
        // a source with no usable note.
        if (! set.empty() && size > 0)
        {
            const int from = std::max (0, lo), to = std::min (hi, size);
            float sum = 0.0f;
            for (int f = from; f < to; ++f)
                sum += gain[(size_t) f];
            // The mean decides between muting and unmuting. With 60 of 100 frames at 1 and the
            // rest at 0 it is 0.6, so everything selected is muted; a mean of exactly 0.5 unmutes.
            const float mean = to > from ? sum / (float) (to - from) : 0.0f;
            const float target = mean > 0.5f ? 0.0f : 1.0f;
            auto gainAt = [&] (int f) { return gain[(size_t) juce::jlimit (0, size - 1, f)]; };

            for (const auto n : set)
            {
                // The temporary note has its own transition, bounds and fades, as index -1 has no
                // entry in the lists.
                const auto& t = n == -1 ? a->temporaryTransition : a->transitions[(size_t) n];
                const auto& note = n == -1 ? a->temporaryNote : a->notes[(size_t) n];
                const auto& fades = n == -1 ? a->temporaryFadeCurves : a->fadeCurves[(size_t) n];
                const bool prev = n >= 0 && set.count (n - 1) != 0;
                const bool next = n >= 0 && set.count (n + 1) != 0;

                std::vector<float> values;
                if (prev)
                {
                    // Next to another selected note the target is held flat from the note's own
                    // start, so the gain does not fade out and in again between the two.
                    for (int f = note.start; f < t.fadeInEnd; ++f)
                        values.push_back (target);
                }
                else
                {
                    // The fade begins from the level already present at its first frame, so it
                    // joins whatever lies before the note without a jump.
                    const float h0 = gainAt (t.fadeInStart);
                    for (int f = t.fadeInStart; f < t.fadeInEnd; ++f)
                    {
                        const auto i = (size_t) (f - t.fadeInStart);
                        const float fi = i < fades.fadeIn.size() ? fades.fadeIn[i] : 1.0f;
                        // With h0 at 0.2 and the fade half way, unmuting gives 0.5 * 0.8 + 0.2 =
                        // 0.6 and muting gives 0.5 * 0.2 = 0.1. Frames beyond the stored fade
                        // count as 1 and so sit at the target.
                        values.push_back (target == 1.0f ? fi * (1.0f - h0) + h0 : (1.0f - fi) * h0);
                    }
                }

                for (int f = t.fadeInEnd; f < t.fadeOutStart; ++f)
                    values.push_back (target);

                if (next)
                {
                    for (int f = t.fadeOutStart; f < note.end; ++f)
                        values.push_back (target);
                }
                else
                {
                    // Reads the level just past the fade, or the last frame if the note ends the
                    // curve. A fade value of 1 holds the target and 0 arrives at this level.
                    const float h1 = gainAt (std::min ((int) t.fadeOutEnd, size - 1));
                    for (int f = t.fadeOutStart; f < t.fadeOutEnd; ++f)
                    {
                        const auto i = (size_t) (f - t.fadeOutStart);
                        const float fo = i < fades.fadeOut.size() ? fades.fadeOut[i] : 0.0f;
                        values.push_back (target == 0.0f ? (1.0f - fo) * h1 : fo * (1.0f - h1) + h1);
                    }
                }

                // The start must match the branch that filled the values above, because values[i]
                // is written to frame s0 + i.
                const int s0 = prev ? note.start : t.fadeInStart;
                const int s1 = next ? note.end : t.fadeOutEnd;
                for (int i = 0; i < (int) values.size() && s0 + i < s1; ++i)
                    if (s0 + i >= 0 && s0 + i < size)
                        gain[(size_t) (s0 + i)] = values[(size_t) i];
            }
        }

        record.after = copyFrames (gain, lo, hi);
        records.push_back (std::move (record));
    }

    pushUndoStep (records, clipId);
}

//==================================================================================================
void Arrangement::clearHarmonyVoiceTimeline (int voice, bool undoable)
{
    if (voice < 0 || voice >= (int) harmonyRanges.size())
        return;

    const juce::ScopedLock lock (owner.getDocumentLock());
    // The working list can be shorter than the committed one, so it is extended before being
    // indexed by voice.
    if ((int) workingHarmonyRanges.size() < (int) harmonyRanges.size())
        workingHarmonyRanges.resize (harmonyRanges.size());

    EditRecord record;
    if (undoable)
    {
        record.kind = editHarmonyTimeline;
        record.index = voice;
        // Negative values say that no particular time span was edited; stepRange copies them into
        // its result for this kind.
        record.valueBefore = record.valueAfter = -1.0f;
        record.before = flatten (harmonyRanges[(size_t) voice]);
    }

    float end = 0.0f;
    for (const auto& entry : clips)
        end = std::max (end, entry.second->endTimeFromFrames());

    // The voice ends up with a single range from 0 to the end of the latest clip, or {0, 0} when
    // there are no clips. Compare emptyHarmonyVoiceTimeline, which leaves no range at all.
    harmonyRanges[(size_t) voice] = { { 0.0f, end } };
    workingHarmonyRanges[(size_t) voice] = harmonyRanges[(size_t) voice];

    if (undoable)
    {
        record.after = flatten (harmonyRanges[(size_t) voice]);
        pushUndoStep ({ record }, -1);
    }
}

// Leaves the voice without ranges in both the committed and the working list. It always pushes an
// undo step, and an unknown voice is ignored.
void Arrangement::emptyHarmonyVoiceTimeline (int voice)
{
    if (voice < 0 || voice >= (int) harmonyRanges.size())
        return;

    const juce::ScopedLock lock (owner.getDocumentLock());
    if ((int) workingHarmonyRanges.size() < (int) harmonyRanges.size())
        workingHarmonyRanges.resize (harmonyRanges.size());

    EditRecord record;
    record.kind = editHarmonyTimeline;
    record.index = voice;
    record.valueBefore = record.valueAfter = -1.0f;
    record.before = flatten (harmonyRanges[(size_t) voice]);

    harmonyRanges[(size_t) voice].clear();
    workingHarmonyRanges[(size_t) voice].clear();

    record.after = flatten (harmonyRanges[(size_t) voice]);
    pushUndoStep ({ record }, -1);
}

// The caller chooses which list to read, committed or working. An unknown voice gives the same
// empty result as a voice without ranges.
std::vector<float> Arrangement::copyHarmonyVoiceTimeline (const std::vector<TimeRanges>& ranges, int voice) const
{
    if (voice < 0 || voice >= (int) ranges.size())
        return {};
    return flatten (ranges[(size_t) voice]);
}

// The shared frame of adding and removing: the change runs on the working ranges, which are then
// normalised. Only a commit copies them to harmonyRanges and pushes a step, so a live edit can be
// dropped without undoing anything.
void Arrangement::editHarmonyRanges (int voice, bool commit, float a, float b, const std::function<void (TimeRanges&)>& change)
{
    if (voice < 0 || voice >= (int) harmonyRanges.size())
        return;

    std::unique_ptr<juce::ScopedLock> lock;
    if (commit)
        lock = std::make_unique<juce::ScopedLock> (owner.getDocumentLock());
    if ((int) workingHarmonyRanges.size() < (int) harmonyRanges.size())
        workingHarmonyRanges.resize (harmonyRanges.size());

    auto& committed = harmonyRanges[(size_t) voice];
    auto& working = workingHarmonyRanges[(size_t) voice];

    EditRecord record;
    record.kind = editHarmonyTimeline;
    record.index = voice;
    record.before = flatten (committed);
    // Here the two values are the start and end of the edited span, not an old and a new setting.
    // stepRange returns them as the range of the step.
    record.valueBefore = a;
    record.valueAfter = b;

    // Every range edit starts again from the committed ranges.
    working = committed;
    change (working);
    normaliseRanges (working);

    if (commit)
    {
        committed = working;
        record.after = flatten (committed);
        pushUndoStep ({ record }, -1);
    }
}

void Arrangement::removeHarmonyRange (int voice, bool commit, float a, float b)
{
    editHarmonyRanges (voice, commit, a, b, [a, b] (TimeRanges& working) {
        // Walking backwards keeps the remaining indices valid: erasing shifts only entries already
        // visited, and split-off pieces are appended behind them.
        for (size_t i = working.size(); i-- > 0;)
        {
            // The bounds are copied because the entry is overwritten below and appending may move
            // the vector's storage.
            const auto [c, d] = working[i];
            if (! (std::min (b, d) > std::max (a, c)))
                continue;

            if (a <= c && b >= d)
                working.erase (working.begin() + (std::ptrdiff_t) i);
            else if (a > c && b < d)
            {
                // Removing 4 to 5 from {2, 8} leaves {2, 4} here and appends {5, 8}. The appended
                // piece may be out of order, which normaliseRanges then puts right.
                working[i] = { c, a };
                working.emplace_back (b, d);
            }
            else if (a > c)
                working[i] = { c, a };
            else
                working[i] = { b, d };
        }
    });
}

// Appends without looking for a place or an overlap, since normaliseRanges does both: adding 2 to
// 5 to {1, 3} leaves {1, 5}.
void Arrangement::addHarmonyRange (int voice, bool commit, float a, float b)
{
    editHarmonyRanges (voice, commit, a, b, [a, b] (TimeRanges& working) { working.emplace_back (a, b); });
}

//==================================================================================================
float Arrangement::noteSnapValue (float start, float end, float pitch) const
{
    const auto& reference = referenceNotes.chosen();
    const double offset = referenceNotes.offset;

    // Any overlapping note scores above 0 and so beats the starting score. If none overlaps, the
    // result is -1.
    float best = -1.0f, score = -1.0f;
    for (const auto& note : reference)
    {
        const float overlap = std::min (note.start + note.length, end) - std::max (note.start, start);
        if (overlap <= 0.0f)
            continue;

        const auto q = (float) ((double) note.noteNumber + offset);
        // Long overlap and near pitch both raise the score. An overlap of 0.5 at the exact pitch
        // scores about 1.67 and beats an overlap of 1 at distance 1, about 0.77. The 0.3 keeps the
        // divisor above 0.
        const float sc = overlap / (std::abs (q - pitch) + 0.3f);
        // The strict comparison lets the earlier reference note win a tie.
        if (sc > score)
        {
            score = sc;
            best = q;
        }
    }
    return best;
}

} // namespace harlune
