#pragma once

namespace harlune
{

// Requests to the host's transport. The host carries them out when it can; nothing is answered.
//
// Threads: called from the message thread.
class HostPlaybackControl
{
public:
    virtual ~HostPlaybackControl() = default;

    virtual void requestStartPlayback() = 0;
    virtual void requestStopPlayback() = 0;
    virtual void requestSetPlaybackPosition (double seconds) = 0;
    virtual void requestSetCycleRange (double startSeconds, double durationSeconds) = 0;
    virtual void requestEnableCycle (bool enable) = 0;
};

} // namespace harlune
