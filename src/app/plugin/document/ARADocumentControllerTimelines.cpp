// The document's musical-context timelines (host's document thread).

#include "app/plugin/document/ARADocumentController.h"

#include "app/plugin/document/ARATrack.h"

namespace harlune
{

// The common path for the hooks of both contexts and regions; a null context is handed on as it
// is.
void ARADocumentController::updateMusicalContextTimelines (HostMusicalContext* context)
{
    timelines.update (*this, getMusicalContextAccess(), context);
}

void ARADocumentController::didAddMusicalContextToDocument (HostMusicalContext& context)
{
    updateMusicalContextTimelines (&context);
}

// The timelines are updated first, so that the tracks apply the host's cycle after the new content
// is in.
void ARADocumentController::doUpdateMusicalContextContent (HostMusicalContext& context)
{
    updateMusicalContextTimelines (&context);
    for (const auto& [sequence, track] : trackMap)
        track->applyHostCycle();
}

// Runs while the context still exists, so its timeline goes before it does.
void ARADocumentController::willRemoveMusicalContextFromDocument (HostMusicalContext& context)
{
    timelines.erase (context);
}

} // namespace harlune
