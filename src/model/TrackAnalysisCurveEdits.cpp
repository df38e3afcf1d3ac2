// The note curve edits of a TrackAnalysis: pitch offset, slopes, gain, vibrato and formant shift
// on the frames of one note, weighted by the note's transition and fade curves. Each computes the
// new values from the base curve; with commit it writes the base curve too.

#include "model/TrackAnalysis.h"
#include "model/VoicedPitchStats.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

namespace
{
    // The note and transition are copies, so the frame plan stays fixed while the curves and note
    // pitches are rewritten. The fade curves are only pointed at, so the lists of the
    // TrackAnalysis must not be resized while an EditedNote is in use.
    struct EditedNote
    {
        NoteRange note;
        NoteTransition transition;
        const FadeCurves* fades = nullptr;
    };

    // An index of -1 selects the temporary note, which lives outside the lists. Any other index
    // must exist in notes, transitions and fadeCurves alike; otherwise out stays untouched and the
    // calling edit returns without changing anything.
    bool findEditedNote (const TrackAnalysis& a, int k, EditedNote& out)
    {
        if (k == -1)
        {
            out = { a.temporaryNote, a.temporaryTransition, &a.temporaryFadeCurves };
            return true;
        }
        if (k < 0 || k >= (int) a.notes.size() || k >= (int) a.transitions.size() || k >= (int) a.fadeCurves.size())
            return false;
        out = { a.notes[(size_t) k], a.transitions[(size_t) k], &a.fadeCurves[(size_t) k] };
        return true;
    }

    // The beyond value stands in wherever the curve has no entry. Fade-ins pass 1 and fade-outs
    // pass 0, so with a fade-in curve of 10 weights, index 10 counts as fully inside the note.
    float weightAt (const std::vector<float>& curve, int index, float beyond)
    {
        return index >= 0 && index < (int) curve.size() ? curve[(size_t) index] : beyond;
    }

    // Clamping matters because a transition frame may equal the frame count: with 100 values,
    // frame 100 reads value 99. An empty curve gives 0.
    float valueAt (const std::vector<float>& curve, int frame)
    {
        if (curve.empty())
            return 0.0f;
        return curve[(size_t) juce::jlimit (0, (int) curve.size() - 1, frame)];
    }

    /** Writes value(f) into the current curve (and the base curve on commit) for frames
        [from, to) that lie inside both curves. */
    template <typename ValueOf>
    void writeFrames (std::vector<float>& current, std::vector<float>& base, bool commit, int from, int to, ValueOf valueOf)
    {
        // The limit lets valueOf index either curve without a check of its own. Frames are visited
        // once each in rising order, which the slope edits rely on because their ramps advance
        // with every call.
        const int limit = (int) std::min (current.size(), base.size());
        for (int f = std::max (0, from); f < std::min (to, limit); ++f)
        {
            // The value is computed before the base is overwritten. Without commit, repeated edits
            // start from the same base: on a base of 60, an offset of 2 gives 62 and a following
            // offset of 3 gives 63. Had the first one been committed, the second would give 65.
            const float v = valueOf (f);
            current[(size_t) f] = v;
            if (commit)
                base[(size_t) f] = v;
        }
    }

    /** The common frame plan of the offset edits: calls write (from, to, weightOf) for the start
        segment, the plateau and the end segment; returns the span. */
    template <typename Write>
    std::pair<int, int> planOffsetFrames (const EditedNote& n, bool flatStart, bool flatEnd, Write write)
    {
        // The half-open segments meet at fadeInEnd and fadeOutStart, so neighbouring segments
        // share no frame. A frame written twice with commit would receive the offset twice.
        const auto& t = n.transition;
        const auto& fi = n.fades->fadeIn;
        const auto& fo = n.fades->fadeOut;

        // A flat start gives full weight from the note's own first frame and leaves the part of
        // the fade before it alone. Otherwise the edit reaches back to fadeInStart and is weighted
        // by the fade-in curve.
        if (flatStart)
            write (n.note.start, t.fadeInEnd, [] (int) { return 1.0f; });
        else
            write (t.fadeInStart, t.fadeInEnd, [&] (int f) { return weightAt (fi, f - t.fadeInStart, 1.0f); });

        write (t.fadeInEnd, t.fadeOutStart, [] (int) { return 1.0f; });

        if (flatEnd)
            write (t.fadeOutStart, n.note.end, [] (int) { return 1.0f; });
        else
            write (t.fadeOutStart, t.fadeOutEnd, [&] (int f) { return weightAt (fo, f - t.fadeOutStart, 0.0f); });

        // The pitch offset uses this span to choose the frames for re-estimation; the formant edit
        // ignores it.
        return { flatStart ? n.note.start : t.fadeInStart, flatEnd ? n.note.end : t.fadeOutEnd };
    }
}

