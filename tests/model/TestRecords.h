/*
 * Builds a made-up analysis record for the model tests, with the same values on each call for the
 * same arguments. Per-frame values come first, then notes and transitions, then the base copies,
 * and last the values worked out by the record's own methods, which need the rest in place. Notes
 * are expected in ascending order, touching, and within the n frames.
 */
#pragma once

#include "model/Arrangement.h"
#include "model/TrackAnalysis.h"

#include <cmath>

namespace harlune::test
{

/** A consistent record of n frames at 44100 Hz / 256 with frame times f x hop / rate, a
    gently moving pitch around the given notes, full voicing and unit levels. Transitions put
    the fades 4 frames around each boundary; fade curves, base copies and colours are derived. */
inline TrackAnalysis makeRecord (int n, const std::vector<std::pair<int, int>>& noteFrames, float basePitchValue = 60.0f)
{
    TrackAnalysis a;
    a.sampleRate = 44100.0;
    a.hopSize = 256;
    a.fftSize = 4096;
    a.frameDuration = 256.0f / 44100.0f;

    for (int f = 0; f < n; ++f)
    {
        const float p = basePitchValue + 0.3f * std::sin ((float) f * 0.37f) + 0.01f * (float) (f % 7);
        a.pitch.push_back (p);
        a.analysedPitch.push_back (p);
        a.rawPitch.push_back (100.0f + (float) f * 0.01f);
        a.pitchHz.push_back (1000.0f);
        a.frameTimes.push_back ((float) (256 * f) / 44100.0f);
        a.frameLengths.push_back (256);
        a.formantShift.push_back (0.0f);
        a.editCounts.push_back (0);
        // Frames 5, 16, 27 and so on are unvoiced, so the tests meet both kinds.
        a.voiced.push_back (f % 11 != 5);
        a.quietMask.push_back (false);
        a.amplitude.push_back (0.5f + 0.25f * std::cos ((float) f * 0.21f));
        a.peakLevel.push_back (0.9f);
        a.boundaryScore.push_back (0.0f);
    }
    // There is one boundary more than there are frames, so this vector has n + 1 entries.
    a.boundaryScore.push_back (0.0f);
    a.analysedAmplitude = a.amplitude;
    a.muteGain.assign ((size_t) n, 1.0f);

    for (size_t i = 0; i < noteFrames.size(); ++i)
    {
        const auto [s, e] = noteFrames[i];
        a.notes.push_back ({ s, e, basePitchValue, true, true });
        const bool first = i == 0, last = i + 1 == noteFrames.size();
        NoteTransition t;
        // Inner fades straddle the boundary and match the neighbour's: for {10, 40} and {40, 70}
        // both cover 38..42. Outer fades lie outside the notes and are clamped to 0 and n. The
        // core of {40, 70} is 47..63, as 30 / 4 rounds down to 7.
        t.fadeInStart = first ? std::max (0, s - 4) : s - 2;
        t.fadeInEnd = first ? s : s + 2;
        t.fadeOutStart = last ? e : e - 2;
        t.fadeOutEnd = last ? std::min (n, e + 4) : e + 2;
        t.coreStart = s + (e - s) / 4;
        t.coreEnd = e - (e - s) / 4;
        a.transitions.push_back (t);
    }
    // Copied before the pitches are estimated below, so baseNotes keeps basePitchValue.
    a.baseNotes = a.notes;

    a.basePitch = a.pitch;
    a.baseAmplitude = a.amplitude;
    a.baseFormantShift = a.formantShift;
    a.baseFrameTimes = a.frameTimes;
    a.baseFrameLengths = a.frameLengths;
    a.baseTransitions = a.transitions;
    for (const auto& t : a.transitions)
        a.fadeCurves.push_back (makeFadeCurves (t));
    a.compressAmplitudeEnvelope (-1, 0);
    a.pitchColour.assign ((size_t) n, 1.0f);
    for (int k = 0; k < (int) a.notes.size(); ++k)
        a.notes[(size_t) k].pitch = a.estimateNotePitch (k);
    a.updatePitchColours();
    return a;
}

} // namespace harlune::test
