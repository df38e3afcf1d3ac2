#pragma once

#include "session/DocumentChanges.h"
#include "session/intake/HostTrackBinding.h"
#include "ui/editor/EditorHosts.h"
#include "ui/editor/PluginBase.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <set>

namespace harlune
{

class ARADocumentController;

/** The track's own state, a base placed before the per-track object so that it outlives the
    editor: the editor's teardown still asks its binding (this track) for the document key and
    the track's sets while it goes. */
struct ARATrackFields
{
    explicit ARATrackFields (ARADocumentController* controller) : documentController (controller) {}

    ARADocumentController* const documentController;
    HostRegionSequence* regionSequence = nullptr;
    juce::String displayName;
    uint32_t colour = 0;
    std::set<HostAudioModification*> awaitingModifications;
    std::set<juce::String> awaitingModificationIds;
    std::set<HostPlaybackRegion*> pendingRegions;
    std::set<HostAudioModification*> knownModifications;
    std::set<juce::String> knownModificationIds;
    std::set<HostPlaybackRegion*> placedRegions;
    juce::ReadWriteLock regionLock;
    // The known modifications as the intake reads them.
    std::set<const HostAudioModification*> analysedView;
};

/** The plug-in's track for one region sequence of a host document: a per-track object whose
    editor is bound to the document, and which follows the sequence's name, colour and order
    index, asks for the analyses of the sequence's modifications, turns the sequence's playback
    regions into clips once their audio can be read, forgets what the host destroys and tells the
    host when its notes change.

    A region is pending (added, no clip yet), then placed (its modification is known and its
    source readable); a modification is awaiting (it needs an analysis), then known (its analysis
    was requested or taken over). The placed regions are shared with the audio thread.

    Threads: made, driven and destroyed on the host's document thread, which acts as the message
    thread. The audio thread reads the placed regions only, under the read side of the track lock
    (getTrackLock), taken with tryEnterRead so that it never waits; every change to that set is
    made under the write side. */
class ARATrack final : private ARATrackFields,
                       public HostDocumentBinding,
                       public HostTrackBinding,
                       public HostDocumentChanges,
                       public PluginBase
{
public:
    /** The sequence may be null (a placeholder or provisional track). */
    ARATrack (ARADocumentController* controller, HostRegionSequence* sequence);
    ~ARATrack() override;

    /** Rebinds the track to a sequence (null: only stored) and brings name, colour, order index
        and regions up to date. */
    void setRegionSequence (HostRegionSequence* sequence);

    /** Takes a new region of the sequence into the track (pending until it gets its clip). */
    void addPlaybackRegion (HostPlaybackRegion* region);

    /** Hands every awaiting modification that is not yet known to the editor for analysis. */
    void requestAnalyses();

    /** The analysis of the modification was started or restored: it stops awaiting. */
    void markModificationHandled (HostAudioModification* modification, const juce::String& persistentId);

    /** Gives each pending region whose modification is known and whose audio can be read its
        clip, then rebuilds the track's clips. */
    void syncWithAudioSources();

    /** Forgets a modification that the host destroys (its source leaves the arrangement). */
    void removeAudioModification (HostAudioModification* modification);

    /** Forgets a region that the host destroys or takes out of the sequence (its clip goes). */
    void removePlaybackRegion (HostPlaybackRegion* region);

    /** Tells the host that the track's note content changed (every scope): each known
        modification and its regions, with allSources every modification of the document; under
        LUNA only the document-data mark is set. refreshEditorsNow also refreshes every editor of
        the document and its track switcher. */
    void notifyNotesChanged (bool refreshEditorsNow, bool allSources);

    /** A playback renderer went away: when the editor is no longer bound to this track and its
        processor runs under the framework's standalone wrapper, the track's rendering is rebuilt
        (playback lock, then document lock). */
    void rebuildRenderingIfUnbound();

    //==============================================================================================
    ARADocumentController* getDocumentController() const noexcept { return documentController; }
    HostRegionSequence* getRegionSequence() const noexcept { return regionSequence; }
    /** The sequence's order index; -1 without a sequence. */
    int32_t getOrderIndex() const noexcept { return regionSequence != nullptr ? regionSequence->orderIndex : -1; }
    const juce::String& getDisplayName() const noexcept { return displayName; }
    /** ARGB; 0 until the host gives a colour. */
    uint32_t getColour() const noexcept { return colour; }

    const std::set<HostAudioModification*>& getAwaitingModifications() const noexcept { return awaitingModifications; }
    const std::set<juce::String>& getAwaitingModificationIds() const noexcept { return awaitingModificationIds; }
    const std::set<HostAudioModification*>& getKnownModifications() const noexcept { return knownModifications; }
    const std::set<juce::String>& getKnownModificationIds() const noexcept { return knownModificationIds; }
    bool knowsModification (const HostAudioModification* modification) const;
    /** Whether the id is among the awaiting or known ids (the archive's matching). */
    bool listsModificationId (const juce::String& persistentId) const;
    /** The modification and its id become known (an archived analysis was restored for it). */
    void addKnownModification (HostAudioModification* modification);
    const std::set<HostPlaybackRegion*>& getPendingRegions() const noexcept { return pendingRegions; }

    /** A name or colour the host gave in a property update (the hook has cleaned it). */
    void setDisplayNameFromHost (const juce::String& name);
    void setColourFromHost (uint32_t argb);

    /** The track's editor has a source for the modification / a clip for the region. */
    bool hasSourceFor (const HostAudioModification* modification) const;
    bool hasClipFor (const HostPlaybackRegion* region) const;

    //==============================================================================================
    // HostTrackBinding (the intake's view of the track)
    int32_t getRegionSequenceNumber() const override { return getOrderIndex(); }
    void forgetSource (uint64_t hostKey, const juce::String& name) override;
    void notifyTrackEditors() override;
    std::set<HostPlaybackRegion*>& getWaitingRegions() override { return pendingRegions; }
    const std::set<const HostAudioModification*>& getAnalysedModifications() const override { return analysedView; }
    std::set<HostPlaybackRegion*>& getPlacedRegions() override { return placedRegions; }
    juce::ReadWriteLock& getTrackLock() override { return regionLock; }
    void notifyPlaybackRegionContentChanged (const HostPlaybackRegion& region, uint32_t unchangedFlags) override;
    void notifyAudioModificationContentChanged (const HostAudioModification& modification, uint32_t unchangedFlags) override;
    void notifyAudioSourceContentChanged (const HostAudioSource& source, uint32_t unchangedFlags) override;
    std::unique_ptr<AraSourceReader> createSourceReader (HostAudioSource& source) override;

    // HostDocumentBinding (what the editor asks of its track and document)
    HostTrackBinding& getTrackBinding() override { return *this; }
    /** The host's transport as the document controller was given it; null without one. */
    HostPlaybackControl* getPlaybackControl() override;
    void requestHostPlaybackPosition (bool whilePlaying, float seconds) override;
    void notifyOtherEditors() override;
    std::vector<MainComponent*> getDocumentEditors() override;
    void setHostCycle (bool cycleOn, double startQuarters, double endQuarters) override;
    uint64_t getDocumentKey() const override;
    /** ARATrackTimeline.cpp */
    BeatGrid getBeatGrid() const override;
    std::vector<MainComponent*> getDocumentEditors() const override;

    // HostDocumentChanges (the editor's change notices)
    bool notifyTrackSourceChanged (int32_t trackId, uint32_t unchangedFlags) override;
    void notifyAllModificationsChanged (uint32_t unchangedFlags) override;
    void notifyEverySourcesModifications (uint32_t unchangedFlags) override;
    void recordChangeDue() override;
    void sendPendingNotifications() override;
    bool hostTakesOnlyRecordedChanges() const override { return hostKind == HostKind::luna; }

protected:
    /** Seconds at a quarter position by the record of the sequence's musical context (0 without
        one); setHostCycle holds the timelines' read side around it (ARATrackHostCycle.cpp). */
    double secondsForQuarter (double quarters) override;

private:
    /** Name and colour from the sequence (construction and rebinding). */
    void takeSequenceNameAndColour();
    void bindEditor();
    /** Step 6 of addPlaybackRegion: the modification takes over an analysis found for it or its
        clone origin; false when none was found. */
    bool adoptExistingAnalysis (HostAudioModification& modification);
    void rememberModificationSource (HostAudioModification& modification, int32_t sourceIndex);
    void forgetModificationSource (const HostAudioModification& modification);
    void refreshAnalysedView();

    JUCE_DECLARE_NON_COPYABLE (ARATrack)
};

} // namespace harlune
