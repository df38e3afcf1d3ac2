// What the host asks about the document's content: notes only, always detected (host's
// document thread).

#include "app/plugin/document/ARADocumentController.h"

#include "analysis/PitchTrackTask.h"
#include "app/plugin/document/ARANoteContentReader.h"
#include "app/plugin/document/ARATrack.h"

namespace harlune
{

namespace
{
    // The cache is keyed by the persistent ID, the same key under which restored results are
    // stored and pending analyses are checked.
    bool hasCachedAnalysis (const HostAudioSource& source)
    {
        return PitchTrackTask::hasCachedResult (source.persistentId.toStdString());
    }
}

// Notes are available as soon as a pitch result is cached for the source, whether it was analysed
// now or came from an archive.
bool ARADocumentController::doIsAudioSourceContentAvailable (const HostAudioSource& source, HostContentType type)
{
    return type == HostContentType::notes && hasCachedAnalysis (source);
}

// Decided by the tracks and not by the cache: one track that has a source for the modification is
// enough.
bool ARADocumentController::doIsAudioModificationContentAvailable (const HostAudioModification& modification,
                                                                   HostContentType type)
{
    if (type != HostContentType::notes)
        return false;
    for (const auto& [sequence, track] : trackMap)
        if (track->hasSourceFor (&modification))
            return true;
    return false;
}

// As for modifications, but the track must hold a clip for this very region. Other content types
// are refused before any track is asked.
bool ARADocumentController::doIsPlaybackRegionContentAvailable (const HostPlaybackRegion& region, HostContentType type)
{
    if (type != HostContentType::notes)
        return false;
    for (const auto& [sequence, track] : trackMap)
        if (track->hasClipFor (&region))
            return true;
    return false;
}

// Makes a reader for notes without checking the cache, so a caller that needs a result has to ask
// doIsAudioSourceContentAvailable first. It is bound to the project key and not to a track, as a
// source can be used by several.
std::unique_ptr<HostContentReader> ARADocumentController::doCreateAudioSourceContentReader (
    HostAudioSource& source, HostContentType type, const std::optional<HostContentTimeRange>& range)
{
    if (type != HostContentType::notes)
        return nullptr;
    return std::make_unique<ARANoteContentReader> (&source, getProjectKey(), range);
}

// The first track in map order with a source for the modification supplies the notes, even if
// others have one too. Null means that no track has it or that the type is not notes.
std::unique_ptr<HostContentReader> ARADocumentController::doCreateAudioModificationContentReader (
    HostAudioModification& modification, HostContentType type, const std::optional<HostContentTimeRange>& range)
{
    if (type != HostContentType::notes)
        return nullptr;
    for (const auto& [sequence, track] : trackMap)
        if (track->hasSourceFor (&modification))
            return std::make_unique<ARANoteContentReader> (track.get(), &modification, range);
    return nullptr;
}

// The reader gets a bare pointer to the track, which the map goes on owning.
std::unique_ptr<HostContentReader> ARADocumentController::doCreatePlaybackRegionContentReader (
    HostPlaybackRegion& region, HostContentType type, const std::optional<HostContentTimeRange>& range)
{
    if (type != HostContentType::notes)
        return nullptr;
    for (const auto& [sequence, track] : trackMap)
        if (track->hasClipFor (&region))
            return std::make_unique<ARANoteContentReader> (track.get(), &region, range);
    return nullptr;
}

// The exact opposite of doIsAudioSourceContentAvailable for the same arguments, so a type other
// than notes always counts as incomplete.
bool ARADocumentController::doIsAudioSourceContentAnalysisIncomplete (const HostAudioSource& source,
                                                                      HostContentType type)
{
    return type != HostContentType::notes || ! hasCachedAnalysis (source);
}

int32_t ARADocumentController::doGetProcessingAlgorithmsCount()
{
    return 1;
}

// The index is ignored because doGetProcessingAlgorithmsCount reports a single algorithm, which
// leaves 0 as the one valid index.
HostProcessingAlgorithm ARADocumentController::doGetProcessingAlgorithmProperties (int32_t)
{
    return { algorithm.persistentId, algorithm.name };
}

} // namespace harlune
