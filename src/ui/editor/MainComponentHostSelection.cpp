// MainComponent: following the host's selection in a host document (message thread).

#include "ui/editor/MainComponent.h"

#include "session/intake/HostTrackBinding.h"

namespace harlune
{

// Brings the clip of a region selected in the host into view. A region with no clip yet, or whose
// clip is gone, leaves the view as it was.
void MainComponent::showPlaybackRegion (const HostPlaybackRegion& region)
{
    const auto clipId = session.findClipOfRegion (hostObjectKey (&region));
    if (! clipId)
        return;
    const auto* clip = session.getArrangement().getClip (*clipId);
    if (clip == nullptr)
        return;

    const auto start = (float) clip->getStartTime();
    const auto end = (float) clip->getClipEnd();
    // The check is optional: with none set, the view follows every placed region.
    if (hostTimelineCheck && ! hostTimelineCheck (start, end))
        return;

    trackPanel->currentClipId = *clipId;
    trackPanel->scrollToShowRange ({ start, end, false });
    trackPanel->repaint();
}

} // namespace harlune