// Last step of every pitch edit, run after the pitch curve is written because the note pitches and
// colours are derived from it. The span is the frame range whose notes need a new estimate.
void TrackAnalysis::afterPitchEdit (int k, int spanStart, int spanEnd)
{
    // The temporary note is not an element of notes, so its pitch is recomputed here from the
    // current curve over its own frames.
    if (k == -1)
        temporaryNote.pitch = medianVoicedPitch (temporaryNote.start, temporaryNote.end, temporaryNote.start, temporaryNote.end,
                                                 pitch, analysedAmplitude, voiced, temporaryNote.pitch);

    // Every note whose pitch was estimated again is recoloured too, so that the colours always
    // follow the note pitches (undo and redo then give back exactly the colours they found).
    const auto [firstTouched, lastTouched] = reestimateNotePitches (spanStart, spanEnd);
    updatePitchColours (firstTouched, lastTouched);

    if (k != -1)
    {
        updateNotePitchColours (k);
        return;
    }

    if (notes.empty())
        return;

    // The temporary note may overlap several listed notes, so the ones to recolour are found from
    // its fade span. If a search finds no match, its default stays, which widens the range to that
    // end of the list.
    const auto& tt = temporaryTransition;
    int first = 0;
    int last = (int) notes.size() - 1;
    const int count = (int) std::min (notes.size(), transitions.size());

    for (int j = 0; j < count; ++j)
    {
        const auto& t = transitions[(size_t) j];
        // The start frame belongs to the span, so this test includes fadeInStart and excludes
        // fadeOutEnd.
        if (t.fadeInStart <= tt.fadeInStart && tt.fadeInStart < t.fadeOutEnd)
        {
            first = j;
            break;
        }
    }
    for (int j = count; --j >= 0;)
    {
        const auto& t = transitions[(size_t) j];
        // The end frame is exclusive, so the comparison is reversed. With transitions covering 0
        // to 100 and 100 to 200, a temporary span of 20 to 100 ends in the first note and does not
        // touch the second.
        if (t.fadeInStart < tt.fadeOutEnd && tt.fadeOutEnd <= t.fadeOutEnd)
        {
            last = j;
            break;
        }
    }

    for (int j = first; j <= last; ++j)
        updateNotePitchColours (j);
}

void TrackAnalysis::applyNotePitchOffset (int k, bool commit, bool flatStart, bool flatEnd, float offset)
{
    EditedNote n;
    if (! findEditedNote (*this, k, n))
        return;

    // The weight scales the offset, not the pitch: an offset of 2 at a weight of 0.25 adds 0.5 to
    // the base value.
    const auto span = planOffsetFrames (n, flatStart, flatEnd, [&] (int from, int to, auto weightOf) {
        writeFrames (pitch, basePitch, commit, from, to,
                     [&] (int f) { return basePitch[(size_t) f] + weightOf (f) * offset; });
    });

    afterPitchEdit (k, span.first, span.second);
}

