/*
 * Keeps one track of a host document in step with its region sequence and links its editor to the
 * document controller. A region brings in its audio modification, which either adopts an analysis
 * from the registry or waits until requestAnalyses queues it in the editor. Waiting modifications
 * and known ones are held in separate sets, each with a matching set of persistent ids, and
 * analysedView is a copy of the known set. Changes travel the other way through the controller's
 * notification queue. Most methods accept a missing controller and then do nothing or return an
 * empty answer.
 */
#include "app/plugin/document/ARATrack.h"

#include "analysis/AnalysisResultRegistry.h"
#include "app/plugin/document/ARAAudioModification.h"
#include "app/plugin/document/ARADocumentController.h"
#include "app/plugin/document/ARATrackRecord.h"
#include "foundation/GlobalPropertiesFile.h"
#include "foundation/ThreadRoles.h"
#include "platform/HostText.h"
#include "session/HostPlaybackRequests.h"
#include "session/intake/TrackSourceIntake.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/editor/TrackSwitcher.h"

#include <algorithm>

namespace harlune
{

namespace
{
    // Both the controller and its settings may be null; the base class then gets null properties.
    juce::PropertiesFile* settingsOf (ARADocumentController* controller)
    {
        auto* settings = controller != nullptr ? controller->getSettings() : nullptr;
        return settings != nullptr ? &settings->getProperties() : nullptr;
    }

    /** The editor of an ARA track whose sequence has the order index (a track without sequence
        for -1). */
    bool isEditorOfTrackWithOrderIndex (AnalysisResultRegistry::EditorHandle handle, int32_t orderIndex)
    {
        auto* manager = MainComponentManager::getInstance();
        if (manager == nullptr)
            return false;
        // The handle is only compared with the manager's current editors, so a handle whose editor
        // is no longer listed gives false.
        for (auto* editor : manager->getEditors())
            if (editor == handle)
                if (auto* track = dynamic_cast<ARATrack*> (editor->getPluginBase()))
                    return track->getOrderIndex() == orderIndex;
        return false;
    }

    /** The analysis the registry has for a modification: one kept with the registry's current
        order index, else one recorded by the editor of a track with that order index, else the
        first recorded one. */
    const TrackAnalysis* findRegisteredAnalysis (const AnalysisResultRegistry& registry, const HostAudioModification* modification)
    {
        if (modification == nullptr)
            return nullptr;
        const auto key = hostObjectKey (modification);
        const auto current = registry.selectedRegionSequence;

        // A kept record must match the current order index as well as the host key; one kept under
        // another index is passed over.
        for (const auto& kept : registry.getKeptRecords())
            if (kept.hostKey == key && kept.regionSequence == current && kept.record != nullptr)
                return kept.record.get();

        const TrackAnalysis* first = nullptr;
        for (const auto& pending : registry.getPendingRecords())
        {
            if (pending.hostKey != key || pending.record == nullptr)
                continue;
            // A match on the order index wins even over an earlier record. With current index 1
            // and pending records from tracks 2 and 1, the second is returned; without a track 1,
            // the first is.
            if (isEditorOfTrackWithOrderIndex (pending.editor, current))
                return pending.record.get();
            if (first == nullptr)
                first = pending.record.get();
        }
        return first;
    }
}

ARATrack::ARATrack (ARADocumentController* controller, HostRegionSequence* sequence)
    : ARATrackFields (controller),
      PluginBase (nullptr, settingsOf (controller))
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // The sequence is set before its name and colour are read, and the editor is bound before it
    // is told of them. Regions the sequence already has are not taken in here; setRegionSequence
    // does that.
    regionSequence = sequence;
    isAra = 1;
    bindEditor();
    takeSequenceNameAndColour();
}

ARATrack::~ARATrack()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // The editor goes with the per-track base, still bound: its records are the registry's.
}

void ARATrack::bindEditor()
{
    editor.setHostDocumentBinding (this);
    editor.rebuildShortcutEntries();
}

