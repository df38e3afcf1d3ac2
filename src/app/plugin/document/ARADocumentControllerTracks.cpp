// The document controller's tracks: the track map and its look-ups, the provisional and
// placeholder tracks, the renderer hooks that touch tracks, the end of an editing cycle, and the
// start of the sources' analyses.

#include "app/plugin/document/ARADocumentController.h"

#include "analysis/PitchTrackTask.h"
#include "app/plugin/document/ARARoles.h"
#include "app/plugin/document/ARATrack.h"
#include "foundation/ThreadRoles.h"
#include "ui/editor/TrackSwitcher.h"

namespace harlune
{

// Takes no lock and uses find, so an unknown or null sequence gives null and adds no empty slot.
// The audio thread goes through TrackMapReader instead.
ARATrack* ARADocumentController::findTrackForRegionSequence (const HostRegionSequence* sequence) const
{
    const auto entry = trackMap.find (sequence);
    return entry != trackMap.end() ? entry->second.get() : nullptr;
}

// Copies the pointers under the read lock and releases it on return. The map still owns the
// tracks, so the list is stale once takeTrack or deleteTracks has run.
std::vector<ARATrack*> ARADocumentController::getTracks() const
{
    // The framework's read lock waits on the lock's wake-up for a writer to finish.
    const juce::ScopedReadLock sl (trackMapLock);
    std::vector<ARATrack*> tracks;
    tracks.reserve (trackMap.size());
    for (const auto& [sequence, track] : trackMap)
        tracks.push_back (track.get());
    return tracks;
}

// Only tries for the read side and does not wait, so a reader on the audio thread is not held up
// by a writer. The outcome is kept for the look-up and the destructor.
ARADocumentController::TrackMapReader::TrackMapReader (const ARADocumentController& c) noexcept
    : controller (c), locked (c.trackMapLock.tryEnterRead())
{
}

ARADocumentController::TrackMapReader::~TrackMapReader()
{
    // A failed try holds nothing, and releasing a lock that was not entered would upset its count.
    if (locked)
        controller.trackMapLock.exitRead();
}

// Null means either that the sequence has no track or that a writer had the lock. A pointer found
// here stays good while this reader lives, because a track leaves the map only under the write
// side.
ARATrack* ARADocumentController::TrackMapReader::findTrackForRegionSequence (const HostRegionSequence* sequence) const noexcept
{
    if (! locked)
        return nullptr;
    const auto entry = controller.trackMap.find (sequence);
    return entry != controller.trackMap.end() ? entry->second.get() : nullptr;
}

void ARADocumentController::insertTrack (HostRegionSequence& sequence, std::unique_ptr<ARATrack> track)
{
    // Taken before the move empties the pointer; the editor belongs to the track object, which
    // does not move.
    auto& editor = track->editor;
    {
        const juce::ScopedWriteLock sl (trackMapLock);
        trackMap[&sequence] = std::move (track);
    }
    // Called after the write lock is released, so the switcher's work does not keep readers out.
    TrackSwitcher::get().addTrack (getProjectKey(), editor);
}

// Hands ownership to the caller so that the track is destroyed after the write lock is gone. Null
// if the sequence has no track.
std::unique_ptr<ARATrack> ARADocumentController::takeTrack (const HostRegionSequence& sequence)
{
    std::unique_ptr<ARATrack> track;
    const juce::ScopedWriteLock sl (trackMapLock);
    if (const auto entry = trackMap.find (&sequence); entry != trackMap.end())
    {
        track = std::move (entry->second);
        trackMap.erase (entry);
    }
    return track;
}

//==================================================================================================
ARATrack* ARADocumentController::getProvisionalTrack (ARAEditorRenderer* renderer)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // Creates an empty slot for a renderer seen for the first time. The track is made before the
    // editors are notified, so it is already in the list they are drawn from.
    auto& slot = provisionalTracks[renderer];
    if (slot == nullptr)
    {
        slot = std::make_unique<ARATrack> (this, nullptr);
        notifyTrackEditors();
        updateMusicalContextTimelines (nullptr);
    }
    return slot.get();
}

void ARADocumentController::removeProvisionalTrack (ARAEditorRenderer* renderer)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    provisionalTracks.erase (renderer);
}

// Makes the one track that stands in while no sequence owns it, or returns the one there is.
// didAddRegionSequenceToDocument turns it into the next sequence's track.
ARATrack& ARADocumentController::makePlaceholderTrack()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (placeholderTrack == nullptr)
    {
        placeholderTrack = std::make_unique<ARATrack> (this, nullptr);
        notifyTrackEditors();
    }
    return *placeholderTrack;
}

// Picks what a window shows when its editor goes. Only an editor that is neither the placeholder's
// nor a mapped track's, such as a provisional one, is replaced by the placeholder's.
MainComponent* ARADocumentController::fallbackEditorFor (const MainComponent& leaving)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (deletingTracks || (placeholderTrack != nullptr && &placeholderTrack->editor == &leaving))
        return nullptr;
    for (const auto& [sequence, track] : trackMap)
        if (track != nullptr && &track->editor == &leaving)
            return nullptr;
    return &makePlaceholderTrack().editor;
}

