// Transitions, fade curves, pitch colours and the small note utilities of a TrackAnalysis.

#include "foundation/Rounding.h"
#include "foundation/SignalHelpers.h"
#include "model/Arrangement.h"
#include "model/TrackAnalysis.h"
#include "model/VoicedPitchStats.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

// Each curve is half of a Hann window twice as long as its region: the rising half for the
// fade-in, the falling half for the fade-out, one gain per frame. The power of 1.3 pulls the gains
// between 0 and 1 down a little. A fade-in region 5..15 takes entries 0 to 9 of a 20 point window,
// and an empty region leaves its curve empty.
FadeCurves makeFadeCurves (const NoteTransition& t)
{
    FadeCurves curves;
    // Regions longer than any curve can be (only a damaged record has them) give no curve.
    constexpr int64_t longest = 1 << 28;
    // The lengths are formed in 64 bits because the difference of two extreme ints would overflow
    // an int; they are narrowed only after the comparison with longest.
    const auto inLength = (int64_t) t.fadeInEnd - (int64_t) t.fadeInStart;
    const auto outLength = (int64_t) t.fadeOutEnd - (int64_t) t.fadeOutStart;
    const int a = inLength <= longest ? (int) inLength : 0;
    const int b = outLength <= longest ? (int) outLength : 0;

    if (a > 0)
    {
        const auto w = makeHannWindow (2 * a, true);
        curves.fadeIn.reserve ((size_t) a);
        for (int i = 0; i < a; ++i)
            curves.fadeIn.push_back (std::pow (w[(size_t) i], 1.3f));
    }

    if (b > 0)
    {
        const auto w = makeHannWindow (2 * b, true);
        curves.fadeOut.reserve ((size_t) b);
        for (int i = b; i < 2 * b; ++i)
            curves.fadeOut.push_back (std::pow (w[(size_t) i], 1.3f));
    }

    return curves;
}

// Uncrosses the inner points of a transition while its outer ends s and e stay where they are.
// Fades and core are tested separately, so a pair that is already in order keeps its values.
void fixUpTransition (NoteTransition& t)
{
    const int s = t.fadeInStart;
    const int e = t.fadeOutEnd;
    // The margin is 10 frames for spans of 24 or more and about two fifths of the span below that,
    // so with e >= s the two new points cannot pass each other. For s = 100 and e = 120 it is 8,
    // which puts them at 108 and 112.
    const int p = e - s > 23 ? 10 : roundHalfAwayFromZero ((float) (e - s) * 0.4f);

    if (t.fadeOutStart < t.fadeInEnd)
    {
        t.fadeInEnd = s + p;
        t.fadeOutStart = e - p;
    }

    if (t.coreEnd < t.coreStart)
    {
        t.coreStart = s + p;
        t.coreEnd = e - p;
    }
}

//==================================================================================================
void TrackAnalysis::compressAmplitudeEnvelope (int first, int end)
{
    // A first of -1 means a full rebuild, which also brings compressedAmplitude to the size of
    // amplitude. Other values only refresh the frames first to end - 1 and never resize.
    if (first == -1)
    {
        compressedAmplitude.clear();
        compressedAmplitude.reserve (amplitude.size());
        // The absolute value is needed because a negative base with a fractional exponent gives
        // NaN. The exponent lifts quiet frames: 0.0625 becomes 0.125, while 1 stays 1.
        for (const auto a : amplitude)
            compressedAmplitude.push_back (std::pow (std::abs (a), 0.75f));
        return;
    }

    const int limit = (int) std::min (amplitude.size(), compressedAmplitude.size());
    first = std::max (0, first);
    end = std::min (end, limit);
    for (int f = first; f < end; ++f)
        compressedAmplitude[(size_t) f] = std::pow (std::abs (amplitude[(size_t) f]), 0.75f);
}

bool TrackAnalysis::colourRelativeToNote() const noexcept
{
    // A record without an owner counts as relative to the note, so colours can be computed before
    // or without an arrangement.
    return owner == nullptr || owner->colourRelativeToNote;
}