// Adds a ramp that runs from d0 at the beginning of the note towards d1 at its end. The fade-out
// region after the note's end is not written.
void TrackAnalysis::applyNoteSlopeIn (int k, bool commit, bool flatStart, float d0, float d1)
{
    EditedNote n;
    if (! findEditedNote (*this, k, n))
        return;

    const int s = n.note.start, e = n.note.end;
    const auto& t = n.transition;

    if (flatStart)
    {
        // The step spreads the change over the length, and the divisor is at least 1 so that an
        // empty note cannot divide by zero. For frames 100 to 104 with d0 = 2 and d1 = 0 the step
        // is 0.5 and the frames get 2, 1.5, 1 and 0.5; d1 itself would fall on the excluded end
        // frame.
        const float h = (d0 - d1) / (float) (e - s >= 2 ? e - s : 1);
        float m = d0;
        writeFrames (pitch, basePitch, commit, s, e, [&] (int f) {
            const float v = basePitch[(size_t) f] + m;
            m -= h;
            return v;
        });
    }
    else
    {
        // Here the ramp starts only at fadeInEnd. The fade-in before it carries the weighted d0,
        // so at full weight it joins the ramp's first value without a step.
        const float h = (d0 - d1) / (float) (e - t.fadeInEnd >= 2 ? e - t.fadeInEnd : 1);
        const auto& fi = n.fades->fadeIn;
        writeFrames (pitch, basePitch, commit, t.fadeInStart, t.fadeInEnd, [&] (int f) {
            return basePitch[(size_t) f] + weightAt (fi, f - t.fadeInStart, 1.0f) * d0;
        });
        float m = d0;
        writeFrames (pitch, basePitch, commit, t.fadeInEnd, e, [&] (int f) {
            const float v = basePitch[(size_t) f] + m;
            m -= h;
            return v;
        });
    }

    afterPitchEdit (k, t.fadeInStart, e);
}

// The counterpart of applyNoteSlopeIn: the ramp begins at the note start, and without a flat end
// the fade-out carries the weighted d1.
void TrackAnalysis::applyNoteSlopeOut (int k, bool commit, bool flatEnd, float d0, float d1)
{
    EditedNote n;
    if (! findEditedNote (*this, k, n))
        return;

    const int s = n.note.start, e = n.note.end;
    const auto& t = n.transition;
    // The ramp must reach d1 where the next segment takes over. With a start of 100, fadeOutStart
    // at 110, d0 = 0 and d1 = 5, the step is 0.5, frame 109 gets 4.5 and the fade-out continues
    // from 5.
    const int length = flatEnd ? e - s : t.fadeOutStart - s;
    const float h = (d1 - d0) / (float) (length >= 2 ? length : 1);

    // The lambda holds m by reference, so the copies passed to both writeFrames calls share it.
    // With a flat end the second call therefore continues the ramp where the first one stopped.
    float m = d0;
    auto ramp = [&] (int f) {
        const float v = basePitch[(size_t) f] + m;
        m += h;
        return v;
    };

    writeFrames (pitch, basePitch, commit, s, t.fadeOutStart, ramp);

    if (flatEnd)
    {
        writeFrames (pitch, basePitch, commit, t.fadeOutStart, e, ramp);
    }
    else
    {
        const auto& fo = n.fades->fadeOut;
        writeFrames (pitch, basePitch, commit, t.fadeOutStart, t.fadeOutEnd, [&] (int f) {
            return basePitch[(size_t) f] + weightAt (fo, f - t.fadeOutStart, 0.0f) * d1;
        });
    }

    afterPitchEdit (k, s, t.fadeOutEnd);
}

void TrackAnalysis::applyNoteGain (int k, bool commit, bool flatStart, bool flatEnd, float gainDb)
{
    EditedNote n;
    if (! findEditedNote (*this, k, n))
        return;

    // Converts decibels to an amplitude factor: 20 dB gives 10, and -20 dB gives 0.1.
    const float g = std::pow (10.0f, gainDb * 0.05f);
    const int s = n.note.start, e = n.note.end;
    const auto& t = n.transition;
    const auto& fi = n.fades->fadeIn;
    const auto& fo = n.fades->fadeOut;
    auto& base = baseAmplitude;

    auto scaled = [&] (int f) { return base[(size_t) f] * g; };

    if (flatStart)
    {
        writeFrames (amplitude, base, commit, s, t.fadeInEnd, scaled);
    }
    else
    {
        // The fade subtracts a fixed amount instead of scaling each frame. With g = 0.5 and a base
        // of 0.8 at fadeInEnd, a is 0.4, so full weight gives 0.4 there, just as the plateau does.
        // A quiet frame of 0.1 at weight 0.5 would become -0.1, hence the floor at zero.
        const float a = (1.0f - g) * valueAt (base, t.fadeInEnd);
        writeFrames (amplitude, base, commit, t.fadeInStart, t.fadeInEnd, [&] (int f) {
            return std::max (0.0f, base[(size_t) f] - weightAt (fi, f - t.fadeInStart, 1.0f) * a);
        });
    }

    writeFrames (amplitude, base, commit, t.fadeInEnd, t.fadeOutStart, scaled);

    if (flatEnd)
    {
        writeFrames (amplitude, base, commit, t.fadeOutStart, e, scaled);
    }
    else
    {
        // The plateau write stops before fadeOutStart, so b is still the unscaled base level even
        // when committing.
        const float b = valueAt (base, t.fadeOutStart);
        writeFrames (amplitude, base, commit, t.fadeOutStart, t.fadeOutEnd, [&] (int f) {
            return std::max (0.0f, base[(size_t) f] - (1.0f - g) * b * weightAt (fo, f - t.fadeOutStart, 0.0f));
        });
    }

    compressAmplitudeEnvelope (flatStart ? s : t.fadeInStart, flatEnd ? e : t.fadeOutEnd);
}

