#include "session/intake/TrackSourceIntake.h"

#include "analysis/PitchTrackTask.h"
#include "platform/HostModelUpdates.h"

#include <algorithm>

namespace harlune
{

namespace
{
    // The content-update flags with which the host is told that a region's notes changed and
    // nothing else did: every scope but the notes is marked unchanged (29).
    constexpr uint32_t notesChangedFlags = HostContentUnchanged::nothingChanged & ~HostContentUnchanged::notes;
    static_assert (notesChangedFlags == 29);

    void takeInFileSources (TrackSourceIntakeContext& context)
    {
        auto& pending = context.pending;
        for (auto i = pending.size(); i-- > 0;)
        {
            auto taken = PitchTrackTask::takeFinishedAnalysis (&context.editor.getAnalysisEditor(), pending[i].sourceKey);
            if (! taken.has_value())
                continue;

            auto& result = *taken;
            std::unique_ptr<juce::AudioFormatReader> reader (result.reader);
            result.reader = nullptr;

            const int32_t id = analyseTrackNotes (context.sources, result, 0, {}, {});
            const auto* source = context.sources.arrangement.getSource (id);
            const double duration = source != nullptr && ! source->frameTimes.empty() ? source->frameTimes.back() : 0.0;
            context.sources.maps.hopPhase = result.frameOverhang;

            double position = 0.0, end = duration;
            if (result.overwriteClips && reader != nullptr && reader->sampleRate > 0.0)
            {
                position = (double) pending[i].recordingStartPosition / reader->sampleRate;
                end = position + (double) (int32_t) reader->lengthInSamples / reader->sampleRate;
            }

            AudioSourceEntry entry;
            entry.fadeAtHead = entry.fadeAtTail = entry.overwrite = result.overwriteClips;
            entry.reader = reader.get();
            entry.position = position;
            entry.end = end;
            entry.offset = 0.0;
            entry.sourceEnd = duration;
            entry.rate = 1.0;
            entry.path = result.overwriteFilePath;
            entry.sourceId = id;
            addAudioSourceEntry (context.clips, entry);

            if (reader != nullptr)
                context.editor.keepReader (std::move (reader));
            pending.erase (pending.begin() + (std::ptrdiff_t) i);
        }
    }

    //==============================================================================================
    // Host documents

    void removePendingSources (std::vector<PendingTrackSource>& pending, uint64_t hostKey)
    {
        for (auto i = pending.size(); i-- > 0;)
            if (pending[i].hostKey == hostKey)
                pending.erase (pending.begin() + (std::ptrdiff_t) i);
    }

    /** Holds the playback lock, the document lock and the track players' locks, taken in that
        order (the order of the audio thread and the render threads) and released in reverse. */
    class SourceReplacementLock
    {
    public:
        explicit SourceReplacementLock (TrackSourceIntakeContext& context)
            : editor (context.editor),
              playbackLock (context.clipEditor.getPlaybackLock()),
              documentLock (context.clipEditor.getDocumentLock())
        {
            editor.lockTrackPlayers();
        }

        ~SourceReplacementLock() { editor.unlockTrackPlayers(); }

    private:
        TrackSourceIntakeEditor& editor;
        const juce::ScopedLock playbackLock;
        const juce::ScopedLock documentLock;

        JUCE_DECLARE_NON_COPYABLE (SourceReplacementLock)
    };

    /** Files a restored record for the host key: under the id of the key's existing source (whose
        old record the registry owns, so it is handed back rather than deleted) or under a new id. */
    int32_t fileRestoredRecord (TrackSourceIntakeContext& context, uint64_t hostKey, std::unique_ptr<TrackAnalysis> record)
    {
        auto& arrangement = context.sources.arrangement;
        auto& keyMap = context.sources.maps.sourceKeyMap;
        auto* registry = AnalysisResultRegistry::getInstance();

        const SourceReplacementLock lock (context);

        const auto known = keyMap.find (hostKey);
        int32_t id = known != keyMap.end() ? known->second : -1;

        if (id != -1)
        {
            const auto slot = arrangement.sources.find (id);
            if (slot != arrangement.sources.end())
            {
                // A host-bound document does not own its records: the registry does, whenever the
                // record was queued with it (every record with a host key).
                auto* old = slot->second.get();
                const bool registryOwnsIt = hostKey != 0 && registry != nullptr;
                if (registryOwnsIt)
                    (void) slot->second.release();
                arrangement.sources.erase (slot);

                if (registryOwnsIt)
                {
                    registry->discardPendingRecord (old);
                    registry->releaseRecord (context.sources.editor, old);
                }
            }
        }
        else
        {
            id = arrangement.sources.empty() ? 0 : arrangement.sources.rbegin()->first + 1;
        }

        auto* filed = record.get();
        arrangement.insertSource (id, std::move (record));
        arrangement.updateMaxSourceAmplitude();

        if (hostKey != 0)
        {
            // The plug-in creates the registry before any host document exists.
            const bool queued = queueAnalysisResult (hostKey, context.sources.editor, filed);
            jassert (queued);
            juce::ignoreUnused (queued);
        }

        return id;
    }

