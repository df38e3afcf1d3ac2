#pragma once

namespace harlune
{

/** The kind of hosting a session serves: the standalone program's own device, the plug-in's own
    track (the host plays it through the plug-in's callback), or a track of a host document (the
    host's document controller places its regions). */
enum class SessionHosting
{
    standalone,
    ownTrack,
    hostDocumentTrack
};

} // namespace harlune
