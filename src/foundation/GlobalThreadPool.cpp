/*
 * Runs two independent kinds of work: jobs handed to a set of workers, and render steps of
 * registered documents served by processing threads. A limited job is counted from hand-over until
 * its destructor calls back through the shared link, and that call places the next waiting job.
 * Processing threads take the head entry of one shared schedule, render without holding its lock,
 * then put the entry back with a new due time. Changing the clients also adjusts the number of
 * threads. Static calls reach the registered instance, which is unregistered before anything is
 * torn down.
 */
#include "foundation/GlobalThreadPool.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

namespace detail
{
    struct JobDeleteLink
    {
        // Held during the whole jobDeleted call, so a pool that clears the listener first waits
        // for a call in progress.
        juce::CriticalSection lock;
        GlobalThreadPoolJob::DeleteListener* listener = nullptr;
    };
}

namespace
{
    std::atomic<GlobalThreadPool*> instance { nullptr };

    constexpr int64_t idleDelay = 10000;     // a pass that rendered nothing
    constexpr int64_t slackThreshold = 180;  // below this a document is short of audio
    constexpr int shortWaitMs = 5;           // between sweeps while something plays
    constexpr int idleWaitMs = 100;          // between sweeps while nothing plays
}

//==============================================================================
GlobalThreadPoolJob::GlobalThreadPoolJob() : juce::ThreadPoolJob ({}) {}

GlobalThreadPoolJob* GlobalThreadPoolJob::getCurrentJob() noexcept
{
    return PoolWorkers::getCurrentJob();
}

GlobalThreadPoolJob::~GlobalThreadPoolJob()
{
    // Moving the link into a local keeps the lock alive until the scope ends, even if the pool
    // drops its own reference meanwhile. A job without a link was not limited, or was taken out
    // while waiting, and has no place to give back.
    if (auto link = std::move (deleteLink))
    {
        const juce::ScopedLock sl (link->lock);
        if (link->listener != nullptr)
            link->listener->jobDeleted();
    }
}

//==============================================================================
/** One thread of the processing half: takes the earliest due entry, runs its render step and
    puts it back at its new place (see GlobalThreadPool). */
class ProcessingThread : public juce::Thread
{
public:
    explicit ProcessingThread (GlobalThreadPool& p) : juce::Thread ({}), pool (p) {}

    // A juce::Thread must have ended before its base destructor runs; -1 waits without a time
    // limit.
    ~ProcessingThread() override { stopThread (-1); }

    /** Asks the thread to leave its loop and wakes it. */
    void requestExit()
    {
        // The flag is set before the notification, which takes the mutex used by the waiting loop,
        // so a thread about to wait cannot miss it.
        signalThreadShouldExit();
        pool.wakeUp.notifyAll();
    }

    void run() override
    {
        // Each thread counts its own passes, so with several threads a sweep is a number of passes
        // and need not touch every document.
        int passes = 0;
        int64_t smallestDelay = idleDelay;
        // Taken before the first pass: a notification that arrives during a sweep changes the
        // generation, and the wait at the end of that sweep returns at once.
        uint64_t seenGeneration = currentGeneration();

        while (! threadShouldExit())
        {
            smallestDelay = std::min (smallestDelay, servePass());
            ++passes;

            // A sweep is one pass per registered document. The count may change under us; ">="
            // ends a sweep that a removal made shorter (and one with no document at all).
            if (passes < pool.numClients.load())
                continue;

            passes = 0;
            // At least one document is short of audio, so the next sweep starts without a wait.
            // With delays of 100 and 10000 the smallest is 100, which is below 180.
            if (smallestDelay < slackThreshold)
            {
                smallestDelay = idleDelay;
                continue;
            }

            // Delays of 200 and 10000 give 200: enough slack to pause, but something plays, so the
            // wait is 5 ms. If all passes returned 10000 it is 100 ms.
            const int waitMs = smallestDelay < idleDelay ? shortWaitMs : idleWaitMs;
            smallestDelay = idleDelay;

            std::unique_lock<std::mutex> lock (pool.wakeUp.mutex);
            pool.wakeUp.condition.wait_for (lock, std::chrono::milliseconds (waitMs), [&]
            {
                return pool.wakeUp.generation != seenGeneration || threadShouldExit();
            });
            seenGeneration = pool.wakeUp.generation;
        }
    }

private:
    uint64_t currentGeneration()
    {
        const std::lock_guard<std::mutex> lock (pool.wakeUp.mutex);
        return pool.wakeUp.generation;
    }