// Returns 0 for a frame that is in tune and up to 1 for one that is far off. The caller must keep
// f inside pitch, as no check is made here.
float TrackAnalysis::pitchColourAt (int f, float notePitch) const
{
    const float p = pitch[(size_t) f];
    // Measured from the note's pitch, the colour saturates at a distance of 1.25. A frame at 60.4
    // in a note at 61 gives 0.48.
    if (colourRelativeToNote())
        return std::min (1.0f, std::abs (notePitch - p) * 0.8f);

    // Measured from the nearest whole pitch, the distance is at most 0.5 and the colour at most
    // 0.75. A frame at 60.4 gives 0.6 whatever its note's pitch is.
    const float r = (float) roundHalfAwayFromZero (p);
    return std::min (1.0f, std::abs (p - r) * 1.5f);
}

void TrackAnalysis::updateNotePitchColours (int noteIndex)
{
    if (noteIndex < 0 || noteIndex >= (int) notes.size())
        return;

    const auto& note = notes[(size_t) noteIndex];
    // The note may reach past either curve, so its half-open range is cut to the shorter one.
    // Frames outside the note keep their colour.
    const int limit = (int) std::min (pitch.size(), pitchColour.size());
    const int end = std::min ((int) note.end, limit);
    for (int f = std::max (0, (int) note.start); f < end; ++f)
        pitchColour[(size_t) f] = pitchColourAt (f, note.pitch);
}

void TrackAnalysis::updatePitchColours()
{
    for (int k = 0; k < (int) notes.size(); ++k)
        updateNotePitchColours (k);
}

// The edited transition, its base and its fade curves share one index, so all three are written
// together. The base is overwritten too, which means revertToBase will not undo this change.
void TrackAnalysis::setTransition (int i, const NoteTransition& t)
{
    if (i < 0 || i >= (int) transitions.size() || i >= (int) baseTransitions.size() || i >= (int) fadeCurves.size())
        return;
    transitions[(size_t) i] = t;
    baseTransitions[(size_t) i] = t;
    fadeCurves[(size_t) i] = makeFadeCurves (t);
}

void TrackAnalysis::insertTransition (int i, const NoteTransition& t)
{
    // Unlike in setTransition, i may equal the size, which appends. All three lists are checked
    // before the first insert, so a refused index leaves them aligned.
    if (i < 0 || i > (int) transitions.size() || i > (int) baseTransitions.size() || i > (int) fadeCurves.size())
        return;
    transitions.insert (transitions.begin() + i, t);
    baseTransitions.insert (baseTransitions.begin() + i, t);
    fadeCurves.insert (fadeCurves.begin() + i, makeFadeCurves (t));
}

void TrackAnalysis::eraseTransition (int i)
{
    if (i < 0 || i >= (int) transitions.size() || i >= (int) baseTransitions.size() || i >= (int) fadeCurves.size())
        return;
    transitions.erase (transitions.begin() + i);
    baseTransitions.erase (baseTransitions.begin() + i);
    fadeCurves.erase (fadeCurves.begin() + i);
}