// Scales the distance of the base curve from one central pitch. An amount of 1 changes nothing, 0
// flattens the plateau to that pitch, and 2 doubles the deviation: around a centre of 60, a base
// of 61 becomes 62.
void TrackAnalysis::applyNoteVibrato (int k, bool commit, float amount)
{
    EditedNote n;
    if (! findEditedNote (*this, k, n))
        return;

    const auto& t = n.transition;
    // Only the inner half of each fade is edited: a fade-in from 100 to 120 starts at 110. The
    // stored fade curves are indexed from the original start, so new ones are made for the shorter
    // regions.
    NoteTransition shortened = t;
    shortened.fadeInStart = (t.fadeInStart + t.fadeInEnd) / 2;
    shortened.fadeOutEnd = (t.fadeOutStart + t.fadeOutEnd) / 2;
    const auto fades = makeFadeCurves (shortened);

    // The centre is taken from the base pitch, so repeated previews do not shift it.
    const float p = medianVoicedPitch (t.coreStart, t.coreEnd, n.note.start, n.note.end, basePitch, analysedAmplitude, voiced,
                                       n.note.pitch);
    const float h = 1.0f - amount;
    // Both edge values are read before any write. Each fade adds the edge's own correction,
    // weighted, instead of pulling every frame to the centre, so the glide keeps its shape and
    // meets the plateau.
    const float atFadeInEnd = valueAt (basePitch, t.fadeInEnd);
    const float atFadeOutStart = valueAt (basePitch, t.fadeOutStart);

    writeFrames (pitch, basePitch, commit, shortened.fadeInStart, t.fadeInEnd, [&] (int f) {
        return basePitch[(size_t) f]
             + weightAt (fades.fadeIn, f - shortened.fadeInStart, 1.0f) * (p - atFadeInEnd) * h;
    });
    writeFrames (pitch, basePitch, commit, t.fadeInEnd, t.fadeOutStart, [&] (int f) {
        return basePitch[(size_t) f] + (p - basePitch[(size_t) f]) * h;
    });
    writeFrames (pitch, basePitch, commit, t.fadeOutStart, shortened.fadeOutEnd, [&] (int f) {
        return basePitch[(size_t) f]
             + weightAt (fades.fadeOut, f - t.fadeOutStart, 0.0f) * h * (p - atFadeOutStart);
    });

    afterPitchEdit (k, shortened.fadeInStart, shortened.fadeOutEnd);
}

void TrackAnalysis::applyNoteFormant (int k, bool commit, bool flatStart, bool flatEnd, float shift)
{
    EditedNote n;
    if (! findEditedNote (*this, k, n))
        return;

    planOffsetFrames (n, flatStart, flatEnd, [&] (int from, int to, auto weightOf) {
        // The shift is subtracted, so a positive shift lowers the stored formant values. The pitch
        // curve is untouched and no note needs re-estimation.
        writeFrames (formantShift, baseFormantShift, commit, from, to,
                     [&] (int f) { return baseFormantShift[(size_t) f] - weightOf (f) * shift; });
    });
}

} // namespace harlune
