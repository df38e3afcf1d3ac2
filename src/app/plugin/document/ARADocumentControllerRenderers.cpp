// The editor renderer's sequences become tracks (host's document thread).

#include "app/plugin/document/ARADocumentController.h"

#include "app/plugin/document/ARARoles.h"
#include "app/plugin/document/ARATrack.h"
#include "foundation/ThreadRoles.h"
#include "ui/editor/TrackSwitcher.h"

namespace harlune
{

void ARADocumentController::adoptProvisionalTrack (ARAEditorRenderer& renderer, HostRegionSequence& sequence)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;

    // A renderer that got a sequence before its window opened has no provisional track yet: it
    // gets one now, so that the sequence is bound to a track either way.
    if (auto entry = provisionalTracks.find (&renderer); entry == provisionalTracks.end() || entry->second == nullptr)
        getProvisionalTrack (&renderer);
    auto entry = provisionalTracks.find (&renderer);
    auto track = std::move (entry->second);
    provisionalTracks.erase (entry);

    track->setRegionSequence (&sequence);
    auto& editor = track->editor;

    std::unique_ptr<ARATrack> previous;
    {
        const juce::ScopedWriteLock sl (trackMapLock);
        auto& slot = trackMap[&sequence];
        previous = std::move (slot);
        slot = std::move (track);
    }
    TrackSwitcher::get().addTrack (getProjectKey(), editor);

    // The audio thread finds tracks under the read side, so the previous one is no longer in use.
    if (previous != nullptr)
    {
        TrackSwitcher::get().removeTrack (getProjectKey(), previous->editor);
        previous.reset();
    }

    notifyTrackEditors();
}

} // namespace harlune
