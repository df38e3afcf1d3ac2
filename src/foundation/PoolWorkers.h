#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace harlune
{

class GlobalThreadPoolJob;

//==============================================================================
/** The global pool's worker threads and the list of jobs they run: first in, first out, each job
    on one worker at a time. Each idle worker sleeps on a wake-up of its own, and adding a job
    wakes one of them (the one that went idle last), or none when every worker is busy: the
    first to finish its job takes the next. A short job therefore costs one hand-over, where a
    pool whose workers share one signal wakes every idle worker for it and lets all but one go
    back to sleep.

    A job stays listed from add until it has finished (or was removed before it started). A job
    returning jobNeedsRunningAgain goes to the back of the list and runs again, unless it was
    told to stop. A job is added once: a stopped job keeps its exit flag.

    Threads: add, remove, contains and the inspection on any thread (the pool's callers, and the
    thread that destroys a limited job, which hands the next one over); stop and the destructor
    on the pool's owner. Jobs run on the workers, which take no lock while a job runs and delete
    the jobs they own after releasing the list lock. The list lock is the innermost of the pool's
    locks; under it only a job's exit signal is sent (its listeners take no lock of ours).
*/
class PoolWorkers
{
public:
    explicit PoolWorkers (int numThreads);

    /** stop(). */
    ~PoolWorkers();

    /** Lists a job and wakes one idle worker for it. */
    void add (GlobalThreadPoolJob* job, bool deleteWhenFinished);

    /** Stops and forgets a job: one that has not started is taken out of the list (and deleted
        when the workers own it); a running one is told to stop and waited for. */
    void remove (GlobalThreadPoolJob* job);

    /** True from add until the job has finished or was removed. */
    bool contains (const GlobalThreadPoolJob* job) const;

    /** Tells the running jobs to stop and waits for them, deletes the waiting jobs the workers
        own without running them, and joins the workers. Jobs added afterwards never run. */
    void stop();

    int getNumThreads() const noexcept { return (int) workers.size(); }

    /** Workers asleep until a job is added. */
    int getNumIdle() const;

    /** How often a worker has been woken for a job since the workers started. */
    uint64_t getNumWakeUps() const;

    /** The job the calling worker runs, or null on any other thread. */
    static GlobalThreadPoolJob* getCurrentJob() noexcept;

private:
    class Worker;

    struct Entry
    {
        GlobalThreadPoolJob* job = nullptr;
        bool deleteWhenFinished = false;
        bool running = false;
    };

    void serve (Worker&);
    std::vector<Entry>::iterator find (const GlobalThreadPoolJob*);
    bool isListed (const GlobalThreadPoolJob*) const;

    mutable std::mutex lock;
    std::condition_variable jobFinished;    // with `lock`: a listed job has left the list
    std::vector<Entry> jobs;
    std::vector<Worker*> idle;              // the last to go idle is woken first
    uint64_t wakeUps = 0;
    bool stopping = false;

    std::vector<std::unique_ptr<Worker>> workers;

    JUCE_DECLARE_NON_COPYABLE (PoolWorkers)
};

} // namespace harlune
