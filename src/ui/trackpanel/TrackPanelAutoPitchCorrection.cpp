// Automatic pitch correction: each qualifying note's stretch of the working pitch curve is moved
// by one shift toward its target (the nearest semitone, the nearest pitch of the side bar's scale
// or the best-fitting MIDI reference note), faded in and out over the note's transition frames.
// Every run starts again from the stored curve, so previews never pile up.

#include "ui/trackpanel/TrackPanel.h"

#include "foundation/Rounding.h"
#include "model/Scales.h"
#include "model/VoicedPitchStats.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace harlune
{

namespace
{
    /** A shape curve's value at an index counted from the fade's start. A fade region need not be
        as long as the frames that read it (a cross-fade starts at the previous note's body end,
        which may lie before this note's entry starts), so indices before the curve give the value
        the fade starts from and indices past it the value it ends at. */
    float shapeAt (const std::vector<float>& shape, int index, float before, float after)
    {
        if (index < 0)
            return before;
        if (index >= (int) shape.size())
            return after;
        return shape[(size_t) index];
    }

    /** The time of a frame, also for the frame just past the table (a note's exclusive end). */
    float frameTime (const TrackAnalysis& a, int frame)
    {
        const int size = (int) a.frameTimes.size();
        if (size == 0)
            return (float) frame * a.frameDuration;
        if (frame < 0)
            return a.frameTimes.front() + (float) frame * a.frameDuration;
        if (frame >= size)
            return a.frameTimes.back() + (float) (frame - size + 1) * a.frameDuration;
        return a.frameTimes[(size_t) frame];
    }

    /** The entry of the targets nearest the pitch: on a tie the higher one, below the first the
        first, above the last the last. -1 without targets. */
    float nearestTarget (const std::set<int>& targets, float pitch)
    {
        if (targets.empty())
            return -1.0f;

        const auto above = std::find_if (targets.begin(), targets.end(), [pitch] (int t) { return (float) t >= pitch; });
        if (above == targets.end())
            return (float) *targets.rbegin();
        if (above == targets.begin())
            return (float) *above;

        const auto below = std::prev (above);
        return (float) *above - pitch <= pitch - (float) *below ? (float) *above : (float) *below;
    }

    struct QualifiedNote
    {
        int index;
        float shift;
    };

    /** What one run computes for one source, before anything of the source is written. */
    struct SourceCorrection
    {
        std::vector<float> pitch;               // the new working curve
        int lo = 0;                             // changed frames [lo, hi)
        int hi = 0;
        std::vector<int32_t> correctedRanges;   // (start, end) of the frames each corrected note wrote
    };

    struct CorrectionTargets
    {
        const Arrangement& arrangement;
        const std::set<int>& scalePitches;
        bool snapToMidiReference;
        float minDeviation;
        float minNoteLength;
        float amount;
    };

    bool hasNoteRecords (const TrackAnalysis& a, int k)
    {
        return k >= 0 && k < (int) a.notes.size() && k < (int) a.transitions.size() && k < (int) a.fadeCurves.size();
    }

    std::vector<QualifiedNote> qualifyNotes (const TrackAnalysis& a, const std::set<int>& noteIndices, const CorrectionTargets& c)
    {
        std::vector<QualifiedNote> qualified;
        for (const int k : noteIndices)
        {
            if (! hasNoteRecords (a, k))
                continue;   // the temporary note (-1) never qualifies

            const auto& note = a.notes[(size_t) k];
            const auto& t = a.transitions[(size_t) k];
            const float p = medianVoicedPitch (t.coreStart, t.coreEnd, note.start, note.end, a.basePitch, a.analysedAmplitude,
                                               a.voiced, note.pitch);
            const float nearest = (float) roundHalfAwayFromZero (p);

            if (! (std::abs (p - nearest) >= c.minDeviation))
                continue;
            if (! (frameTime (a, note.end) - frameTime (a, note.start) >= c.minNoteLength))
                continue;

            float target = c.snapToMidiReference
                             ? c.arrangement.noteSnapValue (frameTime (a, note.start), frameTime (a, note.end), p)
                             : nearestTarget (c.scalePitches, p);
            if (target < 0.0f)
                target = nearest;

            qualified.push_back ({ k, (target - p) * c.amount });
        }
        return qualified;
    }

    SourceCorrection correctSource (const TrackAnalysis& a, const std::set<int>& noteIndices, const CorrectionTargets& c)
    {
        SourceCorrection result;
        const auto& B = a.basePitch;
        auto& W = result.pitch;
        W = B;
        const int length = (int) W.size();
        const int lastNote = (int) a.notes.size() - 1;

        int writtenLo = std::numeric_limits<int>::max();
        int writtenHi = std::numeric_limits<int>::min();

        const auto qualified = qualifyNotes (a, noteIndices, c);
        for (size_t k = 0; k < qualified.size(); ++k)
        {
            const int n = qualified[k].index;
            const float v = qualified[k].shift;
            const auto& note = a.notes[(size_t) n];
            const auto& t = a.transitions[(size_t) n];
            const auto& entryShape = a.fadeCurves[(size_t) n].fadeIn;
            const auto& exitShape = a.fadeCurves[(size_t) n].fadeOut;

            int noteLo = std::numeric_limits<int>::max();
            int noteHi = std::numeric_limits<int>::min();
            auto write = [&] (int from, int to, auto valueOf) {
                from = std::max (from, 0);
                to = std::min (to, length);
                for (int i = from; i < to; ++i)
                    W[(size_t) i] = valueOf (i);
                if (from < to)
                {
                    noteLo = std::min (noteLo, from);
                    noteHi = std::max (noteHi, to);
                }
            };

            // Entry
            if (k > 0 && qualified[k - 1].index == n - 1)
            {
                const float previousShift = qualified[k - 1].shift;
                const int from = a.transitions[(size_t) n - 1].fadeOutStart;
                write (from, t.fadeInEnd, [&] (int i) {
                    return B[(size_t) i] + previousShift + shapeAt (entryShape, i - from, 0.0f, 1.0f) * (v - previousShift);
                });
            }
            else if (n == 0)
                write (note.start, t.fadeInEnd, [&] (int i) { return B[(size_t) i] + v; });
            else
                write (t.fadeInStart, t.fadeInEnd, [&] (int i) {
                    return B[(size_t) i] + shapeAt (entryShape, i - t.fadeInStart, 0.0f, 1.0f) * v;
                });

            // Body
            write (t.fadeInEnd, t.fadeOutStart, [&] (int i) { return B[(size_t) i] + v; });

            // Exit: a directly following corrected note fades in from this one over these frames.
            const bool hasLater = k + 1 < qualified.size();
            if (hasLater && qualified[k + 1].index == n + 1)
            {
            }
            else if (hasLater || n != lastNote)
                write (t.fadeOutStart, t.fadeOutEnd, [&] (int i) {
                    return B[(size_t) i] + shapeAt (exitShape, i - t.fadeOutStart, 1.0f, 0.0f) * v;
                });
            else
                write (t.fadeOutEnd, note.end, [&] (int i) { return B[(size_t) i] + v; });

            if (noteLo < noteHi)
            {
                result.correctedRanges.push_back (noteLo);
                result.correctedRanges.push_back (noteHi);
                writtenLo = std::min (writtenLo, noteLo);
                writtenHi = std::max (writtenHi, noteHi);
            }
        }

        // The changed range: the temporary note's transition when it is among the notes, else
        // the transitions of all the notes; either way every frame written above.
        if (noteIndices.count (-1) != 0)
        {
            result.lo = a.temporaryTransition.fadeInStart;
            result.hi = a.temporaryTransition.fadeOutEnd;
        }
        else
        {
            result.lo = length;
            result.hi = 0;
            for (const int k : noteIndices)
                if (k >= 0 && k < (int) a.transitions.size())
                {
                    result.lo = std::min (result.lo, (int) a.transitions[(size_t) k].fadeInStart);
                    result.hi = std::max (result.hi, (int) a.transitions[(size_t) k].fadeOutEnd);
                }
        }
        if (writtenLo < writtenHi)
        {
            result.lo = std::min (result.lo, writtenLo);
            result.hi = std::max (result.hi, writtenHi);
        }
        result.lo = juce::jlimit (0, length, result.lo);
        result.hi = juce::jlimit (result.lo, length, result.hi);
        return result;
    }
}

void TrackPanel::applyAutoPitchCorrection (bool allWhenNoneSelected, bool snapToScale, bool snapToMidiReference, int undoGroup,
                                           bool commit, float minDeviation, float minNoteLength, float amount)
{
    // 1. The notes: the selection, else every note when asked.
    std::set<int> cacheIndices;
    if (selection.getNumSelected() > 0)
        cacheIndices.insert (selection.begin(), selection.end());
    else if (allWhenNoneSelected)
        for (int k = 0; k < (int) noteBounds.size(); ++k)
            cacheIndices.insert (k);

    if (cacheIndices.empty())
        return;

    // 2. By source; a note that two clips show is handled once.
    const auto groups = groupNotesBySource (cacheIndices);

    // 3. The scale's pitches within the displayed range.
    std::set<int> scalePitches;
    if (snapToScale)
        if (const auto scale = unpackScale (mainComponent.getScale()); scale.isChosen())
            scalePitches = getScaleNotesInRange (scale.root, scale.scaleIndex, lowestPitch, highestPitch);

    const CorrectionTargets targets { arrangement, scalePitches, snapToMidiReference, minDeviation, minNoteLength, amount };
    std::vector<EditRecord> records;

    // 4. Each source: computed first, then written under the document lock, which the render
    // threads hold while they read the curves.
    for (const auto& [sourceId, noteIndices] : groups)
    {
        auto* source = arrangement.getSource (sourceId);
        if (source == nullptr)
            continue;

        auto correction = correctSource (*source, noteIndices, targets);

        if (commit)
        {
            EditRecord record;
            record.kind = editAutoPitchCorrect;
            record.id = sourceId;
            record.startFrame = correction.lo;
            record.before.assign (source->basePitch.begin() + correction.lo, source->basePitch.begin() + correction.hi);
            record.after.assign (correction.pitch.begin() + correction.lo, correction.pitch.begin() + correction.hi);
            record.extraBefore = correction.correctedRanges;
            records.push_back (std::move (record));
        }

        const juce::ScopedLock lock (arrangement.getEditor().getDocumentLock());
        if (commit)
            source->basePitch = correction.pitch;
        source->pitch = std::move (correction.pitch);
        source->activeFirst = correction.lo;
        source->activeLast = correction.hi;

        const int frames = (int) source->pitch.size();
        for (int k = 0; k < (int) source->notes.size(); ++k)
            if (source->notes[(size_t) k].start <= frames && source->notes[(size_t) k].end >= 0)
                source->notes[(size_t) k].pitch = source->estimateNotePitch (k);
        source->updatePitchColours();
    }

    // 5. One undo step for every source.
    if (commit)
        arrangement.pushUndoStep (records, undoGroup);

    // 6.
    rebuildNoteCache();
    repaint();
    notifyOtherEditors();
}

void TrackPanel::showAutoPitchCorrectPanel()
{
    if (editMode != pitchAmplitudeMode)
        return;

    if (autoPitchCorrectPanel.isVisible())
        autoPitchCorrectPanel.discardCorrection();
    else
        openAutoPitchCorrectPanel();
    repaint();
}

} // namespace harlune
