// MainComponent: following the host's selection in a host document (message thread).

#include "ui/editor/MainComponent.h"

#include "session/intake/HostTrackBinding.h"

namespace harlune
{

void MainComponent::showPlaybackRegion (const HostPlaybackRegion& region)
{
    const auto found = clipState.regionKeyMap.find (hostObjectKey (&region));
    if (found == clipState.regionKeyMap.end())
        return;
    const auto* clip = arrangement.getClip (found->second);
    if (clip == nullptr)
        return;

    const auto start = (float) clip->getStartTime();
    const auto end = (float) clip->getClipEnd();
    if (hostTimelineCheck && ! hostTimelineCheck (start, end))
        return;

    trackPanel->currentClipId = found->second;
    trackPanel->scrollToShowRange ({ start, end, false });
    trackPanel->repaint();
}

} // namespace harlune
