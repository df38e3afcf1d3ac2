#pragma once

#include "analysis/AraSourceReader.h"
#include "app/plugin/document/DocumentArchive.h"
#include "app/plugin/document/MusicalContextTimelines.h"
#include "model/AnalysisProgressReports.h"
#include "platform/HostDocumentController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace harlune
{

class ARAEditorRenderer;
class ARATrack;
class GlobalPropertiesFile;
class MainComponent;

/** An empty base: a document's address as the key of what belongs to it. */
struct ProjectIdentifier
{
};

/** The plug-in's side of one host document. While it lives it holds one use of the process-wide
    shared objects and one of the framework's GUI layer; its address is the document's project
    key (its ProjectProperties are registered under it). It follows the host's audio sources and
    modifications: sources wait in the pending set until their analysis starts, a source that goes
    takes its running analysis job with it, a source whose persistent id changes moves its
    analysis to the new id, a cloned modification is given a copy of its origin's analysis, and a
    destroyed modification's analyses leave the analysis-result registry. Editing cycles set the
    undo-history direction that the region-sequence hooks read.

    It owns one ARATrack per region sequence (the track map), a provisional track per editor
    renderer that shows no sequence yet, and a placeholder track for an editor window opened on a
    document without tracks, which the next sequence the host adds adopts.

    Threads: made, driven and destroyed on the host's document thread, which acts as the message
    thread (the host's calls arrive holding the message manager's lock where the host's thread is
    not the message thread). Analysis workers report progress through the progress reports. The
    track map changes only under the write side of the track-map lock, on the document thread;
    other threads read it under the read side: getTracks waits for it, the audio thread only tries
    it (TrackMapReader). Source readers add and remove themselves on the document thread. */
class ARADocumentController final : public HostDocumentController,
                                    public ProjectIdentifier,
                                    public AraSourceReaderRegistry
{
public:
    /** The host's interfaces as HostDocumentController takes them; any may be null. */
    ARADocumentController (HostAudioAccess* audioAccess, HostModelUpdates* modelUpdates,
                           HostPlaybackControl* playbackControl = nullptr);
    ~ARADocumentController() override;

    /** The processing algorithm the host may choose: persistent id and name are the same. */
    struct AlgorithmProperties
    {
        juce::String persistentId, name;
    };

    uint64_t getProjectKey() const noexcept { return (uint64_t) reinterpret_cast<uintptr_t> (this); }
    const AlgorithmProperties& getAlgorithmProperties() const noexcept { return algorithm; }
    GlobalPropertiesFile* getSettings() const noexcept { return settings; }
    /** Identifies this document's analysis jobs to the pitch-track task. */
    AnalysisProgressReports& getProgressReports() noexcept { return progressReports; }

    const std::set<HostAudioSource*>& getPendingSources() const noexcept { return pendingSources; }
    /** 0, -1 (a modification was deactivated for the undo history) or +1 (reactivated). */
    int32_t getUndoHistoryDirection() const noexcept { return undoHistoryDirection; }

    //==============================================================================================
    // Tracks (ARADocumentControllerTracks.cpp)

    /** The sequence's track, or null when it has none. Document thread; takes no lock (another
        thread uses TrackMapReader). */
    ARATrack* findTrackForRegionSequence (const HostRegionSequence* sequence) const;

    /** Every track of the track map in map order, copied under the read side of the track-map
        lock (waiting for it). Any thread but the audio thread. */
    std::vector<ARATrack*> getTracks() const;

    /** The audio thread's look-up: tries the read side of the track-map lock once, never waits,
        allocates nothing. While the reader lives and isLocked() holds, the tracks it finds stay
        alive (a removal waits for the write side). */
    class TrackMapReader
    {
    public:
        explicit TrackMapReader (const ARADocumentController& controller) noexcept;
        ~TrackMapReader();
        /** False when a writer held the lock: then nothing is found. */
        bool isLocked() const noexcept { return locked; }
        ARATrack* findTrackForRegionSequence (const HostRegionSequence* sequence) const noexcept;

    private:
        const ARADocumentController& controller;
        const bool locked;
        JUCE_DECLARE_NON_COPYABLE (TrackMapReader)
    };

    /** The renderer's provisional track, made (and the editors told) when it has none. */
    ARATrack* getProvisionalTrack (ARAEditorRenderer* renderer);
    /** Deletes the renderer's provisional track, if any. */
    void removeProvisionalTrack (ARAEditorRenderer* renderer);

    /** The track without sequence that an editor window shows while the document has no track;
        null when there is none. */
    ARATrack* getPlaceholderTrack() const noexcept { return placeholderTrack.get(); }
    /** The placeholder, made (and the editors told) when there is none yet. */
    ARATrack& makePlaceholderTrack();

    /** An editor window's leaving editor: the placeholder's editor to show in its place (the
        placeholder made when there is none), or null when the leaving editor is the placeholder's
        or a sequence track's that is still in the track map. */
    MainComponent* fallbackEditorFor (const MainComponent& leaving);

    /** Every track's editor (map, provisional and placeholder) updates its reference tracks; then
        the document's track switcher is laid out again. */
    /** Tells the editor of every track (the region sequences', the provisional ones', the
        placeholder's) but the one left out to update its reference tracks, then lays the
        document's track switcher out again. */
    void notifyTrackEditors (const MainComponent* leftOut = nullptr);
    /** The editors of every track, in the order notifyTrackEditors tells them. */
    std::vector<MainComponent*> getTrackEditors() const;

    /** Starts the analysis of every pending source whose samples the host lets us read (a source
        already cached needs none); sources without access stay pending. */
    void startPendingAnalyses();

    /** Brings the musical-context timelines up to date (null: every context). */
    void updateMusicalContextTimelines (HostMusicalContext* context);

    //==============================================================================================
    // Renderers, timelines and content (ARADocumentControllerRenderers.cpp,
    // ARADocumentControllerTimelines.cpp, ARADocumentControllerContent.cpp)

    /** The editor renderer's provisional track (made when it has none) becomes the sequence's
        track: the track the sequence had leaves the switcher and is deleted; then every editor
        of the document is told. */
    void adoptProvisionalTrack (ARAEditorRenderer& renderer, HostRegionSequence& sequence);

    /** The musical contexts' timing records; the tracks' cycle conversion reads them. */
    const MusicalContextTimelines& getTimelines() const noexcept { return timelines; }

    /** The document's live source readers (each adds itself when it is made). */
    const std::set<AraSourceReader*>& getSourceReaders() const noexcept { return sourceReaders; }

    // AraSourceReaderRegistry
    void addSourceReader (AraSourceReader& reader) override { sourceReaders.insert (&reader); }
    void removeSourceReader (AraSourceReader& reader) override { sourceReaders.erase (&reader); }

protected:
    std::unique_ptr<HostAudioModification> doCreateAudioModification (
        HostAudioSource& source, const juce::String& persistentId, const HostAudioModification* modificationToClone) override;

    std::unique_ptr<HostPlaybackRenderer> doCreatePlaybackRenderer() override;
    void doDestroyPlaybackRenderer (HostPlaybackRenderer* renderer) override;
    std::unique_ptr<HostEditorRenderer> doCreateEditorRenderer() override;
    void doDestroyEditorRenderer (HostEditorRenderer* renderer) override;
    std::unique_ptr<HostEditorView> doCreateEditorView() override;

    void willBeginEditing() override;
    void didEndEditing() override;
    void didEnableAudioSourceSamplesAccess (HostAudioSource& source, bool enable) override;
    void didAddAudioSourceToDocument (HostAudioSource& source) override;
    void willUpdateAudioSourceProperties (HostAudioSource& source, const HostAudioSourceProperties& newProperties) override;
    void willRemoveAudioSourceFromDocument (HostAudioSource& source) override;
    void willDeactivateAudioSourceForUndoHistory (HostAudioSource& source, bool deactivate) override;
    void willDeactivateAudioModificationForUndoHistory (HostAudioModification& modification, bool deactivate) override;
    void willDestroyAudioModification (HostAudioModification& modification) override;

    // Region sequences and playback regions (ARADocumentControllerHooks.cpp)
    void didAddRegionSequenceToDocument (HostRegionSequence& sequence) override;
    void willUpdateRegionSequenceProperties (HostRegionSequence& sequence, const HostRegionSequence& newProperties) override;
    void willRemoveRegionSequenceFromDocument (HostRegionSequence& sequence) override;
    void didAddPlaybackRegionToRegionSequence (HostRegionSequence& sequence, HostPlaybackRegion& region) override;
    void willUpdatePlaybackRegionProperties (HostPlaybackRegion& region, const HostPlaybackRegion& newProperties) override;
    void didUpdatePlaybackRegionProperties (HostPlaybackRegion& region) override;
    void willRemovePlaybackRegionFromRegionSequence (HostRegionSequence& sequence, HostPlaybackRegion& region) override;
    void willDestroyPlaybackRegion (HostPlaybackRegion& region) override;

    // Musical contexts (ARADocumentControllerTimelines.cpp)
    void didAddMusicalContextToDocument (HostMusicalContext& context) override;
    void doUpdateMusicalContextContent (HostMusicalContext& context) override;
    void willRemoveMusicalContextFromDocument (HostMusicalContext& context) override;

    // Content and the processing algorithm (ARADocumentControllerContent.cpp): notes only, grade
    // detected (the default), analysis on its own (requests do nothing)
    bool doIsAudioSourceContentAvailable (const HostAudioSource& source, HostContentType type) override;
    bool doIsAudioModificationContentAvailable (const HostAudioModification& modification, HostContentType type) override;
    bool doIsPlaybackRegionContentAvailable (const HostPlaybackRegion& region, HostContentType type) override;
    std::unique_ptr<HostContentReader> doCreateAudioSourceContentReader (
        HostAudioSource& source, HostContentType type, const std::optional<HostContentTimeRange>& range) override;
    std::unique_ptr<HostContentReader> doCreateAudioModificationContentReader (
        HostAudioModification& modification, HostContentType type, const std::optional<HostContentTimeRange>& range) override;
    std::unique_ptr<HostContentReader> doCreatePlaybackRegionContentReader (
        HostPlaybackRegion& region, HostContentType type, const std::optional<HostContentTimeRange>& range) override;
    bool doIsAudioSourceContentAnalysisIncomplete (const HostAudioSource& source, HostContentType type) override;
    int32_t doGetProcessingAlgorithmsCount() override;
    HostProcessingAlgorithm doGetProcessingAlgorithmProperties (int32_t index) override;

    // The host's archive (ARADocumentControllerArchive.cpp): the analyses of the modifications
    // (each track's own, else those the registry keeps), the sources' analyses, the tracks' states
    // and the undo stash. What finds no track yet waits in the registries for it.
    bool doStoreObjectsToArchive (HostArchiveWriter& writer, const HostStoreFilter* filter) override;
    bool doRestoreObjectsFromArchive (HostArchiveReader& reader, const HostRestoreFilter* filter) override;

private:
    /** Enters the track under the write side of the track-map lock, then into the switcher. */
    void insertTrack (HostRegionSequence& sequence, std::unique_ptr<ARATrack> track);
    /** Takes the sequence's track out of the map under the write side of the lock. */
    std::unique_ptr<ARATrack> takeTrack (const HostRegionSequence& sequence);
    /** The destructor's steps 1 to 3: provisional tracks, the map's tracks (each out of the
        switcher first), the placeholder. */
    void deleteTracks();
    /** The state of a removed sequence's track kept for the undo history (direction -1), and
        given back to a track added in a reactivating cycle (+1). */
    void stashTrackForUndo (ARATrack& track);
    void restoreStashedTrack (ARATrack& track);
    /** Restore's step for one archived modification analysis: into each track of its order index
        that waits for or knows its id, else into the registry's restored list. */
    void restoreModificationEntry (const HostRestoreFilter* filter, const DocumentArchive& archive,
                                   const DocumentArchive::ModificationEntry& entry, const std::vector<ARATrack*>& tracks);

    // The framework's GUI layer, counted across the module: the first holder brings it up, the
    // last takes it down (shared with the plug-in wrapper and every processor).
    juce::ScopedJuceInitialiser_GUI guiLayer;
    // Declared before the members that need the shared objects, so it is released after them.
    struct SharedObjectsUse
    {
        SharedObjectsUse();
        ~SharedObjectsUse();
    } sharedObjects;

    GlobalPropertiesFile* settings = nullptr;
    AlgorithmProperties algorithm;
    std::set<HostAudioSource*> pendingSources;
    AnalysisProgressReports progressReports;
    int32_t undoHistoryDirection = 0;

    // Before the tracks: their editors' readers leave it as they go.
    std::set<AraSourceReader*> sourceReaders;
    // Before the tracks, whose cycle conversion reads them.
    MusicalContextTimelines timelines;
    std::map<const HostRegionSequence*, std::unique_ptr<ARATrack>> trackMap;
    std::map<const ARAEditorRenderer*, std::unique_ptr<ARATrack>> provisionalTracks;
    mutable juce::ReadWriteLock trackMapLock;
    std::unique_ptr<ARATrack> placeholderTrack;
    bool deletingTracks = false;   // the destructor's: no fallback track is made any more

    JUCE_DECLARE_NON_COPYABLE (ARADocumentController)
};

} // namespace harlune