// Works from the stretch s..end outwards: notes that touch it get a new pitch, then the notes
// whose transitions hold its ends are recoloured, and finally the notes named in groups are
// handled. When no note is touched the pair is -1, -1 and the first recolouring does nothing.
void TrackAnalysis::refreshNotesAfterPitchChange (int s, int end, const std::vector<int32_t>& groups)
{
    // Pitches from the cores, then the colours of the notes around the stretch.
    const auto [firstTouched, lastTouched] = reestimateNotePitches (s, end);
    updatePitchColours (firstTouched, lastTouched);

    if (notes.empty())
        return;

    const int count = (int) std::min (notes.size(), transitions.size());
    // These defaults recolour up to the first or last note when no transition holds that end of
    // the stretch.
    int first = 0, last = (int) notes.size() - 1;
    for (int k = 0; k < count; ++k)
    {
        const auto& t = transitions[(size_t) k];
        if (t.fadeInStart <= s && s < t.fadeOutEnd) { first = k; break; }
    }
    // The backward walk finds the last transition that holds end. As end is exclusive, it may
    // equal fadeOutEnd but must lie after fadeInStart.
    for (int k = count; --k >= 0;)
    {
        const auto& t = transitions[(size_t) k];
        if (t.fadeInStart < end && end <= t.fadeOutEnd) { last = k; break; }
    }
    updatePitchColours (first, last);

    // A refitted transition moves its notes' cores, wherever they lie: those notes are estimated
    // again too (a note whose core moved would otherwise keep a pitch from the old core).
    for (size_t at = 0; at + 8 <= groups.size(); at += 8)
        for (const size_t n : { at, at + 4 })
            if (const int k = groups[n]; k >= 0 && k < count)
            {
                notes[(size_t) k].pitch = estimateNotePitch (k);
                updateNotePitchColours (k);
            }
}

// Puts back the values of groups laid out as in appendGroup. Only the side facing the boundary is
// replaced in each note, and setTransition carries the result into the base and the fade curves.
// An incomplete group at the end of the list is ignored.
void TrackAnalysis::restoreTransitions (const std::vector<int32_t>& g)
{
    for (size_t at = 0; at + 8 <= g.size(); at += 8)
    {
        const int i = g[at];
        if (i >= 0 && i < (int) transitions.size())
        {
            auto t = transitions[(size_t) i];
            t.fadeOutStart = g[at + 1];
            t.fadeOutEnd = g[at + 2];
            t.coreEnd = g[at + 3];
            setTransition (i, t);
        }

        const int j = g[at + 4];
        if (j >= 0 && j < (int) transitions.size())
        {
            // The copy is taken after the left note has been stored. A note that is the right one
            // in this group and the left one in the next therefore keeps both restored sides.
            auto t = transitions[(size_t) j];
            t.fadeInStart = g[at + 5];
            t.fadeInEnd = g[at + 6];
            t.coreStart = g[at + 7];
            setTransition (j, t);
        }
    }
}

namespace
{
    // A group is eight ints: the left note's index and its three fade-out side values, then the
    // same for the right note's fade-in side. refreshNotesAfterPitchChange relies on the indices
    // standing at offsets 0 and 4.
    void appendGroup (std::vector<int32_t>& list, int i, const NoteTransition& left, const NoteTransition& right)
    {
        list.insert (list.end(), { i, left.fadeOutStart, left.fadeOutEnd, left.coreEnd,
                                   i + 1, right.fadeInStart, right.fadeInEnd, right.coreStart });
    }
}

// Recomputes the boundary between each pair of neighbouring notes whose fade-out region meets
// first..last, both ends included. The returned lists hold the values before and after in the form
// restoreTransitions reads; they stay empty unless record is set.
std::pair<std::vector<int32_t>, std::vector<int32_t>> TrackAnalysis::refitTransitions (int first, int last, bool record)
{
    std::vector<int32_t> before, after;
    if (notes.size() < 2 || transitions.size() != notes.size() || baseTransitions.size() != notes.size())
        return { before, after };

    for (int i = 0; i + 1 < (int) notes.size(); ++i)
    {
        const auto& current = transitions[(size_t) i];
        if (! (current.fadeOutEnd >= first && current.fadeOutStart <= last))
            continue;

        const auto& left = notes[(size_t) i];
        const auto& right = notes[(size_t) i + 1];
        // The boundary frame is the left note's end, and the two spans are the full lengths of the
        // notes. No result means a span leaves the curves, and that boundary keeps its
        // transitions.
        const auto bounds = findTransitionBounds (pitch, voiced, left.end, left.end - left.start, right.end - right.start);
        if (! bounds.has_value())
            continue;

        // The old values must be copied before setTransition below overwrites the base.
        if (record)
            appendGroup (before, i, baseTransitions[(size_t) i], baseTransitions[(size_t) i + 1]);

        // The left note starts from its current transition, which may already hold the fade-in
        // side fitted at the previous boundary in this loop. The right note starts from its base.
        auto t = current;
        applyBoundaryToLeft (t, *bounds);
        t.fadeInStart = std::min (t.fadeInStart, t.fadeInEnd);
        fixUpTransition (t);

        auto u = baseTransitions[(size_t) i + 1];
        applyBoundaryToRight (u, *bounds);
        u.fadeOutEnd = std::max (u.fadeOutStart, u.fadeOutEnd);
        fixUpTransition (u);

        if (record)
        {
            setTransition (i, t);
            setTransition (i + 1, u);
            appendGroup (after, i, baseTransitions[(size_t) i], baseTransitions[(size_t) i + 1]);
        }
        else
        {
            // Without record only the working transitions change. The base and the fade curves
            // stay, so revertToBase can drop the result.
            transitions[(size_t) i] = t;
            transitions[(size_t) i + 1] = u;
        }
    }

    return { before, after };
}

