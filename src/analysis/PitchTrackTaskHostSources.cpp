#include "analysis/PitchTrackTask.h"

#include <algorithm>

namespace harlune
{

std::vector<PitchTrackJobBase*> PitchTrackTask::takeSourceJob (
    const AnalysisProgressReports* document, const std::function<bool (const PitchTrackResult&)>& matches)
{
    // The caller holds the job lock.
    for (auto it = jobs.begin(); it != jobs.end(); ++it)
    {
        const auto& request = (*it)->result;
        if (request.araAudioSource != nullptr && request.araDocumentController == document && matches (request))
        {
            std::vector<PitchTrackJobBase*> taken { *it };
            jobs.erase (it);
            return taken;
        }
    }
    return {};
}

bool PitchTrackTask::cancelSourceJob (const HostAudioSource* source, const AnalysisProgressReports* document)
{
    auto* task = getInstance();
    if (task == nullptr || source == nullptr)
        return false;

    const juce::ScopedLock jl (task->jobLock);
    const auto taken = task->takeSourceJob (document, [source] (const PitchTrackResult& r) { return r.araAudioSource == source; });
    removeFromPool (taken);
    for (auto* job : taken)
        task->deleteJob (job);
    return ! taken.empty();
}

PitchTrackResult& PitchTrackTask::findCachedEntry (const std::string& key)
{
    return cache[key];
}

void PitchTrackTask::rekeySource (const std::string& oldKey, const std::string& newKey,
                                  const AnalysisProgressReports* document)
{
    auto* task = getInstance();
    if (task == nullptr || oldKey == newKey)
        return;

    const auto newText = juce::String::fromUTF8 (newKey.c_str());
    {
        const juce::ScopedLock cl (task->cacheLock);
        auto old = task->cache.find (oldKey);
        if (old != task->cache.end() && task->cache.count (newKey) == 0)
        {
            auto& moved = task->findCachedEntry (newKey);
            copyResult (moved, old->second);
            moved.sourceKey = newText;
            task->cache.erase (oldKey);
        }
    }

    bool runningJobRenamed = false;
    {
        const juce::ScopedLock jl (task->jobLock);
        for (auto* job : task->jobs)
            if (job->result.araAudioSource != nullptr && job->result.araDocumentController == document
                && job->result.sourceKey.toStdString() == oldKey)
                runningJobRenamed = true;
        for (auto& request : task->pendingRequests)
            if (request.araDocumentController == document && request.sourceKey.toStdString() == oldKey)
                request.sourceKey = newText;
    }

    if (runningJobRenamed)
    {
        const juce::ScopedLock cl (task->cacheLock);
        // A job renamed twice before it finishes goes under the latest key.
        for (auto& [from, to] : task->renamedKeys)
            if (from.first == document && to == oldKey)
                to = newKey;
        task->renamedKeys[{ document, oldKey }] = newKey;
    }
}

void PitchTrackTask::storeRestoredResult (const std::string& key, const PitchTrackResult& result,
                                          const AnalysisProgressReports* document)
{
    auto* task = getInstance();
    if (task == nullptr)
        return;

    {
        const juce::ScopedLock jl (task->jobLock);
        const auto taken = task->takeSourceJob (document, [&key] (const PitchTrackResult& r)
                                                { return r.sourceKey.toStdString() == key; });
        removeFromPool (taken);
        for (auto* job : taken)
            task->deleteJob (job);
    }

    const juce::ScopedLock cl (task->cacheLock);
    auto& cached = task->findCachedEntry (key);
    copyResult (cached, result);
    cached.reader = nullptr;
}

} // namespace harlune