    /** Takes in the analysis restored from the host's archive for the pending source, if there is
        one for its key and the track. A record that does not read back sound is dropped from the
        registry and the source stays pending. True when the source was taken in. */
    bool takeInRestoredAnalysis (TrackSourceIntakeContext& context, HostTrackBinding& track, const PendingTrackSource& entry)
    {
        auto* registry = AnalysisResultRegistry::getInstance();
        if (registry == nullptr)
            return false;

        const auto* restored = registry->findRestoredData (entry.hostKey, track.getRegionSequenceNumber());
        if (restored == nullptr)
            return false;

        std::unique_ptr<TrackAnalysis> record;
        {
            juce::MemoryInputStream stream (restored->data, false);
            record = TrackAnalysis::read (&context.sources.arrangement, stream);
        }
        registry->removeRestoredData (restored);
        if (record == nullptr)
            return false;

        takeInHostAnalysis (context, track, entry, std::move (record));
        return true;
    }

    /** Takes in the analysis the registry keeps for the pending source's modification (the notes
        and edits of a track that went, or a clone's copy of its origin's), if there is one. */
    bool takeInKeptAnalysis (TrackSourceIntakeContext& context, HostTrackBinding& track, const PendingTrackSource& entry)
    {
        auto* registry = AnalysisResultRegistry::getInstance();
        if (registry == nullptr)
            return false;

        // The entry of the track's order index, else the first of the modification (kept for a
        // clone, or for a track of another order).
        const AnalysisResultRegistry::KeptRecord* chosen = nullptr;
        for (const auto& kept : registry->getKeptRecords())
        {
            if (kept.hostKey != entry.hostKey || kept.record == nullptr)
                continue;
            if (kept.regionSequence == track.getRegionSequenceNumber())
            {
                chosen = &kept;
                break;
            }
            if (chosen == nullptr)
                chosen = &kept;
        }
        if (chosen == nullptr)
            return false;

        auto record = std::make_unique<TrackAnalysis> (*chosen->record);
        record->owner = &context.sources.arrangement;
        // Queuing the copy takes the kept entries of the key out of the list.
        takeInHostAnalysis (context, track, entry, std::move (record));
        return true;
    }

    void takeInHostSources (TrackSourceIntakeContext& context, HostTrackBinding& track)
    {
        auto& pending = context.pending;
        for (auto i = pending.size(); i-- > 0;)
        {
            // Taking in a restored analysis removes every pending entry of its key.
            if (i >= pending.size())
                continue;

            const auto entry = pending[i];
            if (takeInRestoredAnalysis (context, track, entry) || takeInKeptAnalysis (context, track, entry))
                continue;

            const auto key = entry.sourceKey.toStdString();
            if (! PitchTrackTask::hasCachedResult (key))
                continue;

            const auto result = PitchTrackTask::getCachedResult (key);
            if (context.sources.maps.sourceKeyMap.count (entry.hostKey) == 0)
                analyseTrackNotes (context.sources, result, entry.hostKey, entry.name, entry.sourceKey);

            pending.erase (pending.begin() + (std::ptrdiff_t) i);
            track.forgetSource (entry.hostKey, entry.name);
        }
    }

    HostPlaybackRegion* findPlacedRegion (HostTrackBinding& track, uint64_t regionKey)
    {
        if (regionKey == 0)
            return nullptr;

        const juce::ScopedReadLock sl (track.getTrackLock());
        for (auto* region : track.getPlacedRegions())
            if (hostObjectKey (region) == regionKey)
                return region;
        return nullptr;
    }

    void notifyNotesChanged (HostTrackBinding& track, const std::set<uint64_t>& regionKeys)
    {
        for (const auto key : regionKeys)
        {
            // Only regions the track still has are told about: a key is never taken for a pointer.
            const auto* region = findPlacedRegion (track, key);
            if (region == nullptr)
                continue;

            track.notifyPlaybackRegionContentChanged (*region, notesChangedFlags);
            if (const auto* modification = region->audioModification)
            {
                track.notifyAudioModificationContentChanged (*modification, notesChangedFlags);
                if (const auto* source = modification->audioSource)
                    track.notifyAudioSourceContentChanged (*source, notesChangedFlags);
            }
        }
    }

