/*
 * Turns pitch analysis into the note events a host reads. Each constructor looks its notes up in
 * one place, the pitch-track cache or the track's arrangement, and returns early with an empty
 * list when a link in the look-up is missing. The cached analysis goes through notesOfAnalysis,
 * which derives pitch, times and level from the frame curves; the two track forms take their notes
 * from buildNoteList. All three end in fill, which applies the time range and converts the records
 * to events.
 */
#include "app/plugin/document/ARANoteContentReader.h"

#include "analysis/PitchTrackTask.h"
#include "foundation/Rounding.h"
#include "model/VoicedPitchStats.h"
#include "session/intake/HostTrackBinding.h"
#include "ui/editor/PluginBase.h"

#include <cmath>
#include <limits>

namespace harlune
{

namespace
{
    constexpr int minimumCountedFrames = 8;
    constexpr float defaultReferenceFrequency = 440.0f;

    float referenceFrequencyOf (ProjectProperties::Key documentKey)
    {
        if (auto* properties = ProjectProperties::findForKey (documentKey))
            if (properties->containsKey (ProjectProperties::refFreqKey))
                return (float) properties->getDoubleValue (ProjectProperties::refFreqKey);
        return defaultReferenceFrequency;
    }
}

ARANoteContentReader::ARANoteContentReader (const HostAudioSource* source, ProjectProperties::Key documentKey,
                                            const Range& range)
{
    if (source == nullptr)
        return;
    const auto key = source->persistentId.toStdString();
    // Nothing is analysed on demand: a source whose result is not cached yet gives a reader
    // without events.
    if (! PitchTrackTask::hasCachedResult (key))
        return;
    const float reference = referenceFrequencyOf (documentKey);
    fill (notesOfAnalysis (PitchTrackTask::getCachedResult (key), reference), range);
}

ARANoteContentReader::ARANoteContentReader (PluginBase* track, const HostAudioModification* modification,
                                            const Range& range)
{
    if (track == nullptr || modification == nullptr)
        return;
    auto& editor = track->editor;
    const auto sourceId = editor.getSession().findSourceOfHostKey (hostObjectKey (modification));
    if (! sourceId)
        return;
    auto& arrangement = editor.getArrangement();
    if (const auto* analysis = arrangement.getSource (*sourceId))
        fill (buildNoteList (*analysis, nullptr, arrangement.referenceFrequency), range);
}

ARANoteContentReader::ARANoteContentReader (PluginBase* track, const HostPlaybackRegion* region, const Range& range)
{
    if (track == nullptr || region == nullptr)
        return;
    auto& editor = track->editor;
    const auto clipId = editor.getSession().findClipOfRegion (hostObjectKey (region));
    if (! clipId)
        return;
    auto& arrangement = editor.getArrangement();
    // Looked up with find, since operator[] would add an empty entry to the arrangement for an
    // unknown clip.
    const auto clip = arrangement.clips.find (*clipId);
    if (clip == arrangement.clips.end() || clip->second == nullptr)
        return;
    if (const auto* analysis = arrangement.getSource (clip->second->sourceId))
        fill (buildNoteList (*analysis, clip->second.get(), arrangement.referenceFrequency), range);
}

std::vector<NoteListRecord> ARANoteContentReader::notesOfAnalysis (const PitchTrackResult& analysis,
                                                                   float referenceFrequency)
{
    std::vector<NoteListRecord> records;
    // Both values are divisors below, so an analysis without them gives no notes.
    if (analysis.frameSize <= 0 || analysis.analysisRate <= 0.0)
        return records;

    // Every frame's pitch as a note number against the reference frequency.
    const auto toHz = (float) (analysis.analysisRate / (double) analysis.frameSize);
    // A stored pitch times analysisRate / frameSize is in Hz. With rate 16000 and frame size 1000,
    // a stored 27.5 is 440 Hz, which is note 69 against a reference of 440; a stored 55 is 880 Hz,
    // note 81.
    const float referenceOctaves = std::log2 (referenceFrequency);
    std::vector<float> noteNumbers (analysis.pitch.size());
    for (size_t i = 0; i < noteNumbers.size(); ++i)
        noteNumbers[i] = 12.0f * (std::log2 (analysis.pitch[i] * toHz) - referenceOctaves) + 69.0f;

    // A hop of 160 at rate 16000 gives 0.01 s, so a note over frames 50 to 80 runs from 0.5 s to
    // 0.8 s.
    const auto secondsPerFrame = (float) ((double) analysis.hopSize / analysis.analysisRate);
    const auto& voiced = analysis.voiced;
    const auto& amplitude = analysis.frameLevel;
    // The curves may differ in length; the shortest one bounds the frames the level loop may
    // index.
    const int frames = (int) std::min ({ noteNumbers.size(), voiced.size(), amplitude.size() });
    const auto& notes = analysis.notes;

    for (size_t k = 0; k < notes.size(); ++k)
    {
        const int start = notes[k].start;
        const int end = notes[k].end;
        const int length = end - start;
        const int nextLength = k + 1 < notes.size() ? notes[k + 1].end - notes[k + 1].start : 0;

        // The settled middle of the note: past the glide in at its start, before the glide out
        // at its end; the note's own frames where the curves cannot say.
        int first = start, last = end;
        if (const auto in = findTransitionBounds (noteNumbers, voiced, start, 0, length))
            first = in->right;
        if (const auto out = findTransitionBounds (noteNumbers, voiced, end, length, nextLength))
            last = out->left;
        const float pitch = medianVoicedPitch (first, last, start, end, noteNumbers, amplitude, voiced);

        // Leading unvoiced frames, then the first voiced run.
        int counted = 0, stop = std::max (0, start);
        // For a note over frames 10 to 30, unvoiced up to 12, voiced from 13 to 24 and unvoiced at
        // 25, the loop sums frames 10 to 24 and breaks at 25: counted is 15 and stop is 25. Voiced
        // frames after that gap do not affect the level.
        bool foundVoiced = false;
        double sum = 0.0;
        for (int i = std::max (0, start); i < std::min (end, frames); ++i)
        {
            stop = i + 1;
            if (voiced[(size_t) i])
                foundVoiced = true;
            else if (foundVoiced)
            {
                stop = i;
                break;
            }
            sum += amplitude[(size_t) i];
            ++counted;
        }
        // A note without a voiced frame is dropped however long it is. Past this test counted is
        // at least 8, so the mean below never divides by 0.
        if (counted < minimumCountedFrames || ! foundVoiced || stop <= 0)
            continue;

        NoteListRecord record;
        record.start = (float) start * secondsPerFrame;
        record.end = (float) end * secondsPerFrame;
        // The frequency keeps the fraction that pitchNumber rounds away: with a reference of 440,
        // a pitch of 69.4 gives about 450.3 Hz and pitch number 69.
        record.frequency = std::pow (2.0f, (pitch - 69.0f) / 12.0f) * referenceFrequency;
        record.pitchNumber = roundHalfAwayFromZero (pitch);
        record.volume = (float) (sum / (double) counted);
        records.push_back (record);
    }
    return records;
}

void ARANoteContentReader::fill (const std::vector<NoteListRecord>& records, const Range& range)
{
    float low = 0.0f, high = std::numeric_limits<float>::max();
    if (range.has_value())
    {
        low = (float) range->start;
        high = low + (float) range->duration;
    }

    for (const auto& record : records)
    {
        // The range only selects notes. One that reaches beyond it keeps its full start and
        // duration and is not trimmed.
        if (record.start > high || record.end < low)
            continue;
        HostNoteEvent event;
        event.frequency = record.frequency;
        event.pitchNumber = record.pitchNumber;
        event.volume = record.volume;
        event.startPosition = (double) record.start;
        event.attackDuration = 0.0;
        event.noteDuration = (double) (record.end - record.start);
        event.signalDuration = event.noteDuration;
        events.push_back (event);
    }
}

} // namespace harlune
