/*
 * Converts a pitch tracking result into the record the document keeps for a source, and files it.
 * analyseTrackNotes picks the id, has buildTrackAnalysis compute the record, inserts it under the
 * document lock and then updates the key maps, detected scales and panels. Inside
 * buildTrackAnalysis the order matters: the pitch and voicing curves feed fitNoteTransitions,
 * whose core ranges in turn feed the median pitch of each note. The base copies are taken as each
 * part is finished, so they start out equal to the working values.
 */
#include "session/intake/SourceRecordBuilding.h"

#include "foundation/Rounding.h"
#include "foundation/SignalHelpers.h"
#include "model/VoicedPitchStats.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace harlune
{

// Returns one transition per note, in note order. Needs pitch, voiced and notes to be filled in
// already. Neighbouring notes share a boundary: bounds[k] ends the fade-out of note k - 1 and
// begins the fade-in of note k. Entry 0 is never read.
std::vector<NoteTransition> fitNoteTransitions (const TrackAnalysis& record)
{
    const auto& notes = record.notes;
    const int m = (int) notes.size();

    // bounds[k] lies at the start of note k; a boundary the curves cannot describe settles at
    // the boundary frame itself.
    std::vector<TransitionBounds> bounds ((size_t) std::max (m, 1));
    for (int k = 1; k < m; ++k)
    {
        const int c = notes[(size_t) k].start;
        const auto b = findTransitionBounds (record.pitch, record.voiced, c, notes[(size_t) k - 1].end - notes[(size_t) k - 1].start,
                                             notes[(size_t) k].end - c);
        // Without a fit for a boundary at frame 200, all four bounds become 200, which gives both
        // notes a fade of no width there.
        bounds[(size_t) k] = b.value_or (TransitionBounds { c, c, c, c });
    }

    std::vector<NoteTransition> transitions;
    transitions.reserve ((size_t) m);
    for (int i = 0; i < m; ++i)
    {
        const int s = notes[(size_t) i].start;
        const int e = notes[(size_t) i].end;
        // The outer edges of the first and last note have no neighbour, so they collapse to the
        // note's own start and end.
        const auto startSide = i > 0 ? bounds[(size_t) i] : TransitionBounds { s, s, s, s };
        const auto endSide = i + 1 < m ? bounds[(size_t) i + 1] : TransitionBounds { e, e, e, e };

        NoteTransition t;
        // min and max keep the fades from starting after the note starts or ending before it ends,
        // before fixUpTransition gets the result.
        t.fadeInStart = std::min (s, startSide.leftIfVoiced);
        t.fadeInEnd = startSide.rightIfVoiced;
        t.fadeOutStart = endSide.leftIfVoiced;
        t.fadeOutEnd = std::max (e, endSide.rightIfVoiced);
        t.coreStart = startSide.right;
        t.coreEnd = endSide.left;
        if (i == 0)
            t.fadeInStart = t.fadeInEnd = t.coreStart = s;

        fixUpTransition (t);
        transitions.push_back (t);
    }

    return transitions;
}

std::unique_ptr<TrackAnalysis> buildTrackAnalysis (const PitchTrackResult& result, double referenceFrequency,
                                                   Arrangement& arrangement, int32_t sourceId)
{
    auto record = std::make_unique<TrackAnalysis>();
    auto& r = *record;
    const auto n = result.pitch.size();

    r.owner = &arrangement;
    r.sourceId = sourceId;
    r.baseTimeShift = r.timeShift = 0.0f;
    r.fftSize = result.frameSize;
    r.hopSize = result.hopSize;
    r.nominalFftSize = 4096;
    r.nominalHopSize = 256;
    r.channelsDiffer = result.channelsDiffer;
    r.sampleRate = result.analysisRate;
    r.highRate = r.sampleRate > 60000.0;

    // An empty result has no mean, so this case avoids dividing by zero.
    if (n == 0)
    {
        r.highMeanPitch = true;
    }
    else
    {
        // Scales the mean raw pitch to its equivalent at 44100 Hz before comparing. A mean of 24
        // at 48000 Hz becomes about 26.1 and counts as high; 20 becomes about 21.8 and does not.
        const double mean = std::accumulate (result.pitch.begin(), result.pitch.end(), 0.0) / (double) n;
        r.highMeanPitch = mean * (r.sampleRate / 44100.0) > 25.0;
    }

    r.rawPitch = result.pitch;
    r.pitchHz.resize (n);
    r.pitch.resize (n);
    const float logReference = std::log2 ((float) referenceFrequency);
    for (size_t f = 0; f < n; ++f)
    {
        // Raw pitch is a position in transform bins: 20 with an fftSize of 2048 at 44100 Hz gives
        // about 430.7 Hz.
        r.pitchHz[f] = (float) r.sampleRate * (r.rawPitch[f] / (float) r.fftSize);
        // The reference frequency maps to 69 and each doubling adds 12, so with a reference of 440
        // a pitch of 880 Hz becomes 81.
        r.pitch[f] = 12.0f * (std::log2 (r.pitchHz[f]) - logReference) + 69.0f;
    }
    r.basePitch = r.analysedPitch = r.pitch;

    r.formantShift.assign (n, 0.0f);
    r.baseFormantShift.assign (n, 0.0f);
    r.editCounts.assign (n, 0);

    const auto kernel = makeLowPassKernel (30, 0.25f);
    r.amplitude = convolveSignal (convolveSignal (result.frameLevel, kernel, true), kernel, true);
    // Negative values left by the two filter passes are raised to zero before the base copies are
    // made.
    for (auto& a : r.amplitude)
        a = std::max (0.0f, a);
    r.analysedAmplitude = r.baseAmplitude = r.amplitude;
    r.muteGain.assign (r.amplitude.size(), 1.0f);

    r.peakLevel = result.framePeak;
    r.voiced = result.voiced;
    r.quietMask = result.silentFrames;
    r.sibilantRanges = result.sibilantRanges;
    r.boundaryScore = result.boundaryScore;
    r.auxiliaryCurve.clear();
    r.compressAmplitudeEnvelope (-1, (int) r.amplitude.size());

    r.frameTimes.resize (n);
    r.frameLengths.assign (n, r.hopSize);
    // The product is formed in 64 bits so that long recordings do not overflow it. Frame 100 with
    // a hop of 256 at 44100 Hz lies at about 0.58 s.
    for (size_t f = 0; f < n; ++f)
        r.frameTimes[f] = (float) (r.hopSize * (int64_t) f) / (float) r.sampleRate;
    r.baseFrameTimes = r.frameTimes;
    r.baseFrameLengths = r.frameLengths;

    r.notes.clear();
    // Pitch starts at 0 because the median needs the transitions, which in turn need these notes.
    for (const auto& note : result.notes)
        r.notes.push_back ({ note.start, note.end, 0.0f, /* flagA */ true, /* flagB */ true });

    r.transitions = fitNoteTransitions (r);
    r.baseTransitions = r.transitions;
    r.fadeCurves.clear();
    for (const auto& t : r.transitions)
        r.fadeCurves.push_back (makeFadeCurves (t));

    for (size_t i = 0; i < r.notes.size(); ++i)
    {
        auto& note = r.notes[i];
        // A note that starts past the last frame or ends before frame 0 keeps pitch 0.
        if (note.start <= (int) n && note.end >= 0)
            note.pitch = medianVoicedPitch (r.transitions[i].coreStart, r.transitions[i].coreEnd, note.start, note.end,
                                            r.pitch, r.analysedAmplitude, r.voiced, 0.0f);
    }
    r.baseNotes = r.notes;

    r.pitchColour.assign (n, 1.0f);
    r.updatePitchColours();

    r.activeFirst = r.activeLast = -1;
    r.frameDuration = (float) r.hopSize / (float) r.sampleRate;
    return record;
}

int32_t analyseTrackNotes (SourceBuildingContext& context, const PitchTrackResult& result, uint64_t hostKey,
                           const juce::String& sourceName, const juce::String& sourceKeyText)
{
    auto& arrangement = context.arrangement;
    auto& maps = context.maps;

    // A negative overhang leaves the previous hop phase in place.
    if (result.frameOverhang >= 0)
        maps.hopPhase = result.frameOverhang;

    const double reference = arrangement.referenceFrequency;
    const int32_t id = arrangement.sources.empty() ? 0 : arrangement.sources.rbegin()->first + 1;

    // Built before the lock is taken, so the render threads wait only for the insertion and the
    // amplitude update.
    auto record = buildTrackAnalysis (result, reference, arrangement, id);
    // Kept because record is empty once it has been moved into the arrangement.
    auto* filed = record.get();
    {
        // The render threads walk the source map under the document lock: a new entry goes in
        // under it too, even though no clip refers to it yet.
        const juce::ScopedLock documentLock (arrangement.getEditor().getDocumentLock());
        arrangement.insertSource (id, std::move (record));
        arrangement.updateMaxSourceAmplitude();
    }

    // The registry shares the record with a host-bound document, which does not own its sources;
    // a document that owns them keeps sole ownership.
    if (hostKey != 0 && arrangement.isHostBound())
        queueAnalysisResult (hostKey, context.editor, filed);

    // emplace keeps the first source filed under a host key, so later sources with key 0 do not
    // replace it here.
    maps.sourceKeyMap.emplace (hostKey, id);
    maps.sourceIdMap.emplace (id, hostKey);
    if (maps.sourceNameMap.count (result.sourceKey) == 0)
        maps.sourceNameMap.emplace (sourceKeyText, id);
    maps.keyTextMap.emplace (hostKey, sourceName);

    // Runs after the insertion so that the histogram takes in the new source.
    detectScales (arrangement, context.detectedScales, context.sideBar, /* apply */ true);
    context.sideBar.setBpmText (arrangement.tempo);
    context.trackPanel.updateSize();
    return id;
}

} // namespace harlune
