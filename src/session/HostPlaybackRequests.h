#pragma once

#include "platform/HostKind.h"
#include "platform/HostPlaybackControl.h"

namespace harlune
{

/** Asks the host to move its play position. One host does not move a running transport on a
    plain position request: there, while playing, playback is stopped, moved and started again.
    Without a playback controller nothing happens.

    Threads: message thread (transport controls, keys, position changes). */
inline void requestHostPlaybackPosition (HostPlaybackControl* control, HostKind host, bool whilePlaying, float seconds)
{
    if (control == nullptr)
        return;
    if (whilePlaying && host == HostKind::reaper)
    {
        control->requestStopPlayback();
        control->requestSetPlaybackPosition ((double) seconds);
        control->requestStartPlayback();
        return;
    }
    control->requestSetPlaybackPosition ((double) seconds);
}

} // namespace harlune
