/*
 * Turns queued analysis requests into pool jobs, follows them from a timer, and keeps their
 * results for the editors. Requests wait until startPendingJobs asks the factory for their jobs; a
 * worker delivers through storeResult, and the timer's ticks update the progress and delete
 * finished jobs. jobLock guards the requests, jobs and editors, cacheLock the cache, renamed keys
 * and hand-overs; where both are held, jobLock is taken first. storeResult takes cacheLock alone,
 * so a worker can deliver while another thread holds jobLock.
 */
#include "analysis/PitchTrackTask.h"

#include <algorithm>

namespace harlune
{

namespace
{
    std::atomic<PitchTrackTask*> instance { nullptr };

    constexpr int tickPeriodMs = 100;

    // Decides who frees the reader: for a file it is this class, or the editor after a hand-over;
    // otherwise the job's destructor does it.
    bool isFileRequest (const PitchTrackResult& r) noexcept
    {
        return r.araAudioSource == nullptr;
    }
}

PitchTrackTask::PitchTrackTask (JobFactory jobFactory, ProgressDisplayFactory displayFactory)
    : makeJob (std::move (jobFactory)), makeDisplay (std::move (displayFactory))
{
    PitchTrackTask* none = nullptr;
    // Only the first live task registers itself; one constructed while another is registered
    // leaves that one in place.
    instance.compare_exchange_strong (none, this);
}

PitchTrackTask::~PitchTrackTask()
{
    PitchTrackTask* self = this;
    // Clears the pointer only if it is this object, so destroying an unregistered task leaves the
    // registered one reachable.
    instance.compare_exchange_strong (self, nullptr);
    stopTimer();

    const juce::ScopedLock jl (jobLock);

    // A request that has not become a job still owns its reader, whatever its kind, so it is freed
    // here.
    for (auto& request : pendingRequests)
        delete request.reader;
    pendingRequests.clear();

    removeFromPool (jobs);
    for (auto* job : jobs)
        deleteJob (job);
    jobs.clear();

    {
        // The hand-overs are emptied after the jobs are gone, because a job that is still
        // finishing can add one through storeResult.
        const juce::ScopedLock cl (cacheLock);
        for (auto& handOver : handOvers)
            delete handOver.reader;
        handOvers.clear();
    }

    for (auto& [editor, entry] : editors)
        entry.hide();
    editors.clear();
}

PitchTrackTask* PitchTrackTask::getInstance() noexcept
{
    return instance.load();
}

//==============================================================================
void PitchTrackTask::registerEditor (AnalysisEditor* editor)
{
    auto* task = getInstance();
    if (task == nullptr || editor == nullptr)
        return;

    const juce::ScopedLock jl (task->jobLock);
    // Registering twice keeps the existing entry, with its display and the progress gathered so
    // far.
    if (task->editors.count (editor) != 0)
        return;

    auto& entry = task->editors[editor];
    if (task->makeDisplay != nullptr)
        entry.display = task->makeDisplay (*editor);
}

void PitchTrackTask::unregisterEditor (AnalysisEditor* editor)
{
    auto* task = getInstance();
    if (task == nullptr || editor == nullptr)
        return;

    const juce::ScopedLock jl (task->jobLock);

    std::vector<PitchTrackJobBase*> own;
    // Host-source jobs name no editor, so they are not collected here and carry on for the other
    // editors waiting for them.
    for (auto* job : task->jobs)
        if (job->result.editor == editor)
            own.push_back (job);

    removeFromPool (own);
    for (auto* job : own)
    {
        // The search cannot fail: own was filled from jobs under the same lock.
        task->jobs.erase (std::find (task->jobs.begin(), task->jobs.end(), job));
        task->deleteJob (job);
    }

    {
        const juce::ScopedLock cl (task->cacheLock);
        auto& h = task->handOvers;
        for (auto it = h.begin(); it != h.end();)
        {
            if (it->editor == editor)
            {
                delete it->reader;
                it = h.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }

    if (auto it = task->editors.find (editor); it != task->editors.end())
    {
        it->second.hide();
        task->editors.erase (it);
    }
}

// Only queues the request; nothing runs before startPendingJobs. Without a task the request is
// dropped and its reader is left untouched.
void PitchTrackTask::queueAnalysis (const PitchTrackResult& request)
{
    auto* task = getInstance();
    if (task == nullptr)
        return;

    const juce::ScopedLock jl (task->jobLock);
    task->pendingRequests.push_back (request);
}

void PitchTrackTask::startPendingJobs()
{
    auto* task = getInstance();
    if (task == nullptr)
        return;

    const juce::ScopedLock jl (task->jobLock);

    if (task->pendingRequests.empty())
    {
        // No new job will finish and prompt the editors, so they are asked to process their
        // sources right away.
        for (auto& [editor, entry] : task->editors)
            editor->processTrackSource();
        return;
    }

    for (auto& request : task->pendingRequests)
    {
        auto job = task->makeJob != nullptr ? task->makeJob (*task, request) : nullptr;
        if (job == nullptr)
        {
            // Without a job nobody else would free this reader.
            delete request.reader;
            continue;
        }
        task->jobs.push_back (job.get());
        // The pool must not delete the job: jobs keeps the raw pointer, and timerCallback still
        // reads its weight and state after it finishes.
        GlobalThreadPool::addJob (job.release(), /* deleteWhenFinished */ false, /* limited */ true);
    }
    task->pendingRequests.clear();

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        task->startTimer (tickPeriodMs);
}

//==============================================================================
bool PitchTrackTask::hasCachedResult (const std::string& key)
{
    auto* task = getInstance();
    if (task == nullptr)
        return false;

    const juce::ScopedLock cl (task->cacheLock);
    return task->cache.count (key) != 0;
}

PitchTrackResult PitchTrackTask::getCachedResult (const std::string& key)
{
    auto* task = getInstance();
    if (task == nullptr)
        return PitchTrackResult::empty();

    const juce::ScopedLock cl (task->cacheLock);
    auto it = task->cache.find (key);
    // Returned by value, so the caller's copy stays valid when storeResult later overwrites the
    // entry.
    return it != task->cache.end() ? it->second : PitchTrackResult::empty();
}

bool PitchTrackTask::hasFinishedAnalysis (AnalysisEditor* editor, const juce::String& sourceKey)
{
    auto* task = getInstance();
    if (task == nullptr || editor == nullptr)
        return false;

    const juce::ScopedLock cl (task->cacheLock);
    return std::any_of (task->handOvers.begin(), task->handOvers.end(), [&] (const PitchTrackResult& r)
    {
        return r.editor == editor && r.sourceKey == sourceKey;
    });
}

// Passes ownership of the reader to the caller. Erasing the record frees only the record, and a
// second call finds nothing unless another analysis has been handed over.
std::optional<PitchTrackResult> PitchTrackTask::takeFinishedAnalysis (AnalysisEditor* editor, const juce::String& sourceKey)
{
    auto* task = getInstance();
    if (task == nullptr || editor == nullptr)
        return std::nullopt;

    const juce::ScopedLock cl (task->cacheLock);
    auto& h = task->handOvers;
    auto it = std::find_if (h.begin(), h.end(), [&] (const PitchTrackResult& r)
    {
        return r.editor == editor && r.sourceKey == sourceKey;
    });
    if (it == h.end())
        return std::nullopt;

    auto taken = std::move (*it);
    h.erase (it);
    return taken;
}

void PitchTrackTask::storeResult (PitchTrackTask* task, const PitchTrackResult& result)
{
    if (task == nullptr)
        return;

    // Null when the caller is not running inside a pitch-tracking job; the result is then cached,
    // but no reader is handed over.
    auto* job = dynamic_cast<PitchTrackJobBase*> (GlobalThreadPoolJob::getCurrentJob());

    const juce::ScopedLock cl (task->cacheLock);
    auto key = result.sourceKey.toStdString();
    if (result.araDocumentController != nullptr)
    {
        // A source renamed during its analysis is stored under its new key. The entry is used up
        // here, so a later result under the old key is not redirected.
        auto renamed = task->renamedKeys.find ({ result.araDocumentController, key });
        if (renamed != task->renamedKeys.end())
        {
            key = renamed->second;
            task->renamedKeys.erase (renamed);
        }
    }
    auto& cached = task->cache[key];
    cached = result;
    cached.sourceKey = juce::String::fromUTF8 (key.c_str());
    // The cached copy outlives the reader's owner, so it must not keep the pointer.
    cached.reader = nullptr;

    // A file reader goes to the editor that asked, and to no other; only once.
    if (isFileRequest (result) && result.reader != nullptr && result.editor != nullptr
        && job != nullptr && job->result.reader == result.reader && ! job->readerHandedOver)
    {
        // Tells deleteJob to leave the reader alone, since the hand-over now owns it.
        job->readerHandedOver = true;
        task->handOvers.push_back (result);
    }
}

//==============================================================================
bool PitchTrackTask::belongsTo (const PitchTrackJobBase& job, AnalysisEditor& editor) const
{
    // A file job belongs to the editor that asked for it; a host source's job to every editor
    // that waits for that source.
    if (job.result.editor != nullptr)
        return job.result.editor == &editor;
    return editor.isWaitingForSource (job.result.sourceKey);
}

// Weighs the editor's jobs by length. With a finished job of weight 300 and one of weight 100 half
// done, the value is 300/400 + 100/400 x 0.5 = 0.875.
void PitchTrackTask::updateProgress (AnalysisEditor& editor, EditorProgress& entry)
{
    auto& progress = entry.progress;

    struct Running { int64_t weight; double progress; };
    std::vector<Running> running;
    int64_t runningWeight = 0;

    for (auto* job : jobs)
    {
        if (! belongsTo (*job, editor))
            continue;

        const auto w = job->result.weight();
        if (GlobalThreadPool::contains (job))
        {
            running.push_back ({ w, job->progress.load() });
            runningWeight += w;
        }
        else
        {
            // The finished job is deleted by timerCallback, so its weight is carried on in
            // finishedWeight to keep the bar from falling back.
            progress.finishedWeight += w;
        }
    }

    // Also true for an idle editor while others' jobs run, so its processTrackSource is called on
    // every such tick.
    if (running.empty())
    {
        progress.running = false;
        entry.hide();
        editor.processTrackSource();
        progress.finishedWeight = 0;
        return;
    }

    const auto total = progress.finishedWeight + runningWeight;
    double p = 0.0;
    if (total > 0)
    {
        p = (double) progress.finishedWeight / (double) total;
        for (auto& r : running)
            p += (double) r.weight / (double) total * r.progress;
    }

    progress.running = true;
    // Exactly 0 is reported as -1, which also covers jobs whose total weight is 0.
    progress.value = p == 0.0 ? -1.0 : p;
    if (entry.display != nullptr)
        entry.display->showProgress (progress.value);
}

void PitchTrackTask::timerCallback()
{
    const juce::ScopedLock jl (jobLock);

    // The editors are updated before any job is deleted, because updateProgress counts the
    // finished ones. processTrackSource runs inside this loop and must not unregister its editor.
    for (auto& [editor, entry] : editors)
        updateProgress (*editor, entry);

    // Going backwards, an erase moves only entries that were already visited.
    for (auto i = jobs.size(); i-- > 0;)
    {
        auto* job = jobs[i];
        if (! job->isRunning() && ! GlobalThreadPool::contains (job))
        {
            jobs.erase (jobs.begin() + (std::ptrdiff_t) i);
            deleteJob (job);
        }
    }

    if (jobs.empty())
    {
        for (auto& [editor, entry] : editors)
        {
            entry.progress.running = false;
            entry.hide();
            editor->processTrackSource();
        }
        stopTimer();
    }
}

//==============================================================================
void PitchTrackTask::removeFromPool (const std::vector<PitchTrackJobBase*>& jobsToStop)
{
    // Newest first: waiting jobs leave the pending list before the placed ones give their places
    // back, so none of them is started only to be stopped again.
    for (auto it = jobsToStop.rbegin(); it != jobsToStop.rend(); ++it)
        GlobalThreadPool::removeJob (*it);
}

// The job must be out of the pool by now. A host source's reader is skipped because the job's
// destructor frees it.
void PitchTrackTask::deleteJob (PitchTrackJobBase* job)
{
    if (isFileRequest (job->result) && ! job->readerHandedOver)
        delete job->result.reader;
    delete job;
}

// Includes finished jobs that no tick has collected yet.
int PitchTrackTask::getNumJobs() const
{
    const juce::ScopedLock jl (jobLock);
    return (int) jobs.size();
}

int PitchTrackTask::getNumQueuedRequests() const
{
    const juce::ScopedLock jl (jobLock);
    return (int) pendingRequests.size();
}

// The pointer leads into the editor's entry and is used after the lock is released, so it must not
// be kept past unregisterEditor.
const AnalysisProgress* PitchTrackTask::getProgress (AnalysisEditor* editor) const
{
    const juce::ScopedLock jl (jobLock);
    auto it = editors.find (editor);
    return it != editors.end() ? &it->second.progress : nullptr;
}

} // namespace harlune
