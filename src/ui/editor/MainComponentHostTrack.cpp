// What a host document's track asks of its editor: analyses queued and taken in for its audio
// modifications, regions placed as clips, and sources and clips leaving when the host removes
// their objects. All on the message thread (the host's document thread).

#include "ui/editor/MainComponent.h"

#include "analysis/AnalysisResultRegistry.h"
#include "foundation/ThreadRoles.h"

namespace harlune
{

// The three lists run in parallel: entry i of each describes the same modification, so a call with
// two modifications needs two persistent ids and two source ids. The jassert tests this in debug
// builds only.
void MainComponent::queueModificationAnalyses (const std::vector<HostAudioModification*>& modifications,
                                               const juce::StringArray& persistentIds, const juce::StringArray& sourceIds)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    jassert ((int) modifications.size() == persistentIds.size() && persistentIds.size() == sourceIds.size());
    for (size_t i = 0; i < modifications.size(); ++i)
    {
        // A modification that is already pending is skipped, so asking again for the same one
        // doesn't queue it twice.
        const auto key = hostObjectKey (modifications[i]);
        if (! session.isHostSourcePending (key))
            session.queueSourceForAnalysis ({ key, persistentIds[(int) i], sourceIds[(int) i] });
    }
}

// Takes in what can be taken in first, then walks what is still pending. The loop runs over a copy
// of the pending list, so a change to the session's own list during the loop can't invalidate the
// iteration. Entries with host key 0 don't come from a host object and are passed over.
void MainComponent::processPendingAnalyses()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    processTrackSource();

    // What is not in yet has its analysis running or waiting for the host's samples: the track
    // stops waiting for it either way, the intake takes it in when it finishes.
    if (auto* track = getHostTrackBinding())
        for (const auto& entry : std::vector<PendingTrackSource> (session.getPendingSources()))
            if (entry.hostKey != 0)
                track->forgetSource (entry.hostKey, entry.name);
}

// Returns the id the intake gave the source, or -1 if there is no track binding or the intake took
// nothing in. Callers test for a value of at least 0, as id 0 counts as success.
int32_t MainComponent::adoptHostAnalysis (const HostAudioModification& modification, const juce::String& persistentId,
                                          const TrackAnalysis& analysis)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    auto* track = getHostTrackBinding();
    jassert (track != nullptr);
    if (track == nullptr)
        return -1;

    // The intake takes ownership of its record, so it gets a copy and the caller's analysis stays
    // untouched. The copy is then tied to this editor's arrangement, whatever owner the original
    // had.
    auto record = std::make_unique<TrackAnalysis> (analysis);
    record->owner = &session.getArrangement();
    const PendingTrackSource entry { hostObjectKey (&modification), persistentId,
                                     modification.audioSource != nullptr ? modification.audioSource->persistentId
                                                                         : juce::String() };
    // Written through the lambda's reference capture and read right after, so runIntake has to
    // have run the lambda by the time it returns.
    int32_t id = -1;
    runIntake ([&] (TrackSourceIntakeContext& context)
               { id = takeInHostAnalysis (context, *track, entry, std::move (record)); });
    return id;
}

// Reads the analysis from the stream and passes it through the same intake as a fresh one. False
// means that either the stream held no readable record or the intake refused it.
bool MainComponent::restoreModificationAnalysis (const HostAudioModification& modification,
                                                 const juce::String& persistentId, juce::InputStream& in)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    auto record = TrackAnalysis::read (&session.getArrangement(), in);
    if (record == nullptr)
        return false;
    return adoptHostAnalysis (modification, persistentId, *record) >= 0;
}

void MainComponent::placeWaitingRegions()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    auto* track = getHostTrackBinding();
    if (track == nullptr)
        return;
    // The namespace qualifier is needed: inside this method the plain name finds the member itself
    // and hides the free function that does the placing.
    runIntake ([track] (TrackSourceIntakeContext& context) { harlune::placeWaitingRegions (context, *track); });
}

void MainComponent::rebuildTrackClips()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    runIntake ([] (TrackSourceIntakeContext& context)
               { buildTrackClips (context.sources.arrangement, context.clips, context.clipEditor, context.sources.trackPanel); });
}