    bool isReadyForAClip (TrackSourceIntakeContext& context, HostTrackBinding& track, const HostPlaybackRegion& region)
    {
        const auto* modification = region.audioModification;
        if (modification == nullptr || modification->audioSource == nullptr)
            return false;

        // A modification whose analysis is only requested has no source yet: its clip would
        // show another source's notes, so the region waits until the analysis is taken in.
        return track.getAnalysedModifications().count (modification) != 0
            && context.sources.maps.sourceKeyMap.count (hostObjectKey (modification)) != 0
            && modification->audioSource->sampleAccessEnabled.load();
    }

}

int32_t takeInHostAnalysis (TrackSourceIntakeContext& context, HostTrackBinding& track, const PendingTrackSource& entry,
                            std::unique_ptr<TrackAnalysis> record)
{
    removePendingSources (context.pending, entry.hostKey);

    const int32_t id = fileRestoredRecord (context, entry.hostKey, std::move (record));

    auto& maps = context.sources.maps;
    maps.sourceKeyMap[entry.hostKey] = id;
    maps.sourceIdMap[id] = entry.hostKey;
    maps.keyTextMap[entry.hostKey] = entry.sourceKey;

    context.sources.trackPanel.arrangementChanged (/* fitHorizontalZoom */ true, /* fitAmplitude */ false,
                                                   /* keepSelection */ false);
    const bool onlySource = maps.sourceKeyMap.size() == 1;
    detectScales (context.sources.arrangement, context.sources.detectedScales, context.sources.sideBar,
                  /* apply */ onlySource);
    context.sources.trackPanel.updateSize();

    track.forgetSource (entry.hostKey, entry.name);
    return id;
}

void placeWaitingRegions (TrackSourceIntakeContext& context, HostTrackBinding& track)
{
    auto& arrangement = context.sources.arrangement;
    auto& panel = context.sources.trackPanel;
    auto& waiting = track.getWaitingRegions();

    if (waiting.empty() || track.getAnalysedModifications().empty())
    {
        buildTrackClips (arrangement, context.clips, context.clipEditor, panel);
        return;
    }

    int placed = 0;
    const std::vector<HostPlaybackRegion*> candidates (waiting.begin(), waiting.end());
    for (auto* region : candidates)
    {
        if (! isReadyForAClip (context, track, *region))
            continue;

        auto& modification = *region->audioModification;
        auto reader = track.createSourceReader (*modification.audioSource);
        if (reader == nullptr)
            continue;
        reader->installHostReader();

        AudioSourceEntry entry;
        entry.regionKey = hostObjectKey (region);
        entry.sourceKey = hostObjectKey (&modification);
        entry.fadeAtHead = region->contentBasedFadeAtHead;
        entry.fadeAtTail = region->contentBasedFadeAtTail;
        entry.reader = reader.get();
        entry.position = region->startInPlaybackTime;
        entry.end = entry.position + region->durationInPlaybackTime;
        entry.offset = region->startInModificationTime;
        entry.sourceEnd = entry.offset + region->durationInModificationTime;
        entry.rate = regionPlaybackRate (*region);
        entry.overwrite = false;
        entry.sourceId = -1;
        entry.name = region->name.value_or (juce::String());
        addAudioSourceEntry (context.clips, entry);
        context.editor.keepReader (std::move (reader));

        waiting.erase (region);
        {
            const juce::ScopedWriteLock sl (track.getTrackLock());
            track.getPlacedRegions().insert (region);
        }
        ++placed;
    }

    buildTrackClips (arrangement, context.clips, context.clipEditor, panel);
    if (placed > 0)
        track.notifyTrackEditors();
}

double regionPlaybackRate (const HostPlaybackRegion& region)
{
    if (! region.timeStretchEnabled)
        return 1.0;

    double sourceSeconds = 0.0;
    if (const auto* modification = region.audioModification)
        if (const auto* source = modification->audioSource; source != nullptr && source->sampleRate > 0.0)
            sourceSeconds = (double) source->sampleCount / source->sampleRate;

    const double overhang = std::max (0.0, region.startInModificationTime + region.durationInModificationTime - sourceSeconds);
    const double playedSeconds = region.durationInModificationTime - overhang;
    return playedSeconds > 0.0 ? region.durationInPlaybackTime / playedSeconds : 1.0;
}

void processTrackSource (TrackSourceIntakeContext& context)
{
    auto* track = context.editor.getHostTrackBinding();
    if (track == nullptr)
        takeInFileSources (context);
    else
        takeInHostSources (context, *track);

    const auto regions = buildTrackClips (context.sources.arrangement, context.clips, context.clipEditor,
                                          context.sources.trackPanel);

    if (track != nullptr)
    {
        notifyNotesChanged (*track, regions);
        placeWaitingRegions (context, *track);
    }

    context.editor.sourcesTakenIn();
}

} // namespace harlune
