#pragma once

#include "platform/HostModelUpdates.h"

#include <map>

namespace harlune
{

// Collects the plug-in's model-update notifications and hands them to the host when the host
// next asks for model updates. Analysis progress of a source goes out as one "started"
// notification, then "updated" ones, then "completed"; several progress values posted between
// two model updates go out as one with the latest value. An analysis of a source that starts
// before the host has heard that the one before it completed goes out after that completion.
// Content changes of one object are merged by ANDing their unchanged-scope flags.
//
// Without a host model-update interface (hostTakesModelUpdates() false) everything posted is
// dropped.
//
// Threads: the post functions may be called from any thread at once (analysis workers);
// sendPendingNotifications runs on the thread on which the host asks for model updates.
class HostNotificationQueue
{
public:
    explicit HostNotificationQueue (HostModelUpdates* hostModelUpdates);

    bool hostTakesModelUpdates() const noexcept { return host != nullptr; }

    void postAnalysisProgress (const HostAudioSource& source, float progress);
    void postAnalysisCompleted (const HostAudioSource& source);

    void postAudioSourceContentChanged (const HostAudioSource& source, uint32_t unchangedFlags);
    void postAudioModificationContentChanged (const HostAudioModification& modification, uint32_t unchangedFlags);
    void postPlaybackRegionContentChanged (const HostPlaybackRegion& region, uint32_t unchangedFlags);
    void postDocumentDataChanged();

    // Sends everything collected since the last call.
    void sendPendingNotifications();

private:
    struct AnalysisState
    {
        bool startedSent = false;
        bool progressPending = false;
        bool completionPending = false;
        float progress = 0.0f;

        // The next analysis, posted while this one's completion waits for the host.
        bool nextPending = false;
        bool nextCompletionPending = false;
        float nextProgress = 0.0f;
    };

    static void mergeFlags (std::map<const void*, uint32_t>& pending, const void* object, uint32_t flags);

    HostModelUpdates* const host;
    juce::CriticalSection lock;
    std::map<const HostAudioSource*, AnalysisState> analyses;
    std::map<const void*, uint32_t> sourceChanges, modificationChanges, regionChanges;
    bool documentDataChanged = false;

    JUCE_DECLARE_NON_COPYABLE (HostNotificationQueue)
};

} // namespace harlune
