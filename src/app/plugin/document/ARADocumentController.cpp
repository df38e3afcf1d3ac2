/*
 * Ties a host document's lifetime and edit callbacks to the plug-in's tracks, analysis jobs and
 * analysis registry. Construction registers the project properties and the track switcher under
 * the controller's address; destruction removes the tracks, then cancels the remaining jobs. In
 * between, added sources go through the pending set to analysis, and host objects about to change
 * or go are detached from jobs, tracks and registry while their pointers and ids are still valid.
 * Jobs are addressed by source together with this document's progress reports.
 */
#include "app/plugin/document/ARADocumentController.h"

#include "analysis/AnalysisResultRegistry.h"
#include "analysis/PitchTrackTask.h"
#include "app/plugin/document/ARAAudioModification.h"
#include "app/plugin/document/ARAFactoryConfig.h"
#include "app/plugin/document/ARARoles.h"
#include "app/plugin/document/ARATrack.h"
#include "app/plugin/document/ARATrackChooserInfo.h"
#include "app/shared/SharedObjects.h"
#include "foundation/GlobalPropertiesFile.h"
#include "foundation/ThreadRoles.h"
#include "model/ProjectProperties.h"
#include "session/intake/HostTrackBinding.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/editor/TrackSwitcher.h"

namespace harlune
{

ARADocumentController::SharedObjectsUse::SharedObjectsUse()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    acquireSharedObjects();
}

ARADocumentController::SharedObjectsUse::~SharedObjectsUse()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    releaseSharedObjects();
}

ARADocumentController::ARADocumentController (HostAudioAccess* audioAccess, HostModelUpdates* modelUpdates,
                                              HostPlaybackControl* playbackControl)
    : HostDocumentController (audioAccess, modelUpdates, playbackControl),
      settings (&GlobalPropertiesFile::getOrCreateInstance()),
      algorithm { "Vocals", "Vocals" },
      progressReports (getNotificationQueue())
{
    // The key is this object's address, so it is already usable here and stays the same until
    // destruction.
    ProjectProperties::create (getProjectKey());
    // The document's track switcher, before its first track.
    installAraTrackInfoForSwitcher();
    TrackSwitcher::get().createForDocument (getProjectKey());
}

// The body runs before any member is destroyed, so the reader set, the timelines and the progress
// reports still exist while tracks and jobs let go of them. Cancelling repeats for each source
// until the call returns false, so one source may have more than one job to end.
ARADocumentController::~ARADocumentController()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    deleteTracks();
    // The analysis jobs of this document hold readers registered with it.
    for (auto* source : getAudioSources())
        while (PitchTrackTask::cancelSourceJob (source, &progressReports))
        {
        }
}

namespace
{
    /** Whether the editor belongs to a host document's track. */
    bool isHostTrackEditor (AnalysisResultRegistry::EditorHandle handle)
    {
        // The handle is only compared with the live editors and never dereferenced, so one whose
        // editor is gone simply gives false. The cast then tells a host document's track from
        // other plug-in bases.
        if (auto* manager = MainComponentManager::getInstance())
            for (auto* editor : manager->getEditors())
                if (editor == handle)
                    return dynamic_cast<ARATrack*> (editor->getPluginBase()) != nullptr;
        return false;
    }
}

//==================================================================================================
std::unique_ptr<HostAudioModification> ARADocumentController::doCreateAudioModification (
    HostAudioSource&, const juce::String&, const HostAudioModification* modificationToClone)
{
    auto modification = std::make_unique<ARAAudioModification>();
    modification->cloneOrigin = modificationToClone;

    // The copy is filed under the new modification's own key, so the object has to be allocated
    // first. The predicate lets the registry recognise editors of host document tracks. Without a
    // registry the clone still carries its origin pointer.
    if (modificationToClone != nullptr)
        if (auto* registry = AnalysisResultRegistry::getInstance())
            registry->keepCopyForClone (hostObjectKey (modificationToClone), hostObjectKey (modification.get()),
                                        [] (AnalysisResultRegistry::EditorHandle editor)
                                        { return isHostTrackEditor (editor); });
    return modification;
}

std::unique_ptr<HostPlaybackRenderer> ARADocumentController::doCreatePlaybackRenderer()
{
    return std::make_unique<ARAPlaybackRenderer> (*this);
}

std::unique_ptr<HostEditorRenderer> ARADocumentController::doCreateEditorRenderer()
{
    return std::make_unique<ARAEditorRenderer> (*this);
}

std::unique_ptr<HostEditorView> ARADocumentController::doCreateEditorView()
{
    return std::make_unique<ARAEditorView> (*this);
}

void ARADocumentController::willBeginEditing()
{
    // Each editing cycle starts neutral; otherwise a -1 left from an earlier cycle would make an
    // ordinary removal look like an undo step.
    undoHistoryDirection = 0;
}

void ARADocumentController::willDeactivateAudioModificationForUndoHistory (HostAudioModification&, bool deactivate)
{
    // The last call in a cycle decides: deactivating one modification and then reactivating
    // another leaves +1.
    undoHistoryDirection = deactivate ? -1 : 1;
}

void ARADocumentController::willDestroyAudioModification (HostAudioModification& modification)
{
    // The search does not stop at the first match, because several tracks may know the same
    // modification and none may keep its pointer.
    for (const auto& [sequence, track] : trackMap)
        if (track->knowsModification (&modification))
            track->removeAudioModification (&modification);
    if (auto* registry = AnalysisResultRegistry::getInstance())
        registry->removeHostKey (hostObjectKey (&modification));
}

//==================================================================================================
void ARADocumentController::didAddAudioSourceToDocument (HostAudioSource& source)
{
    // The source must be in the set before the call, which works through the pending sources. If
    // the host gives no sample access yet, it stays there for a later attempt.
    pendingSources.insert (&source);
    startPendingAnalyses();
}

void ARADocumentController::willUpdateAudioSourceProperties (HostAudioSource& source,
                                                             const HostAudioSourceProperties& newProperties)
{
    // A missing id means the host is not changing it, and an equal one needs no move.
    if (! newProperties.persistentId.has_value() || *newProperties.persistentId == source.persistentId)
        return;
    // This runs before the update, so the source still holds the old id: going from "a" to "b",
    // the analysis moves from "a" to "b". Afterwards the old id could no longer be read from the
    // source.
    PitchTrackTask::rekeySource (source.persistentId.toStdString(), newProperties.persistentId->toStdString(),
                                 &progressReports);
}

void ARADocumentController::willRemoveAudioSourceFromDocument (HostAudioSource& source)
{
    PitchTrackTask::cancelSourceJob (&source, &progressReports);
    // Erasing does nothing if the source has already left the set; a pointer left behind would be
    // used by the next start of pending analyses.
    pendingSources.erase (&source);
}

void ARADocumentController::willDeactivateAudioSourceForUndoHistory (HostAudioSource& source, bool)
{
    // The job is cancelled whether the source is being deactivated or reactivated, and the pending
    // set is left as it is.
    PitchTrackTask::cancelSourceJob (&source, &progressReports);
}

//==================================================================================================
ARADocumentController* ARAFactoryConfig::createDocumentController (HostAudioAccess* audioAccess,
                                                                   HostModelUpdates* modelUpdates,
                                                                   HostPlaybackControl* playbackControl)
{
    // Ownership passes to the caller as a raw pointer, to be given back through
    // destroyDocumentController.
    return new ARADocumentController (audioAccess, modelUpdates, playbackControl);
}

void ARAFactoryConfig::destroyDocumentController (ARADocumentController* controller)
{
    delete controller;
}

} // namespace harlune