// Sequence tracks come first, then provisional ones, then the placeholder. Provisional slots can
// be empty and are passed over.
std::vector<MainComponent*> ARADocumentController::getTrackEditors() const
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    std::vector<MainComponent*> editors;
    for (const auto& [sequence, track] : trackMap)
        editors.push_back (&track->editor);
    for (const auto& [renderer, track] : provisionalTracks)
        if (track != nullptr)
            editors.push_back (&track->editor);
    if (placeholderTrack != nullptr)
        editors.push_back (&placeholderTrack->editor);
    return editors;
}

// The editor passed as leftOut is not updated, but the switcher is laid out for the whole project
// in either case.
void ARADocumentController::notifyTrackEditors (const MainComponent* leftOut)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    for (auto* editor : getTrackEditors())
        if (editor != leftOut)
            editor->updateRefTracks();
    TrackSwitcher::get().layOut (getProjectKey());
}

//==================================================================================================
void ARADocumentController::doDestroyPlaybackRenderer (HostPlaybackRenderer*)
{
    for (const auto& [sequence, track] : trackMap)
        track->rebuildRenderingIfUnbound();
}

void ARADocumentController::doDestroyEditorRenderer (HostEditorRenderer* renderer)
{
    // A renderer of another class casts to null, and erasing a key that is not in the map does
    // nothing.
    provisionalTracks.erase (dynamic_cast<ARAEditorRenderer*> (renderer));
}

// Editing has ended, so sources gathered meanwhile are queued first; then the tracks ask for their
// analyses and catch up with their sources.
void ARADocumentController::didEndEditing()
{
    startPendingAnalyses();
    for (const auto& [sequence, track] : trackMap)
    {
        track->requestAnalyses();
        track->syncWithAudioSources();
        // Taking the refresh also asks whether one was put off, so the panel is redrawn only for
        // tracks that need it.
        if (track->editor.takeDeferredRefresh())
            track->editor.getTrackPanel().arrangementChanged (true, false, false);
    }
    notifyTrackEditors();
}

void ARADocumentController::deleteTracks()
{
    // Set before the first track goes, so that fallbackEditorFor returns null during the teardown
    // and does not build a new placeholder.
    deletingTracks = true;
    provisionalTracks.clear();
    // Out of the map under the write side first, so that no reader finds a track being deleted.
    decltype (trackMap) tracks;
    {
        const juce::ScopedWriteLock sl (trackMapLock);
        tracks.swap (trackMap);
    }
    // The tracks are destroyed outside the lock, each after the switcher has let go of its editor.
    for (auto& [sequence, track] : tracks)
    {
        TrackSwitcher::get().removeTrack (getProjectKey(), track->editor);
        track.reset();
    }
    placeholderTrack.reset();
}

//==================================================================================================
void ARADocumentController::startPendingAnalyses()
{
    if (pendingSources.empty())
        return;

    for (auto it = pendingSources.begin(); it != pendingSources.end();)
    {
        auto* source = *it;
        // Without sample access the source stays in the set and is tried again at the next call,
        // for example from didEnableAudioSourceSamplesAccess.
        if (! source->sampleAccessEnabled.load() || getAudioAccess() == nullptr)
        {
            ++it;
            continue;
        }

        const auto key = source->persistentId.toStdString();
        if (! PitchTrackTask::hasCachedResult (key) && PitchTrackTask::getInstance() != nullptr)
        {
            PitchTrackResult request;
            auto reader = std::make_unique<AraSourceReader> (this, *getAudioAccess(), *source);
            request.araAudioSource = source;
            request.sourceKey = source->persistentId;
            request.araDocumentController = &progressReports;
            request.reader = reader.release();   // the task owns the request's reader
            PitchTrackTask::queueAnalysis (request);
        }
        // A source whose result is already cached, say from an archive, leaves the set without a
        // job. The returned iterator keeps the loop valid after the erase.
        it = pendingSources.erase (it);
    }

    PitchTrackTask::startPendingJobs();
}

// On enabling, waiting analyses start and the source's readers get their host reader back; on
// disabling, its job is cancelled before those readers are withdrawn.
void ARADocumentController::didEnableAudioSourceSamplesAccess (HostAudioSource& source, bool enable)
{
    if (enable)
    {
        startPendingAnalyses();
        for (const auto& [sequence, track] : trackMap)
        {
            track->requestAnalyses();
            track->syncWithAudioSources();
        }
        for (auto* reader : sourceReaders)
            if (reader->getAudioSource() == &source)
                reader->installHostReader();
        return;
    }

    // A cancelled job has given no result, so its source becomes pending again and is queued anew
    // once access returns.
    if (PitchTrackTask::cancelSourceJob (&source, &progressReports))
        pendingSources.insert (&source);
    for (auto* reader : sourceReaders)
        if (reader->getAudioSource() == &source)
            reader->withdrawHostReader();
}

} // namespace harlune
