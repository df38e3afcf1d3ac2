/*
 * Runs queued jobs on a fixed set of threads, oldest first. One list, guarded by one mutex, holds
 * both waiting and running jobs, and a running job stays listed until its worker is done with it.
 * Adding a job takes one worker off the idle list and wakes it; a busy worker looks at the list
 * again after each job. Removal waits until a running job has left the list, and stopping ends the
 * threads before it deletes the owned jobs that never ran.
 */
#include "foundation/PoolWorkers.h"

#include "foundation/GlobalThreadPool.h"

#include <algorithm>

namespace harlune
{

namespace
{
    // One pointer per thread, so a worker can read its own job without a lock and other threads
    // see null.
    thread_local GlobalThreadPoolJob* currentJob = nullptr;

    constexpr size_t reservedJobs = 64;   // the list grows beyond this only under a burst of jobs
}

//==============================================================================
class PoolWorkers::Worker final : public juce::Thread
{
public:
    explicit Worker (PoolWorkers& o) : juce::Thread ("Pool"), owner (o) {}

    void run() override { owner.serve (*this); }

    // Both under the owner's lock: set by whoever takes the worker off the idle list for a job.
    std::condition_variable wake;
    // Tells a real wake-up from a spurious one, which a condition variable may deliver at any
    // time.
    bool woken = false;

private:
    PoolWorkers& owner;
};

//==============================================================================
PoolWorkers::PoolWorkers (int numThreads)
{
    const auto n = (size_t) std::max (1, numThreads);
    jobs.reserve (reservedJobs);
    // A worker is on the idle list at most once, so this capacity is enough and going idle does
    // not allocate.
    idle.reserve (n);
    for (size_t i = 0; i < n; ++i)
        workers.push_back (std::make_unique<Worker> (*this));
    for (auto& w : workers)
        w->startThread (juce::Thread::Priority::normal);
}

PoolWorkers::~PoolWorkers()
{
    stop();
}

GlobalThreadPoolJob* PoolWorkers::getCurrentJob() noexcept
{
    return currentJob;
}

//==============================================================================
void PoolWorkers::add (GlobalThreadPoolJob* job, bool deleteWhenFinished)
{
    jassert (job != nullptr);
    Worker* woken = nullptr;
    {
        const std::lock_guard<std::mutex> l (lock);
        jassert (! isListed (job));
        jobs.push_back ({ job, deleteWhenFinished, false });
        // If no worker is idle, the job simply stays listed until a busy one returns to the list.
        // During a stop nobody is woken, and stop() collects the entry.
        if (! stopping && ! idle.empty())
        {
            // The worker that went idle last is taken first. Taking it off the list under the lock
            // means two quick additions wake two different workers.
            woken = idle.back();
            idle.pop_back();
            woken->woken = true;
        }
    }
    if (woken != nullptr)
        woken->wake.notify_one();
}

void PoolWorkers::remove (GlobalThreadPoolJob* job)
{
    std::unique_lock<std::mutex> l (lock);
    auto it = find (job);
    if (it == jobs.end())
        return;

    // The exit signal of a running job goes under the lock: its worker cannot finish and
    // delete it meanwhile.
    job->signalJobShouldExit();
    if (it->running)
    {
        // The exit signal also keeps the worker from queueing the job again, so the wait ends when
        // runJob returns. The predicate only compares addresses, as the worker may already have
        // deleted an owned job. A job must not remove itself from inside runJob, because this wait
        // would then never end.
        jobFinished.wait (l, [&] { return ! isListed (job); });
        return;
    }

    // Copied first, since erasing invalidates the iterator.
    const bool owned = it->deleteWhenFinished;
    jobs.erase (it);
    l.unlock();
    // Deleted outside the lock: destroying a limited job can hand the next one to add(), which
    // takes this same non-recursive mutex.
    if (owned)
        delete job;
}

bool PoolWorkers::contains (const GlobalThreadPoolJob* job) const
{
    const std::lock_guard<std::mutex> l (lock);
    return isListed (job);
}

// May be called again, as the destructor does after an explicit stop; the second call finds no
// jobs and no running threads.
void PoolWorkers::stop()
{
    std::vector<Entry> unstarted;
    {
        std::unique_lock<std::mutex> l (lock);
        // Set under the lock, so a worker either sees it before it waits or is already waiting
        // when the notification comes.
        stopping = true;
        idle.clear();
        for (auto& e : jobs)
            e.job->signalJobShouldExit();
        for (auto it = jobs.begin(); it != jobs.end();)
        {
            // Running jobs stay listed because their workers look them up when runJob returns, and
            // those workers also delete the owned ones.
            if (it->running)
            {
                ++it;
                continue;
            }
            unstarted.push_back (*it);
            it = jobs.erase (it);
        }
    }
    for (auto& w : workers)
    {
        w->signalThreadShouldExit();   // a job waiting through its thread's exit signal gives up
        w->wake.notify_one();
    }
    for (auto& w : workers)
        w->waitForThreadToExit (-1);

    // The workers are gone: what was added meanwhile never runs either.
    {
        const std::lock_guard<std::mutex> l (lock);
        unstarted.insert (unstarted.end(), jobs.begin(), jobs.end());
        jobs.clear();
    }
    for (auto& e : unstarted)
        if (e.deleteWhenFinished)
            delete e.job;
}

int PoolWorkers::getNumIdle() const
{
    const std::lock_guard<std::mutex> l (lock);
    return (int) idle.size();
}

uint64_t PoolWorkers::getNumWakeUps() const
{
    const std::lock_guard<std::mutex> l (lock);
    return wakeUps;
}

//==============================================================================
void PoolWorkers::serve (Worker& worker)
{
    std::unique_lock<std::mutex> l (lock);
    while (! stopping)
    {
        // The first entry that is not running is the oldest waiting job.
        auto it = std::find_if (jobs.begin(), jobs.end(), [] (const Entry& e) { return ! e.running; });
        if (it == jobs.end())
        {
            idle.push_back (&worker);
            worker.wake.wait (l, [&] { return worker.woken || stopping; });
            if (worker.woken)
                ++wakeUps;
            worker.woken = false;
            // Searches again instead of assuming a job: a busy worker may have taken the new one
            // before this thread got the lock.
            continue;
        }

        // Marked before the lock is released, so no other worker picks the same entry. The pointer
        // is copied because the list may change and invalidate the iterator while the job runs.
        it->running = true;
        auto* job = it->job;
        job->running.store (true);
        l.unlock();

        currentJob = job;
        // The starting value holds if runJob throws, so such a job counts as finished and is not
        // run again.
        auto status = juce::ThreadPoolJob::jobHasFinished;
        try
        {
            status = job->runJob();
        }
        catch (...)
        {
            jassertfalse;   // a job must not throw
        }
        currentJob = nullptr;

        l.lock();
        job->running.store (false);
        it = find (job);   // still listed: removal waits for a running job instead of taking it out
        jassert (it != jobs.end());
        // A job that wants another run goes to the end of the list so that others get their turn:
        // A running, B, C becomes B, C, A. No wake-up is needed, because this worker goes straight
        // back to the list.
        if (status == juce::ThreadPoolJob::jobNeedsRunningAgain && ! job->shouldExit() && ! stopping)
        {
            auto again = *it;
            again.running = false;
            jobs.erase (it);
            jobs.push_back (again);
            continue;
        }

        const bool owned = it->deleteWhenFinished;
        jobs.erase (it);
        l.unlock();
        // Notifies all, since several threads may be waiting for different jobs. From here a job
        // that is not owned is no longer touched, so its remover may delete it.
        jobFinished.notify_all();
        if (owned)
            delete job;
        l.lock();
    }
}

// The caller must hold the lock, and the iterator is valid only until the list next changes.
std::vector<PoolWorkers::Entry>::iterator PoolWorkers::find (const GlobalThreadPoolJob* job)
{
    return std::find_if (jobs.begin(), jobs.end(), [job] (const Entry& e) { return e.job == job; });
}

bool PoolWorkers::isListed (const GlobalThreadPoolJob* job) const
{
    return std::any_of (jobs.begin(), jobs.end(), [job] (const Entry& e) { return e.job == job; });
}

} // namespace harlune
