#pragma once

#include "analysis/AnalysisEditor.h"
#include "session/intake/ClipBuilding.h"
#include "session/intake/HostTrackBinding.h"
#include "session/intake/SourceRecordBuilding.h"

#include <memory>
#include <vector>

namespace harlune
{

/** An audio source the editor has asked to be analysed and not yet taken in. */
struct PendingTrackSource
{
    uint64_t hostKey = 0;       // the host's audio modification (hostObjectKey); 0 for a file
    juce::String name;          // display name in a host document; empty for a file
    juce::String sourceKey;     // the analysis cache key: the file path or the host's persistent id
    int32_t recordingStartPosition = 0;     // a transfer recording's place on the host timeline:
                                            // samples at the source rate
};

/** What the intake needs of its editor besides the document, the panel and the clip builder
    (the editor shell implements it; tests use fakes).

    Threads: message thread. */
class TrackSourceIntakeEditor
{
public:
    virtual ~TrackSourceIntakeEditor() = default;

    /** The editor as the pitch-track task knows it. */
    virtual AnalysisEditor& getAnalysisEditor() = 0;
    /** The editor's binding to its track of a host document; nullptr when it has none. */
    virtual HostTrackBinding* getHostTrackBinding() = 0;
    bool isHostBound() { return getHostTrackBinding() != nullptr; }

    /** The intake has run: the session's sources-added notice is queued (the editor closes its
        undo history, refreshes its commands and takes the focus once it is told). */
    virtual void sourcesTakenIn() = 0;
    /** Takes ownership of a reader that a clip's player plays from: a taken-in file's reader, or
        the host reader made for a placed playback region. */
    virtual void keepReader (std::unique_ptr<juce::AudioFormatReader> reader) = 0;

    /** Takes every track player's own lock, in player-map order; unlockTrackPlayers releases
        them. The intake takes them only while it replaces a source record, and only after the
        playback lock and then the document lock (the order of docs/threads.md). */
    virtual void lockTrackPlayers() = 0;
    virtual void unlockTrackPlayers() = 0;
};

/** What one intake call works on (Session::runIntake makes it from the session's intake state
    and its editor's views). */
struct TrackSourceIntakeContext
{
    SourceBuildingContext& sources;
    ClipBuildingState& clips;
    ClipBuildingEditor& clipEditor;
    TrackSourceIntakeEditor& editor;
    std::vector<PendingTrackSource>& pending;
};

/** The editor's intake of finished analyses. Takes in every pending source whose analysis is
    available and builds the clips; sources not finished stay pending for a later call.
    - Files: the task's finished analysis becomes a source record and a clip over its whole length
      (or over the recorded span of a transfer recording).
    - Host documents: an analysis restored from the host's archive for the modification and the
      track's region sequence (replacing the record of a source the modification already has),
      else the one the registry kept for the modification when a track of the same order index
      went, else the task's cached analysis, becomes a source record; then the host is told which
      regions changed, and every waiting region whose modification is analysed and whose audio
      the host lets us read becomes a clip.

    Threads: message thread, with no editor lock held (the task's timer may hold its job lock).
    Restoring a record takes the playback lock, the document lock and then the track players'
    locks. */
void processTrackSource (TrackSourceIntakeContext& context);

/** Files an analysis for a pending host source: the record becomes the source of the entry's
    modification (replacing the one it had, under the same id) and is queued with the analysis
    registry for the editor; the source stops pending and the track forgets it. Returns the
    source id. Restoring takes the playback lock, the document lock and the players' locks. */
int32_t takeInHostAnalysis (TrackSourceIntakeContext& context, HostTrackBinding& track, const PendingTrackSource& entry,
                            std::unique_ptr<TrackAnalysis> record);

/** Gives every waiting region of the track whose modification is analysed and whose audio the
    host lets us read its clip, then builds the clips; the track's editors are told when one was
    placed. */
void placeWaitingRegions (TrackSourceIntakeContext& context, HostTrackBinding& track);

/** Timeline seconds per modification second of a playback region: 1 unless the host stretches
    it; a stretched region plays the part of its modification range that lies within the audio
    source over its playback duration. */
double regionPlaybackRate (const HostPlaybackRegion& region);

} // namespace harlune
