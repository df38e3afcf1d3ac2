// The document's musical-context timelines.

#include "plugin/host/document/ARADocumentController.h"

namespace harlune
{

void ARADocumentController::updateMusicalContextTimelines (HostMusicalContext*)
{
    // No timeline is kept yet: the tracks' time maps stay as they are.
}

} // namespace harlune