// Takes the median over the note's core, with the whole note as the area to search when the core
// yields no voiced frame. A note without a transition keeps its pitch, as does one whose curves
// are empty.
float TrackAnalysis::estimateNotePitch (int k) const
{
    const auto& note = notes[(size_t) k];
    if (k >= (int) transitions.size())
        return note.pitch;
    const auto& t = transitions[(size_t) k];
    return medianVoicedPitch (t.coreStart, t.coreEnd, note.start, note.end, pitch, analysedAmplitude, voiced, note.pitch);
}

std::pair<int, int> TrackAnalysis::reestimateNotePitches (int first, int last)
{
    std::pair<int, int> touched { -1, -1 };
    for (int k = 0; k < (int) notes.size(); ++k)
    {
        auto& note = notes[(size_t) k];
        // Both comparisons include equality, so a note that only ends at first or starts at last
        // is estimated too.
        if (note.start <= last && note.end >= first)
        {
            note.pitch = estimateNotePitch (k);
            if (touched.first < 0)
                touched.first = k;
            touched.second = k;
        }
    }
    return touched;
}

void TrackAnalysis::updatePitchColours (int firstNote, int lastNote)
{
    for (int k = std::max (0, firstNote); k <= lastNote && k < (int) notes.size(); ++k)
        updateNotePitchColours (k);
}

void TrackAnalysis::revertToBase()
{
    // Pitch and transitions must be restored before the loop, because estimateNotePitch reads
    // both.
    pitch = basePitch;
    transitions = baseTransitions;

    const int n = getFrameCount();
    for (int k = 0; k < (int) notes.size(); ++k)
        if (notes[(size_t) k].start <= n && notes[(size_t) k].end >= 0)
            notes[(size_t) k].pitch = estimateNotePitch (k);

    if (! notes.empty())
        updatePitchColours();

    // With -1 at both ends the inclusive test in isFrameActive matches no frame, so this marks an
    // empty range.
    activeFirst = activeLast = -1;
    pendingFirst = pendingLast = -1;
}

void TrackAnalysis::setUpTemporaryNote()
{
    const int s = temporaryNote.start;
    const int e = temporaryNote.end;
    temporaryNote.pitch = medianVoicedPitch (s, e, s, e, pitch, analysedAmplitude, voiced, temporaryNote.pitch);
    // The fades lie outside the note, ten frames on each side, cut at frame 0 and at the frame
    // count. A note starting at frame 4 has only four frames before it.
    temporaryTransition = { std::max (0, s - 10), s, e, std::min (e + 10, getFrameCount()), s, e };
    temporaryFadeCurves = makeFadeCurves (temporaryTransition);
}

