#pragma once

#include "model/Arrangement.h"
#include "session/intake/IntakeTrackPanel.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace harlune
{

/** An analysed source waiting to become a clip, in the editor's entry list. */
struct AudioSourceEntry
{
    uint64_t regionKey = 0;                     // the host's playback region, 0 otherwise
    uint64_t sourceKey = 0;                     // the host's audio modification; selects the source when set
    double position = 0.0;                      // timeline anchor (s)
    double end = 0.0;                           // timeline end (s)
    double offset = 0.0;                        // analysis time of the first frame (s)
    double sourceEnd = 0.0;                     // analysis time at the clip's end (s)
    double rate = 1.0;                          // timeline seconds per analysis second
    bool fadeAtHead = false;
    bool fadeAtTail = false;
    juce::AudioFormatReader* reader = nullptr;  // not owned
    int32_t sourceId = -1;                      // used when sourceKey is 0
    juce::String name;                          // empty: the clip is named after its id
    bool overwrite = false;                     // replaces what lies under it (transfer recordings)
    juce::String path;                          // the transfer file of a transfer recording
};

/** What building clips needs of the editor beyond its document (the editor shell implements it;
    tests use fakes).

    Threads: message thread; buildTrackClips calls everything but clipsBuilt with the playback
    lock and then the document lock held. */
class ClipBuildingEditor
{
public:
    virtual ~ClipBuildingEditor() = default;

    virtual juce::CriticalSection& getPlaybackLock() = 0;
    virtual juce::CriticalSection& getDocumentLock() = 0;

    /** The message thread's copy of the covered ranges, sorted. */
    virtual const std::vector<std::pair<float, float>>& getCoveredRangesCopy() const = 0;
    /** In a plug-in editor outside a host document: adds the range to the covered ranges under
        their lock, merges them, refreshes the copy and repaints the panel and the time bar.
        Elsewhere nothing. */
    virtual void coverRange (float start, float end) = 0;

    virtual void syncTrackPlayer (int32_t clipId) = 0;
    virtual void copyTrackPlayer (int32_t fromClipId, int32_t toClipId) = 0;
    virtual void updateAllClips() = 0;
    /** Creates, positions and stores the track player of a new clip from its entry. */
    virtual void createTrackPlayer (int32_t clipId, const AudioSourceEntry& entry, const TrackAnalysis& source) = 0;
    /** In a standalone editor: every player to the output rate, ring buffers reset, the transport
        prepared and every track's playback moved to 0. Elsewhere nothing. */
    virtual void resetStandalonePlayback() = 0;
    virtual void prepareTrackRendering() = 0;
    /** Clips were built: the session's clips-changed notice is queued (the editors that show
        this track redraw it once it is told, with the locks gone). */
    virtual void clipsBuilt() = 0;
};

/** What building clips reads and writes beside the document (the session keeps it; tests keep
    their own). */
struct ClipBuildingState
{
    std::vector<AudioSourceEntry> entries;       // in queuing order
    std::map<uint64_t, int32_t>* sourceKeyMap = nullptr;
    std::map<uint64_t, int32_t> regionKeyMap;    // entry region key -> clip id
    std::vector<float> liveRecordingLevels;
    bool clipsShown = false;
    int32_t currentClipId = -1;                  // the track panel's current clip
    bool clipOrderButtonVisible = false;
};

/** Appends an entry to the editor's entry list. */
void addAudioSourceEntry (ClipBuildingState& state, const AudioSourceEntry& entry);

/** Turns every queued entry (last queued first) into a clip with its track player; a transfer
    recording overwrites what lies under it as one undo step. Returns the region keys of the
    consumed entries. The clips are built under the playback and then the document lock; the
    track panel is brought in line once, after both are released. The caller holds neither. */
std::set<uint64_t> buildTrackClips (Arrangement& arrangement, ClipBuildingState& state, ClipBuildingEditor& editor,
                                    IntakeTrackPanel& trackPanel);

/** start0, end0, start1, end1 ... of a range list. */
std::vector<float> flattenRanges (const std::vector<std::pair<float, float>>& ranges);

} // namespace harlune
