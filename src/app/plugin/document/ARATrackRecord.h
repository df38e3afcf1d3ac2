#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace harlune
{

class ARATrack;

/** A host-document track's state as the host's archive and the editor registry's stashes keep
    it: the editor's document payload (editor/project/ProjectPayload.h, no container of its own:
    the archive around it is one), then the track's switcher state (TrackSwitcher::stateBytes).

    Threads: message thread (the editor's document). */
bool writeTrackRecord (ARATrack& track, juce::OutputStream& out);

/** The record's first part alone, the editor's document payload, as the undo stash keeps it. */
bool writeTrackDocument (ARATrack& track, juce::OutputStream& out);
/** Reads a document payload into the track's editor, leaving the stream just after it; false
    (and the matching flag set) as for readTrackRecord. */
bool readTrackDocument (ARATrack& track, juce::InputStream& in);

/** Reads a record into the track's editor; false (and the editor's damaged-data or
    newer-version flag set) when the document could not be taken: the switcher state is then
    left unread. The stream should end where the record ends. */
bool readTrackRecord (ARATrack& track, juce::InputStream& in);

/** A record stored under the order index in the editor registry (read from an archive before
    its track existed) is read into the track and dropped. Nothing without a registry or record. */
void applyStoredStateForOrderIndex (ARATrack& track, int32_t orderIndex);

} // namespace harlune