// Gives each selected note its start and end as fractions of the run of consecutive notes it
// belongs to. Notes 2 and 3 at 100..150 and 150..200 get 0 to 0.5 and 0.5 to 1. An index of -1
// stands for the temporary note and overrides the rest of the selection.
std::map<int, std::pair<float, float>> TrackAnalysis::relativeNotePositions (const std::set<int>& selection) const
{
    std::map<int, std::pair<float, float>> result;
    if (selection.count (-1) != 0)
    {
        result[-1] = { 0.0f, 1.0f };
        return result;
    }

    auto it = selection.begin();
    while (it != selection.end())
    {
        std::vector<int> run { *it };
        for (++it; it != selection.end() && *it == run.back() + 1; ++it)
            run.push_back (*it);

        // One index outside the notes drops its whole run, while other runs are still handled.
        if (run.front() < 0 || run.back() >= (int) notes.size())
            continue;

        const int first = notes[(size_t) run.front()].start;
        const int last = notes[(size_t) run.back()].end;
        int len = last - first;
        // Keeps the divisor at 1 or more when the run has no length.
        if (len < 2)
            len = 1;

        for (const int k : run)
            result[k] = { (float) (notes[(size_t) k].start - first) / (float) len,
                          (float) (notes[(size_t) k].end - first) / (float) len };
    }

    return result;
}

// Turns the selection into frame spans, one per run of consecutive notes, and cuts the sibilant
// ranges to them. For a span 100..120 a range 95..130 comes out as 100..120 when exact, otherwise
// as 96..124.
std::vector<FrameRange> TrackAnalysis::sibilantRangesOfNotes (const std::set<int>& selection, bool exact) const
{
    std::vector<std::pair<int, int>> spans;
    if (selection.count (-1) != 0)
    {
        spans.emplace_back (temporaryTransition.fadeInEnd, temporaryTransition.fadeOutStart);
    }
    else
    {
        auto it = selection.begin();
        while (it != selection.end())
        {
            const int low = *it;
            int high = low;
            for (++it; it != selection.end() && *it == high + 1; ++it)
                high = *it;

            if (low >= 0 && high < (int) notes.size())
                spans.emplace_back (notes[(size_t) low].start, notes[(size_t) high].end);
        }
    }

    std::vector<FrameRange> result;
    std::vector<bool> emitted (sibilantRanges.size(), false);
    const int lastAmplitudeFrame = (int) amplitude.size() - 1;

    for (const auto& [a, b] : spans)
    {
        for (size_t r = 0; r < sibilantRanges.size(); ++r)
        {
            const auto& range = sibilantRanges[r];
            // Stopping here relies on sibilantRanges being sorted by first.
            if (range.first > b)
                break;
            // A range that meets several spans is reported once, cut to the first of them. Ranges
            // that merely touch a span are left out.
            if (emitted[r] || ! (a < range.last && range.first < b))
                continue;

            FrameRange out { std::max (range.first, a), std::min (b, range.last) };
            if (! exact)
            {
                out.first = std::max (0, out.first - 4);
                out.last = std::min (out.last + 4, lastAmplitudeFrame);
            }
            result.push_back (out);
            emitted[r] = true;
        }
    }

    return result;
}

// Splits the consecutive run around index: with 3, 4, 5 and 7 selected and index 4, left gains 3
// and right gains 4 and 5. The output sets are added to, not cleared.
void TrackAnalysis::splitSelectionRun (const std::set<int>& selection, int index, std::set<int>& left, std::set<int>& right)
{
    if (selection.count (index) == 0)
        return;

    for (int k = index - 1; selection.count (k) != 0; --k)
        left.insert (k);
    for (int k = index; selection.count (k) != 0; ++k)
        right.insert (k);
}

bool TrackAnalysis::isFrameActive (int f) const
{
    // The quiet mask wins over edits and over the active range, and frames beyond the mask are
    // inactive.
    if (f < 0 || f >= (int) quietMask.size() || quietMask[(size_t) f])
        return false;
    const bool edited = f < (int) editCounts.size() && editCounts[(size_t) f] != 0;
    return edited || (activeFirst <= f && f <= activeLast);
}

} // namespace harlune
