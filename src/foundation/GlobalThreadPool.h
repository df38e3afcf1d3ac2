#pragma once

#include <juce_core/juce_core.h>

#include "foundation/PoolWorkers.h"
#include "foundation/ProcessingClient.h"
#include "foundation/ProcessingSchedule.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace harlune
{

class GlobalThreadPool;

namespace detail
{
    /** What a limited job keeps of the pool that placed it: the pool clears `listener` (under
        `lock`) when it goes, so a job destroyed after the pool never calls into it. */
    struct JobDeleteLink;
}

//==============================================================================
/** Base of every job that runs on the global pool. Derived jobs override `runJob` (and should
    return from it soon after `shouldExit()` turns true). A job object is added to the pool once.

    The framework's base class only lends the job interface and the exit flag: its own pool never
    sees these jobs, so its running flag and current-job look-up are replaced by the two below.

    Threads: constructed and destroyed by the job's owner on any thread (by a pool worker when it
    was added with deleteWhenFinished). Destroying a limited job gives its place back to the pool,
    which may then start a waiting job on the destroying thread. isRunning on any thread.
*/
class GlobalThreadPoolJob : public juce::ThreadPoolJob
{
public:
    /** Told when a job whose listener is set goes. */
    class DeleteListener
    {
    public:
        virtual ~DeleteListener() = default;
        virtual void jobDeleted() = 0;
    };

    GlobalThreadPoolJob();
    ~GlobalThreadPoolJob() override;

    /** True while a pool worker runs the job. */
    bool isRunning() const noexcept { return running.load(); }

    /** The job the calling pool worker runs, or null on any other thread. */
    static GlobalThreadPoolJob* getCurrentJob() noexcept;

private:
    friend class GlobalThreadPool;
    friend class PoolWorkers;

    std::atomic<bool> running { false };

    // Set when the job is added as a limited job, cleared when it is taken out of the pending
    // list; written only by the pool under its pending lock, read by the destructor.
    std::shared_ptr<detail::JobDeleteLink> deleteLink;

    JUCE_DECLARE_NON_COPYABLE (GlobalThreadPoolJob)
};

class ProcessingThread;

//==============================================================================
/** The process-wide worker pool. Two halves that share nothing but the object:

    - pool workers (max(1, L) threads, L = logical CPU count, `PoolWorkers`) that run
      `GlobalThreadPoolJob`s first in, first out; each job added wakes one idle worker. Jobs
      added as *limited* (the analyses) may hold at most max(1, L - 1) places at once, from
      hand-over until the job object is destroyed; the others wait first in, first out.
    - processing threads (min(L, registered documents)) that serve the registered
      `ProcessingClient`s in the order of their due times.

    There is one instance: the first constructed registers itself, and the static operations look
    it up and do nothing (or answer false) when there is none.

    Threads: construction, destruction, job adding, removal and queries, client registration and
    unregistration run on the message thread (they are also safe from other threads);
    `expediteProcessingClient` on the audio thread (it takes the schedule lock only for a list
    update and allocates nothing); `jobDeleted` on whichever thread destroys a limited job.
    Lock order (docs/threads.md): thread-set lock, schedule lock; job link, pending lock,
    the workers' list lock. The schedule lock is never held while a render step runs.
*/
class GlobalThreadPool : private GlobalThreadPoolJob::DeleteListener
{
public:
    /** Builds the pool for a machine with the given number of logical processors (the real count
        unless a test injects one) and registers it as the instance when there is none yet. */
    explicit GlobalThreadPool (int logicalCpuCount = getLogicalCpuCount());

    /** Stops the processing threads, stops and waits for the running jobs, and forgets every job
        still known: jobs their owners keep may be destroyed afterwards at any time. */
    ~GlobalThreadPool() override;

    static GlobalThreadPool* getInstance() noexcept;

    /** The number of logical processors the system reports, read once per process. */
    static int getLogicalCpuCount();

    //==========================================================================
    // Worker half.

    /** Hands a job to the workers; a limited job may have to wait for a place. Without a pool the
        job does not run (and is deleted when it was given with deleteWhenFinished). */
    static void addJob (GlobalThreadPoolJob* job, bool deleteWhenFinished, bool limited);

    /** Stops and forgets a job: a waiting job is taken out of the pending list (its destruction
        then gives no place back); a running one is told to stop and waited for. The caller
        deletes the job afterwards (unless it was added with deleteWhenFinished). */
    static void removeJob (GlobalThreadPoolJob* job);

    /** True while the job waits for a place, is queued or runs. */
    static bool contains (const GlobalThreadPoolJob* job);

    //==========================================================================
    // Processing half.

    static void addProcessingClient (ProcessingClient* client);

    /** Unregisters a client. When a thread is serving it right now, that thread is asked to exit
        (so that a render step waiting for the message thread through an abortable wait gives
        up), waited for and started again; the other threads are left alone. */
    static void removeProcessingClient (ProcessingClient* client);

    /** Makes a client that has slack (last delay >= 180 ms) and is not being served due at once,
        then wakes every processing thread. */
    static void expediteProcessingClient (ProcessingClient* client);

    /** Brings the number of processing threads to min(L, registered clients). */
    static void setNumProcessingThreads();

    //==========================================================================
    // Inspection.

    int getNumWorkers() const noexcept              { return workers.getNumThreads(); }
    int getNumIdleWorkers() const                   { return workers.getNumIdle(); }
    uint64_t getNumWorkerWakeUps() const            { return workers.getNumWakeUps(); }
    int getLimitedCap() const noexcept              { return limitedCap; }
    int getLimitedCount() const;
    int getNumPendingJobs() const;
    int getNumProcessingThreads() const;
    int getNumProcessingClients() const noexcept    { return numClients.load(); }

    struct EntryState
    {
        int64_t dueTime = 0;
        int64_t lastDelay = 0;
        bool beingServed = false;
    };

    std::optional<EntryState> getEntryState (ProcessingClient* client) const;
    std::vector<ProcessingClient*> getScheduleOrder() const;

    /** The pool's millisecond clock: the high-resolution monotonic counter, rounded. */
    static int64_t nowMilliseconds() noexcept;

private:
    friend class ProcessingThread;

    struct PendingJob
    {
        GlobalThreadPoolJob* job = nullptr;
        bool deleteWhenFinished = false;
    };

    /** Wakes every processing thread at once; each remembers the last generation it saw. */
    struct WakeUp
    {
        std::mutex mutex;
        std::condition_variable condition;
        uint64_t generation = 0;

        void notifyAll();
    };

    void jobDeleted() override;
    void handToWorkers (GlobalThreadPoolJob* job, bool deleteWhenFinished);   // pending lock held

    void add (GlobalThreadPoolJob*, bool deleteWhenFinished, bool limited);
    void remove (GlobalThreadPoolJob*);
    bool isKnown (const GlobalThreadPoolJob*) const;
    void addClient (ProcessingClient*);
    void removeClient (ProcessingClient*);
    void expedite (ProcessingClient*);
    void updateThreadCount();
    void stopAndDelete (std::unique_ptr<ProcessingThread>);

    const int logicalCpus;

    juce::CriticalSection pendingLock;
    std::vector<PendingJob> pendingJobs;
    const int limitedCap;
    int limitedCount = 0;
    std::shared_ptr<detail::JobDeleteLink> deleteLink;

    PoolWorkers workers;

    juce::CriticalSection scheduleLock;
    std::map<ProcessingClient*, std::unique_ptr<ProcessingEntry>> clients;
    ProcessingSchedule schedule;
    std::atomic<int> numClients { 0 };

    juce::CriticalSection threadSetLock;    // guards `threads`; never taken by the threads
    std::deque<std::unique_ptr<ProcessingThread>> threads;
    WakeUp wakeUp;

    JUCE_DECLARE_NON_COPYABLE (GlobalThreadPool)
};

} // namespace harlune
