/*
 * Collects analysis progress and content changes under a lock, merging them per object, until the
 * host asks for them. Posting only records state; sendPendingNotifications turns that state into
 * an ordered list of calls and makes them once the lock is released. Without a host, posts are
 * dropped and nothing accumulates.
 */
#include "platform/HostNotificationQueue.h"

#include <vector>

namespace harlune
{

HostNotificationQueue::HostNotificationQueue (HostModelUpdates* hostModelUpdates)
    : host (hostModelUpdates)
{
}

void HostNotificationQueue::postAnalysisProgress (const HostAudioSource& source, float progress)
{
    if (host == nullptr)
        return;
    const juce::ScopedLock sl (lock);
    auto& state = analyses[&source];
    // While a completion waits to be sent, new progress belongs to a following analysis and is
    // held apart, so the finished one is still reported first. In either slot a later value
    // replaces the earlier: 0.2 then 0.5 sends only 0.5.
    if (state.completionPending)
    {
        state.nextPending = true;
        state.nextProgress = progress;
        return;
    }
    state.progress = progress;
    state.progressPending = true;
}

void HostNotificationQueue::postAnalysisCompleted (const HostAudioSource& source)
{
    if (host == nullptr)
        return;
    const juce::ScopedLock sl (lock);
    auto& state = analyses[&source];
    // A repeated completion counts only if progress came after the first one; otherwise it merges
    // into the one already waiting.
    if (! state.completionPending)
        state.completionPending = true;
    else if (state.nextPending)
        state.nextCompletionPending = true;
}

void HostNotificationQueue::mergeFlags (std::map<const void*, uint32_t>& pending, const void* object, uint32_t flags)
{
    // A new entry starts with every "unchanged" bit set, and each post can only clear bits.
    // Posting 30 (signal changed) and then 29 (notes changed) leaves 28, which reports both.
    auto [entry, inserted] = pending.try_emplace (object, HostContentUnchanged::nothingChanged);
    juce::ignoreUnused (inserted);
    entry->second &= flags;
}

void HostNotificationQueue::postAudioSourceContentChanged (const HostAudioSource& source, uint32_t unchangedFlags)
{
    if (host == nullptr)
        return;
    const juce::ScopedLock sl (lock);
    mergeFlags (sourceChanges, &source, unchangedFlags);
}

void HostNotificationQueue::postAudioModificationContentChanged (const HostAudioModification& modification,
                                                                 uint32_t unchangedFlags)
{
    if (host == nullptr)
        return;
    const juce::ScopedLock sl (lock);
    mergeFlags (modificationChanges, &modification, unchangedFlags);
}

void HostNotificationQueue::postPlaybackRegionContentChanged (const HostPlaybackRegion& region, uint32_t unchangedFlags)
{
    if (host == nullptr)
        return;
    const juce::ScopedLock sl (lock);
    mergeFlags (regionChanges, &region, unchangedFlags);
}

void HostNotificationQueue::postDocumentDataChanged()
{
    if (host == nullptr)
        return;
    const juce::ScopedLock sl (lock);
    documentDataChanged = true;
}

void HostNotificationQueue::sendPendingNotifications()
{
    if (host == nullptr)
        return;

    struct Progress { const HostAudioSource* source; HostAnalysisProgressState state; float value; };
    std::vector<Progress> progress;
    std::map<const void*, uint32_t> sources, modifications, regions;
    bool documentChanged = false;

    {
        // Taken out under the lock and sent after it, so that a host that posts again from
        // inside a notification cannot deadlock us.
        const juce::ScopedLock sl (lock);
        for (auto& [source, state] : analyses)
        {
            if (state.progressPending)
            {
                // The first progress of an analysis goes out as started, with its value.
                // startedSent outlives this call, so progress sent by later calls becomes updated.
                progress.push_back ({ source, state.startedSent ? HostAnalysisProgressState::updated
                                                                : HostAnalysisProgressState::started,
                                      state.progress });
                state.startedSent = true;
                state.progressPending = false;
            }
            if (state.completionPending)
            {
                // An analysis that completed before any progress was sent still gets a start, so
                // the host sees each completion preceded by one.
                if (! state.startedSent)
                    progress.push_back ({ source, HostAnalysisProgressState::started, 0.0f });
                progress.push_back ({ source, HostAnalysisProgressState::completed, 1.0f });
                // Copied because the reset on the next line clears the held-back analysis too.
                // With 0.4, completion and 0.1 posted before one call, the host gets started 0.4,
                // completed 1.0, started 0.1, and the last analysis stays open for later updates.
                const auto next = state;
                state = {};
                if (next.nextPending)
                {
                    progress.push_back ({ source, HostAnalysisProgressState::started, next.nextProgress });
                    state.startedSent = true;
                    if (next.nextCompletionPending)
                    {
                        progress.push_back ({ source, HostAnalysisProgressState::completed, 1.0f });
                        state = {};
                    }
                }
            }
        }
        // Swapping with empty locals both takes the changes and clears the members, so anything
        // posted during the sending below waits for the next call.
        sources.swap (sourceChanges);
        modifications.swap (modificationChanges);
        regions.swap (regionChanges);
        std::swap (documentChanged, documentDataChanged);
    }

    // The queue holds plain pointers and dereferences them here, so a posted object must still
    // exist when its notification is sent.
    for (const auto& p : progress)
        host->notifyAudioSourceAnalysisProgress (*p.source, p.state, p.value);
    // The cast back from void is valid because each map is filled by one post method, with one
    // object type.
    for (const auto& [object, flags] : sources)
        host->notifyAudioSourceContentChanged (*static_cast<const HostAudioSource*> (object), flags);
    for (const auto& [object, flags] : modifications)
        host->notifyAudioModificationContentChanged (*static_cast<const HostAudioModification*> (object), flags);
    for (const auto& [object, flags] : regions)
        host->notifyPlaybackRegionContentChanged (*static_cast<const HostPlaybackRegion*> (object), flags);
    if (documentChanged)
        host->notifyDocumentDataChanged();
}

} // namespace harlune