void ARATrack::takeSequenceNameAndColour()
{
    if (regionSequence == nullptr)
        return;

    // Name and colour are optional, and a missing one leaves the present value alone. For Logic
    // Pro the name is stripped of the host's decorations and the colour is not taken over.
    if (regionSequence->name.has_value())
    {
        auto name = *regionSequence->name;
        if (hostKind == HostKind::logicPro)
            stripHostTrackNameDecorations (name);
        displayName = name;
        hostTrackName = name;
        editor.trackNameOrColorChanged();
    }

    if (regionSequence->colour.has_value() && hostKind != HostKind::logicPro)
    {
        colour = argbForHostColour (*regionSequence->colour);
        hostTrackColour = (int32_t) colour;
        editor.trackNameOrColorChanged();
    }
}

void ARATrack::setDisplayNameFromHost (const juce::String& name)
{
    // The text is stored as given; decorations are stripped only in takeSequenceNameAndColour.
    displayName = name;
    hostTrackName = name;
    editor.trackNameOrColorChanged();
}

void ARATrack::setColourFromHost (uint32_t argb)
{
    colour = argb;
    hostTrackColour = (int32_t) argb;
    editor.trackNameOrColorChanged();
}

//==================================================================================================
void ARATrack::setRegionSequence (HostRegionSequence* sequence)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    regionSequence = sequence;
    // A null sequence only detaches the track: its regions, modifications, name and colour stay as
    // they were.
    if (sequence == nullptr)
        return;

    // The stored state goes in before the sequence's name and colour, so what the host supplies is
    // applied last.
    applyStoredStateForOrderIndex (*this, sequence->orderIndex);
    takeSequenceNameAndColour();

    if (documentController != nullptr)
        for (auto* region : documentController->getPlaybackRegionsOf (*sequence))
        {
            bool placed = false;
            {
                // The lock covers the look-up alone and is released before addPlaybackRegion,
                // which calls into the registry and the editor.
                const juce::ScopedReadLock sl (regionLock);
                placed = placedRegions.count (region) != 0;
            }
            if (! placed)
                addPlaybackRegion (region);
        }

    // addPlaybackRegion requests analyses before it adds its own modification to the waiting set,
    // so the last region's modification would stay unqueued without this call. Placing follows,
    // once everything has been requested.
    requestAnalyses();
    syncWithAudioSources();
}

void ARATrack::addPlaybackRegion (HostPlaybackRegion* region)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // This queues what earlier calls left waiting. The modification of this region can only be
    // queued by a later request.
    requestAnalyses();
    if (region == nullptr)
        return;
    pendingRegions.insert (region);

    auto* modification = region->audioModification;
    // A second region of the same modification stops here: the region is pending, but its
    // modification is neither adopted nor queued twice.
    if (modification == nullptr || knowsModification (modification) || awaitingModifications.count (modification) != 0)
        return;

    auto* registry = AnalysisResultRegistry::getInstance();
    const auto orderIndex = getOrderIndex();
    bool parked = false;
    if (registry != nullptr && orderIndex != -1)
    {
        int entries = 0;
        bool sameOrder = false;
        for (const auto& kept : registry->getKeptRecords())
            if (kept.hostKey == hostObjectKey (modification))
            {
                ++entries;
                sameOrder = sameOrder || kept.regionSequence == orderIndex;
            }
        // Parked means exactly one kept record for the modification, whatever its index, or one
        // with this track's index. For a track with index 2, a single record under 0 counts as
        // parked; two records under 0 and 1 do not. A track without an index is never parked.
        parked = entries == 1 || sameOrder;
    }

    auto* araModification = dynamic_cast<ARAAudioModification*> (modification);
    const bool isClone = araModification != nullptr && araModification->cloneOrigin != nullptr;

    // Adoption is tried only for a modification that is not parked and has a registered analysis
    // or a clone origin. A parked one goes to the waiting set instead.
    if (! parked && registry != nullptr
        && (findRegisteredAnalysis (*registry, modification) != nullptr || isClone)
        && adoptExistingAnalysis (*modification))
        return;

    // adoptExistingAnalysis can mark the modification known and still return false when the editor
    // gives a negative id, so the test is repeated before it is put among the waiting.
    if (! knowsModification (modification))
    {
        awaitingModifications.insert (modification);
        awaitingModificationIds.insert (modification->persistentId);
    }
    // The link to the clone's origin is dropped once adoption has been passed by; from here the
    // analysis comes through requestAnalyses.
    if (araModification != nullptr)
        araModification->cloneOrigin = nullptr;
}

