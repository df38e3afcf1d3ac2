// The document controller's region-sequence and playback-region hooks: one track per sequence,
// a clip per placed region, and a removed track's state carried across an undo.

#include "app/plugin/document/ARADocumentController.h"

#include "analysis/AnalysisResultRegistry.h"
#include "app/plugin/document/ARATrack.h"
#include "app/plugin/document/ARATrackRecord.h"
#include "platform/HostText.h"
#include "session/intake/TrackSourceIntake.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/editor/TrackSwitcher.h"

namespace harlune
{

// Binds the new sequence to a track. A waiting placeholder is reused before a new track is made,
// so an editor already on show lives on as the sequence's own.
void ARADocumentController::didAddRegionSequenceToDocument (HostRegionSequence& sequence)
{
    ARATrack* added = nullptr;
    if (placeholderTrack != nullptr)
    {
        // The move leaves placeholderTrack empty, so the next sequence gets a track of its own and
        // makePlaceholderTrack can build a fresh one when needed.
        auto track = std::move (placeholderTrack);
        track->setRegionSequence (&sequence);
        // The bare pointer stays good after insertTrack, because only ownership moves and the
        // track itself stays where it is.
        added = track.get();
        insertTrack (sequence, std::move (track));
    }
    else
    {
        auto track = std::make_unique<ARATrack> (this, &sequence);
        added = track.get();
        insertTrack (sequence, std::move (track));
        applyStoredStateForOrderIndex (*added, sequence.orderIndex);
    }

    // Counterpart of the stash in willRemoveRegionSequenceFromDocument, which is filled when the
    // direction is -1 and read back here when it is 1. An order index of -1 is not used as a key.
    if (undoHistoryDirection == 1 && sequence.orderIndex != -1)
        restoreStashedTrack (*added);

    updateMusicalContextTimelines (nullptr);
}

// The order matters: the state and the editor's records are saved while the track is alive, the
// switcher lets go of the editor, the track leaves the map, and only then is it destroyed.
void ARADocumentController::willRemoveRegionSequenceFromDocument (HostRegionSequence& sequence)
{
    auto* track = findTrackForRegionSequence (&sequence);
    if (track == nullptr)
        return;

    if (undoHistoryDirection == -1 && sequence.orderIndex != -1)
        stashTrackForUndo (*track);

    // Needs the live editor, so it has to run before the track is taken out and reset.
    if (auto* registry = AnalysisResultRegistry::getInstance())
        registry->keepEditorRecords (&track->editor, sequence.orderIndex);

    TrackSwitcher::get().removeTrack (getProjectKey(), track->editor);
    auto removed = takeTrack (sequence);
    removed.reset();   // after the write side is released: the editor's teardown posts and waits
}

// Writes the whole track into memory under its order index. A second removal at the same index
// replaces the earlier state.
void ARADocumentController::stashTrackForUndo (ARATrack& track)
{
    auto* manager = MainComponentManager::getInstance();
    if (manager == nullptr)
        return;
    juce::MemoryOutputStream out;
    writeTrackDocument (track, out);
    manager->removedTrackStates[track.getOrderIndex()] = out.getMemoryBlock();
}

// Looks for a stashed state under the track's present order index and leaves the track as it is if
// there is none.
void ARADocumentController::restoreStashedTrack (ARATrack& track)
{
    auto* manager = MainComponentManager::getInstance();
    if (manager == nullptr)
        return;
    auto& stash = manager->removedTrackStates;
    const auto entry = stash.find (track.getOrderIndex());
    if (entry == stash.end())
        return;
    {
        // The stream reads the stashed bytes in place, so the inner scope ends it before the entry
        // that owns them is erased.
        juce::MemoryInputStream in (entry->second, false);
        (void) readTrackDocument (track, in);
    }
    // A stash is used once: the entry goes whether or not the read succeeded, so a later track at
    // this index does not pick up the same state.
    stash.erase (entry);
}

// Runs before the host's change takes effect, so sequence still holds the old values and
// newProperties the new ones.
void ARADocumentController::willUpdateRegionSequenceProperties (HostRegionSequence& sequence,
                                                                const HostRegionSequence& newProperties)
{
    auto* track = findTrackForRegionSequence (&sequence);
    if (track == nullptr)
        return;
    const auto host = detectHostKind();

    // A name that is absent or not valid UTF-8 counts as empty.
    auto name = newProperties.name.value_or (juce::String());
    if (name != track->getDisplayName())
    {
        if (host == HostKind::logicPro)
            stripHostTrackNameDecorations (name);
        track->setDisplayNameFromHost (name);
    }

    // Logic Pro's colours are left out altogether; elsewhere the colour is set only when its
    // converted value differs from the track's.
    if (newProperties.colour.has_value() && host != HostKind::logicPro)
        if (const auto argb = argbForHostColour (*newProperties.colour); argb != track->getColour())
            track->setColourFromHost (argb);

    // Archive entries are keyed by order index, so moving a track changes what has to be saved.
    // LUNA gets this as a document data change, other hosts as a change notice for the track's
    // modifications, with their content marked as unchanged.
    if (newProperties.orderIndex != sequence.orderIndex)
    {
        if (host == HostKind::luna)
            setDocumentDataChanged();
        else
            track->notifyAllModificationsChanged (HostContentUnchanged::everythingChanged);
    }
}

//==================================================================================================
void ARADocumentController::didAddPlaybackRegionToRegionSequence (HostRegionSequence& sequence,
                                                                  HostPlaybackRegion& region)
{
    if (auto* track = findTrackForRegionSequence (&sequence))
        track->addPlaybackRegion (&region);
    updateMusicalContextTimelines (nullptr);
}

// Passes a region's new times, fades or name on to its clip, and returns early when none of them
// differs, which spares the clip an update for changes it does not show.
void ARADocumentController::willUpdatePlaybackRegionProperties (HostPlaybackRegion& region,
                                                                 const HostPlaybackRegion& newProperties)
{
    auto* track = findTrackForRegionSequence (region.regionSequence);
    if (track == nullptr)
        return;

    // An absent name counts as empty, so going from no name to an empty one is not a change.
    const auto oldName = region.name.value_or (juce::String());
    const auto newName = newProperties.name.value_or (juce::String());
    if (newProperties.startInPlaybackTime == region.startInPlaybackTime
        && newProperties.durationInPlaybackTime == region.durationInPlaybackTime
        && newProperties.startInModificationTime == region.startInModificationTime
        && newProperties.durationInModificationTime == region.durationInModificationTime
        && newProperties.contentBasedFadeAtHead == region.contentBasedFadeAtHead
        && newProperties.contentBasedFadeAtTail == region.contentBasedFadeAtTail && newName == oldName)
        return;

    // The new times over the region's own modification and source.
    auto updated = newProperties;
    // Both pointers are overwritten before the playback rate is worked out, so the rate and the
    // clip never depend on what newProperties holds in them.
    updated.audioModification = region.audioModification;
    updated.regionSequence = region.regionSequence;
    track->editor.updateRegionClip (region, updated, regionPlaybackRate (updated));
}

// The timelines wait for this hook because the region still holds its old times while
// willUpdatePlaybackRegionProperties runs.
void ARADocumentController::didUpdatePlaybackRegionProperties (HostPlaybackRegion&)
{
    updateMusicalContextTimelines (nullptr);
}

void ARADocumentController::willRemovePlaybackRegionFromRegionSequence (HostRegionSequence& sequence,
                                                                        HostPlaybackRegion& region)
{
    if (auto* track = findTrackForRegionSequence (&sequence))
        track->removePlaybackRegion (&region);
}

// Covers a region that is destroyed while still in a sequence. If it has none, the look-up finds
// no track and nothing happens.
void ARADocumentController::willDestroyPlaybackRegion (HostPlaybackRegion& region)
{
    if (auto* track = findTrackForRegionSequence (region.regionSequence))
        track->removePlaybackRegion (&region);
}

} // namespace harlune
