/*
 * Keeps running jobs, queued requests and cached results in step with a host document whose
 * sources are cancelled, re-keyed or restored. Cancelling and restoring take one matching job off
 * the list and delete it within a single hold of the job lock. Re-keying lets the job run on and
 * records in renamedKeys where its result belongs. Where both locks are held, the job lock is
 * taken first and the cache lock inside it.
 */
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
            // The vector holds one job at most. The erase invalidates the iterator, so the search
            // ends here, and the caller now has to delete the job.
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
    task->deleteSourceJobs (taken);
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
            // Adding a node to a std::map leaves other iterators valid, so old can still be read
            // after this insertion.
            auto& moved = task->findCachedEntry (newKey);
            copyResult (moved, old->second);
            moved.sourceKey = newText;
            task->cache.erase (oldKey);
        }
    }

    // A running job's record must not be written, so a match is only noted here and becomes a
    // renamedKeys entry once the job lock is released.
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

    const juce::ScopedLock cl (task->cacheLock);
    // A job renamed before (its own key is older still) goes under the latest key.
    for (auto& [from, to] : task->renamedKeys)
        if (from.first == document && to == oldKey)
            to = newKey;
    // Example: a job started as A is re-keyed to B, which adds A -> B. A later change from B to C
    // is caught by the loop above, giving A -> C, and no entry is added for B because the job's
    // own key is still A.
    if (runningJobRenamed)
        task->renamedKeys[{ document, oldKey }] = newKey;
}

void PitchTrackTask::deleteSourceJobs (const std::vector<PitchTrackJobBase*>& taken)
{
    // The caller holds the job lock; the jobs have left the job list.
    removeFromPool (taken);
    // The pool has let go of the jobs before the cache lock is taken, since a worker finishing in
    // storeResult needs that lock. The rename entry goes with its job, or a later job under the
    // same key would inherit it.
    for (auto* job : taken)
    {
        {
            const juce::ScopedLock cl (cacheLock);
            renamedKeys.erase ({ job->result.araDocumentController, job->result.sourceKey.toStdString() });
        }
        deleteJob (job);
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
        // A job's key is the one its source had when it started, unless the source was re-keyed.
        const auto taken = task->takeSourceJob (document, [task, &key] (const PitchTrackResult& r)
        {
            auto jobKey = r.sourceKey.toStdString();
            const juce::ScopedLock cl (task->cacheLock);
            auto renamed = task->renamedKeys.find ({ r.araDocumentController, jobKey });
            // With a rename A -> B, a job whose record says A matches a restored key B and no
            // longer matches A.
            return (renamed != task->renamedKeys.end() ? renamed->second : jobKey) == key;
        });
        task->deleteSourceJobs (taken);
    }

    // The old job is gone by now, so it cannot overwrite the restored result when it finishes.
    const juce::ScopedLock cl (task->cacheLock);
    auto& cached = task->findCachedEntry (key);
    copyResult (cached, result);
    cached.reader = nullptr;
}

} // namespace harlune