bool ARATrack::adoptExistingAnalysis (HostAudioModification& modification)
{
    auto* registry = AnalysisResultRegistry::getInstance();
    if (registry == nullptr)
        return false;

    auto* araModification = dynamic_cast<ARAAudioModification*> (&modification);
    // A clone is looked up under its origin's key, since the registry may hold nothing under its
    // own. If C was cloned from B and B from A, the search tries B, then A, and goes no further.
    const HostAudioModification* origin = araModification != nullptr && araModification->cloneOrigin != nullptr
                                              ? araModification->cloneOrigin
                                              : &modification;
    const auto* found = findRegisteredAnalysis (*registry, origin);
    if (found == nullptr)
        if (const auto* originOfOrigin = dynamic_cast<const ARAAudioModification*> (origin);
            originOfOrigin != nullptr && originOfOrigin->cloneOrigin != nullptr)
            found = findRegisteredAnalysis (*registry, originOfOrigin->cloneOrigin);
    if (found == nullptr)
        return false;

    // A copy: the found record stays where it is (the intake's queuing may drop kept records).
    const TrackAnalysis analysis (*found);
    // Recorded as known before the editor is called, so that knowsModification,
    // listsModificationId and analysedView already include it during the adoption.
    knownModifications.insert (&modification);
    knownModificationIds.insert (modification.persistentId);
    refreshAnalysedView();
    const int32_t id = editor.adoptHostAnalysis (modification, modification.persistentId, analysis);
    editor.markDocumentChanged (id, true);
    if (araModification != nullptr)
        araModification->cloneOrigin = nullptr;
    return id >= 0;
}

void ARATrack::requestAnalyses()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    auto* registry = AnalysisResultRegistry::getInstance();
    std::vector<HostAudioModification*> modifications;
    juce::StringArray ids, sourceIds;

    for (auto* modification : awaitingModifications)
    {
        // A queued modification stays in the waiting set until markModificationHandled,
        // forgetSource or removeAudioModification takes it out; this test keeps it from being
        // queued again meanwhile.
        if (knowsModification (modification))
            continue;
        // In Studio One, the track with index 0 leaves alone a modification that has a kept record
        // under another index. A record under 3 keeps it waiting; one under 0 alone lets it be
        // queued.
        if (hostKind == HostKind::studioOne && getOrderIndex() == 0 && registry != nullptr)
        {
            const auto key = hostObjectKey (modification);
            const bool parkedElsewhere = std::any_of (registry->getKeptRecords().begin(), registry->getKeptRecords().end(),
                                                      [key] (const auto& kept)
                                                      { return kept.hostKey == key && kept.regionSequence != 0; });
            if (parkedElsewhere)
                continue;
        }
        // The three lists run in parallel. A modification without a source adds an empty id, so
        // that the indices still match.
        modifications.push_back (modification);
        ids.add (modification->persistentId);
        sourceIds.add (modification->audioSource != nullptr ? modification->audioSource->persistentId : juce::String());
    }

    if (modifications.empty())
        return;
    // The known set is updated and the editor called only after the walk over
    // awaitingModifications has ended, because markModificationHandled and forgetSource erase from
    // that set and could invalidate the iteration.
    for (auto* modification : modifications)
    {
        knownModifications.insert (modification);
        knownModificationIds.insert (modification->persistentId);
    }
    refreshAnalysedView();
    editor.queueModificationAnalyses (modifications, ids, sourceIds);
    editor.processPendingAnalyses();
}

void ARATrack::markModificationHandled (HostAudioModification* modification, const juce::String& persistentId)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // Only the waiting sets shrink; the modification stays known if it was. The id is passed
    // separately, so the modification is not dereferenced.
    awaitingModifications.erase (modification);
    awaitingModificationIds.erase (persistentId);
}

void ARATrack::syncWithAudioSources()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // Analyses that arrived meanwhile (restored from the host's archive, or cached) are taken in
    // first; then the intake places what it can (known modification, readable source) and builds
    // the clips.
    if (editor.getSession().hasPendingSources())
        editor.processPendingAnalyses();
    else
        editor.placeWaitingRegions();
}

void ARATrack::removeAudioModification (HostAudioModification* modification)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (modification == nullptr)
        return;
    // The editor drops the source first, while the modification is still listed as known.
    editor.removeModificationSource (*modification);
    knownModifications.erase (modification);
    knownModificationIds.erase (modification->persistentId);
    awaitingModifications.erase (modification);
    refreshAnalysedView();
}