    /** One pass: serves the head of the schedule, if any, and returns the pass's delay. */
    int64_t servePass()
    {
        ProcessingEntry* entry = nullptr;
        {
            const juce::ScopedLock sl (pool.scheduleLock);
            entry = pool.schedule.takeHead();
            if (entry == nullptr)
                return idleDelay;
            // Set under the same lock that took the entry out, so removeClient finds the entry
            // either in the schedule or with a runner, never in between.
            entry->runner = this;
        }

        auto* client = entry->client;
        int64_t delay = idleDelay;
        // No lock is held here, so other threads can serve other documents during a long render
        // step. A document that is not playing keeps the idle delay and moves 10 seconds back in
        // the order.
        if (client->isPlaying())
        {
            // A result of 0 earns one immediate second step. A negative result counts as 0 and so
            // keeps the document due now.
            delay = client->scheduleRendering();
            if (delay == 0)
                delay = client->scheduleRendering();
            delay = std::max<int64_t> (0, delay);
        }

        // Measured after rendering, so the time spent in the step does not shorten the delay.
        const auto due = GlobalThreadPool::nowMilliseconds() + delay;

        const juce::ScopedLock sl (pool.scheduleLock);
        entry->runner = nullptr;
        // A removed entry must not go back: its client is already out of the map, and removeClient
        // destroys the entry once this thread has ended.
        if (! entry->removed)
        {
            entry->lastDelay = delay;
            entry->dueTime = due;
            pool.schedule.insert (*entry);
        }
        return delay;
    }

    GlobalThreadPool& pool;
};

//==============================================================================
void GlobalThreadPool::WakeUp::notifyAll()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // The generation changes under the mutex, so each waiting thread sees the change in its
        // predicate even if it wakes late.
        ++generation;
    }
    condition.notify_all();
}

//==============================================================================
int GlobalThreadPool::getLogicalCpuCount()
{
    static const int count = juce::SystemStats::getNumCpus();
    return count;
}

int64_t GlobalThreadPool::nowMilliseconds() noexcept
{
    return std::llround (juce::Time::getMillisecondCounterHiRes());
}

// With 8 processors there are 8 workers and at most 7 limited jobs, which leaves one worker for
// other jobs. With 1 processor both numbers are 1. No client exists yet, so no processing thread
// is started here.
GlobalThreadPool::GlobalThreadPool (int logicalCpuCount)
    : logicalCpus (std::max (1, logicalCpuCount)),
      limitedCap (std::max (1, logicalCpuCount - 1)),
      deleteLink (std::make_shared<detail::JobDeleteLink>()),
      workers (std::max (1, logicalCpuCount))
{
    deleteLink->listener = this;
    updateThreadCount();

    // Registers only if no pool is registered; a later pool works through its own members but is
    // not found by the static calls.
    GlobalThreadPool* none = nullptr;
    instance.compare_exchange_strong (none, this);
}

GlobalThreadPool::~GlobalThreadPool()
{
    // Clears the pointer only if it refers to this pool, so destroying a second pool leaves the
    // first one registered.
    GlobalThreadPool* self = this;
    instance.compare_exchange_strong (self, nullptr);

    {
        const juce::ScopedLock ts (threadSetLock);
        // All threads are asked first and waited for afterwards, so they wind down side by side
        // instead of one after the other.
        for (auto& t : threads)
            t->requestExit();
        while (! threads.empty())
        {
            auto t = std::move (threads.back());
            threads.pop_back();
            stopAndDelete (std::move (t));
        }
    }

    // From here on a job that goes gives no place back, whoever destroys it and whenever.
    {
        // Must come before the workers stop: jobs deleted there would otherwise call jobDeleted
        // and hand waiting jobs to workers that are shutting down.
        const juce::ScopedLock sl (deleteLink->lock);
        deleteLink->listener = nullptr;
    }

    workers.stop();

    std::vector<PendingJob> unplaced;
    {
        const juce::ScopedLock sl (pendingLock);
        unplaced.swap (pendingJobs);
    }
    // These jobs never reached the workers, so the ones the pool owns have to be deleted here.
    for (auto& p : unplaced)
        if (p.deleteWhenFinished)
            delete p.job;
}

