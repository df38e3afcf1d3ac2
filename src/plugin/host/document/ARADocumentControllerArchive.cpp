/*
 * Saves analyses into the host's archive and brings them back. Storing writes the records one
 * after another into a shared data block and notes where each begins in an index entry; restoring
 * walks those entries and reads the records at their offsets. Modification records come from the
 * analysis-result registry and return to it, while source records do the same with the pitch-track
 * task's cache.
 */
#include "plugin/host/document/ARADocumentController.h"

#include "analysis/AnalysisResultRegistry.h"
#include "analysis/PitchTrackTask.h"
#include "editor/intake/HostTrackBinding.h"
#include "plugin/host/document/ARAArchiveStreams.h"
#include "plugin/host/document/ArchiveSourceRecord.h"
#include "plugin/host/document/DocumentArchive.h"

namespace harlune
{

namespace
{
    int32_t blockPosition (juce::MemoryOutputStream& block) { return (int32_t) block.getPosition(); }
}

bool ARADocumentController::doStoreObjectsToArchive (HostArchiveWriter& writer, const HostStoreFilter* filter)
{
    writer.notifyDocumentArchivingProgress (0.0f);

    std::vector<const HostAudioModification*> modificationsToStore;
    std::vector<const HostAudioSource*> sourcesToStore;
    // A filter replaces the walk over the document: exactly what it lists is considered, so a
    // source can be stored without its modifications.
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

    if (auto* registry = AnalysisResultRegistry::getInstance())
        for (auto* modification : modificationsToStore)
            for (const auto& kept : registry->getKeptRecords())
            {
                if (kept.hostKey != hostObjectKey (modification) || kept.record == nullptr)
                    continue;
                // With 120 bytes already in the block and a record of 80, the entry gets offset
                // 120 and length 80, and the next record starts at 200.
                const auto start = blockPosition (block);
                kept.record->write (block);
                archive.modifications.push_back ({ modification->persistentId, kept.regionSequence, start,
                                                   blockPosition (block) - start });
            }

    for (auto* source : sourcesToStore)
    {
        const auto key = source->persistentId.toStdString();
        // A source without a cached result gets no entry.
        if (! PitchTrackTask::hasCachedResult (key))
            continue;
        // The entry is made before the record is written, because the current position is the
        // record's offset. Unlike a modification's entry it carries no length.
        archive.sources.push_back ({ source->persistentId, blockPosition (block) });
        writeSourceRecord (block, PitchTrackTask::getCachedResult (key));
    }

    // Taken after both loops, since the offsets of sources and modifications count from the start
    // of the same block.
    archive.dataBlock = block.getMemoryBlock();

    ARAOutputStream out (&writer);
    writeDocumentArchive (out, archive);
    writer.notifyDocumentArchivingProgress (1.0f);
    return true;
}

bool ARADocumentController::doRestoreObjectsFromArchive (HostArchiveReader& reader, const HostRestoreFilter* filter)
{
    // An empty archive counts as a successful restore.
    if (reader.getArchiveSize() == 0)
        return true;

    reader.notifyDocumentUnarchivingProgress (0.0f);
    ARAInputStream in (&reader);
    const auto read = readDocumentArchive (in);
    if (read.status == DocumentArchiveRead::Status::damaged)
        return false;
    // An archive of a newer version restores nothing but still reports success; only a damaged one
    // returns false.
    if (read.status == DocumentArchiveRead::Status::newerVersion)
        return true;

    const auto& archive = read.archive;
    auto* registry = AnalysisResultRegistry::getInstance();
    if (registry != nullptr)
        registry->flag = archive.version;

    // An empty data block holds no records; the undo stash after it is still read.
    if (archive.dataBlock.getSize() > 0)
    {
        for (const auto& entry : archive.modifications)
        {
            // Null when no object is to be restored for this id; the entry is then skipped.
            auto* modification = getAudioModificationToRestore (filter, entry.persistentId);
            if (modification != nullptr && registry != nullptr)
                registry->addRestoredData (hostObjectKey (modification), entry.orderIndex,
                                           archive.recordBytes (entry.offset, entry.length));
        }

        for (const auto& entry : archive.sources)
        {
            auto* source = getAudioSourceToRestore (filter, entry.persistentId);
            if (source == nullptr)
                continue;
            PitchTrackResult result;
            auto record = archive.recordAt (entry.offset);
            readSourceRecord (record, result);
            // The result takes the id of the source found, so it is cached under the key that a
            // later store looks up.
            result.sourceKey = source->persistentId;
            PitchTrackTask::storeRestoredResult (source->persistentId.toStdString(), result, &progressReports);
        }
    }

    reader.notifyDocumentUnarchivingProgress (1.0f);
    return true;
}

} // namespace harlune
