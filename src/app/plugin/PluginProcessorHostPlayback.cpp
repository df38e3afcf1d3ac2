// PluginProcessor: the audio callback of an instance bound to a host document. It plays the
// playback renderer's regions through their tracks and, for the editor renderer, keeps the
// tracks on the host's time, cycle, tempo and transport and plays the edit preview.
//
// Audio thread: nothing here allocates, does I/O or waits. The track map is read under its read
// side, taken once per block and only tried (busy: the block plays nothing); the document lock of
// the region check and the playback lock of the preview check are only tried too. The block's
// region groups live in the playback renderer's storage, sized as regions are added.

#include "app/plugin/PluginProcessor.h"

#include "app/plugin/document/ARADocumentController.h"
#include "app/plugin/document/ARARoles.h"
#include "app/plugin/document/ARATrack.h"
#include "session/intake/HostTrackBinding.h"

#include <algorithm>
#include <cstdlib>

namespace harlune
{

namespace
{
    void clearBuffer (juce::AudioBuffer<float>& buffer)
    {
        if (! buffer.hasBeenCleared())
            buffer.clear();
    }

    /** The part of the block from host sample 0 on: during a pre-roll the first -raw samples
        stay silent. */
    juce::AudioSourceChannelInfo outputWindow (juce::AudioBuffer<float>& buffer, int64_t rawPosition)
    {
        const int numSamples = buffer.getNumSamples();
        const int skip = rawPosition < 0 ? (int) std::min<int64_t> (-rawPosition, numSamples) : 0;
        return juce::AudioSourceChannelInfo (&buffer, skip, numSamples - skip);
    }
}

void PluginProcessor::processHostDocument (juce::AudioBuffer<float>& buffer, const HostPosition& position)
{
    auto* controller = extension.documentController;
    if (controller == nullptr)
        return;

    const ARADocumentController::TrackMapReader tracks (*controller);
    if (extension.playbackRenderer != nullptr)
        renderPlaybackRegions (buffer, position, tracks);
    if (extension.editorRenderer != nullptr)
        followEditorRenderer (buffer, position, tracks);
}

//==================================================================================================
void PluginProcessor::renderPlaybackRegions (juce::AudioBuffer<float>& buffer, const HostPosition& position,
                                             const ARADocumentController::TrackMapReader& tracks)
{
    clearBuffer (buffer);

    auto& renderer = *extension.playbackRenderer;
    auto& groups = renderer.getBlockGroups();
    const int numSamples = buffer.getNumSamples();
    const double blockSeconds = numSamples / preparedRate.load();

    // The regions that the block overlaps, in the renderer's order.
    groups.overlapping.clear();
    for (auto* region : renderer.getPlaybackRegions())
    {
        const double start = region->startInPlaybackTime;
        if (start - blockSeconds <= position.time && position.time < start + region->durationInPlaybackTime
            && groups.overlapping.size() < groups.overlapping.capacity())
            groups.overlapping.push_back (region);
    }

    // One group per sequence, in the order of the sequences' first regions.
    const bool stoppedInStoppingHost = hostKind == HostKind::cubaseOrNuendo && ! position.playing;
    const auto& overlapping = groups.overlapping;
    for (size_t i = 0; i < overlapping.size(); ++i)
    {
        const auto* sequence = overlapping[i]->regionSequence;
        bool seen = false;
        for (size_t j = 0; j < i && ! seen; ++j)
            seen = overlapping[j]->regionSequence == sequence;
        if (seen)
            continue;

        auto* track = tracks.findTrackForRegionSequence (sequence);
        if (track == nullptr)
            continue;

        groups.groupKeys.clear();
        for (size_t k = i; k < overlapping.size(); ++k)
            if (overlapping[k]->regionSequence == sequence)
                groups.groupKeys.push_back (hostObjectKey (overlapping[k]));

        auto& editor = track->editor;
        auto& session = editor.getSession();
        if (session.getOutputSampleRate() == preparedRate)
            session.preparePlayback (preparedBlockSize, getTotalNumOutputChannels() > 1, preparedRate);

        if (! LiveEditors::beginUse (&editor))
            continue;

        if (! stoppedInStoppingHost)
        {
            if (session.isTransportPlaying() != position.playing)
                session.setTransportState (position.playing);
            if (auto* use = findHostTrackUse (editor))
                use->lastPlaying = position.playing;
        }

        const auto* keys = groups.groupKeys.data();
        const int numKeys = (int) groups.groupKeys.size();
        renderHostRegions (numSamples, position, editor, keys, numKeys);

        const auto window = outputWindow (buffer, position.rawSamplePosition);
        if (window.numSamples > 0 && ! stoppedInStoppingHost)
            session.renderTracks (window, keys, numKeys, position.samplePosition);

        LiveEditors::endUse (&editor);
    }
}

//==================================================================================================
void PluginProcessor::followEditorRenderer (juce::AudioBuffer<float>& buffer, const HostPosition& position,
                                            const ARADocumentController::TrackMapReader& tracks)
{
    auto& renderer = *extension.editorRenderer;
    const auto& sequences = renderer.getRegionSequences();
    const auto& regions = renderer.getPlaybackRegions();

    // The renderer's sequences, then those of its regions, each once.
    auto alreadyFollowed = [&] (const HostRegionSequence* sequence, size_t sequenceIndex, size_t regionIndex)
    {
        for (size_t i = 0; i < std::min (sequenceIndex, sequences.size()); ++i)
            if (sequences[i] == sequence)
                return true;
        for (size_t i = 0; i < regionIndex; ++i)
            if (regions[i]->regionSequence == sequence)
                return true;
        return false;
    };

    const size_t total = sequences.size() + regions.size();
    for (size_t n = 0; n < total; ++n)
    {
        const bool fromSequences = n < sequences.size();
        const auto* sequence = fromSequences ? sequences[n] : regions[n - sequences.size()]->regionSequence;
        if (fromSequences ? alreadyFollowed (sequence, n, 0) : alreadyFollowed (sequence, sequences.size(), n - sequences.size()))
            continue;
        if (auto* track = tracks.findTrackForRegionSequence (sequence))
            followHostOnTrack (*track, buffer, position, ! sequences.empty());
    }
}

void PluginProcessor::followHostOnTrack (ARATrack& track, juce::AudioBuffer<float>& buffer,
                                         const HostPosition& position, bool rendererHasSequences)
{
    auto& editor = track.editor;
    auto& session = editor.getSession();

    storeHostPosition (track, position);

    // A stopped host leaves the play state to a playback renderer that plays this editor.
    if (position.playing || LiveEditors::getUseCount (&editor) < 1)
        if (auto* use = findHostTrackUse (editor))
        {
            if (session.isTransportPlaying() != position.playing && use->lastPlaying != position.playing)
                session.setTransportState (position.playing);
            use->lastPlaying = position.playing;
        }

    const juce::AudioSourceChannelInfo whole (&buffer, 0, buffer.getNumSamples());
    if (rendererHasSequences)
    {
        session.renderPreview (whole);
        return;
    }

    // Only regions: the preview plays when one of them is the editor's current clip (a region
    // without a clip counts as clip 0).
    bool current = false;
    {
        const juce::GenericScopedTryLock<juce::CriticalSection> sl (session.getPlaybackLock());
        if (! sl.isLocked())
            return;
        for (auto* region : extension.editorRenderer->getPlaybackRegions())
        {
            const int32_t clipId = session.findClipOfRegion (hostObjectKey (region)).value_or (0);
            current = current || clipId == session.getCurrentClipId();
        }
    }
    if (current)
        session.renderPreview (whole);
}

//==================================================================================================
TrackUseRecord* PluginProcessor::findHostTrackUse (const MainComponent& editor) noexcept
{
    for (int i = 0; i < numHostTrackUses; ++i)
        if (hostTrackUses[(size_t) i].first == &editor)
            return &hostTrackUses[(size_t) i].second;

    // A full pool takes back the slot of an editor whose track has gone (only its address is
    // compared, never followed).
    int free = numHostTrackUses;
    if (free == (int) hostTrackUses.size())
    {
        free = -1;
        for (int i = 0; i < numHostTrackUses && free < 0; ++i)
            if (LiveEditors::isKnownGone (hostTrackUses[(size_t) i].first))
                free = i;
        if (free < 0)
            return nullptr;
    }
    else
    {
        ++numHostTrackUses;
    }
    auto& slot = hostTrackUses[(size_t) free];
    slot.first = &editor;
    slot.second = TrackUseRecord {};
    return &slot.second;
}

void PluginProcessor::renderHostRegions (int numSamples, const HostPosition& position, MainComponent& editor,
                                         const uint64_t* keys, int numKeys)
{
    auto* use = findHostTrackUse (editor);
    if (use == nullptr)
        return;
    auto& session = editor.getSession();

    session.setRealtimeRendering (! isNonRealtime());

    const auto p = (int32_t) position.rawSamplePosition;
    const auto clamped = (int32_t) std::max<int64_t> (0, position.samplePosition);
    if (hostPositionJumped (*use, position, session))
    {
        for (int k = 0; k < numKeys; ++k)
            session.requestPlayPosition (keys[k], -1, clamped);
        use->lastRegions.clear();
        for (int k = 0; k < numKeys; ++k)
            use->lastRegions.insert (keys[k]);
    }

    for (int k = 0; k < numKeys; ++k)
    {
        if (! use->lastRegions.contains (keys[k]))
        {
            session.requestPlayPosition (keys[k], -1, clamped);
            continue;
        }

        // A region that played before asks again only when its player lost its place.
        bool unplaced = false;
        {
            const juce::GenericScopedTryLock<juce::CriticalSection> dl (session.getDocumentLock());
            if (! dl.isLocked())
                continue;
            if (const auto clipId = session.findClipOfRegion (keys[k]))
                if (const auto player = session.getTrackPlayers().find (*clipId);
                    player != session.getTrackPlayers().end() && player->second != nullptr)
                {
                    const juce::GenericScopedTryLock<juce::CriticalSection> pl (player->second->lock);
                    unplaced = pl.isLocked() && ! player->second->positioned;
                }
        }
        if (unplaced)
            session.requestPlayPosition (keys[k], -1, clamped);
    }

    use->lastRegions.clear();
    for (int k = 0; k < numKeys; ++k)
        use->lastRegions.insert (keys[k]);
    use->lastPosition = p;
    use->expectedPosition = numSamples + p;
}

//==================================================================================================
ARATrack* PluginProcessor::findTrackForRegion (const ARADocumentController::TrackMapReader& tracks,
                                               const ARAEditorRenderer& renderer) const
{
    if (! renderer.getRegionSequences().empty())
        return tracks.findTrackForRegionSequence (renderer.getRegionSequences().front());
    if (! renderer.getPlaybackRegions().empty())
        return tracks.findTrackForRegionSequence (renderer.getPlaybackRegions().front()->regionSequence);
    return nullptr;
}

ARATrack* PluginProcessor::findTrackForRegions (const ARADocumentController::TrackMapReader& tracks,
                                                HostPlaybackRegion* const* first, HostPlaybackRegion* const* last) const
{
    if (first == last)
        return nullptr;
    return tracks.findTrackForRegionSequence ((*first)->regionSequence);
}

} // namespace harlune