GlobalThreadPool* GlobalThreadPool::getInstance() noexcept
{
    return instance.load();
}

//==============================================================================
void GlobalThreadPool::addJob (GlobalThreadPoolJob* job, bool deleteWhenFinished, bool limited)
{
    if (job == nullptr)
        return;

    if (auto* pool = getInstance())
        pool->add (job, deleteWhenFinished, limited);
    else if (deleteWhenFinished)
        delete job;
}

void GlobalThreadPool::removeJob (GlobalThreadPoolJob* job)
{
    if (job == nullptr)
        return;

    if (auto* pool = getInstance())
        pool->remove (job);
}

bool GlobalThreadPool::contains (const GlobalThreadPoolJob* job)
{
    auto* pool = getInstance();
    return job != nullptr && pool != nullptr && pool->isKnown (job);
}

void GlobalThreadPool::add (GlobalThreadPoolJob* job, bool deleteWhenFinished, bool limited)
{
    if (! limited)
    {
        workers.add (job, deleteWhenFinished);
        return;
    }

    const juce::ScopedLock sl (pendingLock);
    // Set before the hand-over, because a worker may run and delete the job at once and its
    // destructor needs the link to give the place back.
    job->deleteLink = deleteLink;

    if (limitedCount < limitedCap)
        handToWorkers (job, deleteWhenFinished);
    else
        pendingJobs.push_back ({ job, deleteWhenFinished });
}

void GlobalThreadPool::handToWorkers (GlobalThreadPoolJob* job, bool deleteWhenFinished)
{
    // Counted here and taken off in jobDeleted, so a finished limited job still holds its place
    // while its owner keeps the object.
    ++limitedCount;
    workers.add (job, deleteWhenFinished);
}

// The pending list is searched before the workers, the direction in which a job moves, so a job
// handed over in between is still found.
void GlobalThreadPool::remove (GlobalThreadPoolJob* job)
{
    {
        const juce::ScopedLock sl (pendingLock);
        auto it = std::find_if (pendingJobs.begin(), pendingJobs.end(),
                                [job] (const PendingJob& p) { return p.job == job; });
        if (it != pendingJobs.end())
        {
            pendingJobs.erase (it);
            // This job was never counted; with the link left in place its destruction would lower
            // the count for a place it did not hold.
            job->deleteLink.reset();
            return;
        }
    }

    workers.remove (job);
}

bool GlobalThreadPool::isKnown (const GlobalThreadPoolJob* job) const
{
    if (workers.contains (job))
        return true;

    const juce::ScopedLock sl (pendingLock);
    return std::any_of (pendingJobs.begin(), pendingJobs.end(),
                        [job] (const PendingJob& p) { return p.job == job; });
}

void GlobalThreadPool::jobDeleted()
{
    const juce::ScopedLock sl (pendingLock);
    --limitedCount;

    // With a cap of 7 and 7 jobs placed, one destruction brings the count to 6, the oldest waiting
    // job is handed over and the count is 7 again.
    while (! pendingJobs.empty() && limitedCount < limitedCap)
    {
        const auto next = pendingJobs.front();
        pendingJobs.erase (pendingJobs.begin());
        handToWorkers (next.job, next.deleteWhenFinished);
    }
}

int GlobalThreadPool::getLimitedCount() const
{
    const juce::ScopedLock sl (pendingLock);
    return limitedCount;
}

int GlobalThreadPool::getNumPendingJobs() const
{
    const juce::ScopedLock sl (pendingLock);
    return (int) pendingJobs.size();
}

//==============================================================================
void GlobalThreadPool::addProcessingClient (ProcessingClient* client)
{
    if (auto* pool = getInstance(); pool != nullptr && client != nullptr)
        pool->addClient (client);
}

void GlobalThreadPool::removeProcessingClient (ProcessingClient* client)
{
    if (auto* pool = getInstance(); pool != nullptr && client != nullptr)
        pool->removeClient (client);
}

void GlobalThreadPool::expediteProcessingClient (ProcessingClient* client)
{
    if (auto* pool = getInstance(); pool != nullptr && client != nullptr)
        pool->expedite (client);
}

void GlobalThreadPool::setNumProcessingThreads()
{
    if (auto* pool = getInstance())
        pool->updateThreadCount();
}