// Detaches the record from the arrangement under the locks, then gives it up outside them. The
// preview is stopped first, and the host key is forgotten even when no source was found for it, so
// a modification still waiting for its analysis is cleared as well.
void MainComponent::removeModificationSource (const HostAudioModification& modification)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    stopPreviewRendering();
    const auto key = hostObjectKey (&modification);

    if (const auto known = session.findSourceOfHostKey (key))
    {
        const int32_t id = *known;
        // Lives outside the locked block so that the record outlasts it: the map entry goes under
        // the locks, the record itself only after them. If there is no registry, this pointer
        // frees the record when it leaves scope.
        std::unique_ptr<TrackAnalysis> dropped;
        {
            const PlaybackAndDocumentLock locks (*this);
            if (const auto slot = session.getArrangement().sources.find (id); slot != session.getArrangement().sources.end())
            {
                dropped = std::move (slot->second);
                session.getArrangement().sources.erase (slot);
            }
            // Has to follow the erase, so that the maximum no longer counts the removed source.
            session.getArrangement().updateMaxSourceAmplitude();
        }
        // A host-bound document's records belong to the registry, which frees them once no list
        // and no editor holds them.
        if (auto* registry = AnalysisResultRegistry::getInstance(); registry != nullptr && dropped != nullptr)
            registry->releaseRecord (this, dropped.release());
        deferredRefresh = true;
    }
    session.forgetHostSource (key);

    commandStatusChanged();
    trackPanel->updateSize();
}

// A region may be queued, placed or unknown. Queued entries are dropped before the lookup, because
// a region whose clip isn't built yet would leave at the early return.
void MainComponent::removeRegionClip (const HostPlaybackRegion& region)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    const auto key = hostObjectKey (&region);

    // Entries not built yet: their readers go with them.
    session.dropQueuedClipEntries (key);

    const auto clip = session.findClipOfRegion (key);
    if (! clip)
        return;
    const int32_t clipId = *clip;

    stopPreviewRendering();
    std::unique_ptr<TrackPlayer> player;
    {
        // The region's mapping, the clip and its player go in one locked step, so whoever holds
        // these locks never finds a player whose clip has already left.
        const PlaybackAndDocumentLock locks (*this);
        session.forgetRegionClip (key);
        if (session.getArrangement().getClip (clipId) != nullptr)
            session.getArrangement().removeClipAndRebuild (clipId);
        if (const auto p = session.getTrackPlayers().find (clipId); p != session.getTrackPlayers().end())
        {
            player = std::move (p->second);
            session.getTrackPlayers().erase (p);
        }
    }
    player.reset();   // after the locks: no callback waits on its teardown
    trackPanel->arrangementChanged (false, false, true);
    prepareTrackRendering();
}

// Applies new host properties to a placed clip or, if the region has none yet, to its queued
// entry, which then carries the new values when it is built. A region known in neither place is
// ignored.
void MainComponent::updateRegionClip (const HostPlaybackRegion& region, const HostPlaybackRegion& newProperties,
                                      double rate)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    const auto key = hostObjectKey (&region);
    // The host gives starts and durations, the clip keeps starts and ends. A region at 10 s
    // lasting 4 s, reading from 2 s into the modification for 4 s, becomes position 10, host end
    // 14, offset 2 and source end 6.
    const auto playbackStart = newProperties.startInPlaybackTime;
    const auto playbackEnd = playbackStart + newProperties.durationInPlaybackTime;
    const auto sourceStart = newProperties.startInModificationTime;
    const auto sourceEnd = sourceStart + newProperties.durationInModificationTime;
    const auto name = newProperties.name.value_or (juce::String());

    if (const auto clipId = session.findClipOfRegion (key))
    {
        controlBar->hideUndoRedoHistory();
        // Held until the return, so the clip's fields, the arrangement's derived lists and the
        // player's times change together for the other holders of these locks.
        const PlaybackAndDocumentLock locks (*this);
        auto* clip = session.getArrangement().getClip (*clipId);
        if (clip == nullptr)
            return;
        clip->position = playbackStart;
        clip->hostEndTime = playbackEnd;
        clip->offset = sourceStart;
        clip->sourceEnd = sourceEnd;
        clip->rate = rate;
        clip->name = name;
        // The derived values come after all the plain fields they may depend on, and the
        // arrangement's lists after the clip is complete.
        clip->updateFirstFrame();
        clip->updateLastFrame();
        clip->updateEndTime();
        session.getArrangement().updateClips();
        session.getArrangement().updateHiddenRanges();
        if (const auto p = session.getTrackPlayers().find (*clipId); p != session.getTrackPlayers().end())
        {
            // The player keeps its own times and fades, so they have to be brought in line with
            // the clip here. A clip without a player skips this.
            session.setPlayerTimesFromClip (*p->second, *clip);
            p->second->fadeInAtStart = newProperties.contentBasedFadeAtHead;
            p->second->fadeOutAtEnd = newProperties.contentBasedFadeAtTail;
        }
        trackPanel->arrangementChanged (false, false, true);
        prepareTrackRendering();
        return;
    }

    if (auto* entry = session.findQueuedClipEntry (key))
    {
        entry->position = playbackStart;
        entry->end = playbackEnd;
        entry->offset = sourceStart;
        entry->sourceEnd = sourceEnd;
        entry->rate = rate;
        entry->fadeAtHead = newProperties.contentBasedFadeAtHead;
        entry->fadeAtTail = newProperties.contentBasedFadeAtTail;
        entry->name = name;
    }
}

} // namespace harlune