void ARATrack::removePlaybackRegion (HostPlaybackRegion* region)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (region == nullptr)
        return;
    editor.removeRegionClip (*region);
    {
        // placedRegions is changed under the write lock that pairs with the read lock in
        // setRegionSequence. The editor's clip is removed before the lock is taken, so no editor
        // call runs inside it.
        const juce::ScopedWriteLock sl (regionLock);
        placedRegions.erase (region);
    }
    pendingRegions.erase (region);
}

void ARATrack::notifyNotesChanged (bool refreshEditorsNow, bool allSources)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (documentController == nullptr)
        return;
    // LUNA gets a single document-level change instead of content changes per modification and
    // region, and the editors are not refreshed on this path, whatever refreshEditorsNow says.
    if (hostKind == HostKind::luna)
    {
        documentController->setDocumentDataChanged();
        return;
    }

    notifyAllModificationsChanged (HostContentUnchanged::everythingChanged);
    // This reaches beyond the track to the modifications of every source in the document, so a
    // modification the track knows may be posted a second time.
    if (allSources)
        notifyEverySourcesModifications (HostContentUnchanged::everythingChanged);
    if (refreshEditorsNow)
        documentController->notifyTrackEditors();
}

void ARATrack::rebuildRenderingIfUnbound()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // Rendering is prepared only in the standalone wrapper, with a processor present and the
    // editor not bound to this track; otherwise the call has no effect.
    if (editor.getHostDocumentBinding() == this || processor == nullptr
        || processor->wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        return;
    // The playback lock is taken before the document lock, and both are held while rendering is
    // prepared. Code that needs both must keep this order, or two threads can deadlock.
    const juce::ScopedLock playback (editor.getPlaybackLock());
    const juce::ScopedLock document (editor.getDocumentLock());
    editor.prepareTrackRendering();
}

//==================================================================================================
bool ARATrack::knowsModification (const HostAudioModification* modification) const
{
    // The set stores non-const pointers, so the cast is needed for the look-up; the object itself
    // is not touched.
    return knownModifications.count (const_cast<HostAudioModification*> (modification)) != 0;
}

bool ARATrack::listsModificationId (const juce::String& persistentId) const
{
    // The ids are compared by text, so this also answers for a modification whose host object has
    // gone while its id is still listed.
    return awaitingModificationIds.count (persistentId) != 0 || knownModificationIds.count (persistentId) != 0;
}

void ARATrack::addKnownModification (HostAudioModification* modification)
{
    // The modification must not be null: its persistent id is read below.
    knownModifications.insert (modification);
    knownModificationIds.insert (modification->persistentId);
    refreshAnalysedView();
}

bool ARATrack::hasSourceFor (const HostAudioModification* modification) const
{
    // This asks the editor, not the known set: a modification is known as soon as its analysis is
    // requested, which can be before the editor has a source for it.
    return editor.hasSourceForHostKey (hostObjectKey (modification));
}

bool ARATrack::hasClipFor (const HostPlaybackRegion* region) const
{
    return editor.hasClipForRegionKey (hostObjectKey (region));
}

void ARATrack::refreshAnalysedView()
{
    // The view is rebuilt whole from the known set, so each change to knownModifications must be
    // followed by this call or the view goes stale.
    analysedView.clear();
    analysedView.insert (knownModifications.begin(), knownModifications.end());
}

//==================================================================================================
// HostTrackBinding

void ARATrack::forgetSource (uint64_t hostKey, const juce::String& persistentId)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // The two are forgotten each on its own: a modification the host destroyed leaves its id
    // waiting, and that id must not outlive its analysis.
    for (auto it = awaitingModifications.begin(); it != awaitingModifications.end(); ++it)
        if (hostObjectKey (*it) == hostKey)
        {
            // Erasing invalidates the iterator, so the loop has to end here.
            awaitingModifications.erase (it);
            break;
        }
    awaitingModificationIds.erase (persistentId);
}

void ARATrack::notifyTrackEditors()
{
    if (documentController != nullptr)
        documentController->notifyTrackEditors();
}

