#pragma once

#include "analysis/PitchTrackResult.h"
#include "model/ProjectProperties.h"
#include "platform/HostContent.h"
#include "ui/editor/NoteList.h"

#include <optional>
#include <vector>

namespace harlune
{

class PluginBase;

/** The notes of a host object as content the host reads by index: the notes of an audio
    source's unedited analysis, or the edited notes of an audio modification's source or of a
    playback region's clip in a track. The list is computed once, when the reader is made, and
    never changes. Whatever cannot be found (the analysis, the track's source or clip) gives a
    reader without events.

    A time range keeps the notes that overlap it, a note that only touches it included: with
    low = start and high = low + duration, both in single precision, a note is kept when it
    starts at or before high and ends at or after low. Without a range, every note that does not
    end before 0.

    Threads: made, read and destroyed on the host's document thread, which is the message thread
    of the plug-in: the source form reads the pitch-track cache (its own lock), the other forms
    read the track's document as the message thread does. */
class ARANoteContentReader final : public HostContentReader
{
public:
    using Range = std::optional<HostContentTimeRange>;

    /** The source's cached analysis (keyed by its persistent id), in the source's time; the
        reference frequency is the "RefFreq" of the document's project properties (documentKey),
        440 Hz without. */
    ARANoteContentReader (const HostAudioSource* source, ProjectProperties::Key documentKey, const Range& range);
    /** The edited notes of the modification's source in the track, in the source's time. */
    ARANoteContentReader (PluginBase* track, const HostAudioModification* modification, const Range& range);
    /** The edited notes of the region's clip in the track, in playback time. */
    ARANoteContentReader (PluginBase* track, const HostPlaybackRegion* region, const Range& range);

    int32_t getEventCount() const override { return (int32_t) events.size(); }
    /** index is trusted to be below the count. */
    const void* getEventData (int32_t index) const override { return &events[(size_t) index]; }

    const std::vector<HostNoteEvent>& getEvents() const noexcept { return events; }

    /** The notes of an analysis by the source rule: per note the pitch from the voiced frames of
        its settled middle, its times from its frame range, its level over its leading unvoiced
        and first voiced run (at least 8 frames, one of them voiced). */
    static std::vector<NoteListRecord> notesOfAnalysis (const PitchTrackResult& analysis, float referenceFrequency);

private:
    void fill (const std::vector<NoteListRecord>& records, const Range& range);

    std::vector<HostNoteEvent> events;
};

} // namespace harlune
