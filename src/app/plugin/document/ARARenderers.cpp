// The renderers' hooks (host's document thread).

#include "app/plugin/document/ARARoles.h"

#include "app/plugin/document/ARADocumentController.h"
#include "app/plugin/document/ARATrack.h"

namespace harlune
{

void ARAPlaybackRenderer::didAddPlaybackRegion (HostPlaybackRegion& region)
{
    // The audio callback groups a block's regions here: room for every region of the renderer.
    const auto count = getPlaybackRegions().size();
    blockGroups.overlapping.reserve (count);
    blockGroups.groupKeys.reserve (count);

    if (auto* track = documentController.findTrackForRegionSequence (region.regionSequence))
        track->rebuildRenderingIfUnbound();
}

void ARAEditorRenderer::didAddRegionSequence (HostRegionSequence& sequence)
{
    documentController.adoptProvisionalTrack (*this, sequence);
}

} // namespace harlune