void ARATrack::notifyPlaybackRegionContentChanged (const HostPlaybackRegion& region, uint32_t unchangedFlags)
{
    if (documentController != nullptr)
        documentController->getNotificationQueue().postPlaybackRegionContentChanged (region, unchangedFlags);
}

void ARATrack::notifyAudioModificationContentChanged (const HostAudioModification& modification, uint32_t unchangedFlags)
{
    if (documentController != nullptr)
        documentController->getNotificationQueue().postAudioModificationContentChanged (modification, unchangedFlags);
}

void ARATrack::notifyAudioSourceContentChanged (const HostAudioSource& source, uint32_t unchangedFlags)
{
    if (documentController != nullptr)
        documentController->getNotificationQueue().postAudioSourceContentChanged (source, unchangedFlags);
}

std::unique_ptr<AraSourceReader> ARATrack::createSourceReader (HostAudioSource& source)
{
    // The reader takes the audio access by reference, so both pointers are tested before it is
    // made; without them the caller gets null.
    if (documentController == nullptr || documentController->getAudioAccess() == nullptr)
        return nullptr;
    return std::make_unique<AraSourceReader> (documentController, *documentController->getAudioAccess(), source);
}

//==================================================================================================
// HostDocumentBinding

HostPlaybackControl* ARATrack::getPlaybackControl()
{
    return documentController != nullptr ? documentController->getPlaybackControl() : nullptr;
}

void ARATrack::requestHostPlaybackPosition (bool whilePlaying, float seconds)
{
    // The namespace is spelled out because the member of the same name would hide the free
    // function. The playback control may be null and is passed on as it is.
    harlune::requestHostPlaybackPosition (getPlaybackControl(), hostKind, whilePlaying, seconds);
}

void ARATrack::notifyOtherEditors()
{
    if (documentController != nullptr)
        documentController->notifyTrackEditors (&editor);
}

std::vector<MainComponent*> ARATrack::getDocumentEditors()
{
    return documentController != nullptr ? documentController->getTrackEditors() : std::vector<MainComponent*> {};
}

uint64_t ARATrack::getDocumentKey() const
{
    // 0 stands for a track without a document controller.
    return documentController != nullptr ? documentController->getProjectKey() : 0;
}

//==================================================================================================
// HostDocumentChanges

bool ARATrack::notifyTrackSourceChanged (int32_t sourceId, uint32_t unchangedFlags)
{
    const auto hostKey = editor.getSession().findHostKeyOfSource (sourceId);
    // False means that no notification was posted: the source has no host key, there is no
    // controller, or no known modification has that key.
    if (! hostKey || documentController == nullptr)
        return false;
    for (auto* modification : knownModifications)
    {
        if (hostObjectKey (modification) != *hostKey)
            continue;
        notifyAudioModificationContentChanged (*modification, unchangedFlags);
        // The regions come from the controller by modification, not from this track's own sets, so
        // regions of the modification on other tracks are notified too.
        for (auto* region : documentController->getPlaybackRegionsOf (*modification))
            notifyPlaybackRegionContentChanged (*region, unchangedFlags);
        return true;
    }
    return false;
}

void ARATrack::notifyAllModificationsChanged (uint32_t unchangedFlags)
{
    if (documentController == nullptr)
        return;
    for (auto* modification : knownModifications)
    {
        notifyAudioModificationContentChanged (*modification, unchangedFlags);
        for (auto* region : documentController->getPlaybackRegionsOf (*modification))
            notifyPlaybackRegionContentChanged (*region, unchangedFlags);
    }
}

void ARATrack::notifyEverySourcesModifications (uint32_t unchangedFlags)
{
    if (documentController == nullptr)
        return;
    // Only the modifications are posted here; their playback regions are not, unlike in
    // notifyAllModificationsChanged.
    for (auto* source : documentController->getAudioSources())
        for (auto* modification : documentController->getAudioModificationsOf (*source))
            notifyAudioModificationContentChanged (*modification, unchangedFlags);
}

void ARATrack::recordChangeDue()
{
    if (documentController != nullptr)
        documentController->setDocumentDataChanged();
}

void ARATrack::sendPendingNotifications()
{
    // The host collects the content changes at its next model update; what can happen now is the
    // refresh of the document's editors and its track switcher.
    if (documentController != nullptr)
        documentController->notifyTrackEditors();
}

} // namespace harlune
