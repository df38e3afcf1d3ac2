/*
 * Saves the document's analysis into one host archive and puts it back. Storing appends records to
 * a single data block and lists, beside it, whose record starts at which offset; restoring walks
 * those lists and hands each slice of the block to a track, the pitch cache or the registry.
 * Tracks are matched by order index, and modifications and sources by persistent ID, because
 * pointers mean nothing in a later session. A record whose track is not there goes to the registry
 * or the manager. Damaged and newer archives are settled before anything is restored, and analyses
 * start last, when restored results are already in place.
 */
#include "app/plugin/document/ARADocumentController.h"

#include "analysis/AnalysisResultRegistry.h"
#include "analysis/PitchTrackTask.h"
#include "app/plugin/document/ARAArchiveStreams.h"
#include "app/plugin/document/ARATrack.h"
#include "app/plugin/document/ARATrackRecord.h"
#include "app/plugin/document/ArchiveSourceRecord.h"
#include "app/plugin/document/DocumentArchive.h"
#include "session/intake/HostTrackBinding.h"
#include "ui/editor/MainComponentManager.h"

#include <algorithm>

namespace harlune
{

namespace
{
    // Entries hold 32-bit offsets and lengths, so the narrowing is exact only while the block
    // stays below 2 GiB.
    int32_t blockPosition (juce::MemoryOutputStream& block) { return (int32_t) block.getPosition(); }
}

bool ARADocumentController::doStoreObjectsToArchive (HostArchiveWriter& writer, const HostStoreFilter* filter)
{
    writer.notifyDocumentArchivingProgress (0.0f);

    std::vector<const HostAudioModification*> modificationsToStore;
    std::vector<const HostAudioSource*> sourcesToStore;
    // No filter means the whole document: the sources the controller knows and the modifications
    // under them. With a filter, only the objects it names are considered.
    if (filter != nullptr)
    {
        modificationsToStore = filter->audioModifications;
        sourcesToStore = filter->audioSources;
    }
    else
    {
        for (auto* source : getAudioSources())
        {
            sourcesToStore.push_back (source);
            for (auto* modification : getAudioModificationsOf (*source))
                modificationsToStore.push_back (modification);
        }
    }

    DocumentArchive archive;
    juce::MemoryOutputStream block;
    const auto tracks = getTracks();

    // One modification can yield several entries, one for each track that knows it and has a
    // record for it. The order index stored with the entry tells them apart on restore.
    for (auto* modification : modificationsToStore)
    {
        bool knownToATrack = false;
        for (auto* track : tracks)
        {
            if (! track->knowsModification (modification))
                continue;
            // Set before the record is looked up, so a track that knows the modification but has
            // no record for it still rules out the registry's copy below.
            knownToATrack = true;
            const auto id = track->editor.getSession().findSourceOfHostKey (hostObjectKey (modification));
            const auto* record = id ? track->editor.getArrangement().getSource (*id) : nullptr;
            if (record == nullptr)
                continue;
            // The position is taken before and after the write, so the length is whatever the
            // record produced: a start of 100 and an end of 140 give offset 100 and length 40.
            const auto start = blockPosition (block);
            record->write (block);
            archive.modifications.push_back ({ modification->persistentId, track->getOrderIndex(), start,
                                               blockPosition (block) - start });
        }
        if (knownToATrack)
            continue;

        // No live track knows the modification, so the records the registry kept for it are stored
        // instead, each under the region sequence it was kept for.
        if (auto* registry = AnalysisResultRegistry::getInstance())
            for (const auto& kept : registry->getKeptRecords())
            {
                if (kept.hostKey != hostObjectKey (modification) || kept.record == nullptr)
                    continue;
                const auto start = blockPosition (block);
                kept.record->write (block);
                archive.modifications.push_back ({ modification->persistentId, kept.regionSequence, start,
                                                   blockPosition (block) - start });
            }
    }

    for (auto* source : sourcesToStore)
    {
        const auto key = source->persistentId.toStdString();
        if (! PitchTrackTask::hasCachedResult (key))
            continue;
        // The entry must be pushed before the record is written, because its offset is the block's
        // position at that moment. It has no length; the reader starts at the offset and reads on
        // from there.
        archive.sources.push_back ({ source->persistentId, blockPosition (block) });
        writeSourceRecord (block, PitchTrackTask::getCachedResult (key));
    }

    if (filter == nullptr || filter->documentData)
        for (auto* track : tracks)
        {
            const auto start = blockPosition (block);
            writeTrackRecord (*track, block);
            archive.tracks.push_back ({ track->getOrderIndex(), start, blockPosition (block) - start });
        }

    // Taken after the last record is written, since the entries' offsets refer to this finished
    // block.
    archive.dataBlock = block.getMemoryBlock();

    // The states of removed tracks are stored with or without a filter, so that undoing a removal
    // can still find them after the document is reopened.
    if (auto* manager = MainComponentManager::getInstance())
        for (const auto& [orderIndex, state] : manager->removedTrackStates)
            archive.undoStash.push_back ({ orderIndex, state });

    ARAOutputStream out (&writer);
    writeDocumentArchive (out, archive);
    writer.notifyDocumentArchivingProgress (1.0f);
    return true;
}

bool ARADocumentController::doRestoreObjectsFromArchive (HostArchiveReader& reader, const HostRestoreFilter* filter)
{
    // An archive without bytes is a success with nothing to restore; progress is not reported for
    // it.
    if (reader.getArchiveSize() == 0)
        return true;

    reader.notifyDocumentUnarchivingProgress (0.0f);
    ARAInputStream in (&reader);
    const auto read = readDocumentArchive (in);
    const auto tracks = getTracks();
    if (read.status == DocumentArchiveRead::Status::damaged)
    {
        // Nothing is restored from a damaged archive. The tracks present and their editors are
        // flagged, and the host is told of the failure by the false result.
        for (auto* track : tracks)
        {
            track->damagedData = true;
            track->editor.setDamagedDataFlag (true);
        }
        return false;
    }
    if (read.status == DocumentArchiveRead::Status::newerVersion)
    {
        // A newer archive is not applied either, but the call still reports success; only the
        // flags on the tracks and editors show what happened.
        for (auto* track : tracks)
        {
            track->newerVersion = true;
            track->editor.setNewerVersionFlag (true);
        }
        return true;
    }

    const auto& archive = read.archive;
    auto* registry = AnalysisResultRegistry::getInstance();
    if (registry != nullptr)
        registry->flag = archive.version;

    // An empty data block holds no records; the undo stash after it is still read.
    if (archive.dataBlock.getSize() > 0)
    {
        for (const auto& entry : archive.modifications)
            restoreModificationEntry (filter, archive, entry, tracks);

        for (const auto& entry : archive.sources)
        {
            auto* source = getAudioSourceToRestore (filter, entry.persistentId);
            if (source == nullptr)
                continue;
            PitchTrackResult result;
            auto record = archive.recordAt (entry.offset);
            readSourceRecord (record, result);
            // The result takes the live source's ID, and the cache key below is the same ID, so
            // later look-ups by that source find it.
            result.sourceKey = source->persistentId;
            PitchTrackTask::storeRestoredResult (source->persistentId.toStdString(), result, &progressReports);
        }
    }

    if (filter == nullptr || filter->documentData)
    {
        auto* manager = MainComponentManager::getInstance();
        if (archive.dataBlock.getSize() > 0)
            for (const auto& entry : archive.tracks)
            {
                const auto bytes = archive.recordBytes (entry.offset, entry.length);
                const auto match = std::find_if (tracks.begin(), tracks.end(), [&entry] (ARATrack* t)
                                                 { return t->getOrderIndex() == entry.orderIndex; });
                if (match != tracks.end())
                {
                    juce::MemoryInputStream stream (bytes, false);
                    readTrackRecord (**match, stream);
                }
                else if (manager != nullptr)
                {
                    // No track has this order index yet, so the bytes wait under it in the
                    // manager.
                    manager->pendingTrackStates[entry.orderIndex] = bytes;
                }
            }

        if (manager != nullptr)
            for (const auto& entry : archive.undoStash)
                manager->removedTrackStates[entry.orderIndex] = entry.state;
    }

    reader.notifyDocumentUnarchivingProgress (1.0f);

    // Comes after the source results are in the cache, because startPendingAnalyses queues no job
    // for a source whose result is already cached.
    startPendingAnalyses();
    for (auto* track : tracks)
    {
        track->requestAnalyses();
        track->syncWithAudioSources();
    }
    return true;
}

// Gives one stored record to the tracks that match both its order index and its modification ID.
// If the host's filter maps the ID to no modification, the entry is skipped.
void ARADocumentController::restoreModificationEntry (const HostRestoreFilter* filter, const DocumentArchive& archive,
                                                      const DocumentArchive::ModificationEntry& entry,
                                                      const std::vector<ARATrack*>& tracks)
{
    auto* modification = getAudioModificationToRestore (filter, entry.persistentId);
    if (modification == nullptr)
        return;

    bool taken = false;
    for (auto* track : tracks)
    {
        if (track->getOrderIndex() != entry.orderIndex || ! track->listsModificationId (entry.persistentId))
            continue;
        // Set by the match alone, so a record given to a track is not also left with the registry.
        taken = true;
        track->addKnownModification (modification);
        const auto bytes = archive.recordBytes (entry.offset, entry.length);
        // The stream reads the bytes in place without copying them, so they have to outlive it.
        juce::MemoryInputStream stream (bytes, false);
        track->editor.restoreModificationAnalysis (*modification, modification->persistentId, stream);
        track->editor.rebuildTrackClips();
        track->markModificationHandled (modification, modification->persistentId);
    }

    // No track claimed the record, so the registry keeps its bytes with the modification's host
    // key and the order index.
    if (! taken)
        if (auto* registry = AnalysisResultRegistry::getInstance())
            registry->addRestoredData (hostObjectKey (modification), entry.orderIndex,
                                       archive.recordBytes (entry.offset, entry.length));
}

} // namespace harlune
