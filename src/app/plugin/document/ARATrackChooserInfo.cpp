/*
 * Gives the track switcher a reader that reaches a host-document track through the editor's
 * plug-in base.
 */
#include "app/plugin/document/ARATrackChooserInfo.h"

#include "app/plugin/document/ARATrack.h"
#include "ui/panels/trackchooser/TrackChooser.h"

namespace harlune
{

void installAraTrackInfoForSwitcher()
{
    TrackChooser::trackInfoReader() = [] (MainComponent& editor) -> std::optional<TrackChooserTrackInfo>
    {
        if (auto* track = dynamic_cast<ARATrack*> (editor.getPluginBase()))
            return TrackChooserTrackInfo { track->getDisplayName(), track->getColour(), track->getOrderIndex() };
        // An editor whose base is null or no ARATrack has no info.
        return std::nullopt;
    };
}

} // namespace harlune