void GlobalThreadPool::addClient (ProcessingClient* client)
{
    {
        const juce::ScopedLock sl (scheduleLock);
        // Registering a client twice has no effect; it keeps its one entry and its place in the
        // order.
        if (clients.count (client) != 0)
            return;

        auto entry = std::make_unique<ProcessingEntry>();
        entry->client = client;
        entry->dueTime = nowMilliseconds();
        // Starting at the threshold rather than 0 lets expedite move a client that has not been
        // served yet.
        entry->lastDelay = slackThreshold;
        schedule.insert (*entry);
        clients.emplace (client, std::move (entry));
        numClients.store ((int) clients.size());
    }
    // Called after the schedule lock is released, because it takes the thread-set lock, which
    // comes first in the lock order.
    updateThreadCount();
}

void GlobalThreadPool::removeClient (ProcessingClient* client)
{
    // Held to the end, so no other call can stop or delete the runner while it is waited for and
    // restarted. The nested updateThreadCount call works because juce::CriticalSection is
    // re-entrant.
    const juce::ScopedLock ts (threadSetLock);

    std::unique_ptr<ProcessingEntry> served;
    ProcessingThread* runner = nullptr;
    {
        const juce::ScopedLock sl (scheduleLock);
        auto it = clients.find (client);
        if (it == clients.end())
            return;

        auto entry = std::move (it->second);
        clients.erase (it);
        numClients.store ((int) clients.size());

        if (entry->runner == nullptr)
        {
            schedule.unlink (*entry);
        }
        else
        {
            // The serving thread finishes the pass, sees the mark and leaves the entry out.
            entry->removed = true;
            runner = entry->runner;
            served = std::move (entry);
        }
    }

    if (runner != nullptr)
    {
        runner->requestExit();
        runner->waitForThreadToExit (-1);
        // The runner uses the entry until its pass ends, so the entry is freed only after the
        // thread has exited.
        served.reset();
        runner->startThread (juce::Thread::Priority::normal);
    }

    updateThreadCount();
}

void GlobalThreadPool::expedite (ProcessingClient* client)
{
    {
        const juce::ScopedLock sl (scheduleLock);
        auto it = clients.find (client);
        if (it == clients.end())
            return;

        auto& entry = *it->second;
        // An entry being served is not in the schedule and cannot be unlinked; it gets a fresh due
        // time when its pass ends.
        if (entry.lastDelay >= slackThreshold && entry.runner == nullptr)
        {
            schedule.unlink (entry);
            // Zero sorts ahead of due times taken from the running clock, so the next free thread
            // picks this client.
            entry.dueTime = 0;
            schedule.insert (entry);
        }
    }
    wakeUp.notifyAll();
}

void GlobalThreadPool::updateThreadCount()
{
    const juce::ScopedLock ts (threadSetLock);
    // With 8 processors and 3 clients there are 3 threads; with no clients there are none.
    const auto wanted = (size_t) std::min (logicalCpus, numClients.load());

    while (threads.size() > wanted)
    {
        auto t = std::move (threads.back());
        threads.pop_back();
        t->requestExit();
        stopAndDelete (std::move (t));
    }

    while (threads.size() < wanted)
    {
        threads.push_back (std::make_unique<ProcessingThread> (*this));
        threads.back()->startThread (juce::Thread::Priority::normal);
    }
}

void GlobalThreadPool::stopAndDelete (std::unique_ptr<ProcessingThread> thread)
{
    // The caller must have requested the exit already, or this wait has no end. The processing
    // threads do not take the thread-set lock held here, so they can finish.
    thread->waitForThreadToExit (-1);
    thread.reset();
}

int GlobalThreadPool::getNumProcessingThreads() const
{
    const juce::ScopedLock ts (threadSetLock);
    return (int) threads.size();
}

std::optional<GlobalThreadPool::EntryState> GlobalThreadPool::getEntryState (ProcessingClient* client) const
{
    const juce::ScopedLock sl (scheduleLock);
    auto it = clients.find (client);
    if (it == clients.end())
        return std::nullopt;
    return EntryState { it->second->dueTime, it->second->lastDelay, it->second->runner != nullptr };
}

std::vector<ProcessingClient*> GlobalThreadPool::getScheduleOrder() const
{
    const juce::ScopedLock sl (scheduleLock);
    // A client being served at this moment is absent, since its entry is out of the schedule until
    // the pass ends.
    return schedule.order();
}

} // namespace harlune
