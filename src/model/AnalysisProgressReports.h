#pragma once

#include "platform/HostNotificationQueue.h"

#include <map>

namespace harlune
{

// The progress of the analyses of a host document's audio sources as the host is told of it.
// Reports are kept sparse: a progress value goes to the host only when it is more than 0.01 above
// the value last reported for the source, and after completion (recorded as 1.0) nothing more is
// reported for it. An analysis that starts is reported at once (the host hears "started" before
// the first step) and counts from 0 again, also for a source whose earlier analysis completed.
// Without the host's model-update interface nothing is sent, but the values are still recorded.
// The document controller owns one.
//
// Threads: the operations may be called from several analysis workers at once; the map is
// guarded by its own lock, and the notification queue is safe for concurrent posts.
class AnalysisProgressReports
{
public:
    explicit AnalysisProgressReports (HostNotificationQueue& notifications);

    void notifyAnalysisStarted (const HostAudioSource& source);
    void notifyAnalysisProgress (const HostAudioSource& source, float progress);
    void notifyAnalysisCompleted (const HostAudioSource& source);

    // The value last recorded for the source (0 for one never seen).
    float getLastProgress (const HostAudioSource& source) const;

private:
    HostNotificationQueue& queue;
    juce::CriticalSection lock;
    std::map<const HostAudioSource*, float> lastProgress;

    JUCE_DECLARE_NON_COPYABLE (AnalysisProgressReports)
};

} // namespace harlune
